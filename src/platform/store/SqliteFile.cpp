#include "platform/store/SqliteFile.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <utility>
#include <vector>

#include <fmt/format.h>

namespace tovel {

namespace fs = std::filesystem;

namespace {

// Another instance of the game may hold the write lock for a moment; its writes are short.
constexpr int kBusyTimeoutMs = 250;

std::uint32_t BigEndian32(const unsigned char* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
         std::uint32_t{p[3]};
}
std::uint32_t LittleEndian32(const unsigned char* p) {
  return (std::uint32_t{p[3]} << 24) | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[1]} << 8) |
         std::uint32_t{p[0]};
}

// SQLite quietly ignores a write-ahead log whose header is not sound, so a log overwritten with
// junk would go unnoticed while whatever it held is lost; we treat it as damage instead. An empty
// log, or one whose header is still all zeros (cut off by a power loss before its first commit),
// never held a commit and is fine.
bool WalLooksDamaged(const std::string& walPath) {
  std::error_code ec;
  if (!fs::is_regular_file(walPath, ec)) return false;
  std::ifstream in(walPath, std::ios::binary);
  if (!in) return false;  // Unreadable: SQLite will say so when it opens the file.
  std::array<unsigned char, 32> header{};
  in.read(reinterpret_cast<char*>(header.data()), header.size());
  const auto got = static_cast<std::size_t>(in.gcount());
  bool allZero = true;
  for (std::size_t i = 0; i < got; ++i) allZero = allZero && header[i] == 0;
  if (allZero) return false;
  if (got < header.size()) return true;

  // Magic (its low bit says which byte order the checksum reads), format version, then a
  // checksum of the first 24 bytes, both words stored big-endian.
  const std::uint32_t magic = BigEndian32(&header[0]);
  if (magic != 0x377f0682u && magic != 0x377f0683u) return true;
  if (BigEndian32(&header[4]) != 3007000u) return true;
  const bool bigEndianChecksum = (magic & 1u) != 0;
  std::uint32_t s1 = 0, s2 = 0;
  for (std::size_t i = 0; i < 24; i += 8) {
    const std::uint32_t x0 =
        bigEndianChecksum ? BigEndian32(&header[i]) : LittleEndian32(&header[i]);
    const std::uint32_t x1 =
        bigEndianChecksum ? BigEndian32(&header[i + 4]) : LittleEndian32(&header[i + 4]);
    s1 += x0 + s2;
    s2 += x1 + s1;
  }
  return s1 != BigEndian32(&header[24]) || s2 != BigEndian32(&header[28]);
}

bool Exists(const fs::path& path) {
  std::error_code ec;
  return fs::symlink_status(path, ec).type() != fs::file_type::not_found && !ec;
}

constexpr std::array<const char*, 2> kCompanions = {"-wal", "-shm"};

// Errors that say the file itself is bad, as opposed to the disk or folder refusing.
SqliteVerdict Classify(int rc, bool fileExists) {
  switch (rc & 0xff) {
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
      return SqliteVerdict::kDamaged;
    case SQLITE_CANTOPEN:
      return fileExists ? SqliteVerdict::kDamaged : SqliteVerdict::kFailed;
    default:
      return SqliteVerdict::kFailed;
  }
}

bool LacksPermission(int error) { return error == EACCES || error == EPERM || error == EROFS; }

std::string ErrorText(int error) { return std::generic_category().message(error); }

// What a look at the file and its companions, before SQLite opens anything, says.
struct Inspection {
  SqliteVerdict verdict = SqliteVerdict::kOk;  // kOk: open it
  std::string reason;
  bool exists = false;
  bool empty = false;          // the file is there with 0 bytes
  bool readable = false;       // kDenied: the file itself can still be read
  bool logHasContent = false;  // a -wal with bytes in it is beside the file
};

// Permissions are looked at with the effective user, as the open will be made.
int AccessError(const std::string& path, int mode) {
  return faccessat(AT_FDCWD, path.c_str(), mode, AT_EACCESS) == 0 ? 0 : errno;
}

