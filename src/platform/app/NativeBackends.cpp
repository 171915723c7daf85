#include "platform/app/NativeBackends.h"

#include "platform/render/EglContext.h"
#include "platform/render/GlRenderBackend.h"
#include "platform/services/SqliteGamesService.h"
#include "platform/store/SqlitePreferenceStore.h"

namespace tovel {

namespace {

// The GL backend with a context of its own, which it needs current from first to last.
class OffscreenRenderBackend : public RenderBackend {
 public:
  bool Init(glm::ivec2 size, std::string& error) {
    return _context.Create(size, error) && _backend.Init(error);
  }
  void Draw(const DrawList& list) override { _backend.Draw(list); }
  bool Capture(const std::string& path, std::string& error) override {
    return _backend.Capture(path, error);
  }

 private:
  // Declared first, so it goes last.
  EglContext _context;
  GlRenderBackend _backend;
};

}  // namespace

void UseDesktopStores(Backends& backends) {
  backends.preferences = [](const BackendContext& context) -> std::unique_ptr<PreferenceStore> {
    return SqlitePreferenceStore::OpenInFolder(context.dataDir, context.log);
  };
  backends.games = [](const BackendContext& context) -> std::unique_ptr<GamesService> {
    return SqliteGamesService::Open(context.dataDir, context.settings, context.queue, context.log);
  };
}

std::unique_ptr<RenderBackend> MakeOffscreenRenderBackend(glm::ivec2 size, std::string& error) {
  auto backend = std::make_unique<OffscreenRenderBackend>();
  if (!backend->Init(size, error)) return nullptr;
  return backend;
}

}  // namespace tovel
