/*
 * Tells a Registry the service screens' components, with the members and methods that can be
 * reached by name. RegisterServiceTypes makes one chained Register call per component and keeps no
 * state. The strings are separate from the C++ identifiers, so renaming a member leaves its
 * registered name unchanged.
 */
#include "platform/services/ServiceTypes.h"

#include "platform/core/Registry.h"
#include "platform/services/AdBannerStrip.h"
#include "platform/services/AdVideoOverlay.h"
#include "platform/services/GamesServiceScreen.h"
#include "platform/services/ShareSavedScreen.h"

namespace tovel {

void RegisterServiceTypes(Registry& registry) {
  registry.Register<AdVideoOverlay>("AdVideoOverlay")
      .Field("_countdown", &AdVideoOverlay::_countdown)
      .Field("_slider", &AdVideoOverlay::_slider)
      .Field("_slideDistance", &AdVideoOverlay::_slideDistance)
      .Field("_slidePeriod", &AdVideoOverlay::_slidePeriod)
      .Field("_spinner", &AdVideoOverlay::_spinner)
      .Field("_spinSpeed", &AdVideoOverlay::_spinSpeed)
      // The close button's press: the video ends at the next delivery, without its reward.
      .Operation("Close", &AdVideoOverlay::Close);
  registry.Register<AdBannerStrip>("AdBannerStrip")
      .Field("_band", &AdBannerStrip::_band)
      .Operation("Click", &AdBannerStrip::Click);
  registry.Register<GamesServiceScreen>("GamesServiceScreen")
      .Field("_title", &GamesServiceScreen::_title)
      .Field("_list", &GamesServiceScreen::_list)
      .Field("_rowTemplate", &GamesServiceScreen::_rowTemplate)
      .Field("_rowHeight", &GamesServiceScreen::_rowHeight)
      .Operation("Close", &GamesServiceScreen::Close);
  // _message and _timeout are private; the friend declaration in ShareSavedScreen lets this
  // function take their addresses. _shown and _openedAt are left out because Show sets them at run
  // time.
  registry.Register<ShareSavedScreen>("ShareSavedScreen")
      .Field("_message", &ShareSavedScreen::_message)
      .Field("_timeout", &ShareSavedScreen::_timeout)
      .Operation("Close", &ShareSavedScreen::Close);
}

}  // namespace tovel
