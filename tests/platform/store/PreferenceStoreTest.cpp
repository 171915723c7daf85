// The SQLite preference store: every write is visible at once and durable only after Save; keys
// and values round-trip byte for byte; a damaged file is moved aside and replaced, never fatal;
// a file that permissions refuse is kept as it is while the run plays from memory; a store that
// cannot keep a file still works in memory and says so; and every log line is one line.

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>

#include <climits>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <nlohmann/json.hpp>

#include "StoreFixture.h"
#include "platform/store/SqlitePreferenceStore.h"

namespace tovel {
namespace {

namespace fs = std::filesystem;
using testing::CapturedLog;
using testing::ExpectHolds;
using ::testing::HasSubstr;
using testing::RawStore;
using testing::ReadBytes;
using testing::Refused;
using testing::SameBytes;
using ::testing::StartsWith;
using testing::TempFolder;
using testing::Values;
using testing::Widen;
using testing::WriteBytes;

class PreferenceStoreTest : public ::testing::Test {
 protected:
  std::string StorePath() const { return (folder.Dir() / "prefs.sqlite").string(); }
  std::unique_ptr<SqlitePreferenceStore> OpenStore() {
    return SqlitePreferenceStore::Open(StorePath(), captured.log());
  }

  TempFolder folder;
  CapturedLog captured;
};

// ---- Operations ------------------------------------------------------------------------------

enum class Op { kSet, kDelete, kDeleteAll, kSave };
struct Step {
  Op op;
  std::string key;
  std::int32_t value = 0;
};
Step Set(std::string key, std::int32_t value) { return {Op::kSet, std::move(key), value}; }
Step Delete(std::string key) { return {Op::kDelete, std::move(key)}; }
Step DeleteAll() { return {Op::kDeleteAll, ""}; }
Step Save() { return {Op::kSave, ""}; }

struct OperationCase {
  const char* name;
  std::vector<Step> steps;
  Values live;     // what the open store answers after the steps
  Values durable;  // what the file holds, and a reopened store answers, without a further save
};

TEST_F(PreferenceStoreTest, WritesAreVisibleAtOnceAndDurableOnlyAfterSave) {
  const std::vector<OperationCase> cases = {
      {"an empty store", {}, {}, {}},
      {"set, unsaved", {Set("a", 1)}, {{"a", 1}}, {}},
      {"set and save",
       {Set("a", 1), Set("b", 2), Save()},
       {{"a", 1}, {"b", 2}},
       {{"a", 1}, {"b", 2}}},
      {"overwrite after a save", {Set("a", 1), Save(), Set("a", 2)}, {{"a", 2}}, {{"a", 1}}},
      {"overwrite and save", {Set("a", 1), Save(), Set("a", 2), Save()}, {{"a", 2}}, {{"a", 2}}},
      {"delete, unsaved",
       {Set("a", 1), Set("b", 2), Save(), Delete("a")},
       {{"b", 2}},
       {{"a", 1}, {"b", 2}}},
      {"delete and save",
       {Set("a", 1), Set("b", 2), Save(), Delete("a"), Save()},
       {{"b", 2}},
       {{"b", 2}}},
      {"delete a key never set", {Set("a", 1), Delete("zz"), Save()}, {{"a", 1}}, {{"a", 1}}},
      {"set then delete before a save", {Set("a", 1), Delete("a"), Save()}, {}, {}},
      {"delete then set again",
       {Set("a", 1), Save(), Delete("a"), Set("a", 3), Save()},
       {{"a", 3}},
       {{"a", 3}}},
      {"delete all, unsaved",
       {Set("a", 1), Set("b", 2), Save(), DeleteAll()},
       {},
       {{"a", 1}, {"b", 2}}},
      {"delete all and save", {Set("a", 1), Set("b", 2), Save(), DeleteAll(), Save()}, {}, {}},
      {"delete all, set, save",
       {Set("a", 1), Set("b", 2), Save(), DeleteAll(), Set("c", 3), Save()},
       {{"c", 3}},
       {{"c", 3}}},
      {"delete all, set, delete, save",
       {Set("a", 1), Save(), DeleteAll(), Set("a", 4), Set("b", 5), Delete("b"), Save()},
       {{"a", 4}},
       {{"a", 4}}},
      {"set after a delete-all save stays unsaved",
       {Set("a", 1), DeleteAll(), Save(), Set("b", 2)},
       {{"b", 2}},
       {}},
      {"a save with nothing new", {Set("a", 1), Save(), Save()}, {{"a", 1}}, {{"a", 1}}},
  };

  int index = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = (folder.Dir() / std::to_string(index++) / "prefs.sqlite").string();
    std::set<std::string> universe;
    {
      auto store = SqlitePreferenceStore::Open(path, captured.log());
      ASSERT_TRUE(store->IsPersistent());
      for (const auto& step : c.steps) {
        universe.insert(step.key);
        switch (step.op) {
          case Op::kSet:
            store->SetInt(step.key, step.value);
            break;
          case Op::kDelete:
            store->DeleteKey(step.key);
            break;
          case Op::kDeleteAll:
            store->DeleteAll();
            break;
          case Op::kSave:
            EXPECT_TRUE(store->Save());
            break;
        }
      }
      universe.erase("");
      ExpectHolds(*store, c.live, universe);
    }  // closed without a final save
    EXPECT_EQ(RawStore(path).ReadRows(), Widen(c.durable));
    auto reopened = SqlitePreferenceStore::Open(path, captured.log());
    ExpectHolds(*reopened, c.durable, universe);
  }
  EXPECT_THAT(captured.lines(), ::testing::IsEmpty());
}

TEST_F(PreferenceStoreTest, KeysAndValuesRoundTripByteForByte) {
  // Keys that would break SQL built from strings, or text handled as C strings.
  const std::vector<std::string> keys = {
      "plain",
      "",
      "it's",
      "\"quoted\"",
      "a'; DROP TABLE prefs; --",
      "semi;colon",
      "%_ wildcards",
      "Case",
      "case",
      " padded ",
      "é",
      "日本語のキー",
      "🎮 controller",
      std::string("nul\0inside", 10),
      std::string("nul"),
      std::string(5000, 'k'),
  };
  const std::vector<std::int32_t> values = {INT32_MIN,     INT32_MAX,    0, -1, 1,
                                            INT32_MIN + 1, INT32_MAX - 1};
  Values expected;
  for (std::size_t i = 0; i < keys.size(); ++i) expected[keys[i]] = values[i % values.size()];
  const std::set<std::string> universe(keys.begin(), keys.end());
  {
    auto store = OpenStore();
    for (const auto& [key, value] : expected) store->SetInt(key, value);
    ExpectHolds(*store, expected, universe);
    EXPECT_TRUE(store->Save());
  }
  EXPECT_EQ(RawStore(StorePath()).ReadRows(), Widen(expected));
  {
    auto store = OpenStore();
    ExpectHolds(*store, expected, universe);
    // Deleting through the same awkward keys reaches exactly those rows.
    store->DeleteKey("a'; DROP TABLE prefs; --");
    store->DeleteKey(std::string("nul\0inside", 10));
    EXPECT_TRUE(store->Save());
  }
  expected.erase("a'; DROP TABLE prefs; --");
  expected.erase(std::string("nul\0inside", 10));
  auto store = OpenStore();
  ExpectHolds(*store, expected, universe);
  EXPECT_THAT(captured.lines(), ::testing::IsEmpty());
}

TEST_F(PreferenceStoreTest, TheStoreLivesInTheDataFolderWithAWriteAheadLog) {
  const fs::path dataFolder = folder.Dir() / "data" / "nested";
  {
    auto store = SqlitePreferenceStore::OpenInFolder(dataFolder.string(), captured.log());
    EXPECT_EQ(store->Path(), (dataFolder / "prefs.sqlite").string());
    store->SetInt("volume", 7);
    EXPECT_TRUE(store->Save());
  }
  ASSERT_TRUE(fs::is_regular_file(dataFolder / "prefs.sqlite"));
  // Bytes 18 and 19 of the header are 2 when the file is in write-ahead-log mode.
  const std::string header = ReadBytes(dataFolder / "prefs.sqlite").substr(0, 20);
  ASSERT_EQ(header.size(), 20u);
  EXPECT_EQ(header.substr(0, 16), std::string("SQLite format 3\0", 16));
  EXPECT_EQ(header[18], 2);
  EXPECT_EQ(header[19], 2);
  EXPECT_EQ(RawStore((dataFolder / "prefs.sqlite").string()).ReadRows(), Widen({{"volume", 7}}));
}

// ---- Save failures -------------------------------------------------------------------------

// Caps the size of any file this process writes, as a full disk would; restores it on exit.
class FileSizeCap {
 public:
  explicit FileSizeCap(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &_old);
    _oldHandler = signal(SIGXFSZ, SIG_IGN);  // fail the write instead of killing the process
    rlimit cap = _old;
    cap.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &cap);
  }
  ~FileSizeCap() {
    setrlimit(RLIMIT_FSIZE, &_old);
    signal(SIGXFSZ, _oldHandler);
  }

 private:
  rlimit _old{};
  void (*_oldHandler)(int) = nullptr;
};

