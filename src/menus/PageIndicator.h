#pragma once
// The page dots under the chapter carousel: the Images of this object and of every active
// object below it, in hierarchy order, are the dots, dot i for page i. `SetFocus(i)` marks dot i
// by scaling it to 1.5 in x and y (z 0: a flat dot needs no depth) and puts every other dot back
// to scale 1. An index with no dot marks none. Main thread only.

#include "platform/core/Component.h"

namespace tovel {

class Registry;

class PageIndicator : public Component {
 public:
  void SetFocus(int index);

  static void Register(Registry& registry);
};

}  // namespace tovel
