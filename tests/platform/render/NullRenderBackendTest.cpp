// The null backend: a capture is a flat PNG of the last list's screen size in its camera's
// background (neutral grey without a camera), so flows that wait for one finish without GL.

#include <algorithm>
#include <optional>
#include <string>

#include <gmock/gmock.h>
#include <stb/stb_image.h>

#include "platform/render/NullRenderBackend.h"
#include "support/TempFolder.h"

namespace tovel::testing {
namespace {

using ::testing::HasSubstr;

// Draws lists with the null backend, captures them to PNG files and reads the files back to
// compare size and colour. ReadPng fills a Png with the dimensions, the first pixel and whether
// the rest match it, which is enough to describe a flat image. The second test covers the two
// failures: a capture before anything was drawn, and a path whose folder does not exist.
struct Png {
  int width = 0, height = 0;
  bool flat = true;  // every pixel equal to the first
  unsigned char first[4] = {};
};

bool ReadPng(const std::string& path, Png& png) {
  int channels = 0;
  // The final 4 makes stb_image return four channels per pixel whatever the file stores, and the
  // loop below depends on that stride.
  unsigned char* data = stbi_load(path.c_str(), &png.width, &png.height, &channels, 4);
  if (data == nullptr) return false;
  std::copy_n(data, 4, png.first);
  for (int i = 0; i < png.width * png.height * 4; ++i) {
    // The remainder picks the channel, so byte 9 is compared with byte 1, the green of the first
    // pixel.
    png.flat = png.flat && data[i] == png.first[i % 4];
  }
  stbi_image_free(data);
  return true;
}

TEST(NullRenderBackend, ACaptureIsTheLastListsSizeInItsBackground) {
  struct Case {
    const char* name;
    glm::ivec2 size;
    std::optional<glm::vec3> background;  // none: no camera
    unsigned char rgb[3];
  };
  // Channels are clamped to 0..1, scaled by 255 and rounded: 0.25 gives 63.75 and so 64, 0.5 gives
  // 127.5 and so 128, while 2 and -1 end at 255 and 0.
  const Case cases[] = {
      {"no camera", {8, 4}, std::nullopt, {128, 128, 128}},
      {"a camera", {3, 5}, glm::vec3(1.0f, 0.0f, 0.25f), {255, 0, 64}},
      {"out of range", {1, 1}, glm::vec3(2.0f, -1.0f, 0.5f), {255, 0, 128}},
  };
  TempFolder folder;
  // One backend serves all the cases, so a size or background kept from the list before would show
  // up as a failure.
  NullRenderBackend backend;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DrawList list;
    list.screenSize = c.size;
    if (c.background) list.camera = DrawCamera{.background = *c.background};
    backend.Draw(list);
    EXPECT_EQ(backend.Size(), c.size);
    const std::string path = folder.Path(std::string(c.name) + ".png");
    std::string error;
    ASSERT_TRUE(backend.Capture(path, error)) << error;
    Png png;
    ASSERT_TRUE(ReadPng(path, png));
    EXPECT_EQ(png.width, c.size.x);
    EXPECT_EQ(png.height, c.size.y);
    EXPECT_TRUE(png.flat);
    EXPECT_THAT(png.first, ::testing::ElementsAre(c.rgb[0], c.rgb[1], c.rgb[2], 255));
  }
}

TEST(NullRenderBackend, ACaptureThatCannotBeWrittenSaysWhy) {
  TempFolder folder;
  NullRenderBackend backend;
  std::string error;
  const std::string early = folder.Path("early.png");
  EXPECT_FALSE(backend.Capture(early, error));
  EXPECT_THAT(error, HasSubstr("cannot write " + early + ": nothing was drawn"));

  DrawList list;
  list.screenSize = {4, 4};
  backend.Draw(list);
  const std::string unwritable = folder.Path("no-such-folder/shot.png");
  error.clear();
  EXPECT_FALSE(backend.Capture(unwritable, error));
  EXPECT_THAT(error, HasSubstr("cannot write " + unwritable));
  Png png;
  EXPECT_FALSE(ReadPng(unwritable, png));
}

}  // namespace
}  // namespace tovel::testing
