#pragma once
// The game's own worlds for the physics benchmarks and cross-checks: the generated level of N
// blocks (bench/levels/GeneratedLevel.h), built by the level builder from the real prefabs: every
// block a kinematic body with its solid box, its pick box and its goal-marker trigger, goal
// volumes, invisible-trigger volumes carried by blocks, cells, terraces and obstacles, on the
// game's layers and layer table (content/physics.json).

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/GameTypes.h"
#include "bench/levels/GeneratedLevel.h"
#include "levels/LevelBuilder.h"
#include "levels/LevelFile.h"
#include "platform/app/EngineTypes.h"
#include "platform/assets/Assets.h"
#include "platform/audio/Audio.h"
#include "platform/core/Object.h"
#include "platform/core/Registry.h"
#include "platform/core/Runtime.h"
#include "platform/math/Math.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/LayerTable.h"
#include "platform/physics/Physics.h"
#include "platform/physics/PhysicsTypes.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/SceneBuilder.h"
#include "platform/scene/SceneFile.h"
#include "platform/scene/SceneSpec.h"

namespace tovel::bench {

// The physics' share of the generated level (GeneratedLevel.h) as the level builder makes it:
// the board, the goals and the blocks, the roots the physics sees. The game's controller, camera
// rig, HUD and hint container, which need a running game around them, are left out, and so is
// the end trigger on the goals, which needs the HUD.
inline bool BuildLevelScene(const LevelFile& level, const std::string& content,
                            const Registry& registry, SceneSpec& out, std::string& error) {
  const nlohmann::ordered_json built = tovel::BuildLevelScene(level, {}).scene;
  nlohmann::ordered_json roots = nlohmann::ordered_json::array();
  for (const auto& object : built["objects"][0]["children"][0]["children"][0]["children"]) {
    const std::string name = object.value("name", "");
    if (name != "Board" && name != "Goals" && name != "Blocks") continue;
    nlohmann::ordered_json kept = object;
    kept.erase("components");
    if (name == "Blocks") {
      nlohmann::ordered_json blocks = nlohmann::ordered_json::array();
      for (const auto& child : kept["children"]) {
        if (child.value("name", "") != "Hints") blocks.push_back(child);
      }
      kept["children"] = blocks;
    }
    roots.push_back(kept);
  }
  return SceneFile::ReadSceneText(content, LevelJsonText({{"objects", roots}}), level.file,
                                  registry, out, error);
}

// The generated level of `blocks` blocks read and built into `world`, its creation hooks run.
// The registry must know the game's types (RegisterAllTypes).
inline bool BuildLevel(int blocks, World& world, const Registry& registry, Assets* assets,
                       const std::string& content, LevelFile& level, std::string& error) {
  if (!ReadLevelText("generated.level", LevelText(blocks), level, error)) return false;
  SceneSpec scene;
  if (!BuildLevelScene(level, content, registry, scene, error)) return false;
  std::vector<Object*> roots;
  world.BeginSceneBatch();
  const bool built = SceneBuilder::Build(scene, world, registry, assets, roots, error);
  world.EndSceneBatch();
  if (!built) return false;
  world.RunPendingCreation();
  return true;
}

// A runtime with the game's types, its physics on the game's layer table and its audio, the
// generated level built in it.
struct LevelWorld {
  std::string content = std::string(TOVEL_SOURCE_DIR) + "/content";
  Registry registry;
  std::unique_ptr<Runtime> runtime;
  std::unique_ptr<Assets> assets;
  std::unique_ptr<Physics> physics;
  std::unique_ptr<Audio> audio;
  LevelFile level;
  std::vector<Rigidbody*> bodies;  // the blocks', in level order

