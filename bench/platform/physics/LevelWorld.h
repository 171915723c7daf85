#pragma once
// The game's own worlds for the physics benchmarks and cross-checks: a level of N blocks written
// as level text (docs/level-format.md), read by the level reader, and built from the real
// prefabs (content/prefabs): every block a kinematic body with its solid box, its pick box and
// its goal-marker trigger, goal volumes, invisible-trigger volumes carried by blocks, cells,
// terraces and obstacles, on the game's layers and layer table (content/physics.json).
//
// BuildLevelScene stands in for the level builder (src/levels/LevelBuilder) until it lands:
// that one function turns the level into a scene, and is to be replaced by the builder's call.
// Its layout follows the sample scene (content/scenes/Level0101.json): Board (Cells, Terrace,
// obstacles), Goals, Blocks. Colours, links, hints and the camera rig are left out: the physics
// never sees them.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/GameTypes.h"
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

// A small deterministic generator, so every run builds the same level.
class LevelRng {
 public:
  explicit LevelRng(std::uint64_t seed) : _state(seed) {}
  std::uint64_t Next() {
    std::uint64_t z = (_state += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
  }
  int Int(int lo, int hi) { return lo + int(Next() % std::uint64_t(hi - lo + 1)); }
  float Unit() { return float(Next() >> 40) * (1.0f / 16777216.0f); }
  float Range(float lo, float hi) { return lo + (hi - lo) * Unit(); }

 private:
  std::uint64_t _state;
};

// The board's side for `blocks` blocks: about twice as many cells as blocks, as in the game's
// levels, where blocks need room to slide.
inline int LevelSide(int blocks) {
  return std::max(3, int(std::ceil(std::sqrt(2.2 * double(blocks)))));
}

// A level of `blocks` blocks on a square board whose last row is a raised terrace: every sixth
// block of two parts, every seventh a fixed crate, a few turned; every other block has a goal,
// half of those under the block already (a solved block: its marker stays in its goal); every
// fifth block carries an invisible trigger one cell ahead; a tenth of the free cells hold an
// obstacle.
inline std::string LevelText(int blocks) {
  const int side = LevelSide(blocks);
  LevelRng rng(0x1e7e1000ull + std::uint64_t(blocks));
  std::ostringstream t;
  t << "chapter 9\nlevel 1\nboard\n";
  for (int z = 0; z < side; ++z) {
    for (int x = 0; x < side; ++x) t << (z == side - 1 ? '1' : '0');
    t << "\n";
  }
  t << "end\npalette sand materials/block-sand.json\n";
  // Cells of the flat rows, shuffled: blocks take them in turn.
  std::vector<int> order;
  for (int k = 0; k < side * (side - 1); ++k) order.push_back(k);
  for (std::size_t k = order.size(); k > 1; --k) {
    std::swap(order[k - 1], order[std::size_t(rng.Int(0, int(k) - 1))]);
  }
  std::vector<bool> taken(std::size_t(side * side), false), goalOn(taken);
  auto free = [&](int x, int z) {
    return x >= 0 && x < side && z >= 0 && z < side - 1 && !taken[std::size_t(z * side + x)];
  };
  std::size_t next = 0;
  std::ostringstream goals, triggers;
  for (int b = 0; b < blocks && next < order.size(); ++b) {
    int x = 0, z = 0;
    const bool two = b % 6 == 5;
    while (next < order.size()) {
      x = order[next] % side;
      z = order[next] / side;
      ++next;
      if (free(x, z) && (!two || free(x + 1, z))) break;
      x = -1;
    }
    if (x < 0) break;
    taken[std::size_t(z * side + x)] = true;
    if (two) taken[std::size_t(z * side + x + 1)] = true;
    t << "block B" << b << " at " << x << " " << z;
    if (two) t << " part 1 0";
    t << " colour sand";
    if (b % 7 == 3) t << " fixed pushable noturn";
    if (!two && b % 4 == 1) t << " turn 90";
    t << "\n";
    if (b % 2 == 0) {
      int gx = x, gz = z;
      if (b % 4 == 2) {
        gx = rng.Int(0, side - 2);
        gz = rng.Int(0, side - 2);
      }
      goals << "goal G" << b << " for B" << b << " on " << gx << " " << gz;
      goalOn[std::size_t(gz * side + gx)] = true;
      if (two) {
        goals << " " << gx + 1 << " " << gz << " turns 0 180";
        goalOn[std::size_t(gz * side + gx + 1)] = true;
      }
      goals << "\n";
    }
    if (b % 5 == 4) triggers << "trigger V" << b << " on B" << b << " at 0 0 1 size 0.9\n";
  }
  for (int z = 0; z < side - 1; ++z) {
    for (int x = 0; x < side; ++x) {
      const bool open = free(x, z) && !goalOn[std::size_t(z * side + x)];
      if (open && rng.Int(0, 9) == 0)
        t << "obstacle R" << x << "_" << z << " at " << x << " " << z << "\n";
    }
  }
  t << goals.str() << triggers.str();
  t << "camera yaw 180 pitch 50 fov 50 yaw-range 105 255\n";
  return t.str();
}

// Shifts every scope of an instance's objects, components and values by `by`, so that many
// instances of one prefab each resolve their references ("self") within themselves.
inline void Rescope(ObjectSpec& o, int by) {
  o.scope += by;
  for (ComponentSpec& c : o.components) {
    c.scope += by;
    for (FieldValue& f : c.fields) f.scope += by;
  }
  for (ObjectSpec& child : o.children) Rescope(child, by);
}

// Reads each prefab once and places copies of its root.
class PrefabCopier {
 public:
  PrefabCopier(std::string content, const Registry& registry, SceneSpec& scene)
      : _content(std::move(content)), _registry(registry), _scene(scene) {}
  bool Copy(const std::string& path, const std::string& name, Vec3 position, Quat rotation,
            Vec3 scale, ObjectSpec& out, std::string& error) {
    const SceneSpec* prefab = nullptr;
    for (const auto& [p, spec] : _read) {
      if (p == path) prefab = spec.get();
    }
    if (!prefab) {
      auto spec = std::make_unique<SceneSpec>();
      if (!SceneFile::ReadPrefab(_content, path, _registry, *spec, error)) return false;
      prefab = spec.get();
      _read.emplace_back(path, std::move(spec));
    }
    out = prefab->roots.at(0);
    Rescope(out, _scene.scopes);
    _scene.scopes += prefab->scopes;
    out.name = name;
    out.prefab = path;
    out.position = position;
    out.rotation = rotation;
    out.scale = scale;
    return true;
  }

