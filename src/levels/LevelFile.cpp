/*
 * Reads a level's text into a LevelFile and refuses one whose elements do not fit together. Reader
 * goes through the text once: rows of the board are kept in _rows, and any other line is cut into
 * tokens and sent by its first word to a Read method, which fills _out. Checks that need the whole
 * file, such as a block's height or a link's partners, wait for CheckAll after the last line, so a
 * block may be written before the board it stands on. The first problem goes through Fail, which
 * sets the one error message with file and line, and the reading stops there.
 */
#include "levels/LevelFile.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <set>
#include <span>
#include <utility>

#include <fmt/format.h>

#include "platform/assets/Assets.h"
#include "platform/assets/TextAsset.h"
#include "platform/core/MessageText.h"
#include "platform/render/Emblem.h"

namespace tovel {

namespace {

// Large enough for any board a phone shows, small enough that a typo cannot ask for millions.
constexpr std::int32_t kMaxBoardSide = 64;
// Bounds the numbers that Floats reads, angles and scales as well as places. Ints holds whole
// numbers to the same 1000 either way.
constexpr float kMaxCoordinate = 1000;
// The orbit's pitch limits are fixed for every level; a start outside them jumps on first drag.
constexpr float kPitchMin = 15;
constexpr float kPitchMax = 75;

// `quoted` tells a text in double quotes from a bare word with the same letters: a tutorial line
// needs the first, a name or a number the second.
struct Token {
  std::string text;
  bool quoted = false;
};

// Plain ASCII ranges, so the answer does not depend on the locale, and the bytes of an accented
// UTF-8 letter are not name characters.
bool IsNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

bool IsName(std::string_view text) {
  // The test for an empty text has to come before text[0] is read on the next line.
  if (text.empty() || text.size() > 64) return false;
  if (!((text[0] >= 'a' && text[0] <= 'z') || (text[0] >= 'A' && text[0] <= 'Z'))) return false;
  return std::all_of(text.begin(), text.end(), IsNameChar);
}

// from_chars takes no leading plus, so one is dropped first and "+3" reads as 3. The whole text
// must be used up: "3x" and "1.5" fail, as does a number too large for 32 bits. `out` can change
// even on failure, since "3x" leaves 3 in it.
bool ParseInt(std::string_view text, std::int32_t& out) {
  if (!text.empty() && text[0] == '+') text.remove_prefix(1);
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, out);
  return ec == std::errc() && ptr == end && !text.empty();
}

// strtof rather than from_chars: the web build's standard library lacks the float form. Only
// plain decimals pass (no hex floats, "inf" or "nan"), checked before strtof sees the text.
bool ParseFloat(std::string_view text, float& out) {
  if (text.empty() || text.size() > 32) return false;
  bool digit = false;
  // A sign may only come first. Dots are not counted here: "1.2.3" passes this loop and fails at
  // the end, where strtof stops after "1.2".
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c >= '0' && c <= '9') {
      digit = true;
    } else if (!((c == '-' || c == '+') && i == 0) && c != '.') {
      return false;
    }
  }
  // Refuses texts such as "-" or ".", made only of characters that the loop lets through.
  if (!digit) return false;
  // strtof needs a terminated string, which a string_view does not promise.
  const std::string copy(text);
  char* end = nullptr;
  out = std::strtof(copy.c_str(), &end);
  return end == copy.c_str() + copy.size() && std::isfinite(out) &&
         std::fabs(out) <= kMaxCoordinate;
}

// Exactly "#" and six hex digits in either case; the short form with three digits fails the length
// test.
bool IsHexColor(std::string_view text) {
  if (text.size() != 7 || text[0] != '#') return false;
  return std::all_of(text.begin() + 1, text.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
  });
}

// One number per cell, for the set of taken cells: x 3, z 2 gives 2003. Two cells cannot share a
// key while x stays within 0 to 999, so callers look up the cell's height first, which proves it
// lies on a board at most 64 wide.
std::int32_t OffsetKey(LevelCell cell) { return cell.z * 1000 + cell.x; }

// The reading of one file: the lines in order, then the checks that look across elements.
class Reader {
 public:
  // Keeps references to the caller's `out` and `error` and a view of the file's name, so all three
  // must outlive the reader. ReadLevelText uses it for a single call.
  Reader(std::string_view file, LevelFile& out, std::string& error)
      : _file(file), _out(out), _error(error) {}

  bool Read(std::string_view text);

 private:
  // Returns false in every case, so a caller can report and leave in one statement. With an empty
  // element that part of the message is dropped; with one it reads like "content/a.level:7: board:
  // has no cell".
  bool Fail(std::int32_t line, std::string_view element, std::string_view what) {
    _error =
        element.empty()
            ? fmt::format("{}:{}: {}", ShowText(_file, kShownLineLength), line, what)
            : fmt::format("{}:{}: {}: {}", ShowText(_file, kShownLineLength), line, element, what);
    return false;
  }

  bool Tokenize(std::string_view line, std::vector<Token>& tokens);
  bool ReadLine(const std::vector<Token>& tokens);
  bool ReadBoardRow(std::string_view row);
  bool ReadNumberLine(const std::vector<Token>& tokens, std::int32_t& into, bool& seen);
  bool ReadPalette(const std::vector<Token>& tokens);
  bool ReadBlock(const std::vector<Token>& tokens);
  bool ReadLink(const std::vector<Token>& tokens);
  bool ReadGoal(const std::vector<Token>& tokens);
  bool ReadTrigger(const std::vector<Token>& tokens);
  bool ReadObstacle(const std::vector<Token>& tokens);
  bool ReadDecoration(const std::vector<Token>& tokens);
  bool ReadTutorial(const std::vector<Token>& tokens);
  bool ReadCamera(const std::vector<Token>& tokens);
  bool ReadMusic(const std::vector<Token>& tokens);
  bool ReadStage(const std::vector<Token>& tokens);

  // Reads `count` numbers after tokens[i] (the option's word) into `out`, moving i past them.
  bool Ints(const std::vector<Token>& tokens, std::size_t& i, std::string_view element,
            std::int32_t* out, int count);
  bool Floats(const std::vector<Token>& tokens, std::size_t& i, std::string_view element,
              float* out, int count);
  bool Word(const std::vector<Token>& tokens, std::size_t& i, std::string_view element,
            std::string& out);
  // The name after the keyword; `element` becomes e.g. `block "Crate"`.
  bool Name(const std::vector<Token>& tokens, std::string_view kind, std::string& name,
            std::string& element);

