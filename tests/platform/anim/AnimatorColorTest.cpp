// Colour and alpha curves on images and texts, and the screens built from them: a fader that
// follows one integer parameter, and an event whose operation plays another state.

#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gmock/gmock.h>

#include "platform/anim/AnimTypes.h"
#include "platform/anim/Animator.h"
#include "platform/anim/AnimatorController.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiDrawFixture.h"
#include "support/Harness.h"

namespace tovel {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Plays a state when an event calls it, and notes every call.
class StatePlayer : public Component {
 public:
  std::vector<std::string>* out = nullptr;
  void PlayState(const std::string& state) {
    out->push_back("play " + state);
    GetComponent<Animator>()->Play(state);
  }
  void Note(const std::string& text) { out->push_back(text); }
};

class AnimatorColorTest : public testing::RuntimeTest {
 protected:
  AnimatorColorTest() {
    RegisterAnimTypes(registry());
    registry()
        .Register<StatePlayer>("StatePlayer")
        .Operation("PlayState", &StatePlayer::PlayState)
        .Operation("Note", &StatePlayer::Note);
    InstallAnimatorStage(runtime());
  }

  Animator& Animate(Object& object, const std::string& json) {
    std::string error;
    std::shared_ptr<AnimatorController> c = AnimatorController::Parse(json, error);
    EXPECT_NE(c, nullptr) << error;
    if (c) c->SetPath("anim/test.json");
    StatePlayer& player = object.AddComponent<StatePlayer>();
    player.out = &events;
    Animator& animator = object.AddComponent<Animator>();
    animator.SetController(c);
    return animator;
  }

  std::vector<std::string> events;
};

TEST(AnimatorColorParseTest, ColourKeysTakeFourFractionsAndAlphaOne) {
  struct Case {
    const char* property;
    const char* value;
    const char* message;  // empty: it reads
  };
  const Case cases[] = {
      {"color", "[1, 0.5, 0, 0.25]", ""},
      {"color", "[0, 0, 0, 0]", ""},
      {"alpha", "0", ""},
      {"alpha", "1", ""},
      {"color", "[1, 1, 1]", "clips[0].curves[0].keys[0].value: expects [r, g, b, a], got [1,1,1]"},
      {"color", "[255, 255, 255, 255]",
       "clips[0].curves[0].keys[0].value: expects [r, g, b, a], each from 0 to 1, got "
       "[255,255,255,255]"},
      {"color", "[1, 1, 1, -0.5]", "expects [r, g, b, a], each from 0 to 1"},
      {"color", "\"white\"", "expects [r, g, b, a], got \"white\""},
      {"alpha", "1.5", "clips[0].curves[0].keys[0].value: expects a number from 0 to 1, got 1.5"},
      {"alpha", "[1]", "expects a number from 0 to 1, got [1]"},
      {"colour", "1",
       "clips[0].curves[0].property: expects \"active\", \"position\", \"scale\", "
       "\"rotation\", \"anchoredPosition\", \"size\", \"color\" or \"alpha\""},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(fmt::format("{} {}", k.property, k.value));
    std::string error;
    std::shared_ptr<AnimatorController> c =
        AnimatorController::Parse(fmt::format(R"({{"clips": [{{"name": "A", "length": 1, "curves": [
          {{"property": "{}", "keys": [{{"time": 0, "value": {}}}]}}]}}]}})",
                                              k.property, k.value),
                                  error);
    if (std::string(k.message).empty()) {
      EXPECT_NE(c, nullptr) << error;
    } else {
      EXPECT_EQ(c, nullptr);
      EXPECT_THAT(error, HasSubstr(k.message));
    }
  }
}

TEST(AnimatorColorParseTest, AColourCurveBlendsEveryChannel) {
  std::string error;
  std::shared_ptr<AnimatorController> c = AnimatorController::Parse(R"({"clips": [
    {"name": "A", "length": 2, "curves": [{"property": "color", "keys": [
      {"time": 0, "value": [0, 1, 0.5, 1]},
      {"time": 1, "value": [1, 0, 0.5, 0], "interp": "constant"},
      {"time": 2, "value": [0, 0, 0, 1]}]}]}]})",
                                                                    error);
  ASSERT_NE(c, nullptr) << error;
  const AnimCurve& curve = c->clips[0].curves[0];
  struct Case {
    float time;
    AnimValue expected;
  };
  const Case cases[] = {
      {0.0f, {0, 1, 0.5f, 1}}, {0.25f, {0.25f, 0.75f, 0.5f, 0.75f}},
      {1.0f, {1, 0, 0.5f, 0}}, {1.5f, {1, 0, 0.5f, 0}},  // constant until the next key
      {2.0f, {0, 0, 0, 1}},
  };
  for (const Case& k : cases) {
    const AnimValue v = curve.Sample(k.time);
    for (int i = 0; i < 4; ++i) {
      EXPECT_NEAR(v[i], k.expected[i], 1e-6f) << "channel " << i << " at " << k.time;
    }
  }
}

