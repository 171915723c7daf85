#include "levels/Solver.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <utility>

namespace tovel::levels {

namespace {

constexpr int kMaxBlocks = 32;   // blocks are bits of the hidden-block sets
constexpr int kMaxVolumes = 32;  // and so are volumes' carriers, one state word each
// A state is one word per block, then one per volume (the blocks inside it), then one per
// carrier (the blocks its volumes hid): at most this many.
constexpr int kMaxWords = kMaxBlocks + 2 * kMaxVolumes;
// Overlap margins of the game's boxes, in cells: a unit cube and a 0.9 volume overlap below
// 0.95 apart; a 0.2 marker and a 0.5 goal volume below 0.35 apart (0.7 in half units).
constexpr double kVolumeReach = 0.95;
constexpr double kGoalReach2 = 0.7;

// A block's word: x, y, z biased into 10 bits each, the quarter turns in the top two. Blocks
// start within 100 cells of the origin and a push moves one cell from a cube at most 16 cells
// from a root on the board, so positions stay far inside the bias.
constexpr int kBias = 512;
constexpr int kNoFloor = std::numeric_limits<int>::min();

std::uint32_t BlockWord(Cell c, int turns) {
  return static_cast<std::uint32_t>(c.x + kBias) | static_cast<std::uint32_t>(c.y + kBias) << 10 |
         static_cast<std::uint32_t>(c.z + kBias) << 20 | static_cast<std::uint32_t>(turns) << 30;
}
Cell PosOf(std::uint32_t w) {
  return {static_cast<int>(w & 1023) - kBias, static_cast<int>((w >> 10) & 1023) - kBias,
          static_cast<int>((w >> 20) & 1023) - kBias};
}
int TurnsOf(std::uint32_t w) { return static_cast<int>(w >> 30); }

struct Direction {
  int dx;
  int dz;
};

Direction DirectionOf(MoveKind kind) {
  switch (kind) {
    case MoveKind::PlusX:
      return {1, 0};
    case MoveKind::MinusX:
      return {-1, 0};
    case MoveKind::PlusZ:
      return {0, 1};
    case MoveKind::MinusZ:
      return {0, -1};
    case MoveKind::Turn:
      break;
  }
  return {0, 0};
}

// The interval of t in [0, 1] where |p0 + t v| < reach, as (lo, hi); empty when lo >= hi.
std::pair<double, double> Inside(double p0, double v, double reach) {
  if (v == 0) return std::abs(p0) < reach ? std::pair{0.0, 1.0} : std::pair{1.0, 0.0};
  double a = (-reach - p0) / v;
  double b = (reach - p0) / v;
  if (a > b) std::swap(a, b);
  return {std::max(a, 0.0), std::min(b, 1.0)};
}

double Length(Cell d) { return std::sqrt(double(d.x * d.x + d.y * d.y + d.z * d.z)); }

// The floor's height per column over the floors' bounding box.
class FloorGrid {
 public:
  explicit FloorGrid(const std::vector<Floor>& floors) {
    if (floors.empty()) return;
    int x1 = floors[0].x, z1 = floors[0].z;
    _x0 = x1;
    _z0 = z1;
    for (const Floor& f : floors) {
      _x0 = std::min(_x0, f.x);
      _z0 = std::min(_z0, f.z);
      x1 = std::max(x1, f.x);
      z1 = std::max(z1, f.z);
    }
    _w = x1 - _x0 + 1;
    _d = z1 - _z0 + 1;
    _y.assign(static_cast<std::size_t>(_w * _d), kNoFloor);
    for (const Floor& f : floors) {
      int& y = _y[static_cast<std::size_t>((f.z - _z0) * _w + (f.x - _x0))];
      y = std::max(y, f.y);  // the drag finds the highest
    }
  }
  int At(int x, int z) const {
    x -= _x0;
    z -= _z0;
    if (x < 0 || z < 0 || x >= _w || z >= _d) return kNoFloor;
    return _y[static_cast<std::size_t>(z * _w + x)];
  }

