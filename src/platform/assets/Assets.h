#pragma once
// The content loader: loads assets by their path inside the content folder, through the loader
// registered for their kind, and keeps each one so every user shares the same instance.
// Paths come from scene files and other outside input, so they are checked before they touch
// the file system: relative, '/'-separated, no "..", "." or empty segments, no backslashes,
// colons or control characters. Main thread only.
//
// A path is looked up in the content folder first, then in the built content folder: what the
// build makes from sources in the tree (the UI's atlases and fonts), written into the build's
// built-content folder. Both roots take the same path checks.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include <fmt/format.h>

#include "platform/core/Asset.h"

namespace tovel {

class Assets {
 public:
  // Makes the asset from the file at `fullPath`, or returns null and says why in `error`
  // (Assets puts the asset's path in front).
  using Loader =
      std::function<std::shared_ptr<Asset>(const std::string& fullPath, std::string& error)>;

  // `root` is the content folder; "TextAsset" is registered already. The built content folder
  // is DefaultBuiltRoot(); the second form names it ("" for none).
  explicit Assets(std::string root);
  Assets(std::string root, std::string builtRoot);

  const std::string& Root() const { return _root; }
  const std::string& BuiltRoot() const { return _builtRoot; }

  // The environment variable TOVEL_BUILT_CONTENT_DIR when set (empty: none), else the build's
  // built-content folder as compiled in, else none.
  static std::string DefaultBuiltRoot();

  // Registering a kind again replaces its loader; assets already loaded stay as they are.
  void RegisterKind(std::string kind, Loader loader);
  bool HasKind(std::string_view kind) const;

  // Loads `path` (inside the content folder) as an asset of `assetType`. A second load of the
  // same path and kind returns the same instance. Failures are not kept, so a file fixed on
  // disk loads on the next try. Errors start with the path, e.g.
  // "levels/one.json: no such asset in content/ or build/ci/built-content/".
  std::shared_ptr<const Asset> Load(const std::string& path, std::string_view assetType,
                                    std::string& error);

  template <class T>
  std::shared_ptr<const T> Load(const std::string& path, std::string& error) {
    std::shared_ptr<const Asset> asset = Load(path, T::kAssetType, error);
    if (!asset) return nullptr;
    auto typed = std::dynamic_pointer_cast<const T>(asset);
    if (!typed)
      error = fmt::format("{}: the {} loader made an asset of another type", path, T::kAssetType);
    return typed;
  }

  // Whether `path` may name an asset; if not, `error` says what is wrong with it.
  static bool CheckPath(std::string_view path, std::string& error);

 private:
  std::string _root;
  std::string _builtRoot;
  std::map<std::string, Loader, std::less<>> _loaders;
  std::unordered_map<std::string, std::shared_ptr<const Asset>> _loaded;  // by kind and path
};

}  // namespace tovel
