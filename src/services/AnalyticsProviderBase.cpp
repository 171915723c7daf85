/*
 * Builds a provider's qualified name by prefixing the subclass's ClassName with a fixed namespace.
 */
#include "services/AnalyticsProviderBase.h"

namespace Vantor::Analytics {

std::string AnalyticsProviderBase::QualifiedClassName() const {
  return "Vantor.Analytics." + std::string(ClassName());
}

}  // namespace Vantor::Analytics