 private:
  int _x0 = 0, _z0 = 0, _w = 0, _d = 0;
  std::vector<int> _y;
};

// The obstacles as a bit per cell over their bounding box.
class CellSet {
 public:
  explicit CellSet(const std::vector<Cell>& cells) {
    if (cells.empty()) return;
    _lo = _hi = cells[0];
    for (const Cell& c : cells) {
      _lo = {std::min(_lo.x, c.x), std::min(_lo.y, c.y), std::min(_lo.z, c.z)};
      _hi = {std::max(_hi.x, c.x), std::max(_hi.y, c.y), std::max(_hi.z, c.z)};
    }
    _size = _hi - _lo + Cell{1, 1, 1};
    _bits.assign(static_cast<std::size_t>(_size.x * _size.y * _size.z), 0);
    for (const Cell& c : cells) _bits[Index(c)] = 1;
  }
  bool Has(Cell c) const {
    if (_bits.empty() || c.x < _lo.x || c.y < _lo.y || c.z < _lo.z || c.x > _hi.x || c.y > _hi.y ||
        c.z > _hi.z)
      return false;
    return _bits[Index(c)] != 0;
  }

 private:
  std::size_t Index(Cell c) const {
    const Cell r = c - _lo;
    return static_cast<std::size_t>((r.y * _size.z + r.z) * _size.x + r.x);
  }
  Cell _lo, _hi, _size;
  std::vector<std::uint8_t> _bits;
};

using Word = std::uint32_t;

// The level's rules over one puzzle, with its lookups built once. A state is an array of
// Words() words (see kMaxWords), so the search copies and compares plain integers.
class Rules {
 public:
  explicit Rules(const Puzzle& puzzle)
      : _p(puzzle),
        _nb(static_cast<int>(puzzle.blocks.size())),
        _nv(static_cast<int>(puzzle.invisibles.size())),
        _floor(puzzle.floors),
        _obstacles(puzzle.obstacles) {
    _valid = _nb <= kMaxBlocks && _nv <= kMaxVolumes;
    if (!_valid) return;
    _partner.assign(static_cast<std::size_t>(_nb), -1);
    _kind.assign(static_cast<std::size_t>(_nb), 1);
    for (const Link& l : puzzle.links) {
      _partner[l.a] = l.b;
      _kind[l.a] = static_cast<int>(l.kind);
      _partner[l.b] = l.a;
      _kind[l.b] = static_cast<int>(l.kind);
    }
    _volumesOf.assign(static_cast<std::size_t>(_nb), {});
    for (int v = 0; v < _nv; ++v) _volumesOf[puzzle.invisibles[v].block].push_back(v);
    _carrierWord.assign(static_cast<std::size_t>(_nb), -1);
    int carriers = 0;
    for (int b = 0; b < _nb; ++b)
      if (!_volumesOf[b].empty()) _carrierWord[b] = _nb + _nv + carriers++;
    _words = _nb + _nv + carriers;
    _cubes.resize(static_cast<std::size_t>(_nb) * 4);
    _marker2.resize(static_cast<std::size_t>(_nb) * 4);
    _lower.assign(static_cast<std::size_t>(_nb), 0);
    for (int b = 0; b < _nb; ++b) {
      const PuzzleBlock& block = puzzle.blocks[b];
      for (int t = 0; t < 4; ++t) {
        for (const Cell& c : block.cubes) _cubes[b * 4 + t].push_back(Turned(c, t));
        _marker2[b * 4 + t] = Turned(block.marker2, t);
      }
      for (int j = 0; j < _nb; ++j)
        if (puzzle.blocks[j].zOrder < block.zOrder) _lower[b] |= 1u << j;
    }
    for (const Invisible& inv : puzzle.invisibles) {
      std::array<Cell, 4> turned;
      for (int t = 0; t < 4; ++t) turned[t] = Turned(inv.offset, t);
      _volumeOffset.push_back(turned);
    }
  }

  bool Valid() const { return _valid; }
  int Words() const { return _words; }

  void Start(Word* s) const {
    for (int b = 0; b < _nb; ++b)
      s[b] = BlockWord(_p.blocks[b].start, ((_p.blocks[b].turns % 4) + 4) % 4);
    for (int k = _nb; k < _words; ++k) s[k] = 0;
    // The level's first physics step takes in what stands inside the unturned volumes.
    for (int v = 0; v < _nv; ++v) {
      if (!Unturned(s, v)) continue;
      const int c = _p.invisibles[v].block;
      const Cell at = VolumeCell(s, v);
      for (int j = 0; j < _nb; ++j) {
        if (j == c) continue;
        const Cell p = PosOf(s[j]);
        for (const Cell& cube : Cubes(s, j)) {
          if (!(p + cube == at)) continue;
          s[_nb + v] |= 1u << j;
          s[_carrierWord[c]] |= 1u << j;
        }
      }
    }
  }

