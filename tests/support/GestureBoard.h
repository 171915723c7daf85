#pragma once
// A small board under a tilted camera for the script gesture tests, the engine's and the
// game's: blocks built as levels build them, a stand-in block that reads the finger the way the
// game's gameplay state does (so a drag that would not move a real block does not move it
// either), and a recorder of every frame's touches. The scripts are parsed and played with the
// fixture's `extensions`, which the test configures before building the board.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <glm/geometric.hpp>

#include "platform/app/ScriptExtensions.h"
#include "platform/app/ScriptPlayer.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Physics.h"
#include "platform/render/Camera.h"
#include "support/Harness.h"
#include "support/PlayScript.h"

namespace tovel::testing {

inline const char* PhaseName(TouchPhase phase) {
  switch (phase) {
    case TouchPhase::Began:
      return "began";
    case TouchPhase::Moved:
      return "moved";
    case TouchPhase::Stationary:
      return "still";
    case TouchPhase::Ended:
      return "ended";
    case TouchPhase::Canceled:
      return "cancelled";
  }
  return "?";
}

// Notes every frame's touches and the game time the frame sees.
class TouchRecorder : public Component {
 public:
  struct Frame {
    std::int64_t timeNs = 0;
    std::vector<Touch> touches;
    // "finger phase" of each touch, "" for a frame without any.
    std::string Phases() const {
      std::string out;
      for (const Touch& t : touches) {
        if (!out.empty()) out += ", ";
        out += fmt::format("{} {}", t.fingerId, PhaseName(t.phase));
      }
      return out;
    }
  };
  std::vector<Frame> frames;

  void Update() override {
    Frame frame;
    Runtime& runtime = *Runtime::Current();
    frame.timeNs = runtime.Clock().FrameTimeNs();
    for (int i = 0; i < runtime.GetInput().TouchCount(); ++i) {
      frame.touches.push_back(runtime.GetInput().GetTouch(i));
    }
    frames.push_back(std::move(frame));
  }

  std::vector<std::string> Phases() const {
    std::vector<std::string> out;
    for (const Frame& f : frames) out.push_back(f.Phases());
    return out;
  }
};

// Stands in for the game's block on a flat board: a touch-down whose pick ray hits it grabs it
// by the hit point; while held, it takes the one-cell step (own world scale) that brings the
// grabbed point nearest the finger on the screen, smoothly over 0.1 s, none while a step runs.
// A locked block refuses every step.
class StandInBlock : public Component {
 public:
  bool locked = false;
  int steps = 0;
  std::uint32_t pickMask = 0;  // the layers the finger's ray sees

  void Update() override {
    Transform& t = GetTransform();
    if (_moving) {
      _progress += Time::deltaTime() / 0.1f;
      t.SetPosition(math::Lerp(_from, _to, _progress));
      if (_progress >= 1.0f) _moving = false;
    }
    const Input& input = Runtime::Current()->GetInput();
    if (input.TouchCount() != 1) return;
    const Touch& touch = input.GetTouch(0);
    const Camera* camera = Camera::Main();
    if (!camera) return;
    const Ray ray = camera->ScreenPointToRay(touch.position);
    RayHit hit;
    const bool onMe = Pick(ray, hit) && hit.collider->GetComponentInParent<StandInBlock>() == this;
    switch (touch.phase) {
      case TouchPhase::Began:
        _held = onMe;
        if (onMe) _grab = hit.point - t.Position();
        return;
      case TouchPhase::Ended:
      case TouchPhase::Canceled:
        _held = false;
        return;
      default:
        break;
    }
    if (!_held || _moving || locked) return;
    const Vec3 position = t.Position();
    const Vec3 scale = t.LossyScale();
    const Vec3 candidates[] = {{0, 0, 0}, {1, 0, 0}, {-1, 0, 0}, {0, 0, 1}, {0, 0, -1}};
    auto onScreen = [&](Vec3 d) {
      const Vec3 seen = camera->WorldToScreenPoint(position + d * scale + _grab);
      return glm::length(glm::vec2(seen.x, seen.y) - touch.position);
    };
    Vec3 best = candidates[0];
    float bestDistance = onScreen(best);
    for (const Vec3& d : candidates) {
      const float distance = onScreen(d);
      if (distance < bestDistance) {
        best = d;
        bestDistance = distance;
      }
    }
    if (best == Vec3(0.0f)) return;
    _moving = true;
    _progress = 0.0f;
    _from = position;
    _to = position + best * scale;
    ++steps;
  }

 private:
  bool Pick(const Ray& ray, RayHit& hit) const {
    RayQuery query;
    query.origin = ray.origin;
    query.direction = ray.direction;
    query.layerMask = pickMask;
    return Physics::Current()->Raycast(query, hit);
  }

  bool _held = false;
  Vec3 _grab{0.0f};  // hit point minus position at the press
  bool _moving = false;
  float _progress = 0.0f;
  Vec3 _from{0.0f};
  Vec3 _to{0.0f};
};

// Runs callbacks in Update and LateUpdate, so a test can act or look from inside a frame.
class FrameHook : public Component {
 public:
  std::function<void()> update;
  std::function<void()> late;
  void Update() override {
    if (update) update();
  }
  void LateUpdate() override {
    if (late) late();
  }
};

class GestureBoardTest : public RuntimeTest {
 protected:
  using Result = ScriptResult;
  using StepKind = ScriptPlayer::Step::Kind;

