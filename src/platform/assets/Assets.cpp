/*
 * Turns a content path and a kind into a shared asset. Load tries the cache, then checks the path,
 * finds the kind's loader, looks for the file under the content root and after it the built root,
 * runs the loader and stores the result. A step that fails returns null with a message and stores
 * nothing. A kind's loader must be registered before its first load; the constructor does this for
 * text assets.
 */
#include "platform/assets/Assets.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/assets/JsonFile.h"
#include "platform/assets/TextAsset.h"

namespace tovel {

namespace {

// Drops trailing slashes but keeps a lone one: "content//" gives "content", "/" stays "/".
std::string TrimRoot(std::string root) {
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  return root;
}

}  // namespace

Assets::Assets(std::string root) : Assets(std::move(root), DefaultBuiltRoot()) {}

Assets::Assets(std::string root, std::string builtRoot)
    : _root(TrimRoot(std::move(root))), _builtRoot(TrimRoot(std::move(builtRoot))) {
  // An empty root would turn "a.json" into "/a.json"; "." keeps it in the working directory.
  if (_root.empty()) _root = ".";
  RegisterKind(TextAsset::kAssetType, &TextAsset::LoadFile);
}

std::string Assets::DefaultBuiltRoot() {
  if (const char* env = std::getenv("TOVEL_BUILT_CONTENT_DIR")) return env;
#ifdef TOVEL_BUILT_CONTENT_DIR
  return TOVEL_BUILT_CONTENT_DIR;
#else
  return {};
#endif
}

void Assets::RegisterKind(std::string kind, Loader loader) {
  _loaders[std::move(kind)] = std::move(loader);
}

bool Assets::HasKind(std::string_view kind) const { return _loaders.find(kind) != _loaders.end(); }

bool Assets::CheckPath(std::string_view path, std::string& error) {
  if (path.empty()) {
    error = "an empty asset path";
    return false;
  }
  const std::string shown = JsonQuote(path);
  for (char c : path) {
    // Without the cast, UTF-8 bytes from 0x80 up would be negative where char is signed and be
    // refused here.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
      error = fmt::format("asset path {} holds a control character", shown);
      return false;
    }
    if (c == '\\') {
      error = fmt::format("asset path {} uses '\\'; asset paths separate folders with '/'", shown);
      return false;
    }
    if (c == ':') {
      error = fmt::format("asset path {} names a drive or scheme (':')", shown);
      return false;
    }
  }
  if (path.front() == '/') {
    error = fmt::format("asset path {} is absolute; asset paths are relative to the content folder",
                        shown);
    return false;
  }
  std::size_t start = 0;
  // The <= gives a trailing slash its own empty segment: in "a/" start reaches 2, the size, and
  // that segment is refused; in "a" it reaches 2, past the size, and the loop ends.
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    std::string_view segment = path.substr(start, end - start);
    if (segment == "..") {
      error = fmt::format("asset path {} uses \"..\", which could leave the content folder", shown);
      return false;
    }
    // One spelling per file, so the cache cannot hold the same asset twice.
    if (segment.empty() || segment == ".") {
      error = fmt::format("asset path {} has an empty or \".\" segment", shown);
      return false;
    }
    start = end + 1;
  }
  return true;
}

std::shared_ptr<const Asset> Assets::Load(const std::string& path, std::string_view assetType,
                                          std::string& error) {
  // Looked up first: only a checked path with a loader is ever kept, and a scene asks for the
  // same few assets thousands of times.
  std::string key;
  // A checked path holds no newline, so the last one in a stored key marks where the kind ends.
  key.reserve(assetType.size() + 1 + path.size());
  key.append(assetType).append(1, '\n').append(path);
  if (auto found = _loaded.find(key); found != _loaded.end()) return found->second;
  if (!CheckPath(path, error)) return nullptr;
  auto loader = _loaders.find(assetType);
  if (loader == _loaders.end()) {
    error = fmt::format("{}: no loader for assets of kind {}", path, JsonQuote(assetType));
    return nullptr;
  }

  std::string fullPath = _root + "/" + path;
  std::error_code ec;
  std::filesystem::file_status status = std::filesystem::status(fullPath, ec);
  // A status that cannot be read counts as not existing, so the built root is tried then too; a
  // folder of that name in the content root exists and hides a built file.
  if (!std::filesystem::exists(status) && !_builtRoot.empty()) {
    fullPath = _builtRoot + "/" + path;
    status = std::filesystem::status(fullPath, ec);
  }
  if (!std::filesystem::exists(status)) {
    error = _builtRoot.empty()
                ? fmt::format("{}: no such asset in {}/", path, _root)
                : fmt::format("{}: no such asset in {}/ or {}/", path, _root, _builtRoot);
    return nullptr;
  }
  if (std::filesystem::is_directory(status)) {
    error = fmt::format("{}: is a folder, not an asset", path);
    return nullptr;
  }
  std::string reason;
  std::shared_ptr<Asset> asset = loader->second(fullPath, reason);
  if (!asset) {
    error = fmt::format("{}: {}", path, reason.empty() ? "the loader gave no asset" : reason);
    return nullptr;
  }
  // The asset gets its content path, not fullPath, before callers receive it as const.
  asset->SetPath(path);
  _loaded.emplace(std::move(key), asset);
  return asset;
}

}  // namespace tovel
