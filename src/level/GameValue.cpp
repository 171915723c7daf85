/*
 * Defines the process-wide values and fills the chapter achievement identifiers from a JSON file.
 * ChapterAchievementNames supplies the key for each chapter, and LoadIdentifiers looks up and
 * checks each one before replacing the whole table. The game-end state indexes that table by
 * chapter number, so the names and the table must keep the same length and order.
 */
#include "level/GameValue.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "platform/assets/Assets.h"
#include "platform/assets/JsonFile.h"
#include "platform/assets/TextAsset.h"

namespace tovel {

std::string GameValue::menuGameplay = "MenuGameplay";
std::string GameValue::menuPause = "MenuPause";
std::string GameValue::menuEndLevel = "MenuEndLevel";
std::string GameValue::gridTouch = "GridTouch";
std::string GameValue::gridPlane = "GridPlane";
std::string GameValue::sceneScaler = "Scaler";
std::string GameValue::gameController = "GameController";
std::string GameValue::gameMenuController = "GameMenuController";
std::string GameValue::cameraYaw = "CameraYaw";
std::string GameValue::cameraPitch = "CameraPitch";
std::string GameValue::cameraRoll = "CameraRoll";
std::string GameValue::tovelRoot = "TovelRoot";
std::string GameValue::menuMainMenu = "MainMenu";
std::string GameValue::menuLoading = "Loading";
std::string GameValue::notificationMessage = "Come back amulet bearer, we need you";
std::string GameValue::shareMessage = "This is awesome game !!!";
std::string GameValue::videoAdsFinishMessage = "Thanks for watching, you get 250 crystals";
std::string GameValue::videoAdsFailMessage = "Please watch till the end to get the cystal";
std::string GameValue::buySuccessMessage = "Thank you\nPlease take your $$$ crystal";
std::string GameValue::buyFailMessage = "Purchase failed";
float GameValue::timerDoubleTap = 0.4f;
float GameValue::timerHold = 0.4f;
float GameValue::cameraYawMin = 105.0f;
float GameValue::cameraYawMax = 255.0f;
float GameValue::cameraPitchMin = 15.0f;
float GameValue::cameraPitchMax = 75.0f;
float GameValue::cameraDeadZone = 0.05f;
// A level with this number or a higher one counts as the last of its chapter when the game ends.
std::int32_t GameValue::levelNumberInChapter = 9;
std::int32_t GameValue::hintsCoinPrice = 125;
std::int32_t GameValue::chapterUnlockCoinPrice = 3000;
std::int32_t GameValue::adsCoinPrize = 250;
bool GameValue::gameCheatEnabled = true;
// Eleven elements, so that chapter 10 is a valid index. LoadIdentifiers writes into a copy of this
// size and does not grow it.
std::vector<std::string> GameValue::achievementChapter = {
    "zero chapter no achievement", "", "", "", "", "", "", "", "", "", ""};

const std::vector<std::string>& GameValue::ChapterAchievementNames() {
  static const std::vector<std::string> names = {
      "",  // chapter 0 does not exist
      "achievement_the_amulet_bearer",
      "achievement_first_step",
      "achievement_a_village",
      "achievement_on_my_way",
      "achievement_a_sanctuary",
      "achievement_a_brief_delay",
      "achievement_audience_with_the_kings",
      "achievement_secret_tunnel",
      "achievement_onwards",
      "achievement_savior_of_tovel",
  };
  return names;
}

bool GameValue::LoadIdentifiers(Assets& assets, std::string& error) {
  std::shared_ptr<const TextAsset> file = assets.Load<TextAsset>(kIdentifiersFile, error);
  if (!file) return false;
  nlohmann::json doc;
  if (!ParseJson(file->Text(), doc, error)) {
    // The right side is built in full before the assignment, so the parser's own message survives
    // behind the file name.
    error = fmt::format("{}: {}", kIdentifiersFile, error);
    return false;
  }
  // On a document that is not an object, find returns end() instead of throwing, so it can come
  // before the is_object test.
  auto identifiers = doc.find("identifiers");
  if (!doc.is_object() || identifiers == doc.end() || !identifiers->is_object()) {
    error = fmt::format("{}: expects {{\"identifiers\": {{name: identifier}}}}", kIdentifiersFile);
    return false;
  }
  const std::vector<std::string>& names = ChapterAchievementNames();
  // Works on a copy: a bad entry for chapter 7 leaves the shared table as it was, not half filled.
  std::vector<std::string> values = achievementChapter;
  for (std::size_t chapter = 1; chapter < names.size(); ++chapter) {
    auto it = identifiers->find(names[chapter]);
    // The order matters, since get<std::string>() throws on a value that is not a string. The size
    // is counted in bytes.
    if (it == identifiers->end() || !it->is_string() || it->get<std::string>().size() != 18) {
      error = fmt::format("{}: identifiers.{}: expects an identifier of 18 characters",
                          kIdentifiersFile, names[chapter]);
      return false;
    }
    values[chapter] = it->get<std::string>();
  }
  achievementChapter = std::move(values);
  return true;
}

}  // namespace tovel
