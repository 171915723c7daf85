#pragma once
// The device's advertising identifier. The local stand-in makes a random identifier the first
// time it is asked, keeps it in <data folder>/advertising-id and gives the same one ever after.
// The answer is asynchronous, as on a phone: the request posts it to the main-thread queue, so
// the callback runs on the main thread at the queue's next delivery (the next frame), never
// inside the request.
//
// Settings choose how the platform answers:
//   "advertising.trackingEnabled"  default true; false answers with the all-zero identifier
//                                  and trackingEnabled false, as a device that limits tracking
//   "advertising.error"            default empty; a text answers with no identifier and that
//                                  text as the error
// A data folder that is missing or cannot hold the file also answers with no identifier and an
// error naming the file. A kept file that does not hold an identifier is replaced (and logged).
// Main thread only.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tovel {

class AdvertisingIdService {
 public:
  using Callback = std::function<void(std::optional<std::string> advertisingId,
                                      bool trackingEnabled, std::string errorMsg)>;

  static constexpr const char* kFile = "advertising-id";
  static constexpr const char* kTrackingSetting = "advertising.trackingEnabled";
  static constexpr const char* kErrorSetting = "advertising.error";
  static constexpr const char* kZeroIdentifier = "00000000-0000-0000-0000-000000000000";

  AdvertisingIdService() = delete;

  // Asks for the identifier. False, and no answer ever, when no runtime runs.
  static bool RequestAdvertisingIdentifierAsync(Callback callback);

  // Lowercase 8-4-4-4-12 hexadecimal, as the kept file holds it.
  static bool IsIdentifier(std::string_view text);
};

}  // namespace tovel
