#pragma once
// The ad components and their scene fields, so that scene files can place them.

namespace tovel {
class Registry;
}

namespace Vantor::Ads {
// Registers AdManager (AndroidAppKey, iOSAppKey) and AdDisplayTracker (StartIndex,
// EveryXLevels).
void RegisterAdsTypes(tovel::Registry& registry);
}  // namespace Vantor::Ads
