// JSON documents and the readers of JSON assets: ParseJson, the record reader over a text asset
// with a record of every field kind, a material and the layer table; and the renderings of
// values and member paths that messages use.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "FuzzCheck.h"
#include "platform/assets/JsonFile.h"
#include "platform/assets/JsonRecord.h"
#include "platform/assets/TextAsset.h"
#include "platform/physics/LayerTable.h"
#include "platform/render/Material.h"

namespace {

using tovel::fuzz::CheckMessage;

// One member for each kind of value the reader is tried on: string, bool, integer, float, double
// and lists of strings and integers.
struct Line {
  std::string text;
  bool shown = true;
  std::int32_t frames = 0;
  float speed = 1;
  double at = 0;
  std::vector<std::string> tags;
  std::vector<std::int32_t> cells;
};

// Adds nesting: a single record, a list of records, and a plain list beside them.
struct Document {
  Line title;
  std::vector<Line> lines;
  std::vector<float> weights;
};

const tovel::RecordReader<Document>& DocumentReader() {
  // Built once and kept for the whole process, so each input pays only for reading, not for
  // describing the fields.
  static const tovel::RecordReader<Document>* reader = [] {
    tovel::RecordReader<Line> line;
    line.Field("text", &Line::text)
        .Field("shown", &Line::shown)
        .Field("frames", &Line::frames)
        .Field("speed", &Line::speed)
        .Field("at", &Line::at)
        .Field("tags", &Line::tags)
        .Field("cells", &Line::cells);
    auto* document = new tovel::RecordReader<Document>;
    document->Record("title", &Document::title, line)
        .Records("lines", &Document::lines, line)
        .Field("weights", &Document::weights);
    return document;
  }();
  return *reader;
}

}  // namespace

// libFuzzer calls this once per input. Rejected input is a normal result and returns 0; a bad
// message ends the run through the abort in CheckMessage.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tovel::fuzz::CheckEveryLogLine();
  const std::string text(reinterpret_cast<const char*>(data), size);
  nlohmann::json document;
  std::string error;
  if (!tovel::ParseJson(text, document, error)) {
    CheckMessage("the parse error", error);
    return 0;
  }
  CheckMessage("the shown value", tovel::ShowJson(document));
  // Only an object's iterator has a key; calling key() on an array's would throw.
  if (document.is_object()) {
    for (auto it = document.begin(); it != document.end(); ++it) {
      CheckMessage("a member path", tovel::JsonMemberPath("doc", it.key()));
    }
  }

  // The record reader starts again from the raw text through an asset, while the material and
  // layer table below take the document already parsed. Each runs whether or not the one before it
  // failed.
  tovel::TextAsset asset(text);
  asset.SetPath("fuzz/document.json");
  Document read;
  if (!tovel::ReadJsonRecord(asset, DocumentReader(), read, error)) {
    CheckMessage("the record's error", error);
  }
  if (!tovel::Material::FromJson(document, error)) CheckMessage("the material's error", error);
  tovel::LayerTable table;
  if (!tovel::LayerTable::FromJson(document, "content/physics.json", table, error)) {
    CheckMessage("the layer table's error", error);
  }
  return 0;
}
