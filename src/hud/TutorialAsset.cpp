/*
 * Maps a tutorial's JSON onto its lines and rejects an empty list; the field variant wraps the
 * same read and turns its error text into a content error.
 */
#include "hud/TutorialAsset.h"

#include <fmt/format.h>

#include "platform/assets/JsonRecord.h"
#include "platform/core/ContentError.h"

namespace tovel {

bool TutorialAsset::Read(const TextAsset& asset, TutorialAsset& out, std::string& error) {
  RecordReader<TutorialLine> line;
  line.Field("text", &TutorialLine::text);
  RecordReader<TutorialAsset> tutorial;
  tutorial.Records("lines", &TutorialAsset::lines, line);
  // Filled apart from `out`, so a read that fails halfway cannot leave the caller with a partial
  // tutorial.
  TutorialAsset read;
  if (!ReadJsonRecord(asset, tutorial, read, error)) return false;
  if (read.lines.empty()) {
    error = fmt::format("{}: lines: needs at least one line", asset.GetPath());
    return false;
  }
  out = std::move(read);
  return true;
}

bool TutorialAsset::ReadField(const Component& owner, std::string_view field,
                              const AssetRef<TextAsset>& file, TutorialAsset& out) {
  std::string error;
  if (Read(*file.Get(), out, error)) return true;
  ReportContentError(owner, field, error);
  return false;
}

}  // namespace tovel