TEST_F(PreferenceStoreTest, AFailedSaveIsLoggedAndKeepsEveryChangeForTheNextSave) {
  auto store = OpenStore();
  store->SetInt("kept", 1);
  ASSERT_TRUE(store->Save());

  const std::string big(1 << 20, 'x');
  store->SetInt("kept", 2);
  store->SetInt(big, 3);
  {
    FileSizeCap cap(256 * 1024);
    EXPECT_FALSE(store->Save());
  }
  ASSERT_EQ(captured.lines().size(), 1u);
  EXPECT_THAT(captured.lines()[0], HasSubstr("cannot save"));
  EXPECT_THAT(captured.lines()[0], HasSubstr(StorePath()));
  // Memory still answers with the new values; the file holds none of the failed save.
  EXPECT_EQ(store->GetInt("kept"), 2);
  EXPECT_EQ(store->GetInt(big), 3);
  EXPECT_EQ(RawStore(StorePath()).ReadRows(), Widen({{"kept", 1}}));

  EXPECT_TRUE(store->Save());
  store.reset();
  auto reopened = OpenStore();
  ExpectHolds(*reopened, {{"kept", 2}, {big, 3}}, {"kept", big});
}

// ---- Damage --------------------------------------------------------------------------------

// Deterministic junk, so a failure can be reproduced byte for byte.
std::string Junk(std::size_t size, unsigned seed) {
  std::mt19937 rng(seed);
  std::string bytes(size, '\0');
  for (auto& b : bytes) b = static_cast<char>(rng() & 0xff);
  return bytes;
}

