#pragma once
// The game's tuning numbers and fixed names, process-wide. Plain mutable statics: set once when
// the program starts and never reset; the camera yaw limits are rewritten by GameValueTuner and
// stay in force for later levels of the same run.

#include <cstdint>
#include <string>
#include <vector>

namespace tovel {

class Assets;

class GameValue {
 public:
  enum GAME_STATE : std::int32_t {
    GAME_STATE_IDLE = 0,
    GAME_STATE_PLAY = 1,
    GAME_STATE_PAUSE = 2,
    GAME_STATE_END = 3,
  };

  static std::string menuGameplay;
  static std::string menuPause;
  static std::string menuEndLevel;
  static std::string gridTouch;
  static std::string gridPlane;
  static std::string sceneScaler;
  static std::string gameController;
  static std::string gameMenuController;
  static std::string cameraYaw;
  static std::string cameraPitch;
  static std::string cameraRoll;
  static std::string tovelRoot;
  static std::string menuMainMenu;
  static std::string menuLoading;
  static std::string notificationMessage;
  static std::string shareMessage;
  static std::string videoAdsFinishMessage;
  static std::string videoAdsFailMessage;
  static std::string buySuccessMessage;
  static std::string buyFailMessage;
  static float timerDoubleTap;
  static float timerHold;
  static float cameraYawMin;
  static float cameraYawMax;
  static float cameraPitchMin;
  static float cameraPitchMax;
  static float cameraDeadZone;
  static std::int32_t levelNumberInChapter;
  static std::int32_t hintsCoinPrice;
  static std::int32_t chapterUnlockCoinPrice;
  static std::int32_t adsCoinPrize;
  static bool gameCheatEnabled;
  // Indexed by chapter number 1 to 10; element 0 is a placeholder never used as an identifier.
  // The identifiers are games-service configuration, filled by LoadIdentifiers.
  static std::vector<std::string> achievementChapter;

  // The configuration file of the games service's identifiers, inside content/.
  static constexpr const char* kIdentifiersFile = "config/games-service.json";
  // The achievement of each chapter, by its identifier's name, indexed by chapter number.
  static const std::vector<std::string>& ChapterAchievementNames();
  // Fills achievementChapter from the identifiers file. False with `error` (naming the file and
  // the missing name) when it cannot; the identifiers then stay empty.
  static bool LoadIdentifiers(Assets& assets, std::string& error);
};

}  // namespace tovel
