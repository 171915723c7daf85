#pragma once
// Which layers interact in trigger detection: project data (content/physics.json). Queries do
// not use it; their layer mask decides.

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

namespace tovel {

class LayerTable {
 public:
  // Every pair interacts until told otherwise.
  LayerTable();
  bool Interacts(int a, int b) const { return (_masks[a & 31] >> (b & 31)) & 1u; }
  void Set(int a, int b, bool interacts);
  // Reads {"interactions": {"9": [10], "11": [12], ...}}: each listed layer interacts only
  // with the layers listed for it (symmetric); unlisted layers interact with everything.
  // Errors name the file and the entry. The file is read with the limits of every text file
  // (platform/assets/JsonFile.h).
  static bool Read(const std::string& path, LayerTable& out, std::string& error);
  // The same from a document already parsed; `path` names it in messages.
  static bool FromJson(const nlohmann::json& doc, const std::string& path, LayerTable& out,
                       std::string& error);

 private:
  std::uint32_t _masks[32];
};

}  // namespace tovel