  void Pack(const PuzzleState& state, Word* s) const {
    for (int b = 0; b < _nb; ++b) s[b] = BlockWord(state.pos[b], state.turns[b] & 3);
    for (int v = 0; v < _nv; ++v) s[_nb + v] = state.volume[v];
    for (int b = 0; b < _nb; ++b)
      if (_carrierWord[b] >= 0) s[_carrierWord[b]] = state.carrier[b];
  }

  PuzzleState Unpack(const Word* s) const {
    PuzzleState state;
    for (int b = 0; b < _nb; ++b) {
      state.pos.push_back(PosOf(s[b]));
      state.turns.push_back(TurnsOf(s[b]));
    }
    for (int v = 0; v < _nv; ++v) state.volume.push_back(s[_nb + v]);
    state.carrier.assign(static_cast<std::size_t>(_nb), 0);
    for (int b = 0; b < _nb; ++b)
      if (_carrierWord[b] >= 0) state.carrier[b] = s[_carrierWord[b]];
    return state;
  }

  // `markerFrom`: the state whose orientations the markers stand at, which lag behind the count
  // in a turn.
  bool GoalHolds(const Word* s, int g, const Word* markerFrom) const {
    const Goal& goal = _p.goals[g];
    const int b = goal.block;
    if (!(goal.turns & (1u << TurnsOf(s[b])))) return false;
    const Cell m = Marker2(PosOf(s[b]), TurnsOf(markerFrom[b]), b);
    if (std::abs(m.x - goal.at2.x) >= kGoalReach2 || std::abs(m.y - goal.at2.y) >= kGoalReach2 ||
        std::abs(m.z - goal.at2.z) >= kGoalReach2)
      return false;
    return ValidInvisible(s, b);
  }

  bool AllHold(const Word* s, const Word* markerFrom) const {
    for (std::size_t g = 0; g < _p.goals.size(); ++g)
      if (!GoalHolds(s, static_cast<int>(g), markerFrom)) return false;
    return !_p.goals.empty();
  }

  MoveOutcome Apply(Word* s, Move move) const {
    Word before[kMaxWords];
    std::copy_n(s, _words, before);
    MoveOutcome out;
    if (move.kind == MoveKind::Turn) {
      out.accepted = Turn(s, move.block, 1, false);
    } else {
      const Direction d = DirectionOf(move.kind);
      out.accepted = Drag(s, before, move.block, d.dx, d.dz, false);
    }
    if (!out.accepted) return out;
    if (move.kind == MoveKind::Turn) {
      TurnEvents(before, s, out);
      // The new orientation counts at once, while the markers are still where they were.
      out.complete = AllHold(s, before) || AllHold(s, s);
    } else {
      SlideEvents(before, s, out);
      out.complete = AllHold(s, s) || CompleteDuringSlide(before, s, out);
    }
    return out;
  }

 private:
  const Puzzle& _p;
  int _nb;
  int _nv;
  bool _valid = false;
  int _words = 0;
  FloorGrid _floor;
  CellSet _obstacles;
  std::vector<int> _partner;
  std::vector<int> _kind;
  std::vector<std::vector<int>> _volumesOf;
  std::vector<int> _carrierWord;                   // per block: its carrier word, or -1
  std::vector<std::vector<Cell>> _cubes;           // per block and turn: the cubes' offsets
  std::vector<Cell> _marker2;                      // per block and turn
  std::vector<std::uint32_t> _lower;               // per block: the blocks of a lower z-order
  std::vector<std::array<Cell, 4>> _volumeOffset;  // per volume and carrier turn

  const std::vector<Cell>& Cubes(const Word* s, int b) const {
    return _cubes[b * 4 + TurnsOf(s[b])];
  }

  Cell Marker2(Cell root, int turns, int b) const {
    const Cell m = _marker2[b * 4 + turns];
    return {2 * root.x + m.x, 2 * root.y + m.y, 2 * root.z + m.z};
  }

  bool Unturned(const Word* s, int v) const {
    const Invisible& inv = _p.invisibles[v];
    return (((TurnsOf(s[inv.block]) + inv.turns) % 4) + 4) % 4 == 0;
  }

  Cell VolumeCell(const Word* s, int v) const {
    const int c = _p.invisibles[v].block;
    return PosOf(s[c]) + _volumeOffset[v][TurnsOf(s[c])];
  }

  bool ValidInvisible(const Word* s, int b) const {
    if (_carrierWord[b] < 0) return true;
    const std::uint32_t hidden = s[_carrierWord[b]];
    return hidden && !(hidden & _lower[b]);
  }

