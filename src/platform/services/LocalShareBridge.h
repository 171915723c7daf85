#pragma once
// The desktop's share sheet. A chooser started for an intent is recorded as one JSON line in
// share-intents.jsonl in the data folder:
//   {"action":"android.intent.action.SEND","stream":"file:///data/Tovel.png","type":"image/png",
//    "text":"...","chooserTitle":"","image":"/data/Tovel.png","textFile":"/data/Tovel.txt",
//    "timestamp":"..."}
// the text is saved beside the image (the image's name with ".txt"; "share.txt" in the data
// folder when the intent has no file:// stream), one line goes to the log
// ("share: image /data/Tovel.png, text /data/Tovel.txt"), and ShareSavedScreen tells the
// player where both went. A file that cannot be written is one log line; the rest still
// happens. The plug-in's image path is "shared-image.png" in the data folder.

#include <string>
#include <utility>

#include "platform/core/Handle.h"
#include "platform/services/ShareBridge.h"
#include "platform/services/ShareSavedScreen.h"

namespace tovel {

class LocalShareBridge : public ShareBridge {
 public:
  static constexpr const char* kIntentsFile = "share-intents.jsonl";

  explicit LocalShareBridge(std::string dataDir) : _dataDir(std::move(dataDir)) {}

  void StartChooser(const ShareIntent& intent, const std::string& title) override;
  std::string PluginImagePath() const override;

  // The image's path of a file:// stream; empty for anything else.
  static std::string ImagePathOf(const std::string& stream);
  // Where the text of a share with the image at `imagePath` (may be empty) is saved.
  std::string TextPathFor(const std::string& imagePath) const;

 private:
  std::string _dataDir;
  Ref<ShareSavedScreen> _screen;
};

}  // namespace tovel
