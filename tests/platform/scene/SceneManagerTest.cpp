// Scene loading: the activation gate, the open-scene count, survivors and failed loads.

#include <unistd.h>

#include <gmock/gmock.h>

#include "platform/scene/SceneTestSupport.h"

namespace tovel::testing {
namespace {

// Drives SceneManager frame by frame through small JSON scenes and checks which objects exist, how
// many scenes count as open and what is logged. SetUp writes the content first, then a test calls
// Scenes to get a manager over that folder, starts loads and calls Step to let frames pass.
// LoadNow reports success at once, while LoadAsync hands back a SceneLoad that tells progress,
// completion and failure. Probe's awakes counter shows whether an object's hooks have run, and how
// often.
class SceneManagerTest : public SceneTest {
 protected:
  void SetUp() override {
    Write("scenes/First.json", R"({"objects": [{"name": "FirstRoot",
      "components": [{"type": "Probe"}]}]})");
    Write("scenes/Second.json", R"({"objects": [{"name": "SecondRoot",
      "components": [{"type": "Probe"}]}]})");
    // The fixture registers no component called Nope, so this is well-formed JSON that still
    // cannot be built into a scene.
    Write("scenes/Broken.json",
          R"({"objects": [{"name": "B", "components": [{"type": "Nope"}]}]})");
    Write("prefabs/Services.json", R"({"root": {"name": "Services",
      "components": [{"type": "Probe"}]}})");
  }
};

TEST_F(SceneManagerTest, AForbiddenActivationKeepsTheOldSceneRunningUntilAllowed) {
  SceneManager& scenes = Scenes({"First", "Second"});
  ASSERT_TRUE(scenes.LoadNow("First"));
  Step();
  Probe* first = world().Find("FirstRoot")->GetComponent<Probe>();
  EXPECT_EQ(first->awakes, 1);
  EXPECT_EQ(scenes.OpenSceneCount(), 1);

  // Begun between frames 0 and 1, so frame 1 is the frame the load began in.
  std::shared_ptr<SceneLoad> load = scenes.LoadAsync("Second");
  // The gate closes before any frame has run, so the load has no chance to activate first.
  load->SetAllowActivation(false);
  ASSERT_FALSE(load->Failed());
  EXPECT_EQ(scenes.OpenSceneCount(), 1) << "not open in the frame it began";
  EXPECT_FLOAT_EQ(load->Progress(), 0.0f);
  // An ungated load would be done by the second of these frames, so five show that the gate holds
  // it and not a lack of time.
  Step(5);
  // A scene that is loaded but held back counts as open: First and the waiting Second make 2,
  // though no object of Second can be found yet. After activation the count drops back to 1.
  EXPECT_EQ(scenes.OpenSceneCount(), 2);
  EXPECT_FLOAT_EQ(load->Progress(), 0.9f);
  EXPECT_FALSE(load->IsDone());
  EXPECT_NE(world().Find("FirstRoot"), nullptr) << "the old scene keeps running";
  EXPECT_EQ(world().Find("SecondRoot"), nullptr);
  EXPECT_EQ(scenes.ActiveSceneName(), "First");

  load->SetAllowActivation(true);
  Step();  // activates at the end of this frame
  EXPECT_TRUE(load->IsDone());
  EXPECT_FLOAT_EQ(load->Progress(), 1.0f);
  EXPECT_EQ(world().Find("FirstRoot"), nullptr);
  Object* second = world().Find("SecondRoot");
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->GetComponent<Probe>()->awakes, 0) << "hooks run in the next frame";
  EXPECT_EQ(scenes.ActiveSceneName(), "Second");
  // The index is the position in the list given to Scenes, counted from zero.
  EXPECT_EQ(scenes.ActiveSceneIndex(), 1);
  EXPECT_EQ(scenes.OpenSceneCount(), 1);
  Step();
  EXPECT_EQ(second->GetComponent<Probe>()->awakes, 1);
}

TEST_F(SceneManagerTest, AnAllowedLoadActivatesAtTheEndOfTheNextFrame) {
  SceneManager& scenes = Scenes({"First", "Second"});
  ASSERT_TRUE(scenes.LoadNow("First"));
  Step();
  Probe* probe = world().Find("FirstRoot")->GetComponent<Probe>();
  probe->_count = 1;
  std::shared_ptr<SceneLoad> load;
  // Begun inside a frame's Update: that frame is the one it began in.
  struct Starter : Component {
    std::function<void()> run;
    void Update() override {
      if (run) run();
      // Update runs in later frames too, so the function is dropped after one call and only a
      // single load begins.
      run = nullptr;
    }
  };
  Object& starter = Make("Starter");
  // The Starter is made outside any scene file and has to outlive the switch from First to Second.
  starter.MarkPersistent();
  starter.AddComponent<Starter>().run = [&] { load = scenes.LoadAsync(1); };
  Step();
  ASSERT_TRUE(load);
  EXPECT_FALSE(load->IsDone()) << "never in the frame it began";
  EXPECT_NE(world().Find("FirstRoot"), nullptr);
  // The first Step began the load inside Update and left First in place; this second one ends with
  // the switch.
  Step();
  EXPECT_TRUE(load->IsDone());
  EXPECT_NE(world().Find("SecondRoot"), nullptr);
  EXPECT_NE(world().Find("Starter"), nullptr) << "marked to survive";
}

