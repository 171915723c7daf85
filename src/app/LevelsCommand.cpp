/*
 * Runs the puzzle solver over level files to report, rewrite, check or build them. ForEachLevel
 * turns the options into targets and passes each one to SolveOne, CheckOne or BuildOne, whose bool
 * results become one exit status. Solving and checking share LoadAndSolve, which reads the text,
 * maps it to a puzzle and times the search; they differ in whether the whole space is explored and
 * in what they do with the result. A target carries both its disk path, used for reading and
 * writing, and its shown name, used in messages and to tell whether it belongs to the content
 * folder.
 */
#include "app/LevelsCommand.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <system_error>
#include <utility>

#include <fmt/format.h>

#include "levels/LevelBuilder.h"
#include "levels/LevelFile.h"
#include "levels/LevelPuzzle.h"
#include "levels/Solver.h"
#include "platform/assets/JsonFile.h"
#include "platform/scene/BuildList.h"

namespace tovel {

namespace {

using levels::Move;
using levels::Puzzle;
using levels::SolveOptions;
using levels::SolveResult;
using Clock = std::chrono::steady_clock;

// A steady clock never goes backwards, so a change of the system time cannot upset the timings or
// the progress intervals.
double Seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

// A level file to work on: where it is on disk and how messages name it.
struct Target {
  std::string path;
  std::string shown;
};

std::vector<Target> Targets(const LevelsOptions& options) {
  namespace fs = std::filesystem;
  std::vector<Target> targets;
  if (options.files.empty()) {
    // With an error code the iterator does not throw when the folder cannot be opened: it starts
    // at its end, the list stays empty and ForEachLevel reports it.
    std::error_code ec;
    const fs::path folder = fs::path(options.contentRoot) / "levels";
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec)) {
      if (entry.path().extension() != ".level") continue;
      const std::string name = entry.path().filename().string();
      targets.push_back({entry.path().string(), "content/levels/" + name});
    }
    // Directory order is unspecified; sorting by shown name gives every run the same order of
    // reports.
    std::sort(targets.begin(), targets.end(),
              [](const Target& a, const Target& b) { return a.shown < b.shown; });
    return targets;
  }
  for (const std::string& file : options.files) {
    std::error_code ec;
    const fs::path inContent = fs::path(options.contentRoot) / file;
    // The relative test matters because joining a folder with an absolute path yields the absolute
    // path alone: without it, /tmp/a.level would be found "in" the content folder and shown as
    // content//tmp/a.level.
    if (fs::path(file).is_relative() && fs::is_regular_file(inContent, ec))
      targets.push_back({inContent.string(), "content/" + file});
    else
      targets.push_back({file, file});
  }
  return targets;
}

// The solver's progress on standard error: a bar against the cap on a terminal, redrawn a few
// times a second once a run has lasted a moment; elsewhere (a CI log) a plain line now and then.
class Progress {
 public:
  Progress(std::string name, std::size_t cap)
      : _name(std::move(name)), _cap(cap), _terminal(isatty(STDERR_FILENO) == 1) {}
  // A copy that had drawn would erase the terminal line a second time when destroyed, so there is
  // only one owner of the line.
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;
  // Returns to the line's start and clears it, so that the report printed next does not begin on
  // top of a leftover bar.
  ~Progress() {
    if (_drawn) std::fprintf(stderr, "\r\033[K");
  }

