// The browser test's probe on the real first level: the touches it plans for a drag and a
// double tap, fed back as a browser would send them, really move and turn the blocks, and its
// checks answer what the game shows; lines it cannot answer say why.

#include "platform/web/WebProbe.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/GameTypes.h"
#include "platform/app/GameSession.h"
#include "platform/app/ScriptExtensions.h"
#include "platform/core/Registry.h"
#include "platform/core/Runtime.h"
#include "platform/store/MemoryPreferenceStore.h"
#include "support/TempFolder.h"

namespace tovel::testing {
namespace {

using nlohmann::json;

class WebProbeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterAllTypes(_registry);
    RegisterGameScriptCommands(_extensions);
    GameSessionOptions start;
    std::string error;
    ASSERT_TRUE(
        ChooseStartScene(std::string(TOVEL_SOURCE_DIR) + "/content", "Level0101", start, error))
        << error;
    start.dataDir = _folder.Path();
    start.console = nullptr;
    start.screen = {1080, 1920};
    start.startGame = StartGame;
    start.backends.preferences = [](const BackendContext&) {
      return std::make_unique<MemoryPreferenceStore>();
    };
    _session = std::make_unique<GameSession>(_registry);
    ASSERT_TRUE(_session->Start(std::move(start), error)) << error;
    _probe =
        std::make_unique<WebProbe>(_session->GetRuntime(), _session->Preferences(), &_extensions);
    // The level's cover lifts and its tutorial is read to the end, as a player would.
    ASSERT_TRUE(WaitFor("active HUD/StartFader/Blocker false", 240));
    for (int i = 0; i < 5; ++i) {  // the sample level's five lines
      Play(Ask("press HUD/Tutorial/Next"));
      Frames(30);
    }
    ASSERT_TRUE(WaitFor("state HUD Tutorial.Hidden", 120));
  }

  json Ask(const std::string& line) { return json::parse(_probe->Ask(line)); }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) _session->Tick(1.0 / 60.0);
  }
  bool WaitFor(const std::string& check, int frames) {
    for (int i = 0; i < frames; ++i) {
      if (Ask("expect " + check)["ok"] == true) return true;
      Frames(1);
    }
    return false;
  }
  // The planned touches one a frame, as the browser's events arrive; a finger left down rests
  // and lifts.
  void Play(const json& answer) {
    ASSERT_EQ(answer["ok"], true) << answer.dump();
    Input& input = _session->GetRuntime().GetInput();
    glm::vec2 last{0.0f};
    std::string kind;
    for (const json& e : answer["events"]) {
      last = {e["x"].get<float>(), e["y"].get<float>()};
      kind = e["type"].get<std::string>();
      const int finger = e["finger"].get<int>();
      input.Push(kind == "down"   ? InputEvent::TouchDown(finger, last)
                 : kind == "move" ? InputEvent::TouchMove(finger, last)
                                  : InputEvent::TouchUp(finger, last));
      Frames(1);
    }
    if (kind == "down" || kind == "move") {
      Frames(20);
      input.Push(InputEvent::TouchUp(0, last));
      Frames(1);
    }
  }

  TempFolder _folder;
  Registry _registry;
  ScriptExtensions _extensions;
  std::unique_ptr<GameSession> _session;
  std::unique_ptr<WebProbe> _probe;
};

TEST_F(WebProbeTest, ItsDragAndDoubleTapPlansMoveAndTurnTheBlocks) {
  const json drag = Ask("drag Long +x");
  ASSERT_EQ(drag["ok"], true) << drag.dump();
  ASSERT_GE(drag["events"].size(), 2u);
  EXPECT_EQ(drag["events"][0]["type"], "down");
  EXPECT_EQ(drag["events"].back()["type"], "move");
  // The finger leaves the block for where it stands one cell on: camera yaw 180 puts +x to the
  // screen's left.
  EXPECT_LT(drag["events"].back()["x"].get<float>(), drag["events"][0]["x"].get<float>() - 50);
  Play(drag);
  ASSERT_TRUE(WaitFor("moves 1", 60));
  EXPECT_EQ(Ask("expect block Long 1 0 0 turns 0")["ok"], true);

  const json turn = Ask("double-tap Long");
  ASSERT_EQ(turn["events"].size(), 4u) << turn.dump();
  Play(turn);
  EXPECT_TRUE(WaitFor("turns Long 1", 90));
  EXPECT_TRUE(WaitFor("moves 2", 30));
}

TEST_F(WebProbeTest, ItsChecksAnswerWhatTheGameHoldsAndSayWhatWasFound) {
  const json moves = Ask("expect moves 3");
  EXPECT_EQ(moves["ok"], false);
  EXPECT_FALSE(moves["found"].get<std::string>().empty());
  EXPECT_EQ(Ask("expect active HUD/StartFader/Blocker false")["ok"], true);
  const json active = Ask("expect active HUD/StartFader/Blocker true");
  EXPECT_EQ(active["found"], "inactive");
  EXPECT_EQ(Ask("expect pref ProbeKey absent")["ok"], true);
  _session->Preferences()->SetInt("ProbeKey", 1);
  EXPECT_EQ(Ask("expect pref ProbeKey 1")["ok"], true);
  EXPECT_EQ(Ask("expect pref ProbeKey 2")["found"], "1");
  EXPECT_EQ(Ask("expect pref ProbeKey absent")["found"], "1");
  EXPECT_EQ(Ask("expect game-state play")["ok"], true);
}

TEST_F(WebProbeTest, LinesItCannotAnswerSayWhy) {
  const std::pair<const char*, const char*> cases[] = {
      {"drag Nowhere +x", "found"},          // no such object
      {"frobnicate", "error"},               // not the language
      {"wait 1s", "error"},                  // not a gesture or a check
      {"tap Long\ntap Long", "error"},       // one command only
      {"expect log \"anything\"", "found"},  // a check the probe does not keep
  };
  for (const auto& [line, member] : cases) {
    const json answer = Ask(line);
    EXPECT_EQ(answer["ok"], false) << line;
    ASSERT_TRUE(answer.contains(member)) << line << ": " << answer.dump();
    EXPECT_FALSE(answer[member].get<std::string>().empty()) << line;
  }
}

}  // namespace
}  // namespace tovel::testing
