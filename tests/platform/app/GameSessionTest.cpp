// The session around the runtime: its backends come from the factories it is given and go in
// the right order, Tick runs one frame of a windowed program (events in, F3 and F12, presenting,
// the first content error shown once), and captures are written at the end of a frame, drawn
// for it where nothing else draws.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>

#include "platform/app/EngineTypes.h"
#include "platform/app/GameSession.h"
#include "platform/app/NativeBackends.h"
#include "platform/app/WindowBackend.h"
#include "platform/core/ContentError.h"
#include "platform/core/Object.h"
#include "platform/core/Registry.h"
#include "platform/core/Runtime.h"
#include "platform/render/RenderBackend.h"
#include "platform/store/MemoryPreferenceStore.h"
#include "platform/store/SqlitePreferenceStore.h"
#include "platform/ui/Image.h"
#include "support/TempFolder.h"

namespace tovel::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// What the fakes saw, in order, shared so it outlives them.
struct Journal {
  // One list takes the lines of the window, the renderer and the render factory, so a test can
  // check the order between them as well as the counts.
  std::vector<std::string> lines;
  void Add(std::string line) { lines.push_back(std::move(line)); }
  // Compares whole lines, so "draw 40x80" is not counted when "draw 40x80 overlay" is asked for.
  int Count(const std::string& line) const {
    int n = 0;
    for (const std::string& l : lines) n += l == line;
    return n;
  }
};

class FakeWindow : public WindowBackend {
 public:
  explicit FakeWindow(Journal& journal) : _journal(journal) {}
  // The destructor still writes to the journal, so the journal has to outlive the session that
  // owns this window. The fixture holds it, and sessions are locals of the test bodies.
  ~FakeWindow() override { _journal.Add("window closed"); }
  void PumpEvents(const std::function<void(const InputEvent&)>& deliver) override {
    for (const InputEvent& e : queued) deliver(e);
    // Emptied once delivered, so a queued key or quit reaches one Tick and is not repeated in the
    // next.
    queued.clear();
  }
  // Differs on purpose from the 30 x 60 headless screen in Options, so a size seen in a test tells
  // which of the two was used.
  glm::ivec2 DrawableSize() const override { return {40, 80}; }
  bool Visible() const override { return visible; }
  void Present() override { _journal.Add("present"); }
  void SetTitle(const std::string& title) override { _journal.Add("title " + title); }
  void ShowMessage(const std::string& title, const std::string& text) override {
    _journal.Add("message " + title + ": " + text);
  }

  std::vector<InputEvent> queued;
  bool visible = true;

 private:
  Journal& _journal;
};

class FakeRender : public RenderBackend {
 public:
  FakeRender(Journal& journal, std::size_t& uiQuads) : _journal(journal), _uiQuads(uiQuads) {}
  ~FakeRender() override { _journal.Add("render closed"); }
  void Draw(const DrawList& list) override {
    // Four vertices make a quad, so 4 vertices count as 1. The number is overwritten by each Draw,
    // not added up.
    _uiQuads = list.uiVertices.size() / 4;
    _journal.Add(fmt::format("draw {}x{}{}", list.screenSize.x, list.screenSize.y,
                             list.debugOverlay ? " overlay" : ""));
  }
  bool Capture(const std::string& path, std::string&) override {
    // Keeps the file name only, because the temporary folder in front of it is not a fixed text a
    // test could expect.
    _journal.Add("capture " + std::filesystem::path(path).filename().string());
    return true;
  }

 private:
  Journal& _journal;
  std::size_t& _uiQuads;
};

// Reports itself as bad content in its first frame.
class Faulty : public Component {
 public:
  // These two strings, with the object's and the type's names, become the end of the expected
  // message: "Thing: Faulty._part: not set".
  void Start() override { ReportContentError(*this, "_part", "not set"); }
};

// Writes a preference as it is destroyed, as a screen that keeps its state on the way out would.
class WritesOnDestroy : public Component {
 public:
  void OnDestroy() override {
    // Reaches the store through the current runtime, so both must still be there while objects are
    // being destroyed.
    Runtime::Current()->Services().preferences->SetInt("written.on.destroy", 7);
  }
};

// The game's exit control, pressed in the second frame.
class QuitsInSecondFrame : public Component {
 public:
  void Update() override {
    // The count goes up before the comparison: 1 in the first Update, 2 in the second. The
    // equality makes the request once, not in every later frame.
    if (++frames == 2) Runtime::Current()->RequestQuit();
  }
  int frames = 0;
};

