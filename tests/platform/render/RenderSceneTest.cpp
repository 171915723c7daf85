// The render and audio components as a scene file writes them: every field by its scene name,
// asset references through the content loader, and the message for a reference that is wrong.

#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>

#include "platform/app/EngineTypes.h"
#include "platform/assets/Assets.h"
#include "platform/audio/Audio.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/Wav.h"
#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/OutlineEffect.h"
#include "platform/render/OutlineMarker.h"
#include "platform/scene/SceneBuilder.h"
#include "platform/scene/SceneFile.h"
#include "support/Harness.h"
#include "support/TempFolder.h"

namespace tovel::testing {
namespace {

using ::testing::HasSubstr;

// Loads scenes written as JSON text and compares the resulting components with the values in the
// text. The constructor prepares a content folder with one material and one sound, and Load writes
// a scene there, reads it into a spec and builds it into the world. The first test then runs
// frames, since playing on awake needs them. The second collects the error text of references and
// values that do not fit their field.
class RenderSceneTest : public RuntimeTest {
 protected:
  RenderSceneTest() {
    RegisterEngineTypes(registry());
    folder.Write("content/materials/wood.json", R"({"color": [0.6, 0.4, 0.2]})");
    // The clip is 500 silent samples at 1000 per second, half a second long, so a position of 250
    // later on lies inside its first pass.
    folder.Write("content/sounds/beep.wav", EncodeWav({1000, 1, std::vector<std::int16_t>(500)}));
    assets = std::make_unique<Assets>(folder.Path("content"));
    RegisterEngineAssetKinds(*assets);
  }
  // The audio object was made from the runtime, so it has to go before the base class tears the
  // fixture down.
  void TearDown() override {
    audio.reset();
    RuntimeTest::TearDown();
  }

  std::string Load(const std::string& json) {
    folder.Write("content/scenes/s.json", json);
    SceneSpec spec;
    std::string error;
    std::vector<Object*> roots;
    // The condition stops at the first failure, so a spec that could not be read is never built,
    // and the error is that of the step that failed. Each call overwrites the same scene file.
    if (!SceneFile::ReadScene(folder.Path("content"), "scenes/s.json", registry(), spec, error) ||
        !SceneBuilder::Build(spec, world(), registry(), assets.get(), roots, error)) {
      return error;
    }
    return "";
  }

  // Members are destroyed in reverse order, so the folder outlives the loader that was given its
  // path.
  TempFolder folder;
  std::unique_ptr<Assets> assets;
  std::unique_ptr<Audio> audio = std::make_unique<Audio>(runtime());
};

TEST_F(RenderSceneTest, EveryFieldIsReadByItsSceneName) {
  ASSERT_EQ(Load(R"({"objects": [
    {"name": "Camera", "components": [
      {"type": "Camera", "fields": {"_orthographic": true, "_fieldOfView": 40,
        "_orthographicSize": 3.5, "_nearClipPlane": 0.1, "_farClipPlane": 80, "_isMain": true,
        "_backgroundColor": "#102030"}},
      {"type": "OutlineEffect", "fields": {"_lineColor0": [0, 1, 1], "_lineColor1": [1, 0, 0],
        "_lineThickness": 2.5}}]},
    {"name": "Sun", "components": [
      {"type": "Light", "fields": {"_color": [1, 0.9, 0.8], "_intensity": 1.3,
        "_shadows": false}}]},
    {"name": "Block", "components": [
      {"type": "MeshRenderer", "fields": {"_mesh": "rounded-block", "_color": [0.5, 1, 1],
        "_sharedMaterial": "materials/wood.json", "_castShadows": false}},
      {"type": "OutlineMarker", "enabled": false, "fields": {"_colorIndex": 1,
        "_eraseRenderer": true}},
      {"type": "AudioSource", "fields": {"_clip": "sounds/beep.wav", "_volume": 1.5,
        "_loop": true, "_playOnAwake": true}}]}
  ]})"),
            "");
  // Two frames: the first wakes the components and starts the clip, the second moves it on by 0.25
  // seconds, or 250 samples.
  Step(2, 0.25);

