// The save as a whole: the fresh save and its order, and the first-run component over a store
// kept on disk between starts, as the game starts it: a new runtime each time, the store opened
// from its file, the component created by the first scene.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>

#include "level/GameValue.h"
#include "menus/Helper.h"
#include "menus/InitializeNewUser.h"
#include "platform/scene/SceneBuilder.h"
#include "platform/scene/SceneFile.h"
#include "platform/store/MemoryPreferenceStore.h"
#include "platform/store/SqlitePreferenceStore.h"
#include "services/AdsTypes.h"
#include "services/AnalyticsFixture.h"
#include "support/Harness.h"
#include "support/TempFolder.h"

namespace tovel {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Values = std::map<std::string, std::int32_t>;

Values Fresh(std::int32_t coins) {
  return {{"TovelSaveCreated", 1}, {"TovelCoin", coins}, {"Chapter01", 0},
          {"Level0101", 0},        {"CinematicPlay", 0}, {"LevelCompleted", 0}};
}

// A save well into the game: progress, crystals, a read tutorial, an option switched off, the
// gameplay mode changed.
Values Played(bool withMarker) {
  Values v = {{"TovelCoin", 480}, {"Chapter01", 0},      {"Chapter02", 0},
              {"Unlock02", 0},    {"Level0101", 1},      {"Level0102", 1},
              {"Level0201", 0},   {"LevelCompleted", 2}, {"TutorialLevel0101", 0},
              {"SoundToggle", 0}, {"TovelARMode", 2}};
  if (withMarker) v["TovelSaveCreated"] = 1;
  return v;
}

// Records every call in order, and keeps the values in memory.
class RecordingStore final : public PreferenceStore {
 public:
  bool HasKey(const std::string& key) const override { return _values.HasKey(key); }
  std::int32_t GetInt(const std::string& key, std::int32_t defaultValue) const override {
    return _values.GetInt(key, defaultValue);
  }
  void SetInt(const std::string& key, std::int32_t value) override {
    calls.push_back(fmt::format("SetInt {} {}", key, value));
    _values.SetInt(key, value);
  }
  void DeleteKey(const std::string& key) override {
    calls.push_back("DeleteKey " + key);
    _values.DeleteKey(key);
  }
  void DeleteAll() override {
    calls.push_back("DeleteAll");
    _values.DeleteAll();
  }
  std::vector<std::pair<std::string, std::int32_t>> Entries() const override {
    return _values.Entries();
  }
  bool Save() override {
    calls.push_back("Save");
    return true;
  }

  std::vector<std::string> calls;

 private:
  MemoryPreferenceStore _values;
};

class SaveDataTest : public testing::RuntimeTest {
 protected:
  SaveDataTest() { InitializeNewUser::Register(registry()); }

  // What the file holds, read by a store of its own: only what was saved counts.
  Values OnDisk() {
    auto reader = SqlitePreferenceStore::OpenInFolder(folder.Path(), runtime().GetLog());
    std::vector<std::pair<std::string, std::int32_t>> entries = reader->Entries();
    return Values(entries.begin(), entries.end());
  }
  void Keep(const Values& values) {
    auto writer = SqlitePreferenceStore::OpenInFolder(folder.Path(), runtime().GetLog());
    writer->DeleteAll();
    for (const auto& [key, value] : values) writer->SetInt(key, value);
    ASSERT_TRUE(writer->Save());
  }
  // One start of the game with the component as a scene sets it.
  void Start(bool forceNewGame, std::int32_t initialCoin) {
    store.reset();
    RestartRuntime();
    store = SqlitePreferenceStore::OpenInFolder(folder.Path(), runtime().GetLog());
    runtime().Services().preferences = store.get();
    BuildScene([&] {
      auto& component = Make("Services").AddComponent<InitializeNewUser>();
      component.ForceNewGame = forceNewGame;
      component.InitialCoin = initialCoin;
    });
    Step();
  }

