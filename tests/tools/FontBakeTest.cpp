// tovel-fontbake's refusals: each one line on standard error and a failing exit status, and no
// atlas written. (What it writes is tested through the build's own fonts, BuiltContentTest and
// FontCrispnessTest.)

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/Program.h"
#include "support/TempFolder.h"

namespace tovel {
namespace {

using testing::ProgramResult;
using testing::RunShell;
using testing::TempFolder;

TEST(FontBake, RefusesWhatItCannotBakeInOneLine) {
  TempFolder folder;
  const std::string notAFont = folder.Write("notes.ttf", "not a font");
  const std::string font = std::string(TOVEL_FONT_DIR) + "/DejaVuSans.ttf";
  struct Case {
    const char* what;
    std::string args;
    int status;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"no such font", folder.Path("gone.ttf"), 1,
       "tovel-fontbake: " + folder.Path("gone.ttf") + ": cannot open the font"},
      {"not a font", notAFont, 1, "tovel-fontbake: " + notAFont + ": cannot open the font"},
      {"an em too small", font + " --em 4", 2,
       "tovel-fontbake: --em >= 8, --range >= 1, --oversample even and >= 2"},
      {"an odd oversampling", font + " --oversample 3", 2,
       "tovel-fontbake: --em >= 8, --range >= 1, --oversample even and >= 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ProgramResult run =
        RunShell("ASAN_OPTIONS=detect_leaks=0 " + std::string(TOVEL_FONTBAKE) + " " + c.args + " " +
                 folder.Path("out/font.json"));
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.out, c.message + "\n");
    EXPECT_FALSE(std::filesystem::exists(folder.Path("out/font.json")));
    EXPECT_FALSE(std::filesystem::exists(folder.Path("out/font.png")));
  }
}

}  // namespace
}  // namespace tovel
