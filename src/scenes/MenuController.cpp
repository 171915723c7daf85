#include "scenes/MenuController.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <typeinfo>

#include <fmt/format.h>

#include "platform/anim/Animator.h"
#include "platform/anim/AnimatorController.h"
#include "platform/core/Log.h"
#include "platform/core/Object.h"
#include "platform/core/Registry.h"
#include "platform/core/Runtime.h"
#include "platform/services/UrlOpener.h"
#include "scenes/ScreenFader.h"
#include "services/PlayGamesManager.h"

namespace tovel {

std::int32_t MenuController::__lastAudioTime = 0;
std::string MenuController::__lastAudioFile;

namespace {

constexpr float kFadeSpeed = 0.5f;  // volume per second: a whole fade takes 2 s

// Equal within a relative tolerance of 1e-6 (and a few float steps near 0).
bool Approximately(float a, float b) {
  return std::fabs(b - a) < std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)),
                                     std::numeric_limits<float>::min() * 8);
}

bool Has(std::int32_t flags, MenuController::LOAD_SCENE_TYPE bit) {
  return (flags & static_cast<std::int32_t>(bit)) != 0;
}

SceneManager* Scenes() {
  Runtime* runtime = Runtime::Current();
  return runtime ? runtime->Services().scenes : nullptr;
}

}  // namespace

void MenuController::Start() {
  if (typeid(*this) == typeid(MenuController)) Init();
}

void MenuController::Init() {
  AudioSource* music = _bgmAudioSource.Get();
  Log::Format("bgm audio source: {}", music ? music->GetObject().Path() : std::string("none"));
  if (!music) return;
  music->SetEnabled(true);
  if (music->Clip() && music->Clip()->Name() == __lastAudioFile) {
    music->SetTimeSamples(__lastAudioTime);
    music->SetVolume(0);
  }
  music->Play();
  StartMusicFadeIn();
}

void MenuController::StartMusicFadeIn() {
  StopRoutine(_fadeInRoutine);
  _fadeInRoutine = StartRoutine([this] { return MusicFadeInStep(); });
}

Wait MenuController::MusicFadeInStep() {
  AudioSource* music = _bgmAudioSource.Get();
  if (!music || Approximately(music->Volume(), 1.0f)) return Wait::Done();
  music->SetVolume(music->Volume() + kFadeSpeed * Time::deltaTime());
  return Wait::EndOfFrame();
}

Wait MenuController::MusicFadeOutStep() {
  AudioSource* music = _bgmAudioSource.Get();
  if (!music) {
    --_canLoadNextScene;
    return Wait::Done();
  }
  if (Approximately(music->Volume(), 0.0f)) {
    __lastAudioFile = music->Clip() ? music->Clip()->Name() : std::string();
    __lastAudioTime = music->TimeSamples();
    --_canLoadNextScene;
    return Wait::Done();
  }
  music->SetVolume(music->Volume() - kFadeSpeed * Time::deltaTime());
  return Wait::EndOfFrame();
}

// Canvas stack.

void MenuController::ShowCanvas(Canvas* canvas) {
  if (!canvas) return;
  canvas->GetObject().SetActive(true);
  _canvases.emplace_back(canvas);
}

void MenuController::ShowCanvasAndHidePrevious(Canvas* canvas) {
  if (_canvases.empty()) {
    Log::Line("ShowCanvasAndHidePrevious: the canvas stack is empty, nothing to hide");
  } else if (Canvas* top = _canvases.back().Get()) {
    top->GetObject().SetActive(false);
  }
  ShowCanvas(canvas);
}

void MenuController::HideCanvasAndShowPrevious() {
  if (_canvases.size() < 2) {
    Log::Format("HideCanvasAndShowPrevious: the canvas stack holds {}, needs 2", _canvases.size());
    return;
  }
  if (Canvas* top = _canvases.back().Get()) top->GetObject().SetActive(false);
  if (Canvas* below = _canvases[_canvases.size() - 2].Get()) below->GetObject().SetActive(true);
  _canvases.pop_back();
}