 private:
  std::string _content;
  const Registry& _registry;
  SceneSpec& _scene;
  std::vector<std::pair<std::string, std::unique_ptr<SceneSpec>>> _read;
};

inline ObjectSpec Group(const std::string& name) {
  ObjectSpec o;
  o.name = name;
  return o;
}

// The level as a scene: the one function the level builder replaces.
inline bool BuildLevelScene(const LevelFile& level, const std::string& content,
                            const Registry& registry, SceneSpec& out, std::string& error) {
  out = SceneSpec{};
  out.file = level.file;
  PrefabCopier copy(content, registry, out);
  const Vec3 one(1);
  const Quat none = math::Identity();
  ObjectSpec board = Group("Board"), cells = Group("Cells"), terrace = Group("Terrace");
  for (int z = 0; z < level.depth; ++z) {
    for (int x = 0; x < level.width; ++x) {
      const int h = level.HeightAt({x, z});
      if (h < 0) continue;
      ObjectSpec cell;
      const std::string at = std::to_string(x) + "_" + std::to_string(z);
      if (!copy.Copy("prefabs/Cell.json", "Cell_" + at, Vec3(float(x), float(h), float(z)), none,
                     one, cell, error))
        return false;
      cells.children.push_back(std::move(cell));
      for (int below = 0; below < h; ++below) {
        // A raised cell stands on solid ground that blocks slide against.
        ObjectSpec step = Group("Terrace_" + at);
        step.layer = 11;
        step.position = Vec3(float(x), float(below), float(z));
        step.components.push_back(ComponentSpec{"BoxCollider", "", 0, true, {}, level.file});
        terrace.children.push_back(std::move(step));
      }
    }
  }
  board.children.push_back(std::move(cells));
  board.children.push_back(std::move(terrace));
  for (const LevelObstacle& o : level.obstacles) {
    ObjectSpec rock;
    if (!copy.Copy("prefabs/Obstacle.json", o.name,
                   Vec3(float(o.at.x), float(o.height), float(o.at.z)), none, one, rock, error))
      return false;
    board.children.push_back(std::move(rock));
  }
  ObjectSpec goals = Group("Goals");
  for (const LevelGoal& g : level.goals) {
    Vec3 centre(0);
    for (const LevelCell& c : g.cells) centre += Vec3(float(c.x), 0, float(c.z));
    centre /= float(g.cells.size());
    centre.y = float(g.height);
    ObjectSpec goal;
    if (!copy.Copy("prefabs/Goal.json", g.name, centre, none, one, goal, error)) return false;
    goals.children.push_back(std::move(goal));
  }
  ObjectSpec blocks = Group("Blocks");
  for (const LevelBlock& b : level.blocks) {
    ObjectSpec block;
    const char* prefab = b.parts.size() > 1 ? "prefabs/TwoPartBlock.json" : "prefabs/Block.json";
    if (!copy.Copy(prefab, b.name, Vec3(float(b.at.x), float(b.height), float(b.at.z)),
                   math::Euler(0, 90.0f * float(b.turns), 0), one, block, error))
      return false;
    for (const LevelTrigger& v : level.triggers) {
      if (v.block != b.name) continue;
      ObjectSpec volume;
      if (!copy.Copy("prefabs/InvisibleTriggerVolume.json", v.name,
                     Vec3(v.offset[0], v.offset[1], v.offset[2]), none, Vec3(v.size / 0.9f), volume,
                     error))
        return false;
      block.children.push_back(std::move(volume));
    }
    blocks.children.push_back(std::move(block));
  }
  out.roots.push_back(std::move(board));
  out.roots.push_back(std::move(goals));
  out.roots.push_back(std::move(blocks));
  return true;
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
