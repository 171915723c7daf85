// Controllers read from JSON: names resolve to indices, keys sample as their interpolation
// says, and every kind of bad content is one message naming the element and the field.

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>

#include "platform/anim/AnimTypes.h"
#include "platform/anim/AnimatorController.h"
#include "platform/assets/Assets.h"
#include "support/TempFolder.h"

namespace tovel {
namespace {

using ::testing::HasSubstr;

// The tests below reach into this text by index: clip 1 and state 1 are both FadeIn, parameter 0
// is "state". Spacing and key order matter as well, because the bad-content cases find the piece
// they change by exact match, so reformatting the text breaks them.
constexpr const char* kFader = R"({
  "parameters": [
    {"name": "state", "type": "int", "default": 0},
    {"name": "option", "type": "bool", "default": true},
    {"name": "speed", "type": "float"},
    {"name": "go", "type": "trigger"}
  ],
  "clips": [
    {"name": "Idle", "length": 1},
    {"name": "FadeIn", "length": 2,
     "curves": [{"path": "Cover", "property": "scale", "keys": [
       {"time": 0, "value": [0, 0, 0], "interp": "constant"},
       {"time": 0.5, "value": [1, 1, 1]},
       {"time": 1, "value": [3, 3, 3], "interp": "ease"},
       {"time": 2, "value": [5, 5, 5]}]}],
     "events": [{"time": 2, "operation": "ExecuteLoadLevel"},
                {"time": 0, "operation": "SetBackKeyAction", "string": "Pause.Pause"},
                {"time": 2, "operation": "Count", "int": 7}]}
  ],
  "layers": [
    {"name": "Fader", "default": "Idle",
     "states": [{"name": "Idle", "clip": "Idle", "loop": true},
                {"name": "FadeIn", "clip": "FadeIn", "speed": 2}],
     "transitions": [
       {"from": "any", "to": "FadeIn", "conditions": [{"parameter": "state", "mode": "equals", "value": 2}]},
       {"from": "FadeIn", "to": "Idle", "exitTime": 1}]}
  ]
})";

TEST(AnimatorControllerTest, ReadsParametersStatesTransitionsAndClips) {
  std::string error;
  // On bad content Parse returns null and leaves its message in `error`, so the pointer is checked
  // with a fatal assertion before anything is read through it.
  std::shared_ptr<AnimatorController> c = AnimatorController::Parse(kFader, error);
  ASSERT_NE(c, nullptr) << error;
  ASSERT_EQ(c->parameters.size(), 4u);
  EXPECT_EQ(c->parameters[1].type, ParamType::Bool);
  // A default is compared as a number whatever the parameter's type: the file's true reads back as
  // 1.
  EXPECT_EQ(c->parameters[1].defaultValue, 1.0f);
  EXPECT_EQ(c->parameters[3].type, ParamType::Trigger);
  ASSERT_EQ(c->layers.size(), 1u);
  const AnimLayer& layer = c->layers[0];
  EXPECT_EQ(layer.defaultState, 0);
  // The state holds its clip as an index, so the name "FadeIn" has become 1, the clip's place in
  // the file's list.
  EXPECT_EQ(layer.states[1].clip, 1);
  EXPECT_EQ(layer.states[1].speed, 2.0f);
  EXPECT_TRUE(layer.states[0].loop);
  ASSERT_EQ(layer.transitions.size(), 2u);
  // -1 stands for "any", which names no state. The other transition comes from a named state and
  // holds that state's index, 1.
  EXPECT_EQ(layer.transitions[0].from, -1);
  EXPECT_EQ(layer.transitions[0].conditions[0].parameter, 0);
  EXPECT_TRUE(layer.transitions[1].hasExitTime);
  EXPECT_EQ(layer.transitions[1].from, 1);
  // Events come in time order; equal times keep the order of the file.
  const std::vector<AnimEvent>& events = c->clips[1].events;
  // The file lists times 2, 0, 2. SetBackKeyAction moves to the front, and the two events at 2
  // stay as ExecuteLoadLevel, then Count; a sort that is not stable could swap them.
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].operation, "SetBackKeyAction");
  EXPECT_EQ(events[0].stringArg, "Pause.Pause");
  EXPECT_EQ(events[1].operation, "ExecuteLoadLevel");
  EXPECT_EQ(events[2].arg, AnimEvent::Arg::Int);
  EXPECT_EQ(events[2].intArg, 7);
}