  void operator()(std::size_t states, int depth) {
    const double elapsed = Seconds(_start);
    if (_terminal) {
      // Nothing is drawn in the first half second, which keeps quick levels silent; after that,
      // redraws are at least a tenth of a second apart.
      if (elapsed < 0.5 || elapsed - _lastShown < 0.1) return;
      constexpr int kWidth = 30;
      // The fraction is held to at most 1 so that the count of dots below cannot go negative, and
      // the cap is raised to at least 1 so that nothing divides by zero. With 50,000 states of
      // 200,000 the product is 7.5, cut to 7 marks and 23 dots.
      const int filled = static_cast<int>(
          kWidth * std::min(1.0, static_cast<double>(states) /
                                     static_cast<double>(std::max<std::size_t>(_cap, 1))));
      std::fprintf(stderr, "\r\033[K%s [%s%s] %zu / %zu states, depth %d, %.1f s", _name.c_str(),
                   std::string(static_cast<std::size_t>(filled), '#').c_str(),
                   std::string(static_cast<std::size_t>(kWidth - filled), '.').c_str(), states,
                   _cap, depth, elapsed);
      std::fflush(stderr);
      _drawn = true;
    } else {
      // As _lastShown starts at 0, the first plain line comes only after five seconds of
      // searching.
      if (elapsed - _lastShown < 5) return;
      std::fprintf(stderr, "%s: %zu states so far, depth %d, %.0f s\n", _name.c_str(), states,
                   depth, elapsed);
    }
    // Reached only when something was printed; the early returns leave the old time, so the
    // interval runs from the last output and not from the last call.
    _lastShown = elapsed;
  }

 private:
  std::string _name;
  std::size_t _cap;
  bool _terminal;
  bool _drawn = false;
  Clock::time_point _start = Clock::now();
  double _lastShown = 0;
};

// A level read and mapped, with its text for a rewrite.
struct Loaded {
  // Kept exactly as read, because WithStages copies every line but the stages from it.
  std::string text;
  LevelFile level;
  Puzzle puzzle;
};

// Fills the three parts in order, each from the one before: text, then level, then puzzle. On
// failure the later parts are left unfilled, so the result is usable only when this returns true.
bool Load(const Target& target, Loaded& out, std::string& error) {
  std::string reason;
  if (!ReadWholeFile(target.path, 1 << 20, out.text, reason)) {
    error = fmt::format("{}: cannot read: {}", target.shown, reason);
    return false;
  }
  if (!ReadLevelText(target.shown, out.text, out.level, error)) return false;
  return levels::MakePuzzle(out.level, out.puzzle, error);
}

SolveResult RunSolver(const Target& target, const Puzzle& puzzle, const LevelsOptions& options,
                      bool exploreAll) {
  SolveOptions solve;
  // Zero leaves the solver's own default in place. This comes before the progress display is made,
  // so the bar measures against the cap that is really in force.
  if (options.stateCap > 0) solve.stateCap = options.stateCap;
  solve.exploreAll = exploreAll;
  Progress progress(target.shown, solve.stateCap);
  // Captured by reference, which holds because the search ends before this function returns; the
  // bar is then erased before the caller prints its report.
  solve.progress = [&progress](std::size_t states, int depth) { progress(states, depth); };
  return levels::Solve(puzzle, solve);
}

std::string CapAdvice(const SolveResult& r) {
  return fmt::format("{} (--cap N sets the cap)", r.message);
}

// The optimum cut into stages: as many as half its moves, 3 to 5, of nearly equal length.
std::vector<std::vector<Move>> CutIntoStages(const std::vector<Move>& moves) {
  const std::size_t n = moves.size();
  // Seven moves give (7 + 1) / 2 = 4 stages, cut at 0, 1, 3, 5 and 7, so of 1, 2, 2 and 2 moves.
  // Twelve give 6, held to 5. Two moves would be raised to 3 stages, but the outer minimum brings
  // that back to 2, so no stage is empty; no moves give no stages.
  const std::size_t count = std::min(n, std::clamp<std::size_t>((n + 1) / 2, 3, 5));
  std::vector<std::vector<Move>> stages;
  for (std::size_t k = 0; k < count; ++k)
    stages.emplace_back(moves.begin() + static_cast<std::ptrdiff_t>(k * n / count),
                        moves.begin() + static_cast<std::ptrdiff_t>((k + 1) * n / count));
  return stages;
}

