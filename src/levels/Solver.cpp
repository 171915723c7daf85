#include "levels/Solver.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <limits>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace tovel::levels {

namespace {

constexpr int kMaxBlocks = 32;  // blocks are bits of the hidden-block sets
// Overlap margins of the game's boxes, in cells: a unit cube and a 0.9 volume overlap below
// 0.95 apart; a 0.2 marker and a 0.5 goal volume below 0.35 apart (0.7 in half units).
constexpr double kVolumeReach = 0.95;
constexpr double kGoalReach2 = 0.7;

std::int64_t Key(Cell c) {
  return (std::int64_t(c.x + 0x8000) << 32) | (std::int64_t(c.y + 0x8000) << 16) |
         std::int64_t(c.z + 0x8000);
}
std::int64_t ColumnKey(int x, int z) { return Key({x, 0, z}); }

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

// The level's rules over one puzzle, with its lookups built once.
class Rules {
 public:
  explicit Rules(const Puzzle& puzzle) : _p(puzzle) {
    for (const Floor& f : puzzle.floors) {
      auto [it, fresh] = _floor.emplace(ColumnKey(f.x, f.z), f.y);
      if (!fresh) it->second = std::max(it->second, f.y);  // the drag finds the highest
    }
    for (const Cell& c : puzzle.obstacles) _obstacles.insert(Key(c));
    _partner.assign(puzzle.blocks.size(), -1);
    _kind.assign(puzzle.blocks.size(), 1);
    for (const Link& l : puzzle.links) {
      _partner[l.a] = l.b;
      _kind[l.a] = static_cast<int>(l.kind);
      _partner[l.b] = l.a;
      _kind[l.b] = static_cast<int>(l.kind);
    }
    _volumesOf.assign(puzzle.blocks.size(), {});
    for (std::size_t v = 0; v < puzzle.invisibles.size(); ++v)
      _volumesOf[puzzle.invisibles[v].block].push_back(static_cast<int>(v));
  }

  PuzzleState Start() const {
    PuzzleState s;
    for (const PuzzleBlock& b : _p.blocks) {
      s.pos.push_back(b.start);
      s.turns.push_back(((b.turns % 4) + 4) % 4);
    }
    s.volume.assign(_p.invisibles.size(), 0);
    s.carrier.assign(_p.blocks.size(), 0);
    // The level's first physics step takes in what stands inside the unturned volumes.
    for (std::size_t v = 0; v < _p.invisibles.size(); ++v) {
      if (!Unturned(s, static_cast<int>(v))) continue;
      const Invisible& inv = _p.invisibles[v];
      const Cell at = VolumeCell(s, static_cast<int>(v));
      for (std::size_t j = 0; j < _p.blocks.size(); ++j) {
        if (static_cast<int>(j) == inv.block) continue;
        for (const Cell& c : _p.blocks[j].cubes) {
          if (!(s.pos[j] + Turned(c, s.turns[j]) == at)) continue;
          s.volume[v] |= 1u << j;
          s.carrier[inv.block] |= 1u << j;
        }
      }
    }
    return s;
  }

  // `markerTurns`: the orientation the marker stands at, which lags behind the count in a turn.
  bool GoalHolds(const PuzzleState& s, int g, const std::vector<int>& markerTurns) const {
    const Goal& goal = _p.goals[g];
    const int b = goal.block;
    if (!(goal.turns & (1u << s.turns[b]))) return false;
    const Cell m = Marker2(s.pos[b], markerTurns[b], b);
    if (std::abs(m.x - goal.at2.x) >= kGoalReach2 || std::abs(m.y - goal.at2.y) >= kGoalReach2 ||
        std::abs(m.z - goal.at2.z) >= kGoalReach2)
      return false;
    return ValidInvisible(s, b);
  }

