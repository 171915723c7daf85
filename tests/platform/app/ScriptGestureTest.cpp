// Gestures in input scripts: taps, drags and camera drags aimed through the main camera, fed as
// one finger's touch events frame by frame, and the block checks that go with them. The scene
// is a small board under a tilted camera; a stand-in block reads the finger the way the game's
// gameplay state does, so a drag that would not move a real block does not move it either.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <glm/geometric.hpp>

#include "platform/app/InputScript.h"
#include "platform/app/ScriptPlayer.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Physics.h"
#include "platform/render/Camera.h"
#include "support/Harness.h"
#include "support/PlayScript.h"

namespace tovel {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using StepKind = ScriptPlayer::Step::Kind;

constexpr std::uint32_t kPickMask = 1u << ScriptPlayer::kPickLayer;

const char* PhaseName(TouchPhase phase) {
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

// Stands in for the game's block: a touch-down whose pick ray hits it grabs it at the hit's
// distance; while held with the finger off it, it takes the one-cell step (own world scale)
// whose end is nearest the point on the finger's ray at that distance, smoothly over 0.1 s,
// none while a step runs. A locked block refuses every step.
class StandInBlock : public Component {
 public:
  bool locked = false;
  int steps = 0;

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
    const Vec3 eye = camera->ScreenToWorldPoint(Vec3(touch.position, 0.0f));
    RayHit hit;
    const bool onMe = Pick(ray, hit) && hit.collider->GetComponentInParent<StandInBlock>() == this;
    switch (touch.phase) {
      case TouchPhase::Began:
        _held = onMe;
        if (onMe) _distance = glm::length(hit.point - eye);
        return;
      case TouchPhase::Ended:
      case TouchPhase::Canceled:
        _held = false;
        return;
      default:
        break;
    }
    if (!_held || onMe || _moving || locked) return;
    const Vec3 reading = eye + ray.direction * _distance;
    const Vec3 position = t.Position();
    const Vec3 scale = t.LossyScale();
    const Vec3 candidates[] = {{0, 0, 0}, {1, 0, 0}, {-1, 0, 0}, {0, 0, 1}, {0, 0, -1}};
    Vec3 best = candidates[0];
    float bestDistance = glm::length(position - reading);
    for (const Vec3& d : candidates) {
      const float distance = glm::length(position + d * scale - reading);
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
  static bool Pick(const Ray& ray, RayHit& hit) {
    RayQuery query;
    query.origin = ray.origin;
    query.direction = ray.direction;
    query.layerMask = kPickMask;
    return Physics::Current()->Raycast(query, hit);
  }

  bool _held = false;
  float _distance = 0.0f;
  bool _moving = false;
  float _progress = 0.0f;
  Vec3 _from{0.0f};
  Vec3 _to{0.0f};
};

// Runs callbacks in Update and LateUpdate, so a test can act or look from inside a frame.
class Hook : public Component {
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

class ScriptGestureTest : public testing::RuntimeTest {
 protected:
  using Result = testing::ScriptResult;

  ScriptGestureTest() { physics = std::make_unique<Physics>(runtime()); }

  void Restart() {
    physics.reset();
    RestartRuntime();
    physics = std::make_unique<Physics>(runtime());
  }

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

  // A block as levels build them: a root, a solid box on layer 11 (not for picking), a pick box
  // switched off, then the pick box on layer 8 that counts.
  StandInBlock& MakeBlock(const std::string& name, Vec3 position, Object* parent = nullptr) {
    Object& root = Make(name, parent);
    root.GetTransform().SetLocalPosition(position);
    Object& solid = Make("Solid", &root);
    solid.SetLayer(11);
    BoxCollider& solidBox = solid.AddComponent<BoxCollider>();
    solidBox._center = {0, -0.2f, 0};
    solidBox._size = {0.9f, 0.5f, 0.9f};
    Object& old = Make("OldPick", &root);
    old.SetLayer(ScriptPlayer::kPickLayer);
    BoxCollider& oldBox = old.AddComponent<BoxCollider>();
    oldBox._center = {0, 2, 0};
    oldBox.SetEnabled(false);
    Object& pick = Make("Pick", &root);
    pick.SetLayer(ScriptPlayer::kPickLayer);
    pick.AddComponent<BoxCollider>();
    return root.AddComponent<StandInBlock>();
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

  Result Play(std::string_view source) { return testing::PlayScript(runtime(), source); }

  static void ExpectFinished(const Result& result) {
    EXPECT_EQ(result.end, StepKind::Finished) << result.error;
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
    query.layerMask = kPickMask;
    RayHit hit;
    return physics->Raycast(query, hit) ? hit.collider : nullptr;
  }

  static BoxCollider* PickBoxOf(const StandInBlock& block) {
    return block.GetTransform().FindChild("Pick")->GetObject().GetComponent<BoxCollider>();
  }

  std::unique_ptr<Physics> physics;
  Camera* camera = nullptr;
  StandInBlock* red = nullptr;
  StandInBlock* blue = nullptr;
  StandInBlock* big = nullptr;
  TouchRecorder* recorder = nullptr;
};

void ExpectNear(glm::vec2 expected, glm::vec2 actual, float tolerance = 1e-3f) {
  EXPECT_NEAR(expected.x, actual.x, tolerance) << "x";
  EXPECT_NEAR(expected.y, actual.y, tolerance) << "y";
}

// --- Taps ----------------------------------------------------------------------------------------

struct TapCase {
  const char* script;
  std::vector<std::string> phases;  // every frame's touches, the settling frame first
};

TEST_F(ScriptGestureTest, TapsPressWhereThePickBoxIsSeenOneEventAFrame) {
  const std::vector<TapCase> cases = {
      {"wait 1\ntap Red\nwait 1", {"", "0 began", "0 ended", ""}},
      {"wait 1\ntap Blue finger 3", {"", "3 began", "3 ended"}},
      {"wait 1\ndouble-tap Blue", {"", "0 began", "0 ended", "0 began", "0 ended"}},
      {"wait 1\ndouble-tap Red finger 1\ntap Red",
       {"", "1 began", "1 ended", "1 began", "1 ended", "0 began", "0 ended"}},
  };
  for (const TapCase& c : cases) {
    SCOPED_TRACE(c.script);
    Restart();
    MakeBoard();
    const bool onRed = std::string(c.script).find("Red") != std::string::npos;
    const StandInBlock& block = onRed ? *red : *blue;
    ExpectFinished(Play(c.script));
    EXPECT_THAT(recorder->Phases(), ElementsAreArray(c.phases));
    // Every event lands on the pick box's centre, and the game's ray from there hits that box.
    for (const TouchRecorder::Frame& frame : recorder->frames) {
      for (const Touch& touch : frame.touches) {
        ExpectNear(PixelOf(block), touch.position);
        EXPECT_EQ(PickAt(touch.position), PickBoxOf(block));
      }
    }
  }
}

TEST_F(ScriptGestureTest, ADoubleTapsSecondReleaseComesWellInsideTheTurnWindow) {
  MakeBoard();
  ExpectFinished(Play("delta 0.05\nwait 1\ndouble-tap Red"));
  ASSERT_THAT(recorder->Phases(), ElementsAre("", "0 began", "0 ended", "0 began", "0 ended"));
  // Two releases 0.1 s apart at a delta of 0.05: one event per frame, whatever the delta.
  EXPECT_EQ(recorder->frames[4].timeNs - recorder->frames[2].timeNs, 100'000'000);
}

struct PictureCase {
  Vec3 position;  // in front of an identity camera at the origin
  bool right;     // lands on the right half of the screen
  bool top;       // lands on the upper half (y grows upwards)
};

TEST_F(ScriptGestureTest, AnObjectRightOfTheCameraIsPressedOnTheRightHalf) {
  const std::vector<PictureCase> cases = {
      {{2, -1, 10}, true, false},
      {{-2, -1, 10}, false, false},
      {{1, 3, 10}, true, true},
      {{-1, 3, 10}, false, true},
  };
  for (const PictureCase& c : cases) {
    SCOPED_TRACE(fmt::format("at ({}, {}, {})", c.position.x, c.position.y, c.position.z));
    Restart();
    Make("Camera").AddComponent<Camera>()._isMain = true;
    Object& thing = Make("Thing");
    thing.GetTransform().SetLocalPosition(c.position);
    TouchRecorder& rec = Make("Recorder").AddComponent<TouchRecorder>();
    ExpectFinished(Play("wait 1\ntap Thing"));
    ASSERT_EQ(rec.frames.size(), 3u);
    ASSERT_EQ(rec.frames[1].touches.size(), 1u);
    const glm::vec2 press = rec.frames[1].touches[0].position;
    EXPECT_EQ(press.x > 540.0f, c.right) << press.x;
    EXPECT_EQ(press.y > 960.0f, c.top) << press.y;
  }
}

// --- Camera drags --------------------------------------------------------------------------------

struct CameraDragCase {
  const char* script;
  std::vector<glm::vec2> points;  // press, every move, release
};

TEST_F(ScriptGestureTest, ACameraDragMovesInEqualStepsFromTheFreeStripByDefault) {
  // The free strip: half the width across, 8% of the height up from the bottom edge.
  const float y = 0.08f * 1920.0f;
  std::vector<glm::vec2> byDefault = {{540, y}};
  for (int k = 1; k <= 10; ++k) byDefault.push_back({540.0f + 20.0f * k, y - 10.0f * k});
  byDefault.push_back({740, y - 100});
  const std::vector<CameraDragCase> cases = {
      {"wait 1\ndrag-camera 200 -100", byDefault},
      {"wait 1\ndrag-camera 90 30 from 100 200 in 3",
       {{100, 200}, {130, 210}, {160, 220}, {190, 230}, {190, 230}}},
      {"wait 1\ndrag-camera -5 0 in 1 from 10 10 finger 2", {{10, 10}, {5, 10}, {5, 10}}},
      // The default strip follows the screen size.
      {"screen 800 600\nwait 1\ndrag-camera 0 10 in 2",
       {{400, 48}, {400, 53}, {400, 58}, {400, 58}}},
  };
  for (const CameraDragCase& c : cases) {
    SCOPED_TRACE(c.script);
    Restart();
    TouchRecorder& rec = Make("Recorder").AddComponent<TouchRecorder>();
    ExpectFinished(Play(c.script));
    ASSERT_EQ(rec.frames.size(), c.points.size() + 1);
    const int finger = std::string(c.script).find("finger 2") != std::string::npos ? 2 : 0;
    for (std::size_t i = 0; i < c.points.size(); ++i) {
      SCOPED_TRACE(fmt::format("frame {}", i + 1));
      const TouchRecorder::Frame& frame = rec.frames[i + 1];
      ASSERT_EQ(frame.touches.size(), 1u);
      const TouchPhase want = i == 0                     ? TouchPhase::Began
                              : i + 1 == c.points.size() ? TouchPhase::Ended
                                                         : TouchPhase::Moved;
      EXPECT_EQ(frame.touches[0].phase, want);
      EXPECT_EQ(frame.touches[0].fingerId, finger);
      ExpectNear(c.points[i], frame.touches[0].position);
    }
  }
}

// --- Block drags ---------------------------------------------------------------------------------

struct DragCase {
  const char* script;
  const char* path;
  Vec3 goal;
  bool orthographic = false;  // the same camera, but orthographic
};

TEST_F(ScriptGestureTest, ADragStepsTheBlockOneCellAndReleasesOnceItArrived) {
  const std::vector<DragCase> cases = {
      {"drag Red +x", "Red", {1, 0.5f, 0}},
      {"drag Red -x", "Red", {-1, 0.5f, 0}},
      // Away from the tilted camera: the finger must reach the step by the game's reading of
      // it (at the grab's distance), not by the target's own pixel.
      {"drag Red +z", "Red", {0, 0.5f, 1}},
      {"drag Red -z", "Red", {0, 0.5f, -1}},
      {"drag Blue -x within 60", "Blue", {1, 0.5f, 1}},
      {"drag Blue +z within 1s finger 4", "Blue", {2, 0.5f, 2}},
      // A block twice the size steps twice as far.
      {"drag Board/Big +x", "Board/Big", {1, 1, 3}},
      {"drag Board/Big +z", "Board/Big", {-1, 1, 5}},
      {"drag Board/Big -z", "Board/Big", {-1, 1, 1}},
      {"drag Red +x", "Red", {1, 0.5f, 0}, true},
      {"drag Red +z", "Red", {0, 0.5f, 1}, true},
      {"drag Red -z", "Red", {0, 0.5f, -1}, true},
      {"drag Blue -x", "Blue", {1, 0.5f, 1}, true},
  };
  for (const DragCase& c : cases) {
    SCOPED_TRACE(fmt::format("{}{}", c.script, c.orthographic ? " (orthographic)" : ""));
    Restart();
    MakeBoard();
    camera->_orthographic = c.orthographic;
    const std::string path = c.path;
    Object* root = world().Find(path.substr(0, path.find('/')));
    if (path.find('/') != std::string::npos) {
      root = &root->GetTransform().FindPath(path.substr(path.find('/') + 1))->GetObject();
    }
    StandInBlock& block = *root->GetComponent<StandInBlock>();
    const glm::vec2 pressAt = PixelOf(block);
    ASSERT_EQ(PickAt(pressAt), PickBoxOf(block));
    std::vector<Vec3> positions;  // the block's position in each frame, after it moved
    Make("Watcher").AddComponent<Hook>().late = [&] {
      positions.push_back(block.GetTransform().Position());
    };

    ExpectFinished(Play(fmt::format("wait 1\n{}\nexpect block {} {} {} {} turns 0", c.script,
                                    c.path, c.goal.x, c.goal.y, c.goal.z)));
    EXPECT_EQ(block.steps, 1);
    const std::vector<std::string> phases = recorder->Phases();
    ASSERT_GE(phases.size(), 7u);
    const std::string finger =
        std::string(c.script).find("finger 4") != std::string::npos ? "4" : "0";
    EXPECT_EQ(phases[1], finger + " began");
    for (int i = 2; i <= 5; ++i) EXPECT_EQ(phases[i], finger + " moved") << "frame " << i;
    EXPECT_EQ(phases.back(), finger + " ended");
    for (std::size_t i = 6; i + 1 < phases.size(); ++i) {
      EXPECT_EQ(phases[i], finger + " still") << "frame " << i;
    }
    // Released in the frame right after the one the block arrived in.
    ASSERT_EQ(positions.size(), phases.size());
    const std::size_t last = positions.size() - 1;
    EXPECT_LT(glm::length(positions[last - 1] - c.goal), 1e-3f);
    EXPECT_GT(glm::length(positions[last - 2] - c.goal), 1e-3f);
    // The finger was pressed on the block's pick box and lifted where it rested.
    ExpectNear(pressAt, recorder->frames[1].touches[0].position);
    ExpectNear(recorder->frames[5].touches[0].position, recorder->frames.back().touches[0].position,
               0.0f);
  }
}

struct StuckCase {
  const char* line;
  std::size_t frames;  // frames the drag ran, the release included
  const char* error;
};

TEST_F(ScriptGestureTest, ADragThatNeverArrivesReleasesAnywayAndFailsSayingWhereTheBlockIs) {
  const std::vector<StuckCase> cases = {
      {"drag Red +x", 121,
       "t.script:2: check failed: drag Red +x: it did not arrive within 2s, it is at (0, 0.5, 0)"},
      {"drag Red -z within 10", 11,
       "t.script:2: check failed: drag Red -z within 10: it did not arrive within 10 frames, it is "
       "at (0, 0.5, 0)"},
      {"drag Red -x within 0.25s", 16,
       "t.script:2: check failed: drag Red -x within 0.25s: it did not arrive within 0.25s, it is "
       "at (0, 0.5, 0)"},
      // The finger's moves run whatever the limit; it is checked once the finger is there.
      {"drag Red +z within 2", 6,
       "t.script:2: check failed: drag Red +z within 2: it did not arrive within 2 frames, it is "
       "at (0, 0.5, 0)"},
  };
  for (const StuckCase& c : cases) {
    SCOPED_TRACE(c.line);
    Restart();
    MakeBoard();
    red->locked = true;
    Result result = Play(fmt::format("wait 1\n{}\nwait 5", c.line));
    EXPECT_EQ(result.end, StepKind::Failed);
    EXPECT_EQ(result.error, c.error);
    EXPECT_EQ(result.deltas.size(), 1 + c.frames);
    // The release took effect before the run stopped.
    ASSERT_FALSE(recorder->frames.empty());
    EXPECT_EQ(recorder->frames.back().Phases(), "0 ended");
    EXPECT_EQ(red->steps, 0);
  }
}

TEST_F(ScriptGestureTest, ADragFailsWhenTheBlockIsDestroyedOnTheWay) {
  MakeBoard();
  red->locked = true;
  int frame = 0;
  Make("Hook").AddComponent<Hook>().update = [&] {
    if (++frame == 8) world().Destroy(red->GetObject());
  };
  Result result = Play("wait 1\ndrag Red +x\nwait 1");
  EXPECT_EQ(result.end, StepKind::Failed);
  EXPECT_EQ(result.error,
            "t.script:2: check failed: drag Red +x: it was destroyed during the drag");
  EXPECT_EQ(recorder->frames.back().Phases(), "0 ended");
}

struct HoldCase {
  const char* script;  // after the settling frame
  bool locked;
  std::int64_t heldNs;  // from the frame the finger reached the target to the release
  int stillFrames;
};

TEST_F(ScriptGestureTest, AHoldKeepsTheFingerAtTheTargetForExactlyTheGivenTime) {
  const std::vector<HoldCase> cases = {
      {"delta 0.05\ndrag Red +x hold 0.25s\nexpect block Red 0 0.5 0 turns 0", true, 250'000'000,
       4},
      {"delta 0.05\ndrag Red +x hold 1\nexpect position Red 0 0.5 0", true, 50'000'000, 0},
      // It holds on after the block has arrived, and checks nothing.
      {"delta 0.02\ndrag Red -x hold 30\nexpect block Red -1 0.5 0 turns 0", false, 600'000'000,
       29},
  };
  for (const HoldCase& c : cases) {
    SCOPED_TRACE(c.script);
    Restart();
    MakeBoard();
    red->locked = c.locked;
    ExpectFinished(Play(fmt::format("wait 1\n{}", c.script)));
    const std::vector<std::string> phases = recorder->Phases();
    ASSERT_EQ(phases.size(), 1u + 1u + 4u + static_cast<std::size_t>(c.stillFrames) + 1u);
    EXPECT_EQ(phases[5], "0 moved");
    EXPECT_EQ(phases.back(), "0 ended");
    EXPECT_EQ(recorder->frames.back().timeNs - recorder->frames[5].timeNs, c.heldNs);
    EXPECT_EQ(red->steps, c.locked ? 0 : 1);
  }
}

// --- What cannot be aimed at ---------------------------------------------------------------------

struct AimCase {
  const char* script;
  std::function<void()> setup;  // after the board is built
  const char* error;
};

TEST_F(ScriptGestureTest, AimingFailsWithAClearMessage) {
  auto none = [] {};
  // An object at `depth` along the camera's view through the screen point.
  auto at = [this](const char* name, glm::vec2 pixel, float depth) {
    return [=, this] {
      Object& o = Make(name);
      o.GetTransform().SetPosition(camera->ScreenToWorldPoint(Vec3(pixel, depth)));
      o.GetTransform().SetRotation(camera->GetTransform().Rotation());
    };
  };
  const std::vector<AimCase> cases = {
      {"wait 1\ntap Nobody", none,
       "t.script:2: check failed: tap Nobody: no object at \"Nobody\": no object is named "
       "\"Nobody\""},
      {"wait 1\ndrag Red/Nope +x", none, "\"Red\" has no child \"Nope\""},
      {"wait 1\ndouble-tap Red", [this] { camera->SetEnabled(false); },
       "t.script:2: check failed: double-tap Red: there is no main camera"},
      {
          "wait 1\ntap Behind",
          at("Behind", {540, 960}, -2.0f),
          "tap Behind: its position (",
      },
      {"wait 1\ntap Behind", at("Behind", {540, 960}, -2.0f), ") is behind the camera"},
      {"wait 1\ntap Close", at("Close", {540, 960}, 0.1f),
       ") is nearer to the camera than its near plane (0.3)"},
      {"wait 1\ntap Aside", at("Aside", {1200, 960}, 10.0f), ") is off the screen, at (1200"},
      {"wait 1\ntap Low", at("Low", {540, -1}, 10.0f), "of 1080 x 1920"},
      // Its pick box is off to the side even though the object itself is in view.
      {"wait 1\ntap Red",
       [this] {
         red->GetTransform().FindChild("Pick")->GetObject().GetComponent<BoxCollider>()->SetCenter(
             {40, 0, 0});
       },
       "tap Red: its pick point (40, 0.5, 0) is off the screen"},
      {"wait 1\ndrag Edge +x",
       [this] {
         Object& edge = Make("Edge");
         edge.GetTransform().SetPosition(camera->ScreenToWorldPoint(Vec3(1060, 900, 12)));
         edge.AddComponent<BoxCollider>();
         edge.SetLayer(ScriptPlayer::kPickLayer);
       },
       "drag Edge +x: the target one step away ("},
      // The finger would grab Red, which stands in front.
      {"wait 1\ntap Hidden",
       [this] {
         const Vec3 eye = camera->GetTransform().Position();
         const Vec3 front = PickBoxOf(*red)->WorldBox().center;
         Object& hidden = Make("Hidden");
         hidden.GetTransform().SetPosition(eye + (front - eye) * 1.3f);
         hidden.SetLayer(ScriptPlayer::kPickLayer);
         hidden.AddComponent<BoxCollider>();
       },
       "tap Hidden: the press at ("},
      {"wait 1\ntap Hidden",
       [this] {
         const Vec3 eye = camera->GetTransform().Position();
         const Vec3 front = PickBoxOf(*red)->WorldBox().center;
         Make("Hidden").GetTransform().SetPosition(eye + (front - eye) * 1.3f);
       },
       ") lands on Red/Pick instead"},
      {"wait 1\ndrag-camera 0 -500", none,
       "drag-camera 0 -500: the finger would leave the screen (1080 x 1920) at (540, -346."},
      {"wait 1\ndrag-camera 100 0 from 1000 10", none,
       "leave the screen (1080 x 1920) at (1100, 10)"},
      {"tap Red", none, "tap Red: no frame has run yet"},
      {"wait 1\nscreen 720 1280\ndrag-camera 10 10", none,
       "t.script:3: check failed: drag-camera 10 10: the screen size given before it takes effect "
       "only in the next frame"},
  };
  for (const AimCase& c : cases) {
    SCOPED_TRACE(c.script);
    Restart();
    MakeBoard();
    c.setup();
    Result result = Play(c.script);
    EXPECT_EQ(result.end, StepKind::Failed);
    EXPECT_THAT(result.error, HasSubstr(c.error));
    // Nothing was pressed.
    for (const TouchRecorder::Frame& frame : recorder->frames) EXPECT_TRUE(frame.touches.empty());
  }
}

TEST_F(ScriptGestureTest, AnObjectWithoutAPickBoxIsAimedAtItsPosition) {
  MakeBoard();
  Object& marker = Make("Marker");
  marker.GetTransform().SetPosition({-1, 0, -1});
  // Colliders that do not count: on another layer, or on the pick layer but switched off.
  marker.AddComponent<BoxCollider>()._center = {0, 1, 0};
  Object& off = Make("Off", &marker);
  off.SetLayer(ScriptPlayer::kPickLayer);
  off.AddComponent<BoxCollider>()._center = {0, 2, 0};
  off.GetComponent<BoxCollider>()->SetEnabled(false);
  ExpectFinished(Play("wait 1\ntap Marker"));
  ASSERT_EQ(recorder->frames.size(), 3u);
  const Vec3 expected = camera->WorldToScreenPoint({-1, 0, -1});
  ExpectNear({expected.x, expected.y}, recorder->frames[1].touches[0].position);
}

// --- Checks --------------------------------------------------------------------------------------

struct TurnCase {
  const char* check;
  const char* error;  // "" when it holds
};

TEST_F(ScriptGestureTest, TurnsAndBlockChecksReadTheWorldRotationAboutTheVertical) {
  Object& turntable = Make("Turntable");
  turntable.GetTransform().SetLocalEulerAngles({0, 90, 0});
  Object& piece = Make("Piece", &turntable);
  piece.GetTransform().SetLocalPosition({1, 0, 0});  // world (0, 0, -1)
  piece.GetTransform().SetLocalEulerAngles({0, 90, 0});
  Object& tilted = Make("Tilted");
  tilted.GetTransform().SetLocalEulerAngles({0, 44, 0});
  Object& past = Make("Past");
  past.GetTransform().SetLocalEulerAngles({0, -80, 0});
  Object& spun = Make("Spun");
  spun.GetTransform().SetLocalPosition({1, 0.5f, 2});
  spun.GetTransform().SetLocalEulerAngles({0, 270, 0});

  const std::vector<TurnCase> cases = {
      {"expect turns Turntable 1", ""},
      {"expect turns Turntable/Piece 2", ""},
      {"expect turns Turntable/Piece 1",
       "t.script:1: check failed: expect turns Turntable/Piece 1: it has 2 quarter turns (Euler y "
       "180)"},
      {"expect turns Tilted 0", ""},
      {"expect turns Past 3", ""},
      {"expect turns Past 0", "expect turns Past 0: it has 3 quarter turns (Euler y 280"},
      {"expect turns Turntable 0", "it has 1 quarter turn (Euler y 90"},
      {"expect turns Nope 0", "no object at \"Nope\""},
      {"expect block Turntable/Piece 0 0 -1 turns 2", ""},
      {"expect block Turntable/Piece 0.0009 -0.0009 -1.0009 turns 2", ""},
      {"expect block Turntable/Piece 0.002 0 -1 turns 2",
       "t.script:1: check failed: expect block Turntable/Piece 0.002 0 -1 turns 2: it is at ("},
      {"expect block Turntable/Piece 0.002 0 -1 turns 2", ") with 2 quarter turns (Euler y 180)"},
      {"expect block Turntable/Piece 0 0 -1 turns 0", ") with 2 quarter turns (Euler y 180)"},
      {"expect block Spun 1 0.5 2 turns 3", ""},
      // Both found values, whichever is wrong.
      {"expect block Spun 1 0.5 2 turns 1",
       "t.script:1: check failed: expect block Spun 1 0.5 2 turns 1: it is at (1, 0.5, 2) with 3 "
       "quarter turns (Euler y 270)"},
      {"expect block Spun 1 0.5 2.01 turns 3",
       "expect block Spun 1 0.5 2.01 turns 3: it is at (1, 0.5, 2) with 3 quarter turns (Euler y "
       "270)"},
      {"wait-until block Turntable/Piece 0 0 -1 turns 3 within 2",
       "still not true after 2 frames (0.0333333s of game time): it is at ("},
  };
  for (const TurnCase& c : cases) {
    SCOPED_TRACE(c.check);
    Result result = Play(c.check);
    if (std::string(c.error).empty()) {
      ExpectFinished(result);
    } else {
      EXPECT_EQ(result.end, StepKind::Failed);
      EXPECT_THAT(result.error, HasSubstr(c.error));
    }
  }
}

// --- The language --------------------------------------------------------------------------------

struct ParseErrorCase {
  const char* source;
  const char* message;  // what "t.script:1: ..." must say
};

TEST(ScriptGestureParseTest, MistakesInGesturesAreReportedWithTheirLine) {
  const std::vector<ParseErrorCase> cases = {
      {"tap", "tap: missing the object path"},
      {"tap Red/", "tap: bad object path \"Red/\""},
      {"tap Red 3", "tap: an option must be finger, not '3'"},
      {"tap Red finger", "tap: missing the finger"},
      {"tap Red finger -1", "tap: the finger must be in [0,"},
      {"tap Red finger 1 finger 2", "tap: finger given twice"},
      {"double-tap", "double-tap: missing the object path"},
      {"drag", "drag: missing the object path"},
      {"drag Red", "drag: missing the direction"},
      {"drag Red x", "drag: the direction must be +x, -x, +z or -z, not 'x'"},
      {"drag Red +y", "not '+y'"},
      {"drag Red \"+x\"", "not \"+x\""},
      {"drag Red +x within", "drag: missing the limit"},
      {"drag Red +x within 2m",
       "drag: the limit must be a whole number of frames (0 or more) or a time like 1.5s, not "
       "'2m'"},
      {"drag Red +x within -1", "drag: the limit must be a whole number"},
      {"drag Red +x within 1.5", "not '1.5'"},
      {"drag Red +x hold", "drag: missing the hold"},
      {"drag Red +x hold 0", "drag: the hold must be 1 frame or more, or a time above 0s"},
      {"drag Red +x hold 0s", "drag: the hold must be 1 frame or more"},
      {"drag Red +x within 2s hold 1s", "drag: within and hold do not go together"},
      {"drag Red +x hold 3 within 2s", "drag: within and hold do not go together"},
      {"drag Red +x within 1 within 2", "drag: within given twice"},
      {"drag Red +x fast", "drag: an option must be within, hold or finger, not 'fast'"},
      {"drag-camera", "drag-camera: missing DX"},
      {"drag-camera 10", "drag-camera: missing DY"},
      {"drag-camera ten 0", "drag-camera: DX must be a number, not 'ten'"},
      {"drag-camera 10 0 in 0", "drag-camera: the number of moves must be in [1,"},
      {"drag-camera 10 0 in 2.5", "the number of moves must be a whole number, not '2.5'"},
      {"drag-camera 10 0 from 5", "drag-camera: missing Y"},
      {"drag-camera 10 0 by 5", "drag-camera: an option must be from, in or finger, not 'by'"},
      {"drag-camera 10 0 in 2 in 3", "drag-camera: in given twice"},
      {"expect turns", "expect turns: missing the object path"},
      {"expect turns Red", "expect turns: missing the quarter turns"},
      {"expect turns Red 4", "expect turns: the quarter turns must be in [0, 3], not 4"},
      {"expect turns Red -1", "the quarter turns must be in [0, 3], not -1"},
      {"expect turns Red 1.5", "the quarter turns must be a whole number, not '1.5'"},
      {"expect turns Red 1 2", "expect turns: unexpected argument '2'"},
      {"expect block Red 1 2 3", "expect block: missing the word after Z"},
      {"expect block Red 1 2", "expect block: missing Z"},
      {"expect block Red 1 2 3 rot 1", "the word after Z must be turns, not 'rot'"},
      {"expect block Red 1 2 3 turns", "expect block: missing the quarter turns"},
      {"expect block Red 1 2 3 turns 5", "not 5"},
      {"wait-until block Red 1 2 3 turns within 5", "wait-until block: missing the quarter turns"},
  };
  for (const ParseErrorCase& c : cases) {
    SCOPED_TRACE(c.source);
    InputScript script;
    std::string error;
    EXPECT_FALSE(
        InputScript::Parse(fmt::format("wait 1\n{}", c.source), "t.script", script, error));
    EXPECT_THAT(error, StartsWith("t.script:2: "));
    EXPECT_THAT(error, HasSubstr(c.message));
  }
}

TEST(ScriptGestureParseTest, GestureLinesParseIntoTheirFields) {
  InputScript script;
  std::string error;
  ASSERT_TRUE(
      InputScript::Parse("tap Board/Red\n"
                         "double-tap Red finger 2\n"
                         "drag Red -z\n"
                         "drag Red +x within 30 finger 1\n"
                         "drag Red -x hold 0.5s\n"
                         "drag-camera -120 40.5\n"
                         "drag-camera 1 2 in 3 from 10 20 finger 1\n"
                         "expect block A 1 -2 3.5 turns 3\n"
                         "wait-until turns A 2 within 1s\n",
                         "t.script", script, error))
      << error;
  ASSERT_EQ(script.commands.size(), 9u);
  using Kind = ScriptCommand::Kind;
  const auto& c = script.commands;
  EXPECT_EQ(c[0].kind, Kind::Tap);
  EXPECT_EQ(c[0].target, "Board/Red");
  EXPECT_EQ(c[0].finger, 0);
  EXPECT_EQ(c[1].kind, Kind::DoubleTap);
  EXPECT_EQ(c[1].finger, 2);
  // A drag waits for the move at most 2 s unless told otherwise.
  EXPECT_EQ(c[2].kind, Kind::Drag);
  EXPECT_EQ(c[2].axis, Vec3(0, 0, -1));
  EXPECT_FALSE(c[2].hold);
  EXPECT_TRUE(c[2].limitInSeconds);
  EXPECT_DOUBLE_EQ(c[2].seconds, 2.0);
  EXPECT_EQ(c[3].axis, Vec3(1, 0, 0));
  EXPECT_FALSE(c[3].limitInSeconds);
  EXPECT_EQ(c[3].frames, 30);
  EXPECT_EQ(c[3].finger, 1);
  EXPECT_EQ(c[4].axis, Vec3(-1, 0, 0));
  EXPECT_TRUE(c[4].hold);
  EXPECT_TRUE(c[4].limitInSeconds);
  EXPECT_DOUBLE_EQ(c[4].seconds, 0.5);
  EXPECT_EQ(c[5].kind, Kind::DragCamera);
  EXPECT_EQ(c[5].offset, glm::vec2(-120, 40.5f));
  EXPECT_FALSE(c[5].from.has_value());
  EXPECT_EQ(c[5].moves, 10);
  EXPECT_EQ(c[6].offset, glm::vec2(1, 2));
  EXPECT_EQ(c[6].from, std::optional<glm::vec2>(glm::vec2(10, 20)));
  EXPECT_EQ(c[6].moves, 3);
  EXPECT_EQ(c[6].finger, 1);
  EXPECT_EQ(c[7].check.kind, ScriptCheck::Kind::Block);
  EXPECT_EQ(c[7].check.subject, "A");
  EXPECT_EQ(c[7].check.position, Vec3(1, -2, 3.5f));
  EXPECT_EQ(c[7].check.value, 3);
  EXPECT_DOUBLE_EQ(c[7].check.tolerance, 1e-3);
  EXPECT_EQ(c[8].kind, Kind::WaitUntil);
  EXPECT_EQ(c[8].check.kind, ScriptCheck::Kind::Turns);
  EXPECT_EQ(c[8].check.value, 2);
}

}  // namespace
}  // namespace tovel
