// The local services' own screens in a real session (the program's services, UI, scene manager
// and offscreen renderer): the ad video's overlay, the banner and the games service's screens,
// pressed through the input path with the script words, and drawn.

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <gmock/gmock.h>

#include "app/GameTypes.h"
#include "platform/app/GameSession.h"
#include "platform/app/NativeBackends.h"
#include "platform/core/Object.h"
#include "platform/core/Registry.h"
#include "platform/core/Runtime.h"
#include "platform/core/Transform.h"
#include "platform/render/RenderBackend.h"
#include "platform/services/AdService.h"
#include "platform/services/GamesService.h"
#include "platform/services/GamesServiceScreen.h"
#include "platform/services/LocalAdService.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiLayout.h"
#include "platform/ui/UiRect.h"
#include "services/AdEventListener.h"
#include "services/RewardedVideoListener.h"
#include "support/Picture.h"
#include "support/PlayScript.h"
#include "support/TempFolder.h"

namespace tovel::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// The program's real content, read in place. A test that needs other files copies it to a scratch
// folder and passes that to `Start`.
const std::string kContent = std::string(TOVEL_SOURCE_DIR) + "/content";

// Runs a real session per test and watches it from three sides: `lines` holds the log, `heard` the
// rewarded-video events in order, and `Find` and `Laid` look at the objects on the screen. A test
// calls `Start` first, then `Listen` if it wants the events, then drives frames itself; nothing
// moves between the calls.
class ServiceScreens : public ::testing::Test {
 protected:
  // The session is built on this registry, so the types have to be in it before `Start` loads a
  // scene.
  ServiceScreens() { RegisterAllTypes(registry); }
  ~ServiceScreens() override {
    // The session must go here, not with the members. Members are destroyed in reverse order, so
    // `lines` would go before `session`, and the log sink that writes to it would be left with a
    // dead vector. The pointer is null when a test has already let its session go.
    if (session) session->Stop();
    session.reset();
    // Ad events belong to the process, not to a session, so they are reset for the test that
    // follows.
    services_detail::ResetAdEventsForTesting();
  }

  // A session at the UI gallery (a scene of the engine's widgets only) on a 1080 x 1920 screen.
  void Start(std::vector<std::string> settings, bool draw = false,
             const std::string& content = kContent, glm::ivec2 screen = {1080, 1920}) {
    // Comes before anything subscribes. Handlers therefore have to be added after `Start`, as
    // `Listen` and the banner test do.
    services_detail::ResetAdEventsForTesting();
    // Counts made with `LinesWith` cover this session alone. `heard` is not cleared here, so a
    // test that starts several sessions clears it itself.
    lines.clear();
    GameSessionOptions start;
    std::string error;
    // A failed ASSERT in this helper leaves the helper, not the test, which then goes on without a
    // started session.
    ASSERT_TRUE(ChooseStartScene(content, "UiGallery", start, error)) << error;
    // The folder lasts as long as the test, so sessions started one after another in a loop share
    // their data folder.
    fs::create_directories(folder.Path("data"));
    start.dataDir = folder.Path("data");
    start.settings = std::move(settings);
    start.console = nullptr;
    start.screen = screen;
    start.startGame = StartGame;
    UseDesktopStores(start.backends);
    // Drawing is asked for by the tests that take pictures; the others work from the laid
    // rectangles and the log.
    if (draw) {
      start.backends.render = [](glm::ivec2 size, std::string& failure) {
        return MakeOffscreenRenderBackend(size, failure);
      };
    }
    // The new session is made before the assignment would release an old one. Tests that start
    // more than once reset `session` first, so that two are never alive together.
    session = std::make_unique<GameSession>(registry);
    // Added before the session starts, so that lines logged during the start are caught too. The
    // line arrives as a view and is copied into a string to keep it.
    session->GetRuntime().GetLog().AddSink(
        [this](std::string_view line) { lines.emplace_back(line); });
    ASSERT_TRUE(session->Start(std::move(start), error)) << error;
    // The scene gets two frames before the ad service is initialised, and the tests can then ask
    // for a video or a banner at once.
    Frames(2);
    ads().Init("k3y", {"rewardedvideo"});
  }