  bool AllHold(const PuzzleState& s, const std::vector<int>& markerTurns) const {
    for (std::size_t g = 0; g < _p.goals.size(); ++g)
      if (!GoalHolds(s, static_cast<int>(g), markerTurns)) return false;
    return !_p.goals.empty();
  }

  MoveOutcome Apply(PuzzleState& s, Move move) const {
    const PuzzleState before = s;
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
      out.complete = AllHold(s, before.turns) || AllHold(s, s.turns);
    } else {
      SlideEvents(before, s, out);
      out.complete = AllHold(s, s.turns) || CompleteDuringSlide(before, s, out);
    }
    return out;
  }

 private:
  const Puzzle& _p;
  std::unordered_map<std::int64_t, int> _floor;
  std::unordered_set<std::int64_t> _obstacles;
  std::vector<int> _partner;
  std::vector<int> _kind;
  std::vector<std::vector<int>> _volumesOf;

  Cell Marker2(Cell root, int turns, int b) const {
    const Cell m = Turned(_p.blocks[b].marker2, turns);
    return {2 * root.x + m.x, 2 * root.y + m.y, 2 * root.z + m.z};
  }

  bool Unturned(const PuzzleState& s, int v) const {
    const Invisible& inv = _p.invisibles[v];
    return (((s.turns[inv.block] + inv.turns) % 4) + 4) % 4 == 0;
  }

  Cell VolumeCell(const PuzzleState& s, int v) const {
    const Invisible& inv = _p.invisibles[v];
    return s.pos[inv.block] + Turned(inv.offset, s.turns[inv.block]);
  }

  bool ValidInvisible(const PuzzleState& s, int b) const {
    if (_volumesOf[b].empty()) return true;
    const std::uint32_t hidden = s.carrier[b];
    if (!hidden) return false;
    for (std::size_t j = 0; j < _p.blocks.size(); ++j)
      if ((hidden & (1u << j)) && _p.blocks[j].zOrder < _p.blocks[b].zOrder) return false;
    return true;
  }

  // -2 an obstacle, -1 free, else the block standing there (not `except`).
  int Occupant(const PuzzleState& s, Cell c, int except) const {
    if (_obstacles.count(Key(c))) return -2;
    for (std::size_t j = 0; j < _p.blocks.size(); ++j) {
      if (static_cast<int>(j) == except) continue;
      for (const Cell& cube : _p.blocks[j].cubes)
        if (s.pos[j] + Turned(cube, s.turns[j]) == c) return static_cast<int>(j);
    }
    return -1;
  }

  bool CanPushed(const PuzzleState& s, int j, int dx, int dz) const {
    if (!_p.blocks[j].pushable) return false;
    const Cell to = s.pos[j] + Cell{dx, 0, dz};
    for (const Cell& cube : _p.blocks[j].cubes)
      if (Occupant(s, to + Turned(cube, s.turns[j]), j) != -1) return false;
    return true;
  }

  // `before` is where every body stood when the move was asked for: a drag measures its step
  // from there, while it meets the others where they are going (`s`).
  bool Drag(PuzzleState& s, const PuzzleState& before, int i, int dx, int dz, bool follower) const {
    const PuzzleBlock& block = _p.blocks[i];
    if (!block.canMove) return false;
    const Cell from = before.pos[i];
    auto floor = _floor.find(ColumnKey(from.x + dx, from.z + dz));
    if (floor == _floor.end()) return false;
    const Cell to{from.x + dx, floor->second, from.z + dz};
    std::vector<int> met;
    for (const Cell& cube : block.cubes) {
      const int o = Occupant(s, to + Turned(cube, s.turns[i]), i);
      if (o == -2) return false;
      if (o >= 0 && std::find(met.begin(), met.end(), o) == met.end()) met.push_back(o);
    }
    if (follower && !met.empty()) return false;
    const Cell was = s.pos[i];
    s.pos[i] = to;
    for (int j : met) {
      if (!CanPushed(s, j, dx, dz)) {
        s.pos[i] = was;
        return false;
      }
    }
    for (int j : met) s.pos[j] = s.pos[j] + Cell{dx, 0, dz};
    if (!follower && _partner[i] >= 0)
      Drag(s, before, _partner[i], dx * _kind[i], dz * _kind[i], true);
    return true;
  }

