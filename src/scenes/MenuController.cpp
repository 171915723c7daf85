/*
 * Runs a menu's music, canvas stack, scene changes, touch effects and sharing. A scene change
 * takes two calls: LoadScene stores the target, then ExcuteLoadScene starts the load with
 * activation held back and a music fade-out beside it. The two routines meet in _canLoadNextScene,
 * which the fade lowers when it ends and LoadStep needs at 0 before it lets the scene activate. A
 * failed load sets the counter back, raises the music and uncovers the screen. Statics carry the
 * music's name and position to the next controller's Init.
 */
#include "scenes/MenuController.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <typeinfo>

#include <fmt/format.h>

#include "level/GameValue.h"
#include "platform/anim/Animator.h"
#include "platform/anim/AnimatorController.h"
#include "platform/core/Log.h"
#include "platform/core/Object.h"
#include "platform/core/ProductName.h"
#include "platform/core/Registry.h"
#include "platform/core/Runtime.h"
#include "platform/core/ScreenCapture.h"
#include "platform/input/Input.h"
#include "platform/render/RenderBackend.h"
#include "platform/services/UrlOpener.h"
#include "platform/ui/UiRect.h"
#include "scenes/ScreenFader.h"
#include "services/PlayGamesManager.h"

namespace tovel {

// Static, because the controller that saves them is gone when the next scene's controller reads
// them.
std::int32_t MenuController::__lastAudioTime = 0;
std::string MenuController::__lastAudioFile;

namespace {

constexpr float kFadeSpeed = 0.5f;  // volume per second: a whole fade takes 2 s

// Equal within a relative tolerance of 1e-6 (and a few float steps near 0).
bool Approximately(float a, float b) {
  // Against 1 the relative part rules: 0.9999995 counts as equal. Against 0 it is always smaller
  // than the difference itself, so only the floor of about 9.4e-38 lets a value pass.
  return std::fabs(b - a) < std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)),
                                     std::numeric_limits<float>::min() * 8);
}

bool Has(std::int32_t flags, MenuController::LOAD_SCENE_TYPE bit) {
  return (flags & static_cast<std::int32_t>(bit)) != 0;
}

// Puts a new UI copy's pivot at `where` (canvas units): the layout would move its transform back
// to where its rectangle's values say, so those are what change. Anything else just moves.
void PlaceAt(Object& copy, Vec3 where) {
  UiRect* rect = copy.GetComponent<UiRect>();
  Transform* parent = copy.GetTransform().GetParent();
  const Object* parentObject = parent ? &parent->GetObject() : nullptr;
  const Canvas* canvas = parentObject ? parentObject->GetComponent<Canvas>() : nullptr;
  const UiRect* parentRect = parentObject ? parentObject->GetComponent<UiRect>() : nullptr;
  if (!rect || (!canvas && !(parentRect && parentRect->IsLaidOut()))) {
    copy.GetTransform().SetPosition(where);
    return;
  }
  const CanvasRect area = canvas ? canvas->Rect() : parentRect->Laid();
  const RectValues v = rect->Values();
  // The pivot picks a point between the two anchors. In an 800 x 600 area starting at (0, 0),
  // anchors at 0 and 1 with pivot 0.5 give (400, 300); a target of (500, 350) then becomes the
  // anchored position (100, 50).
  const Vec2 anchor = area.min + (v.anchorMin + (v.anchorMax - v.anchorMin) * v.pivot) * area.size;
  rect->SetAnchoredPosition(Vec2(where.x, where.y) - anchor);
  copy.GetTransform().SetPosition(where);  // until the next layout pass, the same place
}

// Null stands for a missing runtime as well as a missing manager, so callers need one test.
SceneManager* Scenes() {
  Runtime* runtime = Runtime::Current();
  return runtime ? runtime->Services().scenes : nullptr;
}

}  // namespace

