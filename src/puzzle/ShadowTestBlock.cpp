/*
 * Turns its object a little further each frame: a frame of 0.02 s adds 2 degrees.
 */
#include "puzzle/ShadowTestBlock.h"

#include "platform/core/Object.h"
#include "platform/core/Registry.h"
#include "platform/core/Runtime.h"

namespace tovel {

void ShadowTestBlock::Register(Registry& registry) {
  registry.Register<ShadowTestBlock>("ShadowTestBlock");
}

void ShadowTestBlock::Update() { GetTransform().RotateLocal({0, 100.0f * Time::deltaTime(), 0}); }

}  // namespace tovel
