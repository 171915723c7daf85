#pragma once
// The scene as input scripts see it: objects found by path, and a finger aimed at them through
// the main camera at their colliders on the pick layer. The script player makes one for the
// runtime it plays against and hands it to the program's checks and gestures, so theirs find
// and aim exactly as the engine's do. It refers to the runtime, which must outlive it.

#include <optional>
#include <string>

#include <glm/vec2.hpp>

#include "platform/math/Math.h"

namespace tovel {

class BoxCollider;
class Camera;
class Object;
class Runtime;

class ScriptScene {
 public:
  // `pickLayer` unset: nothing is picked by a collider (see ScriptExtensions::SetPickLayer).
  ScriptScene(Runtime& runtime, std::optional<int> pickLayer);

  Runtime& GetRuntime() const { return _runtime; }

  // The object at an object path (docs/input-script.md): the first active object of the first
  // name, else the first of that name at all, then a direct child for each later name. Null with
  // `found` naming the first name that is missing.
  Object* Resolve(const std::string& path, std::string& found) const;

  // Where a finger pressing on an object goes.
  struct Press {
    Object* object = nullptr;
    const Camera* camera = nullptr;  // the main camera it was aimed through
    glm::vec2 pixel{0.0f};           // the press, in fractional pixels
    Vec3 grab{0.0f};                 // where the press ray meets the object's pick collider
  };
  // Aims at the object at `path`: at the world centre of its pick collider (the first enabled box
  // collider on the pick layer in its subtree), or its own position without one. False with
  // `found` saying why when the object is missing, there is no main camera, the point cannot be
  // seen, or the press would land first on another object's pick collider.
  bool PressOn(const std::string& path, Press& out, std::string& found) const;

  // The pixel under a world point; false when it is behind the camera (or nearer than its near
  // plane) or off the screen, with `found` naming the point as `what`.
  static bool Aim(const Camera& camera, Vec3 world, const char* what, glm::vec2& screen,
                  std::string& found);

 private:
  BoxCollider* PickCollider(const Object& object) const;

  Runtime& _runtime;
  std::optional<int> _pickLayer;
};

}  // namespace tovel