void MenuController::Start() {
  // The exact type is compared, so for a derived controller Start does nothing and Init has to be
  // called separately.
  if (typeid(*this) == typeid(MenuController)) Init();
}

void MenuController::Init() {
  AudioSource* music = _bgmAudioSource.Get();
  Log::Format("bgm audio source: {}", music ? music->GetObject().Path() : std::string("none"));
  if (!music) return;
  music->SetEnabled(true);
  // The same clip goes on where the last controller left it, from silence. Any other clip starts
  // with the source's own position and volume, and the fade rises from there.
  if (music->Clip() && music->Clip()->Name() == __lastAudioFile) {
    music->SetTimeSamples(__lastAudioTime);
    music->SetVolume(0);
  }
  music->Play();
  StartMusicFadeIn();
}

void MenuController::StartMusicFadeIn() {
  // A fade-in still running would add its steps to the new one's and double the speed.
  StopRoutine(_fadeInRoutine);
  _fadeInRoutine = StartRoutine([this] { return MusicFadeInStep(); });
}

Wait MenuController::MusicFadeInStep() {
  AudioSource* music = _bgmAudioSource.Get();
  if (!music || Approximately(music->Volume(), 1.0f)) return Wait::Done();
  // Scaled by frame time: a frame of 0.02 s adds 0.01.
  music->SetVolume(music->Volume() + kFadeSpeed * Time::deltaTime());
  return Wait::EndOfFrame();
}

Wait MenuController::MusicFadeOutStep() {
  AudioSource* music = _bgmAudioSource.Get();
  if (!music) {
    // With no music there is nothing to fade, but the counter must still fall, or LoadStep would
    // go on waiting for it.
    --_canLoadNextScene;
    return Wait::Done();
  }
  if (Approximately(music->Volume(), 0.0f)) {
    // Saved only once the music is silent, so the position is where the listener stopped hearing
    // it and Init can resume there.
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
  // Null adds no entry, so the object versions below can pass on a failed component lookup.
  if (!canvas) return;
  canvas->GetObject().SetActive(true);
  _canvases.emplace_back(canvas);
}

void MenuController::ShowCanvasAndHidePrevious(Canvas* canvas) {
  // An empty stack is only logged; the canvas is still shown and becomes the first entry.
  if (_canvases.empty()) {
    Log::Line("ShowCanvasAndHidePrevious: the canvas stack is empty, nothing to hide");
  } else if (Canvas* top = _canvases.back().Get()) {
    top->GetObject().SetActive(false);
  }
  ShowCanvas(canvas);
}

void MenuController::HideCanvasAndShowPrevious() {
  // The last canvas cannot be hidden this way. With A and B on the stack, B is hidden, A is shown
  // and A remains.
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
  // Only notes the target; nothing loads before ExcuteLoadScene.
  _sceneNameToLoad = sceneName;
  _sceneLoadFlag |= static_cast<std::int32_t>(LOAD_SCENE_TYPE::NAME);
}

void MenuController::LoadScene(int sceneIndex) {
  _sceneIndexToLoad = sceneIndex;
  _sceneLoadFlag |= static_cast<std::int32_t>(LOAD_SCENE_TYPE::INDEX);
}

void MenuController::ExcuteLoadScene() {
  // If both forms of LoadScene were called, the index wins, whichever came last.
  const bool byIndex = Has(_sceneLoadFlag, LOAD_SCENE_TYPE::INDEX);
  if (!byIndex && !Has(_sceneLoadFlag, LOAD_SCENE_TYPE::NAME)) {
    _sceneLoadFlag = 0;
    return;
  }
  // Left running, the fade-in would raise the volume as fast as the fade-out lowers it, and
  // silence would not be reached.
  StopRoutine(_fadeInRoutine);
  StartLoadRoutine(byIndex);
  StopRoutine(_fadeOutRoutine);
  // Without music the fade-out's first step already lowers the counter, so the recovery from a
  // failed load has to come after this and set it again.
  _fadeOutRoutine = StartRoutine([this] { return MusicFadeOutStep(); });
  // A second call without a new LoadScene then does nothing.
  _sceneLoadFlag = 0;
  // A target that cannot be read fails at once, in the load routine's first step.
  if (LoadFailed()) RecoverFromFailedLoad();
}

void MenuController::StartLoadRoutine(bool byIndex) {
  // Without a scene manager this stays null, rather than showing the outcome of an earlier
  // attempt.
  _sceneAsyncOp.reset();
  // The flag lives in the lambda and goes to LoadStep by reference, so each attempt begins its own
  // load exactly once.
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
    // Recovering here would be too early, as the fade-out is started after this step returns.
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
    // Three things must hold: a manager, the target open beside this scene, and the music faded
    // out. Whichever comes last, the next frame's step sees it.
    if (scenes && scenes->OpenSceneCount() >= 2 && _canLoadNextScene == 0) {
      _sceneAsyncOp->SetAllowActivation(true);
    }
  }
  // Once allowed, the routine stays to see the activation through: the new scene's
  // destruction of this controller ends it, a failure to build brings the screen back.
  return Wait::EndOfFrame();
}