  bool Turn(PuzzleState& s, int i, int direction, bool follower) const {
    const PuzzleBlock& block = _p.blocks[i];
    if (!block.canTurn) return false;
    const int turned = (((s.turns[i] + direction) % 4) + 4) % 4;
    for (const Cell& cube : block.cubes)
      if (Occupant(s, s.pos[i] + Turned(cube, turned), i) != -1) return false;
    s.turns[i] = turned;
    if (!follower && _partner[i] >= 0) Turn(s, _partner[i], _kind[i], true);
    return true;
  }

  static double Length(Cell d) { return std::sqrt(double(d.x * d.x + d.y * d.y + d.z * d.z)); }

  struct Event {
    double t;
    bool enter;
    int volume;
    int block;
  };

  // The enter and exit events of the slides from `before` to `s`, applied in order of time.
  // Blocks slide at one speed, so a longer journey (a climb) takes longer.
  void SlideEvents(const PuzzleState& before, PuzzleState& s, MoveOutcome& out) const {
    if (_p.invisibles.empty()) return;
    std::vector<Event> events;
    for (std::size_t v = 0; v < _p.invisibles.size(); ++v) {
      const int c = _p.invisibles[v].block;
      const Cell d0 = VolumeCell(before, static_cast<int>(v));
      const Cell dv = VolumeCell(s, static_cast<int>(v)) - d0;
      for (std::size_t j = 0; j < _p.blocks.size(); ++j) {
        if (static_cast<int>(j) == c) continue;
        const Cell dj = s.pos[j] - before.pos[j];
        const double lv = Length(s.pos[c] - before.pos[c]);
        const double lj = Length(dj);
        if (lv > 0 && lj > 0 && std::abs(lv - lj) > 1e-9) out.timing |= kUnequalSlides;
        const double span = std::max(lv, lj);  // the one parameter both slides are read on
        for (const Cell& cube : _p.blocks[j].cubes) {
          const Cell at = before.pos[j] + Turned(cube, s.turns[j]);
          const Cell r0 = at - d0;
          const Cell rv = dj - dv;
          auto [lo, hi] = Inside(r0.x, rv.x, kVolumeReach);
          auto y = Inside(r0.y, rv.y, kVolumeReach);
          auto z = Inside(r0.z, rv.z, kVolumeReach);
          lo = std::max({lo, y.first, z.first});
          hi = std::min({hi, y.second, z.second});
          if (lo >= hi) continue;
          if (lo > 0) events.push_back({lo * span, true, static_cast<int>(v), static_cast<int>(j)});
          if (hi < 1)
            events.push_back({hi * span, false, static_cast<int>(v), static_cast<int>(j)});
        }
      }
    }
    std::stable_sort(events.begin(), events.end(),
                     [](const Event& a, const Event& b) { return a.t < b.t; });
    std::vector<bool> emptied(_p.blocks.size(), false);
    for (const Event& e : events) {
      const int c = _p.invisibles[e.volume].block;
      if (e.enter) {
        if (!Unturned(s, e.volume)) continue;
        if (emptied[c]) out.timing |= kMapGapInMove;
        s.volume[e.volume] |= 1u << e.block;
        s.carrier[c] |= 1u << e.block;
      } else {
        s.volume[e.volume] &= ~(1u << e.block);
        if (AllEmpty(s, c)) {
          s.carrier[c] = 0;
          emptied[c] = true;
        }
      }
    }
  }

