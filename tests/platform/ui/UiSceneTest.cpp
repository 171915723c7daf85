// Canvases and rectangles as scene files write them, and the one message for a value the
// layout refuses.

#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>

#include "platform/scene/SceneBuilder.h"
#include "platform/scene/SceneFile.h"
#include "platform/ui/UiFixture.h"
#include "support/TempFolder.h"

namespace tovel::testing {
namespace {

using ::testing::HasSubstr;

class UiSceneTest : public UiTest {
 protected:
  std::string Load(const std::string& json) {
    folder.Write("content/scenes/menu.json", json);
    SceneSpec spec;
    std::string error;
    std::vector<Object*> roots;
    if (!SceneFile::ReadScene(folder.Path("content"), "scenes/menu.json", registry(), spec,
                              error) ||
        !SceneBuilder::Build(spec, world(), registry(), nullptr, roots, error)) {
      return error;
    }
    return "";
  }
  int ContentErrorLines() const {
    int count = 0;
    for (const std::string& line : LogLines()) count += line.rfind("content error:", 0) == 0;
    return count;
  }

  TempFolder folder;
};

TEST_F(UiSceneTest, EveryFieldIsReadByItsSceneName) {
  ASSERT_EQ(Load(R"({"objects": [
    {"name": "Menu", "components": [
      {"type": "Canvas", "fields": {"_sortOrder": 3}},
      {"type": "CanvasScaler", "fields": {"_referenceResolution": [720, 1280],
        "_matchWidthOrHeight": 0.5}}],
     "children": [
      {"name": "Play", "components": [
        {"type": "UiRect", "fields": {"_anchorMin": [0.5, 0], "_anchorMax": [0.5, 0],
          "_pivot": [0.5, 0], "_anchoredPosition": [0, 100], "_sizeDelta": [300, 120],
          "_raycastTarget": true}}]}]}
  ]})"),
            "");
  SetScreen(720, 1280);

  Canvas* canvas = world().Find("Menu")->GetComponent<Canvas>();
  ASSERT_NE(canvas, nullptr);
  EXPECT_EQ(canvas->SortOrder(), 3);
  CanvasScaler* scaler = canvas->GetComponent<CanvasScaler>();
  ASSERT_NE(scaler, nullptr);
  EXPECT_EQ(scaler->ReferenceResolution(), Vec2(720, 1280));
  EXPECT_FLOAT_EQ(scaler->MatchWidthOrHeight(), 0.5f);
  UiRect* play = world().Find("Play")->GetComponent<UiRect>();
  ASSERT_NE(play, nullptr);
  EXPECT_EQ(play->AnchorMin(), Vec2(0.5f, 0));
  EXPECT_EQ(play->AnchorMax(), Vec2(0.5f, 0));
  EXPECT_EQ(play->Pivot(), Vec2(0.5f, 0));
  EXPECT_EQ(play->SizeDelta(), Vec2(300, 120));
  EXPECT_TRUE(play->RaycastTarget());
  const Vec3 at = play->GetTransform().Position();
  EXPECT_NEAR(at.x, 360, 1e-3f);
  EXPECT_NEAR(at.y, 100, 1e-3f);
  EXPECT_EQ(ui->HitTest({360, 150}).size(), 1u);
  EXPECT_TRUE(runtime().FirstContentError().empty()) << runtime().FirstContentError();
}

TEST_F(UiSceneTest, AValueTheLayoutRefusesIsOneContentError) {
  struct Case {
    const char* type;
    const char* fields;
    const char* where;  // Type._field
    const char* what;
  };
  const Case cases[] = {
      {"UiRect", R"({"_anchorMin": [0.6, 0], "_anchorMax": [0.4, 1]})", "UiRect._anchorMax",
       "is below _anchorMin"},
      {"UiRect", R"({"_anchorMin": [-0.5, 0]})", "UiRect._anchorMin", "outside 0..1"},
      {"UiRect", R"({"_anchorMax": [1, 1.5]})", "UiRect._anchorMax", "outside 0..1"},
      {"UiRect", R"({"_sizeDelta": [-10, 5]})", "UiRect._sizeDelta",
       "gives a negative size [-10, 5]"},
      // Insets wider than the screen.
      {"UiRect", R"({"_anchorMin": [0, 0], "_anchorMax": [1, 1], "_sizeDelta": [-2000, 0]})",
       "UiRect._sizeDelta", "negative size"},
      {"CanvasScaler", R"({"_matchWidthOrHeight": 1.5})", "CanvasScaler._matchWidthOrHeight",
       "outside 0..1"},
      {"CanvasScaler", R"({"_referenceResolution": [0, 1920]})",
       "CanvasScaler._referenceResolution", "not a positive size"},
  };
  for (const Case& c : cases) {
    ui.reset();  // it is plugged into the old runtime's frame
    RestartRuntime();
    ui = std::make_unique<UiLayout>(runtime());
    const bool onCanvas = std::string(c.type) == "CanvasScaler";
    const std::string component =
        std::string(R"({"type": ")") + c.type + R"(", "fields": )" + c.fields + "}";
    ASSERT_EQ(Load(std::string(R"({"objects": [{"name": "Menu", "components": [)") +
                   R"({"type": "Canvas"})" + (onCanvas ? ", " + component : "") +
                   R"(], "children": [{"name": "Panel", "components": [)" +
                   (onCanvas ? R"({"type": "UiRect"})" : component) + "]}]}]}"),
              "")
        << c.fields;
    Step(3);
    const std::string& error = runtime().FirstContentError();
    EXPECT_THAT(error, HasSubstr(std::string("content/scenes/menu.json: ") +
                                 (onCanvas ? "Menu: " : "Menu/Panel: ") + c.where + ": "))
        << c.fields;
    EXPECT_THAT(error, HasSubstr(c.what)) << c.fields;
    EXPECT_EQ(ContentErrorLines(), 1) << c.fields << ": reported once, not every frame";
    // Laid out all the same, as made usable.
    UiRect* panel = world().Find("Panel")->GetComponent<UiRect>();
    EXPECT_TRUE(panel->IsLaidOut());
    EXPECT_GE(panel->Laid().size.x, 0);
    EXPECT_GE(panel->Laid().size.y, 0);
    ClearLog();
  }
}

TEST_F(UiSceneTest, AMalformedVectorStopsTheLoadNamingTheField) {
  const std::string error = Load(R"({"objects": [{"name": "Menu", "components": [
    {"type": "Canvas"}], "children": [{"name": "Panel", "components": [
      {"type": "UiRect", "fields": {"_pivot": [0.5]}}]}]}]})");
  EXPECT_THAT(error, HasSubstr("content/scenes/menu.json: Menu/Panel: field \"_pivot\" of UiRect"));
  EXPECT_THAT(error, HasSubstr("expects a vector [x, y], got [0.5]"));
}

}  // namespace
}  // namespace tovel::testing
