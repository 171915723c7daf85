#pragma once
// Lets animation events and buttons set parameters of the animator on the same object, which
// they can only reach with one string argument: "name;value". Also the base of ScreenFader and
// LoadingImage. Main thread only.

#include <string>

#include "platform/anim/Animator.h"
#include "platform/core/Component.h"
#include "platform/core/Handle.h"

namespace tovel {

class Registry;

class AnimatorBehaviour : public Component {
 public:
  // "state;3" sets the integer "state" to 3. The text is split at the first ';': a text without
  // one, or a value that is not a whole decimal 32-bit number ("3;" keeps its ';'), changes
  // nothing.
  void Anim_SetInteger(const std::string& nameValue);
  // "option;True": the value is True or False in any letter case; anything else changes nothing.
  void Anim_SetBool(const std::string& nameValue);
  void Anim_ToggleBool(const std::string& name);

  void Start() override;

  static void Register(Registry& registry);

 protected:
  // _animator, fetched now if Start has not run yet.
  Animator* OwnAnimator();

  Ref<Animator> _animator;
};

}  // namespace tovel
