// The small components animations and buttons drive: the animator parameter helpers, the four
// fader states and the faders that start covered, the animator test aid, the touch effect, and
// the one GameplayStatic that survives scene changes.

#include <limits>
#include <string>
#include <vector>

#include <gmock/gmock.h>

#include "platform/anim/AnimatorController.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiDrawFixture.h"
#include "scenes/AnimTest.h"
#include "scenes/AnimatorBehaviour.h"
#include "scenes/GameplayStatic.h"
#include "scenes/ScenesFixture.h"
#include "scenes/ScreenFader.h"

namespace tovel::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The tests build small scenes, call component operations by name through the registry, as
// animation events and buttons do, and then read back animator parameters, state names, image
// flags or log lines. Parse turns inline JSON into a controller that several animators can share;
// on bad text it records a failure with the parser's message and returns null. Parameters can be
// read straight after a call, but a state that follows from a parameter needs a frame first. The
// persistence tests also share one static instance handle, which has to be empty when each of them
// begins.
std::shared_ptr<const AnimatorController> Parse(const char* text) {
  std::string error;
  auto controller = AnimatorController::Parse(text, error);
  EXPECT_NE(controller, nullptr) << error;
  return controller;
}

// An animator with an integer "state" and a boolean "option", and the helper beside it.
class AnimatorBehaviourTest : public ScenesTest {
 protected:
  AnimatorBehaviourTest() {
    BuildScene([&] {
      object = &Make("Panel");
      object->AddComponent<Animator>().SetController(Parse(R"({
        "parameters": [{"name": "state", "type": "int", "default": 7},
                       {"name": "option", "type": "bool"}],
        "clips": [{"name": "Idle", "length": 1}],
        "layers": [{"name": "Base Layer", "default": "Idle",
                    "states": [{"name": "Idle", "clip": "Idle"}]}]})"));
      object->AddComponent<AnimatorBehaviour>();
    });
    Step();
  }
  // As an animation event calls it: by name, with its one string argument.
  void Call(const std::string& operation, const std::string& argument) {
    // Expecting exactly 1 catches a name that reaches nothing as well as one that is answered
    // twice. A failed ASSERT leaves only this helper; the calling test carries on.
    ASSERT_EQ(registry().InvokeOnObject(*object, operation, argument), 1);
  }
  Animator& Anim() { return *object->GetComponent<Animator>(); }
  Object* object = nullptr;
};

TEST_F(AnimatorBehaviourTest, SetIntegerTakesTheValueAfterTheFirstSemicolonOnlyWhenItParses) {
  struct Case {
    std::string text;
    int expected;
  };
  // An expected 7 means the parameter was left alone. Everything after the first semicolon has to
  // be a whole int: "state;3;" leaves "3;", which is refused, and 2147483648 is one above the
  // largest 32-bit int, while -2147483648 is exactly the smallest and is taken.
  const Case cases[] = {
      {"state;3", 3},          {"state;-12", -12},
      {"state;+4", 4},         {"state;3;", 7},
      {"state;", 7},           {"state", 7},
      {"state;three", 7},      {"state;3.5", 7},
      {"state;2147483648", 7}, {"state;-2147483648", std::numeric_limits<int>::min()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Puts back the starting value, so that a number set by the previous case cannot pass for this
    // one's result.
    Anim().SetInteger("state", 7);
    Call("Anim_SetInteger", c.text);
    EXPECT_EQ(Anim().GetInteger("state"), c.expected);
  }
  EXPECT_THAT(runtime().FirstContentError(), IsEmpty());
}

TEST_F(AnimatorBehaviourTest, SetBoolTakesTrueOrFalseInAnyCaseAndToggleTwiceGivesItBack) {
  struct Case {
    bool before;
    std::string text;
    bool expected;
  };
  // The accepted words start from the opposite value, so a call that did nothing would fail those
  // rows. The whole rest after the first semicolon is compared: "True;" with its trailing
  // semicolon does not count as true, and neither does "1".
  const Case cases[] = {
      {false, "option;True", true},   {false, "option;TRUE", true}, {true, "option;false", false},
      {true, "option;fAlSe", false},  {false, "option;yes", false}, {false, "option;1", false},
      {false, "option;True;", false}, {false, "option", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Anim().SetBool("option", c.before);
    Call("Anim_SetBool", c.text);
    EXPECT_EQ(Anim().GetBool("option"), c.expected);
  }
  // Toggle takes the bare parameter name, with no semicolon or value. Both starting values are
  // tried, so an operation that always wrote the same value would be caught.
  for (bool start : {false, true}) {
    Anim().SetBool("option", start);
    Call("Anim_ToggleBool", "option");
    EXPECT_EQ(Anim().GetBool("option"), !start);
    Call("Anim_ToggleBool", "option");
    EXPECT_EQ(Anim().GetBool("option"), start);
  }
  EXPECT_THAT(runtime().FirstContentError(), IsEmpty());
}

class FaderTest : public ScenesTest {
 protected:
  // A scene with a fader of `type` under a plain holder (no controller anywhere above it).
  void OpenFader(const std::string& type) {
    // Doubled braces come out of fmt::format as single JSON braces, and the one plain pair takes
    // the type name. The Image starts disabled, so a test that finds it enabled knows the fader
    // switched it on.
    Content({{"Faders", fmt::format(R"({{"objects": [{{"name": "Holder", "children": [
      {{"name": "Fader", "components": [{{"type": "{}"}},
        {{"type": "Animator", "fields": {{"_controller": "anim/fader.json"}}}},
        {{"type": "Image", "enabled": false}}]}}]}}]}})",
                                    type)}});
    Open("Faders");
  }
  Object& Fader() { return Find("Holder/Fader"); }
};

