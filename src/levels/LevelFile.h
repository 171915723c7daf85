#pragma once
// A level as a designer writes it (content/levels/*.level, docs/level-format.md), read into
// plain data for the builder and the solver. The file is line based text: the board drawn as a
// grid of cell heights, then one line per element (palette entry, block, link, goal, invisible
// trigger, obstacle, decoration, tutorial line, camera, music, solution stage). Text was chosen
// over JSON because a board is best read as a picture and a one-line element diffs as one line.
//
// Reading checks everything a builder or solver would otherwise trip over (unknown names,
// blocks off the board or on top of each other, a goal its block cannot cover, a block linked
// twice) and stops at the first fault with one message naming the file, the line and the
// element:
//
//   content/levels/Level0101.level:12: block "Crate": unknown flag "pushabel"
//
// Decisions taken here, for the builder and the solver to rely on:
// - Board rows are z = 0, 1, 2, ... from the top; a row's characters are x = 0, 1, 2, ...
//   A cell at (x, z) of height h is the cell object at (x, h, z); blocks, goals and obstacles
//   stand at the height of the cells under them.
// - A block's parts are cell offsets (dx, dz) from its root at no turn; the root part (0, 0) is
//   always there. One quarter turn maps an offset (dx, dz) to (dz, -dx), as the game's turn does.
// - Every part of a block, and every cell of a goal, stands on cells of one height.
// - Orientations are bit sets as the goals compare them: 1 << quarter turns (1, 2, 4, 8).
// - Every block carries an emblem, a shape on its top face, so that blocks are told apart by
//   more than colour. A block without an `emblem` takes its partner's when linked, else the
//   first shape of the emblem table that no other block has, in file order (wrapping round
//   when the shapes run out). Linked partners must show one shape: a link between two blocks
//   given different emblems is a fault.
// - A goal names the cells its block must cover; a block of several parts may cover them at any
//   turn the goal accepts, and the reader checks that at least one accepted turn fits.
// No engine state is touched; reading is a pure function of the text.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tovel {

class Assets;

struct LevelCell {
  std::int32_t x = 0;
  std::int32_t z = 0;
  friend bool operator==(const LevelCell&, const LevelCell&) = default;
};

// A named colour: a material of content/materials, or a plain "#rrggbb" colour.
struct LevelPaletteEntry {
  std::string name;
  std::string material;  // "materials/ch01-sand.json", or empty
  std::string color;     // "#a3b18a", or empty
  std::int32_t line = 0;
};

struct LevelBlock {
  std::string name;
  LevelCell at;                  // the root's cell
  std::vector<LevelCell> parts;  // offsets at no turn, the root's (0, 0) first
  std::string color;             // a palette name
  // The shape on its top (platform/render/Emblem.h): as written, or else the default the
  // reader gives it ("none" for no shape).
  std::string emblem;
  bool canMove = true;     // not "fixed"
  bool canRotate = true;   // not "noturn"
  bool canPushed = false;  // "pushable"
  std::int32_t zOrder = 0;
  std::int32_t turns = 0;   // quarter turns at the start, 0 to 3
  std::int32_t height = 0;  // the height of the cells it stands on
  std::int32_t line = 0;
};

enum class LevelLinkKind { Pair, Mirror };

struct LevelLink {
  LevelLinkKind kind = LevelLinkKind::Pair;
  std::string blockA;
  std::string blockB;
  std::int32_t line = 0;
};

struct LevelGoal {
  std::string name;
  std::string block;
  std::vector<LevelCell> cells;    // the cells the block must cover, as written
  std::int32_t orientations = 15;  // accepted orientations, bits 1 << quarter turns
  std::int32_t height = 0;
  std::int32_t line = 0;
};

// An invisible trigger volume beneath a block's root.
struct LevelTrigger {
  std::string name;
  std::string block;
  float offset[3] = {0, 0, 0};  // from the block's root at no turn, in block sizes
  float size = 0.9f;            // edge of the cube volume, in block sizes
  std::int32_t line = 0;
};

// A fixed solid box standing on a cell.
struct LevelObstacle {
  std::string name;
  LevelCell at;
  std::int32_t height = 0;
  std::string color;  // a palette name, or empty for the obstacle's own
  std::int32_t line = 0;
};

// Scenery that is only drawn: no collider, anywhere in the diorama.
struct LevelDecoration {
  std::string name;
  std::string mesh;  // a mesh name of the renderer ("cube", "plane", ...)
  float position[3] = {0, 0, 0};
  float scale[3] = {1, 1, 1};
  float turn = 0;     // degrees about the vertical axis
  std::string color;  // a palette name, or empty
  std::int32_t line = 0;
};

struct LevelCamera {
  float yaw = 180;   // the yaw pivot's start, degrees
  float pitch = 50;  // the pitch pivot's start, degrees
  float fieldOfView = 50;
  float yawMin = 105;  // symmetric about 180
  float yawMax = 255;
  std::int32_t line = 0;  // 0 when the file has no camera line
};

enum class LevelMoveKind { Drag, Turn };

// One move as the player makes it: a one-cell drag of the touched block, or one quarter turn.
struct LevelMove {
  std::string block;
  LevelMoveKind kind = LevelMoveKind::Drag;
  std::int32_t dx = 0;  // a drag's direction: one of dx, dz is +-1
  std::int32_t dz = 0;
};

// A stretch of the solution; each becomes one hint step showing where the blocks stand after it.
struct LevelStage {
  std::vector<LevelMove> moves;
  std::int32_t line = 0;
};

struct LevelFile {
  std::string file;                   // as shown in messages
  std::int32_t chapter = 0;           // 1 to 99
  std::int32_t level = 0;             // 1 to 99
  std::int32_t width = 0;             // cells along x
  std::int32_t depth = 0;             // cells along z
  std::vector<std::int32_t> heights;  // z * width + x; -1 where there is no cell
  std::vector<LevelPaletteEntry> palette;
  std::vector<LevelBlock> blocks;
  std::vector<LevelLink> links;
  std::vector<LevelGoal> goals;
  std::vector<LevelTrigger> triggers;
  std::vector<LevelObstacle> obstacles;
  std::vector<LevelDecoration> decorations;
  std::vector<std::string> tutorial;  // the lines in order, escapes resolved
  LevelCamera camera;
  std::string music;  // a clip of content/sounds, or empty
  float musicVolume = 1;
  std::vector<LevelStage> solution;

  // "Level" + chapter + level, two digits each: the scene's name and progress key.
  std::string Identifier() const;
  // The cell's height, or -1 off the board or where there is no cell.
  std::int32_t HeightAt(LevelCell cell) const;
  const LevelBlock* FindBlock(std::string_view name) const;
  const LevelPaletteEntry* FindColor(std::string_view name) const;
};

// The cells a block's parts cover with its root at `at` after `turns` quarter turns.
std::vector<LevelCell> LevelPartCells(const LevelBlock& block, LevelCell at, std::int32_t turns);

// Reads a level from its text. `file` is the name messages show ("content/levels/x.level").
// On a fault returns false with the one message in `error`; `out` then holds no usable level.
bool ReadLevelText(std::string_view file, std::string_view text, LevelFile& out,
                   std::string& error);

// Reads content/`path` through `assets` (as a text asset); messages show "content/" + path.
bool LoadLevelFile(Assets& assets, const std::string& path, LevelFile& out, std::string& error);

}  // namespace tovel