  // Valid from `Start` until the session is reset; a reference kept across a restart points at the
  // old session.
  Runtime& runtime() { return session->GetRuntime(); }
  AdService& ads() { return *runtime().Services().ads; }
  GamesService& games() { return *runtime().Services().games; }

  // The step given to the session is a sixtieth of a second however fast the loop runs. Sixty
  // frames may pass in a few real milliseconds, so a video, which follows the wall clock, cannot
  // be waited out with this alone.
  void Frames(int n) {
    for (int i = 0; i < n; ++i) session->Tick(1.0 / 60.0);
  }
  // Runs frames until `done`, giving the wall clock (the video's clock) time to pass.
  bool FramesUntil(const std::function<bool()>& done) {
    // The sleeps alone add up to at least 20000 * 0.2 ms = 4 s, so a condition that waits on the
    // wall clock has to come true within about that time. `done` is asked before each frame, so
    // one that already holds costs no frame.
    for (int i = 0; i < 20000; ++i) {
      if (done()) return true;
      Frames(1);
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    // Asked once more, because the last frame of the loop may be the one that made it true.
    return done();
  }
  void Script(const std::string& source) {
    // The script runs its own frames. Any end but `Finished`, such as an expectation that did not
    // hold, fails the test with the player's error text.
    const ScriptResult r = PlayScript(runtime(), source);
    EXPECT_EQ(r.end, ScriptPlayer::Step::Kind::Finished) << r.error;
  }

  Object* Find(const std::string& path) {
    // `AdVideo/Card/Close` looks up the root `AdVideo` and then `Card/Close` below it. A path
    // without a slash is the root itself, since `substr` up to `npos` takes the whole string. Null
    // means that some part of the path is not there.
    Object* root = runtime().GetWorld().Find(path.substr(0, path.find('/')));
    if (!root || path.find('/') == std::string::npos) return root;
    Transform* t = root->GetTransform().FindPath(path.substr(path.find('/') + 1));
    return t ? &t->GetObject() : nullptr;
  }
  // The path has to name an object that exists and has a UiRect. Rectangles are in canvas units
  // with y growing upwards, so `min.y` is the bottom edge. Copy the result to keep it once the
  // object may be gone.
  const CanvasRect& Laid(const std::string& path) {
    Object* object = Find(path);
    EXPECT_NE(object, nullptr) << path;
    return object->GetComponent<UiRect>()->Laid();
  }
  // A line counts once however often it holds the text, so an expected 1 means reported, and not
  // repeated every frame.
  int LinesWith(const std::string& text) const {
    int n = 0;
    for (const std::string& line : lines) n += line.find(text) != std::string::npos ? 1 : 0;
    return n;
  }

  // Every rewarded-video event through the game's own listener, as the level end and the main
  // menu hear them.
  void Listen() {
    // Needs a started session, and comes after `Start` because that resets the events.
    listener = std::make_unique<Vantor::Ads::RewardedVideoListener>(
        Vantor::Ads::PlacementID::DefaultRewardedVideo);
    listener->OnRewardedVideoAdOpened.Add([this] { heard.push_back("opened"); });
    listener->OnRewardedVideoAdRewarded.Add(
        [this](const AdPlacement& p) { heard.push_back("rewarded " + p.placementName); });
    listener->OnRewardedVideoAdShowFailed.Add(
        [this](const AdError& e) { heard.push_back("showFailed " + std::to_string(e.code)); });
    listener->OnRewardedVideoAdClosed.Add([this] {
      heard.push_back("closed");
      // Read at the moment of closing; a video that never closes leaves the -1 the member starts
      // with.
      elapsed = listener->TimeElapsed();
    });
  }
  bool Ended() const {
    // A video ends with `closed` or with `showFailed` and its code, hence the comparison by
    // prefix. `rewarded` is not an end, as `closed` still follows it.
    return !heard.empty() && (heard.back() == "closed" || heard.back().rfind("showFailed", 0) == 0);
  }

  // Declared before the session that refers to it, so it is destroyed after it.
  Registry registry;
  TempFolder folder;
  std::unique_ptr<GameSession> session;
  std::vector<std::string> lines;
  std::unique_ptr<Vantor::Ads::RewardedVideoListener> listener;
  std::vector<std::string> heard;
  float elapsed = -1.0f;
};

TEST_F(ServiceScreens, AVideoWatchedToItsEndShowsItsOverlayOnAStandingGameThenRewards) {
  Start({"ads.videoSeconds=0.6"});
  Listen();
  ads().ShowRewardedVideo("DefaultRewardedVideo");
  ASSERT_TRUE(FramesUntil([this] { return !heard.empty(); }));
  ASSERT_THAT(heard, ElementsAre("opened"));
  // Taken once the video has opened; the game's clock has to show this very value until the video
  // ends.
  const float standing = Time::time();
  Frames(2);
  ASSERT_NE(Find("AdVideo/Card/Close"), nullptr);
  EXPECT_TRUE(Find("AdVideo")->IsPersistent());
  // The countdown rounds up: with less than 0.6 s left it still shows 1.
  EXPECT_EQ(Find("AdVideo/Card/Countdown")->GetComponent<Text>()->GetText(), "1");

  // The little "video" moves on the wall clock while the game's clock stands.
  const float before = Laid("AdVideo/Card/Screen/Block").min.x;
  // Long enough for the block to move visibly, short enough to leave most of the 0.6 s video still
  // to run.
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  Frames(2);
  EXPECT_NE(Laid("AdVideo/Card/Screen/Block").min.x, before);
  bool alwaysStood = true;
  ASSERT_TRUE(FramesUntil([&] {
    // Not compared once the video has ended, because the clock may run again within that same
    // frame. Exact equality is right here: a standing clock does not drift.
    if (!Ended()) alwaysStood = alwaysStood && Time::time() == standing;
    return Ended();
  }));
  EXPECT_TRUE(alwaysStood);
  EXPECT_THAT(heard, ElementsAre("opened", "rewarded DefaultRewardedVideo", "closed"));
  EXPECT_GE(elapsed, 0.6f);
  // A generous upper bound, for a slow machine; the lower one is the video's full length.
  EXPECT_LT(elapsed, 3.0f);
  EXPECT_EQ(Find("AdVideo"), nullptr);
  EXPECT_FALSE(runtime().IsSuspended());
  // One frame after the end is enough to show that the clock runs again.
  Frames(1);
  EXPECT_GT(Time::time(), standing);
}

TEST_F(ServiceScreens, TheCloseButtonPressedEndsTheVideoWithoutReward) {
  // Far longer than the test takes, so the video cannot end by itself and the press must be what
  // closes it.
  Start({"ads.videoSeconds=30"});
  Listen();
  ads().ShowRewardedVideo("DefaultRewardedVideo");
  Script(
      "wait-until visible AdVideo/Card/Close true within 30\n"
      "expect text AdVideo/Card/Countdown 30\n"
      "expect visible AdVideo/Backdrop true\n"
      "press AdVideo/Card/Close\n"
      "wait 2\n");
  EXPECT_THAT(heard, ElementsAre("opened", "closed"));
  // With no `rewarded` in the list above, this shows that the video was cut off and did not run
  // out.
  EXPECT_LT(elapsed, 30.0f);
  EXPECT_EQ(Find("AdVideo"), nullptr);
  EXPECT_FALSE(runtime().IsSuspended());
  EXPECT_EQ(LinesWith("closed by the player"), 1);
  const float now = Time::time();
  Frames(1);
  EXPECT_GT(Time::time(), now) << "the game runs again";
}

TEST_F(ServiceScreens, AVideoThatCannotShowDrawsNothing) {
  for (const char* outcome : {"showFailed", "noInventory"}) {
    SCOPED_TRACE(outcome);
    session.reset();
    heard.clear();
    Start({std::string("ads.outcome=") + outcome});
    Listen();
    ads().ShowRewardedVideo("DefaultRewardedVideo");
    bool overlaySeen = false;
    ASSERT_TRUE(FramesUntil([&] {
      // Looked for on every frame, since an overlay that came and went would be missed by a look
      // at the end.
      overlaySeen = overlaySeen || Find("AdVideo") != nullptr;
      return Ended();
    }));
    Frames(2);
    EXPECT_FALSE(overlaySeen || Find("AdVideo") != nullptr);
    // The failure stands alone: a video that did not open sends neither `opened` nor `closed`.
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_THAT(heard[0], HasSubstr("showFailed"));
    EXPECT_FALSE(runtime().IsSuspended());
  }
}

TEST_F(ServiceScreens, AMissingOrBrokenOverlayIsOneLineAndTheVideoStillPlays) {
  struct Case {
    const char* name;
    const char* prefab;  // null: no file
    const char* line;
  };
  // The second prefab names a component type that does not exist. The last one points `_slider` at
  // its own root, which has a UiRect, so the countdown is the one reference left unset.
  const Case cases[] = {
      {"missing", nullptr, "cannot instance prefabs/AdVideo.json"},
      {"broken", R"({"root": {"name": "AdVideo", "components": [{"type": "Canvs"}]}})",
       "cannot instance prefabs/AdVideo.json"},
      {"without its component",
       R"({"root": {"name": "AdVideo", "components": [{"type": "Canvas"}]}})",
       "[Ads] prefabs/AdVideo.json: AdVideo: has no AdVideoOverlay; it is not shown"},
      // Shown, but with nothing to count down.
      {"without its countdown",
       R"({"root": {"name": "AdVideo", "id": "self", "components": [{"type": "Canvas"},
          {"type": "AdVideoOverlay", "fields": {"_slider": {"ref": "self"}}},
          {"type": "UiRect"}]}})",
       "AdVideo.json: AdVideo: AdVideoOverlay._countdown: is not set"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    session.reset();
    heard.clear();
    lines.clear();
    TempFolder content;
    // The whole content is copied because the scene and the other prefabs are still needed; only
    // the overlay's file is then taken away or replaced.
    fs::copy(kContent, content.Path(), fs::copy_options::recursive);
    fs::remove(content.Path("prefabs/AdVideo.json"));
    if (c.prefab) content.Write("prefabs/AdVideo.json", c.prefab);
    Start({"ads.videoSeconds=0.1"}, false, content.Path());
    Listen();
    ads().ShowRewardedVideo("DefaultRewardedVideo");
    ASSERT_TRUE(FramesUntil([this] { return Ended(); }));
    // The reward does not depend on the overlay: the events are the same as for a video that is
    // shown properly.
    EXPECT_THAT(heard, ElementsAre("opened", "rewarded DefaultRewardedVideo", "closed"));
    // Counted by file name first and by the full message next: together they say that the expected
    // line is the only one about this prefab, even though the video runs for many frames.
    EXPECT_EQ(LinesWith("AdVideo.json"), 1) << ::testing::PrintToString(lines);
    EXPECT_EQ(LinesWith(c.line), 1);
    EXPECT_EQ(Find("AdVideo"), nullptr);
    EXPECT_FALSE(runtime().IsSuspended());
    // The session goes before `content` is deleted at the end of this round, as it was started on
    // that folder.
    session->Stop();
    session.reset();
  }
}