// Finds what SQLite would take for something else: a permission refused (it says "unable to
// open" as it would for junk, or opens a store that cannot be saved to), or a -shm that is not
// a file (it opens the store read-only without a word).
Inspection Inspect(const std::string& path) {
  Inspection found;
  auto deny = [&](std::string reason, bool readable) {
    found.verdict = SqliteVerdict::kDenied;
    found.reason = std::move(reason);
    found.readable = readable;
    return found;
  };
  // Whether a log holds anything decides how a file permissions refuse is read, too.
  struct stat log {};
  found.logHasContent =
      stat((path + kCompanions[0]).c_str(), &log) == 0 && S_ISREG(log.st_mode) && log.st_size > 0;
  struct stat file {};
  if (stat(path.c_str(), &file) == 0) {
    found.exists = true;
    found.empty = file.st_size == 0;
    if (!S_ISREG(file.st_mode)) {
      found.verdict = SqliteVerdict::kDamaged;
      found.reason = "it is not a file";
      return found;
    }
    if (int error = AccessError(path, R_OK); LacksPermission(error)) {
      return deny(fmt::format("it cannot be read: {}", ErrorText(error)), false);
    }
    if (int error = AccessError(path, W_OK); LacksPermission(error)) {
      return deny(fmt::format("it cannot be written: {}", ErrorText(error)), true);
    }
  } else if (LacksPermission(errno)) {
    return deny(fmt::format("it cannot be reached: {}", ErrorText(errno)), false);
  }

  bool companionMissing = false;
  for (const char* suffix : kCompanions) {
    const std::string companion = path + suffix;
    struct stat other {};
    if (stat(companion.c_str(), &other) != 0) {
      if (LacksPermission(errno)) {
        return deny(fmt::format("its {} cannot be reached: {}", suffix, ErrorText(errno)),
                    found.exists);
      }
      companionMissing = true;
      continue;
    }
    if (!S_ISREG(other.st_mode)) {
      found.verdict = SqliteVerdict::kDamaged;
      found.reason = fmt::format("its {} is not a file", suffix);
      return found;
    }
    if (int error = AccessError(companion, R_OK | W_OK); LacksPermission(error)) {
      return deny(fmt::format("its {} cannot be read or written: {}", suffix, ErrorText(error)),
                  found.exists);
    }
  }

  // SQLite makes the file, its log and its index in the folder.
  if (!found.exists || companionMissing) {
    const fs::path folder = fs::path(path).parent_path();
    const int error = AccessError(folder.empty() ? "." : folder.string(), W_OK | X_OK);
    if (LacksPermission(error)) {
      return deny(fmt::format("its folder cannot be written: {}", ErrorText(error)), found.exists);
    }
  }
  return found;
}

// Checks what a file holds: PRAGMA integrity_check, and a schema of nothing but `tables`, each
// as its definition says; `present` says which of them the file has. Returns SQLITE_OK, or the
// error code with `reason` set (or left empty for SQLite's own message).
int CheckContents(sqlite3* db, std::span<const SqliteTable> tables, std::vector<bool>& present,
                  std::string& reason) {
  {
    SqliteStatement check;
    int rc = check.Prepare(db, "PRAGMA integrity_check");
    if (rc != SQLITE_OK) return rc;
    std::string first;
    int rows = 0;
    while ((rc = sqlite3_step(check.get())) == SQLITE_ROW) {
      if (rows++ == 0) first = SqliteColumnText(check.get(), 0);
    }
    if (rc != SQLITE_DONE) return rc;
    if (rows != 1 || first != "ok") {
      reason = "integrity check: " + first;
      return SQLITE_CORRUPT;
    }
  }

  present.assign(tables.size(), false);
  SqliteStatement schema;
  int rc = schema.Prepare(db, "SELECT type, name, sql FROM sqlite_schema");
  if (rc != SQLITE_OK) return rc;
  while ((rc = sqlite3_step(schema.get())) == SQLITE_ROW) {
    const std::string type = SqliteColumnText(schema.get(), 0);
    const std::string name = SqliteColumnText(schema.get(), 1);
    std::size_t i = 0;
    while (i < tables.size() && name != tables[i].name) ++i;
    if (type != "table" || i == tables.size()) {
      reason = fmt::format("it holds the {} \"{}\", which we never make", type, name);
      return SQLITE_CORRUPT;
    }
    if (SqliteColumnText(schema.get(), 2) != std::string("CREATE TABLE ") + tables[i].definition) {
      // A file of one table needs no name to say which.
      reason = tables.size() == 1 ? std::string("its table has the wrong shape")
                                  : fmt::format("its table {} has the wrong shape", name);
      return SQLITE_CORRUPT;
    }
    present[i] = true;
  }
  return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// Makes the tables `present` does not have, then runs `load`.
int Complete(sqlite3* db, std::span<const SqliteTable> tables, const std::vector<bool>& present,
             const SqliteLoad& load, std::string& reason) {
  for (std::size_t i = 0; i < tables.size(); ++i) {
    if (present[i]) continue;
    int rc =
        SqliteRun(db, (std::string("CREATE TABLE IF NOT EXISTS ") + tables[i].definition).c_str());
    if (rc != SQLITE_OK) return rc;
  }
  return load ? load(db, reason) : SQLITE_OK;
}

// A URI that opens `path` read-only, as it is: the name's bytes percent-encoded, so none reads
// as a URI's own punctuation.
std::string ReadOnlyUri(const std::string& path, bool immutable) {
  std::string uri = path.empty() || path[0] != '/' ? "file:" : "file://";
  for (const char c : path) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '/' || c == '-' || c == '.' || c == '_' || c == '~';
    uri += plain ? std::string(1, c)
                 : fmt::format("%{:02X}", static_cast<unsigned>(static_cast<unsigned char>(c)));
  }
  return uri + (immutable ? "?mode=ro&immutable=1" : "?mode=ro");
}

