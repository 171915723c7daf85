// The web build's preference store as one JSON file: what a save leaves on disk, what opening
// makes of every kind of damaged file, permissions, and the persist hook that makes a save
// durable in the browser.

#include "platform/web/FilePreferenceStore.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/Log.h"
#include "platform/store/StoreFixture.h"
#include "support/TempFolder.h"

namespace tovel::testing {
namespace {

namespace fs = std::filesystem;

// The tests open a FilePreferenceStore in a temporary folder, change it, and judge it by the raw
// bytes on disk, by what another store opened on the same folder finds, and by the lines Logged
// collects. The permission tests work inside AsUnprivilegedUser and bring their findings out as
// one string, which is checked afterwards. Read opens in binary so that the bytes compare exactly;
// it returns an empty string for a file it cannot open, so it does not tell a missing file from an
// empty one.
std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

struct Logged {
  Log log;
  std::vector<std::string> lines;
  Logged() {
    // The sink keeps this, so a Logged has to stay where it was built. Each line is copied because
    // a string_view owns no text.
    log.AddSink([this](std::string_view line) { lines.emplace_back(line); });
  }
};

TEST(FilePreferenceStoreTest, ASaveIsReadBackByTheNextRunAndRunsThePersistHookAfterTheFile) {
  TempFolder folder;
  Logged logged;
  int persisted = 0;
  std::string seenAtPersist;
  const std::string path = folder.Path(FilePreferenceStore::kFileName);
  {
    auto store = FilePreferenceStore::OpenInFolder(folder.Path(), logged.log, [&] {
      ++persisted;
      // The file is read inside the hook because a read after Save could not tell whether the hook
      // ran before or after the file was written.
      seenAtPersist = Read(path);
    });
    store->SetInt("Level0101", 1);
    // The lowest 32-bit value, written as a sum because 2147483648 does not fit an int and its
    // negation would have a wider type.
    store->SetInt("TovelCoin", -2147483647 - 1);
    store->SetInt("gone", 5);
    store->DeleteKey("gone");
    EXPECT_EQ(persisted, 0) << "nothing is persisted before Save";
    ASSERT_TRUE(store->Save());
  }
  EXPECT_EQ(persisted, 1);
  // The search text includes the space after the colon, so it also depends on how the JSON is laid
  // out.
  EXPECT_NE(seenAtPersist.find("\"Level0101\": 1"), std::string::npos)
      << "the hook runs once the file holds the save: " << seenAtPersist;
  EXPECT_FALSE(fs::exists(path + ".tmp"));
  auto again = FilePreferenceStore::OpenInFolder(folder.Path(), logged.log);
  EXPECT_EQ(again->GetInt("Level0101"), 1);
  EXPECT_EQ(again->GetInt("TovelCoin"), -2147483647 - 1);
  EXPECT_FALSE(again->HasKey("gone"));
  EXPECT_TRUE(again->MovedAsidePath().empty());
  // The message is built only when the check fails, and then there is a first line to show.
  EXPECT_TRUE(logged.lines.empty()) << logged.lines.front();
}

TEST(FilePreferenceStoreTest, WritesAfterTheLastSaveAreNotInTheFile) {
  TempFolder folder;
  Logged logged;
  {
    auto store = FilePreferenceStore::OpenInFolder(folder.Path(), logged.log);
    store->SetInt("kept", 1);
    store->Save();
    store->SetInt("lost", 2);  // the tab is closed before the next save
  }
  // The first store has been destroyed by now, so this also shows that closing a store does not
  // save it.
  auto again = FilePreferenceStore::OpenInFolder(folder.Path(), logged.log);
  EXPECT_TRUE(again->HasKey("kept"));
  EXPECT_FALSE(again->HasKey("lost"));
}

TEST(FilePreferenceStoreTest, ALeftoverHalfSaveIsIgnoredAndTheLastSaveKept) {
  TempFolder folder;
  Logged logged;
  folder.Write("preferences.json", R"({"preferences": {"Level0101": 1}})");
  folder.Write("preferences.json.tmp", R"({"preferences": {"Level01)");  // a crash mid-save
  auto store = FilePreferenceStore::OpenInFolder(folder.Path(), logged.log);
  EXPECT_EQ(store->GetInt("Level0101"), 1);
  EXPECT_TRUE(store->MovedAsidePath().empty());
  // The leftover must not block the next save either: afterwards the temporary name is gone.
  store->SetInt("Level0102", 1);
  ASSERT_TRUE(store->Save());
  EXPECT_FALSE(fs::exists(folder.Path("preferences.json.tmp")));
}

TEST(FilePreferenceStoreTest, ADamagedFileIsMovedAsideKeptAndTheStoreStartsFresh) {
  struct Case {
    const char* name;
    std::string bytes;
    const char* reason;  // in the log line
  };
  // An empty file counts as damage, unlike a missing one, which opens without a log line.
  // 2147483648 is one more than the largest 32-bit int. The 200 nested arrays are valid JSON and
  // not an object either, but the expected reason is the depth, so that has to be noticed first.
  const std::vector<Case> cases = {
      {"empty", "", "empty"},
      {"junk", "\x01\x02 not json", "syntax error"},
      {"cut off", R"({"preferences": {"a": 1)", "syntax error"},
      {"not an object", "[1, 2]", "an object"},
      {"no preferences", R"({"other": {}})", "preferences"},
      {"a fraction", R"({"preferences": {"a": 1.5}})", "preferences.a"},
      {"past 32 bits", R"({"preferences": {"a": 2147483648}})", "32-bit"},
      {"a string", R"({"preferences": {"a": "1"}})", "preferences.a"},
      {"too deep", std::string(200, '[') + std::string(200, ']'), "deeper"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new folder and log for each case, so that the single log line and the missing
    // preferences.json below belong to this case alone.
    TempFolder folder;
    Logged logged;
    folder.Write("preferences.json", c.bytes);
    auto store = FilePreferenceStore::OpenInFolder(folder.Path(), logged.log);
    EXPECT_TRUE(store->Entries().empty());
    ASSERT_FALSE(store->MovedAsidePath().empty());
    EXPECT_EQ(Read(store->MovedAsidePath()), c.bytes) << "the damaged file is kept as it was";
    EXPECT_FALSE(fs::exists(folder.Path("preferences.json")));
    ASSERT_EQ(logged.lines.size(), 1u);
    EXPECT_NE(logged.lines[0].find("is damaged"), std::string::npos) << logged.lines[0];
    EXPECT_NE(logged.lines[0].find(c.reason), std::string::npos) << logged.lines[0];
    EXPECT_NE(logged.lines[0].find(store->MovedAsidePath()), std::string::npos) << logged.lines[0];
    store->SetInt("fresh", 1);
    EXPECT_TRUE(store->Save());
    // The reader opens while the first store is still alive, so the value can only come from the
    // saved file.
    EXPECT_EQ(FilePreferenceStore::OpenInFolder(folder.Path(), logged.log)->GetInt("fresh"), 1);
  }
}

TEST(FilePreferenceStoreTest, AFolderInPlaceOfTheFileIsMovedAsideToo) {
  TempFolder folder;
  Logged logged;
  // The inner folder makes this a directory with contents, which must survive the move. No file
  // can take a name that a directory holds, so the Save below works only once it is out of the
  // way.
  fs::create_directories(folder.Path("preferences.json/inside"));
  auto store = FilePreferenceStore::OpenInFolder(folder.Path(), logged.log);
  ASSERT_FALSE(store->MovedAsidePath().empty());
  EXPECT_TRUE(fs::is_directory(store->MovedAsidePath() + "/inside"));
  store->SetInt("a", 1);
  EXPECT_TRUE(store->Save());
}

TEST(FilePreferenceStoreTest, AFileThatCannotBeReadIsKeptAndTheRunLivesInMemory) {
  TempFolder folder;
  const std::string bytes = R"({"preferences": {"Level0101": 1}})";
  const std::string path = folder.Write("preferences.json", bytes);
  // Mode 0 takes away every permission, but root reads the file regardless, hence the unprivileged
  // user for the part that opens it.
  ASSERT_EQ(::chmod(path.c_str(), 0), 0);
  const std::string found = AsUnprivilegedUser(folder.Dir(), [&] {
    Logged logged;
    auto store = FilePreferenceStore::OpenInFolder(folder.Path(), logged.log);
    store->SetInt("b", 2);
    const bool saved = store->Save();
    std::string out = store->IsPersistent() ? "persistent" : "memory";
    out += saved ? " saved" : " refused";
    out += store->MovedAsidePath().empty() ? " kept" : " moved";
    // The count of log lines and the value of b complete the summary; the first log line follows
    // after a bar, so that the fixed part can be compared exactly.
    out += " " + std::to_string(logged.lines.size()) + " " + std::to_string(store->GetInt("b"));
    if (!logged.lines.empty()) out += " | " + logged.lines[0];
    return out;
  });
  // In order: the store is not persistent, Save still returned true, nothing was moved aside, one
  // line was logged, and b reads back as 2.
  EXPECT_EQ(found.substr(0, found.find(" |")), "memory saved kept 1 2") << found;
  EXPECT_NE(found.find("cannot read"), std::string::npos) << found;
  // The file has to be readable again before its bytes can be compared.
  ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
  EXPECT_EQ(Read(path), bytes);
}

TEST(FilePreferenceStoreTest, ARefusedSaveLeavesTheFileAsItWasAndSaysSoOnce) {
  TempFolder folder;
  const std::string bytes = R"({"preferences": {"Level0101": 1}})";
  folder.Write("preferences.json", bytes);
  // The folder can still be listed and entered, so the store opens and reads its file as usual;
  // only creating or renaming something in it fails.
  ASSERT_EQ(::chmod(folder.Path().c_str(), 0555), 0);  // a folder we may not write in
  const std::string found = AsUnprivilegedUser(folder.Dir(), [&] {
    Logged logged;
    auto store = FilePreferenceStore::OpenInFolder(folder.Path(), logged.log);
    store->SetInt("Level0102", 1);
    const bool first = store->Save();
    const bool second = store->Save();
    return std::string(first ? "saved" : "refused") + (second ? " saved " : " refused ") +
           std::to_string(logged.lines.size()) + " " + std::to_string(store->GetInt("Level0102"));
  });
  ::chmod(folder.Path().c_str(), 0755);
  // Both saves are refused but only one line is logged, and the unsaved value can still be read
  // from the running store.
  EXPECT_EQ(found, "refused refused 1 1");
  EXPECT_EQ(Read(folder.Path("preferences.json")), bytes);
}

}  // namespace
}  // namespace tovel::testing
