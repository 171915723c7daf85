#pragma once
// The analytics components and their scene fields, so that scene files can place the providers.

namespace tovel {
class Registry;
}

namespace Vantor::Analytics {
// Registers the log level enumeration "AnalyticsLogLevel", the abstract AnalyticsProviderBase
// (m_Require) and the two providers (VantorFirebaseProvider adds m_LogLevel).
void RegisterAnalyticsTypes(tovel::Registry& registry);
}  // namespace Vantor::Analytics