TEST_F(FaderTest, EachFadeShowsTheCoverAndSetsItsState) {
  OpenFader("ScreenFader");
  struct Case {
    const char* operation;
    int state;
    const char* playing;  // the fader's state once its animator has run
  };
  const Case cases[] = {{"WhiteFadeOut", 1, "WhiteFadeOut"},
                        {"WhiteFadeIn", 2, "WhiteFadeIn"},
                        {"BlackFadeOut", 3, "BlackFadeOut"},
                        {"BlackFadeIn", 4, "BlackFadeIn"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.operation);
    // The previous round left the cover showing, so it is hidden again before each operation is
    // tried.
    Fader().GetComponent<Image>()->SetEnabled(false);
    ASSERT_EQ(registry().InvokeOnObject(Fader(), c.operation, {}), 1);
    EXPECT_TRUE(Fader().GetComponent<Image>()->IsEnabled());
    EXPECT_EQ(Fader().GetComponent<Animator>()->GetInteger("state"), c.state);
    EXPECT_EQ(Fader().GetComponent<ScreenFader>()->State(), c.state);
    // The call only sets the "state" integer; the animator acts on it when it next runs, so the
    // state name is read after a frame.
    Step();
    EXPECT_EQ(Fader().GetComponent<Animator>()->StateName(0), c.playing);
  }
  // A fade-in's event with no controller above it reaches nothing and changes nothing.
  Step(60);
  EXPECT_THAT(runtime().FirstContentError(), IsEmpty());
}

TEST_F(FaderTest, AFaderThatStartsCoveredUncoversItselfBeforeTheFirstFrame) {
  struct Case {
    const char* type;
    int state;
  };
  // The numbers are those of the fade-outs in the test above: 3 is BlackFadeOut and 1 is
  // WhiteFadeOut. Both are read right after opening, with no further Step, since the cover must
  // already be on its way out by then.
  for (const Case& c : {Case{"ScreenFaderBlackStart", 3}, Case{"ScreenFaderWhiteStart", 1}}) {
    SCOPED_TRACE(c.type);
    Restart();
    OpenFader(c.type);
    EXPECT_TRUE(Fader().GetComponent<Image>()->IsEnabled());
    EXPECT_EQ(Fader().GetComponent<Animator>()->GetInteger("state"), c.state);
    // Still a fader: its operations are there for the scene's events.
    EXPECT_EQ(registry().InvokeOnObject(Fader(), "BlackFadeIn", {}), 1);
    EXPECT_EQ(Fader().GetComponent<Animator>()->GetInteger("state"), 4);
  }
}

