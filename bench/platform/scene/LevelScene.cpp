#include "LevelScene.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "platform/assets/JsonFile.h"

namespace tovel {

namespace {

using nlohmann::json;

json* Child(json& object, const char* name) {
  auto children = object.find("children");
  if (children == object.end()) return nullptr;
  for (json& child : *children) {
    if (child.value("name", "") == name) return &child;
  }
  return nullptr;
}

}  // namespace

bool MakeLevelScene(const std::string& contentRoot, int blocks, LevelScene& out,
                    std::string& error) {
  const std::string path = contentRoot + "/scenes/Level0101.json";
  json scene;
  if (!ReadJsonFile(path, scene, error)) return false;
  json& controller = scene["objects"][0];
  json* root = Child(controller, "TovelRoot");
  json* mode = root ? Child(*root, "NormalMode") : nullptr;
  json* yaw = mode ? Child(*mode, "CameraYaw") : nullptr;
  json* board = mode ? Child(*mode, "Board") : nullptr;
  json* base = board ? Child(*board, "Base") : nullptr;
  json* cells = board ? Child(*board, "Cells") : nullptr;
  json* goals = mode ? Child(*mode, "Goals") : nullptr;
  json* blockList = mode ? Child(*mode, "Blocks") : nullptr;
  json* links = mode ? Child(*mode, "Links") : nullptr;
  if (!yaw || !base || !cells || !goals || !blockList || !links) {
    error = fmt::format("{}: not laid out as the sample level this benchmark expects", path);
    return false;
  }
  // Half the cells hold a block: enough room that the board reads as a level.
  const int side = std::max(2, static_cast<int>(std::ceil(std::sqrt(2.0 * blocks))));
  const float centre = static_cast<float>(side - 1) * 0.5f;
  (*yaw)["position"] = {centre, 0, centre};
  (*base)["position"] = {centre, -0.85, centre};
  (*base)["scale"] = {side + 0.6, 0.5, side + 0.6};
  json cellList = json::array();
  json blockObjects = json::array();
  const char* materials[] = {"materials/block-coral.json", "materials/block-sage.json",
                             "materials/block-sand.json"};
  int placed = 0;
  for (int x = 0; x < side; ++x) {
    for (int z = 0; z < side; ++z) {
      cellList.push_back({{"prefab", "prefabs/Cell.json"},
                          {"name", fmt::format("Cell_{}_{}", x, z)},
                          {"position", {x, 0, z}}});
      if ((x + z) % 2 != 0 || placed == blocks) continue;
      json fields = {{"_sharedMaterial", materials[placed % 3]}};
      json override = {{"path", "Part1"}, {"component", "MeshRenderer"}, {"fields", fields}};
      blockObjects.push_back({{"prefab", "prefabs/Block.json"},
                              {"name", fmt::format("Block_{}", placed)},
                              {"position", {x, 0, z}},
                              {"overrides", json::array({override})}});
      ++placed;
    }
  }
  if (placed != blocks) {
    error = fmt::format("{} blocks do not fit a board of {} x {}", blocks, side, side);
    return false;
  }
  (*cells)["children"] = cellList;
  json kept = json::array({*base, *cells});  // no terrace, no obstacle
  (*board)["children"] = kept;
  (*goals)["children"] = json::array();
  (*blockList)["children"] = blockObjects;
  links->erase("components");
  out.blocks = blocks;
  out.side = side;
  out.text = scene.dump(1);
  return true;
}

}  // namespace tovel
