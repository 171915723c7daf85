#pragma once
// Forwards events to the attribution service: each event goes out under its token (see
// AttributionTokens) with every parameter, in order, as a callback parameter. Ready as soon as
// it is created.

#include <string_view>

#include "services/AnalyticsProviderBase.h"
#include "services/AttributionTokens.h"

namespace Vantor::Analytics {

class VantorAdjustProvider : public AnalyticsProviderBase {
 public:
  // Registers, becomes Initialized (accepted or not), then reads the tokens from the content;
  // tokens that cannot be read are logged once and every event goes out as "default".
  void Awake() override;

  std::string_view ClassName() const override { return "VantorAdjustProvider"; }
  void LogEvent(EventID ID, Pairs params) override;

  const AttributionTokens& Tokens() const { return _tokens; }

 private:
  AttributionTokens _tokens;
};

}  // namespace Vantor::Analytics
