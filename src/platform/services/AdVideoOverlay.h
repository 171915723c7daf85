#pragma once
// What the local ad service shows while a rewarded "video" plays: the root component of the
// overlay prefab (LocalAdService::kOverlayPrefab), instanced as a persistent object on a canvas
// above every other one, and destroyed when the video closes. The prefab holds the backdrop, the
// card with our own little "video" (a block sliding to and fro, a star turning), the countdown
// and the close button, whose press calls "Close" on this component.
//
// The "video" moves on unscaled time in Update: the game is suspended while it plays, so
// animators and routines stand, but hooks, UI dispatch and drawing go on. The service tells the
// overlay the seconds left once a frame (SetSecondsLeft) and reads CloseRequested.
//
// Fields (all optional; one left unset is one content error naming it, and that part stands):
//   _countdown      Text showing the whole seconds left, rounded up ("3", "2", "1", "0")
//   _slider         UiRect moved along x, from -_slideDistance to +_slideDistance and back
//   _slideDistance  canvas units, default 220
//   _slidePeriod    seconds for one trip there and back, default 1.6
//   _spinner        UiRect turned about the screen's axis, _spinSpeed degrees a second (90)
// Main thread only.

#include <string>

#include "platform/core/Component.h"
#include "platform/core/Handle.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiRect.h"

namespace tovel {

class Registry;

class AdVideoOverlay : public Component {
 public:
  // The player pressed the close button (the "Close" operation).
  void Close() { _closeRequested = true; }
  bool CloseRequested() const { return _closeRequested; }

  void SetSecondsLeft(double seconds);
  // What the countdown shows for `seconds` left.
  static std::string CountdownText(double seconds);

  void Start() override;
  void Update() override;

 private:
  friend void RegisterServiceTypes(Registry& registry);

  Ref<Text> _countdown;
  Ref<UiRect> _slider;
  float _slideDistance = 220.0f;
  float _slidePeriod = 1.6f;
  Ref<UiRect> _spinner;
  float _spinSpeed = 90.0f;

  float _startedAt = 0.0f;  // unscaled time
  bool _closeRequested = false;
};

}  // namespace tovel
