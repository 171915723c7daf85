#pragma once
// A text file from content/, kept as its bytes: tutorial lines, menu texts and other JSON
// documents are read from it (see JsonRecord.h).

#include <memory>
#include <string>

#include "platform/core/Asset.h"

namespace tovel {

class TextAsset : public Asset {
 public:
  static constexpr const char* kAssetType = "TextAsset";

  explicit TextAsset(std::string text) : _text(std::move(text)) {}
  const std::string& Text() const { return _text; }

  // The loader Assets uses for this kind: reads the file at `fullPath`, or returns null and
  // fills `error`.
  static std::shared_ptr<Asset> LoadFile(const std::string& fullPath, std::string& error);

 private:
  std::string _text;
};

}  // namespace tovel