  bool CheckAll();
  bool CheckColor(std::int32_t line, std::string_view element, const std::string& color);
  bool CheckBlock(LevelBlock& block, std::set<std::int32_t>& taken);
  bool CheckGoal(LevelGoal& goal);
  bool ResolveEmblems();
  bool CheckStage(const LevelStage& stage, std::size_t index);
  // The height shared by `cells`, or a failure naming the first cell off the board or out of step.
  bool CommonHeight(const std::vector<LevelCell>& cells, std::int32_t line,
                    std::string_view element, std::string_view what, std::int32_t& height);

  std::string_view _file;
  LevelFile& _out;
  std::string& _error;
  // Counts from 1. After the last line it stands at the number of lines, which is where CheckAll
  // reports an element that is missing.
  std::int32_t _line = 0;
  bool _inBoard = false;
  bool _boardSeen = false;
  // Remembered for messages about the board as a whole, which come only after its rows have been
  // read.
  std::int32_t _boardLine = 0;
  // The rows without their blanks, the first being z 0. They may differ in length; CheckAll pads
  // them when it fills the grid.
  std::vector<std::string> _rows;
  bool _chapterSeen = false;
  bool _levelSeen = false;
  std::int32_t _chapterLine = 0;
};

bool Reader::Read(std::string_view text) {
  // Nothing from an earlier reading stays in `out`. After a failure it holds what was read up to
  // then, not a whole level.
  _out = LevelFile{};
  _out.file = std::string(_file);
  std::size_t start = 0;
  while (start <= text.size()) {
    if (start == text.size() && start != 0) break;  // nothing after the last newline
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    // Drops the carriage return of a Windows line end, which would otherwise stick to the line's
    // last word.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    ++_line;
    if (line.find('\0') != std::string_view::npos)
      return Fail(_line, "", "the line holds a NUL byte; a level file is text");
    // At the start of a line any "#" makes a comment, even "#note" without a space. Further along
    // a line, Tokenize takes only a "#" standing alone.
    std::size_t first = line.find_first_not_of(" \t");
    bool blank = first == std::string_view::npos;
    bool comment = !blank && line[first] == '#';
    // Until a line that says only "end", each line is a row, so a "block" line in here is refused
    // as a bad row. Blank lines and comments are passed over and do not count as rows.
    if (_inBoard) {
      if (blank || comment) {
      } else if (line.substr(first, line.find_last_not_of(" \t") + 1 - first) == "end") {
        _inBoard = false;
      } else if (!ReadBoardRow(line)) {
        return false;
      }
    } else if (!blank && !comment) {
      std::vector<Token> tokens;
      if (!Tokenize(line, tokens)) return false;
      if (!tokens.empty() && !ReadLine(tokens)) return false;
    }
    // A last line without a new line ends the loop here. With one, the test at the top does, so no
    // empty extra line is counted.
    if (end == text.size()) break;
    start = end + 1;
  }
  // Reported at the line that opened the board, since the end of the file says little about where
  // "end" belongs.
  if (_inBoard) return Fail(_boardLine, "board", "no \"end\" line closes it");
  return CheckAll();
}

bool Reader::Tokenize(std::string_view line, std::vector<Token>& tokens) {
  std::size_t i = 0;
  while (i < line.size()) {
    char c = line[i];
    if (c == ' ' || c == '\t') {
      ++i;
    } else if (c == '"') {
      // Made even for an empty text "", so that ReadTutorial can tell an empty line from a missing
      // one.
      Token token{"", true};
      ++i;
      bool closed = false;
      while (i < line.size()) {
        char q = line[i++];
        if (q == '"') {
          closed = true;
          break;
        }
        // Ordinary characters are taken as they are, so a "#" or a blank inside a text has no
        // special meaning.
        if (q != '\\') {
          token.text += q;
          continue;
        }
        // A backslash as the line's last character leaves `closed` false and is reported as a
        // missing closing quote. Without this test the next read would go past the line's end.
        if (i == line.size()) break;
        char e = line[i++];
        if (e == 'n') {
          token.text += '\n';
        } else if (e == '"' || e == '\\') {
          token.text += e;
        } else {
          return Fail(_line, "",
                      fmt::format("unknown escape \\{} in a quoted text (\\n, \\\", \\\\)",
                                  ShowText(std::string_view(&e, 1))));
        }
      }
      if (!closed) return Fail(_line, "", "a quoted text has no closing \"");
      tokens.push_back(std::move(token));
    } else {
      // A word also ends at a quote, so abc"d" gives two tokens: the word abc and the text d.
      std::size_t end = line.find_first_of(" \t\"", i);
      if (end == std::string_view::npos) end = line.size();
      std::string_view word = line.substr(i, end - i);
      // Only a lone "#" counts, so a palette colour such as #3d405b stays a word.
      if (word == "#") return true;  // the rest of the line is a comment
      tokens.push_back({std::string(word), false});
      i = end;
    }
  }
  return true;
}

bool Reader::ReadLine(const std::vector<Token>& tokens) {
  // Needs at least one token; Read does not call this for a line without any.
  const std::string& key = tokens[0].text;
  if (tokens[0].quoted) return Fail(_line, "", "a line starts with an element's name, not a text");
  if (key == "chapter") {
    _chapterLine = _line;
    return ReadNumberLine(tokens, _out.chapter, _chapterSeen);
  }
  if (key == "level") return ReadNumberLine(tokens, _out.level, _levelSeen);
  if (key == "board") {
    if (_boardSeen)
      return Fail(_line, "board", fmt::format("given twice (first on line {})", _boardLine));
    if (tokens.size() > 1)
      return Fail(_line, "board", "the rows follow on their own lines; nothing after \"board\"");
    // From the next line on, Read sends lines to ReadBoardRow until "end" clears _inBoard.
    _boardSeen = true;
    _inBoard = true;
    _boardLine = _line;
    return true;
  }
  if (key == "palette") return ReadPalette(tokens);
  if (key == "block") return ReadBlock(tokens);
  if (key == "link") return ReadLink(tokens);
  if (key == "goal") return ReadGoal(tokens);
  if (key == "trigger") return ReadTrigger(tokens);
  if (key == "obstacle") return ReadObstacle(tokens);
  if (key == "decoration") return ReadDecoration(tokens);
  if (key == "tutorial") return ReadTutorial(tokens);
  if (key == "camera") return ReadCamera(tokens);
  if (key == "music") return ReadMusic(tokens);
  if (key == "stage") return ReadStage(tokens);
  // The "end" that closes a board does not come here, because Read takes it while _inBoard is set.
  if (key == "end") return Fail(_line, "", "\"end\" without a \"board\" before it");
  return Fail(_line, "", fmt::format("unknown element {}", QuoteText(key)));
}

