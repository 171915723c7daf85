/*
 * Builds a level's scene as a JSON tree and turns it into the text of its files. Small helpers
 * each return one piece of the scene, such as the board, a goal or a block, and BuildLevelScene
 * joins them. BuildLevelFiles drives the whole path: it loads the level, checks the file's name,
 * has BuildLevel play the solution for the hint placements, then writes or compares the texts from
 * BuiltFiles. The JSON type keeps keys in the order they are added, so the order of statements
 * here is the order in the text, and reordering them makes the check against committed files fail.
 */
#include "levels/LevelBuilder.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

#include <fmt/format.h>

#include "levels/LevelPuzzle.h"
#include "levels/Solver.h"
#include "platform/assets/Assets.h"
#include "platform/assets/JsonFile.h"

namespace tovel {

namespace {

using Json = nlohmann::ordered_json;

// The camera's distance before the framing fits it to the board, and its outline: the same for
// every level, so a level file does not carry them.
constexpr float kCameraDistance = -11;
// CameraRig and Tuner both write these outline values; one changed in a single place would let the
// camera and its tuning drift apart.
constexpr const char* kOutlineSelected = "#3d405b";
constexpr const char* kOutlineInvalid = "#d62828";
constexpr float kOutlineThickness = 5;
// The base is a slab under the board, wider than it by a margin; its top lies below the cells.
constexpr float kBaseMargin = 0.6f;
constexpr float kBaseThickness = 0.5f;
// Board places the slab by its centre, half a thickness below this top: -0.6 - 0.25 = -0.85.
constexpr float kBaseTop = -0.6f;
constexpr float kMarkInset = 0.2f;  // a goal's mark leaves this much of its cells uncovered
// A trigger of exactly this size gets no collider override in Block, so the prefab's own box
// stands.
constexpr float kTriggerSize = 0.9f;
// Counted over the object's own text from { to }, without its indent or the key before it.
constexpr std::size_t kFlatObjectWidth = 72;

// Whole numbers stay integers and the rest keep four decimals, so the scene reads as written.
Json Num(double v) {
  // Rounding also drops the noise of a float widened to a double: 0.6f is 0.60000002 and comes out
  // as 0.6. A third comes out as 0.3333.
  const double rounded = std::round(v * 10000) / 10000;
  // A value like -0.00004 rounds to minus zero, which passes this test and becomes the integer 0,
  // so no "-0.0" reaches the text. The 1e9 bound keeps the cast well within the integer's range.
  if (rounded == std::floor(rounded) && std::fabs(rounded) < 1e9) {
    return static_cast<std::int64_t>(rounded);
  }
  return rounded;
}

Json Vec(double x, double y, double z) { return Json::array({Num(x), Num(y), Num(z)}); }

// A block named Crate gets "blockCrate". Block writes this id and Goal and Links refer to it, so
// all three must go through here or a reference points at nothing.
std::string IdOf(const std::string& block) { return "block" + block; }

// The fields that give a renderer its palette colour: a material or a plain colour.
void SetColour(const LevelFile& level, const std::string& name, Json& fields) {
  // An empty or unknown name leaves `fields` as it was, and the renderer then shows what it has
  // without a colour from the palette.
  const LevelPaletteEntry* entry = name.empty() ? nullptr : level.FindColor(name);
  if (!entry) return;
  // ReadPalette fills either the material or the colour of an entry, so for a level read from a
  // file this order decides nothing.
  if (!entry->material.empty()) {
    fields["_sharedMaterial"] = entry->material;
  } else {
    fields["_color"] = entry->color;
  }
}

// A block's look: its palette colour and the shape on its top (none when "none").
void SetLook(const LevelFile& level, const LevelBlock& block, Json& fields) {
  SetColour(level, block.color, fields);
  if (!block.emblem.empty() && block.emblem != "none") fields["_emblem"] = block.emblem;
}

// A whole component, for objects made here without a prefab. Where a prefab already brings the
// renderer, RendererOverride changes fields of it instead.
Json Renderer(const std::string& mesh, const LevelFile& level, const std::string& colour,
              bool shadows = true) {
  Json fields = {{"_mesh", mesh}};
  SetColour(level, colour, fields);
  if (!shadows) fields["_castShadows"] = false;
  return {{"type", "MeshRenderer"}, {"fields", fields}};
}

// A hint copy's cube: the block's look, no shadow.
Json HintRenderer(const LevelFile& level, const LevelBlock& block) {
  Json fields = {{"_mesh", "rounded-block"}};
  SetLook(level, block, fields);
  fields["_castShadows"] = false;
  return {{"type", "MeshRenderer"}, {"fields", fields}};
}

// With an empty path the key is left out: obstacles and added block parts take their look this
// way, while Goal and Block pass the name of a child, such as "Mark" or "Part1".
Json RendererOverride(Json fields, const std::string& path) {
  Json o = Json::object();
  if (!path.empty()) o["path"] = path;
  o["component"] = "MeshRenderer";
  o["fields"] = fields;
  return o;
}

// The fields come back empty when the block has no known colour and no drawn emblem; Block tests
// for that and drops the override.
Json LookOverride(const LevelFile& level, const LevelBlock& block, const std::string& path) {
  Json fields = Json::object();
  SetLook(level, block, fields);
  return RendererOverride(fields, path);
}

Json ColourOverride(const LevelFile& level, const std::string& colour, const std::string& path) {
  Json fields = Json::object();
  SetColour(level, colour, fields);
  return RendererOverride(fields, path);
}

// Relies on parts[0] being the root at (0, 0), which ReadBlock puts first. A block with its second
// part at (1, 0) fails here although one quarter turn of (0, 1) covers the same cells, because the
// prefab's second part has a fixed place.
bool IsTwoPartShape(const LevelBlock& block) {
  return block.parts.size() == 2 && block.parts[1] == LevelCell{0, 1};
}

// The centre of a block's cubes at no turn: where its goal marker sits.
void PartsCentre(const LevelBlock& block, double& x, double& z) {
  // A plain mean, so the block needs at least one part. Parts (0, 0), (1, 0) and (2, 0) give the
  // centre (1, 0).
  x = 0;
  z = 0;
  for (const LevelCell& p : block.parts) {
    x += p.x;
    z += p.z;
  }
  x /= static_cast<double>(block.parts.size());
  z /= static_cast<double>(block.parts.size());
}

// HeightAt gives -1 where the board has a gap, and such squares are skipped. Each cell stands at
// its own height, on top of the cubes that Terraces puts under it.
Json Cells(const LevelFile& level) {
  Json cells = Json::array();
  for (std::int32_t x = 0; x < level.width; ++x) {
    for (std::int32_t z = 0; z < level.depth; ++z) {
      const std::int32_t h = level.HeightAt({x, z});
      if (h < 0) continue;
      cells.push_back({{"prefab", "prefabs/Cell.json"},
                       {"name", fmt::format("Cell_{}_{}", x, z)},
                       {"position", Vec(x, h, z)}});
    }
  }
  return cells;
}

// The cubes that raise a cell of height h: one at each height below it.
Json Terraces(const LevelFile& level) {
  Json cubes = Json::array();
  for (std::int32_t x = 0; x < level.width; ++x) {
    for (std::int32_t z = 0; z < level.depth; ++z) {
      // Runs no times for a gap (-1) or a cell at height 0. A cell at height 2 gets cubes at y 0
      // and 1, and the cell itself stands at y 2.
      for (std::int32_t y = 0; y < level.HeightAt({x, z}); ++y) {
        cubes.push_back({{"name", fmt::format("Terrace_{}_{}_{}", x, z, y)},
                         {"layer", 11},
                         {"position", Vec(x, y, z)},
                         {"components", Json::array({{{"type", "BoxCollider"}},
                                                     Renderer("cube", level, "terrace")})}});
      }
    }
  }
  return cubes;
}

Json Board(const LevelFile& level) {
  // Cells sit on whole coordinates from 0 to width - 1, so the middle of a board 4 wide is 1.5,
  // and its slab is 4.6 wide. CameraRig uses the same formula for its pivot.
  const double cx = (level.width - 1) / 2.0;
  const double cz = (level.depth - 1) / 2.0;
  Json children = Json::array();
  children.push_back(
      {{"name", "Base"},
       {"position", Vec(cx, kBaseTop - kBaseThickness / 2, cz)},
       {"scale", Vec(level.width + kBaseMargin, kBaseThickness, level.depth + kBaseMargin)},
       {"components", Json::array({Renderer("cube", level, "base")})}});
  children.push_back({{"name", "Cells"}, {"children", Cells(level)}});
  // A board with no raised cell gets no Terrace object, while Cells is written for every level.
  Json terraces = Terraces(level);
  if (!terraces.empty()) children.push_back({{"name", "Terrace"}, {"children", terraces}});
  for (const LevelObstacle& o : level.obstacles) {
    Json obstacle = {{"prefab", "prefabs/Obstacle.json"},
                     {"name", o.name},
                     {"position", Vec(o.at.x, o.height, o.at.z)}};
    if (!o.color.empty()) obstacle["overrides"] = Json::array({ColourOverride(level, o.color, "")});
    children.push_back(obstacle);
  }
  if (!level.decorations.empty()) {
    Json decorations = Json::array();
    for (const LevelDecoration& d : level.decorations) {
      // A decoration is only drawn: it gets a renderer and no collider, and takes its place, turn
      // and scale straight from the level file.
      Json object = {{"name", d.name},
                     {"position", Vec(d.position[0], d.position[1], d.position[2])}};
      if (d.turn != 0) object["rotation"] = Vec(0, d.turn, 0);
      object["scale"] = Vec(d.scale[0], d.scale[1], d.scale[2]);
      object["components"] = Json::array({Renderer(d.mesh, level, d.color)});
      decorations.push_back(object);
    }
    children.push_back({{"name", "Decorations"}, {"children", decorations}});
  }
  return {{"name", "Board"}, {"children", children}};
}

// The goal's object stands at the mean of its cells, and the marks under it are placed relative to
// that point. cells[0] is read at once, so a goal needs at least one cell; ReadGoal refuses one
// without.
Json Goal(const LevelFile& level, const LevelGoal& goal) {
  double minX = goal.cells[0].x, maxX = minX, minZ = goal.cells[0].z, maxZ = minZ;
  double x = 0, z = 0;
  for (const LevelCell& c : goal.cells) {
    x += c.x;
    z += c.z;
    minX = std::min<double>(minX, c.x);
    maxX = std::max<double>(maxX, c.x);
    minZ = std::min<double>(minZ, c.z);
    maxZ = std::max<double>(maxZ, c.z);
  }
  x /= static_cast<double>(goal.cells.size());
  z /= static_cast<double>(goal.cells.size());

  Json trigger = Json::object();
  static constexpr const char* kTurnFields[] = {"_triggerOn0", "_triggerOn90", "_triggerOn180",
                                                "_triggerOn270"};
  // Only the refused turns are written. Orientations 5 has bits 0 and 2 set, for 0 and 180
  // degrees, so the fields for 90 and 270 become false.
  for (int turn = 0; turn < 4; ++turn) {
    if (!(goal.orientations & (1 << turn))) trigger[kTurnFields[turn]] = false;
  }
  trigger["_linkedBlock"] = {{"ref", IdOf(goal.block)}};

  const LevelBlock* block = level.FindBlock(goal.block);
  // The mark shows its block's colour and emblem, so a goal reads as its block's in grey too.
  Json look = block ? LookOverride(level, *block, "Mark") : ColourOverride(level, "", "Mark");
  Json mark = {{"path", "Mark"}};
  Json children = Json::array();
  // Compares the number of cells with the area of their bounds. Cells (2, 1) and (3, 1) have
  // bounds of 2 by 1 and fill them; an L of three cells has bounds of 2 by 2 and does not. The
  // count works because CheckGoal refuses a cell given twice.
  const bool fillsBounds =
      goal.cells.size() == static_cast<std::size_t>((maxX - minX + 1) * (maxZ - minZ + 1));
  // The two cells above get a mark of 1.8 by 0.8. A goal of one cell takes neither branch, so its
  // mark keeps the prefab's place and scale.
  if (goal.cells.size() > 1 && fillsBounds) {
    // A bar's mark spans its cells, less an inset.
    mark["scale"] = Vec(maxX - minX + 1 - kMarkInset, 0.01, maxZ - minZ + 1 - kMarkInset);
  } else if (goal.cells.size() > 1) {
    // An L, a T or an S: one square per cell, since a mark over the bounds would not tell the
    // player which way round the block must lie.
    mark["position"] = Vec(goal.cells[0].x - x, -0.49, goal.cells[0].z - z);
    // The prefab's own mark was moved onto cell 0, so the added squares start at cell 1 and are
    // named from Mark2. They come from no prefab and need their mesh given here. For cells (0, 0),
    // (1, 0) and (0, 1) the object stands at 0.3333, 0.3333, and Mark2 lies at x 0.6667, z -0.3333
    // from it.
    for (std::size_t i = 1; i < goal.cells.size(); ++i) {
      Json fields = look["fields"];
      fields["_mesh"] = "cube";
      fields["_castShadows"] = false;
      children.push_back(
          {{"name", fmt::format("Mark{}", i + 1)},
           {"position", Vec(goal.cells[i].x - x, -0.49, goal.cells[i].z - z)},
           {"scale", Vec(1 - kMarkInset, 0.01, 1 - kMarkInset)},
           {"components", Json::array({{{"type", "MeshRenderer"}, {"fields", fields}}})}});
    }
  }
  // One override thus carries both the mark's place or scale, set above, and its look.
  mark["component"] = look["component"];
  mark["fields"] = look["fields"];

  Json object = {
      {"prefab", "prefabs/Goal.json"},
      {"name", goal.name},
      {"position", Vec(x, goal.height, z)},
      {"overrides", Json::array({{{"component", "BlockTrigger"}, {"fields", trigger}}, mark})}};
  if (!children.empty()) object["children"] = children;
  return object;
}

Json Block(const LevelFile& level, const LevelBlock& block) {
  // True when the chosen prefab already has all the parts. It decides how many looks are
  // overridden, whether the goal marker moves and whether parts are added as children.
  const bool simple = block.parts.size() == 1 || IsTwoPartShape(block);
  Json object = {{"prefab", block.parts.size() == 2 && simple ? "prefabs/TwoPartBlock.json"
                                                              : "prefabs/Block.json"},
                 {"name", block.name},
                 {"id", IdOf(block.name)},
                 {"position", Vec(block.at.x, block.height, block.at.z)}};
  if (block.turns != 0) object["rotation"] = Vec(0, 90 * block.turns, 0);

  Json overrides = Json::array();
  // Parts that the prefab does not have cannot be overridden by name; they get their look where
  // they are added below.
  const std::size_t prefabParts = simple ? block.parts.size() : 1;
  for (std::size_t i = 0; i < prefabParts; ++i) {
    Json look = LookOverride(level, block, fmt::format("Part{}", i + 1));
    if (!look["fields"].empty()) overrides.push_back(look);
  }
  // Only a fixed, unturnable or pushable block, or one with a z order, writes flags. Any flag left
  // out keeps the prefab's value.
  Json flags = Json::object();
  if (!block.canMove) flags["_canMove"] = false;
  if (block.canPushed) flags["_canPushed"] = true;
  if (!block.canRotate) flags["_canRotate"] = false;
  if (block.zOrder != 0) flags["_zOrder"] = block.zOrder;
  if (!flags.empty()) overrides.push_back({{"component", "Block"}, {"fields", flags}});
  if (!simple) {
    double cx = 0, cz = 0;
    PartsCentre(block, cx, cz);
    overrides.push_back({{"path", "GoalMarker"}, {"position", Vec(cx, 0, cz)}});
  }
  if (!overrides.empty()) object["overrides"] = overrides;

  Json children = Json::array();
  if (!simple) {
    for (std::size_t i = 1; i < block.parts.size(); ++i) {
      Json part = {{"prefab", "prefabs/BlockPart.json"},
                   {"name", fmt::format("Part{}", i + 1)},
                   {"position", Vec(block.parts[i].x, 0, block.parts[i].z)}};
      Json look = LookOverride(level, block, "");
      if (!look["fields"].empty()) part["overrides"] = Json::array({look});
      children.push_back(part);
    }
  }
  // A trigger becomes a child of the block that carries it, so its offset counts from the block's
  // root and it moves and turns with the block.
  for (const LevelTrigger& t : level.triggers) {
    if (t.block != block.name) continue;
    Json volume = {{"prefab", "prefabs/InvisibleTriggerVolume.json"},
                   {"name", t.name},
                   {"position", Vec(t.offset[0], t.offset[1], t.offset[2])}};
    // An exact comparison of floats works here, since 0.9 written in a level file is read as the
    // same float as the constant.
    if (t.size != kTriggerSize) {
      volume["overrides"] = Json::array(
          {{{"component", "BoxCollider"}, {"fields", {{"_size", Vec(t.size, t.size, t.size)}}}}});
    }
    children.push_back(volume);
  }
  if (!children.empty()) object["children"] = children;
  return object;
}

// A drawn copy of a block where a hint step leaves it: no body, no collider, no shadow.
Json HintCopy(const LevelFile& level, const LevelBlock& block, const LevelPlacement& at) {
  // Shape and look come from the level, place and turn from the step. The copy shares the block's
  // name but gets no id, so goals and links still refer to the real block.
  Json copy = {{"name", block.name}, {"position", Vec(at.x, at.y, at.z)}};
  if (at.turns % 4 != 0) copy["rotation"] = Vec(0, 90 * (at.turns % 4), 0);
  // With one part the renderer sits on the copy itself. With more, each part is a child at its
  // unturned offset, and the copy's rotation turns them together.
  if (block.parts.size() == 1) {
    copy["components"] = Json::array({HintRenderer(level, block)});
    return copy;
  }
  Json parts = Json::array();
  for (std::size_t i = 0; i < block.parts.size(); ++i) {
    parts.push_back({{"name", fmt::format("Part{}", i + 1)},
                     {"position", Vec(block.parts[i].x, 0, block.parts[i].z)},
                     {"components", Json::array({HintRenderer(level, block)})}});
  }
  copy["children"] = parts;
  return copy;
}

Json Hints(const LevelFile& level, const std::vector<std::vector<LevelPlacement>>& steps) {
  Json children = Json::array();
  for (std::size_t s = 0; s < steps.size(); ++s) {
    Json copies = Json::array();
    // Entry b of a step belongs to block b of the level, so both lists must be in the same order.
    // The shorter one ends the loop.
    for (std::size_t b = 0; b < level.blocks.size() && b < steps[s].size(); ++b) {
      copies.push_back(HintCopy(level, level.blocks[b], steps[s][b]));
    }
    // Steps start inactive, so nothing of the solution is drawn until one is switched on.
    children.push_back(
        {{"name", fmt::format("Step{}", s + 1)}, {"active", false}, {"children", copies}});
  }
  return {{"name", "Hints"},
          {"components", Json::array({{{"type", "HintsContainer"}}})},
          {"children", children}};
}

Json Links(const LevelFile& level) {
  Json components = Json::array();
  for (const LevelLink& link : level.links) {
    components.push_back(
        {{"type", link.kind == LevelLinkKind::Pair ? "PairLink" : "MirrorLink"},
         {"fields",
          {{"_blockA", {{"ref", IdOf(link.blockA)}}}, {"_blockB", {{"ref", IdOf(link.blockB)}}}}}});
  }
  // The Links object is written for every level, without a components key when there are no links.
  Json links = {{"name", "Links"}};
  if (!components.empty()) links["components"] = components;
  return links;
}

// Yaw, pitch and roll each have an object of their own, nested in that order, so one angle can
// change without touching the others. The outermost stands at the board's centre and the camera
// sits 11 units back inside the innermost, so turning the yaw swings it round the board.
Json CameraRig(const LevelFile& level) {
  Json camera = {{"_isMain", true}, {"_fieldOfView", Num(level.camera.fieldOfView)}};
  // A background given as a material has an empty colour, and the field is then left out.
  if (const LevelPaletteEntry* bg = level.FindColor("background"); bg && !bg->color.empty()) {
    camera["_backgroundColor"] = bg->color;
  }
  Json mainCamera = {{"name", "Main Camera"},
                     {"position", Vec(0, 0, kCameraDistance)},
                     {"components", Json::array({{{"type", "Camera"}, {"fields", camera}},
                                                 {{"type", "OutlineEffect"},
                                                  {"fields",
                                                   {{"_lineColor0", kOutlineSelected},
                                                    {"_lineColor1", kOutlineInvalid},
                                                    {"_lineThickness", Num(kOutlineThickness)}}}},
                                                 {{"type", "BoardFraming"}}})}};
  Json roll = {{"name", "CameraRoll"}, {"children", Json::array({mainCamera})}};
  Json pitch = {{"name", "CameraPitch"},
                {"rotation", Vec(level.camera.pitch, 0, 0)},
                {"children", Json::array({roll})}};
  return {{"name", "CameraYaw"},
          {"position", Vec((level.width - 1) / 2.0, 0, (level.depth - 1) / 2.0)},
          {"rotation", Vec(0, level.camera.yaw, 0)},
          {"children", Json::array({pitch})}};
}

// The horizontal limit is how far the yaw range is drawn in from 90: a range of 105 to 255 gives
// 15. One number describes both sides, because ReadCamera demands a range centred on 180.
Json Tuner(const LevelFile& level) {
  return {{"name", "Tuning"},
          {"components",
           Json::array({{{"type", "GameValueTuner"},
                         {"fields",
                          {{"_selectedColor", kOutlineSelected},
                           {"_invalidColor", kOutlineInvalid},
                           {"_outlineThickness", Num(kOutlineThickness)},
                           {"_cameraHorizontalLimit", Num(level.camera.yawMin - 90)}}}}})}};
}

// Appends to `out` where the caller stopped, after any key or indent, so the first line gets no
// padding here. `indent` is the column at which the closing bracket lands.
void WriteJsonText(const Json& value, int indent, std::string& out) {
  const std::string pad(static_cast<std::size_t>(indent), ' ');
  const std::string inner(static_cast<std::size_t>(indent + 2), ' ');
  if (value.is_object()) {
    if (value.empty()) {
      out += "{}";
      return;
    }
    // A small object of plain values reads best on one line: { "type": "GameController" }.
    bool flat = true;
    // A nested object or array, even an empty one, spreads the object over several lines.
    for (const auto& item : value.items()) flat = flat && !item.value().is_structured();
    if (flat) {
      std::string line = "{ ";
      for (auto it = value.begin(); it != value.end(); ++it) {
        if (it != value.begin()) line += ", ";
        // The replace handler substitutes bytes that are not valid UTF-8, where the library's
        // default would throw.
        line += Json(it.key()).dump() + ": " +
                it.value().dump(-1, ' ', false, Json::error_handler_t::replace);
      }
      line += " }";
      if (line.size() <= kFlatObjectWidth) {
        out += line;
        return;
      }
    }
    out += "{\n";
    std::size_t i = 0;
    for (auto it = value.begin(); it != value.end(); ++it, ++i) {
      out += inner + Json(it.key()).dump() + ": ";
      WriteJsonText(it.value(), indent + 2, out);
      out += i + 1 < value.size() ? ",\n" : "\n";
    }
    out += pad + "}";
  } else if (value.is_array()) {
    bool flat = true;
    for (const Json& e : value) flat = flat && !e.is_structured();
    // No width limit applies to an array of plain values: it stays on one line however long it is.
    if (value.empty() || flat) {
      out += value.dump(-1, ' ', false, Json::error_handler_t::replace);
      return;
    }
    out += "[\n";
    for (std::size_t i = 0; i < value.size(); ++i) {
      out += inner;
      WriteJsonText(value[i], indent + 2, out);
      out += i + 1 < value.size() ? ",\n" : "\n";
    }
    out += pad + "]";
  } else {
    out += value.dump(-1, ' ', false, Json::error_handler_t::replace);
  }
}

}  // namespace

BuiltLevel BuildLevelScene(const LevelFile& level,
                           const std::vector<std::vector<LevelPlacement>>& steps) {
  BuiltLevel built;
  const std::string id = level.Identifier();
  built.scenePath = "scenes/" + id + ".json";
  // Counts the moves of all stages together: stages of 3 and 2 moves give 5.
  for (const LevelStage& stage : level.solution) {
    built.optimalMoves += static_cast<std::int32_t>(stage.moves.size());
  }

  // Blocks keep the order of the level file, and the Hints object follows them under the same
  // parent.
  Json blocks = Json::array();
  for (const LevelBlock& b : level.blocks) blocks.push_back(Block(level, b));
  blocks.push_back(Hints(level, steps));
  Json goals = Json::array();
  for (const LevelGoal& g : level.goals) goals.push_back(Goal(level, g));

  Json normal = {
      {"name", "NormalMode"},
      {"children",
       Json::array(
           {CameraRig(level),
            {{"name", "Sun"},
             {"rotation", Vec(50, 155, 0)},
             {"components", Json::array({{{"type", "Light"}, {"fields", {{"_intensity", 1}}}}})}},
            Board(level),
            {{"name", "Goals"},
             {"components", Json::array({{{"type", "EndTrigger"}}})},
             {"children", goals}},
            {{"name", "Blocks"}, {"children", blocks}},
            Links(level),
            Tuner(level)})}};
  Json root = {
      {"name", "TovelRoot"},
      {"children",
       Json::array({normal, {{"name", "ARMode1"}}, {{"name", "ARMode2"}}, {{"name", "ARMode3"}}})}};
  // The first root of the scene; the music, if there is any, and then the HUD are added after it.
  Json objects = Json::array({{{"name", "GameController"},
                               {"components", Json::array({{{"type", "GameController"}}})},
                               {"children", Json::array({root})}}});

  // Gathers the menu's fields from the music and tutorial sections, so that both end up in one
  // override, or in none when the level has neither.
  Json hud = Json::object();
  if (!level.music.empty()) {
    objects.push_back({{"name", "Music"},
                       {"id", "music"},
                       {"components", Json::array({{{"type", "AudioSource"},
                                                    {"fields",
                                                     {{"_clip", level.music},
                                                      {"_volume", Num(level.musicVolume)},
                                                      {"_loop", true},
                                                      {"_playOnAwake", true}}}}})}});
    hud["_bgmAudioSource"] = {{"ref", "music"}, {"component", "AudioSource"}};
  }
  // Without lines the tutorial's path stays empty, which BuiltFiles takes to mean there is no such
  // file.
  if (!level.tutorial.empty()) {
    built.tutorialPath = "text/tutorials/" + id + ".json";
    hud["_tutorialFile"] = built.tutorialPath;
    Json lines = Json::array();
    for (const std::string& line : level.tutorial) lines.push_back({{"text", line}});
    built.tutorial = {{"notes", fmt::format("Built from levels/{}.level by tovel levels build: "
                                            "edit the level file, not this one.",
                                            id)},
                      {"lines", lines}};
  }
  Json overrides = Json::array();
  if (!hud.empty()) overrides.push_back({{"component", "GameMenuController"}, {"fields", hud}});
  // The counter shows the written solution's length as the optimum: `tovel levels check`
  // proves it is one.
  if (built.optimalMoves > 0) {
    overrides.push_back(
        {{"component", "MoveCounter"}, {"fields", {{"_optimalMoves", built.optimalMoves}}}});
  }
  Json instance = {{"prefab", "prefabs/Hud.json"}, {"name", "HUD"}};
  if (!overrides.empty()) instance["overrides"] = overrides;
  objects.push_back(instance);
  built.scene = {{"objects", objects}};
  return built;
}

// One state runs through all stages, so each begins where the one before left the blocks, and the
// placement after a stage's last move is its hint step. `out` is assigned only when every stage
// has played, so a failure leaves it unchanged.
bool BuildLevel(const LevelFile& level, BuiltLevel& out, std::string& error) {
  levels::Puzzle puzzle;
  if (!levels::MakePuzzle(level, puzzle, error)) return false;
  levels::PuzzleState state = levels::StartState(puzzle);
  std::vector<std::vector<LevelPlacement>> steps;
  for (const LevelStage& stage : level.solution) {
    std::vector<levels::Move> moves;
    if (!levels::MakeMoves(level, stage.moves, moves, error)) return false;
    for (std::size_t i = 0; i < moves.size(); ++i) {
      // The message pairs moves[i] with stage.moves[i], so it needs MakeMoves to give one move for
      // each written one, in the same order.
      if (!levels::ApplyMove(puzzle, state, moves[i]).accepted) {
        const LevelMove& move = stage.moves[i];
        error =
            fmt::format("{}:{}: stage: move {} ({} {}) is refused where the blocks stand then",
                        level.file, stage.line, i + 1, move.block, levels::Describe(moves[i].kind));
        return false;
      }
    }
    std::vector<LevelPlacement> step;
    // The solver's block b is taken as block b of the level; Hints pairs them up by this index.
    for (std::size_t b = 0; b < state.pos.size(); ++b) {
      step.push_back({state.pos[b].x, state.pos[b].y, state.pos[b].z, state.turns[b]});
    }
    steps.push_back(step);
  }
  out = BuildLevelScene(level, steps);
  return true;
}

std::vector<BuiltFile> BuiltFiles(const BuiltLevel& built) {
  std::vector<BuiltFile> files = {{built.scenePath, LevelJsonText(built.scene)}};
  if (!built.tutorialPath.empty())
    files.push_back({built.tutorialPath, LevelJsonText(built.tutorial)});
  return files;
}

bool BuildLevelFiles(const std::string& contentRoot, const std::string& levelPath, bool checkOnly,
                     std::string& error) {
  Assets assets(contentRoot, "");
  LevelFile level;
  BuiltLevel built;
  if (!LoadLevelFile(assets, levelPath, level, error)) return false;
  // The scene is named by chapter and level: two files of one level would overwrite it.
  const std::string named = level.Identifier() + ".level";
  // Only the name is compared, not the folder: chapter 2, level 5 must be in a file called
  // Level0205.level.
  if (std::filesystem::path(levelPath).filename().string() != named) {
    error =
        fmt::format("{}: a level file is named after its chapter and level: {}", level.file, named);
    return false;
  }
  if (!BuildLevel(level, built, error)) return false;
  for (const BuiltFile& file : BuiltFiles(built)) {
    const std::filesystem::path path = std::filesystem::path(contentRoot) / file.path;
    if (checkOnly) {
      std::string committed, readError;
      // A file that cannot be read counts as out of date, like one whose text differs. The texts
      // are compared whole, so a change of spacing alone in LevelJsonText also shows up here.
      if (!ReadTextFile(path.string(), committed, readError) || committed != file.text) {
        error = fmt::format("content/{} is out of date with {}: run tovel levels build", file.path,
                            level.file);
        return false;
      }
      continue;
    }
    // A failure to make the folder is not reported by itself: the stream then cannot open, and the
    // test after close catches it.
    std::error_code fault;
    std::filesystem::create_directories(path.parent_path(), fault);
    // Binary mode writes a new line as the same single byte on every platform, so the built text
    // does not depend on where it was built.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << file.text;
    out.close();
    // Tested after close, because a full disk may show only when the last buffered text is written
    // out.
    if (!out) {
      error = fmt::format("cannot write content/{}", file.path);
      return false;
    }
  }
  return true;
}

std::string LevelJsonText(const nlohmann::ordered_json& value) {
  std::string out;
  WriteJsonText(value, 0, out);
  // Flat arrays come out as "[1,2,3]"; spread them as a person writes them.
  std::string spaced;
  spaced.reserve(out.size() + out.size() / 8);
  // Commas and brackets inside a text, as in "Push, then turn", must neither gain a space nor
  // change the depth.
  bool inString = false;
  int depth = 0;
  for (std::size_t i = 0; i < out.size(); ++i) {
    const char c = out[i];
    spaced += c;
    if (inString) {
      if (c == '\\' && i + 1 < out.size()) {
        // The character after a backslash is copied along with it, so an escaped quote does not
        // end the string.
        spaced += out[++i];
      } else if (c == '"') {
        inString = false;
      }
      continue;
    }
    if (c == '"') inString = true;
    if (c == '[') ++depth;
    if (c == ']') --depth;
    // Commas that WriteJsonText wrote itself already have a space or a new line after them, so
    // only those in flat arrays gain one: [1,2,3] becomes [1, 2, 3].
    if (c == ',' && depth > 0 && i + 1 < out.size() && out[i + 1] != '\n' && out[i + 1] != ' ')
      spaced += ' ';
  }
  return spaced + "\n";
}

}  // namespace tovel