  // -2 an obstacle, -1 free, else the block standing there (not `except`).
  int Occupant(const Word* s, Cell c, int except) const {
    if (_obstacles.Has(c)) return -2;
    for (int j = 0; j < _nb; ++j) {
      if (j == except) continue;
      const Cell p = PosOf(s[j]);
      for (const Cell& cube : Cubes(s, j))
        if (p + cube == c) return j;
    }
    return -1;
  }

  bool CanPushed(const Word* s, int j, int dx, int dz) const {
    if (!_p.blocks[j].pushable) return false;
    const Cell to = PosOf(s[j]) + Cell{dx, 0, dz};
    if (_floor.At(to.x, to.z) != to.y) return false;  // it would hang over nothing
    for (const Cell& cube : Cubes(s, j))
      if (Occupant(s, to + cube, j) != -1) return false;
    return true;
  }

  // `before` is where every body stood when the move was asked for: a drag measures its step
  // from there, while it meets the others where they are going (`s`).
  bool Drag(Word* s, const Word* before, int i, int dx, int dz, bool follower) const {
    if (!_p.blocks[i].canMove) return false;
    const Cell from = PosOf(before[i]);
    const int y = _floor.At(from.x + dx, from.z + dz);
    if (y == kNoFloor) return false;
    const Cell to{from.x + dx, y, from.z + dz};
    std::array<int, kMaxBlocks> met;
    int metCount = 0;
    for (const Cell& cube : Cubes(s, i)) {
      const int o = Occupant(s, to + cube, i);
      if (o == -2) return false;
      if (o >= 0 && std::find(met.begin(), met.begin() + metCount, o) == met.begin() + metCount)
        met[metCount++] = o;
    }
    if (follower && metCount > 0) return false;
    const Word was = s[i];
    s[i] = BlockWord(to, TurnsOf(was));
    for (int k = 0; k < metCount; ++k) {
      if (!CanPushed(s, met[k], dx, dz)) {
        s[i] = was;
        return false;
      }
    }
    for (int k = 0; k < metCount; ++k) {
      const int j = met[k];
      s[j] = BlockWord(PosOf(s[j]) + Cell{dx, 0, dz}, TurnsOf(s[j]));
    }
    if (!follower && _partner[i] >= 0)
      Drag(s, before, _partner[i], dx * _kind[i], dz * _kind[i], true);
    return true;
  }

  bool Turn(Word* s, int i, int direction, bool follower) const {
    if (!_p.blocks[i].canTurn) return false;
    const int turned = (((TurnsOf(s[i]) + direction) % 4) + 4) % 4;
    const Cell p = PosOf(s[i]);
    for (const Cell& cube : _cubes[i * 4 + turned])
      if (Occupant(s, p + cube, i) != -1) return false;
    s[i] = BlockWord(p, turned);
    if (!follower && _partner[i] >= 0) Turn(s, _partner[i], _kind[i], true);
    return true;
  }

  struct Event {
    double t;
    bool enter;
    int volume;
    int block;
  };

  // The enter and exit events of the slides from `before` to `s`, applied in order of time.
  // Blocks slide at one speed, so a longer journey (a climb) takes longer.
  void SlideEvents(const Word* before, Word* s, MoveOutcome& out) const {
    if (_nv == 0) return;
    std::vector<Event> events;
    for (int v = 0; v < _nv; ++v) {
      const int c = _p.invisibles[v].block;
      const Cell d0 = VolumeCell(before, v);
      const Cell dv = VolumeCell(s, v) - d0;
      const double lv = Length(PosOf(s[c]) - PosOf(before[c]));
      for (int j = 0; j < _nb; ++j) {
        if (j == c) continue;
        const Cell dj = PosOf(s[j]) - PosOf(before[j]);
        const double lj = Length(dj);
        if (lv > 0 && lj > 0 && std::abs(lv - lj) > 1e-9) out.timing |= kUnequalSlides;
        const double span = std::max(lv, lj);  // the one parameter both slides are read on
        const Cell from = PosOf(before[j]);
        for (const Cell& cube : Cubes(s, j)) {
          const Cell r0 = from + cube - d0;
          const Cell rv = dj - dv;
          auto [lo, hi] = Inside(r0.x, rv.x, kVolumeReach);
          auto y = Inside(r0.y, rv.y, kVolumeReach);
          auto z = Inside(r0.z, rv.z, kVolumeReach);
          lo = std::max({lo, y.first, z.first});
          hi = std::min({hi, y.second, z.second});
          if (lo >= hi) continue;
          if (lo > 0) events.push_back({lo * span, true, v, j});
          if (hi < 1) events.push_back({hi * span, false, v, j});
        }
      }
    }
    std::stable_sort(events.begin(), events.end(),
                     [](const Event& a, const Event& b) { return a.t < b.t; });
    std::array<bool, kMaxBlocks> emptied{};
    for (const Event& e : events) {
      const int c = _p.invisibles[e.volume].block;
      Word& carrier = s[_carrierWord[c]];
      if (e.enter) {
        if (!Unturned(s, e.volume)) continue;
        if (emptied[c]) out.timing |= kMapGapInMove;
        s[_nb + e.volume] |= 1u << e.block;
        carrier |= 1u << e.block;
      } else {
        s[_nb + e.volume] &= ~(1u << e.block);
        if (AllEmpty(s, c)) {
          carrier = 0;
          emptied[c] = true;
        }
      }
    }
  }

