#pragma once
// Creates a SceneSpec's objects in a world, inside a scene batch, so their hooks wait for the
// frame's creation step. References are resolved once every object exists. On any error the
// objects made so far are removed without a hook having run, and the message names the file,
// the object path and the field. A tree deeper than kMaxObjectDepth (SceneSpec.h) is refused.

#include <string>
#include <vector>

#include "platform/scene/SceneSpec.h"

namespace tovel {

class Assets;
class Object;
class Registry;
class World;

class SceneBuilder {
 public:
  // `assets` may be null when the scene references no assets. `roots` receives the new roots.
  static bool Build(const SceneSpec& spec, World& world, const Registry& registry, Assets* assets,
                    std::vector<Object*>& roots, std::string& error);
  // Checks what Build would refuse (depth, component types, every field value, reference and
  // asset), with the same message, on the parsed scene alone: nothing is built, and nothing appears
  // in the game. A scene that passes builds.
  static bool Validate(const SceneSpec& spec, const Registry& registry, Assets* assets,
                       std::string& error);
};

}  // namespace tovel
