// The same scene file and script, run twice, end in the same state (transforms and saved
// preferences).

#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/app/ScriptPlayer.h"
#include "platform/scene/SceneTestSupport.h"
#include "platform/store/MemoryPreferenceStore.h"

namespace tovel::testing {
namespace {

// Drifts in physics steps, turns towards the pointer while the button is held, and keeps a
// running count in the preference store.
class Walker : public Component {
 public:
  float _speed = 1;
  // Moves by _speed along x and half of it along z, per second of physics time: a speed of 1.5
  // covers (1.5, 0, 0.75) in one second.
  void FixedUpdate() override {
    Transform& t = GetTransform();
    t.SetLocalPosition(t.LocalPosition() + Vec3(_speed, 0, 0.5f * _speed) * Time::deltaTime());
  }
  void Update() override {
    Runtime& rt = *Runtime::Current();
    if (rt.GetInput().GetMouseButton(0)) {
      // The turn is per frame and not scaled by the frame's length: a pointer at x 300 adds 3 each
      // frame. The final rotation therefore depends on how many frames run with the button held.
      GetTransform().RotateLocal({0, rt.GetInput().MousePosition().x * 1e-2f, 0});
    }
    PreferenceStore* prefs = rt.Services().preferences;
    prefs->SetInt(GetObject().GetName(), prefs->GetInt(GetObject().GetName()) + 1);
    // Deleting comes after counting, so on frames divisible by seven the key is absent when the
    // update ends.
    if (Time::frameCount() % 7 == 0) prefs->DeleteKey(GetObject().GetName());
  }
};

class SceneDeterminismTest : public SceneTest {
 protected:
  // Plays the script from a fresh runtime and an empty preference store and returns a hash of the
  // end state, so nothing carries over from the run before.
  std::uint64_t RunOnce() {
    RestartRuntime();
    MemoryPreferenceStore prefs;
    // The store is a local of this function, so the services' pointer to it is cleared again
    // before returning.
    runtime().Services().preferences = &prefs;
    SceneManager& scenes = Scenes({"Walk"});
    EXPECT_TRUE(scenes.LoadNow("Walk"));
    InputScript script;
    std::string error;
    EXPECT_TRUE(InputScript::Load((root / "walk.script").string(), script, error)) << error;
    ScriptPlayer player(script, runtime(), &prefs);
    for (;;) {
      ScriptPlayer::Step step = player.Next();
      // Any step that is not a frame ends the loop, but just Finished counts as success. Otherwise
      // the player's error is shown.
      if (step.kind != ScriptPlayer::Step::Kind::Frame) {
        EXPECT_EQ(step.kind, ScriptPlayer::Step::Kind::Finished) << player.Error();
        break;
      }
      runtime().RunFrame(step.delta);
    }
    // Hashed while the objects and the store still exist, and covering both.
    std::uint64_t hash = StateHash(world(), &prefs);
    runtime().Services().preferences = nullptr;
    return hash;
  }
};

TEST_F(SceneDeterminismTest, ASceneFileAndScriptRunTwiceEndInTheSameState) {
  registry().Register<Walker>("Walker").Field("_speed", &Walker::_speed);
  Write("scenes/Walk.json", R"({"objects": [
    {"name": "A", "components": [{"type": "Walker", "fields": {"_speed": 1.5}}]},
    {"name": "B", "rotation": [0, 30, 0], "children": [
      {"name": "C", "components": [{"type": "Walker", "fields": {"_speed": -0.7}}]}]}]})");
  Write("walk.script",
        "wait 5\nmouse down 300 400\nframe 0.05\nmouse move 700 100\nframe 0.013\nwait 0.3s\n"
        "mouse up 700 100\nframe 0.4\nwait 20\n");
  std::uint64_t first = RunOnce();
  std::uint64_t second = RunOnce();
  EXPECT_EQ(first, second);
  // The script is read again in each run, so rewriting the file is enough. This check guards
  // against a hash that comes out equal whatever happens.
  Write("walk.script", "wait 5\nmouse down 300 400\nframe 0.05\nwait 30\n");
  EXPECT_NE(RunOnce(), first) << "a different script must end elsewhere";
}

}  // namespace
}  // namespace tovel::testing