  // A turn: what ends inside or outside a volume, exits first; a volume turning while it takes
  // a block in is reported, since its angle at that moment decides.
  void TurnEvents(const Word* before, Word* s, MoveOutcome& out) const {
    for (int v = 0; v < _nv; ++v) {
      const int c = _p.invisibles[v].block;
      for (int j = 0; j < _nb; ++j) {
        if (j == c) continue;
        const bool was = CubeIn(before, v, j);
        const bool is = CubeIn(s, v, j);
        if (was && !is) {
          s[_nb + v] &= ~(1u << j);
          if (AllEmpty(s, c)) s[_carrierWord[c]] = 0;
        } else if (!was && is) {
          if (TurnsOf(before[c]) != TurnsOf(s[c])) out.timing |= kTurnIntoVolume;
          if (!Unturned(s, v)) continue;
          s[_nb + v] |= 1u << j;
          s[_carrierWord[c]] |= 1u << j;
        }
      }
    }
  }

  bool CubeIn(const Word* s, int v, int j) const {
    const Cell at = VolumeCell(s, v);
    const Cell p = PosOf(s[j]);
    for (const Cell& cube : Cubes(s, j))
      if (p + cube == at) return true;
    return false;
  }

  bool AllEmpty(const Word* s, int c) const {
    for (int v : _volumesOf[c])
      if (s[_nb + v]) return false;
    return true;
  }

  // Whether some moment of the slide has every goal holding: a goal of a sliding block holds
  // while its marker is in the volume, the others as they stand.
  bool CompleteDuringSlide(const Word* before, const Word* s, MoveOutcome& out) const {
    if (_p.goals.empty()) return false;
    double lo = 0;
    double hi = std::numeric_limits<double>::infinity();
    for (std::size_t g = 0; g < _p.goals.size(); ++g) {
      const Goal& goal = _p.goals[g];
      const int b = goal.block;
      const Cell d = PosOf(s[b]) - PosOf(before[b]);
      if (d == Cell{}) {
        if (!GoalHolds(s, static_cast<int>(g), s)) return false;
        continue;
      }
      if (!(goal.turns & (1u << TurnsOf(s[b]))) || !ValidInvisible(s, b)) return false;
      const Cell m0 = Marker2(PosOf(before[b]), TurnsOf(s[b]), b) - goal.at2;
      const double span = Length(d);
      auto [a, e] = Inside(m0.x, 2.0 * d.x, kGoalReach2);
      auto y = Inside(m0.y, 2.0 * d.y, kGoalReach2);
      auto z = Inside(m0.z, 2.0 * d.z, kGoalReach2);
      a = std::max({a, y.first, z.first});
      e = std::min({e, y.second, z.second});
      if (a >= e) return false;
      lo = std::max(lo, a * span);
      // Held at the end of the slide: it stays held afterwards.
      hi = std::min(hi, e >= 1 ? std::numeric_limits<double>::infinity() : e * span);
    }
    if (lo >= hi) return false;
    out.timing |= kMidMoveComplete;
    return true;
  }
};

// The states found so far, each Words() words in one flat array, and a flat open-addressing
// hash set of their indices.
class StateStore {
 public:
  static constexpr std::uint32_t kEmpty = std::numeric_limits<std::uint32_t>::max();

  explicit StateStore(int words) : _words(static_cast<std::size_t>(words)), _table(1024, kEmpty) {}

  std::size_t Size() const { return _count; }
  const Word* At(std::size_t i) const { return _states.data() + i * _words; }

  // The index of a state equal to `s`, or kEmpty.
  std::uint32_t Find(const Word* s) const { return _table[Slot(s)]; }

  // Lookups wait on memory far more than they compute: a state's successors first ask for
  // their table slots, then for the states those slots name, and only then are looked up.
  void PrefetchSlot(const Word* s) const { __builtin_prefetch(&_table[Start(s)]); }
  void PrefetchState(const Word* s) const {
    const std::uint32_t i = _table[Start(s)];
    if (i != kEmpty) __builtin_prefetch(At(i));
  }

