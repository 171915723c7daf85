#pragma once
// Shared by the preference store tests: a temporary folder per test, a log whose lines are kept,
// and a direct look at a store file through SQLite, so checks never trust the store under test.

#include <sqlite3.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "platform/core/Log.h"
#include "platform/store/SqlitePreferenceStore.h"
#include "support/TempFolder.h"

namespace tovel::testing {

using Values = std::map<std::string, std::int32_t>;
using Rows = std::map<std::string, std::int64_t>;

inline Rows Widen(const Values& values) { return Rows(values.begin(), values.end()); }

class CapturedLog {
 public:
  CapturedLog() {
    _log.AddSink([this](std::string_view line) { _lines.emplace_back(line); });
  }
  Log& log() { return _log; }
  const std::vector<std::string>& lines() const { return _lines; }
  void Clear() { _lines.clear(); }

 private:
  Log _log;
  std::vector<std::string> _lines;
};

// A plain SQLite connection to a store file. It never folds the write-ahead log in when it
// closes, so looking at a store leaves it as it was found.
class RawStore {
 public:
  explicit RawStore(const std::string& path) {
    if (sqlite3_open_v2(path.c_str(), &_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
      ADD_FAILURE() << "cannot open " << path << ": " << sqlite3_errmsg(_db);
    }
    sqlite3_db_config(_db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  }
  ~RawStore() { sqlite3_close_v2(_db); }
  RawStore(const RawStore&) = delete;
  RawStore& operator=(const RawStore&) = delete;

  // "ok" when the file is sound, otherwise the first complaint.
  std::string IntegrityCheck() {
    std::vector<std::string> rows;
    if (!Query("PRAGMA integrity_check", {}, [&](sqlite3_stmt* s) { rows.push_back(Text(s, 0)); }))
      return sqlite3_errmsg(_db);
    return rows.size() == 1 ? rows[0] : (rows.empty() ? "no answer" : rows[0]);
  }

  Rows ReadRows() {
    Rows rows;
    bool ok = Query("SELECT key, value FROM prefs", {},
                    [&](sqlite3_stmt* s) { rows[Text(s, 0)] = sqlite3_column_int64(s, 1); });
    if (!ok) ADD_FAILURE() << "cannot read the rows: " << sqlite3_errmsg(_db);
    return rows;
  }

  // Runs `sql` with `texts` bound to ?1, ?2, ...
  void Exec(const std::string& sql, const std::vector<std::string>& texts = {}) {
    if (!Query(sql, texts, [](sqlite3_stmt*) {})) {
      ADD_FAILURE() << sql << ": " << sqlite3_errmsg(_db);
    }
  }

 private:
  static std::string Text(sqlite3_stmt* s, int column) {
    const auto* data = static_cast<const char*>(sqlite3_column_blob(s, column));
    return std::string(data ? data : "", static_cast<std::size_t>(sqlite3_column_bytes(s, column)));
  }

  template <class Row>
  bool Query(const std::string& sql, const std::vector<std::string>& texts, Row&& row) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(_db, sql.c_str(), -1, &s, nullptr) != SQLITE_OK) return false;
    for (std::size_t i = 0; i < texts.size(); ++i) {
      sqlite3_bind_text(s, static_cast<int>(i + 1), texts[i].data(),
                        static_cast<int>(texts[i].size()), SQLITE_TRANSIENT);
    }
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) row(s);
    sqlite3_finalize(s);
    return rc == SQLITE_DONE;
  }

  sqlite3* _db = nullptr;
};

inline std::string ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(out.good()) << "cannot write " << path;
}

// Compares file contents without printing them: they are binary and large.
inline ::testing::AssertionResult SameBytes(const std::string& a, const std::string& b) {
  if (a == b) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "the contents differ (" << a.size() << " and " << b.size() << " bytes)";
}

// A value no case ever stores, to see that GetInt falls back to the default given.
constexpr std::int32_t kAbsent = -424242;

// The store answers for every key of `universe` as `expected` says: present keys with their
// value, the rest absent with either default.
inline void ExpectHolds(const PreferenceStore& store, const Values& expected,
                        const std::set<std::string>& universe) {
  for (const auto& key : universe) {
    auto it = expected.find(key);
    if (it == expected.end()) {
      EXPECT_FALSE(store.HasKey(key)) << "key \"" << key << "\"";
      EXPECT_EQ(store.GetInt(key, kAbsent), kAbsent) << "key \"" << key << "\"";
      EXPECT_EQ(store.GetInt(key), 0) << "key \"" << key << "\"";
    } else {
      EXPECT_TRUE(store.HasKey(key)) << "key \"" << key << "\"";
      EXPECT_EQ(store.GetInt(key, kAbsent), it->second) << "key \"" << key << "\"";
    }
  }
}

}  // namespace tovel::testing
