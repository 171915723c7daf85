// The UI as scene files write it: canvases and rectangles, images, texts and buttons with their
// bound calls, and the one message for a value that cannot be used.

#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>

#include "platform/assets/Assets.h"
#include "platform/scene/SceneBuilder.h"
#include "platform/scene/SceneFile.h"
#include "platform/ui/UiFixture.h"
#include "support/TempFolder.h"

namespace tovel::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Writes scene files as JSON, loads them into the fixture's world and checks the components, the
// input they answer to and the errors they give. Load takes the text through the scene reader and
// the builder, and returns the error or an empty string. Malformed fields stop the load there,
// while well-formed values that cannot be laid out load and are reported by the first frames.
// Scenes with sprites or fonts need UseContent before Load, because the builder is handed the
// assets.
class UiSceneTest : public UiTest {
 protected:
  std::string Load(const std::string& json) {
    // The same path is written each time, so messages can be compared against
    // "content/scenes/menu.json".
    folder.Write("content/scenes/menu.json", json);
    SceneSpec spec;
    std::string error;
    std::vector<Object*> roots;
    // The build runs only on a scene that was read without error, and both steps report through
    // the same string.
    if (!SceneFile::ReadScene(folder.Path("content"), "scenes/menu.json", registry(), spec,
                              error) ||
        !SceneBuilder::Build(spec, world(), registry(), assets.get(), roots, error)) {
      return error;
    }
    return "";
  }
  // Content whose atlases and fonts are small ones made in memory, whatever their file holds.
  void UseContent() {
    // Files are put at both paths the tests ask for. Their content does not matter, since the
    // makers registered below ignore it.
    folder.Write("content/ui/icons.json", "{}");
    folder.Write(std::string("content/") + FontAtlas::kDefaultPath, "{}");
    assets = std::make_unique<Assets>(folder.Path("content"));
    assets->RegisterKind(SpriteAtlas::kAssetType, [](const std::string&, std::string&) {
      UiTexture page;
      page.size = {32, 32};
      Sprite panel;
      panel.name = "panel";
      panel.rect = {0, 0, 32, 32};
      // An 8 pixel border on a 32 pixel sprite leaves a 16 pixel middle, which gives the Sliced
      // image something to slice.
      panel.border = {8, 8, 8, 8};
      return std::shared_ptr<Asset>(SpriteAtlas::Make({panel}, page));
    });
    assets->RegisterKind(FontAtlas::kAssetType, [](const std::string&, std::string&) {
      return std::shared_ptr<Asset>(FontAtlas::Make({64, 50, -14, 70}, {}, {}, UiTexture{}));
    });
    // The runtime gets a plain pointer while this fixture keeps ownership, so TearDown has to take
    // it back.
    runtime().Services().assets = assets.get();
  }
  void TearDown() override {
    // Cleared before the base tears down, and before `assets` is destroyed with the fixture, so
    // the runtime is not left with a dangling pointer.
    runtime().Services().assets = nullptr;
    UiTest::TearDown();
  }

  TempFolder folder;
  // Declared after the folder and so destroyed before it: the assets do not outlive the files they
  // were opened on.
  std::unique_ptr<Assets> assets;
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
  // Equal to the scene's reference resolution, so the scale is 1 and the positions below can be
  // read in the scene's own numbers.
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
  // Half of the 720 wide canvas, as the anchors say, with no offset in x.
  EXPECT_NEAR(at.x, 360, 1e-3f);
  EXPECT_NEAR(at.y, 100, 1e-3f);
  // With the pivot at the bottom centre, the rectangle spans 210 to 510 by 100 to 220, so the
  // point is inside.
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
  // These values are well formed and pass the load; it is the layout that cannot use them. A size
  // delta is an error only through the size it results in: -10 on a point anchor gives -10, and
  // -2000 is more than the stretched width can absorb.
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
    // Only the first content error is kept for reading, so each case needs a fresh start to see
    // its own.
    RestartUi();
    // A scaler belongs on the canvas object and a rectangle on its child, so this picks both the
    // place in the JSON and the path expected in the message. The conversion to std::string makes
    // the comparison one of text and not of pointers.
    const bool onCanvas = std::string(c.type) == "CanvasScaler";
    const std::string component =
        std::string(R"({"type": ")") + c.type + R"(", "fields": )" + c.fields + "}";
    ASSERT_EQ(Load(std::string(R"({"objects": [{"name": "Menu", "components": [)") +
                   R"({"type": "Canvas"})" + (onCanvas ? ", " + component : "") +
                   R"(], "children": [{"name": "Panel", "components": [)" +
                   (onCanvas ? R"({"type": "UiRect"})" : component) + "]}]}]}"),
              "")
        << c.fields;
    // Several frames, so that a message repeated in each of them would show up in the count below.
    Step(3);
    const std::string& error = runtime().FirstContentError();
    EXPECT_THAT(error, HasSubstr(std::string("content/scenes/menu.json: ") +
                                 (onCanvas ? "Menu: " : "Menu/Panel: ") + c.where + ": "))
        << c.fields;
    EXPECT_THAT(error, HasSubstr(c.what)) << c.fields;
    EXPECT_EQ(ContentErrorLines(), 1) << c.fields << ": reported once, not every frame";
    // Laid out all the same, as made usable.
    UiRect* panel = world().Find("Panel")->GetComponent<UiRect>();
    // The error does not drop the rectangle from the layout. It is still placed, with a size of
    // zero or more.
    EXPECT_TRUE(panel->IsLaidOut());
    EXPECT_GE(panel->Laid().size.x, 0);
    EXPECT_GE(panel->Laid().size.y, 0);
    // The count of error lines is taken from the log, so lines left here would add to the next
    // case.
    ClearLog();
  }
}

