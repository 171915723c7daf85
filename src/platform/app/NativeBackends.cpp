/*
 * Fills in the backends of a desktop build: factories for SQLite stores, an opener that hands web
 * pages to an outside program, and a renderer that draws without a window. The store factories are
 * only recorded here and run later with the context they are given. The opener keeps the process
 * ids of its children and collects ended ones without blocking.
 */
#include "platform/app/NativeBackends.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/core/Log.h"

#include "platform/render/EglContext.h"
#include "platform/render/GlRenderBackend.h"
#include "platform/services/SqliteGamesService.h"
#include "platform/store/SqlitePreferenceStore.h"

namespace tovel {

namespace {

// The GL backend with a context of its own, which it needs current from first to last.
class OffscreenRenderBackend : public RenderBackend {
 public:
  // The context has to exist before the backend sets itself up; a failed Create skips the second
  // step and leaves its message in `error`.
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

void UseDesktopUrlOpener(Backends& backends) {
  backends.urls = [] { return std::make_unique<DesktopUrlOpener>(); };
}

DesktopUrlOpener::~DesktopUrlOpener() { Reap(); }

void DesktopUrlOpener::Reap() {
  std::vector<pid_t> running;
  for (pid_t child : _children) {
    int status = 0;
    // With WNOHANG a result of 0 means still running. Ended children, and ids waitpid reports an
    // error for, drop out of the list.
    if (::waitpid(child, &status, WNOHANG) == 0) running.push_back(child);
  }
  _children = std::move(running);
}

void DesktopUrlOpener::Open(const std::string& url) {
  Reap();
  std::string program = _program;
  std::string argument = url;
  char* argv[] = {program.data(), argument.data(), nullptr};
  pid_t child = 0;
  // The spawn call returns its error number instead of setting errno, so `failed` goes to
  // strerror.
  const int failed = ::posix_spawnp(&child, program.c_str(), nullptr, nullptr, argv, environ);
  if (failed != 0) {
    Log::Format("open url: cannot start {}: {}", _program, std::strerror(failed));
    return;
  }
  Log::Format("open url: {} with {}", url, _program);
  _children.push_back(child);
}

std::unique_ptr<RenderBackend> MakeOffscreenRenderBackend(glm::ivec2 size, std::string& error) {
  auto backend = std::make_unique<OffscreenRenderBackend>();
  if (!backend->Init(size, error)) return nullptr;
  return backend;
}

}  // namespace tovel
