#pragma once
// Shared by the preference store tests: a temporary folder per test, a log whose lines are kept,
// and a direct look at a store file through SQLite, so checks never trust the store under test.

#include <grp.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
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

// The user a player's game runs as when a test needs one without privileges: `nobody`.
constexpr uid_t kUnprivilegedId = 65534;

// Runs `body` in a forked child as an unprivileged user and returns what it wrote. Root (which
// CI and these machines run as) reads a mode-000 file and writes a read-only one, so a case of
// permissions only happens as someone else. When the test runs as root, `owned` and all in it
// is first given to that user, as a player's data folder is theirs. The child cannot fail the
// test itself: `body` reports what it found and the parent asserts. Forking is safe here: each
// test runs in a process of its own, which has started no thread by then.
inline std::string AsUnprivilegedUser(const std::filesystem::path& owned,
                                      const std::function<std::string()>& body) {
  namespace fs = std::filesystem;
  const bool root = geteuid() == 0;
  if (root) {
    std::error_code ec;
    std::vector<fs::path> paths = {owned};
    for (const auto& entry : fs::recursive_directory_iterator(owned, ec)) {
      paths.push_back(entry.path());
    }
    for (const auto& path : paths) {
      if (lchown(path.c_str(), kUnprivilegedId, kUnprivilegedId) != 0) {
        ADD_FAILURE() << "cannot give " << path << " away: " << std::strerror(errno);
        return {};
      }
    }
  }
  int fds[2];
  if (pipe(fds) != 0) {
    ADD_FAILURE() << "no pipe: " << std::strerror(errno);
    return {};
  }
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    if (root && (setgroups(0, nullptr) != 0 || setgid(kUnprivilegedId) != 0 ||
                 setuid(kUnprivilegedId) != 0)) {
      _exit(90);
    }
    if (geteuid() == 0) _exit(91);
    const std::string out = body();
    for (std::size_t done = 0; done < out.size();) {
      const ssize_t n = write(fds[1], out.data() + done, out.size() - done);
      if (n <= 0) _exit(92);
      done += static_cast<std::size_t>(n);
    }
    _exit(0);
  }
  close(fds[1]);
  std::string out;
  char buffer[4096];
  for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) {
    out.append(buffer, static_cast<std::size_t>(n));
  }
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << "the unprivileged child " << (WIFEXITED(status) ? "exited with " : "died of signal ")
      << (WIFEXITED(status) ? WEXITSTATUS(status) : WTERMSIG(status))
      << " (90: cannot become that user, 91: still privileged, 92: cannot report)";
  return out;
}

// Whether the calling process is refused `flags` on `path` for lack of permission; with O_CREAT
// the path is a new file, removed again. The children of the permission tests report it, so a
// case that is not refused (as for root) cannot pass unnoticed.
inline bool Refused(const std::string& path, int flags) {
  const int fd = open(path.c_str(), flags, 0600);
  if (fd >= 0) {
    close(fd);
    if (flags & O_CREAT) unlink(path.c_str());
    return false;
  }
  return errno == EACCES || errno == EPERM;
}

// Every entry of `folder`, not looking inside sub-folders, with its mode, size and a hash of its
// bytes, to show a folder was left as it was.
inline std::map<std::string, std::string> Snapshot(const std::filesystem::path& folder) {
  namespace fs = std::filesystem;
  std::map<std::string, std::string> files;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    const auto status = fs::symlink_status(entry.path(), ec);
    std::string record = fmt::format("mode {:o}", static_cast<unsigned>(status.permissions()));
    if (fs::is_regular_file(status)) {
      // Root reads what the unprivileged user could not.
      std::ifstream in(entry.path(), std::ios::binary);
      const std::string bytes(std::istreambuf_iterator<char>(in), {});
      record += fmt::format(", {} bytes, hash {:x}", bytes.size(), std::hash<std::string>{}(bytes));
    }
    files[entry.path().filename().string()] = record;
  }
  return files;
}

}  // namespace tovel::testing
