// A headless run of the real program in which a screen arms a scene that does not exist: the
// run goes on (exit 0) with the scene manager's one line, and a later load from the same screen
// still reaches the menu.

#include <filesystem>
#include <string>

#include <gmock/gmock.h>

#include "support/Program.h"
#include "support/TempFolder.h"

namespace tovel::testing {
namespace {

std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++n;
  }
  return n;
}

TEST(FailedLoadRun, AMissingTargetIsOneLineAndTheRunGoesOnToTheNextLoad) {
  TempFolder content;
  const std::filesystem::path game = std::filesystem::path(TOVEL_SOURCE_DIR) / "content";
  std::filesystem::create_directory_symlink(game / "config", content.Dir() / "config");
  content.Write("build.json", R"({"scenes": ["Screen", "MainMenu"]})");
  // The screen's own animation executes an armed load of "Nowhere" at 0.1 s, then arms and
  // executes "MainMenu" at 1 s.
  content.Write("anim/screen.json", R"({
    "clips": [{"name": "Run", "length": 2, "events": [
      {"time": 0.1, "operation": "ExcuteLoadScene"},
      {"time": 1, "operation": "LoadScene", "string": "MainMenu"},
      {"time": 1, "operation": "ExcuteLoadScene"}]}],
    "layers": [{"name": "Base Layer", "default": "Run", "states": [{"name": "Run", "clip": "Run"}]}]
  })");
  content.Write("scenes/Screen.json", R"({"objects": [{"name": "Screen", "components": [
    {"type": "MenuController", "fields": {"_sceneNameToLoad": "Nowhere", "_sceneLoadFlag": 1}},
    {"type": "Animator", "fields": {"_controller": "anim/screen.json"}}]}]})");
  content.Write("scenes/MainMenu.json",
                R"({"objects": [{"name": "Menu", "components": [{"type": "MenuController"}]}]})");
  TempFolder data;
  const ProgramResult run = RunTovelWithContentAt(
      content.Path(), "run --scene Screen --frames 120 --data-dir " + data.Path());
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(Count(run.out, "scene load failed"), 1u) << run.out;
  EXPECT_EQ(Count(run.out, "\"Nowhere\" is not in the build list"), 1u) << run.out;
  EXPECT_EQ(Count(run.out, "content error"), 0u) << run.out;
  // Both screens started their (absent) music: the menu was reached.
  EXPECT_EQ(Count(run.out, "bgm audio source: none"), 2u) << run.out;
}

}  // namespace
}  // namespace tovel::testing
