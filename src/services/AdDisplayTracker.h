#pragma once
// Chooses the ad levels: the level StartIndex (counted over all chapters from 0 for chapter 1
// level 1) and every EveryXLevels-th level after it. Its object survives scene changes; the
// first tracker created is the one in use (Instance), a later one stays alive unused.
//
// Scene fields: StartIndex, EveryXLevels (at least 1; a smaller value is a content error, and
// then only StartIndex itself is an ad level).

#include <cstdint>
#include <string_view>

#include "platform/core/Component.h"

namespace Vantor::Ads {

class AdDisplayTracker : public tovel::Component {
 public:
  std::int32_t StartIndex = 0;
  std::int32_t EveryXLevels = 1;

  // The tracker in use; null before the first one is created.
  static AdDisplayTracker* Instance() { return s_instance; }

  void Awake() override;
  void OnDestroy() override;

  // Whether the level (chapter and level numbers from 1) about to be opened shows a video first.
  bool ShouldShowAd(int currentChapter, int currentLevel) const;

 private:
  static AdDisplayTracker* s_instance;
};

}  // namespace Vantor::Ads