TEST_F(ScenesTest, TheAnimTestButtonAlternatesBetweenItsTwoStatesStartingWithThePlainFade) {
  // One controller serves both animators. Its three states share a clip because only the state
  // names are compared.
  const auto controller = Parse(R"({
    "clips": [{"name": "Idle", "length": 1}],
    "layers": [{"name": "Base Layer", "default": "Idle",
      "states": [{"name": "Idle", "clip": "Idle"}, {"name": "TestImageFade", "clip": "Idle"},
                 {"name": "TestImageRedFade", "clip": "Idle"}]}]})");
  BuildScene([&] {
    Object& root = Make("Test");
    root.AddComponent<AnimTest>();
    Object& holder = Make("Holder", &root);
    Object& label = Make("Label", &holder);
    label.AddComponent<Text>().SetFont(MakeTestFont());
    label.AddComponent<Animator>().SetController(controller);
    Object& picture = Make("Picture", &root);
    picture.AddComponent<Image>();
    picture.AddComponent<Animator>().SetController(controller);
    // A later Image with no animator: the logged path shows that the component still settles on
    // Picture.
    Make("Second", &root).AddComponent<Image>();
  });
  Step();
  EXPECT_THAT(LogLines(), ElementsAre("AnimTest text animator: Test/Holder/Label",
                                      "AnimTest image animator: Test/Picture"));
  std::vector<std::string> played;
  for (int press = 0; press < 4; ++press) {
    ASSERT_EQ(registry().InvokeOnObject(Find("Test"), "GUI_ButtonTest", {}), 1);
    // No Step is needed here, unlike with the faders: the new state's name can be read as soon as
    // the button's operation returns.
    played.push_back(Find("Test/Picture").GetComponent<Animator>()->StateName(0));
  }
  EXPECT_THAT(played, ElementsAre("TestImageFade", "TestImageRedFade", "TestImageFade",
                                  "TestImageRedFade"));
  // The text animator was found and logged at the start, yet the four presses leave it in its
  // default state.
  EXPECT_EQ(Find("Test/Holder/Label").GetComponent<Animator>()->StateName(0), "Idle");
}

// Two scenes that each carry the persistent object, and a scene change between them.
class GameplayStaticTest : public ScenesTest {
 protected:
  GameplayStaticTest() {
    // The handle is static and outlives a test. If it still named an instance from an earlier one,
    // the first copy here could be taken for a duplicate, so it is emptied both before and after.
    GameplayStatic::__gameplayStaticInstance.Reset();
    const char* scene = R"({"objects": [
      {"name": "Static", "components": [{"type": "GameplayStatic"}, {"type": "AudioSource",
        "fields": {"_clip": "sounds/tap.wav", "_playOnAwake": true}}],
       "children": [{"name": "Inside", "components": [{"type": "GameplayStaticDestroy"}]}]},
      {"name": "Stage"}]})";
    Content({{"First", scene}, {"Second", scene}});
  }
  ~GameplayStaticTest() override { GameplayStatic::__gameplayStaticInstance.Reset(); }
  // Collects every object at a path, so that a leftover duplicate shows up in the count.
  std::vector<Object*> Named(const std::string& path) {
    std::vector<Object*> found;
    for (Object* o : world().HierarchyOrder()) {
      if (o->Path() == path) found.push_back(o);
    }
    return found;
  }
};

TEST_F(GameplayStaticTest, ASecondCopyIsDestroyedAtOnceAndTheFirstStays) {
  Open("First");
  Object& first = Find("Static");
  ASSERT_EQ(GameplayStatic::__gameplayStaticInstance.Get(), first.GetComponent<GameplayStatic>());
  EXPECT_TRUE(first.IsPersistent());
  // The ids are kept by value because the scene change destroys the first Stage, and an id can
  // still be compared after its object is gone.
  const Id firstId = first.GetId();
  const Id firstStage = Find("Stage").GetId();

  ASSERT_TRUE(scenes->LoadNow("Second"));
  // Sound starts are logged only from here on, and the log is then cleared, so a line found after
  // the Step cannot come from the first scene's own tap sound.
  audio->SetLogStarts(true);
  ClearLog();
  Step();  // the second scene's creation hooks
  ASSERT_EQ(Named("Static").size(), 1u);
  EXPECT_EQ(Named("Static")[0]->GetId(), firstId);
  // The copy's child has to go along with it; a count of two would mean it was left behind.
  EXPECT_EQ(Named("Static/Inside").size(), 1u);
  EXPECT_NE(Find("Stage").GetId(), firstStage);  // the rest of the scene did change
  EXPECT_EQ(GameplayStatic::__gameplayStaticInstance.Get(),
            Named("Static")[0]->GetComponent<GameplayStatic>());
  // The copy went in its creation hook, before its sound could start.
  EXPECT_THAT(LogLines(), IsEmpty());

  // Once the instance is gone, the next scene's copy takes its place.
  world().Destroy(*Named("Static")[0]);
  // The handle reads as empty straight after Destroy, without a frame in between, which lets the
  // copy in the next scene become the instance.
  EXPECT_FALSE(GameplayStatic::__gameplayStaticInstance);
  ASSERT_TRUE(scenes->LoadNow("First"));
  Step();
  ASSERT_EQ(Named("Static").size(), 1u);
  EXPECT_NE(Named("Static")[0]->GetId(), firstId);
  EXPECT_TRUE(Named("Static")[0]->IsPersistent());
  EXPECT_TRUE(GameplayStatic::__gameplayStaticInstance);
}

}  // namespace
}  // namespace tovel::testing
