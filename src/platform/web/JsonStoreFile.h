#pragma once
// A small store kept as one JSON file, for the builds without SQLite (the web build keeps its
// data folder in the browser's IndexedDB): the preference store and the games profile.
//
// A save writes the whole document to "<file>.tmp", flushes it and renames it over the file, so
// the file is always the last save or the one before, never half of one. A leftover .tmp (a
// crash inside a save) is ignored and replaced by the next save. Opening tells what it found:
//
// | found | verdict |
// |---|---|
// | a JSON object | ok |
// | nothing there | missing (start fresh) |
// | a file of 0 bytes, junk, a document nested too deep or too large, a folder in its place |
// damaged: the caller moves it aside | | a file that cannot be read for lack of permission |
// denied: it stays where it is |
//
// Main thread only.

#include <cstddef>
#include <string>

#include <nlohmann/json.hpp>

namespace tovel {

enum class JsonStoreVerdict { Ok, Missing, Damaged, Denied };

// The largest store file read: far past what a profile or the preferences ever hold.
inline constexpr std::size_t kMaxStoreFileBytes = std::size_t{1} << 20;

// Reads `path` into `out` (an object when Ok); `reason` says why for Damaged and Denied.
JsonStoreVerdict ReadJsonStore(const std::string& path, nlohmann::json& out, std::string& reason);

// Replaces `path` with `document` as described above. False with `error` when the disk refuses;
// the file is then as it was.
bool WriteJsonStore(const std::string& path, const nlohmann::json& document, std::string& error);

// Moves a damaged `path` to "<path>.damaged-<local time>[-N]" (kept, never deleted) and returns
// where it went; false with `error` when it cannot.
bool MoveJsonStoreAside(const std::string& path, std::string& movedTo, std::string& error);

}  // namespace tovel
