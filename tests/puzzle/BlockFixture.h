#pragma once
// A small level built in code: a main camera with the outline effect, cells on layer 14,
// obstacles and blocks (root with body, part with renderer and outline marker, collider object
// on layer 11, six sound sources).

#include <memory>
#include <string>
#include <vector>

#include "app/GameTypes.h"
#include "platform/audio/Audio.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/OutlineEffect.h"
#include "platform/render/OutlineMarker.h"
#include "puzzle/Block.h"
#include "puzzle/GameLayer.h"
#include "support/Harness.h"

namespace tovel::testing {

inline const Color kInvalidColor{1, 0, 0, 1};

// Positions are sums of steps: exact to rounding only.
inline void ExpectAt(const Block& b, Vec3 expected) {
  Vec3 p = b.GetTransform().Position();
  EXPECT_NEAR(glm::distance(p, expected), 0.0f, 1e-5f)
      << b.GetObject().GetName() << " at (" << p.x << ", " << p.y << ", " << p.z << ")";
}

struct BlockOptions {
  bool canMove = true;
  bool canPushed = false;
  float moveSpeed = 0;
  // Part offsets from the root, one collider object each; one cube at the root by default.
  std::vector<Vec3> parts{{0, 0, 0}};
};

class BlockTest : public RuntimeTest {
 protected:
  BlockTest() { RegisterAllTypes(registry()); }
  void SetUp() override {
    physics = std::make_unique<Physics>(runtime());
    audio = std::make_unique<Audio>(runtime());
    clip = std::make_shared<AudioClip>("beep", 1000, 1, std::vector<std::int16_t>(100, 1000));
    world().BeginSceneBatch();
    Object& cameraObject = Make("Camera");
    cameraObject.GetTransform().SetPosition({0, 10, -10});
    cameraObject.AddComponent<Camera>()._isMain = true;
    OutlineEffect& effect = cameraObject.AddComponent<OutlineEffect>();
    effect._lineColor0 = Color{0, 1, 1, 1};
    effect._lineColor1 = kInvalidColor;
  }
  // Ends the level's construction and runs the first frame (creation and start hooks).
  void Begin() {
    world().EndSceneBatch();
    Step();
  }
  // Physics and audio plug into the runtime's frame, so they go before it does.
  void TearDown() override {
    audio.reset();
    physics.reset();
    RuntimeTest::TearDown();
  }
  // A fresh level in the same test, for tables of cases.
  void Restart() {
    audio.reset();
    physics.reset();
    RestartRuntime();
    SetUp();
  }

  Object& Cell(Vec3 position) {
    Object& cell = Make("Cell");
    cell.SetLayer(GameLayer::kCell);
    cell.GetTransform().SetPosition(position);
    BoxCollider& c = cell.AddComponent<BoxCollider>();
    c._center = {0, -0.5f, 0};
    c._size = {1, 0.1f, 1};
    return cell;
  }
  void Cells(int fromX, int toX, int fromZ, int toZ) {
    for (int x = fromX; x <= toX; ++x) {
      for (int z = fromZ; z <= toZ; ++z) Cell({static_cast<float>(x), 0, static_cast<float>(z)});
    }
  }
  Object& Obstacle(Vec3 position) {
    Object& o = Make("Obstacle");
    o.SetLayer(GameLayer::kSolid);
    o.GetTransform().SetPosition(position);
    o.AddComponent<BoxCollider>();
    return o;
  }
  AudioSource& Source(Object& parent, const char* name) {
    AudioSource& s = Make(name, &parent).AddComponent<AudioSource>();
    s.SetClip(clip);
    return s;
  }
  Block& MakeBlock(const std::string& name, Vec3 position, BlockOptions options = {}) {
    Object& root = Make(name);
    root.GetTransform().SetPosition(position);
    root.AddComponent<Rigidbody>();
    Block& block = root.AddComponent<Block>();
    block._canMove = options.canMove;
    block._canPushed = options.canPushed;
    block._moveSpeed = options.moveSpeed;
    for (std::size_t i = 0; i < options.parts.size(); ++i) {
      Object& part = Make("Part" + std::to_string(i), &root);
      part.GetTransform().SetLocalPosition(options.parts[i]);
      part.AddComponent<MeshRenderer>();
      part.AddComponent<OutlineMarker>();
      Object& collider = Make("Collider", &part);
      collider.SetLayer(GameLayer::kSolid);
      collider.AddComponent<BoxCollider>();
    }
    Object& sounds = Make("Sounds", &root);
    block._blockMove = &Source(sounds, "Move");
    block._blockRotate = &Source(sounds, "Rotate");
    block._blockPushed = &Source(sounds, "Pushed");
    block._blockSelect = &Source(sounds, "Select");
    block._blockInvalidMove = &Source(sounds, "Invalid");
    block._blockPairMove = &Source(sounds, "PairMove");
    return block;
  }

  // Links two blocks with a link component of type Link (PairLink, MirrorLink).
  template <class Link>
  void LinkBlocks(Block& a, Block& b) {
    Link& link = Make("Link").AddComponent<Link>();
    link._blockA = &a;
    link._blockB = &b;
  }

  static Vec3 Where(const Block& b) { return b.GetTransform().Position(); }
  static bool ShowsInvalid(const Block& b) {
    for (const auto& r : b._boxRenderers) {
      if (!(r->GetColor() == kInvalidColor)) return false;
    }
    for (const auto& m : b._outlineRenderers) {
      if (!m->IsEnabled() || m->_colorIndex != 1) return false;
    }
    return true;
  }

  std::unique_ptr<Physics> physics;
  std::unique_ptr<Audio> audio;
  std::shared_ptr<AudioClip> clip;
};

}  // namespace tovel::testing