TEST_F(UiSceneTest, AMenuOfAnImageATextAndAButtonThatClicksThroughToItsHandler) {
  // Has to come before Load, which passes `assets` to the builder as it is at that moment.
  UseContent();
  ASSERT_EQ(Load(R"({"objects": [
    {"name": "Menu", "components": [{"type": "Canvas"}], "children": [
      {"name": "Backdrop", "components": [
        {"type": "UiRect", "fields": {"_anchorMin": [0, 0], "_anchorMax": [1, 1],
          "_sizeDelta": [0, 0]}},
        {"type": "Image", "fields": {"_sprite": "panel", "_atlas": "ui/icons.json",
          "_color": "#204080ff", "_type": "Sliced", "_preserveAspect": true}}]},
      {"name": "Title", "components": [
        {"type": "UiRect", "fields": {"_sizeDelta": [600, 100]}},
        {"type": "Text", "fields": {"_text": "Chapter 1", "_fontSize": 64,
          "_color": [1, 1, 0, 0.5], "_alignment": "MiddleCenter", "_wrap": false,
          "_lineSpacing": 1.25}}]},
      {"name": "Play", "id": "play", "components": [
        {"type": "UiRect", "fields": {"_anchorMin": [0, 0], "_anchorMax": [0, 0],
          "_pivot": [0, 0], "_anchoredPosition": [100, 100], "_sizeDelta": [300, 120],
          "_raycastTarget": true}},
        {"type": "Image"},
        {"type": "UiProbe"},
        {"type": "Button", "fields": {"_pressedTint": [0.5, 0.5, 0.5],
          "_disabledTint": "#80808040", "_onClick": [
            {"operation": "Hit", "target": {"ref": "handler"}, "int": 7},
            {"operation": "Hit", "target": {"ref": "handler"}, "object": {"ref": "play"}},
            {"operation": "Hit", "string": "go"},
            "Hit"]}}]}]},
    {"name": "Handler", "id": "handler", "components": [{"type": "UiProbe"}]}
  ]})"),
            "");
  Step();

  Image* backdrop = world().Find("Backdrop")->GetComponent<Image>();
  ASSERT_NE(backdrop->GetSprite(), nullptr);
  EXPECT_EQ(backdrop->GetSprite()->name, "panel");
  EXPECT_EQ(backdrop->Atlas()->GetPath(), "ui/icons.json");
  // A hex colour is read as four bytes divided by 255, so "20" becomes 32 / 255 and "ff" becomes
  // 1.
  EXPECT_EQ(backdrop->GetColor(), (Color{0x20 / 255.0f, 0x40 / 255.0f, 0x80 / 255.0f, 1}));
  EXPECT_EQ(backdrop->Type(), ImageType::Sliced);
  EXPECT_TRUE(backdrop->PreserveAspect());
  Text* title = world().Find("Title")->GetComponent<Text>();
  EXPECT_EQ(title->GetText(), "Chapter 1");
  EXPECT_FLOAT_EQ(title->FontSize(), 64);
  EXPECT_EQ(title->GetColor(), (Color{1, 1, 0, 0.5f}));
  EXPECT_EQ(title->Alignment(), TextAlignment::MiddleCenter);
  EXPECT_FALSE(title->Wrap());
  EXPECT_FLOAT_EQ(title->LineSpacing(), 1.25f);
  // The scene names no font for the title, so it gets the one at the default path that UseContent
  // provides.
  ASSERT_NE(title->Font(), nullptr) << "the default font";
  Button* play = world().Find("Play")->GetComponent<Button>();
  EXPECT_TRUE(play->Interactable());
  // The scene gives three numbers for this tint, and the alpha it leaves out becomes 1.
  EXPECT_EQ(play->PressedTint(), (Color{0.5f, 0.5f, 0.5f, 1}));

  // Inside the button, which spans (100, 100) to (400, 220).
  MouseDown({150, 150});
  EXPECT_EQ(play->GetComponent<Image>()->Tint(), (Color{0.5f, 0.5f, 0.5f, 1}));
  MouseUp({150, 150});
  // Of the four calls, the first two name the handler as their target. They arrive in the order
  // written, each with its own kind of argument.
  EXPECT_THAT(world().Find("Handler")->GetComponent<UiProbe>()->calls,
              ElementsAre("Hit:i=7", "Hit:o=Play"));
  // Calls without a target go to the button's own object. The bare string "Hit" is the short form
  // of a call with no argument.
  EXPECT_THAT(play->GetComponent<UiProbe>()->calls, ElementsAre("Hit:s=go", "Hit"));
  EXPECT_TRUE(runtime().FirstContentError().empty()) << runtime().FirstContentError();
}