class GameSessionTest : public ::testing::Test {
 protected:
  GameSessionTest() {
    // The scene files below name components by their registered strings, so the types have to be
    // in the registry before a session loads a scene.
    RegisterEngineTypes(registry);
    registry.Register<Faulty>("Faulty");
    registry.Register<WritesOnDestroy>("WritesOnDestroy");
    registry.Register<QuitsInSecondFrame>("QuitsInSecondFrame");
    content.Write("build.json", R"({"scenes": ["Plain", "Bad", "Keeper", "Menu", "Quitter"]})");
    content.Write(
        "scenes/Quitter.json",
        R"({"objects": [{"name": "Quitter", "components": [{"type": "QuitsInSecondFrame"}]}]})");
    content.Write(
        "scenes/Keeper.json",
        R"({"objects": [{"name": "Keeper", "components": [{"type": "WritesOnDestroy"}]}]})");
    // Anchors and pivot at [1, 1] put Corner at the canvas's far corner, so its position gives the
    // canvas size.
    content.Write("scenes/Menu.json", R"({"objects": [{"name": "Menu",
      "components": [{"type": "Canvas"}, {"type": "CanvasScaler"}],
      "children": [{"name": "Corner", "components": [{"type": "UiRect", "fields": {
        "_anchorMin": [1, 1], "_anchorMax": [1, 1], "_pivot": [1, 1]}}]}]}]})");
    content.Write("scenes/Plain.json", R"({"objects": [{"name": "Thing"}]})");
    content.Write("scenes/Bad.json", R"({"objects": [
      {"name": "Thing", "components": [{"type": "Faulty"}]},
      {"name": "Eye", "components": [{"type": "Camera", "fields": {"_isMain": true}}]}]})");
  }

  // Builds options that run a session on the fakes. The factories capture the fixture and write to
  // its journal, so the options and whatever they make are usable only while the fixture lives. A
  // test may replace single factories before it calls Start.
  GameSessionOptions Options(const std::string& scene, bool window) {
    GameSessionOptions options;
    options.contentRoot = content.Path();
    // EXPECT and not ASSERT, since a fatal assertion needs a function that returns void.
    EXPECT_TRUE(BuildList::Read(content.Path(), options.buildList, error));
    options.scene = scene;
    options.dataDir = data.Path();
    options.console = nullptr;
    options.screen = {30, 60};
    // Without a window factory the session runs headless and takes its size from options.screen.
    if (window) {
      options.backends.window = [this](std::string&) {
        auto made = std::make_unique<FakeWindow>(journal);
        // Ownership goes to the session with the return. The raw pointer lets a test queue events
        // and hide the window, and it dangles once that session is destroyed.
        this->window = made.get();
        return made;
      };
    }
    options.backends.render = [this](glm::ivec2 size, std::string&) {
      journal.Add(fmt::format("render made for {}x{}", size.x, size.y));
      return std::make_unique<FakeRender>(journal, uiQuads);
    };
    // Preferences stay in memory by default; the test that reads them back from disk swaps this
    // factory.
    options.backends.preferences = [](const BackendContext&) {
      return std::make_unique<MemoryPreferenceStore>();
    };
    return options;
  }

  Registry registry;
  TempFolder content, data;
  Journal journal;
  std::size_t uiQuads = 0;  // in the last list drawn
  FakeWindow* window = nullptr;
  std::string error;
};

TEST_F(GameSessionTest, AWindowedTickPumpsRunsPresentsAndShowsTheFirstContentErrorOnce) {
  {
    // The inner scope destroys the session before the closing order is checked, while the journal
    // lives on in the fixture.
    GameSession session(registry);
    ASSERT_TRUE(session.Start(Options("Bad", true), error)) << error;
    ASSERT_NE(session.Preferences(), nullptr);
    // Start makes the renderer at the window's size and draws nothing yet.
    EXPECT_THAT(journal.lines, ElementsAre("render made for 40x80"));

    // F3 is both the overlay switch and a key the game can read, so the test checks both effects;
    // Space is an ordinary key beside it.
    window->queued = {InputEvent::KeyDown(Key::F3), InputEvent::KeyDown(Key::Space)};
    ASSERT_TRUE(session.Tick(1.0 / 60.0));
    EXPECT_EQ(session.GetRuntime().GetInput().ScreenSize(), glm::ivec2(40, 80))
        << "the window's size, not the headless screen";
    EXPECT_TRUE(session.GetRuntime().GetInput().GetKey(Key::F3)) << "F3 reaches the game too";
    EXPECT_TRUE(session.GetRuntime().GetInput().GetKey(Key::Space));
    // With the tick above these make four visible frames, the 4 draws and 4 presents counted
    // below. The hidden tick and the quitting tick add none.
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(session.Tick(1.0 / 60.0));
    window->visible = false;
    ASSERT_TRUE(session.Tick(1.0 / 60.0));
    window->queued = {InputEvent::Quit()};
    EXPECT_FALSE(session.Tick(1.0 / 60.0));

    const std::string line = "content error: content/scenes/Bad.json: Thing: Faulty._part: not set";
    // The error is reported in the first frame and several ticks follow, so a count of 1 shows
    // that the title and the message are not repeated.
    EXPECT_EQ(journal.Count("title Tovel - " + line), 1);
    EXPECT_EQ(journal.Count("message Tovel: " + line), 1);
    EXPECT_EQ(journal.Count("draw 40x80 overlay"), 4) << "drawn while visible, overlay on";
    EXPECT_EQ(journal.Count("present"), 4);
  }
  // The renderer goes while the window (and its context) is still there.
  ASSERT_GE(journal.lines.size(), 2u);
  // Only the last two lines matter here; the frames' own lines come before them.
  EXPECT_THAT(std::vector<std::string>(journal.lines.end() - 2, journal.lines.end()),
              ElementsAre("render closed", "window closed"));
}

