// The engine's gestures in input scripts: taps, double taps and camera drags aimed through the
// main camera, fed as one finger's touch events frame by frame. The board and its stand-in
// blocks are tests/support/GestureBoard.h; the pick layer is the test's own, handed to the
// player through the extensions as the program hands it the game's.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gmock/gmock.h>

#include "platform/app/InputScript.h"
#include "platform/app/ScriptExtensions.h"
#include "platform/physics/BoxCollider.h"
#include "platform/render/Camera.h"
#include "support/GestureBoard.h"

namespace tovel {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using testing::ExpectNear;
using ::testing::HasSubstr;
using testing::StandInBlock;
using ::testing::StartsWith;
using testing::TouchRecorder;
using StepKind = ScriptPlayer::Step::Kind;

// Not the game's pick layer: the engine aims at whichever layer it is given.
constexpr int kPickLayer = 5;

class ScriptGestureTest : public testing::GestureBoardTest {
 protected:
  ScriptGestureTest() { extensions.SetPickLayer(kPickLayer); }
};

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
      {"wait 1\ntap Red/Nope", none, "\"Red\" has no child \"Nope\""},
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
      // The finger would grab Red, which stands in front.
      {"wait 1\ntap Hidden",
       [this] {
         const Vec3 eye = camera->GetTransform().Position();
         const Vec3 front = PickBoxOf(*red)->WorldBox().center;
         Object& hidden = Make("Hidden");
         hidden.GetTransform().SetPosition(eye + (front - eye) * 1.3f);
         hidden.SetLayer(kPickLayer);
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
  off.SetLayer(kPickLayer);
  off.AddComponent<BoxCollider>()._center = {0, 2, 0};
  off.GetComponent<BoxCollider>()->SetEnabled(false);
  ExpectFinished(Play("wait 1\ntap Marker"));
  ASSERT_EQ(recorder->frames.size(), 3u);
  const Vec3 expected = camera->WorldToScreenPoint({-1, 0, -1});
  ExpectNear({expected.x, expected.y}, recorder->frames[1].touches[0].position);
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
      {"drag-camera", "drag-camera: missing DX"},
      {"drag-camera 10", "drag-camera: missing DY"},
      {"drag-camera ten 0", "drag-camera: DX must be a number, not 'ten'"},
      {"drag-camera 10 0 in 0", "drag-camera: the number of moves must be in [1,"},
      {"drag-camera 10 0 in 2.5", "the number of moves must be a whole number, not '2.5'"},
      {"drag-camera 10 0 from 5", "drag-camera: missing Y"},
      {"drag-camera 10 0 by 5", "drag-camera: an option must be from, in or finger, not 'by'"},
      {"drag-camera 10 0 in 2 in 3", "drag-camera: in given twice"},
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
                         "drag-camera -120 40.5\n"
                         "drag-camera 1 2 in 3 from 10 20 finger 1\n",
                         "t.script", script, error))
      << error;
  ASSERT_EQ(script.commands.size(), 4u);
  using Kind = ScriptCommand::Kind;
  const auto& c = script.commands;
  EXPECT_EQ(c[0].kind, Kind::Tap);
  EXPECT_EQ(c[0].target, "Board/Red");
  EXPECT_EQ(c[0].finger, 0);
  EXPECT_EQ(c[1].kind, Kind::DoubleTap);
  EXPECT_EQ(c[1].finger, 2);
  EXPECT_EQ(c[2].kind, Kind::DragCamera);
  EXPECT_EQ(c[2].offset, glm::vec2(-120, 40.5f));
  EXPECT_FALSE(c[2].from.has_value());
  EXPECT_EQ(c[2].moves, 10);
  EXPECT_EQ(c[3].offset, glm::vec2(1, 2));
  EXPECT_EQ(c[3].from, std::optional<glm::vec2>(glm::vec2(10, 20)));
  EXPECT_EQ(c[3].moves, 3);
  EXPECT_EQ(c[3].finger, 1);
}

}  // namespace
}  // namespace tovel