// A store of many keys, large enough to span many pages, closed cleanly.
void WriteGoodStore(const std::string& path) {
  Log log;
  auto store = SqlitePreferenceStore::Open(path, log);
  for (int i = 0; i < 600; ++i) store->SetInt(fmt::format("progress/level-{:04}", i), i);
  ASSERT_TRUE(store->Save());
}

// Leaves a committed change in the write-ahead log beside the file, as a crash would.
void LeaveCommittedLog(const std::string& path) {
  RawStore raw(path);
  raw.Exec("UPDATE prefs SET value = 777 WHERE key = ?1", {"progress/level-0001"});
}

const char* const kSuffixes[] = {"", "-wal", "-shm"};

struct DamageCase {
  const char* name;
  std::function<void(const std::string& path)> damage;
  bool withLogs;  // the damaged file has a -wal and -shm beside it
};

TEST_F(PreferenceStoreTest, ADamagedStoreIsMovedAsideWithItsLogsAndAFreshOneTakesItsPlace) {
  const std::vector<DamageCase> cases = {
      {"truncated in the middle",
       [](const std::string& path) {
         WriteGoodStore(path);
         LeaveCommittedLog(path);
         fs::resize_file(path, fs::file_size(path) / 2);
       },
       true},
      {"overwritten with junk",
       [](const std::string& path) {
         WriteGoodStore(path);
         LeaveCommittedLog(path);
         WriteBytes(path, Junk(fs::file_size(path), 1));
       },
       true},
      {"a junk write-ahead log beside a good file",
       [](const std::string& path) {
         WriteGoodStore(path);
         WriteBytes(path + "-wal", Junk(8192, 2));
         WriteBytes(path + "-shm", Junk(32768, 3));
       },
       true},
      {"a database whose table has another shape",
       [](const std::string& path) {
         RawStore raw(path);
         raw.Exec("CREATE TABLE prefs(key TEXT, value REAL)");
         raw.Exec("INSERT INTO prefs VALUES(?1, 1.5)", {"volume"});
       },
       false},
      // SQLite opens the store, but every save fails, on every run.
      {"a folder where the -shm should be",
       [](const std::string& path) {
         WriteGoodStore(path);
         fs::create_directory(path + "-shm");
       },
       false},
      {"a folder where the -wal should be",
       [](const std::string& path) {
         WriteGoodStore(path);
         fs::create_directory(path + "-wal");
       },
       false},
      // SQLite would take it for a new store and write over the log.
      {"an empty file beside a log that holds commits",
       [](const std::string& path) {
         WriteGoodStore(path);
         LeaveCommittedLog(path);
         fs::resize_file(path, 0);
       },
       true},
      // Schema objects we never make: each could change what a save does.
      {"a trigger that empties the table at the next save",
       [](const std::string& path) {
         WriteGoodStore(path);
         RawStore(path).Exec(
             "CREATE TRIGGER wipe AFTER INSERT ON prefs BEGIN DELETE FROM prefs; END");
       },
       true},
      {"an index on our table",
       [](const std::string& path) {
         WriteGoodStore(path);
         RawStore(path).Exec("CREATE INDEX by_value ON prefs(value)");
       },
       true},
      {"a view",
       [](const std::string& path) {
         WriteGoodStore(path);
         RawStore(path).Exec("CREATE VIEW everything AS SELECT * FROM prefs");
       },
       true},
      {"a table beside ours",
       [](const std::string& path) {
         WriteGoodStore(path);
         RawStore(path).Exec("CREATE TABLE extra(x)");
       },
       true},
  };

  int index = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path dir = folder.Dir() / std::to_string(index++);
    fs::create_directories(dir);
    const std::string path = (dir / "prefs.sqlite").string();
    c.damage(path);
    // The bytes of a file; a folder in a file's place has none.
    const auto contents = [](const std::string& file) {
      return fs::is_directory(file) ? std::string("(a folder)") : ReadBytes(file);
    };
    std::map<std::string, std::string> before;  // suffix -> contents of each one present
    for (const char* suffix : kSuffixes) {
      if (fs::exists(path + suffix)) before[suffix] = contents(path + suffix);
    }
    ASSERT_TRUE(before.count(""));
    if (c.withLogs) {
      ASSERT_TRUE(before.count("-wal") && before.count("-shm"));
    }
    captured.Clear();

    auto store = SqlitePreferenceStore::Open(path, captured.log());
    ASSERT_TRUE(store->IsPersistent());
    const std::string aside = store->MovedAsidePath();
    EXPECT_THAT(aside, StartsWith(path + ".damaged-"));
    ASSERT_EQ(captured.lines().size(), 1u);
    EXPECT_THAT(captured.lines()[0], HasSubstr(aside));
    // Every file is kept under the new name, the store and its log exactly as they were (the
    // -shm is only an index SQLite rebuilds from the log), and none is left where the fresh store
    // would read it.
    for (const auto& [suffix, bytes] : before) {
      ASSERT_TRUE(fs::exists(aside + suffix)) << "not moved: " << suffix;
      if (std::string(suffix) != "-shm" || bytes == "(a folder)") {
        EXPECT_TRUE(SameBytes(contents(aside + suffix), bytes)) << "moved " << suffix;
      }
      EXPECT_FALSE(SameBytes(contents(path + suffix), bytes)) << "left behind " << suffix;
    }
    EXPECT_FALSE(store->HasKey("progress/level-0001"));
    EXPECT_FALSE(store->HasKey("volume"));
    EXPECT_EQ(RawStore(path).ReadRows(), testing::Rows{});

    store->SetInt("fresh", 5);
    EXPECT_TRUE(store->Save());
    store.reset();
    captured.Clear();
    auto reopened = SqlitePreferenceStore::Open(path, captured.log());
    EXPECT_TRUE(reopened->MovedAsidePath().empty());
    EXPECT_THAT(captured.lines(), ::testing::IsEmpty());
    ExpectHolds(*reopened, {{"fresh", 5}}, {"fresh", "progress/level-0001"});
  }
}