TEST_F(ServiceScreens, ABannerShowsAtItsEdgeAndTakesOnlyItsOwnPresses) {
  for (BannerPosition position : {BannerPosition::Top, BannerPosition::Bottom}) {
    const bool top = position == BannerPosition::Top;
    SCOPED_TRACE(top ? "top" : "bottom");
    session.reset();
    Start({});
    int clicks = 0;
    // Subscribed after `Start`, which resets the ad events. The handler refers to a local of this
    // round, and the next `Start` resets them again.
    AdEvents().bannerAdClicked.Subscribe([&clicks] { ++clicks; });
    ads().LoadBanner(BannerSize{320, 50, "BANNER"}, position, "DefaultRewardedVideo");
    Frames(1);
    EXPECT_EQ(Find("AdBanner"), nullptr) << "loaded, not yet displayed";
    ads().DisplayBanner();
    Frames(2);
    // The banner's canvas follows the width: a unit is a pixel on a 1080-pixel-wide screen.
    const CanvasRect band = Laid("AdBanner/Band");
    // The 320 x 50 banner is laid at three times its size, 960 x 150, and centred: (1080 - 960) /
    // 2 = 60 on either side. With y growing upwards, the top banner begins at 1920 - 150 = 1770
    // and the bottom one at 0.
    EXPECT_FLOAT_EQ(band.size.x, 960.0f);
    EXPECT_FLOAT_EQ(band.size.y, 150.0f);
    EXPECT_FLOAT_EQ(band.min.x, 60.0f);
    EXPECT_FLOAT_EQ(band.min.y, top ? 1920.0f - 150.0f : 0.0f);

    // Only the band takes the pointer; the gallery's own controls stay reachable.
    UiLayout& ui = *session->GetUi();
    std::vector<UiRect*> atCentre = ui.HitTest(Vec2(540, 960));
    // The middle of the screen is outside the band at either edge, so a band found here would mean
    // that the banner's canvas takes presses beyond its own rectangle.
    for (UiRect* hit : atCentre) EXPECT_NE(hit->GetObject().GetName(), "Band");
    // 75 is half the band's height, so this is its centre; the front hit is the one that receives
    // the press.
    std::vector<UiRect*> onBand = ui.HitTest(Vec2(540, band.min.y + 75));
    ASSERT_FALSE(onBand.empty());
    EXPECT_EQ(onBand.front()->GetObject().GetName(), "Band");
    Script("press AdBanner/Band\nwait 2\nexpect visible AdBanner/Band/Label true\n");
    EXPECT_EQ(clicks, 1);
    Frames(3);
    EXPECT_NE(Find("AdBanner"), nullptr) << "kept until the program ends";
  }
}

