#pragma once
// A preference store that lives in memory only: for tests, and for runs that keep no save.

#include <map>

#include "platform/store/PreferenceStore.h"

namespace tovel {

class MemoryPreferenceStore final : public PreferenceStore {
 public:
  bool HasKey(const std::string& key) const override { return _values.count(key) != 0; }
  std::int32_t GetInt(const std::string& key, std::int32_t defaultValue = 0) const override {
    auto it = _values.find(key);
    return it == _values.end() ? defaultValue : it->second;
  }
  void SetInt(const std::string& key, std::int32_t value) override { _values[key] = value; }
  void DeleteKey(const std::string& key) override { _values.erase(key); }
  void DeleteAll() override { _values.clear(); }
  std::vector<std::pair<std::string, std::int32_t>> Entries() const override {
    return {_values.begin(), _values.end()};
  }
  // Nothing to make durable; counts the calls so tests can see that a writer saved.
  bool Save() override {
    ++_saves;
    return true;
  }
  int SaveCount() const { return _saves; }

 private:
  std::map<std::string, std::int32_t> _values;
  int _saves = 0;
};

}  // namespace tovel