TEST_F(PreferenceStoreTest, ASecondDamageKeepsTheFirstCopy) {
  std::vector<std::string> asides;
  for (unsigned round = 0; round < 2; ++round) {
    WriteBytes(StorePath(), Junk(4096, 10 + round));
    auto store = OpenStore();
    asides.push_back(store->MovedAsidePath());
  }
  ASSERT_EQ(asides.size(), 2u);
  EXPECT_NE(asides[0], asides[1]);
  EXPECT_TRUE(SameBytes(ReadBytes(asides[0]), Junk(4096, 10)));
  EXPECT_TRUE(SameBytes(ReadBytes(asides[1]), Junk(4096, 11)));
}

struct SoundLogCase {
  const char* name;
  std::function<void(const std::string& path)> prepare;
  std::int32_t level1;  // what progress/level-0001 must read afterwards
};

TEST_F(PreferenceStoreTest, AWriteAheadLogThatNeverHeldJunkIsNotDamage) {
  const std::vector<SoundLogCase> cases = {
      {"an empty log", [](const std::string& path) { WriteBytes(path + "-wal", ""); }, 1},
      {"a log whose header never reached the disk",
       [](const std::string& path) { WriteBytes(path + "-wal", std::string(4096, '\0')); }, 1},
      {"a log holding a commit a crash left unmerged", LeaveCommittedLog, 777},
  };
  int index = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path dir = folder.Dir() / std::to_string(index++);
    fs::create_directories(dir);
    const std::string path = (dir / "prefs.sqlite").string();
    WriteGoodStore(path);
    c.prepare(path);
    captured.Clear();

    auto store = SqlitePreferenceStore::Open(path, captured.log());
    EXPECT_TRUE(store->MovedAsidePath().empty());
    EXPECT_THAT(captured.lines(), ::testing::IsEmpty());
    EXPECT_EQ(store->GetInt("progress/level-0001", testing::kAbsent), c.level1);
    EXPECT_EQ(store->GetInt("progress/level-0599", testing::kAbsent), 599);
    for (const auto& entry : fs::directory_iterator(dir)) {
      EXPECT_THAT(entry.path().filename().string(), ::testing::Not(HasSubstr("damaged")));
    }
  }
}

