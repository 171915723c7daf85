#pragma once
// The share sheet in the browser: what the desktop's LocalShareBridge does (the picture and the
// text saved in the data folder, one log line, the note on screen), and then the picture offered
// to the player as a download of a PNG file, "Tovel.png", as a page offers a file. Main thread
// only.

#include <string>

#include "platform/services/LocalShareBridge.h"

namespace tovel {

class WebShareBridge final : public LocalShareBridge {
 public:
  explicit WebShareBridge(std::string dataDir) : LocalShareBridge(std::move(dataDir)) {}
  void StartChooser(const ShareIntent& intent, const std::string& title) override;
};

// Offers the file at `path` (in the page's file system) as a download named `name`; false when
// it cannot be read.
bool OfferDownload(const std::string& path, const std::string& name, const std::string& type);

}  // namespace tovel
