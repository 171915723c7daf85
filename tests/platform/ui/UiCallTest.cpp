// What a click calls: the bound operations with their argument, on every component of the
// target that takes them, and the one content error of a call that reaches nothing.

#include <string>
#include <vector>

#include <gmock/gmock.h>

#include "platform/ui/UiFixture.h"

namespace tovel::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Drives a button's click calls and checks which probes they reach and what gets logged. The
// constructor sets up a button and a separate handler object with a probe; each test binds its own
// calls, and most then step the world and tap the button. Results are read from the probes' call
// lists, or from the log for calls that reach nothing. Bind replaces the Button component, so a
// test must use the button member afterwards and not a reference kept from before.
class UiCallTest : public UiTest {
 protected:
  UiCallTest() {
    canvas = &MakeCanvas("Menu");
    button = &MakeButton("Play", *canvas, {100, 100}, {200, 200});
    target = &Make("Handler");
    handler = &target->AddComponent<UiProbe>();
  }
  void Click() { Tap({150, 150}); }
  // The button calls only `calls` (the fixture's own "Hit" on itself is taken out).
  void Bind(std::vector<UiCall> calls) {
    // The old button is still needed to reach its object and to be destroyed, so the member is
    // repointed only after both.
    Button* fresh = &button->GetObject().AddComponent<Button>();
    world().Destroy(*button);
    button = fresh;
    // Order is kept: a call's position in the vector is the index the content errors print, such
    // as [1].
    for (UiCall& call : calls) button->AddOnClick(std::move(call));
  }

  Canvas* canvas = nullptr;
  Button* button = nullptr;
  Object* target = nullptr;
  UiProbe* handler = nullptr;
};

TEST_F(UiCallTest, EachArgumentKindReachesTheOperationTakingIt) {
  Object& other = Make("Other");
  struct Case {
    ArgKind kind;
    const char* expected;
  };
  const Case cases[] = {
      {ArgKind::None, "Hit"},           {ArgKind::String, "Hit:s=chapter two"},
      {ArgKind::Int, "Hit:i=-3"},       {ArgKind::Float, "Hit:f=2.5"},
      {ArgKind::Object, "Hit:o=Other"},
  };
  for (const Case& c : cases) {
    UiCall call = CallOn(target, "Hit");
    // Every argument field is filled in each case and only the kind changes, so passing the wrong
    // field would show in the recorded string.
    call.arg = c.kind;
    call.stringArg = "chapter two";
    call.intArg = -3;
    call.floatArg = 2.5f;
    call.objectArg = &other;
    Bind({call});
    // The handler lives through all the cases, and ElementsAre would also see the earlier hits.
    handler->calls.clear();
    Step();
    Click();
    EXPECT_THAT(handler->calls, ElementsAre(c.expected)) << ArgKindName(c.kind);
  }
  EXPECT_THAT(ProbeOf(*button).calls, IsEmpty()) << "the button's own object is not the target";
  EXPECT_TRUE(runtime().FirstContentError().empty()) << runtime().FirstContentError();
}

TEST_F(UiCallTest, EveryComponentOfTheTargetIsCalledInComponentOrderAndEveryCallInTurn) {
  std::vector<std::string> journal;
  // One journal shared by three probes records the order between them, which their separate lists
  // could not show.
  handler->journal = &journal;
  handler->tag = "first.";
  target->AddComponent<Image>();  // takes no "Hit"
  UiProbe& second = target->AddComponent<UiProbe>();
  second.journal = &journal;
  second.tag = "second.";
  UiProbe& own = ProbeOf(*button);
  own.journal = &journal;
  own.tag = "own.";
  UiCall withInt = CallOn(target, "Hit");
  withInt.arg = ArgKind::Int;
  withInt.intArg = 7;
  // The null target means the button's own object. Each call finishes with all its components
  // before the next starts, so "second.Begin" comes before "first.Hit:i=7".
  Bind({CallOn(target, "Begin"), CallOn(nullptr, "Hit"), withInt});
  Step();
  Click();
  EXPECT_THAT(journal, ElementsAre("first.Begin", "second.Begin", "own.Hit", "first.Hit:i=7",
                                   "second.Hit:i=7"));
}

TEST_F(UiCallTest, ACallThatReachesNothingIsOneContentErrorHoweverOftenItIsMade) {
  struct Case {
    const char* name;
    UiCall call;
    const char* what;
  };
  UiCall wrongKind = CallOn(nullptr, "Begin");  // Begin takes no argument
  wrongKind.arg = ArgKind::Float;
  const Case cases[] = {
      {"no such operation", CallOn(nullptr, "Missing"),
       R"(Button._onClick: [1]: "Missing" with no argument reaches no component of "Menu/Play")"},
      {"not with that argument", wrongKind,
       R"(Button._onClick: [1]: "Begin" with a float reaches no component of "Menu/Play")"},
  };
  for (const Case& c : cases) {
    // The working call goes first, which puts the failing one at the [1] in the expected messages.
    Bind({CallOn(target, "Hit"), c.call});
    handler->calls.clear();
    // Without this the second case would also count the first one's error line.
    ClearLog();
    Step();
    Click();
    Click();
    Click();
    EXPECT_EQ(ContentErrorLines(), 1) << c.name;
    EXPECT_TRUE(LogContains(std::string("content error: (made at run time): Menu/Play: ") + c.what))
        << c.name << "\n"
        << (LogLines().empty() ? "" : LogLines().back());
    EXPECT_EQ(handler->calls.size(), 3u) << c.name << ": the other call still runs";
  }
}

TEST_F(UiCallTest, ACallWhoseTargetIsGoneIsOneContentError) {
  Bind({CallOn(target, "Hit")});
  // The handler probe belonged to this object, so from here on the test reads only the log.
  world().Destroy(*target);
  Step();
  Click();
  Click();
  EXPECT_EQ(ContentErrorLines(), 1);
  EXPECT_TRUE(LogContains(R"(Menu/Play: Button._onClick: [0]: the target of "Hit" is gone)"));
}

TEST_F(UiCallTest, ClickFromCodeCallsTheSameOperations) {
  Bind({CallOn(target, "Hit")});
  // Click() runs the calls even on a button that is not interactable, and with no input involved
  // no Step is needed.
  button->SetInteractable(false);
  button->Click();
  EXPECT_THAT(handler->calls, ElementsAre("Hit"));
}

}  // namespace
}  // namespace tovel::testing
