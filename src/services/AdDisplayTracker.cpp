#include "services/AdDisplayTracker.h"

#include <fmt/format.h>

#include "platform/core/ContentError.h"
#include "platform/core/Log.h"
#include "platform/core/Object.h"

namespace Vantor::Ads {

AdDisplayTracker* AdDisplayTracker::s_instance = nullptr;

void AdDisplayTracker::Awake() {
  GetObject().MarkPersistent();
  if (EveryXLevels < 1) {
    tovel::ReportContentError(*this, "EveryXLevels",
                              fmt::format("{} is not a level count (at least 1)", EveryXLevels));
  }
  if (!s_instance) s_instance = this;
}

// The tracker lives as long as the program; this only keeps Instance from dangling when the
// whole world goes (a test's runtime, the end of the run).
void AdDisplayTracker::OnDestroy() {
  if (s_instance == this) s_instance = nullptr;
}

bool AdDisplayTracker::ShouldShowAd(int currentChapter, int currentLevel) const {
  const int g = currentChapter * 9 + currentLevel - 10;
  if (g == StartIndex) {
    tovel::Log::Line("[AdDisplayTracker] You are on the first ad level");
    return true;
  }
  const int d = g - StartIndex;
  if (d < 1 || EveryXLevels < 1 || d % EveryXLevels != 0) return false;
  tovel::Log::Line("[AdDisplayTracker] You are on an ad level");
  return true;
}

}  // namespace Vantor::Ads