TEST(AnimatorControllerTest, KeysSampleByTheirInterpolation) {
  std::string error;
  std::shared_ptr<AnimatorController> c = AnimatorController::Parse(kFader, error);
  ASSERT_NE(c, nullptr) << error;
  const AnimCurve& curve = c->clips[1].curves[0];
  struct Case {
    float time;
    float expected;
  };
  // The interpolation of a key rules the stretch that starts at it, and a key that names none is
  // linear. The ease key covers times 1 to 2, so 1.25 is a quarter of the way: 3 * 0.0625 - 2 *
  // 0.015625 = 0.15625, which gives 3.3125 between the values 3 and 5.
  const Case cases[] = {
      {0.0f, 0.0f},                     // constant holds the key's value...
      {0.49f, 0.0f},                    // ...up to the next key
      {0.5f, 1.0f},                     // linear from 1 to 3
      {0.75f, 2.0f},                    // halfway
      {1.25f, 3.0f + 2.0f * 0.15625f},  // ease: smoothstep(0.25) = 0.15625
      {1.5f, 4.0f},                     // the eased middle is the linear middle
      {2.0f, 5.0f},
      {9.0f, 5.0f},  // past the last key holds it
  };
  for (const Case& k : cases) {
    // Each key gives x, y and z the same number, so checking y alone is enough here.
    EXPECT_NEAR(curve.Sample(k.time).y, k.expected, 1e-5f) << "at " << k.time;
  }
}

// Changes the first occurrence only. If `from` is not there, the check records a failure and the
// text comes back unchanged; a function that returns a value cannot use the fatal ASSERT form.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

TEST(AnimatorControllerTest, BadContentIsOneMessageNamingTheElement) {
  struct Case {
    std::string from, to, message;
  };
  // Each case breaks one thing in kFader, and the index in the message is the element's place in
  // the file. The "arg" case shows it: ExecuteLoadLevel is reported as events[0], although it is
  // events[1] once the events are sorted. Moving key 1 to 2.5 also puts it after key 2 at time 1,
  // yet the message expected is the range one for key 1.
  const std::vector<Case> cases = {
      {R"("to": "FadeIn", "conditions")", R"("to": "FadeOut", "conditions")",
       R"(layers[0].transitions[0].to: unknown state "FadeOut" in layer "Fader")"},
      {R"("from": "FadeIn")", R"("from": "Fadein")",
       R"(layers[0].transitions[1].from: unknown state "Fadein" in layer "Fader")"},
      {R"("parameter": "state")", R"("parameter": "stat")",
       R"(layers[0].transitions[0].conditions[0].parameter: unknown parameter "stat")"},
      {R"("mode": "equals")", R"("mode": "true")",
       R"(layers[0].transitions[0].conditions[0].mode: "true" does not apply to parameter "state")"},
      {R"({"time": 0.5, "value": [1, 1, 1]})", R"({"time": 2.5, "value": [1, 1, 1]})",
       "clips[1].curves[0].keys[1].time: 2.5 lies outside the clip (0 to 2)"},
      {R"({"time": 1, "value": [3, 3, 3])", R"({"time": 0.25, "value": [3, 3, 3])",
       "clips[1].curves[0].keys[2].time: keys must come in rising time order"},
      {R"("value": [1, 1, 1])", R"("value": [1, 1])",
       "clips[1].curves[0].keys[1].value: expects [x, y, z], got [1,1]"},
      {R"("interp": "ease")", R"("interp": "smooth")",
       R"(clips[1].curves[0].keys[2].interp: expects "constant", "linear" or "ease", got "smooth")"},
      {R"("property": "scale")", R"("property": "colour")", "clips[1].curves[0].property: expects"},
      {R"("operation": "ExecuteLoadLevel")", R"("operation": "ExecuteLoadLevel", "arg": 1)",
       "clips[1].events[0].arg: unknown key (expected one of time, operation, string, int, float)"},
      {R"("speed": 2})", R"("speed": 2, "loops": true})",
       "layers[0].states[1].loops: unknown key (expected one of name, clip, speed, loop)"},
      {R"("parameters")", R"("params": [], "parameters")", "params: unknown key"},
      {R"("clip": "FadeIn")", R"("clip": "FadeOut")",
       R"(layers[0].states[1].clip: unknown clip "FadeOut")"},
      {R"("default": "Idle")", R"("default": "Start")",
       R"(layers[0].default: unknown state "Start" in layer "Fader")"},
      {R"("length": 2)", R"("length": 0)", "clips[1].length: must be above 0"},
      {R"("name": "FadeIn", "length")", R"("name": "Idle", "length")",
       R"(clips[1].name: a second clip "Idle")"},
  };
  for (const Case& k : cases) {
    std::string error;
    EXPECT_EQ(AnimatorController::Parse(Replace(kFader, k.from, k.to), error), nullptr) << k.to;
    // `message` need only be part of the error, which lets a case such as "params: unknown key"
    // leave out the list of expected keys. `error` is new for each case, so an earlier message
    // cannot satisfy a later one.
    EXPECT_THAT(error, HasSubstr(k.message)) << k.to;
  }
}