void MenuController::ShowCanvasObject(Object* canvas) {
  ShowCanvas(canvas ? canvas->GetComponent<Canvas>() : nullptr);
}

void MenuController::ShowCanvasAndHidePreviousObject(Object* canvas) {
  ShowCanvasAndHidePrevious(canvas ? canvas->GetComponent<Canvas>() : nullptr);
}

// Scene changes.

void MenuController::LoadScene(const std::string& sceneName) {
  _sceneNameToLoad = sceneName;
  _sceneLoadFlag |= static_cast<std::int32_t>(LOAD_SCENE_TYPE::NAME);
}

void MenuController::LoadScene(int sceneIndex) {
  _sceneIndexToLoad = sceneIndex;
  _sceneLoadFlag |= static_cast<std::int32_t>(LOAD_SCENE_TYPE::INDEX);
}

void MenuController::ExcuteLoadScene() {
  const bool byIndex = Has(_sceneLoadFlag, LOAD_SCENE_TYPE::INDEX);
  if (!byIndex && !Has(_sceneLoadFlag, LOAD_SCENE_TYPE::NAME)) {
    _sceneLoadFlag = 0;
    return;
  }
  StopRoutine(_fadeInRoutine);
  StartLoadRoutine(byIndex);
  StopRoutine(_fadeOutRoutine);
  _fadeOutRoutine = StartRoutine([this] { return MusicFadeOutStep(); });
  _sceneLoadFlag = 0;
  // A target that cannot be read fails at once, in the load routine's first step.
  if (LoadFailed()) RecoverFromFailedLoad();
}

void MenuController::StartLoadRoutine(bool byIndex) {
  _sceneAsyncOp.reset();
  StartRoutine([this, byIndex, begun = false]() mutable { return LoadStep(byIndex, begun); });
}

Wait MenuController::LoadStep(bool byIndex, bool& begun) {
  if (!begun) {
    begun = true;
    SceneManager* scenes = Scenes();
    if (!scenes) {
      Log::Line("scene load failed: this run has no scene manager");
      return Wait::Done();
    }
    _sceneAsyncOp =
        byIndex ? scenes->LoadAsync(_sceneIndexToLoad) : scenes->LoadAsync(_sceneNameToLoad);
    _sceneAsyncOp->SetAllowActivation(false);
    if (_sceneAsyncOp->Failed()) return Wait::Done();  // ExcuteLoadScene recovers
  }
  if (!_sceneAsyncOp) return Wait::Done();
  if (_sceneAsyncOp->Failed()) {
    // The scene failed while it was being built at activation.
    RecoverFromFailedLoad();
    return Wait::Done();
  }
  if (_sceneAsyncOp->IsDone()) return Wait::Done();
  if (!_sceneAsyncOp->AllowActivation()) {
    SceneManager* scenes = Scenes();
    if (scenes && scenes->OpenSceneCount() >= 2 && _canLoadNextScene == 0) {
      _sceneAsyncOp->SetAllowActivation(true);
    }
  }
  // Once allowed, the routine stays to see the activation through: the new scene's
  // destruction of this controller ends it, a failure to build brings the screen back.
  return Wait::EndOfFrame();
}

void MenuController::RecoverFromFailedLoad() {
  _canLoadNextScene = 1;
  _sceneLoadFlag = 0;
  StopRoutine(_fadeOutRoutine);
  StartMusicFadeIn();
  UncoverScreen();
}

