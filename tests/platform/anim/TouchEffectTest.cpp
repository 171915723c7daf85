// The touch effect as the menus use it: a prefab whose animator grows and fades it and whose
// clip's end event removes it. Copies made at run time play on their own and are gone once
// their clip has played, each having fired its end once; the template they are copied from
// never plays.

#include <string>
#include <vector>

#include <gmock/gmock.h>

#include "platform/anim/AnimTypes.h"
#include "platform/anim/Animator.h"
#include "platform/core/Log.h"
#include "platform/scene/SceneTestSupport.h"

namespace tovel::testing {
namespace {

// What the game's touch effect does at its clip's end: removes its object.
class TouchEffect : public Component {
 public:
  std::string _label;
  void End() {
    Log::Format("touch effect {} ends", _label);
    GetObject().GetWorld().Destroy(GetObject());
  }
};

class TouchEffectTest : public SceneTest {
 protected:
  TouchEffectTest() {
    RegisterAnimTypes(registry());
    RegisterAnimAssetKinds(*assets);
    InstallAnimatorStage(runtime());
    registry()
        .Register<TouchEffect>("TouchEffect")
        .Field("_label", &TouchEffect::_label)
        .Operation("End", &TouchEffect::End);
    Write("anim/touch.json", R"({
      "clips": [{"name": "Touch", "length": 0.5,
        "curves": [{"path": "", "property": "scale",
                    "keys": [{"time": 0, "value": [1, 1, 1]}, {"time": 0.5, "value": [3, 3, 3]}]}],
        "events": [{"time": 0.5, "operation": "End"}]}],
      "layers": [{"name": "Base Layer", "default": "Touch",
                  "states": [{"name": "Touch", "clip": "Touch"}]}]
    })");
    Write("prefabs/TouchEffect.json", R"({"root": {"name": "TouchEffect", "components": [
      {"type": "TouchEffect"},
      {"type": "Animator", "fields": {"_controller": "anim/touch.json"}}]}})");
    // The template waits switched off under an inactive holder; copies go under the canvas.
    Write("scenes/Menu.json", R"({"objects": [
      {"name": "Templates", "active": false, "children": [{"prefab": "prefabs/TouchEffect.json"}]},
      {"name": "Canvas"}]})");
  }

  // The template, found as a script finds an inactive object.
  Object* Template() {
    for (Object* o : world().HierarchyOrder()) {
      if (o->GetName() == "Templates") {
        Transform* t = o->GetTransform().FindChild("TouchEffect");
        return t ? &t->GetObject() : nullptr;
      }
    }
    return nullptr;
  }

  Object& Spawn(const std::string& label) {
    Object* copy = world().Instantiate(*Template(), world().Find("Canvas"));
    EXPECT_NE(copy, nullptr);
    copy->GetComponent<TouchEffect>()->_label = label;
    return *copy;
  }

  int Ends(const std::string& label) {
    int count = 0;
    for (const std::string& line : LogLines()) count += line == "touch effect " + label + " ends";
    return count;
  }
};

TEST_F(TouchEffectTest, ACopyPlaysItsClipOnceAndIsGoneAtItsEnd) {
  ASSERT_TRUE(Scenes({"Menu"}).LoadNow("Menu"));
  Step(1, 0.125);
  ASSERT_NE(Template(), nullptr);
  Object* canvas = world().Find("Canvas");
  ASSERT_NE(canvas, nullptr);

  // Every frame from here on advances 1/8 s.
  Ref<Object> first = &Spawn("first");
  Step(1, 0.125);  // the first at 0.125
  EXPECT_FLOAT_EQ(first->GetTransform().LocalScale().x, 1.5f);
  Ref<Object> second = &Spawn("second");
  Step(2, 0.125);  // the first at 0.375, the second at 0.25
  ASSERT_NE(first.Get(), nullptr);
  ASSERT_NE(second.Get(), nullptr);
  EXPECT_FLOAT_EQ(first->GetTransform().LocalScale().x, 2.5f);
  EXPECT_FLOAT_EQ(second->GetTransform().LocalScale().x, 2.0f);
  EXPECT_EQ(canvas->GetTransform().ChildCount(), 2u);
  EXPECT_EQ(Ends("first"), 0);

  Step(1, 0.125);  // the first reaches 0.5: its end removes it
  EXPECT_EQ(first.Get(), nullptr);
  EXPECT_EQ(Ends("first"), 1);
  ASSERT_NE(second.Get(), nullptr);
  EXPECT_FLOAT_EQ(second->GetTransform().LocalScale().x, 2.5f);
  Step(1, 0.125);
  EXPECT_EQ(second.Get(), nullptr);

  Step(4, 0.125);
  EXPECT_EQ(Ends("first"), 1);
  EXPECT_EQ(Ends("second"), 1);
  EXPECT_EQ(Ends(""), 0);  // the template never played
  EXPECT_EQ(canvas->GetTransform().ChildCount(), 0u);
  Object* original = Template();
  ASSERT_NE(original, nullptr);
  EXPECT_FLOAT_EQ(original->GetTransform().LocalScale().x, 1.0f);
  EXPECT_EQ(runtime().FirstContentError(), "");
}

}  // namespace
}  // namespace tovel::testing