// Blanks are dropped, so "0 0 1" and "001" are the same row. A "." is kept, since a character's
// place in the row is its x, and leaving out a gap would shift the cells after it.
bool Reader::ReadBoardRow(std::string_view row) {
  std::string cells;
  for (char c : row) {
    if (c == ' ' || c == '\t') continue;
    if (c != '.' && (c < '0' || c > '9')) {
      // Rows are numbered from 0 here, which is the z by which the other lines of the file address
      // them.
      return Fail(_line, "board",
                  fmt::format("row {}: {} is not a height (0 to 9) or \".\" (no cell)",
                              _rows.size(), QuoteText(std::string_view(&c, 1))));
    }
    cells += c;
  }
  // The row in hand is not in _rows yet, so the 64th passes with 63 stored and the 65th is refused
  // with 64 stored.
  if (static_cast<std::int32_t>(cells.size()) > kMaxBoardSide ||
      static_cast<std::int32_t>(_rows.size()) >= kMaxBoardSide) {
    return Fail(_line, "board", fmt::format("larger than {} cells a side", kMaxBoardSide));
  }
  _rows.push_back(std::move(cells));
  return true;
}

bool Reader::ReadNumberLine(const std::vector<Token>& tokens, std::int32_t& into, bool& seen) {
  const std::string& key = tokens[0].text;
  if (seen) return Fail(_line, key, "given twice");
  seen = true;
  // At most two digits, so that Identifier always gives "Level" and four digits.
  if (tokens.size() != 2 || tokens[1].quoted || !ParseInt(tokens[1].text, into) || into < 1 ||
      into > 99) {
    return Fail(_line, key, "needs one whole number from 1 to 99");
  }
  return true;
}

bool Reader::Ints(const std::vector<Token>& tokens, std::size_t& i, std::string_view element,
                  std::int32_t* out, int count) {
  // tokens[i] is the option's own word. On success i ends on the token after the last number,
  // which the callers' loops depend on, as they have no increment of their own. On failure i stays
  // where it was, though `out` may be partly filled.
  const std::string& option = tokens[i].text;
  for (int k = 0; k < count; ++k) {
    std::size_t at = i + 1 + static_cast<std::size_t>(k);
    // A missing token, a quoted one, a misspelt number and one out of range all give the same
    // message.
    if (at >= tokens.size() || tokens[at].quoted || !ParseInt(tokens[at].text, out[k]) ||
        out[k] < -1000 || out[k] > 1000) {
      return Fail(_line, element,
                  fmt::format("{} needs {} whole number{}", QuoteText(option), count,
                              count == 1 ? "" : "s"));
    }
  }
  i += 1 + static_cast<std::size_t>(count);
  return true;
}

bool Reader::Floats(const std::vector<Token>& tokens, std::size_t& i, std::string_view element,
                    float* out, int count) {
  const std::string& option = tokens[i].text;
  for (int k = 0; k < count; ++k) {
    std::size_t at = i + 1 + static_cast<std::size_t>(k);
    // The size limit lies in ParseFloat, so a number that is too large fails like a misspelt one,
    // and the message names the limit to cover both.
    if (at >= tokens.size() || tokens[at].quoted || !ParseFloat(tokens[at].text, out[k])) {
      return Fail(_line, element,
                  fmt::format("{} needs {} number{} (at most {} either way)", QuoteText(option),
                              count, count == 1 ? "" : "s", kMaxCoordinate));
    }
  }
  i += 1 + static_cast<std::size_t>(count);
  return true;
}

bool Reader::Word(const std::vector<Token>& tokens, std::size_t& i, std::string_view element,
                  std::string& out) {
  // Takes the next bare word as it stands. Whether a colour or a block has that name is looked up
  // by CheckAll, so it may be defined further down the file.
  if (i + 1 >= tokens.size() || tokens[i + 1].quoted)
    return Fail(_line, element, fmt::format("{} needs a word after it", QuoteText(tokens[i].text)));
  out = tokens[i + 1].text;
  i += 2;
  return true;
}

bool Reader::Name(const std::vector<Token>& tokens, std::string_view kind, std::string& name,
                  std::string& element) {
  // The name must be a bare word: block "Crate" with quotes is refused, although messages show
  // names in quotes.
  if (tokens.size() < 2 || tokens[1].quoted || !IsName(tokens[1].text)) {
    element = std::string(kind);
    return Fail(_line, kind,
                tokens.size() < 2
                    ? "needs a name"
                    : fmt::format("{} is not a name: a letter, then letters, digits or \"_\"",
                                  QuoteText(tokens[1].text)));
  }
  name = tokens[1].text;
  element = fmt::format("{} \"{}\"", kind, name);
  return true;
}

bool Reader::ReadPalette(const std::vector<Token>& tokens) {
  LevelPaletteEntry entry;
  std::string element;
  if (!Name(tokens, "palette", entry.name, element)) return false;
  entry.line = _line;
  // Looked up before the entry is added at the end; afterwards it would find itself.
  if (_out.FindColor(entry.name)) return Fail(_line, element, "given twice");
  if (tokens.size() != 3 || tokens[2].quoted)
    return Fail(_line, element, "needs one material path or \"#rrggbb\" colour");
  const std::string& value = tokens[2].text;
  std::string why;
  // A bare word is never empty, so its first character can be read. A leading "#" settles the
  // kind: a misspelt colour is refused as a colour and not tried as a path.
  if (value[0] == '#') {
    if (!IsHexColor(value))
      return Fail(_line, element, fmt::format("{} is not a \"#rrggbb\" colour", QuoteText(value)));
    entry.color = value;
  } else if (!Assets::CheckPath(value, why)) {
    return Fail(_line, element, why);
  } else {
    entry.material = value;
  }
  _out.palette.push_back(std::move(entry));
  return true;
}

