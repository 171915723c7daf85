#pragma once
// The data folder in the browser: emscripten's IDBFS mounted at kDataFolder, a copy in memory of
// what the page's IndexedDB keeps. Reads and writes go to the copy; a sync writes the copy's
// changes back, all of them in one IndexedDB transaction, so IndexedDB holds either the data
// before a sync or after it, never part of one.
//
// "Durable at Save" in the browser: a store's Save replaces its file in the copy and calls
// Persist, which starts a sync; the save is durable once that sync completes. A tab closed or a
// browser killed before then loses at most that save, and never damages the store. A Persist
// while a sync runs starts one more when it ends, so the last save always gets a sync of its
// own. Main thread only.

namespace tovel::web {

inline constexpr const char* kDataFolder = "/data";

// Mounts kDataFolder and starts loading it from IndexedDB; StorageReady turns true once done
// (with what could be loaded: a page whose IndexedDB is refused starts empty, one console
// warning).
void MountStorage();
bool StorageReady();

// Starts a sync of kDataFolder back to IndexedDB (see above).
void Persist();
// Syncs completed since the page loaded (the browser test waits for the one after its save).
int CompletedSyncs();

}  // namespace tovel::web
