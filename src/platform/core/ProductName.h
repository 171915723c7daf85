#pragma once
// The application's product name, as the stores and the player know it. The screenshot that
// the game shares is named after it.

namespace tovel {

inline constexpr const char* kProductName = "Tovel";

}  // namespace tovel
