/*
 * Turns a fade request into a value of the animator's "state" parameter and hands the
 * covered-screen event to the menu controller. The four fade operations all go through Fade, and
 * State reads the same parameter back: after BlackFadeIn sets 4, State gives 4 until something
 * changes it. Nothing is kept in the component itself.
 */
#include "scenes/ScreenFader.h"

#include "platform/anim/AnimatorController.h"
#include "platform/core/Object.h"
#include "platform/core/Registry.h"
#include "platform/ui/Image.h"
#include "scenes/MenuController.h"

namespace tovel {

namespace {
constexpr const char* kStateParameter = "state";
}

void ScreenFader::ExecuteLoadLevel() {
  if (MenuController* controller = GetComponentInParent<MenuController>()) {
    controller->ExcuteLoadScene();
  }
}

void ScreenFader::Fade(std::int32_t state) {
  // Image and animator are looked up separately, so a fader that lacks one still gets the other
  // half of the work.
  if (Image* image = GetComponent<Image>()) image->SetEnabled(true);
  if (Animator* animator = GetComponent<Animator>()) animator->SetInteger(kStateParameter, state);
}

void ScreenFader::WhiteFadeOut() { Fade(kWhiteFadeOut); }
void ScreenFader::WhiteFadeIn() { Fade(kWhiteFadeIn); }
void ScreenFader::BlackFadeOut() { Fade(kBlackFadeOut); }
void ScreenFader::BlackFadeIn() { Fade(kBlackFadeIn); }

std::int32_t ScreenFader::State() const {
  Animator* animator = GetComponent<Animator>();
  const AnimatorController* controller = animator ? animator->Controller() : nullptr;
  if (!controller) return 0;
  const int index = controller->FindParameter(kStateParameter);
  // The parameter's type is checked as well as its presence, so GetInteger is reached only for an
  // integer "state".
  if (index < 0 || controller->parameters[index].type != ParamType::Int) return 0;
  return animator->GetInteger(kStateParameter);
}

void ScreenFader::Register(Registry& registry) {
  registry.Register<ScreenFader, AnimatorBehaviour>("ScreenFader")
      .Operation("ExecuteLoadLevel", &ScreenFader::ExecuteLoadLevel)
      .Operation("WhiteFadeOut", &ScreenFader::WhiteFadeOut)
      .Operation("WhiteFadeIn", &ScreenFader::WhiteFadeIn)
      .Operation("BlackFadeOut", &ScreenFader::BlackFadeOut)
      .Operation("BlackFadeIn", &ScreenFader::BlackFadeIn);
}

}  // namespace tovel