TEST(AnimatorControllerTest, LoadsThroughAssetsAndNamesTheFileOfABadOne) {
  testing::TempFolder folder;
  folder.Write("content/anim/fader.json", kFader);
  folder.Write("content/anim/broken.json",
               Replace(kFader, R"("mode": "equals")", R"("mode": "equal")"));
  Assets assets(folder.Path("content"));
  // The kinds have to be registered with this Assets object before Load is asked for a controller.
  RegisterAnimAssetKinds(assets);

  std::string error;
  std::shared_ptr<const AnimatorController> fader =
      assets.Load<AnimatorController>("anim/fader.json", error);
  ASSERT_NE(fader, nullptr) << error;
  EXPECT_EQ(fader->GetPath(), "anim/fader.json");
  // Compares pointers, not contents: a second Load of the same path must return the object already
  // loaded.
  EXPECT_EQ(assets.Load<AnimatorController>("anim/fader.json", error), fader);

  EXPECT_EQ(assets.Load<AnimatorController>("anim/broken.json", error), nullptr);
  // Parse knows nothing of files, so its message starts at the element; loading through Assets
  // puts the path in front. The path is relative to the content folder, as it was passed to Load.
  EXPECT_THAT(error, HasSubstr("anim/broken.json: layers[0].transitions[0].conditions[0].mode: "
                               "\"equal\" does not apply to parameter \"state\""));
}

// The complete example in docs/animation-format.md is a controller that loads.
TEST(AnimatorControllerTest, TheDocumentedExampleReads) {
  // The path is built from the source folder given at build time, so the test does not depend on
  // the directory it is run from.
  std::ifstream in(std::string(TOVEL_SOURCE_DIR) + "/docs/animation-format.md");
  ASSERT_TRUE(in) << "docs/animation-format.md";
  std::stringstream text;
  text << in.rdbuf();
  const std::string doc = text.str();
  // Finds the first fence without a language tag whose next line opens with a brace. The fence and
  // its line break are 4 characters, so the JSON starts at open + 4.
  const std::size_t open = doc.find("```\n{");
  ASSERT_NE(open, std::string::npos) << "no example block";
  // Searching from the JSON's start keeps the opening fence from being taken for the closing one.
  // The length passed to substr below is the distance between the two, so the last line break and
  // the fence are left out.
  const std::size_t close = doc.find("\n```", open + 4);
  std::string error;
  std::shared_ptr<AnimatorController> c =
      AnimatorController::Parse(doc.substr(open + 4, close - open - 4), error);
  ASSERT_NE(c, nullptr) << error;
  // The counts tie the test to the example in the document: adding a state or a transition there
  // means changing them here.
  EXPECT_EQ(c->layers[0].states.size(), 3u);
  EXPECT_EQ(c->layers[0].transitions.size(), 4u);
}

}  // namespace
}  // namespace tovel