TEST_F(UiSceneTest, AStripFromASceneScrollsItsContentAndTellsOfTheDrag) {
  ASSERT_EQ(Load(R"({"objects": [
    {"name": "Menu", "components": [{"type": "Canvas"}], "children": [
      {"name": "Strip", "components": [
        {"type": "UiRect", "fields": {"_anchorMin": [0, 0], "_anchorMax": [1, 0],
          "_pivot": [0, 0], "_sizeDelta": [0, 400], "_raycastTarget": true}},
        {"type": "ScrollStrip", "fields": {"_content": {"ref": "cards"}}},
        {"type": "DragEvents", "fields": {"_onBeginDrag": ["Begin"],
          "_onEndDrag": [{"operation": "End", "target": {"ref": "handler"}}]}},
        {"type": "UiProbe"}],
       "children": [
        {"name": "Cards", "id": "cards", "components": [
          {"type": "UiRect", "fields": {"_anchorMin": [0, 0], "_anchorMax": [0, 1],
            "_pivot": [0, 0], "_sizeDelta": [3000, 0]}}]}]}]},
    {"name": "Handler", "id": "handler", "components": [{"type": "UiProbe"}]}
  ]})"),
            "");
  // The strip's rectangle must be laid out before the press below can find it.
  Step();
  ScrollStrip* strip = world().Find("Strip")->GetComponent<ScrollStrip>();
  ASSERT_NE(strip->Content(), nullptr);
  EXPECT_EQ(strip->Content()->GetObject().GetName(), "Cards");
  // The scene writes no viewport, so the strip falls back to the rectangle on its own object.
  EXPECT_EQ(strip->Viewport(), strip->GetComponent<UiRect>()) << "its own rectangle";
  MouseDown({500, 200});
  // 60 to the left and 10 up is past the drag threshold, so this move begins the drag.
  MouseMove({440, 210});
  // No move was made to 380 first, so the release position itself counts as the last part of the
  // drag.
  MouseUp({380, 200});
  // From 500 to 380 is -120: the content follows the whole way from the press, including the
  // stretch before the threshold was passed.
  EXPECT_FLOAT_EQ(strip->Content()->AnchoredPosition().x, -120);
  // The transform agrees in the same frame, without a further Step. The strip starts at x = 0, so
  // both numbers match.
  EXPECT_FLOAT_EQ(WorldXY(*strip->Content()).x, -120);
  // With no target written, the call goes to the strip's own object, while the end of the drag
  // names the handler.
  EXPECT_THAT(strip->GetComponent<UiProbe>()->calls, ElementsAre("Begin"));
  EXPECT_THAT(world().Find("Handler")->GetComponent<UiProbe>()->calls, ElementsAre("End"));
  EXPECT_TRUE(runtime().FirstContentError().empty()) << runtime().FirstContentError();
}

