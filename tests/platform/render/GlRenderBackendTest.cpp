// The GL backend drawing the extracted draw list offscreen (EGL on Mesa's surfaceless
// platform), checked on the picture: the sample level as the game loads it, and tiny scenes built
// in code where one property (side, shadow, mesh) must show in a known place.

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <stb/stb_image.h>

#include "app/GameTypes.h"
#include "level/LevelFixture.h"
#include "platform/render/BuiltinMeshes.h"
#include "platform/render/Camera.h"
#include "platform/render/DrawListExtractor.h"
#include "platform/render/EglContext.h"
#include "platform/render/GlRenderBackend.h"
#include "platform/render/Light.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/OutlineEffect.h"
#include "platform/render/OutlineMarker.h"
#include "support/Picture.h"
#include "support/Program.h"
#include "support/ScopedEnv.h"
#include "support/TempFolder.h"

namespace tovel::testing {
namespace {

using ::testing::HasSubstr;

// Owns the offscreen context, the extraction and the backend for one test; skips the test when
// this machine has no EGL display at all.
class Offscreen {
 public:
  static constexpr int kWidth = 270;
  static constexpr int kHeight = 480;

  // Empty when ready; otherwise why not (and whether that is for want of a display).
  std::string Start(bool& noDisplay) {
    std::string error;
    if (!context.Create({kWidth, kHeight}, error, api)) {
      noDisplay = context.NoDisplay();
      return error;
    }
    backend = std::make_unique<GlRenderBackend>();
    if (!backend->Init(error)) return error;
    return "";
  }
  Picture Shoot() {
    const std::vector<DebugBoxClass> classes = GameDebugBoxClasses();
    extractor.Extract(
        {.screenSize = {kWidth, kHeight}, .debugOverlay = overlay, .debugBoxClasses = classes},
        list);
    backend->Draw(list);
    Picture picture;
    std::string error;
    const std::string path = folder.Path("frame.png");
    EXPECT_TRUE(backend->Capture(path, error)) << error;
    EXPECT_TRUE(ReadPng(path, picture));
    return picture;
  }