TEST_F(SceneManagerTest, PersistentObjectsSurviveAndComeLastInHierarchyOrder) {
  SceneManager& scenes = Scenes({"First", "Second"});
  // Made before the first scene, so the object has to live through both loads below.
  ASSERT_TRUE(scenes.InstancePersistent("prefabs/Services.json"));
  ASSERT_TRUE(scenes.LoadNow("First"));
  Step();
  Object* services = world().Find("Services");
  ASSERT_NE(services, nullptr);
  EXPECT_TRUE(services->IsPersistent());
  ASSERT_TRUE(scenes.LoadNow("Second"));
  Step();
  // Comparing addresses shows that it is the same object, not a fresh one with the same name.
  EXPECT_EQ(world().Find("Services"), services);
  EXPECT_EQ(services->GetComponent<Probe>()->awakes, 1) << "survivors are not created again";
  const auto& order = world().HierarchyOrder();
  ASSERT_EQ(order.size(), 2u);
  // Services is older than SecondRoot yet comes second, so the order does not follow creation.
  EXPECT_EQ(order[0]->GetName(), "SecondRoot");
  EXPECT_EQ(order[1]->GetName(), "Services");
}

// Content errors name the file an object came from: the scene for everything in it (prefab
// instances included, as the instance is what a designer edits), the prefab for the objects that
// live for the whole run, and a copy's original's file.
TEST_F(SceneManagerTest, ObjectsKnowTheFileTheyWereBuiltFrom) {
  Write("prefabs/Part.json", R"({"root": {"name": "Part", "children": [{"name": "Inner"}]}})");
  Write("scenes/WithPrefab.json",
        R"({"objects": [{"name": "Board", "children": [{"prefab": "prefabs/Part.json"}]}]})");
  SceneManager& scenes = Scenes({"WithPrefab"});
  ASSERT_TRUE(scenes.InstancePersistent("prefabs/Services.json"));
  ASSERT_TRUE(scenes.LoadNow("WithPrefab"));
  Step();
  Object* inner = world().Find("Inner");
  ASSERT_NE(inner, nullptr);
  // The prefab's root keeps its own name as a level below Board.
  EXPECT_EQ(inner->Path(), "Board/Part/Inner");
  EXPECT_EQ(inner->SourceFile(), "content/scenes/WithPrefab.json");
  EXPECT_EQ(world().Find("Board")->SourceFile(), "content/scenes/WithPrefab.json");
  EXPECT_EQ(world().Find("Services")->SourceFile(), "content/prefabs/Services.json");
  Object* copy = world().Instantiate(*world().Find("Part"));
  ASSERT_NE(copy, nullptr);
  // Child 0 of the copy is its Inner, so this shows that the source file reaches the copy's
  // descendants and not just its root.
  EXPECT_EQ(copy->GetTransform().GetChild(0).GetObject().SourceFile(),
            "content/scenes/WithPrefab.json");
  // An object made in code comes from no file and reports an empty string.
  EXPECT_EQ(Make("Loose").SourceFile(), "");
}

TEST_F(SceneManagerTest, AFailedLoadLogsOneLineAndTheGameCarriesOn) {
  // Missing is listed but never written, while Elsewhere below is not listed at all; the two fail
  // with different messages.
  SceneManager& scenes = Scenes({"First", "Broken", "Missing"});
  ASSERT_TRUE(scenes.LoadNow("First"));
  Step();
  struct Case {
    const char* what;
    std::function<std::shared_ptr<SceneLoad>()> load;
    const char* line;
  };
  // Each load sits in a lambda so that it starts inside the loop, after the log is cleared.
  const Case cases[] = {
      {"not in the build list", [&] { return scenes.LoadAsync("Elsewhere"); },
       "scene load failed: \"Elsewhere\" is not in the build list"},
      {"a name with a line break", [&] { return scenes.LoadAsync("Else\nwhere"); },
       "scene load failed: \"Else\\nwhere\" is not in the build list"},
      {"index out of range", [&] { return scenes.LoadAsync(7); },
       "scene load failed: no scene at build index 7 (the build list has 3)"},
      {"listed but no file", [&] { return scenes.LoadAsync("Missing"); },
       "scene load failed: content/scenes/Missing.json: no such file"},
      {"bad file", [&] { return scenes.LoadAsync("Broken"); },
       "scene load failed: content/scenes/Broken.json: B: unknown component type \"Nope\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClearLog();
    std::shared_ptr<SceneLoad> load = c.load();
    // A failed load still returns a handle, and that handle reports the failure before any frame
    // has run.
    ASSERT_TRUE(load);
    EXPECT_TRUE(load->Failed());
    // Three frames give a late activation or a second log line time to show up.
    Step(3);
    EXPECT_FALSE(load->IsDone());
    EXPECT_THAT(LogLines(), ::testing::ElementsAre(c.line));
    EXPECT_NE(world().Find("FirstRoot"), nullptr);
    EXPECT_EQ(scenes.ActiveSceneName(), "First");
    EXPECT_EQ(scenes.OpenSceneCount(), 1);
  }
}

}  // namespace
}  // namespace tovel::testing