TEST_F(GameSessionTest, AQuitTheGameAsksForEndsTheRunAfterThatFrame) {
  GameSession session(registry);
  ASSERT_TRUE(session.Start(Options("Quitter", true), error)) << error;
  EXPECT_TRUE(session.Tick(1.0 / 60.0));
  // The request is made inside this tick's Update, and this same Tick already returns false.
  EXPECT_FALSE(session.Tick(1.0 / 60.0));
  EXPECT_EQ(journal.Count("present"), 2) << "the frame it was asked in is finished and shown";
}

TEST_F(GameSessionTest, CapturesAreWrittenAtTheEndOfTheFrameAfterItIsDrawn) {
  GameSession session(registry);
  ASSERT_TRUE(session.Start(Options("Plain", false), error)) << error;
  ASSERT_TRUE(session.Tick(1.0 / 60.0));
  // The factory's line is the only one after a full tick, so a headless frame costs no draw.
  EXPECT_THAT(journal.lines, ElementsAre("render made for 30x60"))
      << "without a window nothing is drawn for nobody";

  std::vector<std::string> done;
  // The callback holds a reference to done, and it has run by the time the next Tick returns.
  session.RequestCapture(data.Path("a.png"), [&](bool ok, const std::string&) {
    done.push_back(ok ? "a written" : "a failed");
  });
  ASSERT_TRUE(session.Tick(1.0 / 60.0));
  EXPECT_THAT(journal.lines, ElementsAre("render made for 30x60", "draw 30x60", "capture a.png"));
  EXPECT_THAT(done, ElementsAre("a written"));
  ASSERT_TRUE(session.Tick(1.0 / 60.0));
  EXPECT_EQ(journal.lines.size(), 3u) << "a capture is written once";

  // Draws and writes at once, with no Tick in between, which adds exactly one draw line and one
  // capture line.
  ASSERT_TRUE(session.CaptureNow(data.Path("b.png"), error));
  EXPECT_THAT(journal.lines, ElementsAre("render made for 30x60", "draw 30x60", "capture a.png",
                                         "draw 30x60", "capture b.png"));
}

// A windowed program's F12 writes a screenshot into the data folder at the end of that frame,
// and says where in the log.
TEST_F(GameSessionTest, F12SavesAScreenshotIntoTheDataFolder) {
  GameSession session(registry);
  ASSERT_TRUE(session.Start(Options("Plain", true), error)) << error;
  std::vector<std::string> log;
  // Added after Start, so the list holds what the tick logs and the size check below is not upset
  // by earlier lines.
  session.GetRuntime().GetLog().AddSink([&](std::string_view line) { log.emplace_back(line); });
  window->queued = {InputEvent::KeyDown(Key::F12)};
  ASSERT_TRUE(session.Tick(1.0 / 60.0));
  // The four lines are the renderer being made, the draw, the capture and the present. With a
  // window the capture shares the frame's own draw, so there is no second draw line.
  ASSERT_EQ(journal.lines.size(), 4u);
  EXPECT_EQ(journal.lines[1], "draw 40x80");
  EXPECT_THAT(journal.lines[2], ::testing::StartsWith("capture screenshot-"));
  EXPECT_EQ(journal.lines[3], "present") << "captured before the swap";
  ASSERT_EQ(log.size(), 1u);
  EXPECT_THAT(log[0], HasSubstr("screenshot: " + data.Path() + "/screenshot-"));
}