TEST_F(PreferenceStoreTest, AStoreOfNoBytesIsUsedAsAFreshOneAndTheLogSaysItWasEmpty) {
  WriteBytes(StorePath(), "");
  {
    auto store = OpenStore();
    ASSERT_TRUE(store->IsPersistent());
    EXPECT_TRUE(store->MovedAsidePath().empty());
    ASSERT_EQ(captured.lines().size(), 1u);
    EXPECT_THAT(captured.lines()[0], HasSubstr(StorePath()));
    EXPECT_THAT(captured.lines()[0], HasSubstr("empty (0 bytes)"));
    store->SetInt("volume", 3);
    EXPECT_TRUE(store->Save());
  }
  captured.Clear();
  auto reopened = OpenStore();
  EXPECT_THAT(captured.lines(), ::testing::IsEmpty());
  ExpectHolds(*reopened, {{"volume", 3}}, {"volume"});
}

// ---- Log lines -----------------------------------------------------------------------------

struct LogLineCase {
  const char* name;
  std::string folderName;
  std::function<void(const std::string& path)> damage;
  std::string expected;  // in the line, escaped
};

TEST_F(PreferenceStoreTest, EveryLogLineIsOneLineOfBoundedLength) {
  const std::vector<LogLineCase> cases = {
      // The first complaint of SQLite's integrity check holds a line break.
      {"an integrity check message of two lines", "plain",
       [](const std::string& path) {
         WriteGoodStore(path);
         std::string bytes = ReadBytes(path);
         ASSERT_GT(bytes.size(), 3u * 4096);
         bytes[2 * 4096 + 5] = 0;  // where page 3 says its cells start
         WriteBytes(path, bytes);
       },
       "integrity check: *** in database main ***\\n"},
      {"a folder name with control characters", "line\nbreak\x1b[31m",
       [](const std::string& path) { WriteBytes(path, Junk(4096, 7)); }, "line\\nbreak\\x1b[31m"},
      {"a table with a long name that breaks lines", "plain",
       [](const std::string& path) {
         RawStore(path).Exec("CREATE TABLE \"" + std::string(3000, 'n') + "\n\" (x)");
       },
       "nnnn"},
  };
  int index = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path dir = folder.Dir() / std::to_string(index++) / c.folderName;
    fs::create_directories(dir);
    const std::string path = (dir / "prefs.sqlite").string();
    c.damage(path);
    captured.Clear();
    auto store = SqlitePreferenceStore::Open(path, captured.log());
    EXPECT_THAT(store->MovedAsidePath(), StartsWith(path + ".damaged-"));
    ASSERT_EQ(captured.lines().size(), 1u);
    const std::string& line = captured.lines()[0];
    EXPECT_THAT(line, HasSubstr(c.expected));
    for (const char ch : line) {
      ASSERT_FALSE(static_cast<unsigned char>(ch) < 0x20 || ch == 0x7f)
          << "control character " << static_cast<int>(ch) << " in: " << line;
    }
    // The line names the file twice (where it was, where it went); the rest stays short.
    EXPECT_LT(line.size(), 2 * store->MovedAsidePath().size() + 500) << line;
  }
}

