// Scene files: SceneFile reads the input as a scene of the content folder, with the game's
// component types, and SceneBuilder validates what it read in a scratch world. Prefabs the
// input names come from the real content/, so seeds made from the levels reach deep.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "app/GameTypes.h"
#include "platform/app/EngineTypes.h"
#include "platform/assets/Assets.h"
#include "platform/core/Registry.h"
#include "platform/scene/SceneBuilder.h"
#include "platform/scene/SceneFile.h"

namespace {

const std::string kContent = TOVEL_SOURCE_DIR "/content";

struct Reader {
  tovel::Registry registry;
  tovel::Assets assets{kContent};
  Reader() {
    tovel::RegisterAllTypes(registry);
    tovel::RegisterEngineAssetKinds(assets);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Reader* reader = new Reader;
  tovel::fuzz::CheckEveryLogLine();
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  tovel::SceneSpec spec;
  std::string error;
  if (!tovel::SceneFile::ReadSceneText(kContent, text, "content/scenes/Fuzz.json", reader->registry,
                                       spec, error) ||
      !tovel::SceneBuilder::Validate(spec, reader->registry, &reader->assets, error)) {
    tovel::fuzz::CheckMessage("the scene's error", error);
  }
  return 0;
}
