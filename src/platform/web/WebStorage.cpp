/*
 * Loads the data folder from IndexedDB once, then writes it back one sync at a time, with all
 * state in Module.tovelStorage. Until MountStorage creates that object, StorageReady is false,
 * Persist does nothing and CompletedSyncs is 0.
 */
#include "platform/web/WebStorage.h"

#include <emscripten/em_js.h>
#include <emscripten/emscripten.h>

// The page's side, in JavaScript.
// clang-format off
EM_JS(void, tovel_storage_mount, (const char* folderName), {
  const folder = UTF8ToString(folderName);
  const storage = {ready: false, syncing: false, again: false, synced: 0};
  Module.tovelStorage = storage;
  FS.mkdir(folder);
  FS.mount(IDBFS, {}, folder);
  FS.syncfs(true, function(error) {
    if (error) console.warn("storage: cannot load the saved data (" + error + "); starting empty");
    storage.ready = true;
  });
  storage.sync = function() {
    if (storage.syncing) {
      // One flag stands for any number of calls: three saves during a running sync lead to one
      // further sync, which copies the folder as it is by then.
      storage.again = true;
      return;
    }
    storage.syncing = true;
    FS.syncfs(false, function(error) {
      storage.syncing = false;
      if (error) {
        console.warn("storage: the save did not reach IndexedDB (" + error + ")");
      } else {
        storage.synced++;
      }
      // Runs after a failed sync too, so a waiting save still gets its attempt.
      if (storage.again) {
        storage.again = false;
        storage.sync();
      }
    });
  };
});
// clang-format on

namespace tovel::web {

void MountStorage() { tovel_storage_mount(kDataFolder); }

bool StorageReady() {
  return EM_ASM_INT({ return Module.tovelStorage && Module.tovelStorage.ready ? 1 : 0; }) != 0;
}

void Persist() {
  EM_ASM({
    if (Module.tovelStorage) Module.tovelStorage.sync();
  });
}

int CompletedSyncs() {
  return EM_ASM_INT({ return Module.tovelStorage ? Module.tovelStorage.synced : 0; });
}

}  // namespace tovel::web