TEST_F(ServiceScreens, TheAchievementsScreenListsTheConfiguredOnesAndCloses) {
  // On both the 9:16 and the 9:21 screen every row lies between the title and the close button.
  for (const char* screen : {"1080 1920", "1080 2520"}) {
    SCOPED_TRACE(screen);
    session.reset();
    Start({});
    games().ReportProgress("TvAcQrbT9gBGpv3fEo", 100, {});  // achievement_first_step
    games().ReportProgress("TvAc7h3giCoSVwEtuL", 50, {});   // achievement_the_amulet_bearer
    Frames(1);
    // Each round starts at the default 1080 x 1920, and the script then changes the screen's size.
    Script(std::string("screen ") + screen + "\nwait 1\n");
    games().ShowAchievementsUI();
    // The log lists the ids in order, `7` before `Q`, and not in the order they were reported.
    EXPECT_EQ(LinesWith("games service: achievements: TvAc7h3giCoSVwEtuL 50%, "
                        "TvAcQrbT9gBGpv3fEo 100%"),
              1);
    const std::string row = "GamesServiceScreen/Panel/List/";
    Script(
        "wait 2\n"
        "expect text GamesServiceScreen/Panel/Title Achievements\n"
        "expect text " +
        row +
        "Row01/Name \"The adventure begins\"\n"
        "expect text " +
        row +
        "Row01/Value Locked\n"
        "expect active " +
        row +
        "Row01/Mark false\n"
        "expect text " +
        row +
        "Row02/Value 50%\n"
        "expect text " +
        row +
        "Row03/Name \"First step\"\n"
        "expect text " +
        row +
        "Row03/Value Unlocked\n"
        "expect active " +
        row +
        "Row03/Mark true\n"
        "expect text " +
        row +
        "Row20/Name \"Talented\"\n"
        "expect visible " +
        row + "Row20/Name true\n");
    // Twenty rows in all: a row for every configured achievement, whether or not progress was
    // reported.
    EXPECT_EQ(Find(row + "Row21"), nullptr);
    // y grows upwards, so the title's lower edge is its `min.y` and the button's upper edge its
    // `Max().y`. The first row must end below the one and the last row begin above the other.
    const float titleBottom = Laid("GamesServiceScreen/Panel/Title").min.y;
    const float closeTop = Laid("GamesServiceScreen/Panel/Close").Max().y;
    EXPECT_LE(Laid(row + "Row01").Max().y, titleBottom);
    EXPECT_GE(Laid(row + "Row20").min.y, closeTop);
    Script("press GamesServiceScreen/Panel/Close\nwait 1\n");
    EXPECT_EQ(Find("GamesServiceScreen"), nullptr);
  }
}

