/*
 * Loads the games service identifiers from JSON into static strings. A single table pairs each
 * JSON name with the string it fills, and both the list of names and the loader walk that table,
 * so they agree on names and order. The loader collects values in a local array first and writes
 * the statics in a second pass. Code that reads an identifier before a successful load finds an
 * empty string.
 */
#include "services/GPGSIds.h"

#include <array>
#include <memory>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "platform/assets/Assets.h"
#include "platform/assets/JsonFile.h"
#include "platform/assets/TextAsset.h"

namespace tovel {

// Storage for the identifiers; SocialIds inherits these same objects, so one write serves both
// classes.
std::string Tovel::GPGSIds::leaderboard_chapter_level_completed;
std::string Tovel::GPGSIds::achievement_the_adventure_begins;
std::string Tovel::GPGSIds::achievement_the_amulet_bearer;
std::string Tovel::GPGSIds::achievement_first_step;
std::string Tovel::GPGSIds::achievement_a_village;
std::string Tovel::GPGSIds::achievement_on_my_way;
std::string Tovel::GPGSIds::achievement_a_sanctuary;
std::string Tovel::GPGSIds::achievement_a_brief_delay;
std::string Tovel::GPGSIds::achievement_audience_with_the_kings;
std::string Tovel::GPGSIds::achievement_secret_tunnel;
std::string Tovel::GPGSIds::achievement_onwards;
std::string Tovel::GPGSIds::achievement_savior_of_tovel;
std::string Tovel::GPGSIds::achievement_its_okay;
std::string Tovel::GPGSIds::achievement_crystal_formation;
std::string Tovel::GPGSIds::achievement_good_job;
std::string Tovel::GPGSIds::achievement_the_amulet_of_support;
std::string Tovel::GPGSIds::achievement_praise_the_master;
std::string Tovel::GPGSIds::achievement_crystal_shard;
std::string Tovel::GPGSIds::achievement_seriously;
std::string Tovel::GPGSIds::achievement_you_need_to_try_harder;
std::string Tovel::GPGSIds::achievement_talented;

namespace {

// Ties a name in the file to the static string it fills; value points at that static and owns
// nothing.
struct Slot {
  const char* name;
  std::string* value;
};

// A new identifier needs a row here as well as its declaration and definition, and the array size
// 21 must grow here and in the loader's values array. A static without a row would stay empty,
// with no error from the loader.
const std::array<Slot, 21>& Slots() {
  static const std::array<Slot, 21> slots = {{
      {"leaderboard_chapter_level_completed", &Tovel::GPGSIds::leaderboard_chapter_level_completed},
      {"achievement_the_adventure_begins", &Tovel::GPGSIds::achievement_the_adventure_begins},
      {"achievement_the_amulet_bearer", &Tovel::GPGSIds::achievement_the_amulet_bearer},
      {"achievement_first_step", &Tovel::GPGSIds::achievement_first_step},
      {"achievement_a_village", &Tovel::GPGSIds::achievement_a_village},
      {"achievement_on_my_way", &Tovel::GPGSIds::achievement_on_my_way},
      {"achievement_a_sanctuary", &Tovel::GPGSIds::achievement_a_sanctuary},
      {"achievement_a_brief_delay", &Tovel::GPGSIds::achievement_a_brief_delay},
      {"achievement_audience_with_the_kings", &Tovel::GPGSIds::achievement_audience_with_the_kings},
      {"achievement_secret_tunnel", &Tovel::GPGSIds::achievement_secret_tunnel},
      {"achievement_onwards", &Tovel::GPGSIds::achievement_onwards},
      {"achievement_savior_of_tovel", &Tovel::GPGSIds::achievement_savior_of_tovel},
      {"achievement_its_okay", &Tovel::GPGSIds::achievement_its_okay},
      {"achievement_crystal_formation", &Tovel::GPGSIds::achievement_crystal_formation},
      {"achievement_good_job", &Tovel::GPGSIds::achievement_good_job},
      {"achievement_the_amulet_of_support", &Tovel::GPGSIds::achievement_the_amulet_of_support},
      {"achievement_praise_the_master", &Tovel::GPGSIds::achievement_praise_the_master},
      {"achievement_crystal_shard", &Tovel::GPGSIds::achievement_crystal_shard},
      {"achievement_seriously", &Tovel::GPGSIds::achievement_seriously},
      {"achievement_you_need_to_try_harder", &Tovel::GPGSIds::achievement_you_need_to_try_harder},
      {"achievement_talented", &Tovel::GPGSIds::achievement_talented},
  }};
  return slots;
}

// Compared with std::string::size, which counts bytes, so a non-ASCII character would count as
// more than one.
constexpr std::size_t kIdentifierLength = 18;

}  // namespace

const std::vector<std::string>& GamesServiceIdNames() {
  // Built from the table on the first call and kept, so the returned reference stays valid for
  // later callers.
  static const std::vector<std::string> names = [] {
    std::vector<std::string> list;
    for (const Slot& slot : Slots()) list.emplace_back(slot.name);
    return list;
  }();
  return names;
}

bool LoadGamesServiceIds(Assets& assets, std::string& error) {
  // When the asset cannot be loaded, the loader's own text in error is returned as it stands.
  std::shared_ptr<const TextAsset> file = assets.Load<TextAsset>(kGamesServiceIdsFile, error);
  if (!file) return false;
  nlohmann::json doc;
  if (!ParseJson(file->Text(), doc, error)) {
    // The parser's message is the input and the target here: the new text is complete before it is
    // assigned, so the old one is not lost.
    error = fmt::format("{}: {}", kGamesServiceIdsFile, error);
    return false;
  }
  // Covers a document that is not an object, one without "identifiers" and one where that member
  // is not an object; all three give the same message.
  auto identifiers = doc.is_object() ? doc.find("identifiers") : doc.end();
  if (!doc.is_object() || identifiers == doc.end() || !identifiers->is_object()) {
    error =
        fmt::format("{}: expects {{\"identifiers\": {{name: identifier}}}}", kGamesServiceIdsFile);
    return false;
  }
  // All or nothing: every identifier is checked before any is kept.
  std::array<std::string, 21> values;
  // Stops at the first bad name in table order, so error names one identifier even if several are
  // wrong. Members of the file that are not in the table are never looked at.
  for (std::size_t i = 0; i < Slots().size(); ++i) {
    const char* name = Slots()[i].name;
    auto it = identifiers->find(name);
    if (it == identifiers->end()) {
      error = fmt::format("{}: identifiers.{}: missing; expects an identifier of {} characters",
                          kGamesServiceIdsFile, name, kIdentifierLength);
      return false;
    }
    // The type test must come first, since get_ref throws when the value is not a string. A string
    // of 17 characters fails on the second test and gets the same kind of message.
    if (!it->is_string() || it->get_ref<const std::string&>().size() != kIdentifierLength) {
      error = fmt::format(
          "{}: identifiers.{}: {}", kGamesServiceIdsFile, name,
          JsonExpected(fmt::format("an identifier of {} characters", kIdentifierLength), *it));
      return false;
    }
    // Index i means the same slot in both loops, which is what lets the second pass pair values
    // with statics.
    values[i] = it->get<std::string>();
  }
  // Nothing below can reject a value, so a failed load leaves the statics as they were.
  for (std::size_t i = 0; i < Slots().size(); ++i) {
    *Slots()[i].value = std::move(values[i]);
  }
  return true;
}

}  // namespace tovel
