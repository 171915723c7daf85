// The desktop share sheet in a real session (the program's capture, share sheet, UI and scene
// manager, the null renderer): a share from a screen controller leaves the picture, its text and
// the recorded intent in the data folder, and the message saying where they went closes by its
// button or by itself.

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <nlohmann/json.hpp>

#include "app/GameTypes.h"
#include "level/GameValue.h"
#include "platform/app/GameSession.h"
#include "platform/app/NativeBackends.h"
#include "platform/core/Object.h"
#include "platform/core/Registry.h"
#include "platform/core/Runtime.h"
#include "platform/core/Transform.h"
#include "platform/core/World.h"
#include "platform/services/ShareSavedScreen.h"
#include "platform/ui/Text.h"
#include "scenes/MenuController.h"
#include "support/PlayScript.h"
#include "support/TempFolder.h"

namespace tovel::testing {
namespace {

namespace fs = std::filesystem;

// Runs a whole game session in process, in fixed steps of 1/60 s, and checks what a share leaves
// on disk, in the log and in the world. Start builds the session over a temporary data folder and
// attaches the controller the tests share from. FramesUntil then ticks until a share shows its
// effect, and the small helpers read the files, log lines and objects back. Start has to come
// first in a test, since session and menu are null until then.
const std::string kContent = std::string(TOVEL_SOURCE_DIR) + "/content";

// Binary mode keeps the carriage return and line feeds of a PNG signature untouched. A file that
// can't be opened reads as an empty string.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A missing file gives no records, while a blank or half-written line makes parse throw.
std::vector<nlohmann::json> JsonLines(const std::string& path) {
  std::vector<nlohmann::json> records;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) records.push_back(nlohmann::json::parse(line));
  return records;
}

class ShareSheet : public ::testing::Test {
 protected:
  ShareSheet() { RegisterAllTypes(registry); }
  // Members are destroyed in reverse order, so lines goes before session. Stopping here lets the
  // session shut down while the log sink can still write to lines.
  ~ShareSheet() override {
    if (session) session->Stop();
  }

  void Start() {
    GameSessionOptions start;
    std::string error;
    ASSERT_TRUE(ChooseStartScene(kContent, "UiGallery", start, error)) << error;
    start.dataDir = folder.Path();
    start.console = nullptr;
    start.startGame = StartGame;
    UseDesktopStores(start.backends);
    session = std::make_unique<GameSession>(registry);
    // Added before the session starts, so lines logged during start-up are kept too.
    session->GetRuntime().GetLog().AddSink(
        [this](std::string_view line) { lines.emplace_back(line); });
    ASSERT_TRUE(session->Start(std::move(start), error)) << error;
    Frames(2);
    // The world takes ownership of the controller; menu only borrows it.
    Object& object = runtime().GetWorld().CreateObject("Menu");
    menu = static_cast<MenuController*>(
        &runtime().GetWorld().AttachComponent(object, std::make_unique<MenuController>()));
    Frames(1);
  }
  Runtime& runtime() { return session->GetRuntime(); }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) session->Tick(1.0 / 60.0);
  }
  // Checks before each frame, so a condition that already holds costs no tick. It gives up after
  // 60000 frames, which is 1000 s of ticks and, with the sleeps, at least 30 s of real time. The
  // last call counts what the final frame did.
  bool FramesUntil(const std::function<bool()>& done) {
    for (int i = 0; i < 60000; ++i) {
      if (done()) return true;
      Frames(1);
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    return done();
  }
  // "ShareSaved/Card/Message" looks up the root "ShareSaved", then "Card/Message" below it. A path
  // without a slash names the root itself, and a missing step gives null.
  Object* Find(const std::string& path) {
    Object* root = runtime().GetWorld().Find(path.substr(0, path.find('/')));
    if (!root || path.find('/') == std::string::npos) return root;
    Transform* t = root->GetTransform().FindPath(path.substr(path.find('/') + 1));
    return t ? &t->GetObject() : nullptr;
  }
  // Counts instead of using Find, which returns one object and would not reveal a duplicate.
  int Roots(const std::string& name) {
    int n = 0;
    for (Object* root : runtime().GetWorld().Roots()) n += root->GetName() == name ? 1 : 0;
    return n;
  }
  int LinesWith(const std::string& text) const {
    int n = 0;
    for (const std::string& line : lines) n += line.find(text) != std::string::npos ? 1 : 0;
    return n;
  }
  std::string Intents() const { return folder.Path("share-intents.jsonl"); }

  Registry registry;
  TempFolder folder;
  std::unique_ptr<GameSession> session;
  std::vector<std::string> lines;
  MenuController* menu = nullptr;
};

