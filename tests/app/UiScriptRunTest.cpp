// The UI's script words in the headless program: a menu scene of canvases and rectangles, laid
// out by the run's own UI layout, pressed, dragged and checked from a script file.

#include <fstream>
#include <sstream>
#include <string>

#include <gmock/gmock.h>

#include "support/Program.h"
#include "support/TempFolder.h"

namespace {

using ::testing::HasSubstr;

// On a 540 x 960 screen a canvas unit is half a pixel: Play's centre is the pixel (270, 580),
// Back's (50, 25) under the Overlay target.
constexpr const char* kMenu = R"({"objects": [
  {"name": "Menu", "components": [{"type": "Canvas"}, {"type": "CanvasScaler"}], "children": [
    {"name": "Play", "components": [{"type": "UiRect", "fields": {
       "_anchoredPosition": [0, 200], "_sizeDelta": [400, 120], "_raycastTarget": true}}]},
    {"name": "Back", "components": [{"type": "UiRect", "fields": {
       "_anchorMin": [0, 0], "_anchorMax": [0, 0], "_pivot": [0, 0], "_sizeDelta": [200, 100],
       "_raycastTarget": true}}]},
    {"name": "Overlay", "components": [{"type": "UiRect", "fields": {
       "_anchorMin": [0, 0], "_anchorMax": [0, 0], "_pivot": [0, 0], "_sizeDelta": [400, 400],
       "_raycastTarget": true}}]},
    {"name": "Away", "components": [{"type": "UiRect", "fields": {
       "_anchorMin": [0, 0], "_anchorMax": [0, 0], "_anchoredPosition": [-300, 200]}}]}]}]})";

TEST(UiScriptRun, TheRunsUiIsPressedAndCheckedFromAScript) {
  tovel::testing::TempFolder folder;
  folder.Write("content/build.json", R"({"scenes": ["Menu"]})");
  folder.Write("content/scenes/Menu.json", kMenu);
  // Every run starts the games service, which reads its configuration.
  std::ifstream config(std::string(TOVEL_SOURCE_DIR) +
                       "/tests/app/content/config/games-service.json");
  std::stringstream text;
  text << config.rdbuf();
  folder.Write("content/config/games-service.json", text.str());
  const std::string setup = "screen 540 960\nwait 1\n";
  struct Case {
    const char* script;
    int status;
    const char* message;  // part of the output
  };
  const Case cases[] = {
      {"press Play\ndrag-ui Play 100 0 in 3\nexpect visible Play true\nexpect visible Away false",
       0, ""},
      {"expect visible Away true", 1,
       "ui.script:3: check failed: expect visible Away true: its rectangle, (-175, 75) to (-125, "
       "125) in pixels, is not on the screen (540 x 960)"},
      {"press Back", 1,
       "ui.script:3: check failed: press Back: the press at (50, 25) lands on Menu/Overlay "
       "instead"},
      {"expect text Play Go", 1, "ui.script:3: check failed: expect text Play Go: it has no Text"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.script);
    const std::string script = folder.Write("ui.script", setup + k.script + "\n");
    const tovel::testing::ProgramResult r = tovel::testing::RunTovelWithContentAt(
        folder.Path("content"), "run --scene Menu --script " + script);
    EXPECT_EQ(r.status, k.status) << r.out;
    EXPECT_THAT(r.out, HasSubstr(k.message));  // "" is in every output
  }
}

}  // namespace