// Copies the checked contents of the file at `path` into `memory`, writing nothing. Without a
// log holding anything it is read as immutable: SQLite then takes no lock and makes no -wal or
// -shm beside it, which it would otherwise do even to read (with the file's own permissions,
// so they would stay in the way once the player mends the file's). Returns SQLITE_OK, or the
// error code with `reason` set (or empty for SQLite's message, in `reason` too).
int CopyInto(sqlite3* memory, const std::string& path, bool logHasContent,
             std::span<const SqliteTable> tables, std::string& reason) {
  sqlite3* file = nullptr;
  int rc = sqlite3_open_v2(ReadOnlyUri(path, !logHasContent).c_str(), &file,
                           SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
  if (rc == SQLITE_OK) {
    sqlite3_extended_result_codes(file, 1);
    sqlite3_busy_timeout(file, kBusyTimeoutMs);
    std::vector<bool> present;
    rc = CheckContents(file, tables, present, reason);
  }
  // An in-memory copy must have the page size of what it copies.
  if (rc == SQLITE_OK) {
    SqliteStatement size;
    rc = size.Prepare(file, "PRAGMA page_size");
    if (rc == SQLITE_OK && (rc = sqlite3_step(size.get())) == SQLITE_ROW) {
      rc = SqliteRun(
          memory, fmt::format("PRAGMA page_size = {}", sqlite3_column_int(size.get(), 0)).c_str());
    }
  }
  if (rc == SQLITE_OK) {
    sqlite3_backup* backup = sqlite3_backup_init(memory, "main", file, "main");
    if (backup) {
      rc = sqlite3_backup_step(backup, -1);
      sqlite3_backup_finish(backup);
      if (rc == SQLITE_DONE) rc = SQLITE_OK;
    } else {
      rc = sqlite3_errcode(memory);
      reason = sqlite3_errmsg(memory);
    }
  }
  if (rc != SQLITE_OK && reason.empty()) {
    reason = file ? sqlite3_errmsg(file) : sqlite3_errstr(rc);
  }
  sqlite3_close_v2(file);
  return rc;
}

// The run goes on from memory: a database there with the tables, holding the file's contents
// when they can be read and pass the checks, so the player still sees their save.
SqliteOpened OpenInMemory(const std::string& path, std::span<const SqliteTable> tables,
                          const SqliteLoad& load, const Inspection& found) {
  SqliteOpened opened;
  opened.verdict = SqliteVerdict::kDenied;
  std::string reason = found.reason;
  const std::vector<bool> none(tables.size(), false);
  auto fresh = [&]() -> sqlite3* {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
      sqlite3_close_v2(db);
      return nullptr;
    }
    sqlite3_extended_result_codes(db, 1);
    return db;
  };

  sqlite3* memory = fresh();
  if (memory && found.readable) {
    std::string why;
    int rc = CopyInto(memory, path, found.logHasContent, tables, why);
    // The copy passed the same checks as the file would, so it has only our tables.
    if (rc == SQLITE_OK) rc = Complete(memory, tables, none, load, why);
    if (rc == SQLITE_OK) {
      opened.copied = true;
    } else {
      reason +=
          fmt::format(", and reading it failed too ({})", why.empty() ? sqlite3_errstr(rc) : why);
      sqlite3_close_v2(memory);
      memory = fresh();
    }
  }
  std::string why;
  if (memory && !opened.copied && Complete(memory, tables, none, load, why) != SQLITE_OK) {
    sqlite3_close_v2(memory);
    memory = nullptr;
  }
  if (!memory) {
    opened.verdict = SqliteVerdict::kFailed;
    reason += ", and no database in memory could be made";
  }
  opened.reason = OneLine(reason, kReasonLimit);
  opened.db = memory;
  return opened;
}

}  // namespace