  // A turn: what ends inside or outside a volume, exits first; a volume turning while it takes
  // a block in is reported, since its angle at that moment decides.
  void TurnEvents(const PuzzleState& before, PuzzleState& s, MoveOutcome& out) const {
    for (std::size_t v = 0; v < _p.invisibles.size(); ++v) {
      const int c = _p.invisibles[v].block;
      for (std::size_t j = 0; j < _p.blocks.size(); ++j) {
        if (static_cast<int>(j) == c) continue;
        const bool was = CubeIn(before, static_cast<int>(v), static_cast<int>(j));
        const bool is = CubeIn(s, static_cast<int>(v), static_cast<int>(j));
        if (was && !is) {
          s.volume[v] &= ~(1u << j);
          if (AllEmpty(s, c)) s.carrier[c] = 0;
        } else if (!was && is) {
          if (before.turns[c] != s.turns[c]) out.timing |= kTurnIntoVolume;
          if (!Unturned(s, static_cast<int>(v))) continue;
          s.volume[v] |= 1u << j;
          s.carrier[c] |= 1u << j;
        }
      }
    }
  }

  bool CubeIn(const PuzzleState& s, int v, int j) const {
    const Cell at = VolumeCell(s, v);
    for (const Cell& cube : _p.blocks[j].cubes)
      if (s.pos[j] + Turned(cube, s.turns[j]) == at) return true;
    return false;
  }

  bool AllEmpty(const PuzzleState& s, int c) const {
    for (int v : _volumesOf[c])
      if (s.volume[v]) return false;
    return true;
  }

