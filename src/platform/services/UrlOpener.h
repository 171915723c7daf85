#pragma once
// Opening a web page for the player (the game's "more games" and privacy buttons). Only http
// and https URLs are opened; anything else is one log line and nothing is started. The program
// hands the runtime its opener as RuntimeServices::urls: the window program the desktop's
// (NativeBackends.h: `xdg-open URL`, without a shell), headless runs and tests LoggingUrlOpener,
// which starts nothing. Main thread only.

#include <string>
#include <string_view>

namespace tovel {

class UrlOpener {
 public:
  virtual ~UrlOpener() = default;
  // Called only with an http or https URL (OpenUrl checks). Never blocks the frame.
  virtual void Open(const std::string& url) = 0;
};

// Writes "open url: URL" and starts nothing.
class LoggingUrlOpener : public UrlOpener {
 public:
  void Open(const std::string& url) override;
};

// "http://..." or "https://..." (the scheme in any letter case) with something after it.
bool IsWebUrl(std::string_view url);

// Opens `url` with the current runtime's opener; a URL that is not http or https, or a run
// without an opener, is one log line and nothing is opened.
void OpenUrl(const std::string& url);

}  // namespace tovel