TEST_F(ServiceScreens, TheLeaderboardScreenShowsTheStoredScoresAndCloses) {
  Start({});
  Frames(1);
  games().ShowLeaderboardUI();
  // With no scores the list has one row that says so; after the report below, the score takes that
  // first row and no second one is left.
  Script(
      "wait 2\n"
      "expect text GamesServiceScreen/Panel/Title Leaderboard\n"
      "expect text GamesServiceScreen/Panel/List/Row01/Name \"No scores yet\"\n"
      "press GamesServiceScreen/Panel/Close\nwait 1\n");
  EXPECT_EQ(Find("GamesServiceScreen"), nullptr);

  games().ReportScore(7, "TvLbqjgqEjuyGGHKjp", {});  // leaderboard_chapter_level_completed
  Frames(1);
  games().ShowLeaderboardUI();
  EXPECT_EQ(LinesWith("games service: leaderboard: TvLbqjgqEjuyGGHKjp 7"), 1);
  Script(
      "wait 2\n"
      "expect text GamesServiceScreen/Panel/List/Row01/Name \"Chapter level completed\"\n"
      "expect text GamesServiceScreen/Panel/List/Row01/Value 7\n"
      "expect active GamesServiceScreen/Panel/List/Row01/Mark false\n");
  EXPECT_EQ(Find("GamesServiceScreen/Panel/List/Row02"), nullptr);
  // Opening the other screen replaces this one.
  games().ShowAchievementsUI();
  Frames(2);
  // Counted over the roots, because `Find` returns a single object and would not show a second
  // screen of the same name.
  int screens = 0;
  for (Object* root : runtime().GetWorld().Roots()) {
    screens += root->GetName() == "GamesServiceScreen" ? 1 : 0;
  }
  EXPECT_EQ(screens, 1);
}

