/*
 * Keeps a map of string keys to 32-bit values in memory and mirrors it to one JSON file.
 * OpenInFolder fills the map once, through ReadJsonStore and then the stricter ReadValues; reads
 * and changes after that touch the map alone, until Save turns the whole map back into a document
 * for WriteJsonStore. A file the process may not read makes the store memory-only for its whole
 * life, since nothing sets _persistent back to true.
 */
#include "platform/web/FilePreferenceStore.h"

#include <cstdint>
#include <limits>
#include <utility>

#include <fmt/format.h>

#include "platform/assets/JsonFile.h"
#include "platform/core/Log.h"
#include "platform/core/MessageText.h"
#include "platform/web/JsonStoreFile.h"

namespace tovel {

namespace {

constexpr const char* kMember = "preferences";

// Paths and reasons may hold anything; every log line stays one line.
void Say(Log& log, const std::string& line) { log.Write(ShowText(line, 2 * kShownLineLength)); }

// The values of a document we wrote; false with a reason for anything we never write.
bool ReadValues(const nlohmann::json& document, std::map<std::string, std::int32_t>& out,
                std::string& reason) {
  const auto found = document.find(kMember);
  if (found == document.end() || !found->is_object()) {
    reason = fmt::format("{} is not an object of whole numbers", kMember);
    return false;
  }
  for (const auto& [key, value] : found->items()) {
    // The integer test comes first because get on a string or an object throws. 2147483648 is
    // whole but one past the maximum, so it is refused; 3.0 parses as a float and is refused too.
    const bool whole = value.is_number_integer() &&
                       value.get<std::int64_t>() >= std::numeric_limits<std::int32_t>::min() &&
                       value.get<std::int64_t>() <= std::numeric_limits<std::int32_t>::max();
    if (!whole) {
      reason = fmt::format("{} {}", JsonMemberPath(kMember, key),
                           JsonExpected("a 32-bit whole number", value));
      // Entries before the bad one are already in `out` here, so the caller must drop the map on
      // false.
      return false;
    }
    out[key] = static_cast<std::int32_t>(value.get<std::int64_t>());
  }
  return true;
}

}  // namespace

std::unique_ptr<FilePreferenceStore> FilePreferenceStore::OpenInFolder(
    const std::string& dataFolder, Log& log, std::function<void()> persisted) {
  std::unique_ptr<FilePreferenceStore> store(
      new FilePreferenceStore(dataFolder + "/" + kFileName, log, std::move(persisted)));
  nlohmann::json document;
  std::string reason;
  const JsonStoreVerdict verdict = ReadJsonStore(store->_path, document, reason);
  if (verdict == JsonStoreVerdict::Denied) {
    store->_persistent = false;
    Say(log,
        (fmt::format(
            "preferences: cannot read {} ({}); it is kept as it is and this run's settings and "
            "progress live in memory",
            store->_path, reason)));
    return store;
  }
  // A local map, moved in only when the whole document passes: one bad entry leaves the store
  // empty, not half filled.
  std::map<std::string, std::int32_t> values;
  if (verdict == JsonStoreVerdict::Ok && ReadValues(document, values, reason)) {
    store->_values = std::move(values);
    return store;
  }
  // Past this line the file is either Damaged or a JSON object with unusable members; both are
  // moved aside the same way, with `reason` set by whichever check failed.
  if (verdict == JsonStoreVerdict::Missing) return store;
  std::string error;
  if (MoveJsonStoreAside(store->_path, store->_movedAside, error)) {
    Say(log, (fmt::format("preferences: {} is damaged ({}); moved to {}, starting fresh",
                          store->_path, reason, store->_movedAside)));
  } else {
    Say(log, (fmt::format("preferences: {} is damaged ({}) and {}; starting fresh", store->_path,
                          reason, error)));
  }
  return store;
}

std::int32_t FilePreferenceStore::GetInt(const std::string& key, std::int32_t defaultValue) const {
  const auto found = _values.find(key);
  return found == _values.end() ? defaultValue : found->second;
}

bool FilePreferenceStore::Save() {
  if (!_persistent) return true;  // said once when the file was refused
  // An explicit object, so that an empty map is saved as {}. A null here would fail the is_object
  // test in ReadValues at the next opening.
  nlohmann::json values = nlohmann::json::object();
  for (const auto& [key, value] : _values) values[key] = value;
  std::string error;
  if (!WriteJsonStore(_path, nlohmann::json{{kMember, std::move(values)}}, error)) {
    if (!_refusalSaid) Say(*_log, ("preferences: " + error));
    _refusalSaid = true;
    return false;
  }
  // Runs after the rename, so the callback finds the finished file. The test is needed because
  // calling an empty std::function throws.
  if (_persisted) _persisted();
  return true;
}

}  // namespace tovel