bool Reader::ReadBlock(const std::vector<Token>& tokens) {
  LevelBlock block;
  std::string element;
  if (!Name(tokens, "block", block.name, element)) return false;
  block.line = _line;
  if (_out.FindBlock(block.name)) return Fail(_line, element, "given twice");
  // The root is part 0 at (0, 0) in every block, and the written parts count from it.
  // LevelPartCells and the builder rely on it being there and first. Writing "part 0 0" is
  // therefore refused as given twice.
  block.parts.push_back({0, 0});
  bool placed = false;
  // The loop has no increment: each branch moves i past its own words, and a new branch must do so
  // too or the loop never ends.
  for (std::size_t i = 2; i < tokens.size();) {
    const Token& token = tokens[i];
    std::int32_t v[2] = {0, 0};
    if (token.quoted) return Fail(_line, element, "a quoted text has no place in a block");
    if (token.text == "at") {
      if (!Ints(tokens, i, element, v, 2)) return false;
      block.at = {v[0], v[1]};
      placed = true;
    } else if (token.text == "part") {
      if (!Ints(tokens, i, element, v, 2)) return false;
      LevelCell part{v[0], v[1]};
      if (std::find(block.parts.begin(), block.parts.end(), part) != block.parts.end())
        return Fail(_line, element, fmt::format("part {} {} given twice", v[0], v[1]));
      // The 16 include the root, so 15 parts can be written.
      if (block.parts.size() >= 16) return Fail(_line, element, "more than 16 parts");
      block.parts.push_back(part);
    } else if (token.text == "colour" || token.text == "color") {
      if (!Word(tokens, i, element, block.color)) return false;
    } else if (token.text == "emblem") {
      if (!Word(tokens, i, element, block.emblem)) return false;
      // The emblem table does not depend on the file, so a wrong name can be refused at once,
      // unlike a colour, which may be defined later.
      if (block.emblem.empty() || !FindEmblem(block.emblem))
        return Fail(
            _line, element,
            fmt::format("{} is not an emblem ({})", QuoteText(block.emblem), EmblemNames()));
    } else if (token.text == "turn") {
      if (!Ints(tokens, i, element, v, 1)) return false;
      if (v[0] != 0 && v[0] != 90 && v[0] != 180 && v[0] != 270)
        return Fail(_line, element, "\"turn\" is 0, 90, 180 or 270");
      // Stored in quarter turns, so 270 becomes 3.
      block.turns = v[0] / 90;
    } else if (token.text == "z") {
      if (!Ints(tokens, i, element, v, 1)) return false;
      block.zOrder = v[0];
    } else if (token.text == "fixed") {
      block.canMove = false;
      ++i;
    } else if (token.text == "noturn") {
      block.canRotate = false;
      ++i;
    } else if (token.text == "pushable") {
      block.canPushed = true;
      ++i;
    } else {
      return Fail(_line, element, fmt::format("unknown flag {}", QuoteText(token.text)));
    }
  }
  // Checked after all words are read, so "at" may stand anywhere after the name.
  if (!placed) return Fail(_line, element, "needs \"at X Z\", the cell its root stands on");
  _out.blocks.push_back(std::move(block));
  return true;
}

bool Reader::ReadLink(const std::vector<Token>& tokens) {
  LevelLink link;
  link.line = _line;
  if (tokens.size() != 4 || tokens[1].quoted || tokens[2].quoted || tokens[3].quoted)
    return Fail(_line, "link", "reads \"link pair A B\" or \"link mirror A B\"");
  if (tokens[1].text == "pair") {
    link.kind = LevelLinkKind::Pair;
  } else if (tokens[1].text == "mirror") {
    link.kind = LevelLinkKind::Mirror;
  } else {
    return Fail(_line, "link",
                fmt::format("unknown kind {} (pair or mirror)", QuoteText(tokens[1].text)));
  }
  // The names are only stored here. CheckAll looks them up, since both blocks may be written below
  // the link.
  link.blockA = tokens[2].text;
  link.blockB = tokens[3].text;
  _out.links.push_back(std::move(link));
  return true;
}

bool Reader::ReadGoal(const std::vector<Token>& tokens) {
  LevelGoal goal;
  std::string element;
  if (!Name(tokens, "goal", goal.name, element)) return false;
  goal.line = _line;
  for (const LevelGoal& other : _out.goals)
    if (other.name == goal.name) return Fail(_line, element, "given twice");
  for (std::size_t i = 2; i < tokens.size();) {
    const Token& token = tokens[i];
    if (token.quoted) return Fail(_line, element, "a quoted text has no place in a goal");
    if (token.text == "for") {
      if (!Word(tokens, i, element, goal.block)) return false;
    } else if (token.text == "on") {
      std::int32_t v[2] = {0, 0};
      // The first pair is required, and the loop below takes the rest: "on 2 1 3 1" gives cells
      // (2, 1) and (3, 1). A number left without a partner stays behind and is refused as an
      // unknown word.
      if (!Ints(tokens, i, element, v, 2)) return false;
      goal.cells.push_back({v[0], v[1]});
      // Further pairs of numbers are further cells.
      while (i + 1 < tokens.size() && ParseInt(tokens[i].text, v[0]) &&
             ParseInt(tokens[i + 1].text, v[1]) && !tokens[i].quoted && !tokens[i + 1].quoted) {
        // Counts all cells gathered so far, the first pair included, and matches the limit of 16
        // parts in a block.
        if (goal.cells.size() >= 16) return Fail(_line, element, "more than 16 cells");
        goal.cells.push_back({v[0], v[1]});
        i += 2;
      }
    } else if (token.text == "turns") {
      ++i;
      // Starts from none, so the turns that follow replace what the goal accepted before instead
      // of adding to it.
      goal.orientations = 0;
      if (i < tokens.size() && tokens[i].text == "any") {
        goal.orientations = 15;
        ++i;
      }
      std::int32_t degrees = 0;
      while (i < tokens.size() && !tokens[i].quoted && ParseInt(tokens[i].text, degrees)) {
        if (degrees != 0 && degrees != 90 && degrees != 180 && degrees != 270)
          return Fail(_line, element, "\"turns\" takes 0, 90, 180, 270 or \"any\"");
        // One bit per quarter turn: 0 and 180 set bits 0 and 2, which makes 5. "any" stands for
        // all four bits, 15.
        goal.orientations |= 1 << (degrees / 90);
        ++i;
      }
      // "turns" with no angle after it would leave a goal that accepts no turn at all.
      if (goal.orientations == 0)
        return Fail(_line, element, "\"turns\" takes 0, 90, 180, 270 or \"any\"");
    } else {
      return Fail(_line, element, fmt::format("unknown word {}", QuoteText(token.text)));
    }
  }
  // Tested after the loop, so "for", "on" and "turns" may come in any order.
  if (goal.block.empty()) return Fail(_line, element, "needs \"for BLOCK\"");
  if (goal.cells.empty()) return Fail(_line, element, "needs \"on X Z\", the cells it covers");
  _out.goals.push_back(std::move(goal));
  return true;
}