// A clip that tints an icon's image, a label's text and the image of an object that has both;
// a curve on an object with neither is reported once when the animator binds, and the others
// still play.
TEST_F(AnimatorColorTest, ColourAndAlphaCurvesSetTheTargetsImageOrText) {
  Object& root = Make("Panel");
  Image& icon = Make("Icon", &root).AddComponent<Image>();
  icon.SetColor({0.2f, 0.4f, 0.6f, 1.0f});
  Text& label = Make("Label", &root).AddComponent<Text>();
  label.SetFont(testing::MakeTestFont());
  Object& both = Make("Both", &root);
  Image& bothImage = both.AddComponent<Image>();
  Text& bothText = both.AddComponent<Text>();
  bothText.SetFont(testing::MakeTestFont());
  Make("Plain", &root);
  Animate(root, R"({
    "clips": [{"name": "Tint", "length": 1, "curves": [
      {"path": "Icon", "property": "alpha", "keys": [{"time": 0, "value": 0}, {"time": 1, "value": 1}]},
      {"path": "Label", "property": "color",
       "keys": [{"time": 0, "value": [1, 0, 0, 1]}, {"time": 1, "value": [0, 0, 1, 0]}]},
      {"path": "Both", "property": "color", "keys": [{"time": 0, "value": [0, 1, 0, 0.5]}]},
      {"path": "Plain", "property": "alpha", "keys": [{"time": 0, "value": 0}]}]}],
    "layers": [{"name": "L", "default": "Tint", "states": [{"name": "Tint", "clip": "Tint"}]}]})");
  Step(2, 0.25);                                                 // times 0 and 0.25
  EXPECT_EQ(icon.GetColor(), (Color{0.2f, 0.4f, 0.6f, 0.25f}));  // alpha alone leaves r, g, b
  EXPECT_EQ(label.GetColor(), (Color{0.75f, 0.0f, 0.25f, 0.75f}));
  EXPECT_EQ(bothImage.GetColor(), (Color{0.0f, 1.0f, 0.0f, 0.5f}));
  EXPECT_EQ(bothText.GetColor(), Color{});  // the Image comes first
  EXPECT_EQ(runtime().FirstContentError(),
            "content error: (made at run time): Panel: Animator._controller: anim/test.json: "
            "clips[0].curves[3].property: \"Plain\" has no Image or Text to colour");
  int reported = 0;
  for (const std::string& line : LogLines())
    reported += line.find("content error") != std::string::npos;
  EXPECT_EQ(reported, 1);

  // Bound once: an Image removed afterwards is skipped, one added later is not picked up.
  world().Destroy(icon);
  Image& late = root.GetTransform().FindChild("Plain")->GetObject().AddComponent<Image>();
  Step(1);
  EXPECT_EQ(late.GetColor(), Color{});
  EXPECT_NEAR(label.GetColor().a, 0.5f, 1e-6f);
}

// The fader the menus' screens share: one integer picks Hidden (0), FadingIn (1), Shown (2) or
// FadingOut (3); each is a curve on the cover image's alpha, half a second for the fades.
constexpr const char* kFader = R"({
  "parameters": [{"name": "state", "type": "int"}],
  "clips": [
    {"name": "Hidden", "length": 1, "curves": [
      {"path": "Cover", "property": "alpha", "keys": [{"time": 0, "value": 0}]}]},
    {"name": "FadeIn", "length": 0.5, "curves": [
      {"path": "Cover", "property": "alpha", "keys": [{"time": 0, "value": 0}, {"time": 0.5, "value": 1}]}]},
    {"name": "Shown", "length": 1, "curves": [
      {"path": "Cover", "property": "alpha", "keys": [{"time": 0, "value": 1}]}]},
    {"name": "FadeOut", "length": 0.5, "curves": [
      {"path": "Cover", "property": "alpha", "keys": [{"time": 0, "value": 1}, {"time": 0.5, "value": 0}]}]}],
  "layers": [{"name": "Fader", "default": "Hidden",
    "states": [{"name": "Hidden", "clip": "Hidden", "loop": true},
               {"name": "FadingIn", "clip": "FadeIn"},
               {"name": "Shown", "clip": "Shown", "loop": true},
               {"name": "FadingOut", "clip": "FadeOut"}],
    "transitions": [
      {"from": "any", "to": "Hidden", "conditions": [{"parameter": "state", "mode": "equals", "value": 0}]},
      {"from": "any", "to": "FadingIn", "conditions": [{"parameter": "state", "mode": "equals", "value": 1}]},
      {"from": "any", "to": "Shown", "conditions": [{"parameter": "state", "mode": "equals", "value": 2}]},
      {"from": "any", "to": "FadingOut", "conditions": [{"parameter": "state", "mode": "equals", "value": 3}]}]}]
})";