// The file's text with its stage lines replaced by `stages`, every other byte kept.
std::string WithStages(const Loaded& loaded, const std::vector<std::vector<Move>>& stages) {
  std::string lines;
  for (const std::vector<Move>& stage : stages) {
    lines += "stage";
    for (const Move& move : stage)
      lines += " " + levels::DescribeMove(levels::ToLevelMove(loaded.level, move));
    lines += "\n";
  }
  // The level remembers the line each stage was read from, so the old lines are found by number
  // and not by parsing the text again. Numbers count from 1, as `line` does below.
  std::vector<std::int32_t> old;
  for (const LevelStage& stage : loaded.level.solution) old.push_back(stage.line);
  std::string out;
  bool placed = false;
  std::int32_t line = 1;
  std::size_t at = 0;
  const std::string& text = loaded.text;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    // The piece includes its newline, or runs to the end of the text when the last line has none,
    // so copied lines keep their exact endings.
    end = end == std::string::npos ? text.size() : end + 1;
    if (std::find(old.begin(), old.end(), line) == old.end()) {
      out.append(text, at, end - at);
    } else if (!placed) {
      out += lines;
      placed = true;
    }
    at = end;
    ++line;
  }
  // No old stage line was met, so the block goes at the end. A last line without a newline gets
  // one first, or the first stage would be joined to it.
  if (!placed) {
    if (!out.empty() && out.back() != '\n') out += "\n";
    out += lines;
  }
  return out;
}

// Writes a neighbouring file and renames it over the old one, so a failed write leaves the level
// as it was. The temporary name is in the same folder because a rename cannot cross file systems.
bool WriteFileAtomically(const std::string& path, const std::string& text, std::string& error) {
  const std::string temporary = path + ".writing";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << text;
    // Closed before the test, since buffered text may reach the disk only now and its failure
    // would otherwise go unnoticed.
    out.close();
    if (!out) {
      error = "cannot write " + temporary;
      return false;
    }
  }
  std::error_code ec;
  std::filesystem::rename(temporary, path, ec);
  if (ec) {
    // The message is made before the clean-up, which reuses the same error code and would
    // overwrite the reason.
    error = fmt::format("cannot replace {}: {}", path, ec.message());
    std::filesystem::remove(temporary, ec);
    return false;
  }
  return true;
}

// A negative share means that it is not known; otherwise it is a fraction, so 0.125 prints as
// 12.5%.
std::string Share(double share) {
  return share < 0 ? std::string("dead ends unknown (the space was not explored to its end)")
                   : fmt::format("dead ends {:.1f}%", 100 * share);
}

