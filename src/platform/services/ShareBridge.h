#pragma once
// The share sheet, reached the way the phone's native-call bridge reaches it: the game builds a
// send intent step by step (the action, the image as a file:// stream, the MIME type, the text)
// and starts the system's chooser for it with a title. Only what a share needs, not a general
// bridge. The program hands the runtime its bridge as RuntimeServices::share; on the desktop
// that is LocalShareBridge. Nothing comes back: the player's choice is not reported.
// Main thread only.

#include <string>
#include <vector>

namespace tovel {

struct ShareIntent {
  static constexpr const char* kActionSend = "android.intent.action.SEND";
  static constexpr const char* kFileScheme = "file://";

  std::string action;  // setAction
  std::string stream;  // putExtra(EXTRA_STREAM, Uri.parse(...)): "file://" + the image's path
  std::string type;    // setType, "image/png"
  std::string text;    // putExtra(EXTRA_TEXT, ...)
};

// Pixels handed to the sharing plug-in: width x height, 4 bytes each, rows top-down.
struct ShareImage {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> rgba;
};

class ShareBridge {
 public:
  virtual ~ShareBridge() = default;
  // createChooser(intent, title) and startActivity on the current activity.
  virtual void StartChooser(const ShareIntent& intent, const std::string& title) = 0;
  // Where the sharing plug-in expects the image it shares (written by the caller as a PNG).
  virtual std::string PluginImagePath() const = 0;
};

}  // namespace tovel