SqliteStatement::~SqliteStatement() { sqlite3_finalize(_stmt); }

int SqliteStatement::Prepare(sqlite3* db, const char* sql) {
  sqlite3_finalize(_stmt);
  _stmt = nullptr;
  return sqlite3_prepare_v2(db, sql, -1, &_stmt, nullptr);
}

int SqliteRun(sqlite3* db, const char* sql) {
  SqliteStatement statement;
  int rc = statement.Prepare(db, sql);
  if (rc != SQLITE_OK) return rc;
  while ((rc = sqlite3_step(statement.get())) == SQLITE_ROW) {
  }
  return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

std::string SqliteColumnText(sqlite3_stmt* statement, int column) {
  const unsigned char* text = sqlite3_column_text(statement, column);
  return text ? std::string(reinterpret_cast<const char*>(text),
                            static_cast<std::size_t>(sqlite3_column_bytes(statement, column)))
              : std::string();
}

SqliteOpened OpenCheckedDatabase(const std::string& path, std::span<const SqliteTable> tables,
                                 const SqliteLoad& load) {
  SqliteOpened opened;
  const Inspection found = Inspect(path);
  if (found.verdict == SqliteVerdict::kDenied) return OpenInMemory(path, tables, load, found);
  if (found.verdict != SqliteVerdict::kOk) {
    opened.verdict = found.verdict;
    opened.reason = found.reason;
    return opened;
  }
  if (found.empty) {
    // SQLite would take an empty file for a new store and write its own log over the one beside
    // it; that log was never ours to lose.
    if (found.logHasContent) {
      opened.verdict = SqliteVerdict::kDamaged;
      opened.reason = "it is empty but its write-ahead log is not";
      return opened;
    }
    opened.notice = "it was empty (0 bytes), so it held nothing";
  }
  // An empty or missing file makes SQLite drop any log beside it, so only a real one is checked.
  if (found.exists && !found.empty && WalLooksDamaged(path + kCompanions[0])) {
    opened.verdict = SqliteVerdict::kDamaged;
    opened.reason = "its write-ahead log is not one";
    return opened;
  }

  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  auto fail = [&](int code, std::string reason) {
    opened.verdict = Classify(code, found.exists);
    opened.reason =
        OneLine(reason.empty() ? std::string(sqlite3_errstr(code)) : reason, kReasonLimit);
    opened.notice.clear();
    sqlite3_close_v2(db);
    return opened;
  };
  if (rc != SQLITE_OK) return fail(rc, db ? sqlite3_errmsg(db) : "");
  sqlite3_extended_result_codes(db, 1);
  // Until the file has passed its checks, closing must not fold the log into it: a damaged file
  // is moved aside exactly as it was found.
  sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  sqlite3_busy_timeout(db, kBusyTimeoutMs);

  std::vector<bool> present;
  std::string why;
  rc = CheckContents(db, tables, present, why);
  if (rc != SQLITE_OK) return fail(rc, why.empty() ? sqlite3_errmsg(db) : why);

  {
    SqliteStatement mode;
    rc = mode.Prepare(db, "PRAGMA journal_mode = WAL");
    if (rc != SQLITE_OK) return fail(rc, sqlite3_errmsg(db));
    rc = sqlite3_step(mode.get());
    if (rc != SQLITE_ROW) return fail(rc, sqlite3_errmsg(db));
    // Any other mode is still crash-safe with full sync; the caller decides whether to say so.
    opened.journalMode = SqliteColumnText(mode.get(), 0);
  }
  rc = SqliteRun(db, "PRAGMA synchronous = FULL");
  if (rc != SQLITE_OK) return fail(rc, sqlite3_errmsg(db));
  rc = Complete(db, tables, present, load, why);
  if (rc != SQLITE_OK) return fail(rc, why.empty() ? sqlite3_errmsg(db) : why);

  // Checked: a clean close may fold the log into the file again.
  sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
  opened.verdict = SqliteVerdict::kOk;
  opened.db = db;
  return opened;
}

// Keeps SQLite's naming so the copy still opens as it was. The write-ahead log goes first: it
// must never be left where a fresh file would pick it up.
bool MoveDamagedAside(const std::string& path, std::string& aside, std::string& error) {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32] = {};
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  const std::string base = path + ".damaged-" + stamp;

  std::string target;
  for (int n = 1; n <= 1000 && target.empty(); ++n) {
    std::string candidate = n == 1 ? base : fmt::format("{}-{}", base, n);
    bool taken = Exists(candidate);
    for (const char* suffix : kCompanions) taken = taken || Exists(candidate + suffix);
    if (!taken) target = std::move(candidate);
  }
  if (target.empty()) {
    error = "no free name to move it to";
    return false;
  }

  std::vector<std::pair<std::string, std::string>> moves;
  for (const char* suffix : kCompanions) moves.emplace_back(path + suffix, target + suffix);
  moves.emplace_back(path, target);
  std::vector<std::pair<std::string, std::string>> done;
  for (const auto& [from, to] : moves) {
    if (!Exists(from)) continue;
    std::error_code ec;
    fs::rename(from, to, ec);
    if (ec) {
      error = fmt::format("cannot move {}: {}", from, ec.message());
      for (auto it = done.rbegin(); it != done.rend(); ++it) fs::rename(it->second, it->first, ec);
      return false;
    }
    done.emplace_back(from, to);
  }
  aside = target;
  return true;
}

