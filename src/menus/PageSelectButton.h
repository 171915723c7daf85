#pragma once
// A page of a paged screen that may react to gaining and losing the focus. Both hooks do
// nothing here; nothing in the game calls them yet. Main thread only.

#include "platform/core/Component.h"

namespace tovel {

class Registry;

class PageSelectButton : public Component {
 public:
  virtual void OnFocus() {}
  virtual void OnDeFocus() {}

  static void Register(Registry& registry);
};

}  // namespace tovel
