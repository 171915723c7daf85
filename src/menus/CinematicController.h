#pragma once
// The controller of the "Cinematic" scene, the opening shown once after a fresh save. Start, in
// this order: the base's Init (music); a load of "Level0101" armed, which the scene's screen
// fader executes at the end of the cinematic; "CinematicPlay" deleted and the store saved, so
// leaving the cinematic early still sends the next press of the menu's play button to the
// chapter carousel; the Animator of its own object taken.
//
// Every frame the back key (Escape) plays the armed `_backKeyAction` once and disarms it: the
// cinematic's animation arms the state the player may skip to, so without one the back key does
// nothing. Main thread only.

#include <string>

#include "platform/anim/Animator.h"
#include "platform/core/Handle.h"
#include "scenes/MenuController.h"

namespace tovel {

class Registry;

class CinematicController : public MenuController {
 public:
  // Logs the name and arms it.
  void SetBackKeyAction(const std::string& animationName);
  void ClearBackKeyAction();

  void Start() override;
  void Update() override;

  static void Register(Registry& registry);

 private:
  std::string _backKeyAction;
  Ref<Animator> _animator;  // on its own object
};

}  // namespace tovel