  testing::TempFolder folder;
  std::unique_ptr<SqlitePreferenceStore> store;
};

TEST_F(SaveDataTest, TheFreshSaveReplacesEverythingInItsOrderAndIsSaved) {
  RecordingStore recording;
  for (const auto& [key, value] : Played(true)) recording.SetInt(key, value);
  recording.calls.clear();
  runtime().Services().preferences = &recording;

  Helper::InitSaveData(75);
  EXPECT_THAT(recording.calls,
              ElementsAre("DeleteAll", "SetInt TovelSaveCreated 1", "SetInt TovelCoin 75",
                          "SetInt Chapter01 0", "SetInt Level0101 0", "SetInt CinematicPlay 0",
                          "SetInt LevelCompleted 0", "Save"));
  std::vector<std::pair<std::string, std::int32_t>> entries = recording.Entries();
  EXPECT_EQ(Values(entries.begin(), entries.end()), Fresh(75));
  EXPECT_THAT(LogLines(), IsEmpty());
}

TEST_F(SaveDataTest, TheComponentWritesAFreshSaveOnlyWhenThereIsNoneOrWhenForced) {
  struct Case {
    const char* what;
    Values before;  // what the file holds when the game starts
    bool forceNewGame;
    bool fresh;  // the start leaves a fresh save; otherwise it leaves `before`
  };
  const Case cases[] = {
      {"a first start", {}, false, true},
      {"a second start", Played(true), false, false},
      {"a second start right after the first", Fresh(125), false, false},
      {"keys without the first-run marker", Played(false), false, true},
      {"a forced new game", Played(true), true, true},
      {"a forced new game without a save", {}, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Keep(c.before);
    Start(c.forceNewGame, 125);
    EXPECT_EQ(store->Entries().size(), c.fresh ? 6u : c.before.size());
    EXPECT_EQ(OnDisk(), c.fresh ? Fresh(125) : c.before);
    EXPECT_THAT(LogLines(), IsEmpty());
  }
}

TEST_F(SaveDataTest, AFreshSaveShowsOptionsOnAndTheNormalGameplayMode) {
  Keep(Played(true));
  Start(true, 125);
  EXPECT_EQ(store->GetInt("SoundToggle", 1), 1);
  EXPECT_EQ(store->GetInt(Helper::kGameplayModeKey), 0);
  EXPECT_EQ(store->GetInt(Helper::TutorialKey("Level0101"), 1), 1);
}

TEST_F(SaveDataTest, ForceNewGameWipesProgressCrystalsAndOptionsEveryStart) {
  for (int start = 0; start < 3; ++start) {
    SCOPED_TRACE(start);
    Start(true, 30);
    EXPECT_EQ(OnDisk(), Fresh(30));
    // The player plays on: progress, crystals, an option.
    store->SetInt("TovelCoin", 130 + start);
    store->SetInt("Level0101", 1);
    store->SetInt("Level0102", 0);
    store->SetInt("SoundToggle", 0);
    ASSERT_TRUE(store->Save());
  }
}

TEST_F(SaveDataTest, WithoutAStoreOneLineSaysSoAndNothingElseHappens) {
  BuildScene([&] { Make("Services").AddComponent<InitializeNewUser>().InitialCoin = 125; });
  Step();
  EXPECT_THAT(
      LogLines(),
      ElementsAre("save data: there is no preference store; the fresh save was not written"));
}

TEST(SaveDataKeysTest, KeysWriteChapterAndLevelWithTwoDigits) {
  struct Case {
    std::int32_t chapter, level;
    const char* levelKey;
    const char* chapterKey;
    const char* unlockKey;
  };
  const Case cases[] = {{1, 1, "Level0101", "Chapter01", "Unlock01"},
                        {3, 9, "Level0309", "Chapter03", "Unlock03"},
                        {10, 9, "Level1009", "Chapter10", "Unlock10"},
                        {11, 1, "Level1101", "Chapter11", "Unlock11"}};
  for (const Case& c : cases) {
    EXPECT_EQ(Helper::LevelKey(c.chapter, c.level), c.levelKey);
    EXPECT_EQ(Helper::ChapterKey(c.chapter), c.chapterKey);
    EXPECT_EQ(Helper::UnlockKey(c.chapter), c.unlockKey);
  }
  EXPECT_EQ(Helper::TutorialKey(Helper::LevelKey(1, 1)), "TutorialLevel0101");
}

// The bootstrap prefab as the game ships it: a new player can afford one hint at once.
class BootstrapSaveTest : public testing::AnalyticsFixture {
 protected:
  BootstrapSaveTest() {
    InitializeNewUser::Register(registry());
    Vantor::Ads::RegisterAdsTypes(registry());  // the prefab also holds the ad manager and tracker
  }
};

TEST_F(BootstrapSaveTest, TheBootstrapPrefabGivesANewPlayerTheCrystalsForOneHint) {
  MemoryPreferenceStore prefs;
  runtime().Services().preferences = &prefs;
  SceneSpec spec;
  std::string error;
  std::vector<Object*> roots;
  ASSERT_TRUE(
      SceneFile::ReadPrefab(assets.Root(), "prefabs/Bootstrap.json", registry(), spec, error))
      << error;
  BuildScene([&] {
    ASSERT_TRUE(SceneBuilder::Build(spec, world(), registry(), &assets, roots, error)) << error;
  });
  Step();
  std::vector<std::pair<std::string, std::int32_t>> entries = prefs.Entries();
  EXPECT_EQ(Values(entries.begin(), entries.end()), Fresh(GameValue::hintsCoinPrice));
  EXPECT_EQ(prefs.SaveCount(), 1);
}

}  // namespace
}  // namespace tovel
