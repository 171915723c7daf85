// Renderer data other than colour: which mesh names are accepted, and the message for one that
// cannot name a mesh.

#include <string>

#include <gmock/gmock.h>

#include "platform/render/MeshRenderer.h"
#include "support/Harness.h"

namespace tovel::testing {
namespace {

using ::testing::HasSubstr;

// Checks which mesh names a renderer accepts and what it logs when it wakes with one it cannot
// use. The first test calls the static check directly on a table of names, and the second goes
// through a scene and a frame to the log.
TEST(RendererTest, MeshNamesAreBuiltInMeshesOrAssetPaths) {
  struct Case {
    const char* mesh;
    const char* error;  // empty when accepted
  };
  // Built-in names are case sensitive, so \"Cube\" is refused. A name that ends in .obj passes
  // without a folder in front.
  const Case cases[] = {
      {"cube", ""},
      {"plane", ""},
      {"cylinder", ""},
      {"rounded-block", ""},
      {"meshes/arch.obj", ""},
      {"arch.obj", ""},
      {"Cube", "\"Cube\" is not a built-in mesh"},
      {"sphere", "\"sphere\" is not a built-in mesh (cube, plane, cylinder, rounded-block)"},
      {"", "\"\" is not a built-in mesh"},
      {"../secret.obj", "uses \"..\""},
      {"/abs/arch.obj", "is absolute"},
  };
  for (const Case& c : cases) {
    std::string error;
    const bool ok = MeshRenderer::CheckMesh(c.mesh, error);
    // An empty expected error marks a name that must be accepted.
    EXPECT_EQ(ok, *c.error == '\0') << c.mesh << ": " << error;
    if (!ok) {
      EXPECT_THAT(error, HasSubstr(c.error)) << c.mesh;
    }
  }
}

class RendererLogTest : public RuntimeTest {};

TEST_F(RendererLogTest, ARendererWithABadMeshSaysSoWhenItWakes) {
  Object& good = Make("Good");
  good.AddComponent<MeshRenderer>();
  EXPECT_THAT(LogLines(), ::testing::IsEmpty());

  // The mesh is set inside the build callback, so the bad name is already in place when the frame
  // below wakes the renderer.
  BuildScene([&] { Make("Ball").AddComponent<MeshRenderer>()._mesh = "sphere"; });
  Step();
  EXPECT_TRUE(LogContains("MeshRenderer on \"Ball\": \"sphere\" is not a built-in mesh"));
}

}  // namespace
}  // namespace tovel::testing
