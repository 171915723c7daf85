// The way from the boot scene to the main menu: the logo lets "Loading" in once its event has
// fired and the scene is open, the loading screen fades only once the menu is open and lets it
// in at its fade's event; the loading image's own fade-out; the scene-loading test aid.

#include <string>
#include <vector>

#include <gmock/gmock.h>

#include "platform/ui/Image.h"
#include "scenes/LoadingController.h"
#include "scenes/LoadingImage.h"
#include "scenes/LogoController.h"
#include "scenes/SceneLoader.h"
#include "scenes/ScenesFixture.h"

namespace tovel::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The loading screen's animator: "ImageFade.ImageFade" lets the menu in at its end (0.25 s).
const char* kLoadingController = R"({
  "clips": [{"name": "Idle", "length": 1},
            {"name": "Fade", "length": 0.25,
             "events": [{"time": 0.25, "operation": "ActivateNextScene"}]}],
  "layers": [{"name": "ImageFade", "default": "Idle",
    "states": [{"name": "Idle", "clip": "Idle", "loop": true}, {"name": "ImageFade", "clip": "Fade"}]}]
})";

// The same, with the screen's intro asking for the menu as soon as it plays.
const char* kLoadingWithIntro = R"({
  "clips": [{"name": "Idle", "length": 1},
            {"name": "Fade", "length": 0.25,
             "events": [{"time": 0.25, "operation": "ActivateNextScene"}]},
            {"name": "Intro", "length": 1, "events": [{"time": 0, "operation": "CheckNextScene"}]}],
  "layers": [{"name": "ImageFade", "default": "Idle",
    "states": [{"name": "Idle", "clip": "Idle", "loop": true}, {"name": "ImageFade", "clip": "Fade"}]},
    {"name": "Intro", "default": "Intro", "states": [{"name": "Intro", "clip": "Intro"}]}]
})";

// The logo's animator: its event lets "Loading" in at `time` seconds (none: no event).
std::string LogoAnimation(double time) {
  const std::string events =
      time < 0 ? "[]" : fmt::format(R"([{{"time": {}, "operation": "ActivateNextScene"}}])", time);
  return fmt::format(R"({{"clips": [{{"name": "Logo", "length": 2, "events": {}}}],
    "layers": [{{"name": "Base Layer", "default": "Logo",
                 "states": [{{"name": "Logo", "clip": "Logo"}}]}}]}})",
                     events);
}

class BootAndLoadingTest : public ScenesTest {
 protected:
  BootAndLoadingTest() {
    LoadingController::_nextScene = "MainMenu";
    MakeContent();
  }
  ~BootAndLoadingTest() override { LoadingController::_nextScene = "MainMenu"; }
  // `logoEvent`: when the logo's animation lets "Loading" in, in seconds; negative: never.
  void MakeContent(double logoEvent = -1, const char* loading = kLoadingController) {
    content.Write("anim/logo.json", LogoAnimation(logoEvent));
    content.Write("anim/loading.json", loading);
    Content({{"Boot", R"({"objects": [{"name": "Logo", "components": [{"type": "LogoController"},
               {"type": "Animator", "fields": {"_controller": "anim/logo.json"}}]}]})"},
             {"Loading", R"({"objects": [{"name": "Loading", "components": [
                {"type": "LoadingController"},
                {"type": "Animator", "fields": {"_controller": "anim/loading.json"}}],
               "children": [{"name": "Image",
                 "components": [{"type": "Image"}, {"type": "LoadingImage"}]}]}]})"},
             {"MainMenu", MenuScene({})},
             {"Other", MenuScene({})}});
  }
  void Call(const std::string& object, const std::string& operation) {
    ASSERT_EQ(registry().InvokeOnObject(Find(object), operation, {}), 1) << operation;
  }
  std::string LoadingFade() { return Find("Loading").GetComponent<Animator>()->StateName(0); }
};

