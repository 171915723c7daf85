#pragma once
// SQLite file handling shared by the desktop components that keep a database in the data folder
// (the preference store, the games service): a file is used only once it has passed its checks,
// and a damaged one is moved aside, never deleted. Internal to the platform layer; main thread.

#include <functional>
#include <span>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace tovel {

// A prepared statement, finalized when it goes.
class SqliteStatement {
 public:
  SqliteStatement() = default;
  ~SqliteStatement();
  SqliteStatement(const SqliteStatement&) = delete;
  SqliteStatement& operator=(const SqliteStatement&) = delete;

  // Prepares `sql` on `db`, finalizing any statement held before. Returns SQLITE_OK or the error
  // code.
  int Prepare(sqlite3* db, const char* sql);
  sqlite3_stmt* get() const { return _stmt; }

 private:
  sqlite3_stmt* _stmt = nullptr;
};

// Runs one statement whose rows are not needed. Returns SQLITE_OK or the error code.
int SqliteRun(sqlite3* db, const char* sql);

// Column `column` of the current row as text, zero bytes included; empty for NULL.
std::string SqliteColumnText(sqlite3_stmt* statement, int column);

struct SqliteTable {
  const char* name;
  const char* definition;  // as SQLite records it after "CREATE TABLE "
};

enum class SqliteVerdict {
  kOk,
  kDamaged,  // the file itself is bad: move it aside and try again
  // The file, its -wal or -shm, or the folder (where something must be made) cannot be read or
  // written for lack of permission, or sits on a read-only disk. Not damage: moving the files
  // would take a save the player can still get back by mending the permissions, so they stay
  // where they are, untouched, and the run keeps its data in memory.
  kDenied,
  kFailed,  // the disk or the folder refuses in another way; moving the file would not help
};

struct SqliteOpened {
  SqliteVerdict verdict = SqliteVerdict::kFailed;
  // Why the file cannot be used, for a log line (one line, already cut); empty when kOk.
  std::string reason;
  // kOk: the file. kDenied: a database in memory with the tables, holding a copy of the file
  // when it could be read and passed the checks (`copied`). The caller closes it with
  // sqlite3_close_v2.
  sqlite3* db = nullptr;
  bool copied = false;
  std::string journalMode;  // what the file kept after asking for "wal"; empty if never asked
  // kOk: something the player should hear about although the file is usable (for one, it was
  // 0 bytes, so it held nothing); one line, empty when there is nothing to say.
  std::string notice;
};

// Reads what the caller needs from a file that passed the checks, before it is accepted.
// Returns SQLITE_OK, or the error code (SQLITE_CORRUPT when what was read cannot have been
// written by us) with `reason` set, or left empty for SQLite's own message. It may run twice
// (on the file, then on a copy in memory), so it starts from nothing each time.
using SqliteLoad = std::function<int(sqlite3* db, std::string& reason)>;

// Opens the database at `path` for reading and writing, creating it when missing, and checks
// it: the file and its -wal and -shm, where present, must be regular files; a write-ahead log
// beside it must be one; PRAGMA integrity_check must pass; and the schema must hold nothing but
// `tables`, each recorded exactly as its definition (a trigger, view, index or table we did not
// make could change what a save does). Then the file is put in WAL mode with synchronous FULL,
// missing tables are created and `load` (when given) runs. Until all of that has passed, closing
// the handle does not fold the log into the file, so a damaged file is left exactly as it was
// found.
//
// A -shm that is not a file (a folder, say) is damage, not a permission matter: SQLite opens
// the store but cannot write to it, so every save would fail on every run, while moving the
// store aside with its companions (which the folder allows) lets the next save stick. A file
// of 0 bytes is a new store to SQLite, so it is used, with a `notice`; beside a log with bytes
// in it, it is damage, since SQLite would write over that log.
//
// When permissions refuse (kDenied), nothing is written and nothing is made beside the file:
// a readable file is read without locks or a new -shm when no log holds anything, checked the
// same way, and copied into memory.
SqliteOpened OpenCheckedDatabase(const std::string& path, std::span<const SqliteTable> tables,
                                 const SqliteLoad& load = {});

// Moves the file at `path` and its -wal and -shm to `<path>.damaged-<local time>[-N]`, a name
// none of the three takes yet, and sets `aside` to it. On failure (`error` says why) whatever
// was moved is put back.
bool MoveDamagedAside(const std::string& path, std::string& aside, std::string& error);

// `text` made fit for a log line: control characters (line breaks first of all) and bytes that
// are not UTF-8 escaped, and cut to about `limit` bytes with "..." when longer. Messages from
// SQLite and names from a file may hold anything, and every log line must stay one line.
std::string OneLine(std::string_view text, std::size_t limit = std::string_view::npos);

// The longest reason OneLine leaves in a log line.
constexpr std::size_t kReasonLimit = 240;

}  // namespace tovel
