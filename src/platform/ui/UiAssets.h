#pragma once
// The UI's default assets: the atlas or font a scene leaves out comes from its default path,
// loaded through the runtime's Assets.

#include <string>
#include <string_view>

#include <fmt/format.h>

#include "platform/assets/Assets.h"
#include "platform/core/Asset.h"
#include "platform/core/ContentError.h"
#include "platform/core/Runtime.h"

namespace tovel {

// Fills `ref` from `T::kDefaultPath` when it holds nothing. A load that fails is one content
// error on `owner`'s `field`, and `ref` stays empty. Returns whether `ref` holds an asset.
template <class T>
bool LoadDefaultAsset(const Component& owner, std::string_view field, AssetRef<T>& ref) {
  if (ref) return true;
  Runtime* runtime = Runtime::Current();
  Assets* assets = runtime ? runtime->Services().assets : nullptr;
  std::string error;
  std::shared_ptr<const T> asset;
  if (assets) {
    asset = assets->Load<T>(T::kDefaultPath, error);
  } else {
    error = fmt::format("{}: this run loads no content", T::kDefaultPath);
  }
  if (!asset) {
    ReportContentError(owner, field, error);
    return false;
  }
  ref.path = T::kDefaultPath;
  ref.asset = std::move(asset);
  return true;
}

}  // namespace tovel
