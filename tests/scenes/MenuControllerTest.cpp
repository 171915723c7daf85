// The menu controller base on scenes the scene manager loads: the music carried across a scene
// change, the armed loads and when they activate, a target that cannot be loaded, the canvas
// stack, the touch effect and the URL forward.

#include <string>
#include <vector>

#include <gmock/gmock.h>

#include "platform/services/UrlOpener.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "scenes/ScenesFixture.h"
#include "scenes/ScreenFader.h"

namespace tovel::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

constexpr int kFramesPerSecond = 60;
// A music frame at 22050 Hz and 60 frames per second, rounded up.
constexpr int kSamplesPerFrame = 368;
// A source started before the frame's audio stage counts that frame too.
constexpr int kFirstFrameSamples = 2 * kSamplesPerFrame;

// Full volume as the fades see it: within their tolerance of 1.
bool Full(const AudioSource& music) { return music.Volume() > 1.0f - 1e-5f; }

class MenuControllerTest : public ScenesTest {};

TEST_F(MenuControllerTest, TheMusicCarriesOverToASceneWithAClipOfTheSameName) {
  struct Case {
    std::string target;
    bool continues;     // from the position the fade-out reached, silent
    float startVolume;  // the new source's volume after its first frame, before the fade-in
  };
  const Case cases[] = {{"MainMenu", true, 0.0f}, {"Other", false, 0.5f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    Restart();
    Content({{"Level", MenuScene({"music"})},
             {"MainMenu", MenuScene({"music"})},
             {"Other", MenuScene({"pair-move", 0.5f})}});
    Open("Level");
    Step(kFramesPerSecond);
    Controller().LoadScene(c.target);
    Controller().ExcuteLoadScene();
    ASSERT_GE(StepUntil([&] { return Active() == c.target; }), 0);
    // The fade-out took the old music down to silence and kept where it stood.
    EXPECT_EQ(MenuController::__lastAudioFile, "music");
    const int stoppedAt = MenuController::__lastAudioTime;
    EXPECT_GT(stoppedAt, 2 * kFramesPerSecond * kSamplesPerFrame);

    Step();  // the new scene's first frame: Init and the fade-in's first two steps
    AudioSource& music = Music();
    ASSERT_TRUE(music.IsPlaying());
    EXPECT_NEAR(music.Volume(), c.startVolume + 2 * 0.5f / kFramesPerSecond, 1e-4);
    if (c.continues) {
      EXPECT_GE(music.TimeSamples(), stoppedAt);
      EXPECT_LE(music.TimeSamples(), stoppedAt + kFirstFrameSamples);
    } else {
      EXPECT_LE(music.TimeSamples(), kFirstFrameSamples);
    }
    // The fade-in brings it to full volume at 0.5 per second.
    const int frames = StepUntil([&] { return Full(music); });
    const float seconds = (1.0f - c.startVolume) / 0.5f;
    EXPECT_NEAR(frames, seconds * kFramesPerSecond, 3);
  }
}

TEST_F(MenuControllerTest, ALoadDuringTheFadeInLowersTheMusicFromWhereItStood) {
  // The same clip as the last fade-out: the level's music starts silent and rises.
  MenuController::__lastAudioFile = "music";
  MenuController::__lastAudioTime = 5000;
  Content({{"Level", MenuScene({"music"})}, {"MainMenu", MenuScene({})}});
  Open("Level");
  Step(kFramesPerSecond / 2);
  Ref<AudioSource> music = &Music();
  const float reached = music->Volume();
  ASSERT_GT(reached, 0.2f);
  ASSERT_LT(reached, 0.3f);

  Controller().LoadScene("MainMenu");
  Controller().ExcuteLoadScene();
  std::vector<float> volumes = {music->Volume()};
  while (music && Active() == "Level" && volumes.size() < 600) {
    Step();
    if (music) volumes.push_back(music->Volume());
  }
  EXPECT_EQ(Active(), "MainMenu");
  EXPECT_LT(volumes.front(), reached);
  for (std::size_t i = 1; i < volumes.size(); ++i) EXPECT_LE(volumes[i], volumes[i - 1]) << i;
  // Down from about a quarter: about a quarter of the 2 s a full fade takes.
  EXPECT_EQ(volumes.back(), 0.0f);
  EXPECT_NEAR(volumes.size(), reached * 2 * kFramesPerSecond, 3);
}

TEST_F(MenuControllerTest, TheIndexWinsOverTheNameAndTheLastArmingOfAKindCounts) {
  Content(
      {{"Start", MenuScene({})}, {"A", MenuScene({})}, {"B", MenuScene({})}, {"C", MenuScene({})}});
  Open("Start");
  struct Case {
    const char* name;
    std::vector<std::string> armed;  // in order; "#N" arms build index N
    std::string expected;
  };
  const Case cases[] = {
      {"a name, then an index", {"A", "#3"}, "C"},
      {"an index, then a name", {"#1", "B"}, "A"},
      {"two names", {"C", "B"}, "B"},
      {"two indices", {"#3", "#2"}, "B"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const std::string& target : c.armed) {
      if (target[0] == '#') {
        Controller().LoadScene(std::stoi(target.substr(1)));
      } else {
        Controller().LoadScene(target);
      }
    }
    Controller().ExcuteLoadScene();
    ASSERT_GE(StepUntil([&] { return Active() == c.expected; }, 5), 0) << Active();
    Step();  // the new controller starts
  }
}

TEST_F(MenuControllerTest, WithoutMusicTheSceneChangesAsSoonAsItIsOpenWithMusicAtSilence) {
  Content({{"Quiet", MenuScene({})}, {"Loud", MenuScene({"music"})}, {"Next", MenuScene({})}});
  struct Case {
    std::string from;
    int framesOpenBeforeTheChange;  // frames that end with the new scene open and waiting
  };
  // With music the change waits for the 2 s fade-out, however soon the scene is open.
  for (const Case& c : {Case{"Quiet", 0}, Case{"Loud", 2 * kFramesPerSecond - 1}}) {
    SCOPED_TRACE(c.from);
    Open(c.from);
    Ref<AudioSource> music = c.from == "Loud" ? &Music() : nullptr;
    Controller().LoadScene("Next");
    Controller().ExcuteLoadScene();
    int waiting = 0;
    float lastVolume = 0;
    for (int frame = 0; frame < 600 && Active() == c.from; ++frame) {
      if (music) lastVolume = music->Volume();
      Step();
      if (Active() == c.from && scenes->OpenSceneCount() == 2) ++waiting;
    }
    EXPECT_EQ(Active(), "Next");
    EXPECT_NEAR(waiting, c.framesOpenBeforeTheChange, 2);
    EXPECT_EQ(lastVolume, 0.0f);
  }
}

TEST_F(MenuControllerTest, ExecutingWithNothingArmedChangesNothing) {
  MenuController::__lastAudioFile = "music";  // so the music is still rising
  Content({{"Level", MenuScene({"music"})}, {"MainMenu", MenuScene({})}});
  Open("Level");
  Step(10);
  const float before = Music().Volume();
  Controller().ExcuteLoadScene();
  Step(10);
  EXPECT_GT(Music().Volume(), before);  // the fade-in goes on, no fade-out began
  EXPECT_EQ(Flag(), 0);
  EXPECT_EQ(Gate(), 1);
  EXPECT_EQ(scenes->OpenSceneCount(), 1);
  EXPECT_EQ(Active(), "Level");
}

TEST_F(MenuControllerTest, ATargetThatCannotBeLoadedUncoversTheScreenAndALaterLoadWorks) {
  MenuController::__lastAudioFile = "music";
  Content({{"Level", MenuScene({"music"})},
           {"Unwritten", ""},  // in the build list, no file
           {"MainMenu", MenuScene({})}});
  Open("Level");
  struct Case {
    const char* target;  // a name, or "#N" for a build index
    const char* cover;   // the controller's fade state
    void (ScreenFader::*fadeIn)();
    std::string uncovered;    // the controller's Fader layer afterwards
    std::int32_t faderState;  // the fader's "state" afterwards
    const char* failure;      // what the one log line says
  };
  const Case cases[] = {
      {"Unwritten", "ScreenWhiteFadeIn", &ScreenFader::WhiteFadeIn, "ScreenWhiteFadeOut",
       ScreenFader::kWhiteFadeOut, "scene load failed: "},
      {"Nowhere", "ScreenBlackFadeIn", &ScreenFader::BlackFadeIn, "ScreenBlackFadeOut",
       ScreenFader::kBlackFadeOut, "scene load failed: \"Nowhere\" is not in the build list"},
      // A cover without a way back stays as it is; the fader still uncovers.
      {"#7", "ScreenGreyFadeIn", &ScreenFader::WhiteFadeIn, "ScreenGreyFadeIn",
       ScreenFader::kWhiteFadeOut, "scene load failed: no scene at build index 7"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    Music().SetVolume(0.1f);  // low, so the way back up shows
    const std::string target = c.target;
    if (target[0] == '#') {
      Controller().LoadScene(std::stoi(target.substr(1)));
    } else {
      Controller().LoadScene(target);
    }
    Controller().GetComponent<Animator>()->Play(std::string("Fader.") + c.cover);
    ScreenFader& fader = *Find("Controller/Fader").GetComponent<ScreenFader>();
    ClearLog();
    (fader.*c.fadeIn)();
    // The fade-in covers the screen in 0.5 s and its event executes the load.
    Step(kFramesPerSecond);
    ASSERT_EQ(LogLines().size(), 1u) << ::testing::PrintToString(LogLines());
    EXPECT_THAT(LogLines()[0], HasSubstr(c.failure));
    EXPECT_THAT(runtime().FirstContentError(), IsEmpty());
    EXPECT_EQ(Active(), "Level");
    EXPECT_EQ(Controller().GetComponent<Animator>()->StateName(0), c.uncovered);
    EXPECT_EQ(fader.State(), c.faderState);
    EXPECT_EQ(Gate(), 1);
    EXPECT_EQ(Flag(), 0);
    // The music fades back in instead of out: half a second brings a quarter more.
    const float volume = Music().Volume();
    Step(kFramesPerSecond / 2);
    EXPECT_NEAR(Music().Volume(), volume + 0.25f, 0.01f);
  }
  ASSERT_GE(StepUntil([&] { return Full(Music()); }), 0);
  Controller().LoadScene("MainMenu");
  Controller().ExcuteLoadScene();
  EXPECT_GE(StepUntil([&] { return Active() == "MainMenu"; }), 2 * kFramesPerSecond - 3);
}

TEST_F(MenuControllerTest, ExecuteLoadLevelReachesTheControllerOnAnAncestor) {
  Content({{"Level", MenuScene({})}, {"MainMenu", MenuScene({})}});
  Open("Level");
  Object& fader = Find("Controller/Fader");
  // Through the registered operations, as a button and the fader's event call them.
  ASSERT_EQ(registry().InvokeOnObject(Find("Controller"), "LoadScene", std::string("MainMenu")), 1);
  ASSERT_EQ(registry().InvokeOnObject(fader, "WhiteFadeIn", {}), 1);
  EXPECT_TRUE(fader.GetComponent<Image>()->IsEnabled());
  Step(kFramesPerSecond / 2 - 1);
  EXPECT_EQ(scenes->OpenSceneCount(), 1);  // still covering
  Step(3);
  EXPECT_EQ(Active(), "MainMenu");
  EXPECT_THAT(runtime().FirstContentError(), IsEmpty());
}

// A controller built in code whose canvas stack a test can read.
class CanvasStackTest : public ScenesTest {
 protected:
  CanvasStackTest() { Build(); }
  void Build() {
    BuildScene([&] {
      controller = &Make("Controller");
      controller->AddComponent<MenuController>();
      for (const char* name : {"A", "B", "C"}) Make(name).AddComponent<Canvas>();
    });
    Step();
  }
  void Call(const std::string& operation, Object* canvas = nullptr) {
    const OpArg arg = canvas ? OpArg(canvas) : OpArg();
    ASSERT_EQ(registry().InvokeOnObject(*controller, operation, arg), 1) << operation;
  }
  // The stack as object names, bottom first.
  std::vector<std::string> Stack() {
    std::vector<std::string> names;
    for (const auto& path : Field(*controller->GetComponent<MenuController>(), "_canvases")) {
      names.push_back(path.get<std::string>());
    }
    return names;
  }
  std::string Shown() {
    std::string shown;
    for (const char* name : {"A", "B", "C"}) {
      if (Find(name).ActiveSelf()) shown += name;
    }
    return shown;
  }
  Object* controller = nullptr;
};

TEST_F(CanvasStackTest, ShowingOverAndHidingAgainRestoresTheScreenAndTheStack) {
  Call("ShowCanvas", &Find("A"));
  Find("B").SetActive(false);
  Find("C").SetActive(false);
  EXPECT_EQ(Shown(), "A");
  Call("ShowCanvasAndHidePrevious", &Find("B"));
  EXPECT_EQ(Shown(), "B");
  EXPECT_THAT(Stack(), ElementsAre("A", "B"));
  Call("ShowCanvasAndHidePrevious", &Find("C"));
  EXPECT_EQ(Shown(), "C");
  Call("HideCanvasAndShowPrevious");
  EXPECT_EQ(Shown(), "B");
  EXPECT_THAT(Stack(), ElementsAre("A", "B"));
  Call("HideCanvasAndShowPrevious");
  EXPECT_EQ(Shown(), "A");
  EXPECT_THAT(Stack(), ElementsAre("A"));
}

TEST_F(CanvasStackTest, AStackTooShortIsOneLineAndChangesNothingButTheNewCanvasShown) {
  struct Case {
    const char* name;
    std::vector<const char*> before;  // shown with ShowCanvas first
    const char* operation;
    const char* canvas;
    std::vector<std::string> stack;  // afterwards
    std::string shown;
    std::string line;
  };
  const Case cases[] = {
      {"hide on an empty stack",
       {},
       "HideCanvasAndShowPrevious",
       nullptr,
       {},
       "",
       "HideCanvasAndShowPrevious: the canvas stack holds 0, needs 2"},
      {"hide the only canvas",
       {"A"},
       "HideCanvasAndShowPrevious",
       nullptr,
       {"A"},
       "A",
       "HideCanvasAndShowPrevious: the canvas stack holds 1, needs 2"},
      {"show over an empty stack",
       {},
       "ShowCanvasAndHidePrevious",
       "B",
       {"B"},
       "B",
       "ShowCanvasAndHidePrevious: the canvas stack is empty, nothing to hide"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Restart();
    Build();
    for (const char* name : {"A", "B", "C"}) Find(name).SetActive(false);
    for (const char* name : c.before) Call("ShowCanvas", &Find(name));
    ClearLog();
    Call(c.operation, c.canvas ? &Find(c.canvas) : nullptr);
    EXPECT_THAT(LogLines(), ElementsAre(c.line));
    EXPECT_EQ(Stack(), c.stack);
    EXPECT_EQ(Shown(), c.shown);
  }
}

TEST_F(MenuControllerTest, ATouchMakesAnActiveCopyOfTheEffectAtTheSenderUnderTheClickCanvas) {
  Content({{"Menu", MenuScene({})}});
  Open("Menu");
  Object& sender = Find("Controller/Canvas");
  sender.GetTransform().SetPosition({120, 340, 0});
  Controller().TouchEffect(&sender);
  Controller().TouchEffect(&sender);
  std::vector<Object*> copies;
  for (Object* o : world().HierarchyOrder()) {
    if (o->Path() == "Controller/Canvas/Effect") copies.push_back(o);
  }
  ASSERT_EQ(copies.size(), 2u);
  for (Object* copy : copies) {
    EXPECT_TRUE(copy->ActiveInHierarchy());
    EXPECT_EQ(copy->GetTransform().Position(), Vec3(120, 340, 0));
  }
  EXPECT_FALSE(Find("Controller/Templates/Effect").ActiveInHierarchy());  // the template stays
  // Each copy removes itself at the end of its animation; the template never plays.
  Step(kFramesPerSecond / 4 + 1);
  for (Object* o : world().HierarchyOrder()) EXPECT_NE(o->Path(), "Controller/Canvas/Effect");
  EXPECT_TRUE(Find("Controller/Templates/Effect").GetTransform().LocalScale() == Vec3(1, 1, 1));
  ClearLog();
  Controller().ClickTest(&sender);
  EXPECT_THAT(LogLines(), ElementsAre("clicked (120.0, 340.0, 0.0)"));
}

// Keeps the URLs it was asked to open.
class RecordingUrlOpener : public UrlOpener {
 public:
  void Open(const std::string& url) override { opened.push_back(url); }
  std::vector<std::string> opened;
};

TEST_F(MenuControllerTest, OpenUrlOpensOnlyHttpAndHttps) {
  Content({{"Menu", MenuScene({})}});
  Open("Menu");
  RecordingUrlOpener opener;
  runtime().Services().urls = &opener;
  struct Case {
    std::string url;
    bool opened;
  };
  const Case cases[] = {
      {"https://example.org/more-games", true},
      {"http://example.org", true},
      {"HTTPS://EXAMPLE.ORG/", true},
      {"https://", false},
      {"ftp://example.org/file", false},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"--help", false},
      {"", false},
      {"https://example.org/a b", false},
      {"https://example.org/\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    opener.opened.clear();
    ClearLog();
    ASSERT_EQ(registry().InvokeOnObject(Find("Controller"), "OpenURL", c.url), 1);
    if (c.opened) {
      EXPECT_THAT(opener.opened, ElementsAre(c.url));
      EXPECT_THAT(LogLines(), IsEmpty());
    } else {
      EXPECT_THAT(opener.opened, IsEmpty());
      ASSERT_EQ(LogLines().size(), 1u);
      EXPECT_THAT(LogLines()[0], HasSubstr("only http and https URLs are opened"));
    }
  }
  runtime().Services().urls = nullptr;
}

TEST_F(MenuControllerTest, TheLoggingOpenerOnlyWritesTheUrl) {
  LoggingUrlOpener opener;
  runtime().Services().urls = &opener;
  OpenUrl("https://example.org/privacy");
  EXPECT_THAT(LogLines(), ElementsAre("open url: https://example.org/privacy"));
  runtime().Services().urls = nullptr;
}

TEST_F(MenuControllerTest, DerivedControllersInheritTheFieldsAndOperations) {
  // As the menus register theirs: fields and operations found through the base.
  class Derived : public MenuController {};
  registry().Register<Derived, MenuController>("DerivedMenuController");
  Content({{"Menu", MenuScene({"music"}, "DerivedMenuController")}, {"MainMenu", MenuScene({})}});
  Open("Menu");
  Object& object = Find("Controller");
  auto* derived = dynamic_cast<Derived*>(object.GetComponent<MenuController>());
  ASSERT_NE(derived, nullptr);
  EXPECT_EQ(Field(*derived, "_bgmAudioSource"), "Controller/Music");
  // Its own Start does not call Init: the derived controller does, after its own set-up.
  EXPECT_FALSE(Music().IsPlaying());
  EXPECT_FALSE(LogContains("bgm audio source"));
  ASSERT_EQ(registry().InvokeOnObject(object, "Init", {}), 1);
  EXPECT_TRUE(Music().IsPlaying());
  EXPECT_EQ(registry().InvokeOnObject(object, "LoadScene", std::string("MainMenu")), 1);
  EXPECT_EQ(registry().InvokeOnObject(object, "ExcuteLoadScene", {}), 1);
  // A copy keeps the base's fields, its references remapped into the copy.
  Object& holder = world().CreateObject("Copies");
  Object* copy = world().Instantiate(object, &holder);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(Field(*copy->GetComponent<MenuController>(), "_bgmAudioSource"),
            "Copies/Controller/Music");
  EXPECT_GE(StepUntil([&] { return Active() == "MainMenu"; }), 0);
}

}  // namespace
}  // namespace tovel::testing
