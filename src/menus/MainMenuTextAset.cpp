/*
 * Parses the menu's JSON text and hands out chapter titles by index. Read fills a scratch object
 * and passes it on only after the entry count is checked, so a caller's old texts survive a bad
 * file. ReadField wraps Read and turns its error string into a content error on the owning
 * component.
 */
#include "menus/MainMenuTextAset.h"

#include <fmt/format.h>

#include "platform/assets/JsonRecord.h"
#include "platform/core/ContentError.h"

namespace tovel {

bool MainMenuTextAset::Read(const TextAsset& asset, MainMenuTextAset& out, std::string& error) {
  RecordReader<Stage> stage;
  stage.Field("title", &Stage::title);
  RecordReader<MainMenuTextAset> texts;
  texts.Records("stages", &MainMenuTextAset::stages, stage);
  MainMenuTextAset read;
  if (!ReadJsonRecord(asset, texts, read, error)) return false;
  if (read.stages.size() < kMinStages) {
    error = fmt::format("{}: stages: needs at least {} entries (0, then chapters 1 to 10), has {}",
                        asset.GetPath(), kMinStages, read.stages.size());
    return false;
  }
  out = std::move(read);
  return true;
}

bool MainMenuTextAset::ReadField(const Component& owner, std::string_view field,
                                 const AssetRef<TextAsset>& file, MainMenuTextAset& out) {
  if (!file) {
    ReportContentError(owner, field, "names no main-menu text asset");
    return false;
  }
  std::string error;
  if (!Read(*file.Get(), out, error)) {
    ReportContentError(owner, field, error);
    return false;
  }
  return true;
}

const std::string& MainMenuTextAset::Title(int stage) const {
  // Static, because the function returns a reference: the empty title must outlive the call. A
  // negative index is refused before the cast to an unsigned size.
  static const std::string kNone;
  if (stage < 0 || static_cast<std::size_t>(stage) >= stages.size()) return kNone;
  return stages[static_cast<std::size_t>(stage)].title;
}

}  // namespace tovel