void MenuController::RecoverFromFailedLoad() {
  // The fade-out may have lowered the counter already; at 1 the next attempt waits for its own
  // fade again.
  _canLoadNextScene = 1;
  _sceneLoadFlag = 0;
  StopRoutine(_fadeOutRoutine);
  // Rises from whatever volume the stopped fade-out left.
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
      // Something must stand between prefix and suffix: "ScreenWhiteFadeIn" has 17 characters,
      // more than 12, and becomes "ScreenWhiteFadeOut", while "ScreenFadeIn" has just 12 and is
      // left alone.
      if (state.size() > prefix.size() + suffix.size() && state.rfind(prefix, 0) == 0 &&
          state.compare(state.size() - suffix.size(), suffix.size(), suffix) == 0) {
        const std::string out = state.substr(0, state.size() - suffix.size()) + "FadeOut";
        if (controller->layers[layer].FindState(out) >= 0) animator->Play("Fader." + out);
      }
    }
  }
  for (ScreenFader* fader : GetComponentsInChildren<ScreenFader>()) {
    // Read once, so the change made by the first branch cannot set off the second. Faders in other
    // states are not touched.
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
  copy->GetTransform().SetRotation(math::Identity());
  PlaceAt(*copy, sender->GetTransform().Position());
  // Comes last, so the copy of an inactive template first shows at its final place.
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

void MenuController::ShareScreenshoot() { ShareScreenshotWithText(GameValue::shareMessage); }

void MenuController::ShareScreenshotWithText(const std::string& text) {
  Runtime* runtime = Runtime::Current();
  const RuntimeServices* services = runtime ? &runtime->Services() : nullptr;
  if (!services || services->dataDir.empty() || !services->capture) {
    Log::Line("ShareScreenshotWithText: this run has no data folder or screen capture");
    return;
  }
  const std::string name = std::string(kProductName) + ".png";
  const std::string path = services->dataDir + "/" + name;
  // An earlier picture must not be shared in place of this one.
  std::error_code ec;
  std::filesystem::remove(path, ec);
  // remove reports no error for a file that is not there, so a first share passes.
  if (ec) {
    Log::Format("ShareScreenshotWithText: cannot delete {}: {}", path, ec.message());
    return;
  }
  // The capture gets the bare name while the wait below watches the full path, so both must lead
  // to the same file in the data folder.
  services->capture->CaptureScreenshot(name);
  delayedShare(path, text);
}

RoutineId MenuController::delayedShare(std::string screenShotPath, std::string text) {
  // The strings are moved into the routine because it runs on after the caller's own have gone.
  return StartRoutine([this, path = std::move(screenShotPath), text = std::move(text)] {
    std::error_code ec;
    // The picture may appear some time after the request, so the routine looks again every 0.05 s
    // and shares once it exists.
    if (!std::filesystem::exists(path, ec)) return Wait::Seconds(0.05);
    Share(text, path, std::string(), std::string());
    return Wait::Done();
  });
}

void MenuController::Share(const std::string& shareText, const std::string& imagePath,
                           const std::string& /*url*/, const std::string& subject) {
  Runtime* runtime = Runtime::Current();
  ShareBridge* bridge = runtime ? runtime->Services().share : nullptr;
  if (!bridge) {
    Log::Line("Share: this run has no share sheet");
    return;
  }
  ShareIntent intent;
  intent.action = ShareIntent::kActionSend;
  // Only the path is handed over, so the file has to stay in place after this returns.
  intent.stream = ShareIntent::kFileScheme + imagePath;
  intent.type = "image/png";
  intent.text = shareText;
  bridge->StartChooser(intent, subject);
}

void MenuController::OpenShareDialog(const std::string& title, const std::string& text,
                                     const ShareImage* image) {
  Runtime* runtime = Runtime::Current();
  ShareBridge* bridge = runtime ? runtime->Services().share : nullptr;
  if (!bridge) {
    Log::Line("OpenShareDialog: this run has no share sheet");
    return;
  }
  ShareIntent intent;
  intent.action = ShareIntent::kActionSend;
  intent.type = "text/plain";
  intent.text = text;
  if (image) {
    const std::string path = bridge->PluginImagePath();
    // Four bytes a pixel: 2 x 3 needs 24. Negative sizes count as 0, since the cast would turn
    // them into huge numbers, and casting first keeps the product out of int.
    const std::size_t bytes = static_cast<std::size_t>(std::max(image->width, 0)) *
                              static_cast<std::size_t>(std::max(image->height, 0)) * 4;
    std::string error;
    // The writer gets a bare pointer and the dimensions, so the buffer must match them exactly.
    if (bytes == 0 || image->rgba.size() != bytes) {
      Log::Format("OpenShareDialog: the image is {} x {} with {} bytes; the text goes alone",
                  image->width, image->height, image->rgba.size());
    } else if (!WritePngFile(path, glm::ivec2(image->width, image->height), image->rgba.data(),
                             error)) {
      Log::Format("OpenShareDialog: {}; the text goes alone", error);
    } else {
      // Stream and type change together, and only after the file is written; until then the intent
      // is plain text.
      intent.stream = ShareIntent::kFileScheme + path;
      intent.type = "image/png";
    }
  }
  bridge->StartChooser(intent, title);
}

void MenuController::PlayTapOnPress() {
  AudioSource* tap = _tapAudioSource.Get();
  if (!tap) return;
  const Input& input = Runtime::Current()->GetInput();
  bool pressed = input.GetMouseButtonDown(0);
  // Stops at the first new touch, so several fingers landing in one frame, or a finger and the
  // mouse button, make one sound.
  for (int i = 0; i < input.TouchCount() && !pressed; ++i) {
    pressed = input.GetTouch(i).phase == TouchPhase::Began;
  }
  if (pressed) tap->Play();
}

void MenuController::AfterLoading() {}

void MenuController::OnTouchEffectEnd() { Log::Line("TouchEffectEnd"); }

void MenuController::Register(Registry& registry) {
  using M = MenuController;
  // The two canvas operations are bound to the versions that take an object. LoadScene is
  // overloaded, so the casts are needed to say which method's address is meant.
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
      .Operation("ShareScreenshoot", &M::ShareScreenshoot)
      .Operation("ShareScreenshotWithText", &M::ShareScreenshotWithText)
      .Operation("AfterLoading", &M::AfterLoading)
      .Operation("OnTouchEffectEnd", &M::OnTouchEffectEnd);
}

}  // namespace tovel
