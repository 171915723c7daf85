#pragma once
// A fader in a scene that starts covered in black: it uncovers itself before the first frame.

#include "scenes/ScreenFader.h"

namespace tovel {

class Registry;

class ScreenFaderBlackStart : public ScreenFader {
 public:
  void Start() override;
  static void Register(Registry& registry);
};

}  // namespace tovel
