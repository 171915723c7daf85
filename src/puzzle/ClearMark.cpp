/*
 * Enters ClearMark in the component registry under its own name.
 */
#include "puzzle/ClearMark.h"

#include "platform/core/Registry.h"

namespace tovel {

void ClearMark::Register(Registry& registry) { registry.Register<ClearMark>("ClearMark"); }

}  // namespace tovel
