/*
 * Registers the page component and exposes its two focus hooks as operations that can be invoked
 * by name.
 */
#include "menus/PageSelectButton.h"

#include "platform/core/Registry.h"

namespace tovel {

void PageSelectButton::Register(Registry& registry) {
  registry.Register<PageSelectButton>("PageSelectButton")
      .Operation("OnFocus", &PageSelectButton::OnFocus)
      .Operation("OnDeFocus", &PageSelectButton::OnDeFocus);
}

}  // namespace tovel