bool Reader::ReadTrigger(const std::vector<Token>& tokens) {
  LevelTrigger trigger;
  std::string element;
  if (!Name(tokens, "trigger", trigger.name, element)) return false;
  trigger.line = _line;
  for (std::size_t i = 2; i < tokens.size();) {
    const Token& token = tokens[i];
    if (token.quoted) return Fail(_line, element, "a quoted text has no place in a trigger");
    if (token.text == "on") {
      if (!Word(tokens, i, element, trigger.block)) return false;
    } else if (token.text == "at") {
      if (!Floats(tokens, i, element, trigger.offset, 3)) return false;
    } else if (token.text == "size") {
      if (!Floats(tokens, i, element, &trigger.size, 1)) return false;
      // Zero and negative sizes pass ParseFloat, so they have to be refused here, before the
      // builder makes a box of them.
      if (trigger.size <= 0 || trigger.size > 16)
        return Fail(_line, element, "\"size\" is above 0 and at most 16");
    } else {
      return Fail(_line, element, fmt::format("unknown word {}", QuoteText(token.text)));
    }
  }
  if (trigger.block.empty()) return Fail(_line, element, "needs \"on BLOCK\", its carrier");
  // The name only has to be unique on its carrier: two blocks may each have a trigger called
  // Front. This is why the test waits until the carrier is known.
  for (const LevelTrigger& other : _out.triggers)
    if (other.name == trigger.name && other.block == trigger.block)
      return Fail(_line, element,
                  fmt::format("given twice on block \"{}\"", ShowText(trigger.block)));
  _out.triggers.push_back(std::move(trigger));
  return true;
}

bool Reader::ReadObstacle(const std::vector<Token>& tokens) {
  LevelObstacle obstacle;
  std::string element;
  if (!Name(tokens, "obstacle", obstacle.name, element)) return false;
  obstacle.line = _line;
  for (const LevelObstacle& other : _out.obstacles)
    if (other.name == obstacle.name) return Fail(_line, element, "given twice");
  bool placed = false;
  for (std::size_t i = 2; i < tokens.size();) {
    const Token& token = tokens[i];
    std::int32_t v[2] = {0, 0};
    if (token.quoted) return Fail(_line, element, "a quoted text has no place in an obstacle");
    if (token.text == "at") {
      if (!Ints(tokens, i, element, v, 2)) return false;
      // Only the cell is stored. Its height comes from the board, which may not have been read
      // yet, so CheckAll fills it in.
      obstacle.at = {v[0], v[1]};
      placed = true;
    } else if (token.text == "colour" || token.text == "color") {
      if (!Word(tokens, i, element, obstacle.color)) return false;
    } else {
      return Fail(_line, element, fmt::format("unknown word {}", QuoteText(token.text)));
    }
  }
  if (!placed) return Fail(_line, element, "needs \"at X Z\", the cell it stands on");
  _out.obstacles.push_back(std::move(obstacle));
  return true;
}

bool Reader::ReadDecoration(const std::vector<Token>& tokens) {
  LevelDecoration decoration;
  std::string element;
  if (!Name(tokens, "decoration", decoration.name, element)) return false;
  decoration.line = _line;
  for (const LevelDecoration& other : _out.decorations)
    if (other.name == decoration.name) return Fail(_line, element, "given twice");
  bool placed = false;
  for (std::size_t i = 2; i < tokens.size();) {
    const Token& token = tokens[i];
    if (token.quoted) return Fail(_line, element, "a quoted text has no place in a decoration");
    if (token.text == "mesh") {
      if (!Word(tokens, i, element, decoration.mesh)) return false;
    } else if (token.text == "at") {
      // Three free coordinates, not a cell: CheckAll looks only at a decoration's colour, so it
      // may stand beside the board or between cells.
      if (!Floats(tokens, i, element, decoration.position, 3)) return false;
      placed = true;
    } else if (token.text == "scale") {
      if (!Floats(tokens, i, element, decoration.scale, 3)) return false;
    } else if (token.text == "turn") {
      if (!Floats(tokens, i, element, &decoration.turn, 1)) return false;
    } else if (token.text == "colour" || token.text == "color") {
      if (!Word(tokens, i, element, decoration.color)) return false;
    } else {
      return Fail(_line, element, fmt::format("unknown word {}", QuoteText(token.text)));
    }
  }
  if (decoration.mesh.empty()) return Fail(_line, element, "needs \"mesh NAME\"");
  if (!placed) return Fail(_line, element, "needs \"at X Y Z\"");
  _out.decorations.push_back(std::move(decoration));
  return true;
}

bool Reader::ReadTutorial(const std::vector<Token>& tokens) {
  std::string element = fmt::format("tutorial line {}", _out.tutorial.size() + 1);
  // A bare word is refused even when it is alone, so a tutorial line always shows where its text
  // begins and ends.
  if (tokens.size() != 2 || !tokens[1].quoted)
    return Fail(_line, element, "needs one text in double quotes");
  if (tokens[1].text.empty()) return Fail(_line, element, "is empty");
  // Lines are kept in the order written, which is the order the builder puts them into the
  // tutorial file.
  _out.tutorial.push_back(tokens[1].text);
  return true;
}

bool Reader::ReadCamera(const std::vector<Token>& tokens) {
  // The stored line number doubles as the mark that a camera line was read: lines count from 1, so
  // 0 means none yet.
  if (_out.camera.line != 0)
    return Fail(_line, "camera", fmt::format("given twice (first on line {})", _out.camera.line));
  LevelCamera& camera = _out.camera;
  camera.line = _line;
  // Starts at 1, since the camera has no name after its keyword.
  for (std::size_t i = 1; i < tokens.size();) {
    const Token& token = tokens[i];
    if (token.quoted) return Fail(_line, "camera", "a quoted text has no place in the camera");
    if (token.text == "yaw") {
      if (!Floats(tokens, i, "camera", &camera.yaw, 1)) return false;
    } else if (token.text == "pitch") {
      if (!Floats(tokens, i, "camera", &camera.pitch, 1)) return false;
    } else if (token.text == "fov") {
      if (!Floats(tokens, i, "camera", &camera.fieldOfView, 1)) return false;
    } else if (token.text == "yaw-range") {
      float range[2] = {0, 0};
      if (!Floats(tokens, i, "camera", range, 2)) return false;
      // The range is only stored here and checked after the loop, because "yaw" may be written
      // before or after the "yaw-range" it must lie in.
      camera.yawMin = range[0];
      camera.yawMax = range[1];
    } else {
      return Fail(_line, "camera", fmt::format("unknown word {}", QuoteText(token.text)));
    }
  }
  // The level tunes its yaw range by pulling both sides of 90-270 in alike.
  if (!(camera.yawMin >= 90 && camera.yawMin < camera.yawMax && camera.yawMax <= 270) ||
      camera.yawMin + camera.yawMax != 360) {
    return Fail(
        _line, "camera",
        "\"yaw-range\" lies within 90 to 270 and is centred on 180 (105 255, 120 240, ...)");
  }
  // Applies to values that were not written as well: a line that only narrows the range must still
  // leave the yaw it starts with inside.
  if (camera.yaw < camera.yawMin || camera.yaw > camera.yawMax)
    return Fail(_line, "camera",
                fmt::format("\"yaw\" {} lies outside the yaw range {} to {}", camera.yaw,
                            camera.yawMin, camera.yawMax));
  if (camera.pitch < kPitchMin || camera.pitch > kPitchMax)
    return Fail(
        _line, "camera",
        fmt::format("\"pitch\" {} lies outside {} to {}", camera.pitch, kPitchMin, kPitchMax));
  if (camera.fieldOfView < 10 || camera.fieldOfView > 120)
    return Fail(_line, "camera", "\"fov\" lies within 10 to 120 degrees");
  return true;
}

