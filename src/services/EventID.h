#pragma once
// The analytics events the game reports. An event's name, as both services receive it and the
// log writes it, is the enumerator's name.

#include <cstdint>
#include <string>

enum class EventID : std::int32_t {
  purchased_crystal = 0,
  replayed_game = 1,
  gained_crystal = 2,
  clicked_nextgame = 3,
  clicked_hint = 4,
  clicked_blockrotation = 5,
  clicked_boardrotation = 6,
  viewed_ad = 7,
  level_completed = 8
};

// "level_completed" for EventID::level_completed; a value outside the list gives its decimal
// number, so a bad cast still shows up readably in the log.
std::string EventName(EventID id);
