// The level file reader: the sample level reads into the data its built scene holds, every bad
// file gives its one message with file, line and element, and cut or damaged files never crash.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "levels/LevelFile.h"
#include "platform/assets/Assets.h"
#include "platform/assets/JsonFile.h"

namespace tovel {
namespace {

// The root comes from the build's TOVEL_SOURCE_DIR, so the tests read the source tree's content
// whatever directory they are started from.
const std::string kContent = std::string(TOVEL_SOURCE_DIR) + "/content";

// Loads through Assets and LoadLevelFile, the route by asset path, while most other tests hand
// text straight to ReadLevelText. The check is an EXPECT because gtest's ASSERT macros need a void
// function. After a failed load the caller still gets a level and its own checks go on.
LevelFile ReadSample() {
  Assets assets(kContent, "");
  LevelFile level;
  std::string error;
  EXPECT_TRUE(LoadLevelFile(assets, "levels/Level0101.level", level, error)) << error;
  return level;
}

// Takes a path relative to the content root. As in ReadSample, a failed read is recorded but does
// not stop the caller, which then works on whatever `json` holds.
nlohmann::json ReadJson(const std::string& path) {
  nlohmann::json json;
  std::string error;
  EXPECT_TRUE(ReadJsonFile(kContent + "/" + path, json, error)) << error;
  return json;
}

// The scene object at `path` ("GameController/TovelRoot/...") among `objects`, or null.
const nlohmann::json* FindObject(const nlohmann::json& objects, const std::string& path) {
  // Without a slash `find` gives npos, so `head` is the whole path and this is the last step. For
  // "Board/Rock" the head is "Board" and the recursive call gets "Rock".
  std::size_t slash = path.find('/');
  std::string head = path.substr(0, slash);
  for (const nlohmann::json& object : objects) {
    // An object without a name counts as "", so it is passed over like a wrong name.
    if (object.value("name", "") != head) continue;
    if (slash == std::string::npos) return &object;
    if (!object.contains("children")) return nullptr;
    // The search commits to the first object with the right name. If its children lack the rest of
    // the path the result is null, even when a later sibling of the same name has it. The returned
    // pointer leads into the caller's JSON, which must outlive it.
    return FindObject(object["children"], path.substr(slash + 1));
  }
  return nullptr;
}

// Gives the `fields` of the first override that matches both path and component, or null. An
// override without a path reads as "", so an empty `path` asks for overrides on the object itself,
// and "Part1" for those on that child. A matching override must have `fields`, because a const
// lookup does not create a missing key. The pointer leads into `object`.
const nlohmann::json* FindOverride(const nlohmann::json& object, const std::string& path,
                                   const std::string& component) {
  if (!object.contains("overrides")) return nullptr;
  for (const nlohmann::json& o : object["overrides"])
    if (o.value("path", "") == path && o.value("component", "") == component) return &o["fields"];
  return nullptr;
}

TEST(LevelFileTest, SampleLevelReadsIntoItsData) {
  LevelFile level = ReadSample();
  EXPECT_EQ(level.file, "content/levels/Level0101.level");
  EXPECT_EQ(level.Identifier(), "Level0101");
  EXPECT_EQ(level.width, 5);
  EXPECT_EQ(level.depth, 4);
  // HeightAt takes a column x and a row z. The checks on either side of the raised cell 4 2 would
  // catch swapped axes, and the last two fix the answer outside the board: -1, not an error.
  EXPECT_EQ(level.HeightAt({0, 0}), 0);
  EXPECT_EQ(level.HeightAt({4, 2}), 1);
  EXPECT_EQ(level.HeightAt({4, 1}), 0);
  EXPECT_EQ(level.HeightAt({5, 0}), -1);
  EXPECT_EQ(level.HeightAt({0, -1}), -1);

  const LevelBlock* crate = level.FindBlock("Crate");
  ASSERT_NE(crate, nullptr);
  EXPECT_FALSE(crate->canMove);
  EXPECT_FALSE(crate->canRotate);
  EXPECT_TRUE(crate->canPushed);
  EXPECT_EQ(crate->color, "sand");
  const LevelBlock* longBlock = level.FindBlock("Long");
  ASSERT_NE(longBlock, nullptr);
  // Parts are offsets from the root cell, and the root itself comes first as 0 0.
  EXPECT_EQ(longBlock->parts, (std::vector<LevelCell>{{0, 0}, {0, 1}}));
  EXPECT_TRUE(longBlock->canMove && longBlock->canRotate && !longBlock->canPushed);
  ASSERT_NE(level.FindColor("sand"), nullptr);
  EXPECT_EQ(level.FindColor("sand")->material, "materials/ch01-sand.json");
  EXPECT_EQ(level.FindColor("background")->color, "#f4efe6");
  // No emblem is written: each block gets the next shape, the linked pair one between them.
  for (const auto& [name, emblem] : std::map<std::string, std::string>{
           {"Long", "circle"}, {"Crate", "square"}, {"TwinA", "triangle"}, {"TwinB", "triangle"}})
    EXPECT_EQ(level.FindBlock(name)->emblem, emblem) << name;

  ASSERT_EQ(level.links.size(), 1u);
  EXPECT_EQ(level.links[0].kind, LevelLinkKind::Pair);
  ASSERT_EQ(level.goals.size(), 4u);
  // Each accepted quarter turn is one bit, 1 << k for k times 90 degrees. 2 | 8 is therefore 90
  // and 270, the two turns that lay a straight two-part block along the same axis.
  EXPECT_EQ(level.goals[0].orientations, 2 | 8);
  EXPECT_EQ(level.goals[3].height, 1);
  ASSERT_EQ(level.obstacles.size(), 1u);
  EXPECT_EQ(level.obstacles[0].at, (LevelCell{2, 3}));

  // The range is symmetric about 180: 75 degrees to either side gives 105 and 255.
  EXPECT_EQ(level.camera.yawMin, 105);
  EXPECT_EQ(level.camera.yawMax, 255);
  EXPECT_EQ(level.music, "sounds/music.wav");
  // 0.4 has no exact binary form, so this compares within a few units in the last place.
  EXPECT_FLOAT_EQ(level.musicVolume, 0.4f);

  // Moves are grouped into stages. The total catches a move lost or doubled in a stage that the
  // spot checks below do not look at.
  std::size_t moves = 0;
  for (const LevelStage& stage : level.solution) moves += stage.moves.size();
  EXPECT_EQ(moves, 8u);
  // Must stay an ASSERT and come before the indexing below, which reads stages 2 and 3.
  ASSERT_EQ(level.solution.size(), 4u);
  EXPECT_EQ(level.solution[3].moves[0].kind, LevelMoveKind::Turn);
  EXPECT_EQ(level.solution[2].moves[1].dz, -1);
}

// What the reader makes of the sample must be what its built scene and tutorial show, read back
// from the scene's side, element by element: a fault shared by reader and builder would not
// show in the builder's own tests.
TEST(LevelFileTest, SampleLevelMatchesTheSceneItReplaces) {
  LevelFile level = ReadSample();
  nlohmann::json scene = ReadJson("scenes/Level0101.json");
  const nlohmann::json& roots = scene["objects"];
  // The common prefix of the board, blocks, goals, links and camera lookups below. Music is looked
  // up at the scene's root instead.
  const std::string mode = "GameController/TovelRoot/NormalMode/";

  // Sets make the comparison independent of the order in which the scene lists its cells. Each
  // entry is x, height, z, so cell 4 2 at height 1 becomes {4, 1, 2}.
  std::set<std::vector<float>> sceneCells, fileCells;
  const nlohmann::json* cells = FindObject(roots, mode + "Board/Cells");
  ASSERT_NE(cells, nullptr);
  for (const nlohmann::json& cell : (*cells)["children"])
    sceneCells.insert(cell["position"].get<std::vector<float>>());
  // Positions with height -1 have no cell and are left out, so the two sets match only if the
  // scene has no object there either.
  for (std::int32_t z = 0; z < level.depth; ++z)
    for (std::int32_t x = 0; x < level.width; ++x)
      if (level.HeightAt({x, z}) >= 0)
        fileCells.insert({float(x), float(level.HeightAt({x, z})), float(z)});
  EXPECT_EQ(fileCells, sceneCells);

  // Goals and links in the scene refer to blocks by id, while the level file uses names. The
  // blocks loop fills this map, so it has to run before the goal and link checks.
  std::map<std::string, std::string> nameOfId;
  const nlohmann::json* blocks = FindObject(roots, mode + "Blocks");
  ASSERT_NE(blocks, nullptr);
  // Counted by hand because the Blocks object also has children that are not blocks. The
  // comparison after the loop catches blocks the file has and the scene lacks; the loop itself
  // only catches the reverse.
  std::size_t sceneBlocks = 0;
  for (const nlohmann::json& object : (*blocks)["children"]) {
    if (!object.contains("prefab")) continue;  // the hints
    ++sceneBlocks;
    std::string name = object["name"];
    SCOPED_TRACE(name);
    nameOfId[object["id"]] = name;
    const LevelBlock* block = level.FindBlock(name);
    ASSERT_NE(block, nullptr);
    std::vector<float> at = object["position"];
    EXPECT_EQ(at,
              (std::vector<float>{float(block->at.x), float(block->height), float(block->at.z)}));
    // The scene does not list parts, so the prefab tells their number: two for TwoPartBlock, one
    // for anything else.
    EXPECT_EQ(block->parts.size(), object["prefab"] == "prefabs/TwoPartBlock.json" ? 2u : 1u);
    // Colour and emblem are both overrides on the renderer of Part1. The file names a palette
    // colour, so the palette has to be looked up to get the material path the scene stores.
    const nlohmann::json* tint = FindOverride(object, "Part1", "MeshRenderer");
    ASSERT_NE(tint, nullptr);
    EXPECT_EQ(level.FindColor(block->color)->material, (*tint)["_sharedMaterial"]);
    EXPECT_EQ(block->emblem, (*tint)["_emblem"]);
    const nlohmann::json* flags = FindOverride(object, "", "Block");
    // A block without a Block override uses the fallback values below: it can move and turn and is
    // not pushable. `none` is declared outside the `if` so that it still exists when `flags`
    // points to it.
    nlohmann::json none = nlohmann::json::object();
    if (!flags) flags = &none;
    EXPECT_EQ(block->canMove, flags->value("_canMove", true));
    EXPECT_EQ(block->canRotate, flags->value("_canRotate", true));
    EXPECT_EQ(block->canPushed, flags->value("_canPushed", false));
    EXPECT_EQ(block->turns, 0);
  }
  EXPECT_EQ(level.blocks.size(), sceneBlocks);

  const nlohmann::json* goals = FindObject(roots, mode + "Goals");
  ASSERT_NE(goals, nullptr);
  // Equal counts together with the lookup by name below mean that neither side has a goal the
  // other lacks, as long as names are not repeated.
  ASSERT_EQ(level.goals.size(), (*goals)["children"].size());
  for (const nlohmann::json& object : (*goals)["children"]) {
    std::string name = object["name"];
    SCOPED_TRACE(name);
    // Goals are matched by name, so the scene may list them in another order than the file.
    auto goal = std::find_if(level.goals.begin(), level.goals.end(),
                             [&](const LevelGoal& g) { return g.name == name; });
    ASSERT_NE(goal, level.goals.end());
    // The scene places a goal at the middle of its cells. Cells 3 1 and 3 2 give x = 1.5 + 1.5 = 3
    // and z = 0.5 + 1 = 1.5. With one or two cells the shares are exact in a float, so the
    // comparison below can be exact too.
    float x = 0, z = 0;
    for (const LevelCell& cell : goal->cells) {
      x += float(cell.x) / float(goal->cells.size());
      z += float(cell.z) / float(goal->cells.size());
    }
    EXPECT_EQ(object["position"].get<std::vector<float>>(),
              (std::vector<float>{x, float(goal->height), z}));
    const nlohmann::json& fields = *FindOverride(object, "", "BlockTrigger");
    // An id that no block had gives an empty name here, which then fails to match the goal's
    // block.
    EXPECT_EQ(nameOfId[fields["_linkedBlock"]["ref"]], goal->block);
    const nlohmann::json* mark = FindOverride(object, "Mark", "MeshRenderer");
    ASSERT_NE(mark, nullptr);
    EXPECT_EQ(level.FindBlock(goal->block)->emblem, (*mark)["_emblem"]);
    // Rebuilds the file's bit mask from the scene's four flags, where an absent flag counts as
    // set. With only `_triggerOn0` and `_triggerOn180` false, bits 1 and 3 remain: 2 + 8 = 10.
    std::int32_t accepted = 0;
    const char* flags[] = {"_triggerOn0", "_triggerOn90", "_triggerOn180", "_triggerOn270"};
    for (int k = 0; k < 4; ++k)
      if (fields.value(flags[k], true)) accepted |= 1 << k;  // the prefab accepts all four
    EXPECT_EQ(goal->orientations, accepted);
  }

  const nlohmann::json* links = FindObject(roots, mode + "Links");
  ASSERT_NE(links, nullptr);
  const nlohmann::json& pair = (*links)["components"][0];
  EXPECT_EQ(pair["type"], "PairLink");
  EXPECT_EQ(nameOfId[pair["fields"]["_blockA"]["ref"]], level.links[0].blockA);
  EXPECT_EQ(nameOfId[pair["fields"]["_blockB"]["ref"]], level.links[0].blockB);

  const nlohmann::json* rock = FindObject(roots, mode + "Board/Rock");
  ASSERT_NE(rock, nullptr);
  // The rock stands on the obstacle's cell 2 3, with the height in the middle: x 2, height 0, z 3.
  EXPECT_EQ((*rock)["position"].get<std::vector<float>>(), (std::vector<float>{2, 0, 3}));
  const nlohmann::json* terrace = FindObject(roots, mode + "Board/Terrace");
  ASSERT_NE(terrace, nullptr);
  // Components are taken by position, so this depends on the coloured one staying second on the
  // terrace's first child.
  EXPECT_EQ((*terrace)["children"][0]["components"][1]["fields"]["_color"],
            level.FindColor("terrace")->color);

  const nlohmann::json* yaw = FindObject(roots, mode + "CameraYaw");
  ASSERT_NE(yaw, nullptr);
  // The camera is a small hierarchy: the outer object turns about y for the yaw and its first
  // child about x for the pitch.
  EXPECT_EQ((*yaw)["rotation"][1].get<float>(), level.camera.yaw);
  EXPECT_EQ((*yaw)["children"][0]["rotation"][0].get<float>(), level.camera.pitch);

  const nlohmann::json* hints = FindObject(roots, mode + "Blocks/Hints");
  ASSERT_NE(hints, nullptr);
  // The hints have one child for each stage of the solution, not one for each move.
  EXPECT_EQ((*hints)["children"].size(), level.solution.size());

  // The tutorial lives in its own text file, not in the scene. Comparing whole vectors checks the
  // number and order of lines as well as their text.
  nlohmann::json tutorial = ReadJson("text/tutorials/Level0101.json");
  std::vector<std::string> lines;
  for (const nlohmann::json& line : tutorial["lines"]) lines.push_back(line["text"]);
  EXPECT_EQ(level.tutorial, lines);

  const nlohmann::json* music = FindObject(roots, "Music");
  ASSERT_NE(music, nullptr);
  EXPECT_EQ((*music)["components"][0]["fields"]["_clip"], level.music);
}

TEST(LevelFileTest, ReadsWhatTheSampleDoesNotUse) {
  // A "#" starts a comment in the first line but a colour in the palette line, and the reader has
  // to tell them apart. The comment between the two board rows must not count as a row. The first
  // row is deliberately shorter than the second.
  const char* text =
      "chapter 2 # a comment after a line\n"
      "level 7\n"
      "board\n"
      "  1 1 .\n"
      "# a comment inside the board\n"
      "  1 1 1 1\n"
      "end\n"
      "palette red #ff0000\n"
      "block Lamp at 1 0 turn 270 z 3 colour red\n"
      "block Moth at 3 1 fixed\n"
      "block Bar at 0 1 part 1 0\n"
      "link mirror Lamp Bar\n"
      "trigger Glow on Lamp at 0 0 1 size 0.5\n"
      "goal MothGoal for Moth on 2 1 turns any\n"
      "goal BarGoal for Bar on 0 0 0 1 turns 90\n"
      "decoration Tree mesh cube at -1 0.5 2 scale 0.5 2 0.5 turn 30 colour red\n"
      "tutorial \"Two \\\"rows\\\"\\nof text\"\n";
  LevelFile level;
  std::string error;
  ASSERT_TRUE(ReadLevelText("t.level", text, level, error)) << error;
  EXPECT_EQ(level.Identifier(), "Level0207");
  // The longest row sets the width, here the second with four cells.
  EXPECT_EQ(level.width, 4);
  EXPECT_EQ(level.HeightAt({2, 0}), -1);
  EXPECT_EQ(level.HeightAt({3, 0}), -1);  // past a short row
  EXPECT_EQ(level.HeightAt({3, 1}), 1);
  const LevelBlock* lamp = level.FindBlock("Lamp");
  // Turns are stored as quarter turns, so 270 degrees becomes 3.
  EXPECT_EQ(lamp->turns, 3);
  EXPECT_EQ(lamp->zOrder, 3);
  // The file gives no height for a block. It comes from the board cell under it, here 1 0 with
  // height 1.
  EXPECT_EQ(lamp->height, 1);
  EXPECT_EQ(level.links[0].kind, LevelLinkKind::Mirror);
  ASSERT_EQ(level.triggers.size(), 1u);
  EXPECT_EQ(level.triggers[0].block, "Lamp");
  EXPECT_FLOAT_EQ(level.triggers[0].offset[2], 1);
  EXPECT_FLOAT_EQ(level.triggers[0].size, 0.5f);
  // "any" sets all four bits: 1 + 2 + 4 + 8 = 15.
  EXPECT_EQ(level.goals[0].orientations, 15);
  // 90 degrees alone is bit 1, so 2. Bar lies along x unturned; at 90 its second part moves to z -
  // 1, so with the root on 0 1 it covers 0 0 as well. The root need not stand on the goal's first
  // cell.
  EXPECT_EQ(level.goals[1].orientations, 2);
  ASSERT_EQ(level.decorations.size(), 1u);
  // A decoration may stand off the board and between cells, unlike a block, whose cells must be on
  // it.
  EXPECT_FLOAT_EQ(level.decorations[0].position[0], -1);
  EXPECT_FLOAT_EQ(level.decorations[0].scale[1], 2);
  EXPECT_FLOAT_EQ(level.decorations[0].turn, 30);
  // The text reaches the reader with its backslashes, which must turn into a quote mark and a line
  // break inside one single tutorial line.
  EXPECT_EQ(level.tutorial, std::vector<std::string>{"Two \"rows\"\nof text"});
  EXPECT_EQ(level.camera.line, 0);  // no camera line: the defaults
  EXPECT_EQ(level.camera.yaw, 180);
}

// The example the format's documentation gives in full must read as it stands.
TEST(LevelFileTest, DocumentedExampleReads) {
  std::string doc;
  std::string error;
  // An ASSERT, because the searches below make no sense on an empty document.
  ASSERT_TRUE(ReadTextFile(std::string(TOVEL_SOURCE_DIR) + "/docs/level-format.md", doc, error));
  std::size_t heading = doc.find("## A complete example");
  ASSERT_NE(heading, std::string::npos);
  // Looks for a fence with nothing after the backticks. If the example's opening fence carried a
  // language tag, this would find its closing fence instead, so the two must be kept in step.
  std::size_t start = doc.find("```\n", heading);
  ASSERT_NE(start, std::string::npos);
  start += 4;
  std::size_t end = doc.find("```", start);
  ASSERT_NE(end, std::string::npos);
  LevelFile level;
  ASSERT_TRUE(ReadLevelText("docs/level-format.md", doc.substr(start, end - start), level, error))
      << error;
  // These values are copied from the example, so a change to it in the documentation needs the
  // same change here.
  EXPECT_EQ(level.Identifier(), "Level0203");
  EXPECT_EQ(level.HeightAt({2, 1}), -1);
  EXPECT_EQ(level.FindBlock("Right")->height, 1);
  EXPECT_EQ(level.links[0].kind, LevelLinkKind::Mirror);
  EXPECT_EQ(level.triggers.size(), 1u);
  EXPECT_EQ(level.decorations.size(), 1u);
  EXPECT_EQ(level.camera.yawMin, 120);
}

TEST(LevelFileTest, PartsFollowTheBlocksTurn) {
  LevelBlock ell;
  // This shape looks different at each of the four quarter turns, so a turn in the wrong direction
  // or a mirrored one cannot pass. A straight or square block could hide such a mistake.
  ell.parts = {{0, 0}, {0, 1}, {1, 1}};
  struct Case {
    std::int32_t turns;
    std::vector<LevelCell> cells;
  };
  // One quarter turn sends an offset (x, z) to (z, -x). The corner part 1 1 goes to 1 -1, then -1
  // -1, then -1 1, which from root 5 5 gives cells 6 4, 4 4 and 4 6. Four turns must equal none.
  // The cells are compared in the order of the parts.
  const Case cases[] = {
      {0, {{5, 5}, {5, 6}, {6, 6}}}, {1, {{5, 5}, {6, 5}, {6, 4}}}, {2, {{5, 5}, {5, 4}, {4, 4}}},
      {3, {{5, 5}, {4, 5}, {4, 6}}}, {4, {{5, 5}, {5, 6}, {6, 6}}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(LevelPartCells(ell, {5, 5}, c.turns), c.cells) << "turns " << c.turns;
}

// A small valid level; each bad case adds lines after it or replaces it.
// Lines: 1 chapter, 2 level, 3 board, 4-5 rows, 6 end, 7 palette, 8 A, 9 B, 10 goal.
const std::string kBase =
    "chapter 1\n"
    "level 2\n"
    "board\n"
    "000\n"
    "000\n"
    "end\n"
    "palette red #ff0000\n"
    "block A at 0 0 colour red\n"
    "block B at 2 1\n"
    "goal GA for A on 1 1\n";

TEST(LevelFileTest, BadFilesGiveOneMessageWithFileLineAndElement) {
  // The base has to read without error first; otherwise the cases below could fail because of it
  // and not because of the line they add.
  ASSERT_TRUE([] {
    LevelFile level;
    std::string error;
    return ReadLevelText("content/levels/t.level", kBase, level, error);
  }());
  // `text` is the whole file, not just the bad line. `message` is compared in full, so rewording a
  // message in the reader means changing it here too.
  struct Case {
    std::string text;
    std::string message;  // after "content/levels/t.level:"
  };
  const Case cases[] = {
      {kBase + "block Crate at 0 1 pushabel\n", "11: block \"Crate\": unknown flag \"pushabel\""},
      {kBase + "blok C at 0 1\n", "11: unknown element \"blok\""},
      {kBase + "blok\x01 C\n", "11: unknown element \"blok\\x01\""},
      {kBase + "block 3C at 0 1\n",
       "11: block: \"3C\" is not a name: a letter, then letters, digits or \"_\""},
      {kBase + "block C\n", "11: block \"C\": needs \"at X Z\", the cell its root stands on"},
      {kBase + "block C at 0\n", "11: block \"C\": \"at\" needs 2 whole numbers"},
      {kBase + "block C at 0 x1\n", "11: block \"C\": \"at\" needs 2 whole numbers"},
      {kBase + "block C at 3 0\n", "11: block \"C\": its cell 3 0 is not on the board"},
      {kBase + "block C at 0 1 part 0 1\n", "11: block \"C\": its cell 0 2 is not on the board"},
      {kBase + "block C at 1 0 part -1 0\n",
       "11: block \"C\": cell 0 0 is taken by another block or an obstacle"},
      {kBase + "block C at 1 0 part 1 0 part 1 0\n", "11: block \"C\": part 1 0 given twice"},
      {kBase + "block A at 0 1\n", "11: block \"A\": given twice"},
      {kBase + "block C at 0 1 colour blue\n", "11: block \"C\": no palette colour \"blue\""},
      {kBase + "block C at 0 1 turn 45\n", "11: block \"C\": \"turn\" is 0, 90, 180 or 270"},
      {kBase + "block C at 0 1 emblem hexagon\n",
       "11: block \"C\": \"hexagon\" is not an emblem (none, circle, square, triangle, cross, "
       "diamond, star, ring)"},
      {kBase + "block C at 0 1 emblem\n", "11: block \"C\": \"emblem\" needs a word after it"},
      {kBase + "block C at 0 1 emblem star\nblock D at 1 0 emblem ring\nlink pair C D\n",
       "13: link: blocks \"C\" (emblem \"star\") and \"D\" (emblem \"ring\") are partners; "
       "partners share one emblem"},
      {kBase + "block C at 0 1 \"x\"\n", "11: block \"C\": a quoted text has no place in a block"},
      {"chapter 1\nlevel 1\nboard\n01\nend\nblock L at 0 0 part 1 0\n",
       "6: block \"L\": its cells stand at heights 0 and 1; all must be at one height"},
      // Turned a quarter, (0, 1) lies along +x: onto the raised cell.
      {"chapter 1\nlevel 1\nboard\n01\n00\nend\nblock L at 0 0 part 0 1 turn 90\n",
       "7: block \"L\": its cells stand at heights 0 and 1; all must be at one height"},
      {kBase + "obstacle R at 0 0\n",
       "8: block \"A\": cell 0 0 is taken by another block or an obstacle"},
      {kBase + "obstacle R at 2 0\nobstacle S at 2 0\n",
       "12: obstacle \"S\": its cell holds another obstacle"},
      {kBase + "obstacle R at 1 1\n", "10: goal \"GA\": cell 1 1 holds obstacle \"R\""},
      {kBase + "obstacle R\n", "11: obstacle \"R\": needs \"at X Z\", the cell it stands on"},
      {kBase + "goal G2 for Z on 0 1\n", "11: goal \"G2\": no block \"Z\""},
      {kBase + "goal G2 on 0 1\n", "11: goal \"G2\": needs \"for BLOCK\""},
      {kBase + "goal G2 for B\n", "11: goal \"G2\": needs \"on X Z\", the cells it covers"},
      {kBase + "goal GA for B on 0 1\n", "11: goal \"GA\": given twice"},
      {kBase + "goal G2 for B on 0 5\n", "11: goal \"G2\": its cell 0 5 is not on the board"},
      {kBase + "goal G2 for B on 0 1 0 0\n",
       "11: goal \"G2\": block \"B\" (1 part) cannot cover its cells at any turn it accepts"},
      {kBase + "goal G2 for B on 0 1 turns 45\n",
       "11: goal \"G2\": \"turns\" takes 0, 90, 180, 270 or \"any\""},
      // Along x at no turn; a goal along z that accepts only 0 and 180 cannot take it.
      {kBase + "block L at 0 1 part 1 0\ngoal GL for L on 0 0 0 1 turns 0 180\n",
       "12: goal \"GL\": block \"L\" (2 parts) cannot cover its cells at any turn it accepts"},
      {kBase + "goal G2 for B on 0 1 0 1\n", "11: goal \"G2\": cell 0 1 given twice"},
      {kBase + "link pair A A\n", "11: link: block \"A\" cannot be its own partner"},
      {kBase + "link pair A Q\n", "11: link: no block \"Q\""},
      {kBase + "link twin A B\n", "11: link: unknown kind \"twin\" (pair or mirror)"},
      {kBase + "link pair A\n", "11: link: reads \"link pair A B\" or \"link mirror A B\""},
      {kBase + "block C at 0 1\nlink pair A B\nlink mirror C A\n",
       "13: link: block \"A\" is linked already; a block has one partner"},
      {kBase + "trigger T on Q\n", "11: trigger \"T\": no block \"Q\""},
      {kBase + "trigger T at 0 0 1\n", "11: trigger \"T\": needs \"on BLOCK\", its carrier"},
      {kBase + "trigger T on A size 0\n", "11: trigger \"T\": \"size\" is above 0 and at most 16"},
      {kBase + "trigger T on A at 0 nan 0\n",
       "11: trigger \"T\": \"at\" needs 3 numbers (at most 1000 either way)"},
      {kBase + "decoration D mesh cube at 0 0.5.1 0\n",
       "11: decoration \"D\": \"at\" needs 3 numbers (at most 1000 either way)"},
      {kBase + "decoration D at 0 0 0\n", "11: decoration \"D\": needs \"mesh NAME\""},
      {kBase + "decoration D mesh cube at 0 0 0 colour teal\n",
       "11: decoration \"D\": no palette colour \"teal\""},
      {kBase + "palette red #00ff00\n", "11: palette \"red\": given twice"},
      {kBase + "palette x #12345\n", "11: palette \"x\": \"#12345\" is not a \"#rrggbb\" colour"},
      {kBase + "palette x\n", "11: palette \"x\": needs one material path or \"#rrggbb\" colour"},
      {kBase + "tutorial Hello\n", "11: tutorial line 1: needs one text in double quotes"},
      {kBase + "tutorial \"a\"\ntutorial \"\"\n", "12: tutorial line 2: is empty"},
      {kBase + "tutorial \"Hello\n", "11: a quoted text has no closing \""},
      {kBase + "tutorial \"a\\tb\"\n", "11: unknown escape \\t in a quoted text (\\n, \\\", \\\\)"},
      {kBase + "camera pitch 80\n", "11: camera: \"pitch\" 80 lies outside 15 to 75"},
      {kBase + "camera yaw-range 100 255\n",
       "11: camera: \"yaw-range\" lies within 90 to 270 and is centred on 180 (105 255, 120 240, "
       "...)"},
      {kBase + "camera yaw 100\n", "11: camera: \"yaw\" 100 lies outside the yaw range 105 to 255"},
      {kBase + "camera fov 50\ncamera fov 60\n", "12: camera: given twice (first on line 11)"},
      {kBase + "camera zoom 2\n", "11: camera: unknown word \"zoom\""},
      {kBase + "music sounds/a.wav volume 2\n", "11: music: \"volume\" lies within 0 to 1"},
      {kBase + "stage Q +x\n", "11: stage 1: no block \"Q\""},
      {kBase + "stage A +x\nstage A up\n",
       "12: stage 2: unknown move \"up\" of \"A\" (+x, -x, +z, -z or turn)"},
      {kBase + "stage A +x B\n",
       "11: stage 1: lists moves: a block's name, then +x, -x, +z, -z or turn"},
      {kBase + "block C at 0 1 fixed pushable\nstage C +x\n",
       "12: stage 1: block \"C\" is \"fixed\": it is only pushed"},
      {kBase + "block C at 0 1 noturn\nstage C turn\n", "12: stage 1: block \"C\" is \"noturn\""},
      {kBase + "chapter 2\n", "11: chapter: given twice"},
      {"chapter 100\n", "1: chapter: needs one whole number from 1 to 99"},
      {"chapter 1\nlevel 0\n", "2: level: needs one whole number from 1 to 99"},
      {"level 1\nboard\n0\nend\n", "4: no \"chapter\" line"},
      {"chapter 1\nboard\n0\nend\n", "4: no \"level\" line"},
      {"chapter 1\nlevel 1\n", "2: no \"board\""},
      {"chapter 1\nlevel 1\nboard\n0\n", "3: board: no \"end\" line closes it"},
      {"chapter 1\nlevel 1\nboard\n..\nend\n", "3: board: has no cell"},
      {"chapter 1\nlevel 1\nboard\n0x0\nend\n",
       "4: board: row 0: \"x\" is not a height (0 to 9) or \".\" (no cell)"},
      {"chapter 1\nlevel 1\nboard 3\n",
       "3: board: the rows follow on their own lines; nothing after \"board\""},
      {"chapter 1\nlevel 1\nboard\n0\nend\nboard\n0\nend\n",
       "6: board: given twice (first on line 3)"},
      {"chapter 1\nlevel 1\nend\n", "3: \"end\" without a \"board\" before it"},
      {"chapter 1\nlevel 1\nboard\n" + std::string(65, '0') + "\nend\n",
       "4: board: larger than 64 cells a side"},
      {std::string("chapter 1\nlev\0el 1\n", 19),
       "2: the line holds a NUL byte; a level file is text"},
      {"\"chapter\" 1\n", "1: a line starts with an element's name, not a text"},
  };
  for (const Case& c : cases) {
    // A new level and message for each case, so nothing left from one failure can affect the next.
    LevelFile level;
    std::string error;
    // EXPECT lets the loop go on, so one run shows all cases that differ, each with its text.
    EXPECT_FALSE(ReadLevelText("content/levels/t.level", c.text, level, error)) << c.text;
    EXPECT_EQ(error, "content/levels/t.level:" + c.message) << c.text;
  }
}

// Every block gets a shape: its own, its partner's, or the next one nobody has.
TEST(LevelFileTest, EveryBlockGetsAnEmblemPartnersShareTheirs) {
  // A flat board of four by two cells: room for the eight blocks of the last case, with no height
  // differences to get in the way.
  const std::string board = "chapter 1\nlevel 1\nboard\n0000\n0000\nend\n";
  // `emblems` lists only the blocks worth checking; others in `lines` are not compared.
  struct Case {
    const char* name;
    std::string lines;
    std::map<std::string, std::string> emblems;
  };
  // Shapes written in the file are reserved before others are handed out: B's circle makes the
  // earlier A take square. Partners are settled first too, so A gets star from C further down.
  // There are seven shapes besides none, so the seventh block G gets ring and the eighth, H,
  // starts again at circle.
  const Case cases[] = {
      {"in table order",
       "block A at 0 0\nblock B at 1 0\nblock C at 2 0\n",
       {{"A", "circle"}, {"B", "square"}, {"C", "triangle"}}},
      {"a given shape is not handed out again",
       "block A at 0 0\nblock B at 1 0 emblem circle\n",
       {{"A", "square"}, {"B", "circle"}}},
      {"a partner further down gives its shape",
       "block A at 0 0\nblock B at 1 0\nblock C at 2 0 emblem star\nlink mirror A C\n",
       {{"A", "star"}, {"B", "circle"}, {"C", "star"}}},
      {"partners without one share the first's",
       "block A at 0 0\nblock B at 1 0\nblock C at 2 0\nlink pair C A\n",
       {{"A", "circle"}, {"B", "square"}, {"C", "circle"}}},
      {"none is a choice, and a partner follows it",
       "block A at 0 0 emblem none\nblock B at 1 0\nlink pair A B\nblock C at 2 0\n",
       {{"A", "none"}, {"B", "none"}, {"C", "circle"}}},
      {"more blocks than shapes wrap round",
       "block A at 0 0\nblock B at 1 0\nblock C at 2 0\nblock D at 3 0\nblock E at 0 1\n"
       "block F at 1 1\nblock G at 2 1\nblock H at 3 1\n",
       {{"G", "ring"}, {"H", "circle"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LevelFile level;
    std::string error;
    ASSERT_TRUE(ReadLevelText("t.level", board + c.lines, level, error)) << error;
    for (const auto& [block, emblem] : c.emblems) {
      // Stops before the next line would use a null pointer for a block the case misspells.
      ASSERT_NE(level.FindBlock(block), nullptr) << block;
      EXPECT_EQ(level.FindBlock(block)->emblem, emblem) << block;
    }
  }
}

TEST(LevelFileTest, AMissingFileIsOneMessageFromTheLoader) {
  Assets assets(kContent, "");
  LevelFile level;
  std::string error;
  EXPECT_FALSE(LoadLevelFile(assets, "levels/NoSuchLevel.level", level, error));
  // `rfind` with position 0 tests for a prefix. There is no line to name, so the path is followed
  // directly by a colon and a space; the rest of the message is left open.
  EXPECT_EQ(error.rfind("levels/NoSuchLevel.level: ", 0), 0u) << error;
}

// Every cut of the sample, and the sample with any one line dropped or any one byte changed,
// either reads or gives one clean line naming the file and a line within it.
TEST(LevelFileTest, DamagedSampleNeverCrashesAndGivesOneLine) {
  std::string text;
  std::string error;
  ASSERT_TRUE(ReadTextFile(kContent + "/levels/Level0101.level", text, error)) << error;
  const std::string name = "content/levels/Level0101.level";
  // Counts newlines, which equals the number of lines when the last one is ended by a newline.
  const std::size_t lineCount =
      static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
  std::size_t failures = 0;
  // Accepts a successful read without looking at the level, since some damage, such as a changed
  // letter in a comment, leaves a valid file. An ASSERT in here leaves only this lambda, so the
  // remaining damage is still tried.
  auto check = [&](const std::string& damaged, const std::string& what) {
    LevelFile level;
    std::string message;
    if (ReadLevelText(name, damaged, level, message)) return;
    ++failures;
    ASSERT_EQ(message.rfind(name + ":", 0), 0u) << what << ": " << message;
    // `stoul` reads digits up to the colon after the line number. If no number follows the file
    // name it throws, which also fails the test.
    std::size_t line = std::stoul(message.substr(name.size() + 1));
    EXPECT_GE(line, 1u) << what << ": " << message;
    // The damage never adds a newline, so the only line past the count can be a last one without a
    // newline.
    EXPECT_LE(line, lineCount + 1) << what << ": " << message;
    // Damaged bytes can end up quoted in the message, and none of them may break it into two
    // lines.
    EXPECT_EQ(message.find_first_of("\n\r"), std::string::npos) << what;
  };
  // Starts with the empty file and stops one byte short of the full text, so cuts fall inside
  // words, numbers and quoted texts as well as between lines.
  for (std::size_t cut = 0; cut < text.size(); ++cut)
    check(text.substr(0, cut), "cut at " + std::to_string(cut));
  std::size_t start = 0;
  while (start < text.size()) {
    // `end` lies just past the newline, so the line goes together with its newline and the
    // following lines move up by one. The loop relies on the sample's last line ending in a
    // newline too.
    std::size_t end = text.find('\n', start) + 1;
    check(text.substr(0, start) + text.substr(end), "without line at " + std::to_string(start));
    start = end;
  }
  for (std::size_t at = 0; at < text.size(); ++at) {
    // Each byte is replaced in turn by a NUL, a quote mark that may open or close a text, a
    // comment sign, a digit, a letter and a byte outside ASCII. Replacing a newline joins two
    // lines. Where the byte already has that value, the sample is simply read unchanged.
    for (char c : {'\0', '"', '#', '9', 'q', '\x80'}) {
      std::string changed = text;
      changed[at] = c;
      check(changed, "byte " + std::to_string(at));
    }
  }
  EXPECT_GT(failures, 0u);  // the damage was seen at all
}

}  // namespace
}  // namespace tovel