  Camera* camera = Camera::Main();
  ASSERT_NE(camera, nullptr);
  EXPECT_TRUE(camera->_orthographic);
  EXPECT_FLOAT_EQ(camera->_fieldOfView, 40);
  EXPECT_FLOAT_EQ(camera->_orthographicSize, 3.5f);
  EXPECT_FLOAT_EQ(camera->_nearClipPlane, 0.1f);
  EXPECT_FLOAT_EQ(camera->_farClipPlane, 80);
  // The hex bytes 10, 20 and 30 are 16, 32 and 48 in decimal, and the missing alpha byte reads as
  // 1.
  EXPECT_EQ(camera->_backgroundColor, (Color{16 / 255.0f, 32 / 255.0f, 48 / 255.0f, 1}));
  OutlineEffect* effect = camera->GetComponent<OutlineEffect>();
  ASSERT_NE(effect, nullptr);
  EXPECT_EQ(effect->LineColor(0), (Color{0, 1, 1, 1}));
  EXPECT_EQ(effect->LineColor(1), (Color{1, 0, 0, 1}));
  EXPECT_FLOAT_EQ(effect->_lineThickness, 2.5f);

  Light* sun = Light::First();
  ASSERT_NE(sun, nullptr);
  EXPECT_EQ(sun->_color, (Color{1, 0.9f, 0.8f, 1}));
  EXPECT_FLOAT_EQ(sun->_intensity, 1.3f);
  EXPECT_FALSE(sun->_shadows);

  Object* block = world().Find("Block");
  ASSERT_NE(block, nullptr);
  MeshRenderer* renderer = block->GetComponent<MeshRenderer>();
  ASSERT_NE(renderer, nullptr);
  EXPECT_EQ(renderer->_mesh, "rounded-block");
  EXPECT_FALSE(renderer->_castShadows);
  ASSERT_NE(renderer->SharedMaterial(), nullptr);
  EXPECT_EQ(renderer->_sharedMaterial.path, "materials/wood.json");
  // The renderer's (0.5, 1, 1) multiplies the wood material's (0.6, 0.4, 0.2), giving (0.3, 0.4,
  // 0.2). This also proves that the path was resolved to the loaded material.
  EXPECT_EQ(renderer->DrawnColor(), (Color{0.3f, 0.4f, 0.2f, 1}));
  OutlineMarker* marker = block->GetComponent<OutlineMarker>();
  ASSERT_NE(marker, nullptr);
  // The component was found although it is disabled, because \"enabled\" in the scene sets a flag
  // and does not keep the component from being made.
  EXPECT_FALSE(marker->IsEnabled());
  EXPECT_EQ(marker->_colorIndex, 1);
  EXPECT_TRUE(marker->_eraseRenderer);

  AudioSource* source = block->GetComponent<AudioSource>();
  ASSERT_NE(source, nullptr);
  ASSERT_NE(source->Clip(), nullptr);
  EXPECT_EQ(source->Clip()->Name(), "beep");
  EXPECT_EQ(source->Volume(), 1.0f) << "a scene volume above 1 reads clamped";
  EXPECT_TRUE(source->_loop);
  // Played on awake in the first frame (no delta), then a quarter second at 1 kHz.
  EXPECT_TRUE(source->IsPlaying());
  EXPECT_EQ(source->TimeSamples(), 250);
}

TEST_F(RenderSceneTest, AWrongAssetReferenceNamesTheFieldAndTheFile) {
  // A correct RIFF and WAVE header followed by four stray bytes, too few for another chunk header,
  // so the reader gets past the header and then finds no format chunk.
  folder.Write("content/sounds/bad.wav", "RIFF????WAVEjunk");
  const std::pair<const char*, std::vector<const char*>> cases[] = {
      {R"({"type": "AudioSource", "fields": {"_clip": "sounds/none.wav"}})",
       {"_clip", "sounds/none.wav: no such asset"}},
      {R"({"type": "AudioSource", "fields": {"_clip": "sounds/bad.wav"}})",
       {"_clip", "sounds/bad.wav: no fmt chunk"}},
      {R"({"type": "MeshRenderer", "fields": {"_sharedMaterial": "sounds/beep.wav"}})",
       {"_sharedMaterial", "sounds/beep.wav: line 1, column 1"}},
      {R"({"type": "OutlineMarker", "fields": {"_colorIndex": "red"}})",
       {"_colorIndex", "expects an integer"}},
  };
  for (const auto& [component, parts] : cases) {
    const std::string error =
        Load(std::string(R"({"objects": [{"name": "Thing", "components": [)") + component + "]}]}");
    // Both the field and the cause have to appear in the one message, because the path alone would
    // not tell which component to correct.
    for (const char* part : parts) EXPECT_THAT(error, HasSubstr(part)) << component;
    // The cases share the object name, so something left over from one of them would also disturb
    // the check of the next.
    EXPECT_EQ(world().Find("Thing"), nullptr) << "a failed scene left objects behind";
  }
}

}  // namespace
}  // namespace tovel::testing