bool Reader::ReadMusic(const std::vector<Token>& tokens) {
  // A bare word is never empty, so a clip that is set shows that a music line was read before.
  if (!_out.music.empty()) return Fail(_line, "music", "given twice");
  if (tokens.size() < 2 || tokens[1].quoted) return Fail(_line, "music", "needs a clip path");
  std::string why;
  if (!Assets::CheckPath(tokens[1].text, why)) return Fail(_line, "music", why);
  _out.music = tokens[1].text;
  for (std::size_t i = 2; i < tokens.size();) {
    if (tokens[i].text != "volume" || tokens[i].quoted)
      return Fail(_line, "music", fmt::format("unknown word {}", QuoteText(tokens[i].text)));
    if (!Floats(tokens, i, "music", &_out.musicVolume, 1)) return false;
    if (_out.musicVolume < 0 || _out.musicVolume > 1)
      return Fail(_line, "music", "\"volume\" lies within 0 to 1");
  }
  return true;
}

bool Reader::ReadStage(const std::vector<Token>& tokens) {
  LevelStage stage;
  stage.line = _line;
  std::string element = fmt::format("stage {}", _out.solution.size() + 1);
  // The keyword and a pair for each move make an odd count: "stage Crate +x Crate turn" has 5
  // tokens. An even count means that a name or a move is missing.
  if (tokens.size() < 3 || tokens.size() % 2 == 0)
    return Fail(_line, element, "lists moves: a block's name, then +x, -x, +z, -z or turn");
  for (std::size_t i = 1; i + 1 < tokens.size(); i += 2) {
    LevelMove move;
    move.block = tokens[i].text;
    const std::string& what = tokens[i + 1].text;
    // The four directions set only an offset of one cell and leave the kind as LevelMove starts
    // with it; "turn" alone changes the kind.
    if (what == "+x") {
      move.dx = 1;
    } else if (what == "-x") {
      move.dx = -1;
    } else if (what == "+z") {
      move.dz = 1;
    } else if (what == "-z") {
      move.dz = -1;
    } else if (what == "turn") {
      move.kind = LevelMoveKind::Turn;
    } else {
      return Fail(_line, element,
                  fmt::format("unknown move {} of {} (+x, -x, +z, -z or turn)", QuoteText(what),
                              QuoteText(move.block)));
    }
    if (stage.moves.size() >= 1000) return Fail(_line, element, "more than 1000 moves");
    stage.moves.push_back(std::move(move));
  }
  // Stages keep the order of the file, which matters: BuildLevel plays them one after the other
  // from the same state.
  _out.solution.push_back(std::move(stage));
  return true;
}

bool Reader::CheckColor(std::int32_t line, std::string_view element, const std::string& color) {
  // No colour at all passes; only a name that the palette does not have fails.
  if (color.empty() || _out.FindColor(color)) return true;
  return Fail(line, element, fmt::format("no palette colour {}", QuoteText(color)));
}

bool Reader::CommonHeight(const std::vector<LevelCell>& cells, std::int32_t line,
                          std::string_view element, std::string_view what, std::int32_t& height) {
  // -1 stands for no height seen yet and cannot be mistaken for one, because a cell without a
  // height fails below. An empty list would pass and leave -1, but a block has its root and
  // ReadGoal demands a cell.
  height = -1;
  for (const LevelCell& cell : cells) {
    std::int32_t h = _out.HeightAt(cell);
    if (h < 0)
      return Fail(line, element,
                  fmt::format("{} cell {} {} is not on the board", what, cell.x, cell.z));
    // Each cell is compared with the ones before it: heights 1, 1 and 2 fail at the third cell,
    // and the message names 1 and 2.
    if (height >= 0 && h != height)
      return Fail(line, element,
                  fmt::format("{} cells stand at heights {} and {}; all must be at one height",
                              what, height, h));
    height = h;
  }
  return true;
}

bool Reader::CheckBlock(LevelBlock& block, std::set<std::int32_t>& taken) {
  std::string element = fmt::format("block \"{}\"", block.name);
  if (!CheckColor(block.line, element, block.color)) return false;
  // The cells are taken after the turn. A block at (2, 3) with a part at (0, 1) and one quarter
  // turn covers (2, 3) and (3, 3).
  std::vector<LevelCell> cells = LevelPartCells(block, block.at, block.turns);
  // Also fills in the block's height for the builder. It has to come before the loop below, as
  // OffsetKey needs cells that lie on the board.
  if (!CommonHeight(cells, block.line, element, "its", block.height)) return false;
  for (const LevelCell& cell : cells) {
    // Obstacles and earlier blocks are in the set already, so of two blocks that overlap the one
    // further down the file is reported.
    if (!taken.insert(OffsetKey(cell)).second)
      return Fail(
          block.line, element,
          fmt::format("cell {} {} is taken by another block or an obstacle", cell.x, cell.z));
  }
  return true;
}