  // Stores `s` (not yet stored) as the next index and returns it.
  std::uint32_t Add(const Word* s) {
    const auto index = static_cast<std::uint32_t>(_count);
    _states.insert(_states.end(), s, s + _words);
    ++_count;
    if (_count * 2 > _table.size()) {
      _table.assign(_table.size() * 2, kEmpty);
      for (std::size_t i = 0; i < _count; ++i)
        if (i != _unlisted) _table[Slot(At(i))] = static_cast<std::uint32_t>(i);
    } else {
      _table[Slot(s)] = index;
    }
    return index;
  }

  // Stores `s` without entering it in the set: the one node every completing move leads to.
  // Called once at most.
  std::uint32_t AddUnlisted(const Word* s) {
    const auto index = static_cast<std::uint32_t>(_count);
    _states.insert(_states.end(), s, s + _words);
    ++_count;
    _unlisted = index;
    return index;
  }

 private:
  std::uint64_t Hash(const Word* s) const {
    std::uint64_t h = 0;
    for (std::size_t k = 0; k < _words; ++k) h = (h + s[k]) * 0x9e3779b97f4a7c15ull;
    // The finalizer of MurmurHash3: every input bit reaches the low bits the table uses.
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ull;
    h ^= h >> 33;
    return h;
  }

  bool Equal(const Word* a, const Word* b) const {
    for (std::size_t k = 0; k < _words; ++k)
      if (a[k] != b[k]) return false;
    return true;
  }

  std::size_t Start(const Word* s) const {
    return static_cast<std::size_t>(Hash(s)) & (_table.size() - 1);
  }

  // The slot holding a state equal to `s`, else the empty slot where it would go.
  std::size_t Slot(const Word* s) const {
    const std::size_t mask = _table.size() - 1;
    std::size_t slot = Start(s);
    while (true) {
      const std::uint32_t i = _table[slot];
      if (i == kEmpty) return slot;
      if (Equal(s, At(i))) return slot;
      slot = (slot + 1) & mask;
    }
  }

