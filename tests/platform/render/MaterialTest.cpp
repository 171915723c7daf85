// Materials: the JSON form and its errors, loading through the content loader, and sharing: a
// shared material's colour reaches every renderer using it, a renderer's own colour only it.

#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <nlohmann/json.hpp>

#include "platform/assets/Assets.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/RenderTypes.h"
#include "support/Harness.h"
#include "support/TempFolder.h"

namespace tovel::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

// Parses materials from JSON in memory and from files, then checks how a material's colour
// combines with a renderer's own. The first two tests call the parser directly. The third goes
// through the content loader, which puts the file's path in front of the error. The sharing tests
// give several renderers one material pointer and watch a change made through one of them show up
// in the others.
TEST(MaterialTest, TheColourIsReadInTheSceneFieldForms) {
  struct Case {
    const char* json;
    Color color;
  };
  // A three-number colour gets alpha 1, and a document without a colour gives opaque white. The
  // hex form is read per byte, so the trailing 80 becomes 128 / 255.
  const Case cases[] = {
      {R"({"color": [1, 0.5, 0]})", {1, 0.5f, 0, 1}},
      {R"({"color": [0.1, 0.2, 0.3, 0.4]})", {0.1f, 0.2f, 0.3f, 0.4f}},
      {R"({"color": "#ff000080"})", {1, 0, 0, 128 / 255.0f}},
      {R"({})", {1, 1, 1, 1}},
  };
  for (const Case& c : cases) {
    std::string error;
    std::shared_ptr<Material> material = Material::FromJson(nlohmann::json::parse(c.json), error);
    ASSERT_NE(material, nullptr) << c.json << ": " << error;
    EXPECT_EQ(material->GetColor(), c.color) << c.json;
  }
}

TEST(MaterialTest, ABadDocumentNamesTheMemberAndWhatIsWrong) {
  const std::pair<const char*, const char*> cases[] = {
      {R"([1, 1, 1])", "expects an object such as {\"color\": [1, 1, 1]}, got [1,1,1]"},
      {R"({"colour": [1, 1, 1]})", "colour: unknown member; a material has only \"color\""},
      {R"({"color": "blue"})",
       "color: expects a colour [r, g, b], [r, g, b, a] or \"#rrggbb[aa]\", got \"blue\""},
      {R"({"color": [1, 2]})", "color: expects a colour"},
  };
  // Matching from the start pins down that the message opens with the member at fault. Where the
  // document itself is no object there is no member to name, so the text opens with what was
  // expected.
  for (const auto& [json, message] : cases) {
    std::string error;
    EXPECT_EQ(Material::FromJson(nlohmann::json::parse(json), error), nullptr) << json;
    EXPECT_THAT(error, StartsWith(message)) << json;
  }
}

TEST(MaterialTest, MaterialsLoadThroughTheContentLoaderAndFailuresNameTheFile) {
  TempFolder folder;
  folder.Write("content/materials/wood.json", R"({"color": [0.6, 0.4, 0.2]})");
  folder.Write("content/materials/broken.json", "{\"color\": [1, 1,\n}");
  folder.Write("content/materials/typo.json", R"({"colr": [1, 1, 1]})");
  Assets assets(folder.Path("content"));
  RegisterRenderAssetKinds(assets);

  std::string error;
  auto wood = assets.Load<Material>("materials/wood.json", error);
  ASSERT_NE(wood, nullptr) << error;
  EXPECT_EQ(wood->GetColor(), (Color{0.6f, 0.4f, 0.2f, 1}));
  // A second load of the same path has to return the same pointer, not an equal material. Sharing
  // a colour between renderers that were loaded separately rests on this.
  EXPECT_EQ(assets.Load<Material>("materials/wood.json", error), wood);

  EXPECT_EQ(assets.Load<Material>("materials/broken.json", error), nullptr);
  EXPECT_THAT(error, StartsWith("materials/broken.json: line 2, column 1:"));
  EXPECT_EQ(assets.Load<Material>("materials/typo.json", error), nullptr);
  // The whole text is compared here: the path relative to the content folder, then the parser's
  // own message unchanged.
  EXPECT_EQ(error, "materials/typo.json: colr: unknown member; a material has only \"color\"");
}

class MaterialSharingTest : public RuntimeTest {
 protected:
  // Runs before each test body, so the render types are in the registry before any renderer is
  // made or copied.
  MaterialSharingTest() { RegisterRenderTypes(registry()); }
  MeshRenderer& MakeRenderer(const char* name) { return Make(name).AddComponent<MeshRenderer>(); }
};

TEST_F(MaterialSharingTest, ASharedColourReachesEveryUserAndAnOwnColourOnlyItsRenderer) {
  TempFolder folder;
  folder.Write("content/materials/wood.json", R"({"color": [0.5, 0.5, 1]})");
  Assets assets(folder.Path("content"));
  RegisterRenderAssetKinds(assets);
  std::string error;
  auto wood = assets.Load<Material>("materials/wood.json", error);
  ASSERT_NE(wood, nullptr) << error;

  MeshRenderer& a = MakeRenderer("A");
  MeshRenderer& b = MakeRenderer("B");
  MeshRenderer& plain = MakeRenderer("Plain");
  // Fills the field directly with a path and the loaded pointer, so both renderers hold the one
  // material without a scene file being read.
  a._sharedMaterial = {"materials/wood.json", wood};
  b._sharedMaterial = {"materials/wood.json", wood};
  plain.SetColor({0.2f, 0.4f, 0.6f, 1});
  EXPECT_EQ(a.DrawnColor(), (Color{0.5f, 0.5f, 1, 1})) << "a white own colour shows the shared";
  EXPECT_EQ(plain.DrawnColor(), (Color{0.2f, 0.4f, 0.6f, 1})) << "no shared material";

  // The change is made through a and read through b, and then through the pointer the loader
  // returned.
  a.SharedMaterial()->SetColor({1, 0, 0, 1});
  EXPECT_EQ(b.DrawnColor(), (Color{1, 0, 0, 1}));
  EXPECT_EQ(wood->GetColor(), (Color{1, 0, 0, 1})) << "the loaded asset itself changed";

  a.SetColor({0.5f, 1, 1, 0.5f});
  // The drawn colour is the product of the two, channel by channel: (0.5, 1, 1, 0.5) times (1, 0,
  // 0, 1) gives (0.5, 0, 0, 0.5).
  EXPECT_EQ(a.DrawnColor(), (Color{0.5f, 0, 0, 0.5f})) << "the own colour tints the shared";
  EXPECT_EQ(b.DrawnColor(), (Color{1, 0, 0, 1}));
  EXPECT_EQ(b.GetColor(), (Color{1, 1, 1, 1}));

  // Copies of a renderer share its material rather than cloning it.
  Object* copy = world().Instantiate(b.GetObject());
  ASSERT_NE(copy, nullptr);
  MeshRenderer* copied = copy->GetComponent<MeshRenderer>();
  ASSERT_NE(copied, nullptr);
  // Compares pointers, since a cloned material of equal colour would pass a comparison of colours
  // and fail to follow the change below.
  EXPECT_EQ(copied->SharedMaterial(), b.SharedMaterial());
  b.SharedMaterial()->SetColor({0, 1, 0, 1});
  EXPECT_EQ(copied->DrawnColor(), (Color{0, 1, 0, 1}));
}

TEST_F(MaterialSharingTest, AMaterialMadeInCodeIsSharedTheSameWay) {
  auto glass = std::make_shared<Material>(Color{0, 0, 1, 0.5f});
  MeshRenderer& a = MakeRenderer("A");
  MeshRenderer& b = MakeRenderer("B");
  a.SetSharedMaterial(glass);
  b.SetSharedMaterial(glass);
  glass->SetColor({1, 1, 0, 1});
  EXPECT_EQ(a.DrawnColor(), (Color{1, 1, 0, 1}));
  EXPECT_EQ(b.DrawnColor(), (Color{1, 1, 0, 1}));
  // Clearing the material on b leaves its own colour, still the default white, as the drawn one.
  b.SetSharedMaterial(nullptr);
  EXPECT_EQ(b.SharedMaterial(), nullptr);
  EXPECT_EQ(b.DrawnColor(), (Color{1, 1, 1, 1}));
}

}  // namespace
}  // namespace tovel::testing