// ---- Permissions ---------------------------------------------------------------------------

struct PermissionCase {
  const char* name;
  // Run as root after a good store is written, to take a permission away.
  std::function<void(const fs::path& dir, const std::string& path)> restrict;
  // Run in the unprivileged child: true when the permission really is refused to it.
  std::function<bool(const fs::path& dir, const std::string& path)> refused;
  std::int32_t level1;  // what progress/level-0001 reads in memory; kAbsent when nothing is read
};

TEST_F(PreferenceStoreTest, AStoreThatPermissionsRefuseIsKeptAsItIsAndTheRunPlaysFromMemory) {
  using fs::perms;
  const auto readOnly = perms::owner_read;
  const std::vector<PermissionCase> cases = {
      {"a store that cannot be read",
       [](const fs::path&, const std::string& path) { fs::permissions(path, perms::none); },
       [](const fs::path&, const std::string& path) { return Refused(path, O_RDONLY); },
       testing::kAbsent},
      {"a read-only store",
       [&](const fs::path&, const std::string& path) { fs::permissions(path, readOnly); },
       [](const fs::path&, const std::string& path) { return Refused(path, O_WRONLY); }, 1},
      {"a read-only store with a log a crash left",
       [&](const fs::path&, const std::string& path) {
         LeaveCommittedLog(path);
         for (const char* suffix : kSuffixes) fs::permissions(path + suffix, readOnly);
       },
       [](const fs::path&, const std::string& path) { return Refused(path + "-wal", O_WRONLY); },
       777},
      {"a store in a folder that cannot be written",
       [](const fs::path& dir, const std::string&) {
         fs::permissions(dir, perms::owner_read | perms::owner_exec);
       },
       [](const fs::path& dir, const std::string&) {
         return Refused((dir / "probe").string(), O_CREAT | O_WRONLY);
       },
       1},
      {"a store whose log cannot be read",
       [](const fs::path&, const std::string& path) {
         LeaveCommittedLog(path);
         fs::permissions(path + "-wal", perms::none);
       },
       [](const fs::path&, const std::string& path) { return Refused(path + "-wal", O_RDONLY); },
       testing::kAbsent},
  };
  int index = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path dir = folder.Dir() / std::to_string(index++);
    fs::create_directories(dir);
    const std::string path = (dir / "prefs.sqlite").string();
    WriteGoodStore(path);
    c.restrict(dir, path);
    const auto before = testing::Snapshot(dir);

    const std::string report = testing::AsUnprivilegedUser(dir, [&] {
      nlohmann::json out;
      out["refused"] = c.refused(dir, path);
      CapturedLog log;
      auto store = SqlitePreferenceStore::Open(path, log.log());
      out["persistent"] = store->IsPersistent();
      out["movedAside"] = store->MovedAsidePath();
      out["level1"] = store->GetInt("progress/level-0001", testing::kAbsent);
      out["level599"] = store->GetInt("progress/level-0599", testing::kAbsent);
      store->SetInt("progress/level-0001", 5);
      store->SetInt("new", 6);
      out["saves"] = {store->Save(), store->Save()};
      out["afterSaves"] = {store->GetInt("progress/level-0001"), store->GetInt("new")};
      out["lines"] = log.lines();
      return out.dump();
    });
    const nlohmann::json got = nlohmann::json::parse(report, nullptr, false);
    // Each case goes on to the next when it fails, so one run shows every case that does.
    if (!got.is_object() || !got.value("refused", false)) {
      ADD_FAILURE() << "the case refuses nothing to the unprivileged user, or it did not report: "
                    << report;
      continue;
    }

    EXPECT_FALSE(got["persistent"].get<bool>());
    EXPECT_EQ(got["movedAside"], "");
    EXPECT_EQ(got["level1"], c.level1);
    EXPECT_EQ(got["level599"], c.level1 == testing::kAbsent ? testing::kAbsent : 599);
    // One line at the start says it all; the saves that follow add none.
    EXPECT_EQ(got["lines"].size(), 1u) << got["lines"].dump();
    const std::string line = got["lines"].empty() ? "" : got["lines"][0];
    EXPECT_THAT(line, HasSubstr(path));
    EXPECT_THAT(line, HasSubstr("lack of permission"));
    EXPECT_THAT(line, HasSubstr("saves will not persist"));
    EXPECT_THAT(line, HasSubstr(c.level1 == testing::kAbsent ? "starting empty"
                                                             : "starting from what it holds"));
    EXPECT_EQ(got["saves"], nlohmann::json({false, false}));
    EXPECT_EQ(got["afterSaves"], nlohmann::json({5, 6}));
    // Nothing was made, moved, changed or given other permissions.
    EXPECT_EQ(testing::Snapshot(dir), before);
  }
}