void MenuController::UncoverScreen() {
  if (Animator* animator = GetComponent<Animator>()) {
    const AnimatorController* controller = animator->Controller();
    const int layer = controller ? controller->FindLayer("Fader") : -1;
    if (layer >= 0) {
      const std::string state = animator->StateName(layer);
      const std::string prefix = "Screen";
      const std::string suffix = "FadeIn";
      if (state.size() > prefix.size() + suffix.size() && state.rfind(prefix, 0) == 0 &&
          state.compare(state.size() - suffix.size(), suffix.size(), suffix) == 0) {
        const std::string out = state.substr(0, state.size() - suffix.size()) + "FadeOut";
        if (controller->layers[layer].FindState(out) >= 0) animator->Play("Fader." + out);
      }
    }
  }
  for (ScreenFader* fader : GetComponentsInChildren<ScreenFader>()) {
    const std::int32_t state = fader->State();
    if (state == ScreenFader::kWhiteFadeIn) fader->WhiteFadeOut();
    if (state == ScreenFader::kBlackFadeIn) fader->BlackFadeOut();
  }
}

// Effects and forwards.

void MenuController::TouchEffect(Object* sender) {
  Object* effect = _touchEffect.Get();
  if (!effect || !sender) return;
  Object* copy = GetObject().GetWorld().Instantiate(*effect, _clickCanvas.Get());
  if (!copy) return;
  copy->GetTransform().SetPosition(sender->GetTransform().Position());
  copy->GetTransform().SetRotation(math::Identity());
  copy->SetActive(true);
}

void MenuController::TouchEffectPos(Object* /*sender*/) {}

void MenuController::ClickTest(Object* target) {
  if (!target) return;
  const Vec3 p = target->GetTransform().Position();
  Log::Format("clicked ({:.1f}, {:.1f}, {:.1f})", p.x, p.y, p.z);
}

void MenuController::OpenURL(const std::string& url) { OpenUrl(url); }

void MenuController::OpenLeaderboard() { PlayGamesManager::Instance().ShowLeaderboard(); }

void MenuController::OpenAchievement() { PlayGamesManager::Instance().ShowAchievement(); }

void MenuController::AfterLoading() {}

void MenuController::OnTouchEffectEnd() { Log::Line("TouchEffectEnd"); }

void MenuController::Register(Registry& registry) {
  using M = MenuController;
  registry.Register<MenuController>("MenuController")
      .Field("_canvases", &M::_canvases)
      .Field("_sceneNameToLoad", &M::_sceneNameToLoad)
      .Field("_sceneIndexToLoad", &M::_sceneIndexToLoad)
      .Field("_sceneLoadFlag", &M::_sceneLoadFlag)
      .Field("_canLoadNextScene", &M::_canLoadNextScene)
      .Field("_bgmAudioSource", &M::_bgmAudioSource)
      .Field("_tapAudioSource", &M::_tapAudioSource)
      .Field("_clickCanvas", &M::_clickCanvas)
      .Field("_touchEffect", &M::_touchEffect)
      .Operation("Init", &M::Init)
      .Operation("ShowCanvas", &M::ShowCanvasObject)
      .Operation("ShowCanvasAndHidePrevious", &M::ShowCanvasAndHidePreviousObject)
      .Operation("HideCanvasAndShowPrevious", &M::HideCanvasAndShowPrevious)
      .Operation("LoadScene", static_cast<void (M::*)(const std::string&)>(&M::LoadScene))
      .Operation("LoadScene", static_cast<void (M::*)(int)>(&M::LoadScene))
      .Operation("ExcuteLoadScene", &M::ExcuteLoadScene)
      .Operation("TouchEffect", &M::TouchEffect)
      .Operation("TouchEffectPos", &M::TouchEffectPos)
      .Operation("ClickTest", &M::ClickTest)
      .Operation("OpenURL", &M::OpenURL)
      .Operation("OpenLeaderboard", &M::OpenLeaderboard)
      .Operation("OpenAchievement", &M::OpenAchievement)
      .Operation("AfterLoading", &M::AfterLoading)
      .Operation("OnTouchEffectEnd", &M::OnTouchEffectEnd);
}

}  // namespace tovel
