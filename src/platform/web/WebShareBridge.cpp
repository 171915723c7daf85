/*
 * Offers a shared file to the player by having the page click a temporary download link.
 * StartChooser takes the path out of the intent's stream, and OfferDownload passes it to
 * JavaScript, which copies the file from emscripten's FS into a Blob.
 */
#include "platform/web/WebShareBridge.h"

#include <emscripten/em_js.h>
#include <emscripten/emscripten.h>

#include <filesystem>

#include "platform/core/Log.h"

// clang-format off
EM_JS(int, tovel_offer_download, (const char* pathText, const char* nameText, const char* typeText), {
  let bytes;
  try {
    // Throws when the file is missing; the 0 returned then means no link was clicked and
    // tovelDownloads did not grow.
    bytes = FS.readFile(UTF8ToString(pathText));
  } catch (e) {
    return 0;
  }
  const url = URL.createObjectURL(new Blob([bytes], {type: UTF8ToString(typeText)}));
  const link = document.createElement("a");
  link.href = url;
  link.download = UTF8ToString(nameText);
  document.body.appendChild(link);
  link.click();
  link.remove();
  setTimeout(function() { URL.revokeObjectURL(url); }, 10000);
  Module.tovelDownloads = (Module.tovelDownloads || 0) + 1;
  return 1;
});
// clang-format on

namespace tovel {

bool OfferDownload(const std::string& path, const std::string& name, const std::string& type) {
  return tovel_offer_download(path.c_str(), name.c_str(), type.c_str()) != 0;
}

void WebShareBridge::StartChooser(const ShareIntent& intent, const std::string& title) {
  LocalShareBridge::StartChooser(intent, title);
  const std::string scheme = ShareIntent::kFileScheme;
  // rfind from position 0 tests the prefix only, so a stream of another scheme ends with the base
  // class's work.
  if (intent.stream.rfind(scheme, 0) != 0) return;
  const std::string path = intent.stream.substr(scheme.size());
  const std::string name = std::filesystem::path(path).filename().string();
  if (OfferDownload(path, name, intent.type.empty() ? "image/png" : intent.type)) {
    Log::Format("share: {} offered as a download", name);
  } else {
    Log::Format("share: {} cannot be offered: it cannot be read", path);
  }
}

}  // namespace tovel
