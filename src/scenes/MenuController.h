#pragma once
// The base of every screen controller that owns a UI (the level HUD, the main menu, the
// cinematic): a stack of canvases, the armed scene change (arm a target with LoadScene, execute
// it with ExcuteLoadScene when a screen fader has covered the screen), the music fade-in at the
// scene's start and fade-out before a change, with the music's position carried to the next
// scene, the touch effect, and the forwards to the games service and the URL opener.
//
// A scene change: ExcuteLoadScene stops the fade-in, starts the load routine (an asynchronous
// load with activation forbidden) and the fade-out; the fade-out drops _canLoadNextScene to 0
// at silence, and the load routine allows activation once the new scene is open (two open
// scenes) and the gate is 0. Both routines step at the end of every frame.
//
// Our own choices where the game leaves it open:
// - Stack operations on a stack that is too short write one line naming the operation
//   ("HideCanvasAndShowPrevious: the canvas stack holds 1, needs 2") and change nothing, except
//   that ShowCanvasAndHidePrevious on an empty stack still shows and pushes the new canvas.
// - A target scene that cannot be loaded (not in the build list, a file that fails to read, or
//   objects that fail to build when it is let in; the load routine stays until the activation
//   is through to see that): the scene manager writes its one line; the load routine ends,
//   _canLoadNextScene goes back to 1 and the flag to idle so a later load works, the music fades
//   back in, and the screen is uncovered: on this object's Animator, a "Fader" layer standing in
//   "Screen<X>FadeIn" plays "Fader.Screen<X>FadeOut" when that state exists, and every ScreenFader
//   below this object whose "state" is 2 or 4 gets WhiteFadeOut or BlackFadeOut. Nothing else is
//   logged.
// - OpenURL opens http and https URLs only (platform/services/UrlOpener.h).
// - Sharing: a run without a data folder or a screen capture writes one line
//   ("ShareScreenshotWithText: ...") and shares nothing; a file that is there but cannot be
//   deleted is one line and no capture is asked for, so an old picture is never shared. Share
//   in a run without a share sheet is one line. delayedShare waits 0.05 s of game time between
//   looks, so it stands while the game is suspended.
// - OpenShareDialog: the sharing plug-in is the platform's; here it is the same share sheet. The
//   image (when given) is written as a PNG to the plug-in's path (ShareBridge::PluginImagePath),
//   and the chooser gets a send intent with that file, "image/png" (without an image: no stream
//   and "text/plain"), `text`, and `title` as the chooser's title. Not bound to buttons: no
//   scene passes pixels.
//
// Derived controllers register with registry.Register<Derived, MenuController>(...) and inherit
// every field and operation registered here; they call Init() from their own Start.
// Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/AudioSource.h"
#include "platform/core/Component.h"
#include "platform/core/Handle.h"
#include "platform/scene/SceneManager.h"
#include "platform/services/ShareBridge.h"
#include "platform/ui/Canvas.h"

namespace tovel {

class Object;
class Registry;

class MenuController : public Component {
 public:
  enum class LOAD_SCENE_TYPE : std::int32_t { NAME = 1, INDEX = 2 };

  // The music's position in samples and its clip's name when the last fade-out finished.
  static std::int32_t __lastAudioTime;
  static std::string __lastAudioFile;

  // Starts the scene's music: the same clip as the one that faded out last continues from
  // where it stopped, silent; then the fade-in raises it to full volume over 2 s.
  void Init();

  void ShowCanvas(Canvas* canvas);
  void ShowCanvasAndHidePrevious(Canvas* canvas);
  void HideCanvasAndShowPrevious();

  // Arm a load; nothing happens until ExcuteLoadScene. An armed index wins over a name.
  void LoadScene(const std::string& sceneName);
  void LoadScene(int sceneIndex);
  void ExcuteLoadScene();

  // A copy of _touchEffect at the sender's position under _clickCanvas.
  void TouchEffect(Object* sender);
  void TouchEffectPos(Object* sender);
  // "clicked (x, y, z)": the target's world position, one decimal each.
  void ClickTest(Object* target);
  void OpenURL(const std::string& url);
  void OpenLeaderboard();
  void OpenAchievement();

  // The screenshot (data folder + "/" + product name + ".png") shared with
  // GameValue::shareMessage, or with `text`: an old file is deleted, the capture asked for, and
  // delayedShare waits for the file.
  void ShareScreenshoot();
  void ShareScreenshotWithText(const std::string& text);
  // Looks for the file every 0.05 s, without limit; shares it once there. Ends with this
  // component.
  RoutineId delayedShare(std::string screenShotPath, std::string text);
  // The system's share sheet for the image file and the text, titled `subject`; `url` is unused.
  void Share(const std::string& shareText, const std::string& imagePath, const std::string& url,
             const std::string& subject);
  void OpenShareDialog(const std::string& title, const std::string& text, const ShareImage* image);

  virtual void AfterLoading();
  virtual void OnTouchEffectEnd();

  // Calls Init() only when this component is exactly a MenuController: derived controllers
  // call it from their own Start, after their own set-up.
  void Start() override;

  static void Register(Registry& registry);

 protected:
  // The tap sound, when "Fire1" (the left mouse button or a touch) went down this frame; the
  // derived controllers call it every frame.
  void PlayTapOnPress();

  std::vector<Ref<Canvas>> _canvases;
  std::string _sceneNameToLoad = "MainMenu";
  std::int32_t _sceneIndexToLoad = -1;
  std::int32_t _sceneLoadFlag = 0;
  std::int32_t _canLoadNextScene = 1;
  std::shared_ptr<SceneLoad> _sceneAsyncOp;
  Ref<AudioSource> _bgmAudioSource;
  Ref<AudioSource> _tapAudioSource;
  Ref<Object> _clickCanvas;
  Ref<Object> _touchEffect;

  RoutineId _fadeInRoutine;
  RoutineId _fadeOutRoutine;

 private:
  // Scene operations take an object (buttons and events pass objects); these find its canvas.
  void ShowCanvasObject(Object* canvas);
  void ShowCanvasAndHidePreviousObject(Object* canvas);

  void StartMusicFadeIn();
  Wait MusicFadeInStep();
  Wait MusicFadeOutStep();
  // The load routines, by name or by index; the first step begins the load.
  void StartLoadRoutine(bool byIndex);
  Wait LoadStep(bool byIndex, bool& begun);
  bool LoadFailed() const { return _sceneAsyncOp && _sceneAsyncOp->Failed(); }
  void RecoverFromFailedLoad();
  void UncoverScreen();
};

}  // namespace tovel