TEST_F(ServiceScreens, SignedOutTheScreensDoNotOpen) {
  // Both requests are refused with a line in the log, so the test can tell a refusal from a call
  // that did nothing.
  Start({"games.signedIn=false"});
  games().ShowAchievementsUI();
  games().ShowLeaderboardUI();
  Frames(2);
  EXPECT_EQ(Find("GamesServiceScreen"), nullptr);
  EXPECT_EQ(LinesWith("games service: achievements: not signed in"), 1);
  EXPECT_EQ(LinesWith("games service: leaderboard: not signed in"), 1);
}

// Where the drawn screen has which colour: the screenshot against the laid rectangles.
TEST_F(ServiceScreens, TheVideoOverlayIsDrawnOverTheGame) {
  Start({"ads.videoSeconds=30"}, true);
  // Kept in the build tree to be looked at.
  const std::string shots = std::string(TOVEL_BINARY_DIR) + "/service-screens";
  fs::create_directories(shots);
  std::string error;
  Picture gallery;
  // Taken before the video is shown, as the undimmed picture to compare with.
  ASSERT_TRUE(session->CaptureNow(folder.Path("gallery.png"), error)) << error;
  ASSERT_TRUE(ReadPng(folder.Path("gallery.png"), gallery));

  ads().ShowRewardedVideo("DefaultRewardedVideo");
  Frames(3);
  ASSERT_NE(Find("AdVideo/Card/Close"), nullptr);
  const std::string videoShot = shots + "/ad-video.png";
  ASSERT_TRUE(session->CaptureNow(videoShot, error)) << error;
  Picture video;
  ASSERT_TRUE(ReadPng(videoShot, video));
  // Layout y grows upwards and picture rows count downwards: y = 20 in a picture 1920 high is row
  // 1920 - 1 - 20 = 1899. Laid rectangles are used as pixels without scaling, which suits this
  // 1080 x 1920 screen.
  auto at = [](const Picture& p, float x, float y) {
    return p.At(static_cast<int>(x), p.height - 1 - static_cast<int>(y));
  };
  auto centre = [this](const std::string& path) {
    const CanvasRect& r = Laid(path);
    return Vec2(r.min.x + r.size.x / 2, r.min.y + r.size.y / 2);
  };
  // The backdrop dims the gallery at the screen's corner; the card, its screen and the close
  // button show their own colours.
  const Rgb before = at(gallery, 20, 20);
  const Rgb dimmed = at(video, 20, 20);
  // The sum of the three channels has to fall below half, so a backdrop that is merely a little
  // darker does not pass.
  EXPECT_LT(dimmed.r + dimmed.g + dimmed.b, (before.r + before.g + before.b) / 2);
  const Vec2 close = centre("AdVideo/Card/Close");
  const Rgb button = at(video, close.x - 140, close.y);
  // A tolerance of 12 either way: red may lie from 49 to 73 around 0x3d, which is 61.
  EXPECT_NEAR(button.r, 0x3d, 12);
  EXPECT_NEAR(button.b, 0x5c, 12);
  const CanvasRect& sky = Laid("AdVideo/Card/Screen");
  const Rgb skyPixel = at(video, sky.min.x + 10, sky.Max().y - 10);
  EXPECT_NEAR(skyPixel.r, 0x7f, 12);
  EXPECT_NEAR(skyPixel.b, 0xd9, 12);
  Script("press AdVideo/Card/Close\nwait 2\n");
  EXPECT_EQ(Find("AdVideo"), nullptr);
}

