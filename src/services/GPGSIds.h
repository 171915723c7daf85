#pragma once
// The games service's identifiers of the leaderboard and the achievements. They are issued by the
// service for the game and kept as configuration in content/config/games-service.json:
//   {"identifiers": {"leaderboard_chapter_level_completed": "TvLbqjgqEjuyGGHKjp", ...}}
// every one of the 21 names, each an identifier of 18 characters; other members are ignored.
// Tovel::GPGSIds and SocialIds carry the same names with the same values (SocialIds shares
// GPGSIds' storage): they are filled by LoadGamesServiceIds when the game starts and are empty
// strings before. Main thread only.

#include <string>
#include <vector>

namespace tovel {

class Assets;

namespace Tovel {

class GPGSIds {
 public:
  static std::string leaderboard_chapter_level_completed;
  static std::string achievement_the_adventure_begins;
  static std::string achievement_the_amulet_bearer;
  static std::string achievement_first_step;
  static std::string achievement_a_village;
  static std::string achievement_on_my_way;
  static std::string achievement_a_sanctuary;
  static std::string achievement_a_brief_delay;
  static std::string achievement_audience_with_the_kings;
  static std::string achievement_secret_tunnel;
  static std::string achievement_onwards;
  static std::string achievement_savior_of_tovel;
  static std::string achievement_its_okay;
  static std::string achievement_crystal_formation;
  static std::string achievement_good_job;
  static std::string achievement_the_amulet_of_support;
  static std::string achievement_praise_the_master;
  static std::string achievement_crystal_shard;
  static std::string achievement_seriously;
  static std::string achievement_you_need_to_try_harder;
  static std::string achievement_talented;
};

}  // namespace Tovel

// The same identifiers under the other name the game uses for them: one set of values, so the
// two can never disagree.
class SocialIds : public Tovel::GPGSIds {};

// The identifiers file, inside content/.
inline constexpr const char* kGamesServiceIdsFile = "config/games-service.json";

// The 21 names, in the order of the declarations above.
const std::vector<std::string>& GamesServiceIdNames();

// Fills both classes from kGamesServiceIdsFile. False with `error` naming the file and the
// identifier at fault; nothing changes then.
bool LoadGamesServiceIds(Assets& assets, std::string& error);

}  // namespace tovel
