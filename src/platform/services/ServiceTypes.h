#pragma once
// Registers the components of the outside services' own screens (the ad video's overlay, the
// banner, the games service's screens) and their scene fields.

namespace tovel {

class Registry;

void RegisterServiceTypes(Registry& registry);

}  // namespace tovel
