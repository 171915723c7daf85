/*
 * Registers the component by name, without fields or operations.
 */
#include "menus/VantorCheatBuild.h"

#include "platform/core/Registry.h"

namespace tovel {

void VantorCheatBuild::Register(Registry& registry) {
  registry.Register<VantorCheatBuild>("VantorCheatBuild");
}

}  // namespace tovel