bool Reader::CheckGoal(LevelGoal& goal) {
  std::string element = fmt::format("goal \"{}\"", goal.name);
  const LevelBlock* block = _out.FindBlock(goal.block);
  if (!block) return Fail(goal.line, element, fmt::format("no block {}", QuoteText(goal.block)));
  // Sets the goal's height, from which the builder places it. A goal may not reach over a step in
  // the board.
  if (!CommonHeight(goal.cells, goal.line, element, "its", goal.height)) return false;
  // Only obstacles are looked for: a block may stand on a goal's cells at the start.
  for (const LevelObstacle& obstacle : _out.obstacles) {
    if (std::find(goal.cells.begin(), goal.cells.end(), obstacle.at) != goal.cells.end())
      return Fail(goal.line, element,
                  fmt::format("cell {} {} holds obstacle \"{}\"", obstacle.at.x, obstacle.at.z,
                              obstacle.name));
  }
  // The goal's cells must be the block's shape at some accepted turn, wherever it stands.
  auto sorted = [](std::vector<LevelCell> cells) {
    // By z and then x, so that equal shapes list their cells in the same order and can be compared
    // one by one.
    std::sort(cells.begin(), cells.end(),
              [](LevelCell a, LevelCell b) { return a.z != b.z ? a.z < b.z : a.x < b.x; });
    return cells;
  };
  std::vector<LevelCell> wanted = sorted(goal.cells);
  // In the sorted list equal cells are neighbours, so comparing each with the one before finds
  // every repeat.
  for (std::size_t i = 1; i < wanted.size(); ++i)
    if (wanted[i] == wanted[i - 1])
      return Fail(goal.line, element,
                  fmt::format("cell {} {} given twice", wanted[i].x, wanted[i].z));
  for (std::int32_t turns = 0; turns < 4; ++turns) {
    if (!(goal.orientations & (1 << turns))) continue;
    std::vector<LevelCell> shape = sorted(LevelPartCells(*block, {0, 0}, turns));
    // A shape with another number of cells cannot match, and the comparison below would read past
    // the shorter list.
    if (shape.size() != wanted.size()) continue;
    // Moves the shape's first cell onto the first wanted one; a shift keeps the sorted order, so
    // the rest must then agree too. Take cells (2, 1), (3, 1) and parts (0, 0), (0, 1). At turn 0
    // the shift is (2, 1) and the second part lands on (2, 2), no fit. At turn 1 the parts are (0,
    // 0), (1, 0), and the second lands on (3, 1), a fit.
    LevelCell shift{wanted[0].x - shape[0].x, wanted[0].z - shape[0].z};
    bool fits = true;
    for (std::size_t i = 0; i < shape.size(); ++i)
      fits = fits && shape[i].x + shift.x == wanted[i].x && shape[i].z + shift.z == wanted[i].z;
    if (fits) return true;
  }
  return Fail(goal.line, element,
              fmt::format("block \"{}\" ({} part{}) cannot cover its cells at any turn it accepts",
                          block->name, block->parts.size(), block->parts.size() == 1 ? "" : "s"));
}

// Gives each block without an emblem one, in the order of the file, so that the same file always
// gets the same shapes. Partners end up with one shared emblem.
bool Reader::ResolveEmblems() {
  auto partnerOf = [this](const std::string& name) -> LevelBlock* {
    for (const LevelLink& link : _out.links) {
      const std::string* other = link.blockA == name   ? &link.blockB
                                 : link.blockB == name ? &link.blockA
                                                       : nullptr;
      if (other) {
        for (LevelBlock& block : _out.blocks)
          if (block.name == *other) return &block;
      }
    }
    return nullptr;
  };
  for (const LevelLink& link : _out.links) {
    // Both pointers are used without a test: CheckAll has found both blocks of each link before it
    // calls this.
    const LevelBlock* a = _out.FindBlock(link.blockA);
    const LevelBlock* b = _out.FindBlock(link.blockB);
    if (!a->emblem.empty() && !b->emblem.empty() && a->emblem != b->emblem)
      return Fail(link.line, "link",
                  fmt::format("blocks \"{}\" (emblem \"{}\") and \"{}\" (emblem \"{}\") are "
                              "partners; partners share one emblem",
                              a->name, a->emblem, b->name, b->emblem));
  }
  // Collected from all blocks before any shape is handed out, so a block does not get one that a
  // later block has in writing.
  std::set<std::string> used;
  for (const LevelBlock& block : _out.blocks)
    if (!block.emblem.empty()) used.insert(block.emblem);
  // The drawn shapes in the table's order: everything after "none".
  const std::span<const EmblemEntry> shapes = EmblemTable().subspan(1);
  std::size_t next = 0;
  for (LevelBlock& block : _out.blocks) {
    // A written "none" is not empty, so such a block keeps it and stays without a shape.
    if (!block.emblem.empty()) continue;
    // When neither partner has an emblem, the first in the file takes a new shape below, and the
    // second finds it here and copies it.
    if (const LevelBlock* partner = partnerOf(block.name); partner && !partner->emblem.empty()) {
      block.emblem = partner->emblem;
      continue;
    }
    // The next shape nobody has; once all are taken, the next in turn.
    std::size_t pick = next;
    // Say there are three shapes and a block has the second in writing. The first block without
    // one gets shape 1. The next starts at shape 2, finds it used and gets shape 3. For a third
    // all are used, so `pick` stays at `next`, which is 3, and the remainder below brings it back
    // to shape 1.
    for (std::size_t tried = 0; tried < shapes.size(); ++tried) {
      const std::size_t at = (next + tried) % shapes.size();
      if (!used.count(std::string(shapes[at].name))) {
        pick = at;
        break;
      }
    }
    block.emblem = shapes[pick % shapes.size()].name;
    used.insert(block.emblem);
    next = pick + 1;
  }
  return true;
}

// Tests only what a block's own flags rule out. Whether a move can be made where the blocks stand
// at that moment shows when BuildLevel plays the stage.
bool Reader::CheckStage(const LevelStage& stage, std::size_t index) {
  std::string element = fmt::format("stage {}", index + 1);
  for (const LevelMove& move : stage.moves) {
    const LevelBlock* block = _out.FindBlock(move.block);
    if (!block) return Fail(stage.line, element, fmt::format("no block {}", QuoteText(move.block)));
    if (move.kind == LevelMoveKind::Turn && !block->canRotate)
      return Fail(stage.line, element, fmt::format("block \"{}\" is \"noturn\"", block->name));
    // A fixed block can still change its place when another pushes it, so only a move of its own
    // is refused.
    if (move.kind == LevelMoveKind::Drag && !block->canMove)
      return Fail(stage.line, element,
                  fmt::format("block \"{}\" is \"fixed\": it is only pushed", block->name));
  }
  return true;
}