TEST_F(AnimatorColorTest, AFourStateFaderFollowsItsIntegerFrameByFrame) {
  Object& screen = Make("Fader");
  Image& cover = Make("Cover", &screen).AddComponent<Image>();
  cover.SetColor({0.1f, 0.2f, 0.3f, 1.0f});
  Animator& fader = Animate(screen, kFader);
  struct Row {
    int set;  // the parameter before the frame; -1 leaves it
    const char* state;
    float alpha;
  };
  // Every frame advances 1/8 s; a fade takes four.
  const Row rows[] = {
      {-1, "Hidden", 0.0f},    {1, "FadingIn", 0.25f},  {-1, "FadingIn", 0.5f},
      {-1, "FadingIn", 0.75f}, {-1, "FadingIn", 1.0f},  {-1, "FadingIn", 1.0f},  // held
      {2, "Shown", 1.0f},      {-1, "Shown", 1.0f},     {3, "FadingOut", 0.75f},
      {-1, "FadingOut", 0.5f}, {1, "FadingIn", 0.25f},  // a fade-in cuts a fade-out short
      {3, "FadingOut", 0.75f}, {-1, "FadingOut", 0.5f}, {-1, "FadingOut", 0.25f},
      {-1, "FadingOut", 0.0f}, {-1, "FadingOut", 0.0f}, {0, "Hidden", 0.0f},
      {2, "Shown", 1.0f},      {0, "Hidden", 0.0f},
  };
  Step(1, 0.125);
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    const Row& row = rows[i];
    SCOPED_TRACE(fmt::format("row {}: {}", i, row.state));
    if (row.set >= 0) fader.SetInteger("state", row.set);
    if (i > 0) Step(1, 0.125);
    EXPECT_EQ(fader.StateName(0), row.state);
    EXPECT_NEAR(cover.GetColor().a, row.alpha, 1e-6f);
    EXPECT_FLOAT_EQ(cover.GetColor().g, 0.2f);
  }
  EXPECT_EQ(runtime().FirstContentError(), "");
}

// An event may play another state of its own animator. On its own layer that layer's frame
// ends there (a later event at the same time does not fire) and the state starts in the next
// frame. On another layer the state is entered at once and the event's own layer goes on: a
// later layer then plays the new state with this frame's time, an earlier one (already past its
// step) from the next frame.
TEST_F(AnimatorColorTest, AnEventThatPlaysAnotherStateOfItsAnimator) {
  struct Case {
    const char* what;
    const char* from;        // the layer whose clip fires PlayState at 0.25 s, then a note
    const char* play;        // its argument
    int layer;               // the played state's layer
    const char* firstFrame;  // what fires in the frame the event fires
    float timeAfterFirst;    // the played state's normalised time then
    const char* nextFrame;   // what fires in the next
  };
  const Case cases[] = {
      {"own layer", "Main", "Main.Outro", 0, "play Main.Outro", 0.0f, "outro0"},
      {"a later layer", "Main", "Overlay.Flash", 1, "play Overlay.Flash Main0.25 flash0", 0.125f,
       ""},
      {"an earlier layer", "Overlay", "Main.Outro", 0, "play Main.Outro Overlay0.25", 0.0f,
       "outro0"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    RestartRuntime();
    InstallAnimatorStage(runtime());
    events.clear();
    const std::string fires = fmt::format(
        R"([{{"time": 0.25, "operation": "PlayState", "string": "{}"}},
            {{"time": 0.25, "operation": "Note", "string": "{}0.25"}}])",
        k.play, k.from);
    const bool fromMain = std::string(k.from) == "Main";
    Animator& animator =
        Animate(Make("Screen"), fmt::format(R"({{
      "clips": [
        {{"name": "Intro", "length": 1, "events": {}}},
        {{"name": "Outro", "length": 1, "events": [{{"time": 0, "operation": "Note", "string": "outro0"}}]}},
        {{"name": "Idle", "length": 1, "events": {}}},
        {{"name": "Flash", "length": 1, "events": [{{"time": 0, "operation": "Note", "string": "flash0"}}]}}],
      "layers": [
        {{"name": "Main", "default": "Intro",
          "states": [{{"name": "Intro", "clip": "Intro"}}, {{"name": "Outro", "clip": "Outro"}}]}},
        {{"name": "Overlay", "default": "Idle",
          "states": [{{"name": "Idle", "clip": "Idle"}}, {{"name": "Flash", "clip": "Flash"}}]}}]
    }})",
                                            fromMain ? fires : "[]", fromMain ? "[]" : fires));
    Step(2, 0.125);  // times 0 and 0.125
    events.clear();
    Step(1, 0.125);  // 0.125 + 0.125 reaches the events at 0.25
    EXPECT_EQ(fmt::format("{}", fmt::join(events, " ")), k.firstFrame);
    EXPECT_EQ(animator.StateName(k.layer), k.layer == 0 ? "Outro" : "Flash");
    EXPECT_NEAR(animator.NormalizedTime(k.layer), k.timeAfterFirst, 1e-6f);
    events.clear();
    Step(1, 0.125);
    EXPECT_EQ(fmt::format("{}", fmt::join(events, " ")), k.nextFrame);
    EXPECT_NEAR(animator.NormalizedTime(k.layer), k.timeAfterFirst + 0.125f, 1e-6f);
  }
}

}  // namespace
}  // namespace tovel
