// The window's first size on displays of every shape.

#include "platform/app/SdlWindow.h"

#include <gmock/gmock.h>

namespace tovel {
namespace {

// At 1366 x 728 the height decides: 0.9 * 728 = 655.2, and 655.2 * 540 / 960 = 368.55, with both
// fractions dropped. At 500 x 2000 the width does: 450, hence 800.
TEST(FitWindowSize, ShrinksToNineTenthsOfTheUsableAreaKeepingTheShape) {
  const struct {
    const char* what;
    glm::ivec2 usable;
    glm::ivec2 expected;
  } cases[] = {
      {"a tall enough display", {1920, 1200}, {540, 960}},
      {"exactly enough room", {600, 1067}, {540, 960}},
      {"a small laptop", {1366, 728}, {368, 655}},
      {"a narrow display", {500, 2000}, {450, 800}},
      {"a display SDL could not measure", {0, 0}, {540, 960}},
  };
  for (const auto& c : cases) {
    const glm::ivec2 fitted = FitWindowSize({540, 960}, c.usable);
    EXPECT_EQ(fitted, c.expected) << c.what << ": " << fitted.x << "x" << fitted.y;
  }
  // A wanted size of zero or less still gives one pixel each way.
  EXPECT_EQ(FitWindowSize({0, -5}, {800, 600}), glm::ivec2(1, 1));
}

}  // namespace
}  // namespace tovel
