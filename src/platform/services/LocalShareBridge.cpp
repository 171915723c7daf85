/*
 * Carries out a desktop share by leaving its parts in files. StartChooser takes the image path out
 * of the intent's stream, derives the text file's path from it, writes the text, appends a JSON
 * record, logs both paths and opens the on-screen message. A write that reports failure is logged
 * and the later steps still run.
 */
#include "platform/services/LocalShareBridge.h"

#include <filesystem>
#include <fstream>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "platform/core/Log.h"
#include "platform/services/JsonLines.h"
#include "platform/services/ShareSavedScreen.h"

namespace tovel {

std::string LocalShareBridge::ImagePathOf(const std::string& stream) {
  const std::string scheme = ShareIntent::kFileScheme;
  if (stream.size() <= scheme.size() || stream.compare(0, scheme.size(), scheme) != 0) return {};
  return stream.substr(scheme.size());
}

std::string LocalShareBridge::TextPathFor(const std::string& imagePath) const {
  if (imagePath.empty()) return _dataDir + "/share.txt";
  return std::filesystem::path(imagePath).replace_extension(".txt").string();
}

std::string LocalShareBridge::PluginImagePath() const { return _dataDir + "/shared-image.png"; }

void LocalShareBridge::StartChooser(const ShareIntent& intent, const std::string& title) {
  const std::string image = ImagePathOf(intent.stream);
  const std::string textPath = TextPathFor(image);
  {
    // Truncating makes a second share of the same image replace the earlier text, while the JSON
    // records below accumulate.
    std::ofstream out(textPath, std::ios::binary | std::ios::trunc);
    out << intent.text;
    if (!out) Log::Format("share: cannot write the text to {}", textPath);
  }
  nlohmann::ordered_json record;
  record["action"] = intent.action;
  record["stream"] = intent.stream;
  record["type"] = intent.type;
  record["text"] = intent.text;
  record["chooserTitle"] = title;
  record["image"] = image;
  record["textFile"] = textPath;
  record["timestamp"] = UtcTimestamp();
  std::string error;
  if (!AppendJsonLine(_dataDir + "/" + kIntentsFile, record, error)) Log::Line(error);
  Log::Format("share: image {}, text {}", image.empty() ? std::string("none") : image, textPath);
  // One message at a time: the newest share is the one the player wants to find.
  if (ShareSavedScreen* open = _screen.Get()) open->Close();
  _screen = ShareSavedScreen::Open(image, textPath);
}

}  // namespace tovel
