/*
 * Marks the current page's dot by scale, working from the live hierarchy and keeping no record of
 * the last focus.
 */
#include "menus/PageIndicator.h"

#include <vector>

#include "platform/core/Object.h"
#include "platform/core/Registry.h"
#include "platform/ui/Image.h"

namespace tovel {

void PageIndicator::Register(Registry& registry) {
  registry.Register<PageIndicator>("PageIndicator").Operation("SetFocus", &PageIndicator::SetFocus);
}

void PageIndicator::SetFocus(int index) {
  const std::vector<Image*> dots = GetComponentsInChildren<Image>();
  for (std::size_t i = 0; i < dots.size(); ++i) {
    // Each dot is written on every call, which is how the previously focused one shrinks without
    // being remembered.
    const bool focused = static_cast<int>(i) == index;
    dots[i]->GetObject().GetTransform().SetLocalScale(focused ? Vec3{1.5f, 1.5f, 0.0f}
                                                              : Vec3{1.0f, 1.0f, 1.0f});
  }
}

}  // namespace tovel