TEST_F(ShareSheet, AShareLeavesThePictureItsTextAndTheIntentAndTellsThePlayerWhere) {
  Start();
  const std::string image = folder.Path("Tovel.png");
  const std::string text = folder.Path("Tovel.txt");
  menu->ShareScreenshoot();
  // The picture and text are read straight after this, so the test relies on both being written
  // before the intent.
  ASSERT_TRUE(FramesUntil([&] { return fs::exists(Intents()); }));
  EXPECT_EQ(ReadAll(image).substr(0, 8), "\x89PNG\r\n\x1a\n") << "the session's own capture";
  EXPECT_EQ(ReadAll(text), GameValue::shareMessage);
  const std::vector<nlohmann::json> records = JsonLines(Intents());
  ASSERT_EQ(records.size(), 1u);
  const nlohmann::json& r = records[0];
  EXPECT_EQ(r["action"], "android.intent.action.SEND");
  EXPECT_EQ(r["stream"], "file://" + image);
  EXPECT_EQ(r["type"], "image/png");
  EXPECT_EQ(r["text"], GameValue::shareMessage);
  EXPECT_EQ(r["chooserTitle"], "");
  EXPECT_EQ(r["image"], image);
  EXPECT_EQ(r["textFile"], text);
  EXPECT_EQ(LinesWith("share: image " + image + ", text " + text), 1);

  Frames(2);
  Object* message = Find("ShareSaved/Card/Message");
  ASSERT_NE(message, nullptr);
  EXPECT_TRUE(Find("ShareSaved")->IsPersistent());
  EXPECT_EQ(message->GetComponent<Text>()->GetText(),
            "Picture saved to\n" + image + "\nText saved to\n" + text);

  // A second share replaces the message rather than stacking another.
  menu->ShareScreenshotWithText("again");
  // The file exists since the first share, so its existence would prove nothing here; the second
  // record does.
  ASSERT_TRUE(FramesUntil([&] { return JsonLines(Intents()).size() == 2; }));
  Frames(2);
  EXPECT_EQ(Roots("ShareSaved"), 1);
  EXPECT_EQ(ReadAll(text), "again");

  const ScriptResult played = PlayScript(runtime(), "press ShareSaved/Card/Close\nwait 2\n");
  EXPECT_EQ(played.end, ScriptPlayer::Step::Kind::Finished) << played.error;
  EXPECT_EQ(Find("ShareSaved"), nullptr);
}

TEST_F(ShareSheet, TheMessageClosesByItselfAfterItsTimeoutOfUnscaledTime) {
  Start();
  menu->ShareScreenshoot();
  // Waits for the message, not the intents file, so that the time is read before another frame
  // runs.
  ASSERT_TRUE(FramesUntil([&] { return Find("ShareSaved") != nullptr; }));
  const float opened = Time::unscaledTime();
  runtime().SetSuspended(true);  // the game's clock stands; the message's does not
  ASSERT_TRUE(FramesUntil([&] { return Find("ShareSaved") == nullptr; }));
  // The wait alone would accept up to 1000 s of ticks, so the upper bound is what catches a
  // message that lingers.
  EXPECT_GE(Time::unscaledTime() - opened, 5.9f);
  EXPECT_LT(Time::unscaledTime() - opened, 30.0f);
}

}  // namespace
}  // namespace tovel::testing