TEST_F(GameSessionTest, ABackendThatCannotBeMadeStopsTheStartWithItsMessage) {
  struct Case {
    const char* what;
    // Replaces one factory with one that fills in the error and returns null; the rest of the
    // options stay valid, so the failure can come from nowhere else.
    std::function<void(Backends&)> breakIt;
    const char* message;
  };
  const Case cases[] = {
      {"no window",
       [](Backends& b) {
         b.window = [](std::string& e) -> std::unique_ptr<WindowBackend> {
           e = "no display";
           return nullptr;
         };
       },
       "no display"},
      {"no renderer",
       [](Backends& b) {
         b.render = [](glm::ivec2, std::string& e) -> std::unique_ptr<RenderBackend> {
           e = "no GL";
           return nullptr;
         };
       },
       "no GL"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameSessionOptions options = Options("Plain", true);
    c.breakIt(options.backends);
    GameSession session(registry);
    // Cleared for each case, or the message left by the previous case could stand in for a missing
    // one.
    error.clear();
    EXPECT_FALSE(session.Start(std::move(options), error));
    EXPECT_EQ(error, c.message);
  }
  // A store that cannot be had is no reason to stop: the run goes on without saving.
  GameSessionOptions options = Options("Plain", false);
  // This factory returns null. Start still succeeds, and both the session and the runtime's
  // services then hand out a null store, which callers have to expect.
  options.backends.preferences = [](const BackendContext&) {
    return std::unique_ptr<PreferenceStore>();
  };
  GameSession session(registry);
  ASSERT_TRUE(session.Start(std::move(options), error)) << error;
  EXPECT_EQ(session.Preferences(), nullptr);
  EXPECT_EQ(session.GetRuntime().Services().preferences, nullptr);
}

// The run ends with the objects' destroy hooks, and the save comes after them.
TEST_F(GameSessionTest, TheUiIsLaidOutForTheSessionsScreenBeforeUpdate) {
  GameSession session(registry);
  ASSERT_TRUE(session.Start(Options("Menu", false), error)) << error;
  ASSERT_TRUE(session.Tick(1.0 / 60.0));
  Object* corner = session.GetRuntime().GetWorld().Find("Corner");
  ASSERT_NE(corner, nullptr);
  // A 30 x 60 screen matched by width is 1080 x 2160 canvas units.
  EXPECT_NEAR(corner->GetTransform().Position().x, 1080, 1e-2f);
  // The width fixes the scale at 1080 / 30 = 36 units per pixel, so the height comes to 60 * 36 =
  // 2160.
  EXPECT_NEAR(corner->GetTransform().Position().y, 2160, 1e-2f);
  session.Stop();
}

TEST_F(GameSessionTest, TheDrawnListHoldsTheUi) {
  GameSession session(registry);
  ASSERT_TRUE(session.Start(Options("Menu", false), error)) << error;
  // Without a window a frame is drawn only for a capture.
  session.RequestCapture(data.Path("a.png"), nullptr);
  ASSERT_TRUE(session.Tick(1.0 / 60.0));
  // A canvas and a bare rectangle give no vertices; it takes a component that draws, such as the
  // Image added below.
  EXPECT_EQ(uiQuads, 0u);
  Object* corner = session.GetRuntime().GetWorld().Find("Corner");
  ASSERT_NE(corner, nullptr);
  corner->AddComponent<Image>();  // a flat white quad over the corner's rectangle
  // The first request was used up by the frame before, so this frame needs its own to be drawn at
  // all.
  session.RequestCapture(data.Path("b.png"), nullptr);
  ASSERT_TRUE(session.Tick(1.0 / 60.0));
  EXPECT_EQ(uiQuads, 1u);
  session.Stop();
}

TEST_F(GameSessionTest, StoppingSavesWhatTheDestroyHooksWrote) {
  GameSessionOptions options = Options("Keeper", false);
  // Replaces the in-memory store that Options set, so that the values end up in the data folder.
  UseDesktopStores(options.backends);
  {
    // The session is gone before the store is opened again below, so the value can only come from
    // what was saved.
    GameSession session(registry);
    ASSERT_TRUE(session.Start(std::move(options), error)) << error;
    ASSERT_TRUE(session.Tick(1.0 / 60.0));
    session.Stop();
  }
  Log log;
  std::unique_ptr<SqlitePreferenceStore> store =
      SqlitePreferenceStore::OpenInFolder(data.Path(), log);
  ASSERT_NE(store, nullptr);
  // The fallback of -1 tells a value that was never saved from the 7 the hook wrote.
  EXPECT_EQ(store->GetInt("written.on.destroy", -1), 7);
}

}  // namespace
}  // namespace tovel::testing