  EglContext::Api api = EglContext::Api::Desktop;
  TempFolder folder;
  EglContext context;
  DrawListExtractor extractor;
  DrawList list;
  bool overlay = false;
  std::unique_ptr<GlRenderBackend> backend;
};

#define START_OFFSCREEN(offscreen)                                 \
  do {                                                             \
    bool noDisplay = false;                                        \
    const std::string why = (offscreen).Start(noDisplay);          \
    if (noDisplay) GTEST_SKIP() << "no EGL display here: " << why; \
    ASSERT_EQ(why, "");                                            \
  } while (false)

// ---- The sample level --------------------------------------------------------------------

// Each case runs through both GL paths: desktop OpenGL 3.3 and OpenGL ES 3.0 (the web build's).
class GlRenderBackendLevelTest : public LevelTest,
                                 public ::testing::WithParamInterface<EglContext::Api> {
 protected:
  void SetUp() override {
    offscreen.api = GetParam();
    START_OFFSCREEN(offscreen);
    input().Push(InputEvent::ScreenSize(Offscreen::kWidth, Offscreen::kHeight));
    Load("Level0101");
    // A line colour that nothing in the level is painted with.
    effect = Camera::Main()->GetComponent<OutlineEffect>();
    ASSERT_NE(effect, nullptr);
    effect->_lineColor0 = {1.0f, 0.0f, 1.0f, 1.0f};
  }
  void TearDown() override {
    offscreen.backend.reset();  // while the context is still current
    LevelTest::TearDown();
  }

  // Pixels in the line colour, and the box they lie in.
  int LinePixels(const Picture& p, int* minX = nullptr, int* maxX = nullptr) {
    int n = 0;
    if (minX) *minX = p.width;
    if (maxX) *maxX = -1;
    for (int y = 0; y < p.height; ++y) {
      for (int x = 0; x < p.width; ++x) {
        if (p.At(x, y) == Rgb{255, 0, 255}) {
          ++n;
          if (minX && x < *minX) *minX = x;
          if (maxX && x > *maxX) *maxX = x;
        }
      }
    }
    return n;
  }

  Offscreen offscreen;
  OutlineEffect* effect = nullptr;
};

INSTANTIATE_TEST_SUITE_P(GlPaths, GlRenderBackendLevelTest,
                         ::testing::Values(EglContext::Api::Desktop, EglContext::Api::Es3),
                         [](const ::testing::TestParamInfo<EglContext::Api>& info) {
                           return info.param == EglContext::Api::Es3 ? "Es3" : "Desktop";
                         });

TEST_P(GlRenderBackendLevelTest, TheLevelIsDrawnWithShadingAndManyColours) {
  const Picture p = offscreen.Shoot();
  ASSERT_EQ(p.width, Offscreen::kWidth);
  ASSERT_EQ(p.height, Offscreen::kHeight);
  std::set<int> colours;
  int background = 0;
  const Color clear = Camera::Main()->_backgroundColor;
  const Rgb backgroundRgb{static_cast<int>(clear.r * 255 + 0.5f),
                          static_cast<int>(clear.g * 255 + 0.5f),
                          static_cast<int>(clear.b * 255 + 0.5f)};
  for (int y = 0; y < p.height; ++y) {
    for (int x = 0; x < p.width; ++x) {
      const Rgb c = p.At(x, y);
      colours.insert(c.r << 16 | c.g << 8 | c.b);
      if (c == backgroundRgb) ++background;
    }
  }
  // Lit faces, shadowed ground and soft edges give many shades; a flat or empty frame few.
  EXPECT_GT(colours.size(), 200u);
  // The diorama fills a good part of the frame, and the background shows around it (framed for
  // every orbit, a wide board leaves an upright frame's top and bottom empty).
  EXPECT_GT(background, p.width * p.height / 10);
  EXPECT_LT(background, p.width * p.height * 85 / 100);
}

TEST_P(GlRenderBackendLevelTest, ASelectedBlockIsOutlinedOnlyWhileSelected) {
  struct Case {
    const char* name;
    void (*clear)(Block&);
  };
  const Case cases[] = {
      {"deselected", [](Block& b) { b.SetSelected(false, false); }},
      {"outline disabled", [](Block& b) { b.DisableOutline(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Block& crate = BlockNamed("Crate");
    EXPECT_EQ(LinePixels(offscreen.Shoot()), 0);

    crate.SetSelected(true, false);
    int minX = 0, maxX = 0;
    const int lit = LinePixels(offscreen.Shoot(), &minX, &maxX);
    // A ring around the block's silhouette: many pixels, all near the block on screen.
    EXPECT_GT(lit, 100);
    const float blockX = ScreenOf(crate.GetObject()).x;
    EXPECT_LT(maxX - minX, Offscreen::kWidth / 3);
    EXPECT_LE(minX, blockX);
    EXPECT_GE(maxX, blockX);

    c.clear(crate);
    EXPECT_EQ(LinePixels(offscreen.Shoot()), 0);
  }
}

TEST_P(GlRenderBackendLevelTest, TheLineGrowsWithTheThickness) {
  BlockNamed("Crate").SetSelected(true, false);
  effect->_lineThickness = 2.0f;
  const int thin = LinePixels(offscreen.Shoot());
  effect->_lineThickness = 8.0f;
  const int thick = LinePixels(offscreen.Shoot());
  EXPECT_GT(thin, 0);
  EXPECT_GT(thick, thin * 2);
}

TEST_P(GlRenderBackendLevelTest, TheDebugOverlayDrawsTheCollidersByKindOnlyWhileOn) {
  // The overlay's colours: cells, goal and trigger volumes, solids; then the frame-time bar.
  const Rgb kinds[] = {{50, 115, 240}, {30, 190, 80}, {240, 130, 30}};
  auto count = [](const Picture& p, Rgb colour) {
    int n = 0;
    for (int y = 0; y < p.height; ++y) {
      for (int x = 0; x < p.width; ++x) n += p.At(x, y) == colour ? 1 : 0;
    }
    return n;
  };
  const Picture off = offscreen.Shoot();
  offscreen.overlay = true;
  const Picture on = offscreen.Shoot();
  for (const Rgb& kind : kinds) {
    SCOPED_TRACE(::testing::Message() << kind.r << " " << kind.g << " " << kind.b);
    EXPECT_EQ(count(off, kind), 0);
    EXPECT_GT(count(on, kind), 20);
  }
  // The frame-time bar sits along the top left (its length varies with the machine).
  for (int x : {10, Offscreen::kWidth / 4, Offscreen::kWidth / 2 - 10}) {
    EXPECT_FALSE(on.At(x, 13) == off.At(x, 13)) << x;
  }
  EXPECT_EQ(on.At(Offscreen::kWidth - 10, 13), off.At(Offscreen::kWidth - 10, 13));
  offscreen.overlay = false;
  EXPECT_EQ(offscreen.Shoot().rgba, off.rgba);
}

// ---- Tiny scenes ---------------------------------------------------------------------------

class GlRenderBackendSceneTest : public RuntimeTest {
 protected:
  GlRenderBackendSceneTest() {
    RegisterEngineTypes(registry());
    input().Push(InputEvent::ScreenSize(Offscreen::kWidth, Offscreen::kHeight));
  }
  void SetUp() override { START_OFFSCREEN(offscreen); }
  void TearDown() override {
    offscreen.backend.reset();
    RuntimeTest::TearDown();
  }

  Camera& AddCamera(Vec3 position, Vec3 euler) {
    Object& o = Make("Camera");
    o.GetTransform().SetPosition(position);
    o.GetTransform().SetEulerAngles(euler);
    Camera& camera = o.AddComponent<Camera>();
    camera._isMain = true;
    camera._backgroundColor = {1, 1, 1, 1};
    return camera;
  }
  Light& AddLight(Vec3 euler) {
    Object& o = Make("Sun");
    o.GetTransform().SetEulerAngles(euler);
    return o.AddComponent<Light>();
  }
  MeshRenderer& AddBox(const std::string& name, Vec3 position, Vec3 scale, Color color,
                       const std::string& mesh = "cube") {
    Object& o = Make(name);
    o.GetTransform().SetPosition(position);
    o.GetTransform().SetLocalScale(scale);
    MeshRenderer& r = o.AddComponent<MeshRenderer>();
    r._color = color;
    r._mesh = mesh;
    return r;
  }
  // Where a world point lands in the PNG (rows from the top).
  static glm::ivec2 PixelOf(Vec3 world) {
    const Vec3 s = Camera::Main()->WorldToScreenPoint(world);
    return {static_cast<int>(s.x), Offscreen::kHeight - 1 - static_cast<int>(s.y)};
  }

  Offscreen offscreen;
};

TEST_F(GlRenderBackendSceneTest, ABlockIsDrawnOnTheSideOfTheCameraItIsOn) {
  struct Case {
    Vec3 position;
    bool right;  // else left
    bool top;    // else bottom
  };
  const Case cases[] = {
      {{1.5f, 1.5f, 8}, true, true},
      {{-1.5f, 1.5f, 8}, false, true},
      {{1.5f, -1.5f, 8}, true, false},
      {{-1.5f, -1.5f, 8}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.position.x << ", " << c.position.y);
    RestartRuntime();
    input().Push(InputEvent::ScreenSize(Offscreen::kWidth, Offscreen::kHeight));
    AddCamera({0, 0, 0}, {0, 0, 0});
    AddLight({50, 30, 0});
    AddBox("Block", c.position, {1, 1, 1}, {0.9f, 0.1f, 0.1f, 1});
    Step();
    const Picture p = offscreen.Shoot();
    long sumX = 0, sumY = 0, n = 0;
    for (int y = 0; y < p.height; ++y) {
      for (int x = 0; x < p.width; ++x) {
        if (!(p.At(x, y) == Rgb{255, 255, 255})) {
          sumX += x;
          sumY += y;
          ++n;
        }
      }
    }
    ASSERT_GT(n, 100);
    EXPECT_EQ(sumX / n > p.width / 2, c.right);
    EXPECT_EQ(sumY / n < p.height / 2, c.top);
  }
}

TEST_F(GlRenderBackendSceneTest, ABlockThatCastsNoShadowLeavesTheGroundUnderItLit) {
  // The light shines straight down onto a floating block; the camera sees the ground under
  // it past the block's front.
  AddCamera({0, 6, -6}, {45, 0, 0});
  AddLight({90, 0, 0});
  AddBox("Ground", {0, -0.5f, 0}, {8, 1, 8}, {0.8f, 0.8f, 0.8f, 1});
  MeshRenderer& block = AddBox("Block", {0, 1.5f, 0}, {1, 1, 1}, {0.3f, 0.5f, 0.9f, 1});
  Step();
  const glm::ivec2 under = PixelOf({0, 0, 0});
  const glm::ivec2 aside = PixelOf({2.5f, 0, 0});

  block._castShadows = true;
  const Picture shadowed = offscreen.Shoot();
  block._castShadows = false;
  const Picture unshadowed = offscreen.Shoot();
  block.GetObject().SetActive(false);
  const Picture empty = offscreen.Shoot();

  // The ground away from the block is the same in every picture.
  EXPECT_EQ(shadowed.Mean(aside.x, aside.y), empty.Mean(aside.x, aside.y));
  // Casting: clearly darker under the block. Not casting: as if the block were not there.
  EXPECT_LT(shadowed.Mean(under.x, under.y).Sum(), empty.Mean(under.x, under.y).Sum() * 3 / 4);
  EXPECT_EQ(unshadowed.Mean(under.x, under.y), empty.Mean(under.x, under.y));
}

TEST_F(GlRenderBackendSceneTest, AMeshItCannotDrawIsACubeWithOneLogLine) {
  AddCamera({0, 2, -4}, {25, 0, 0});
  AddLight({50, 30, 0});
  MeshRenderer& box = AddBox("Arch", {0, 0, 0}, {1, 1, 1}, {0.2f, 0.7f, 0.4f, 1});
  Step();
  const Picture cube = offscreen.Shoot();
  box._mesh = "meshes/arch.obj";
  const Picture first = offscreen.Shoot();
  const Picture second = offscreen.Shoot();
  EXPECT_EQ(first.rgba, cube.rgba);
  EXPECT_EQ(second.rgba, cube.rgba);
  int lines = 0;
  for (const std::string& line : LogLines()) {
    if (line.find("meshes/arch.obj") != std::string::npos) {
      ++lines;
      EXPECT_THAT(line, HasSubstr("MeshRenderer on \"Arch\": _mesh"));
    }
  }
  EXPECT_EQ(lines, 1);
}

TEST_F(GlRenderBackendSceneTest, EachBuiltInMeshHasItsOwnShape) {
  AddCamera({0, 2, -4}, {25, 0, 0});
  AddLight({50, 30, 0});
  MeshRenderer& box = AddBox("Shape", {0, 0, 0}, {1, 1, 1}, {0.2f, 0.7f, 0.4f, 1});
  Step();
  std::vector<std::vector<unsigned char>> pictures;
  for (const char* mesh : {"cube", "plane", "cylinder", "rounded-block"}) {
    box._mesh = mesh;
    pictures.push_back(offscreen.Shoot().rgba);
  }
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    for (std::size_t j = i + 1; j < pictures.size(); ++j) {
      EXPECT_NE(pictures[i], pictures[j]) << i << " and " << j;
    }
  }
}

// ---- Emblems, through both GL paths -----------------------------------------------------------

class GlRenderBackendEmblemTest : public RuntimeTest,
                                  public ::testing::WithParamInterface<EglContext::Api> {
 protected:
  GlRenderBackendEmblemTest() {
    RegisterEngineTypes(registry());
    input().Push(InputEvent::ScreenSize(Offscreen::kWidth, Offscreen::kHeight));
  }
  void SetUp() override {
    offscreen.api = GetParam();
    START_OFFSCREEN(offscreen);
    // Straight down onto a rounded block's top, lit from above.
    Object& eye = Make("Camera");
    eye.GetTransform().SetPosition({0, 3, 0});
    eye.GetTransform().SetEulerAngles({90, 0, 0});
    Camera& camera = eye.AddComponent<Camera>();
    camera._isMain = true;
    camera._backgroundColor = {1, 1, 1, 1};
    Object& sun = Make("Sun");
    sun.GetTransform().SetEulerAngles({70, 20, 0});
    sun.AddComponent<Light>();
    block = &Make("Block").AddComponent<MeshRenderer>();
    block->_mesh = "rounded-block";
    Step();
  }
  void TearDown() override {
    offscreen.backend.reset();
    RuntimeTest::TearDown();
  }
  // The grey a player sees: luminance of a patch around the top face's point (x, z).
  double Grey(const Picture& p, float x, float z) {
    const Vec3 s = Camera::Main()->WorldToScreenPoint({x, kRoundedBlockHalf, z});
    const Rgb c = p.Mean(static_cast<int>(s.x), Offscreen::kHeight - 1 - static_cast<int>(s.y));
    return 0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b;
  }

  Offscreen offscreen;
  MeshRenderer* block = nullptr;
};

INSTANTIATE_TEST_SUITE_P(GlPaths, GlRenderBackendEmblemTest,
                         ::testing::Values(EglContext::Api::Desktop, EglContext::Api::Es3),
                         [](const ::testing::TestParamInfo<EglContext::Api>& info) {
                           return info.param == EglContext::Api::Es3 ? "Es3" : "Desktop";
                         });

TEST_P(GlRenderBackendEmblemTest, TheEmblemStandsOutOfTheTopInGreyLightOnDarkAndDarkOnLight) {
  struct Shape {
    const char* emblem;
    float x, z;  // a point of the top inside the shape
  };
  // The ring's middle is open: its point lies on the band.
  const Shape shapes[] = {{"circle", 0, 0},  {"square", 0, 0}, {"triangle", 0, 0}, {"cross", 0, 0},
                          {"diamond", 0, 0}, {"star", 0, 0},   {"ring", 0.17f, 0}};
  struct Tone {
    const char* name;
    Color colour;
    bool darker;  // the emblem darker than the face, else lighter
  };
  const Tone tones[] = {{"light sand", {0.95f, 0.85f, 0.55f, 1}, true},
                        {"dark plum", {0.25f, 0.15f, 0.38f, 1}, false}};
  const float outside = 0.36f;  // a corner of the flat top, clear of every shape
  for (const Tone& tone : tones) {
    SCOPED_TRACE(tone.name);
    block->_color = tone.colour;
    block->_emblem = "";
    const Picture plain = offscreen.Shoot();
    std::vector<std::vector<unsigned char>> pictures;
    for (const Shape& shape : shapes) {
      SCOPED_TRACE(shape.emblem);
      block->_emblem = shape.emblem;
      const Picture p = offscreen.Shoot();
      const double face = Grey(plain, shape.x, shape.z);
      const double emblem = Grey(p, shape.x, shape.z);
      // Far apart in grey: a third of the face's own grey at least, either way.
      if (tone.darker) {
        EXPECT_LT(emblem, face * 0.67) << face << " " << emblem;
      } else {
        EXPECT_GT(emblem, face * 1.5 + 20) << face << " " << emblem;
      }
      // The rest of the top is left as it was.
      EXPECT_EQ(Grey(p, outside, outside), Grey(plain, outside, outside));
      EXPECT_EQ(Grey(p, -outside, outside), Grey(plain, -outside, outside));
      pictures.push_back(p.rgba);
    }
    // Every shape draws its own picture.
    for (std::size_t i = 0; i < pictures.size(); ++i) {
      for (std::size_t j = i + 1; j < pictures.size(); ++j) {
        EXPECT_NE(pictures[i], pictures[j]) << shapes[i].emblem << " and " << shapes[j].emblem;
      }
    }
  }
}

TEST_P(GlRenderBackendEmblemTest, AnUnknownEmblemDrawsNoneWithOneLogLine) {
  block->_color = {0.95f, 0.85f, 0.55f, 1};
  const Picture plain = offscreen.Shoot();
  // As a scene that names it would wake the renderer.
  block->_emblem = "hexagon";
  block->Awake();
  EXPECT_EQ(offscreen.Shoot().rgba, plain.rgba);
  int lines = 0;
  for (const std::string& line : LogLines()) {
    if (line.find("hexagon") != std::string::npos) {
      ++lines;
      EXPECT_THAT(line, HasSubstr("MeshRenderer on \"Block\": _emblem \"hexagon\" is not an "
                                  "emblem (none, circle,"));
    }
  }
  EXPECT_EQ(lines, 1);
}

// ---- The program's headless screenshot -----------------------------------------------------

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(GlRenderBackendProgram, TheScreenshotIsTheSameWhateverTheRenderThreads) {
  bool noDisplay = false;
  {
    Offscreen probe;
    const std::string why = probe.Start(noDisplay);
    if (noDisplay) GTEST_SKIP() << "no EGL display here: " << why;
    probe.backend.reset();
  }
  TempFolder folder;
  std::vector<std::string> pictures;
  for (const char* threads : {"1", "3"}) {
    ScopedEnv env("LP_NUM_THREADS", threads);
    const std::string path = folder.Path(std::string("level-") + threads + ".png");
    const ProgramResult r =
        RunTovel("run --headless --scene Level0101 --frames 2 --size 216x384 --screenshot " + path,
                 "content");
    ASSERT_EQ(r.status, 0) << r.out;
    Picture p;
    ASSERT_TRUE(ReadPng(path, p)) << path;
    EXPECT_EQ(p.width, 216);
    EXPECT_EQ(p.height, 384);
    pictures.push_back(ReadFile(path));
  }
  EXPECT_EQ(pictures[0], pictures[1]);
}

TEST(GlRenderBackendProgram, ARunThatCannotRenderFailsWithOneMessage) {
  // Mesa caps the context below what the backend asks for.
  ScopedEnv env("MESA_GL_VERSION_OVERRIDE", "3.0");
  TempFolder folder;
  const std::string path = folder.Path("never.png");
  const ProgramResult r =
      RunTovel("run --headless --scene Level0101 --frames 1 --screenshot " + path, "content");
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_THAT(r.out, HasSubstr("tovel: --screenshot " + path + ": offscreen rendering:"));
  std::ifstream written(path);
  EXPECT_FALSE(written.good());
}

}  // namespace
}  // namespace tovel::testing
