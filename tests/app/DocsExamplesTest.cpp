// The examples in docs/ run as written. A fenced block right after `<!-- example: commands -->`
// is command lines, each run from the source tree (`build/ci/tovel` being the program under
// test) and expected to exit 0; one after `<!-- example: script SCENE -->` is an input script,
// played on SCENE of the shipped content and expected to pass.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gmock/gmock.h>

#include "support/Program.h"
#include "support/TempFolder.h"

namespace {

struct Example {
  std::string where;  // docs/FILE.md:LINE
  std::string scene;  // empty for command lines
  std::string body;
};

// The marked blocks of one Markdown file.
std::vector<Example> ExamplesIn(const std::filesystem::path& file, const std::string& name) {
  std::ifstream in(file);
  std::vector<Example> found;
  std::string line;
  std::string marker;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (line.rfind("<!-- example: ", 0) == 0) {
      marker = line.substr(14, line.find(" -->") - 14);
      continue;
    }
    if (marker.empty()) continue;
    if (line != "```") {
      ADD_FAILURE() << name << ":" << number << ": an example marker not right before a block";
      marker.clear();
      continue;
    }
    Example example{fmt::format("{}:{}", name, number), "", ""};
    if (marker.rfind("script ", 0) == 0) {
      example.scene = marker.substr(7);
    } else if (marker != "commands") {
      ADD_FAILURE() << example.where << ": unknown example marker \"" << marker << "\"";
    }
    while (std::getline(in, line) && line != "```") {
      ++number;
      example.body += line + "\n";
    }
    ++number;
    found.push_back(example);
    marker.clear();
  }
  return found;
}

// Command lines with their `\` continuations joined.
std::vector<std::string> CommandLines(const std::string& body) {
  std::vector<std::string> commands;
  std::istringstream lines(body);
  std::string line;
  std::string command;
  while (std::getline(lines, line)) {
    const bool continues = !line.empty() && line.back() == '\\';
    command += continues ? line.substr(0, line.size() - 1) : line;
    if (continues) continue;
    if (!command.empty()) commands.push_back(command);
    command.clear();
  }
  return commands;
}

TEST(DocsExamples, EveryMarkedExampleRunsAsWritten) {
  namespace fs = std::filesystem;
  const fs::path source = TOVEL_SOURCE_DIR;
  std::vector<Example> examples;
  for (const fs::path& file : {source / "README.md", source / "docs"}) {
    std::vector<fs::path> pages;
    if (fs::is_directory(file)) {
      for (const auto& entry : fs::directory_iterator(file)) {
        if (entry.path().extension() == ".md") pages.push_back(entry.path());
      }
    } else {
      pages.push_back(file);
    }
    for (const fs::path& page : pages) {
      for (Example& e : ExamplesIn(page, fs::relative(page, source).string())) {
        examples.push_back(e);
      }
    }
  }
  ASSERT_FALSE(examples.empty()) << "no example markers found in docs/";

  tovel::testing::TempFolder scratch;
  const std::string program = "build/ci/tovel ";
  for (const Example& e : examples) {
    SCOPED_TRACE(e.where);
    if (!e.scene.empty()) {
      const std::string script = scratch.Path("example.script");
      std::ofstream(script) << e.body;
      const auto r =
          tovel::testing::RunTovel("run --scene " + e.scene + " --script " + script, "content");
      EXPECT_EQ(r.status, 0) << e.body << r.out;
      continue;
    }
    for (std::string command : CommandLines(e.body)) {
      // The docs name the CI build's program; the test runs the one it was built with.
      for (std::size_t at = command.find(program); at != std::string::npos;
           at = command.find(program, at)) {
        command.replace(at, program.size(), std::string(TOVEL_BINARY) + " ");
        at += std::string(TOVEL_BINARY).size();
      }
      const auto r = tovel::testing::RunShell(
          fmt::format("cd {} && env -u TOVEL_CONTENT_DIR {}", source.string(), command));
      EXPECT_EQ(r.status, 0) << command << "\n" << r.out;
    }
  }
}

}  // namespace