// ---- No file at all ------------------------------------------------------------------------

TEST_F(PreferenceStoreTest, WithoutAWritableFolderTheStoreLivesInMemoryAndSaysSavesWillNotPersist) {
  // As root a read-only folder is still writable, so the folder is made impossible instead: it
  // would have to be inside a regular file.
  WriteBytes(folder.Dir() / "a-file", "not a folder");
  const std::vector<std::string> paths = {
      (folder.Dir() / "a-file" / "prefs.sqlite").string(),
      (folder.Dir() / "a-file" / "deeper" / "prefs.sqlite").string(),
  };
  for (const auto& path : paths) {
    SCOPED_TRACE(path);
    captured.Clear();
    auto store = SqlitePreferenceStore::Open(path, captured.log());
    EXPECT_FALSE(store->IsPersistent());
    ASSERT_EQ(captured.lines().size(), 1u);
    EXPECT_THAT(captured.lines()[0], HasSubstr(path));
    EXPECT_THAT(captured.lines()[0], HasSubstr("saves will not persist"));

    store->SetInt("a", 1);
    store->SetInt("b", 2);
    store->DeleteKey("b");
    ExpectHolds(*store, {{"a", 1}}, {"a", "b"});
    EXPECT_FALSE(store->Save());
    store->DeleteAll();
    ExpectHolds(*store, {}, {"a", "b"});
  }
  EXPECT_EQ(ReadBytes(folder.Dir() / "a-file"), "not a folder");
}

}  // namespace
}  // namespace tovel