TEST_F(ServiceScreens, TheAchievementsScreenIsDrawnWholeOnA916AndA921Screen) {
  for (glm::ivec2 screen : {glm::ivec2(1080, 1920), glm::ivec2(1080, 2520)}) {
    const std::string name = fmt::format("achievements-{}x{}", screen.x, screen.y);
    SCOPED_TRACE(name);
    session.reset();
    // The session starts at the size under test, so the picture taken has that size too.
    Start({}, true, kContent, screen);
    games().ReportProgress("TvAcQrbT9gBGpv3fEo", 100, {});  // achievement_first_step
    Frames(1);
    games().ShowAchievementsUI();
    Frames(3);
    const std::string shot = std::string(TOVEL_BINARY_DIR) + "/service-screens/" + name + ".png";
    fs::create_directories(fs::path(shot).parent_path());
    std::string error;
    ASSERT_TRUE(session->CaptureNow(shot, error)) << error;
    Picture list;
    ASSERT_TRUE(ReadPng(shot, list));
    ASSERT_EQ(list.height, screen.y);
    // Screen pixels of a rectangle laid in canvas units.
    const float scale =
        runtime().GetWorld().Find("GamesServiceScreen")->GetComponent<Canvas>()->ScaleFactor();
    // Takes columns from one rectangle and rows from another, so the place of a mark can be
    // examined on a row whose own mark is switched off. Canvas units are scaled to pixels first,
    // and y is turned over as the picture counts from the top.
    auto count = [&](const CanvasRect& columns, const CanvasRect& rows, auto&& test) {
      int n = 0;
      for (int y = static_cast<int>(rows.min.y * scale); y < static_cast<int>(rows.Max().y * scale);
           ++y) {
        for (int x = static_cast<int>(columns.min.x * scale);
             x < static_cast<int>(columns.Max().x * scale); ++x) {
          n += test(list.At(x, list.height - 1 - y)) ? 1 : 0;
        }
      }
      return n;
    };
    // Rough tests of colour, by difference and by darkness, so that smoothed edges do not matter;
    // the counts below ask for enough pixels to rule out a stray few.
    auto teal = [](Rgb c) { return c.g > c.r + 60; };
    auto ink = [](Rgb c) { return c.r < 0x80 && c.g < 0x80; };
    // The tick on the unlocked row only (a locked row's mark is off: its place is read as the
    // unlocked mark's columns on that row), and the last row's name drawn above the button.
    const std::string rows = "GamesServiceScreen/Panel/List/";
    const CanvasRect mark = Laid(rows + "Row03/Mark");
    EXPECT_GT(count(mark, Laid(rows + "Row03"), teal), 100);
    // The same columns on a locked row must hold no teal pixel at all.
    EXPECT_EQ(count(mark, Laid(rows + "Row01"), teal), 0);
    const CanvasRect last = Laid(rows + "Row20/Name");
    // Finding the name as laid is not enough: dark pixels in its rectangle show that it is really
    // drawn and not covered.
    EXPECT_GT(count(last, last, ink), 200);
  }
}

TEST(ServiceNames, AKeyReadsAsAName) {
  struct Case {
    const char* key;
    const char* name;
  };
  // The first word of a key is its kind and is dropped, the other underscores become spaces and
  // the first letter a capital. A key without an underscore has no kind to drop, so `plain` keeps
  // its one word.
  const Case cases[] = {{"achievement_first_step", "First step"},
                        {"leaderboard_chapter_level_completed", "Chapter level completed"},
                        {"plain", "Plain"}};
  for (const Case& c : cases) EXPECT_EQ(GamesServiceScreen::ReadableName(c.key), c.name) << c.key;
}

}  // namespace
}  // namespace tovel::testing