  std::size_t _words;
  std::size_t _count = 0;
  std::vector<Word> _states;
  std::vector<std::uint32_t> _table;
  std::size_t _unlisted = kEmpty;
};

}  // namespace

std::vector<std::string> CheckPuzzle(const Puzzle& p) {
  std::vector<std::string> faults;
  const int n = static_cast<int>(p.blocks.size());
  if (n > kMaxBlocks) faults.push_back("more than 32 blocks");
  if (p.invisibles.size() > static_cast<std::size_t>(kMaxVolumes))
    faults.push_back("more than 32 invisible triggers");
  auto blockRef = [&](int b, const std::string& what) {
    if (b < 0 || b >= n)
      faults.push_back(what + " names block " + std::to_string(b) + ", which does not exist");
  };
  for (const Link& l : p.links) {
    blockRef(l.a, "a link");
    blockRef(l.b, "a link");
    if (l.a == l.b) faults.push_back("a link joins block " + std::to_string(l.a) + " to itself");
  }
  for (const Goal& g : p.goals) blockRef(g.block, "goal " + g.name);
  for (const Invisible& v : p.invisibles) blockRef(v.block, "an invisible trigger");
  for (const PuzzleBlock& b : p.blocks) {
    if (b.cubes.empty()) faults.push_back("block " + b.name + " has no cube");
    // Positions are packed in ten bits each.
    if (std::abs(b.start.x) > 100 || std::abs(b.start.y) > 100 || std::abs(b.start.z) > 100)
      faults.push_back("block " + b.name + " starts beyond 100 cells from the origin");
    for (const Cell& c : b.cubes) {
      if (std::abs(c.x) > 16 || std::abs(c.y) > 16 || std::abs(c.z) > 16)
        faults.push_back("block " + b.name + " has a cube too far from its root");
    }
  }
  for (const Floor& f : p.floors) {
    if (std::abs(f.x) > 100 || std::abs(f.y) > 100 || std::abs(f.z) > 100)
      faults.push_back("a cell lies beyond 100 cells from the origin");
  }
  return faults;
}

PuzzleState StartState(const Puzzle& puzzle) {
  const Rules rules(puzzle);
  if (!rules.Valid()) return {};
  Word s[kMaxWords];
  rules.Start(s);
  return rules.Unpack(s);
}

bool AllGoalsHold(const Puzzle& puzzle, const PuzzleState& state) {
  const Rules rules(puzzle);
  if (!rules.Valid()) return false;
  Word s[kMaxWords];
  rules.Pack(state, s);
  return rules.AllHold(s, s);
}

MoveOutcome ApplyMove(const Puzzle& puzzle, PuzzleState& state, Move move) {
  const Rules rules(puzzle);
  if (!rules.Valid()) return {};
  Word s[kMaxWords];
  rules.Pack(state, s);
  const MoveOutcome out = rules.Apply(s, move);
  if (out.accepted) state = rules.Unpack(s);
  return out;
}

namespace {

constexpr MoveKind kKinds[] = {MoveKind::PlusX, MoveKind::MinusX, MoveKind::PlusZ, MoveKind::MinusZ,
                               MoveKind::Turn};
constexpr std::uint8_t kGoalNode = 0x80;  // in a state's flags, beside its path's TimingFlags

// The share of states from which no goal node can be reached, walking the moves backwards
// from every goal node. `edgeStart[i]` to `edgeStart[i + 1]` are state i's moves in `edges`.
double DeadEndShare(const std::vector<std::uint8_t>& flags, std::vector<std::uint64_t>& edgeStart,
                    std::vector<std::uint32_t>& edges) {
  const std::size_t n = flags.size();
  // The moves reversed, grouped by their target: `into[t]` is where t's sources end in `from`.
  std::vector<std::uint64_t> into(n + 1, 0);
  for (std::uint32_t to : edges) ++into[to + 1];
  for (std::size_t i = 0; i < n; ++i) into[i + 1] += into[i];
  std::vector<std::uint32_t> from(edges.size());
  {
    std::vector<std::uint64_t> fill(into.begin(), into.end() - 1);
    for (std::size_t i = 0; i < n; ++i)
      for (std::uint64_t k = edgeStart[i]; k < edgeStart[i + 1]; ++k)
        from[fill[edges[k]]++] = static_cast<std::uint32_t>(i);
  }
  std::vector<std::uint32_t>().swap(edges);
  std::vector<std::uint64_t>().swap(edgeStart);
  std::vector<std::uint8_t> reaches(n, 0);
  std::vector<std::uint32_t> open;
  for (std::size_t i = 0; i < n; ++i)
    if (flags[i] & kGoalNode) {
      reaches[i] = 1;
      open.push_back(static_cast<std::uint32_t>(i));
    }
  for (std::size_t head = 0; head < open.size(); ++head) {
    const std::uint32_t i = open[head];
    for (std::uint64_t k = into[i]; k < into[i + 1]; ++k)
      if (!reaches[from[k]]) {
        reaches[from[k]] = 1;
        open.push_back(from[k]);
      }
  }
  const auto dead = static_cast<double>(std::count(reaches.begin(), reaches.end(), 0));
  return dead / static_cast<double>(n);
}

}  // namespace

SolveResult Solve(const Puzzle& puzzle, const SolveOptions& options) {
  SolveResult result;
  const std::vector<std::string> faults = CheckPuzzle(puzzle);
  if (!faults.empty()) {
    result.outcome = SolveResult::Outcome::BadPuzzle;
    result.message = faults.front();
    return result;
  }
  const Rules rules(puzzle);
  const int words = rules.Words();
  StateStore store(words);
  Word start[kMaxWords];
  rules.Start(start);
  store.Add(start);
  std::vector<std::uint32_t> parent{0};
  std::vector<std::uint8_t> via{0};  // block * 5 + the index of its kind in kKinds
  std::vector<std::uint8_t> flags{
      static_cast<std::uint8_t>(rules.AllHold(start, start) ? kGoalNode : 0)};
  std::vector<std::uint64_t> edgeStart;  // per expanded state, where its moves begin in `edges`
  std::vector<std::uint32_t> edges;      // the states the moves lead to
  std::uint32_t goalNode = StateStore::kEmpty;  // every completing move leads there
  std::int64_t found = (flags[0] & kGoalNode) ? 0 : -1;
  bool capped = false;
  int depth = 0;
  std::size_t depthEnd = 1;  // the states before this index are at `depth` or less
  const int blocks = static_cast<int>(puzzle.blocks.size());
  std::vector<Word> successors(static_cast<std::size_t>(kMaxBlocks) * 5 * kMaxWords);
  std::array<MoveOutcome, kMaxBlocks * 5> outcomes;
  std::array<std::uint8_t, kMaxBlocks * 5> moveIndex;

  std::size_t next = 0;
  for (; next < store.Size(); ++next) {
    if (next == depthEnd) {
      ++depth;
      depthEnd = store.Size();
    }
    if (options.progress && next % 4096 == 0) options.progress(store.Size(), depth);
    edgeStart.push_back(edges.size());
    if (flags[next] & kGoalNode) continue;  // the level ends there
    if (found >= 0 && !options.exploreAll) break;
    // Every move of every block from this state, then their lookups in move order.
    const Word* current = store.At(next);
    int count = 0;
    for (int b = 0; b < blocks; ++b) {
      for (int k = 0; k < 5; ++k) {
        Word* s = successors.data() + static_cast<std::size_t>(count) * kMaxWords;
        std::copy_n(current, words, s);
        const Move move{b, kKinds[k]};
        const MoveOutcome out = rules.Apply(s, move);
        if (!out.accepted) continue;
        outcomes[count] = out;
        moveIndex[count] = static_cast<std::uint8_t>(b * 5 + k);
        ++count;
      }
    }
    for (int m = 0; m < count; ++m)
      if (!outcomes[m].complete) store.PrefetchSlot(successors.data() + m * kMaxWords);
    for (int m = 0; m < count; ++m)
      if (!outcomes[m].complete) store.PrefetchState(successors.data() + m * kMaxWords);
    const std::uint8_t pathFlags = flags[next];
    for (int m = 0; m < count; ++m) {
      const Word* s = successors.data() + m * kMaxWords;
      const MoveOutcome& out = outcomes[m];
      result.timing |= out.timing;
      // Every completing move ends the level: they all lead to the one goal node.
      const std::uint32_t known = out.complete ? goalNode : store.Find(s);
      if (known != StateStore::kEmpty) {
        edges.push_back(known);
        continue;
      }
      if (store.Size() >= options.stateCap) {
        capped = true;
        break;
      }
      const std::uint32_t index = out.complete ? store.AddUnlisted(s) : store.Add(s);
      if (out.complete) goalNode = index;
      edges.push_back(index);
      parent.push_back(static_cast<std::uint32_t>(next));
      via.push_back(moveIndex[m]);
      flags.push_back(
          static_cast<std::uint8_t>(pathFlags | out.timing | (out.complete ? kGoalNode : 0)));
      if (out.complete && found < 0) found = index;
    }
    if (capped) break;
  }

  result.statesExplored = store.Size();
  if (found >= 0) {
    result.outcome = SolveResult::Outcome::Solved;
    for (auto i = static_cast<std::uint32_t>(found); i != 0; i = parent[i])
      result.solution.push_back({via[i] / 5, kKinds[via[i] % 5]});
    std::reverse(result.solution.begin(), result.solution.end());
    result.moves = static_cast<int>(result.solution.size());
    result.solutionTiming = flags[static_cast<std::size_t>(found)] & ~kGoalNode;
  } else if (capped) {
    result.outcome = SolveResult::Outcome::StateCap;
  } else {
    result.outcome = SolveResult::Outcome::Unsolvable;
  }
  if (capped) {
    result.message = "stopped at the cap of " + std::to_string(options.stateCap) + " states: " +
                     (found >= 0 ? "the optimum is proven, the dead-end share not"
                                 : "no solution found within it");
  }
  const bool whole = !capped && (options.exploreAll || found < 0);
  if (whole) {
    // Every state was expanded (goal nodes with no moves): close the last one's moves.
    edgeStart.push_back(edges.size());
    result.deadEndShare = DeadEndShare(flags, edgeStart, edges);
  }
  return result;
}

std::string Describe(MoveKind kind) {
  switch (kind) {
    case MoveKind::PlusX:
      return "+x";
    case MoveKind::MinusX:
      return "-x";
    case MoveKind::PlusZ:
      return "+z";
    case MoveKind::MinusZ:
      return "-z";
    case MoveKind::Turn:
      return "turn";
  }
  return "?";
}

std::string DescribeTiming(std::uint32_t flags) {
  static constexpr std::pair<std::uint32_t, const char*> kNames[] = {
      {kUnequalSlides, "invisible-trigger events between slides of unequal length"},
      {kMapGapInMove, "a carrier's volumes emptied and filled again within one slide"},
      {kTurnIntoVolume, "a turning carrier's volume taking a block in"},
      {kMidMoveComplete, "complete only for a moment within a slide"},
  };
  std::string out;
  for (const auto& [flag, name] : kNames) {
    if (!(flags & flag)) continue;
    if (!out.empty()) out += ", ";
    out += name;
  }
  return out;
}

}  // namespace tovel::levels
