/*
 * Maps each event identifier to the text that services and the log receive, with the number as a
 * fallback.
 */
#include "services/EventID.h"

#include <fmt/format.h>

std::string EventName(EventID id) {
  switch (id) {
    case EventID::purchased_crystal:
      return "purchased_crystal";
    case EventID::replayed_game:
      return "replayed_game";
    case EventID::gained_crystal:
      return "gained_crystal";
    case EventID::clicked_nextgame:
      return "clicked_nextgame";
    case EventID::clicked_hint:
      return "clicked_hint";
    case EventID::clicked_blockrotation:
      return "clicked_blockrotation";
    case EventID::clicked_boardrotation:
      return "clicked_boardrotation";
    case EventID::viewed_ad:
      return "viewed_ad";
    case EventID::level_completed:
      return "level_completed";
  }
  // Reached only for values without an enumerator: a cast from 42 gives "42". The cast to the
  // underlying integer makes fmt print the number.
  return fmt::to_string(static_cast<std::int32_t>(id));
}
