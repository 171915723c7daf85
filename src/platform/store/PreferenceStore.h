#pragma once
// The persistent preference store: a map from string keys to 32-bit signed integers. Writes are
// visible at once and become durable at Save. The desktop keeps it in SQLite in the data folder;
// the web build keeps it in a JSON file (platform/web's FilePreferenceStore). Main thread only.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tovel {

class PreferenceStore {
 public:
  virtual ~PreferenceStore() = default;
  virtual bool HasKey(const std::string& key) const = 0;
  virtual std::int32_t GetInt(const std::string& key, std::int32_t defaultValue = 0) const = 0;
  virtual void SetInt(const std::string& key, std::int32_t value) = 0;
  virtual void DeleteKey(const std::string& key) = 0;
  virtual void DeleteAll() = 0;
  // Every key and its value, in key order (state hashes, debugging).
  virtual std::vector<std::pair<std::string, std::int32_t>> Entries() const = 0;
  // Makes every write so far durable. Returns false (and logs) when the disk refuses.
  virtual bool Save() = 0;
};

}  // namespace tovel
