#pragma once
// The level's prepared hints. Each direct child of the container is one step of the solution
// (copies of blocks where the solution puts them), in child order. Showing n steps hides the
// level's real blocks and shows the first n children; showing 0 brings the real blocks back
// exactly where the player left them and hides every step.
//
// The real blocks are those on the container's parent and the parent's active descendants when
// the level starts, so the scene keeps the steps inactive (or free of blocks) at that point; a
// block already inactive then is never shown by this container.
// Main thread only.

#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Handle.h"

namespace tovel {

class Block;
class Registry;

class HintsContainer : public Component {
 public:
  // Collected before the first frame; not a scene field.
  std::vector<Ref<Block>> block;

  // num >= 1: hide the real blocks, show steps 0 to num - 1 and hide the rest (a num above the
  // step count shows them all). num <= 0: show the real blocks, hide every step.
  void ShowHintsBlock(int num);

  void Start() override;
  static void Register(Registry& registry);
};

}  // namespace tovel
