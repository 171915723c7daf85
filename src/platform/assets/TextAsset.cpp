/*
 * Reads a text file into a new shared asset, or returns null with the error from ReadTextFile.
 */
#include "platform/assets/TextAsset.h"

#include "platform/assets/JsonFile.h"

namespace tovel {

std::shared_ptr<Asset> TextAsset::LoadFile(const std::string& fullPath, std::string& error) {
  std::string text;
  if (!ReadTextFile(fullPath, text, error)) return nullptr;
  return std::make_shared<TextAsset>(std::move(text));
}

}  // namespace tovel