TEST_F(BootAndLoadingTest, TheLogoLetsLoadingInAsSoonAsBothItsEventAndTheSceneAreThere) {
  struct Case {
    const char* name;
    double event;  // seconds into the logo; negative: it never fires
    int frames;    // after the boot scene's first frame, until "Loading" is in; -1: never
  };
  const Case cases[] = {
      // Fired in the very frame the load began, before "Loading" counts as open: the change
      // follows in the next frame, the first in which it is open.
      {"the event before Loading is open", 0, 1},
      // Open long before: the change comes in the frame of the event.
      {"the event long after", 1.5, 90},
      {"no event", -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Restart();
    MakeContent(c.event);
    Open("Boot");  // its Start begins loading "Loading"
    const int frames = StepUntil([&] { return Active() == "Loading"; }, 300);
    if (c.frames < 0) {
      EXPECT_EQ(frames, -1);
      EXPECT_EQ(Active(), "Boot");
      EXPECT_EQ(scenes->OpenSceneCount(), 2);  // ready, and held
    } else {
      EXPECT_NEAR(frames, c.frames, 1);
    }
  }
}

TEST_F(BootAndLoadingTest, TheLoadingScreenFadesOnceTheMenuIsOpenAndLetsItInAtTheFadesEvent) {
  Restart();
  MakeContent(-1, kLoadingWithIntro);
  Open("Loading");  // Start begins loading the menu; the intro asks for it in the same frame
  EXPECT_EQ(LoadingFade(), "Idle");  // the menu was not open yet in that frame
  Step();                            // now it is
  EXPECT_EQ(LoadingFade(), "ImageFade");
  // The fade plays 0.25 s; the menu waits for its event.
  Step(60 / 4 - 2);
  EXPECT_EQ(Active(), "Loading");
  EXPECT_EQ(scenes->OpenSceneCount(), 2);
  EXPECT_GE(StepUntil([&] { return Active() == "MainMenu"; }, 4), 1);
  EXPECT_THAT(runtime().FirstContentError(), IsEmpty());
}

TEST_F(BootAndLoadingTest, TheLoadingScreenLoadsTheSceneItIsSet) {
  LoadingController::SetNextScene("Other");
  Open("Loading");
  Step();
  Call("Loading", "CheckNextScene");
  Call("Loading", "ActivateNextScene");
  Step();
  EXPECT_EQ(Active(), "Other");
}

TEST_F(BootAndLoadingTest, ManualFadeOutTakesTheAlphaDownInSteadyPhysicsSteps) {
  Open("Loading");
  Image& image = *Find("Loading/Image").GetComponent<Image>();
  image.SetColor({0.2f, 0.4f, 0.6f, 0.5f});
  Step(2, 0.02);  // from here on, one physics step a frame
  ASSERT_EQ(registry().InvokeOnObject(Find("Loading/Image"), "ManualFadeOut", 0.6f), 1);
  std::vector<float> alphas = {image.GetColor().a};  // the first step runs at once
  for (int frame = 0; frame < 40; ++frame) {
    Step(1, 0.02);
    alphas.push_back(image.GetColor().a);
  }
  while (alphas.size() > 1 && alphas[alphas.size() - 2] == 0.0f) alphas.pop_back();
  EXPECT_EQ(alphas[0], 1.0f);
  EXPECT_NEAR(alphas[1], 0.9667f, 1e-3);
  EXPECT_NEAR(alphas[2], 0.9333f, 1e-3);
  for (std::size_t i = 1; i + 1 < alphas.size(); ++i) {
    EXPECT_NEAR(alphas[i - 1] - alphas[i], 1.0f / 30, 1e-4) << i;
  }
  EXPECT_EQ(alphas.back(), 0.0f);
  EXPECT_GE(alphas.size(), 30u);
  EXPECT_LE(alphas.size(), 32u);
  const Color c = image.GetColor();
  EXPECT_EQ(c.r, 0.2f);
  EXPECT_EQ(c.g, 0.4f);
  EXPECT_EQ(c.b, 0.6f);
}

TEST_F(BootAndLoadingTest, SomeDelayWaitsTwoSecondsAndThenFades) {
  Open("Loading");
  Image& image = *Find("Loading/Image").GetComponent<Image>();
  ASSERT_EQ(registry().InvokeOnObject(Find("Loading/Image"), "SomeDelay", {}), 1);
  Step(99, 0.02);  // 1.98 s
  EXPECT_EQ(image.GetColor().a, 1.0f);
  EXPECT_GE(StepUntil([&] { return image.GetColor().a < 1.0f; }, 5), 1);
  // Then 0.6 s down to nothing.
  const int frames = StepUntil([&] { return image.GetColor().a == 0.0f; });
  EXPECT_NEAR(frames * (1.0 / 60), 0.6, 0.07);
}

TEST_F(ScenesTest, TheCountingRoutineWritesStartTheNumbersOnePerFrameAndEnd) {
  BuildScene([&] { Make("Loader").AddComponent<SceneLoader>(); });
  Step();
  ClearLog();
  ASSERT_EQ(registry().InvokeOnObject(Find("Loader"), "LoadSceneAsync", {}), 1);
  std::vector<std::vector<std::string>> frames = {LogLines()};
  for (int i = 0; i < 6; ++i) {
    ClearLog();
    Step();
    frames.push_back(LogLines());
  }
  using V = std::vector<std::string>;
  EXPECT_THAT(frames,
              ElementsAre(V{"start", "0"}, V{"1"}, V{"2"}, V{"3"}, V{"4", "end"}, V{}, V{}));
}

TEST_F(BootAndLoadingTest, TheLoadCheckRoutineLoopsUntilTheMenuIsIn) {
  Open("Other");
  Object& holder = world().CreateObject("Loader");
  holder.MarkPersistent();  // so it sees the load through
  SceneLoader& loader = holder.AddComponent<SceneLoader>();
  ClearLog();
  loader.StartLoadCheck();
  Step(4);
  std::vector<std::string> lines;  // without the menu controller's own line
  for (const std::string& line : LogLines()) {
    if (line.rfind("bgm audio source", 0) != 0) lines.push_back(line);
  }
  EXPECT_THAT(lines, ElementsAre("start 1", "loop 1", "loop 2", "end"));
  EXPECT_EQ(Active(), "MainMenu");
}

}  // namespace
}  // namespace tovel::testing