  // Any layer but the pick layer: the blocks' solid boxes, which a finger does not pick.
  static constexpr int kSolidLayer = 11;

  GestureBoardTest() { physics = std::make_unique<Physics>(runtime()); }

  void Restart() {
    physics.reset();
    RestartRuntime();
    physics = std::make_unique<Physics>(runtime());
  }

  int PickLayer() const {
    EXPECT_TRUE(extensions.PickLayer().has_value()) << "the test gives no pick layer";
    return extensions.PickLayer().value_or(0);
  }
  std::uint32_t PickMask() const { return 1u << PickLayer(); }

  // A camera looking down at the board at 55 degrees, a little from the side, `distance` from
  // the point it looks at.
  Camera& MakeCamera(Vec3 lookAt = {0, 0.5f, 1.0f}, Vec3 euler = {55, 15, 0},
                     float distance = 12.0f) {
    Object& o = Make("Camera");
    const Quat rotation = math::Euler(euler);
    o.GetTransform().SetRotation(rotation);
    o.GetTransform().SetPosition(lookAt - rotation * Vec3(0, 0, 1) * distance);
    Camera& camera = o.AddComponent<Camera>();
    camera._isMain = true;
    return camera;
  }

  // A block as levels build them: a root, a solid box (not for picking), a pick box switched
  // off, then the pick box on the pick layer that counts.
  StandInBlock& MakeBlock(const std::string& name, Vec3 position, Object* parent = nullptr) {
    Object& root = Make(name, parent);
    root.GetTransform().SetLocalPosition(position);
    Object& solid = Make("Solid", &root);
    solid.SetLayer(kSolidLayer);
    BoxCollider& solidBox = solid.AddComponent<BoxCollider>();
    solidBox._center = {0, -0.2f, 0};
    solidBox._size = {0.9f, 0.5f, 0.9f};
    Object& old = Make("OldPick", &root);
    old.SetLayer(PickLayer());
    BoxCollider& oldBox = old.AddComponent<BoxCollider>();
    oldBox._center = {0, 2, 0};
    oldBox.SetEnabled(false);
    Object& pick = Make("Pick", &root);
    pick.SetLayer(PickLayer());
    pick.AddComponent<BoxCollider>();
    StandInBlock& block = root.AddComponent<StandInBlock>();
    block.pickMask = PickMask();
    return block;
  }

  // The board most tests use: Red and Blue, and Big (twice the size, on a scaled board).
  void MakeBoard() {
    camera = &MakeCamera();
    red = &MakeBlock("Red", {0, 0.5f, 0});
    blue = &MakeBlock("Blue", {2, 0.5f, 1});
    Object& board = Make("Board");
    board.GetTransform().SetLocalPosition({-1, 0, 3});
    board.GetTransform().SetLocalScale({2, 2, 2});
    big = &MakeBlock("Big", {0, 0.5f, 0}, &board);
    recorder = &Make("Recorder").AddComponent<TouchRecorder>();
  }

  Result Play(std::string_view source) {
    return PlayScript(runtime(), source, nullptr, &extensions);
  }

  static void ExpectFinished(const Result& result) {
    EXPECT_EQ(result.end, StepKind::Finished) << result.error;
  }
  // Finished when `error` is empty; otherwise failed with a message containing it.
  static void ExpectOutcome(const Result& result, std::string_view error) {
    if (error.empty()) {
      ExpectFinished(result);
      return;
    }
    EXPECT_EQ(result.end, StepKind::Failed);
    EXPECT_THAT(result.error, ::testing::HasSubstr(std::string(error)));
  }

  // Where the pick box of a block sits on the screen.
  glm::vec2 PixelOf(const StandInBlock& block) const {
    const Transform* pick = block.GetTransform().FindChild("Pick");
    const Vec3 at = camera->WorldToScreenPoint(
        pick->GetObject().GetComponent<BoxCollider>()->WorldBox().center);
    return {at.x, at.y};
  }

  // The collider the game's pick ray through a pixel hits, or null.
  BoxCollider* PickAt(glm::vec2 pixel) const {
    const Ray ray = camera->ScreenPointToRay(pixel);
    RayQuery query;
    query.origin = ray.origin;
    query.direction = ray.direction;
    query.layerMask = PickMask();
    RayHit hit;
    return physics->Raycast(query, hit) ? hit.collider : nullptr;
  }

  static BoxCollider* PickBoxOf(const StandInBlock& block) {
    return block.GetTransform().FindChild("Pick")->GetObject().GetComponent<BoxCollider>();
  }

  ScriptExtensions extensions;
  std::unique_ptr<Physics> physics;
  Camera* camera = nullptr;
  StandInBlock* red = nullptr;
  StandInBlock* blue = nullptr;
  StandInBlock* big = nullptr;
  TouchRecorder* recorder = nullptr;
};

inline void ExpectNear(glm::vec2 expected, glm::vec2 actual, float tolerance = 1e-3f) {
  EXPECT_NEAR(expected.x, actual.x, tolerance) << "x";
  EXPECT_NEAR(expected.y, actual.y, tolerance) << "y";
}

}  // namespace tovel::testing