  bool Load(int blockCount, std::string& error) {
    RegisterAllTypes(registry);
    runtime = std::make_unique<Runtime>(&registry);
    assets = std::make_unique<Assets>(content);
    RegisterEngineAssetKinds(*assets);
    runtime->Services().assets = assets.get();
    physics = std::make_unique<Physics>(*runtime);
    LayerTable layers;
    if (!LayerTable::Read(content + "/physics.json", layers, error)) return false;
    physics->SetLayerTable(layers);
    audio = std::make_unique<Audio>(*runtime);
    World& world = runtime->GetWorld();
    if (!BuildLevel(blockCount, world, registry, assets.get(), content, level, error)) return false;
    for (const LevelBlock& b : level.blocks) {
      Object* o = world.Find(b.name);
      Rigidbody* body = o ? o->GetComponent<Rigidbody>() : nullptr;
      if (!body) {
        error = "block " + b.name + " has no body";
        return false;
      }
      bodies.push_back(body);
    }
    physics->Step();
    return true;
  }
  ~LevelWorld() {
    if (runtime) runtime->GetWorld().DestroyAll();
  }
  // Every collider that counts, in hierarchy order.
  std::vector<BoxCollider*> Colliders() const {
    std::vector<BoxCollider*> out;
    for (Object* o : runtime->GetWorld().HierarchyOrder()) {
      if (!o->ActiveInHierarchy()) continue;
      for (std::size_t k = 0; k < o->ComponentCount(); ++k) {
        auto* c = dynamic_cast<BoxCollider*>(&o->GetComponentAt(k));
        if (c && c->IsActiveAndEnabled()) out.push_back(c);
      }
    }
    return out;
  }
};

// The level camera's rig (docs/level-format.md): a yaw pivot over the board's middle, pitched
// down, the camera 11 units back along its forward axis.
struct LevelCamera {
  Vec3 position;
  Quat rotation;
};
inline LevelCamera CameraAt(const LevelFile& level, float yaw, float pitch) {
  const Vec3 pivot(float(level.width - 1) * 0.5f, 0, float(level.depth - 1) * 0.5f);
  const Quat r = math::Euler(0, yaw, 0) * math::Euler(pitch, 0, 0);
  return {pivot + r * Vec3(0, 0, -11), r};
}

// Rays through random points of a portrait screen (field of view 50 degrees, vertical) from
// the level camera at yaw 180 and pitch 50 (`orbit` false), or at yaws over the orbit's range.
inline std::vector<RayQuery> CameraRays(const LevelFile& level, bool orbit, int n,
                                        std::uint32_t mask) {
  LevelRng rng(0xca3e0000ull + std::uint64_t(level.width) * 2 + (orbit ? 1 : 0));
  const float tanHalf = std::tan(glm::radians(level.camera.fieldOfView * 0.5f));
  const float aspect = 720.0f / 1280.0f;
  std::vector<RayQuery> out;
  for (int i = 0; i < n; ++i) {
    const float yaw = orbit ? rng.Range(level.camera.yawMin, level.camera.yawMax) : 180.0f;
    const LevelCamera cam = CameraAt(level, yaw, level.camera.pitch);
    const Vec3 local(rng.Range(-1, 1) * tanHalf * aspect, rng.Range(-1, 1) * tanHalf, 1);
    RayQuery q;
    q.origin = cam.position;
    q.direction = glm::normalize(cam.rotation * local);
    q.layerMask = mask;
    out.push_back(q);
  }
  return out;
}

// Rays straight down from above random points of the board.
inline std::vector<RayQuery> DownLevelRays(const LevelFile& level, int n, std::uint32_t mask) {
  LevelRng rng(0xd0e40000ull + std::uint64_t(level.width));
  std::vector<RayQuery> out;
  for (int i = 0; i < n; ++i) {
    RayQuery q;
    q.origin = Vec3(rng.Range(-0.5f, float(level.width) - 0.5f), 4,
                    rng.Range(-0.5f, float(level.depth) - 0.5f));
    q.direction = Vec3(0, -1, 0);
    q.layerMask = mask;
    out.push_back(q);
  }
  return out;
}

// Query boxes as the game asks them: a block's own box at a cell it may move to (a block's
// size or a little less, quarter turns), and a few larger ones; every layer or the solid ones.
inline std::vector<BoxQuery> LevelBoxes(const LevelFile& level, int n) {
  LevelRng rng(0xb0c5e000ull + std::uint64_t(level.width));
  std::vector<BoxQuery> out;
  for (int i = 0; i < n; ++i) {
    BoxQuery q;
    q.center = Vec3(float(rng.Int(0, level.width - 1)), float(rng.Int(0, 1)),
                    float(rng.Int(0, level.depth - 1)));
    const float halves[] = {0.5f, 0.49f, 0.45f, 0.1f};
    if (rng.Int(0, 4) == 0) {
      q.center += Vec3(rng.Range(-0.5f, 0.5f), 0, rng.Range(-0.5f, 0.5f));
      q.halfExtents = Vec3(rng.Range(0.2f, 1.2f), rng.Range(0.2f, 0.8f), rng.Range(0.2f, 1.2f));
      q.orientation = math::Euler(0, rng.Range(0, 90), 0);
    } else {
      q.halfExtents = Vec3(halves[rng.Int(0, 3)]);
      q.orientation = math::Euler(0, 90.0f * float(rng.Int(0, 3)), 0);
    }
    const std::uint32_t masks[] = {kAllLayers, 1u << 11, (1u << 11) | (1u << 8), 1u << 9};
    q.layerMask = masks[rng.Int(0, 3)];
    out.push_back(q);
  }
  return out;
}

}  // namespace tovel::bench