namespace {

// The length of the UTF-8 sequence at `at` and its code point; 0 when it is not one (a stray
// byte, an overlong form, a surrogate, beyond U+10FFFF).
std::size_t Utf8Sequence(std::string_view text, std::size_t at, char32_t& point) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  std::size_t length = 0;
  char32_t min = 0;
  if (lead < 0x80) {
    point = lead;
    return 1;
  } else if ((lead & 0xe0) == 0xc0) {
    length = 2, point = lead & 0x1f, min = 0x80;
  } else if ((lead & 0xf0) == 0xe0) {
    length = 3, point = lead & 0x0f, min = 0x800;
  } else if ((lead & 0xf8) == 0xf0) {
    length = 4, point = lead & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  if (at + length > text.size()) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xc0) != 0x80) return 0;
    point = (point << 6) | (byte(at + i) & 0x3f);
  }
  if (point < min || point > 0x10ffff || (point >= 0xd800 && point <= 0xdfff)) return 0;
  return length;
}

}  // namespace

std::string OneLine(std::string_view text, std::size_t limit) {
  std::string out;
  for (std::size_t at = 0; at < text.size();) {
    char32_t point = 0;
    std::size_t length = Utf8Sequence(text, at, point);
    std::string piece;
    if (length == 0) {
      piece = fmt::format("\\x{:02x}", static_cast<unsigned>(static_cast<unsigned char>(text[at])));
      length = 1;
    } else if (point == '\n') {
      piece = "\\n";
    } else if (point == '\r') {
      piece = "\\r";
    } else if (point == '\t') {
      piece = "\\t";
    } else if (point < 0x20 || point == 0x7f) {
      piece = fmt::format("\\x{:02x}", static_cast<unsigned>(point));
    } else if ((point >= 0x80 && point < 0xa0) || point == 0x2028 || point == 0x2029) {
      // Control characters and line breaks outside ASCII, which some consoles honour.
      piece = fmt::format("\\u{{{:04x}}}", static_cast<unsigned>(point));
    } else {
      piece = text.substr(at, length);
    }
    if (limit != std::string_view::npos && out.size() + piece.size() > limit) {
      out += "...";
      break;
    }
    out += piece;
    at += length;
  }
  return out;
}

}  // namespace tovel
