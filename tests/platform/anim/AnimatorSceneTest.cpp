// An animator set up by a scene file: its controller loads through the content loader, it plays
// from the scene's first frame, and a curve on a missing object names the scene file.

#include <gmock/gmock.h>

#include "platform/anim/AnimTypes.h"
#include "platform/anim/Animator.h"
#include "platform/scene/SceneTestSupport.h"

namespace tovel::testing {
namespace {

class AnimatorSceneTest : public SceneTest {
 protected:
  AnimatorSceneTest() {
    RegisterAnimTypes(registry());
    RegisterAnimAssetKinds(*assets);
    InstallAnimatorStage(runtime());
    Write("anim/grow.json", R"({
      "clips": [{"name": "Grow", "length": 1, "curves": [
        {"path": "Cover", "property": "scale", "keys": [{"time": 0, "value": [0, 0, 0]},
                                                        {"time": 1, "value": [4, 4, 4]}]},
        {"path": "Missing", "property": "active", "keys": [{"time": 0, "value": false}]}]}],
      "layers": [{"name": "Base Layer", "default": "Grow", "states": [{"name": "Grow", "clip": "Grow"}]}]
    })");
    Write("scenes/Fade.json", R"({"objects": [
      {"name": "Fader", "components": [{"type": "Animator", "fields": {"_controller": "anim/grow.json"}}],
       "children": [{"name": "Cover"}]}]})");
  }
};

TEST_F(AnimatorSceneTest, AControllerNamedInASceneLoadsAndPlays) {
  ASSERT_TRUE(Scenes({"Fade"}).LoadNow("Fade"));
  Step(2, 0.25);  // times 0 and 0.25
  Object* fader = world().Find("Fader");
  ASSERT_NE(fader, nullptr);
  Animator* animator = fader->GetComponent<Animator>();
  ASSERT_NE(animator, nullptr);
  ASSERT_NE(animator->Controller(), nullptr);
  EXPECT_EQ(animator->Controller()->GetPath(), "anim/grow.json");
  EXPECT_FLOAT_EQ(fader->GetTransform().FindChild("Cover")->LocalScale().x, 1.0f);
  EXPECT_EQ(runtime().FirstContentError(),
            "content error: content/scenes/Fade.json: Fader: Animator._controller: anim/grow.json: "
            "clips[0].curves[1].path: no object \"Missing\" below \"Fader\"");
}

}  // namespace
}  // namespace tovel::testing
