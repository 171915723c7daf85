#include "level/HintsContainer.h"

#include <cstddef>
#include <string>

#include <fmt/format.h>

#include "platform/core/ContentError.h"
#include "platform/core/MessageText.h"
#include "platform/core/Object.h"
#include "platform/core/Registry.h"
#include "puzzle/Block.h"

namespace tovel {

void HintsContainer::Register(Registry& registry) {
  registry.Register<HintsContainer>("HintsContainer")
      .Operation("ShowHintsBlock", &HintsContainer::ShowHintsBlock);
}

void HintsContainer::Start() {
  block.clear();
  Transform* parent = GetTransform().GetParent();
  if (!parent) {
    ReportContentError(*this, "", "it has no parent, so no blocks to hide");
    return;
  }
  for (Block* b : parent->GetObject().GetComponentsInChildren<Block>()) block.emplace_back(b);

  // An active step would be taken for part of the level and hidden with it.
  Transform& steps = GetTransform();
  for (std::size_t i = 0; i < steps.ChildCount(); ++i) {
    const Object& step = steps.GetChild(i).GetObject();
    if (!step.GetComponentsInChildren<Block>().empty()) {
      ReportContentError(*this, "",
                         fmt::format("hint step {} is active with blocks at the start; make "
                                     "it inactive in the scene",
                                     QuoteText(step.GetName())));
    }
  }
}

void HintsContainer::ShowHintsBlock(int num) {
  const bool showSteps = num >= 1;
  // Activation hooks run at once and could destroy things: Refs read none then, and the
  // children are counted once but looked up again each time.
  const std::size_t blockCount = block.size();
  for (std::size_t i = 0; i < blockCount && i < block.size(); ++i) {
    if (Block* b = block[i].Get()) b->GetObject().SetActive(!showSteps);
  }
  Transform& steps = GetTransform();
  const std::size_t stepCount = steps.ChildCount();
  for (std::size_t i = 0; i < stepCount && i < steps.ChildCount(); ++i) {
    steps.GetChild(i).GetObject().SetActive(showSteps && i < static_cast<std::size_t>(num));
  }
}

}  // namespace tovel