// Reads and maps the level, then searches it, timed; a file that cannot be read or mapped is its
// one message on standard error and false.
bool LoadAndSolve(const Target& target, const LevelsOptions& options, bool exploreAll,
                  Loaded& loaded, SolveResult& result, double& seconds) {
  std::string error;
  if (!Load(target, loaded, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return false;
  }
  // The clock starts after loading, so the reported seconds cover the search alone.
  const Clock::time_point start = Clock::now();
  result = RunSolver(target, loaded.puzzle, options, exploreAll);
  seconds = Seconds(start);
  return true;
}

// One level for `solve`: its report, and with --write its stages rewritten.
bool SolveOne(const Target& target, const LevelsOptions& options) {
  Loaded loaded;
  SolveResult r;
  double seconds = 0;
  // Asks for the full exploration, which the dead-end share in the report depends on.
  if (!LoadAndSolve(target, options, true, loaded, r, seconds)) return false;
  switch (r.outcome) {
    case SolveResult::Outcome::BadPuzzle:
      std::fprintf(stderr, "%s: %s\n", target.shown.c_str(), r.message.c_str());
      return false;
    case SolveResult::Outcome::StateCap:
      std::fprintf(stderr, "%s: %s\n", target.shown.c_str(), CapAdvice(r).c_str());
      return false;
    case SolveResult::Outcome::Unsolvable:
      std::printf("%s: no solution; %zu states explored, %s, %.2f s\n", target.shown.c_str(),
                  r.statesExplored, Share(r.deadEndShare).c_str(), seconds);
      // Having no solution is a valid answer here, so it counts as success; CheckOne treats the
      // same outcome as a fault.
      return true;
    case SolveResult::Outcome::Solved:
      break;
  }
  std::printf("%s: solvable in %d moves; %zu states explored, %s, %.2f s\n", target.shown.c_str(),
              r.moves, r.statesExplored, Share(r.deadEndShare).c_str(), seconds);
  // A solved result can carry a message too, printed as an indented note under the report.
  if (!r.message.empty()) std::printf("  %s\n", r.message.c_str());
  if (r.solutionTiming)
    std::printf("  the solution meets what depends on frame timing: %s\n",
                levels::DescribeTiming(r.solutionTiming).c_str());
  if (!options.write) return true;
  const std::vector<std::vector<Move>> stages = CutIntoStages(r.solution);
  std::string error;
  // Written to the path on disk, not to the shown name, which may not exist relative to the
  // working folder.
  if (!WriteFileAtomically(target.path, WithStages(loaded, stages), error)) {
    std::fprintf(stderr, "%s: %s\n", target.shown.c_str(), error.c_str());
    return false;
  }
  std::printf("  wrote the solution in %zu stages\n", stages.size());
  return true;
}

// Replays the file's stages in the model; empty when they complete the level at exactly
// `optimum` moves with nothing timing-dependent on the way, else the fault.
std::string CheckSolution(const Target& target, const Loaded& loaded, int optimum) {
  const LevelFile& level = loaded.level;
  if (level.solution.empty())
    return fmt::format("{}: no solution written (tovel levels solve --write {} writes one)",
                       target.shown, target.shown);
  // One state runs through all stages: each stage goes on from where the one before it ended.
  levels::PuzzleState state = levels::StartState(loaded.puzzle);
  int played = 0;
  std::size_t total = 0;
  // The full count is needed before the replay starts, to tell a completion on the last move from
  // one that leaves moves unplayed.
  for (const LevelStage& stage : level.solution) total += stage.moves.size();
  for (std::size_t k = 0; k < level.solution.size(); ++k) {
    const LevelStage& stage = level.solution[k];
    std::vector<Move> moves;
    std::string error;
    if (!levels::MakeMoves(level, stage.moves, moves, error)) return error;
    for (std::size_t i = 0; i < moves.size(); ++i) {
      const std::string where =
          fmt::format("{}:{}: stage {}: move {} \"{}\"", target.shown, stage.line, k + 1, i + 1,
                      levels::DescribeMove(stage.moves[i]));
      const levels::MoveOutcome out = levels::ApplyMove(loaded.puzzle, state, moves[i]);
      ++played;
      if (!out.accepted) return where + ": the game refuses it";
      if (out.timing)
        return fmt::format("{}: depends on frame timing: {}", where,
                           levels::DescribeTiming(out.timing));
      // Early completion is tested before the length. If 8 moves are written and the sixth
      // completes the level, the fault is the two left over, even when the optimum is 6; if the
      // eighth completes it and the optimum is 7, the next test reports the length.
      if (out.complete && static_cast<std::size_t>(played) != total)
        return fmt::format("{}: completes the level before the solution's end (move {} of {})",
                           where, played, total);
      if (out.complete && played != optimum)
        return fmt::format("{}: the solution takes {} moves; the optimum is {}", target.shown,
                           played, optimum);
      if (out.complete) return "";
    }
  }
  // Reached only when every move was accepted and none completed the level.
  return fmt::format("{}: the solution's {} moves do not complete the level (the optimum is {})",
                     target.shown, played, optimum);
}

// The content-relative path of a level file in the content folder, or empty for one elsewhere
// (which has no committed scene to build or compare).
std::string InContent(const Target& target) {
  const std::string prefix = "content/";
  // Searching backwards from position 0 can match only at the start, so this is a prefix test:
  // content/levels/Level0101.level gives levels/Level0101.level.
  return target.shown.rfind(prefix, 0) == 0 ? target.shown.substr(prefix.size()) : "";
}

bool BuiltFilesCurrent(const Target& target, const LevelsOptions& options, std::string& fault) {
  const std::string path = InContent(target);
  // Passes true to compare with the committed files, where BuildOne passes false to build them. A
  // level elsewhere has nothing to compare and counts as current.
  return path.empty() || BuildLevelFiles(options.contentRoot, path, true, fault);
}

bool BuildOne(const Target& target, const LevelsOptions& options) {
  const std::string path = InContent(target);
  std::string error;
  if (path.empty()) {
    error =
        fmt::format("{}: only a level of the content folder's levels/ can be built", target.shown);
  } else if (BuildLevelFiles(options.contentRoot, path, false, error)) {
    std::printf("%s: built\n", target.shown.c_str());
    return true;
  }
  std::fprintf(stderr, "%s\n", error.c_str());
  return false;
}

// A level of the content folder must be in the build list, after every level before it: the
// end panel's next control loads the scene that follows in the list.
bool InBuildList(const Target& target, const LevelsOptions& options, const LevelFile& level,
                 std::string& fault) {
  if (InContent(target).empty()) return true;
  BuildList list;
  std::string error;
  if (!BuildList::Read(options.contentRoot, list, error)) {
    fault = error;
    return false;
  }
  const std::string name = level.Identifier();
  const int index = list.IndexOf(name);
  if (index < 0) {
    fault = fmt::format("{}: {} is not in content/build.json, so no player can reach it",
                        target.shown, name);
    return false;
  }
  // Only the entries ahead of this level are looked at, and scenes not named Level... are passed
  // over. Names compare as text, so with Level0101, Level0103, Level0102 in the list the fault is
  // reported for Level0102, which finds Level0103 before it.
  for (int i = 0; i < index; ++i) {
    const std::string before = list.NameAt(i);
    if (before.rfind("Level", 0) == 0 && before > name) {
      fault = fmt::format(
          "{}: content/build.json lists {} before {}; levels go in chapter and "
          "level order",
          target.shown, before, name);
      return false;
    }
  }
  return true;
}

bool CheckOne(const Target& target, const LevelsOptions& options) {
  Loaded loaded;
  SolveResult r;
  double seconds = 0;
  if (!LoadAndSolve(target, options, false, loaded, r, seconds)) return false;
  std::string fault;
  // Each outcome but a good solution leaves a text in `fault`; an empty one is what lets the check
  // go on.
  switch (r.outcome) {
    case SolveResult::Outcome::BadPuzzle:
      fault = fmt::format("{}: {}", target.shown, r.message);
      break;
    case SolveResult::Outcome::StateCap:
      fault = fmt::format("{}: {}", target.shown, CapAdvice(r));
      break;
    case SolveResult::Outcome::Unsolvable:
      fault = fmt::format("{}: the level has no solution ({} states explored)", target.shown,
                          r.statesExplored);
      break;
    case SolveResult::Outcome::Solved:
      fault = CheckSolution(target, loaded, r.moves);
      break;
  }
  if (!fault.empty()) {
    std::fprintf(stderr, "%s\n", fault.c_str());
    return false;
  }
  // The first of the two to fail supplies the fault, and the second is then not run, so one
  // message is printed for each level.
  if (!BuiltFilesCurrent(target, options, fault) ||
      !InBuildList(target, options, loaded.level, fault)) {
    std::fprintf(stderr, "%s\n", fault.c_str());
    return false;
  }
  std::printf("%s: fine, the solution's %d moves are optimal (%zu states, %.2f s)\n",
              target.shown.c_str(), r.moves, r.statesExplored, seconds);
  return true;
}

template <typename Each>
int ForEachLevel(const LevelsOptions& options, Each each) {
  const std::vector<Target> targets = Targets(options);
  if (targets.empty()) {
    std::fprintf(stderr, "tovel levels: no level files in %s/levels\n",
                 options.contentRoot.c_str());
    return 1;
  }
  bool fine = true;
  for (const Target& target : targets) {
    // The call stands to the left of &&, so it is made even after an earlier level failed; the
    // other way round, the first failure would skip the rest.
    fine = each(target, options) && fine;
    // Flushed after each level so that its report keeps its place among the unbuffered messages on
    // standard error when both go to one log.
    std::fflush(stdout);
  }
  return fine ? 0 : 1;
}

}  // namespace

int RunLevelsSolve(const LevelsOptions& options) { return ForEachLevel(options, SolveOne); }

int RunLevelsCheck(const LevelsOptions& options) { return ForEachLevel(options, CheckOne); }

int RunLevelsBuild(const LevelsOptions& options) { return ForEachLevel(options, BuildOne); }

}  // namespace tovel
