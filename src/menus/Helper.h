#pragma once
// The save as a whole: the names of the preference keys and the fresh save a new player starts
// from. Every key holds a 32-bit integer in the runtime's preference store:
//   "TovelSaveCreated"             first-run marker, 1; absent until the first fresh save
//   "TovelCoin"                    the crystal balance
//   "Level" + CC + LL              0 open, 1 cleared at least once; absent: not reached
//   "Chapter" + CC                 0; present once the chapter has been reached
//   "Unlock" + CC                  0; present once a rewarded video unlocked the chapter
//   "Tutorial" + level identifier  above 0 (or absent): the tutorial is still to be shown
//   "CinematicPlay"                0; present while the opening cinematic is still to be shown
//   "LevelCompleted"               level completions that opened a level not reached before
//   "TovelARMode"                  the gameplay mode
//   a toggle's option key          1 on, 0 off; absent: on
// CC and LL are two digits with a leading zero ("01" to "10"). Main thread only.

#include <cstdint>
#include <string>

namespace tovel {

class PreferenceStore;

class Helper {
 public:
  static constexpr const char* kFirstRunKey = "TovelSaveCreated";
  static constexpr const char* kCoinKey = "TovelCoin";
  static constexpr const char* kCinematicPlayKey = "CinematicPlay";
  static constexpr const char* kLevelCompletedKey = "LevelCompleted";
  static constexpr const char* kGameplayModeKey = "TovelARMode";

  Helper() = delete;

  // The current runtime's preference store; null when the run has none (then reads take their
  // defaults and writes go nowhere).
  static PreferenceStore* Store();

  // "Level0101" for chapter 1, level 1: the level's scene name and its progress key.
  static std::string LevelKey(std::int32_t chapter, std::int32_t level);
  static std::string ChapterKey(std::int32_t chapter);  // "Chapter01"
  static std::string UnlockKey(std::int32_t chapter);   // "Unlock01"
  // "Tutorial" followed by a level identifier, e.g. "TutorialLevel0101".
  static std::string TutorialKey(const std::string& levelId);

  // Replaces whatever the store holds with a fresh save (every other key, options included,
  // goes) and saves it: the first-run marker, `tovelCoin` crystals, chapter 1 reached, its first
  // level open, the opening cinematic still to be shown, no completions. Without a store it
  // logs one line and does nothing.
  static void InitSaveData(std::int32_t tovelCoin);
};

}  // namespace tovel
