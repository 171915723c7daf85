#pragma once
// The base of loaded assets (text assets, clips, meshes, ...). Assets are shared and immutable
// once loaded; components hold them through AssetRef.

#include <memory>
#include <string>

namespace tovel {

class Asset {
 public:
  virtual ~Asset() = default;
  // The asset's path inside content/.
  const std::string& GetPath() const { return _path; }
  void SetPath(std::string path) { _path = std::move(path); }

 private:
  std::string _path;
};

// A reference to an asset of type T (which names its kind in `T::kAssetType`).
template <class T>
struct AssetRef {
  std::string path;
  std::shared_ptr<const T> asset;

  const T* Get() const { return asset.get(); }
  const T* operator->() const { return asset.get(); }
  explicit operator bool() const { return asset != nullptr; }
};

}  // namespace tovel
