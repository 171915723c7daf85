/*
 * Reads a JSON table of event tokens, checks it and answers lookups by event name. Load parses
 * into a local record, tests each token for presence, form and uniqueness, and only then copies
 * the set into the object. TokenFor searches that set and falls back to the default token, which
 * also covers the time before a successful Load.
 */
#include "services/AttributionTokens.h"

#include <cstddef>
#include <memory>

#include <fmt/format.h>

#include "platform/assets/Assets.h"
#include "platform/assets/JsonRecord.h"
#include "platform/assets/TextAsset.h"
#include "platform/core/MessageText.h"

namespace Vantor::Analytics {

// Accepts "b7k2qm" but not "V9D6HO" or a five-character text. The default token has seven letters,
// so a configured token can never equal it.
bool AttributionTokens::IsToken(std::string_view text) {
  if (text.size() != 6) return false;
  for (char c : text) {
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
  }
  return true;
}

bool AttributionTokens::Load(tovel::Assets& assets, const std::string& path, std::string& error) {
  std::shared_ptr<const tovel::TextAsset> asset = assets.Load<tovel::TextAsset>(path, error);
  if (!asset) return false;

  // The record reader takes member pointers, so each event's token gets a field of its own.
  struct Named {
    std::string clicked_blockrotation, clicked_boardrotation, clicked_hint, clicked_nextgame,
        gained_crystal, level_completed, replayed_game, viewed_ad;
  };
  struct File {
    Named eventTokens;
  };
  tovel::RecordReader<Named> named;
  named.Field("clicked_blockrotation", &Named::clicked_blockrotation)
      .Field("clicked_boardrotation", &Named::clicked_boardrotation)
      .Field("clicked_hint", &Named::clicked_hint)
      .Field("clicked_nextgame", &Named::clicked_nextgame)
      .Field("gained_crystal", &Named::gained_crystal)
      .Field("level_completed", &Named::level_completed)
      .Field("replayed_game", &Named::replayed_game)
      .Field("viewed_ad", &Named::viewed_ad);
  tovel::RecordReader<File> file;
  file.Record("eventTokens", &File::eventTokens, named);
  File read;
  if (!tovel::ReadJsonRecord(*asset, file, read, error)) return false;

  const Named& t = read.eventTokens;
  // Must keep the order of kTrackedEvents: the index picks both the name used in messages and the
  // slot in _tokens, so a swap here would give events each other's tokens.
  const std::array<const std::string*, kTrackedEvents.size()> found = {
      &t.clicked_blockrotation, &t.clicked_boardrotation, &t.clicked_hint,  &t.clicked_nextgame,
      &t.gained_crystal,        &t.level_completed,       &t.replayed_game, &t.viewed_ad};
  for (std::size_t i = 0; i < found.size(); ++i) {
    std::string where = std::string("eventTokens.") + kTrackedEvents[i];
    if (found[i]->empty()) {
      error = fmt::format("{}: {}: no token; every tracked event needs one", path, where);
      return false;
    }
    if (!IsToken(*found[i])) {
      error = fmt::format("{}: {}: {} is not six lowercase letters or digits", path, where,
                          tovel::QuoteText(*found[i]));
      return false;
    }
    // Comparing with earlier entries only is enough to meet each pair once; at i = 2 the token is
    // checked against entries 0 and 1. The message names the earlier event as the owner.
    for (std::size_t j = 0; j < i; ++j) {
      if (*found[j] == *found[i]) {
        error = fmt::format("{}: {}: \"{}\" is the token of {} already", path, where, *found[i],
                            kTrackedEvents[j]);
        return false;
      }
    }
  }
  // Reached only when all tokens passed, so a failed reload keeps the previous table and its
  // _loaded flag.
  for (std::size_t i = 0; i < found.size(); ++i) _tokens[i] = *found[i];
  _loaded = true;
  return true;
}

// A tracked event's view points into _tokens, so it must not be kept across another Load or beyond
// this object's life.
std::string_view AttributionTokens::TokenFor(std::string_view eventName) const {
  if (_loaded) {
    for (std::size_t i = 0; i < kTrackedEvents.size(); ++i) {
      if (eventName == kTrackedEvents[i]) return _tokens[i];
    }
  }
  return kDefaultToken;
}

}  // namespace Vantor::Analytics
