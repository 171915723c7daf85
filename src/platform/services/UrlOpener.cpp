/*
 * Screens a URL before looking up the current runtime's opener, so a refused URL is logged as
 * refused even in a run that has none.
 */
#include "platform/services/UrlOpener.h"

#include <cctype>

#include "platform/core/Log.h"
#include "platform/core/MessageText.h"
#include "platform/core/Runtime.h"

namespace tovel {

void LoggingUrlOpener::Open(const std::string& url) { Log::Format("open url: {}", url); }

namespace {
// Only `text` is lowered, so `prefix` must already be in lower case.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  }
  return true;
}
}  // namespace

bool IsWebUrl(std::string_view url) {
  for (std::string_view scheme : {std::string_view("http://"), std::string_view("https://")}) {
    if (!StartsWithNoCase(url, scheme) || url.size() == scheme.size()) continue;
    // One argument to the opener, one line in the log: nothing that would break either.
    for (char c : url) {
      // Without the cast, UTF-8 bytes from 0x80 up would be negative where char is signed, and
      // refused.
      if (static_cast<unsigned char>(c) <= ' ' || c == 0x7f) return false;
    }
    return true;
  }
  return false;
}

void OpenUrl(const std::string& url) {
  if (!IsWebUrl(url)) {
    Log::Format("open url: refused {}: only http and https URLs are opened", QuoteText(url));
    return;
  }
  Runtime* runtime = Runtime::Current();
  UrlOpener* opener = runtime ? runtime->Services().urls : nullptr;
  if (!opener) {
    // Needs no quoting: IsWebUrl has ruled out spaces and line breaks.
    Log::Format("open url: {} (this run has no opener)", url);
    return;
  }
  opener->Open(url);
}

}  // namespace tovel