// The order of the steps matters. The grid comes first, because each height is read from it.
// Obstacles go before blocks so that a shared cell is reported at the block, and links are checked
// before ResolveEmblems relies on them.
bool Reader::CheckAll() {
  // A missing element has no line of its own, so it is reported at the file's last line.
  const std::int32_t last = _line;
  if (!_chapterSeen) return Fail(last, "", "no \"chapter\" line");
  if (!_levelSeen) return Fail(last, "", "no \"level\" line");
  if (!_boardSeen) return Fail(last, "", "no \"board\"");
  _out.depth = static_cast<std::int32_t>(_rows.size());
  for (const std::string& row : _rows)
    _out.width = std::max(_out.width, static_cast<std::int32_t>(row.size()));
  // The width is that of the longest row, and shorter rows keep the -1 filled in here. Rows "000"
  // and "0" give a width of 3 and the heights 0 0 0, 0 -1 -1.
  _out.heights.assign(static_cast<std::size_t>(_out.width * _out.depth), -1);
  bool anyCell = false;
  for (std::int32_t z = 0; z < _out.depth; ++z) {
    const std::string& row = _rows[static_cast<std::size_t>(z)];
    for (std::size_t x = 0; x < row.size(); ++x) {
      if (row[x] == '.') continue;
      // The grid is stored row by row, as HeightAt reads it. ReadBoardRow lets only digits and
      // dots through, so this difference lies within 0 to 9.
      _out.heights[static_cast<std::size_t>(z * _out.width) + x] = row[x] - '0';
      anyCell = true;
    }
  }
  if (!anyCell) return Fail(_boardLine, "board", "has no cell");

  // Shared by obstacles and blocks, so a cell can be held only once across both.
  std::set<std::int32_t> taken;
  for (LevelObstacle& obstacle : _out.obstacles) {
    std::string element = fmt::format("obstacle \"{}\"", obstacle.name);
    if (!CheckColor(obstacle.line, element, obstacle.color)) return false;
    obstacle.height = _out.HeightAt(obstacle.at);
    if (obstacle.height < 0)
      return Fail(obstacle.line, element,
                  fmt::format("cell {} {} is not on the board", obstacle.at.x, obstacle.at.z));
    if (!taken.insert(OffsetKey(obstacle.at)).second)
      return Fail(obstacle.line, element, "its cell holds another obstacle");
  }
  for (LevelBlock& block : _out.blocks)
    if (!CheckBlock(block, taken)) return false;
  // Gathers the names from all links; a name that is in it already belongs to a second link.
  std::set<std::string> linked;
  for (const LevelLink& link : _out.links) {
    if (link.blockA == link.blockB)
      return Fail(link.line, "link",
                  fmt::format("block {} cannot be its own partner", QuoteText(link.blockA)));
    for (const std::string* name : {&link.blockA, &link.blockB}) {
      if (!_out.FindBlock(*name))
        return Fail(link.line, "link", fmt::format("no block {}", QuoteText(*name)));
      if (!linked.insert(*name).second)
        return Fail(link.line, "link",
                    fmt::format("block \"{}\" is linked already; a block has one partner", *name));
    }
  }
  if (!ResolveEmblems()) return false;
  // Goals come after the blocks' own checks, since each is compared with the shape of its block.
  for (LevelGoal& goal : _out.goals)
    if (!CheckGoal(goal)) return false;
  for (const LevelTrigger& trigger : _out.triggers) {
    if (!_out.FindBlock(trigger.block))
      return Fail(trigger.line, fmt::format("trigger \"{}\"", trigger.name),
                  fmt::format("no block {}", QuoteText(trigger.block)));
  }
  for (const LevelDecoration& decoration : _out.decorations) {
    if (!CheckColor(decoration.line, fmt::format("decoration \"{}\"", decoration.name),
                    decoration.color))
      return false;
  }
  for (std::size_t i = 0; i < _out.solution.size(); ++i)
    if (!CheckStage(_out.solution[i], i)) return false;
  return true;
}

}  // namespace

// Chapter 1, level 12 gives "Level0112". The builder names the scene and the tutorial after it and
// demands it as the level file's name.
std::string LevelFile::Identifier() const { return fmt::format("Level{:02}{:02}", chapter, level); }

std::int32_t LevelFile::HeightAt(LevelCell cell) const {
  // Off the board and a gap in it both give -1, so callers need a single test. Both sides are
  // checked, because x -1 in row 1 would otherwise read the last cell of row 0.
  if (cell.x < 0 || cell.z < 0 || cell.x >= width || cell.z >= depth) return -1;
  // With a width of 5, the cell at x 3, z 2 is entry 13.
  return heights[static_cast<std::size_t>(cell.z * width + cell.x)];
}

// The pointer goes into `blocks` and must not be kept while blocks are still being added, since
// the vector may move them. Null when no block has the name.
const LevelBlock* LevelFile::FindBlock(std::string_view name) const {
  for (const LevelBlock& block : blocks)
    if (block.name == name) return &block;
  return nullptr;
}

// Null is an ordinary answer: ReadPalette takes it to mean that the name is free, and the builder
// to mean that there is no colour to set.
const LevelPaletteEntry* LevelFile::FindColor(std::string_view name) const {
  for (const LevelPaletteEntry& entry : palette)
    if (entry.name == name) return &entry;
  return nullptr;
}

// The cells come in the order of the parts, root first, and may lie off the board; callers check
// that.
std::vector<LevelCell> LevelPartCells(const LevelBlock& block, LevelCell at, std::int32_t turns) {
  std::vector<LevelCell> cells;
  cells.reserve(block.parts.size());
  for (LevelCell part : block.parts) {
    // Each quarter turn takes (x, z) to (z, -x), so (0, 1) goes to (1, 0), (0, -1) and (-1, 0) in
    // turn. The mask makes 4 count as 0. `part` is a copy, so the block itself keeps its unturned
    // shape.
    for (std::int32_t k = 0; k < (turns & 3); ++k) part = {part.z, -part.x};
    cells.push_back({at.x + part.x, at.z + part.z});
  }
  return cells;
}

// Works on text already in memory. `file` is not opened; it is kept in the result and named in
// messages.
bool ReadLevelText(std::string_view file, std::string_view text, LevelFile& out,
                   std::string& error) {
  Reader reader(file, out, error);
  return reader.Read(text);
}

bool LoadLevelFile(Assets& assets, const std::string& path, LevelFile& out, std::string& error) {
  std::shared_ptr<const TextAsset> asset = assets.Load<TextAsset>(path, error);
  if (!asset) return false;
  // The "content/" in front is only for the name shown in messages; the load above takes the path
  // without it.
  return ReadLevelText("content/" + path, asset->Text(), out, error);
}

}  // namespace tovel