  // Whether some moment of the slide has every goal holding: a goal of a sliding block holds
  // while its marker is in the volume, the others as they stand.
  bool CompleteDuringSlide(const PuzzleState& before, const PuzzleState& s,
                           MoveOutcome& out) const {
    if (_p.goals.empty()) return false;
    double lo = 0;
    double hi = std::numeric_limits<double>::infinity();
    for (std::size_t g = 0; g < _p.goals.size(); ++g) {
      const Goal& goal = _p.goals[g];
      const int b = goal.block;
      const Cell d = s.pos[b] - before.pos[b];
      if (d == Cell{}) {
        if (!GoalHolds(s, static_cast<int>(g), s.turns)) return false;
        continue;
      }
      if (!(goal.turns & (1u << s.turns[b])) || !ValidInvisible(s, b)) return false;
      const Cell m0 = Marker2(before.pos[b], s.turns[b], b) - goal.at2;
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

std::string Pack(const PuzzleState& s) {
  std::string key;
  key.reserve(s.pos.size() * 4 + (s.volume.size() + s.carrier.size()) * 4);
  for (std::size_t i = 0; i < s.pos.size(); ++i) {
    key.push_back(static_cast<char>(s.pos[i].x));
    key.push_back(static_cast<char>(s.pos[i].y));
    key.push_back(static_cast<char>(s.pos[i].z));
    key.push_back(static_cast<char>(s.turns[i]));
  }
  auto put = [&key](std::uint32_t bits) {
    for (int k = 0; k < 4; ++k) key.push_back(static_cast<char>((bits >> (8 * k)) & 0xff));
  };
  for (std::uint32_t bits : s.volume) put(bits);
  for (std::uint32_t bits : s.carrier) put(bits);
  return key;
}

}  // namespace

std::vector<std::string> CheckPuzzle(const Puzzle& p) {
  std::vector<std::string> faults;
  const int n = static_cast<int>(p.blocks.size());
  if (n > kMaxBlocks) faults.push_back("more than 32 blocks");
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
    // Positions are packed in a byte each.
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

PuzzleState StartState(const Puzzle& puzzle) { return Rules(puzzle).Start(); }

bool AllGoalsHold(const Puzzle& puzzle, const PuzzleState& state) {
  return Rules(puzzle).AllHold(state, state.turns);
}

MoveOutcome ApplyMove(const Puzzle& puzzle, PuzzleState& state, Move move) {
  return Rules(puzzle).Apply(state, move);
}

SolveResult Solve(const Puzzle& puzzle, const SolveOptions& options) {
  SolveResult result;
  const std::vector<std::string> faults = CheckPuzzle(puzzle);
  if (!faults.empty()) {
    result.outcome = SolveResult::Outcome::BadPuzzle;
    result.message = faults.front();
    return result;
  }
  const Rules rules(puzzle);
  std::vector<PuzzleState> states{rules.Start()};
  std::vector<std::uint32_t> parent{0};
  std::vector<Move> via{Move{}};
  std::vector<std::uint32_t> pathTiming{0};
  std::vector<bool> goal{rules.AllHold(states[0], states[0].turns)};
  std::vector<std::pair<std::uint32_t, std::uint32_t>> edges;
  std::unordered_map<std::string, std::uint32_t> seen{{Pack(states[0]), 0}};
  std::int64_t found = goal[0] ? 0 : -1;
  bool capped = false;
  int depth = 0;
  std::size_t depthEnd = 1;  // the states before this index are at `depth` or less

  for (std::size_t next = 0; next < states.size(); ++next) {
    if (next == depthEnd) {
      ++depth;
      depthEnd = states.size();
    }
    if (options.progress && next % 4096 == 0) options.progress(states.size(), depth);
    if (goal[next]) continue;  // the level ends there
    if (found >= 0 && !options.exploreAll) break;
    for (std::size_t b = 0; b < puzzle.blocks.size(); ++b) {
      for (MoveKind kind :
           {MoveKind::PlusX, MoveKind::MinusX, MoveKind::PlusZ, MoveKind::MinusZ, MoveKind::Turn}) {
        PuzzleState s = states[next];
        const Move move{static_cast<int>(b), kind};
        const MoveOutcome out = rules.Apply(s, move);
        if (!out.accepted) continue;
        result.timing |= out.timing;
        // Every completing move ends the level: they all lead to the one goal node.
        const std::string key = out.complete ? std::string("!") : Pack(s);
        auto [it, fresh] = seen.emplace(key, static_cast<std::uint32_t>(states.size()));
        if (!fresh) {
          edges.emplace_back(static_cast<std::uint32_t>(next), it->second);
          continue;
        }
        if (states.size() >= options.stateCap) {
          capped = true;
          break;
        }
        const auto index = static_cast<std::uint32_t>(states.size());
        edges.emplace_back(static_cast<std::uint32_t>(next), index);
        states.push_back(std::move(s));
        parent.push_back(static_cast<std::uint32_t>(next));
        via.push_back(move);
        pathTiming.push_back(pathTiming[next] | out.timing);
        goal.push_back(out.complete);
        if (out.complete && found < 0) found = index;
      }
      if (capped) break;
    }
    if (capped) break;
  }

  result.statesExplored = states.size();
  if (found >= 0) {
    result.outcome = SolveResult::Outcome::Solved;
    for (auto i = static_cast<std::uint32_t>(found); i != 0; i = parent[i])
      result.solution.push_back(via[i]);
    std::reverse(result.solution.begin(), result.solution.end());
    result.moves = static_cast<int>(result.solution.size());
    result.solutionTiming = pathTiming[static_cast<std::size_t>(found)];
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
    // Which states reach a goal, walking the moves backwards from every goal.
    std::vector<std::vector<std::uint32_t>> back(states.size());
    for (const auto& [from, to] : edges) back[to].push_back(from);
    std::vector<bool> reaches(states.size(), false);
    std::deque<std::uint32_t> open;
    for (std::uint32_t i = 0; i < states.size(); ++i)
      if (goal[i]) {
        reaches[i] = true;
        open.push_back(i);
      }
    while (!open.empty()) {
      const std::uint32_t i = open.front();
      open.pop_front();
      for (std::uint32_t from : back[i])
        if (!reaches[from]) {
          reaches[from] = true;
          open.push_back(from);
        }
    }
    const auto dead = static_cast<double>(std::count(reaches.begin(), reaches.end(), false));
    result.deadEndShare = dead / static_cast<double>(states.size());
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