TEST_F(UiSceneTest, ACopiedButtonCallsTheCopiesOfTheObjectsInsideItsSubtree) {
  ASSERT_EQ(Load(R"({"objects": [
    {"name": "Menu", "components": [{"type": "Canvas"}], "children": [
      {"name": "Card", "components": [
        {"type": "UiRect", "fields": {"_anchorMin": [0, 0], "_anchorMax": [0, 0],
          "_pivot": [0, 0], "_sizeDelta": [100, 100], "_raycastTarget": true}},
        {"type": "Button", "fields": {"_onClick": [
          {"operation": "Hit", "target": {"ref": "badge"}},
          {"operation": "Hit", "target": {"ref": "handler"}, "object": {"ref": "badge"}}]}}],
       "children": [
        {"name": "Badge", "id": "badge", "components": [{"type": "UiProbe"}]}]}]},
    {"name": "Handler", "id": "handler", "components": [{"type": "UiProbe"}]}
  ]})"),
            "");
  Step();
  Object* original = world().Find("Card");
  // References inside the copied subtree are turned to the copies. Those that point outside it,
  // here the handler, are kept.
  Object* copy = world().Instantiate(*original, world().Find("Menu"));
  ASSERT_NE(copy, nullptr);
  copy->SetName("Copy");
  Object& copiedBadgeObject = copy->GetTransform().GetChild(0).GetObject();
  // A name of its own lets the recorded argument tell the copied badge from the original.
  copiedBadgeObject.SetName("CopiedBadge");
  // Moves the copy to 200 to 300 in x, clear of the original at 0 to 100, so each tap below can
  // only mean one of them.
  copy->GetComponent<UiRect>()->SetAnchoredPosition({200, 0});
  original->SetActive(false);
  Step();
  Tap({250, 50});
  UiProbe* copiedBadge = copiedBadgeObject.GetComponent<UiProbe>();
  EXPECT_THAT(copiedBadge->calls, ElementsAre("Hit"));
  EXPECT_THAT(original->GetTransform().GetChild(0).GetObject().GetComponent<UiProbe>()->calls,
              IsEmpty());
  EXPECT_THAT(world().Find("Handler")->GetComponent<UiProbe>()->calls,
              ElementsAre("Hit:o=CopiedBadge"))
      << "a target outside the subtree stays, an argument inside it is the copy";
  // Aimed at the original's place. The copied badge's count must stay at 1, as the copy is
  // elsewhere and the original is switched off.
  Tap({50, 50});
  EXPECT_EQ(copiedBadge->calls.size(), 1u) << "the original is inactive";
}

TEST_F(UiSceneTest, ACallTheSceneWritesWrongStopsTheLoadNamingTheField) {
  struct Case {
    // The JSON put in for the field's whole value, so that a case can also replace the array
    // itself.
    const char* onClick;
    const char* what;
  };
  // The number in brackets is the position in the array: in the second case "Hit" at 0 is fine and
  // the call at 1 is refused. The last case is no array, so its message has no position. An
  // integer written as 1.5 is refused and not rounded.
  const Case cases[] = {
      {R"([{"target": {"ref": "handler"}}])", R"([0]: expects a call with an "operation" name)"},
      {R"(["Hit", {"operation": "Hit", "int": 1, "float": 2}])",
       R"([1]: the call "Hit" has more than one argument)"},
      {R"([{"operation": "Hit", "arg": 1}])", R"([0]: unknown key "arg" in a call)"},
      {R"([{"operation": "Hit", "int": 1.5}])", "[0]: an integer: expects an integer, got 1.5"},
      {R"([{"operation": "Hit", "target": {"ref": "nobody"}}])", "[0]: target: "},
      {R"([{"operation": ""}])", "[0]: a call needs an operation's name"},
      {R"([7])", "[0]: expects a call: an operation's name or"},
      {R"("Hit")", "expects an array"},
  };
  for (const Case& c : cases) {
    // The handler is part of the scene, so a reference to it resolves and the first case fails
    // only for its lack of an operation.
    const std::string error =
        Load(std::string(R"({"objects": [{"name": "Menu", "components": [{"type": "Canvas"}],
          "children": [{"name": "Play", "components": [{"type": "Button", "fields":
          {"_onClick": )") +
             c.onClick + R"(}}]}]}, {"name": "Handler", "id": "handler"}]})");
    // This start is the same for each case: the file, the path to the object, the field, and the
    // type it should have had.
    EXPECT_THAT(error, HasSubstr("content/scenes/menu.json: Menu/Play: field \"_onClick\" of "
                                 "Button (array of operation call): "))
        << c.onClick;
    EXPECT_THAT(error, HasSubstr(c.what)) << c.onClick;
  }
}

TEST_F(UiSceneTest, AMalformedVectorStopsTheLoadNamingTheField) {
  // One number where two are needed. Unlike an anchor outside 0..1, this cannot be read as a
  // vector, so Load returns the error and there is no frame to wait for.
  const std::string error = Load(R"({"objects": [{"name": "Menu", "components": [
    {"type": "Canvas"}], "children": [{"name": "Panel", "components": [
      {"type": "UiRect", "fields": {"_pivot": [0.5]}}]}]}]})");
  EXPECT_THAT(error, HasSubstr("content/scenes/menu.json: Menu/Panel: field \"_pivot\" of UiRect"));
  EXPECT_THAT(error, HasSubstr("expects a vector [x, y], got [0.5]"));
}

}  // namespace
}  // namespace tovel::testing
