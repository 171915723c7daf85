// A headless run of the real program in which a script presses a screen's share button: the
// button reaches the controller's ShareScreenshoot, the session's capture writes the picture, the
// share sheet records the intent and shows where everything went, and its close button is
// pressed from the script too.

#include <filesystem>
#include <fstream>
#include <string>

#include <gmock/gmock.h>
#include <nlohmann/json.hpp>

#include "support/Program.h"
#include "support/TempFolder.h"

namespace tovel::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

TEST(ShareRun, AScriptPressesTheShareButtonAndClosesTheMessage) {
  TempFolder content;
  const fs::path game = fs::path(TOVEL_SOURCE_DIR) / "content";
  for (const char* folder : {"config", "prefabs", "ui"}) {
    fs::create_directory_symlink(game / folder, content.Dir() / folder);
  }
  content.Write("build.json", R"({"scenes": ["Screen"]})");
  // The content guide's share button: a Button whose click calls ShareScreenshoot on the
  // screen's controller.
  content.Write("scenes/Screen.json", R"({"objects": [
    {"name": "Screen", "id": "menu", "components": [{"type": "MenuController"}]},
    {"name": "Canvas", "components": [{"type": "Canvas"}, {"type": "CanvasScaler"}], "children": [
      {"name": "Share", "components": [
        {"type": "UiRect", "fields": {"_anchoredPosition": [0, 300], "_sizeDelta": [300, 120],
                                      "_raycastTarget": true}},
        {"type": "Button", "fields": {"_onClick": [
          {"operation": "ShareScreenshoot", "target": {"ref": "menu"}}]}}]}]}]})");
  content.Write("share.script",
                "screen 540 960\n"
                "wait 2\n"
                "press Canvas/Share\n"
                "wait 1s\n"
                "expect log-contains \"share: image \"\n"
                "expect active ShareSaved/Card/Message true\n"
                "press ShareSaved/Card/Close\n"
                "wait 2\n");
  TempFolder data;
  const ProgramResult run = RunTovelWithContentAt(
      content.Path(), "run --headless --scene Screen --script " + content.Path("share.script") +
                          " --data-dir " + data.Path());
  EXPECT_EQ(run.status, 0) << run.out;
  const std::string image = data.Path("Tovel.png");
  EXPECT_THAT(run.out, HasSubstr("share: image " + image + ", text " + data.Path("Tovel.txt")));
  EXPECT_THAT(run.out, Not(HasSubstr("content error")));
  ASSERT_TRUE(fs::exists(image));
  std::ifstream intents(data.Path("share-intents.jsonl"));
  std::string line;
  ASSERT_TRUE(std::getline(intents, line));
  const nlohmann::json record = nlohmann::json::parse(line);
  EXPECT_EQ(record["stream"], "file://" + image);
  EXPECT_EQ(record["type"], "image/png");
  EXPECT_EQ(record["chooserTitle"], "");
  EXPECT_FALSE(std::getline(intents, line)) << "one press, one share";
}

}  // namespace
}  // namespace tovel::testing
