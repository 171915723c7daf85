/*
 * Builds the preference key names that the menus share and writes the starting save, so that code
 * reading and writing progress agrees on the same strings.
 */
#include "menus/Helper.h"

#include <fmt/format.h>

#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/store/PreferenceStore.h"

namespace tovel {

PreferenceStore* Helper::Store() {
  Runtime* runtime = Runtime::Current();
  return runtime ? runtime->Services().preferences : nullptr;
}

std::string Helper::LevelKey(std::int32_t chapter, std::int32_t level) {
  // The width of two is a minimum: 3 and 4 give "Level0304". `MainMenuController::ChapterOf`
  // relies on the level taking exactly two digits.
  return fmt::format("Level{:02}{:02}", chapter, level);
}

std::string Helper::ChapterKey(std::int32_t chapter) {
  return fmt::format("Chapter{:02}", chapter);
}

std::string Helper::UnlockKey(std::int32_t chapter) { return fmt::format("Unlock{:02}", chapter); }

std::string Helper::TutorialKey(const std::string& levelId) { return "Tutorial" + levelId; }

void Helper::InitSaveData(std::int32_t tovelCoin) {
  PreferenceStore* store = Store();
  if (!store) {
    Log::Line("save data: there is no preference store; the fresh save was not written");
    return;
  }
  // Deleting must come first, or it would remove the values written below.
  store->DeleteAll();
  store->SetInt(kFirstRunKey, 1);
  store->SetInt(kCoinKey, tovelCoin);
  store->SetInt(ChapterKey(1), 0);
  // Presence carries the meaning: 0 opens the level without marking it cleared.
  store->SetInt(LevelKey(1, 1), 0);
  store->SetInt(kCinematicPlayKey, 0);
  store->SetInt(kLevelCompletedKey, 0);
  store->Save();
}

}  // namespace tovel
