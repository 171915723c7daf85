/*
 * Plays seeded random input into a real game session and checks the blocks after every frame. Each
 * turn of the loop reads the scene's targets, draws the next events and frame time, pushes and
 * records the events, ticks the session, then looks for a content error and a broken block rule;
 * the first one found ends the run. With recording on, the script closes with the blocks' final
 * places, so that a replay can be compared with this run. The verdict is given only after the
 * session has stopped.
 */
#include "app/RandomInputRun.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <map>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "app/GameTypes.h"
#include "level/BlockInvariants.h"
#include "platform/app/GameSession.h"
#include "platform/app/InputRecorder.h"
#include "platform/app/NativeBackends.h"
#include "platform/app/Paths.h"
#include "platform/app/RandomInput.h"
#include "platform/core/Object.h"
#include "platform/core/Runtime.h"
#include "platform/store/PreferenceStore.h"
#include "puzzle/Block.h"
#include "puzzle/GameLayer.h"

namespace tovel {

namespace {

// Sizes the array of counts that is indexed by event type, so Quit has to remain the last
// enumerator: a type added after it would index past the end.
constexpr std::size_t kEventKinds = static_cast<std::size_t>(InputEventType::Quit) + 1;

int Fail(const std::string& message) {
  std::fprintf(stderr, "tovel: %s\n", message.c_str());
  return 1;
}

// An object path as one script token.
std::string Quoted(std::string_view text) {
  // Quotes and backslashes get a backslash in front, so Box "A" becomes "Box \"A\"" and stays one
  // token.
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + '"';
}

// Counts the moves and turns the blocks start: a translation or a turn that begins, or one
// that is given a new end while it runs.
class MotionCounter {
 public:
  // Meant to be called once a frame, as it compares each block with what the call before saw. A
  // block moving to the same end for ten frames counts one move; given a new end on the eleventh,
  // it counts a second.
  void Observe(const std::vector<Block*>& blocks) {
    for (Block* block : blocks) {
      // A block met for the first time gets a resting entry, so one that is already moving then
      // counts as a start.
      Seen& seen = _seen[block->GetObject().GetId()];
      const bool moving = block->_tranformFlag & Block::TRANSLATION;
      const bool turning = block->_tranformFlag & Block::ROTATION;
      const Vec3 moveEnd = block->_blockSmoothMove._endMarker;
      const Quat turnEnd = block->_blockSmoothRotate._endMarker;
      if (moving && (!seen.moving || moveEnd != seen.moveEnd)) ++moves;
      if (turning && (!seen.turning || turnEnd != seen.turnEnd)) ++turns;
      seen = {moving, turning, moveEnd, turnEnd};
    }
  }
  std::uint64_t moves = 0;
  std::uint64_t turns = 0;

 private:
  struct Seen {
    bool moving = false;
    bool turning = false;
    Vec3 moveEnd{0.0f};
    Quat turnEnd{1, 0, 0, 0};
  };
  std::map<Id, Seen> _seen;
};

std::string EventSummary(const std::array<std::uint64_t, kEventKinds>& counts) {
  std::string text;
  for (std::size_t i = 0; i < kEventKinds; ++i) {
    if (counts[i] == 0) continue;
    text += fmt::format("{}{} {}", text.empty() ? "" : ", ",
                        EventKindName(static_cast<InputEventType>(i)), counts[i]);
  }
  return text.empty() ? "none" : text;
}

// "taps, mouse": the kinds of input a run leaves out; empty when it plays them all.
std::string LeftOut(std::uint32_t kinds) {
  std::string text;
  // Walks up from the lowest bit and stops at the first one that is not a known kind, so the kinds
  // must fill the low bits without a gap.
  for (std::uint32_t bit = 1; bit & kRandomEverything; bit <<= 1) {
    if (kinds & bit) continue;
    text += fmt::format("{}{}", text.empty() ? "" : ",",
                        RandomInputKindName(static_cast<RandomInputKind>(bit)));
  }
  return text;
}

int Run(const RandomRunOptions& options, const Registry& registry, const std::string& dataDir) {
  std::string error;
  GameSessionOptions start;
  if (!ChooseStartScene(options.contentRoot, options.scene, start, error)) return Fail(error);
  // Copied because `start` is moved into the session, while the name is still needed for the
  // printed lines.
  const std::string scene = start.scene;  // the options are handed to the session below
  start.dataDir = dataDir;
  start.settings = options.settings;
  // The engine's log would drown the tool's own lines; it still goes to the data folder.
  start.console = options.log ? stdout : nullptr;
  start.screen = {options.width, options.height};
  start.startGame = StartGame;
  UseDesktopStores(start.backends);

  // The session records only what a window delivers; this run's input is written here, in the
  // same form, so `tovel run --script` replays it.
  InputRecorder recorder;
  const std::string leftOut = LeftOut(options.kinds);
  const std::string without = leftOut.empty() ? "" : " --without " + leftOut;
  if (!options.record.empty()) {
    // Opened before the session starts, so a path that cannot be written fails at once and not
    // after a long run.
    if (!recorder.Open(options.record, error)) return Fail(error);
    recorder.Comment(
        fmt::format("tovel random-input --scene {} --seed {} --frames {} --size {}x{}{}", scene,
                    options.seed, options.frames, options.width, options.height, without));
    recorder.Comment(fmt::format("replay it with: tovel run --headless --scene {} --script {}",
                                 scene, options.record));
    // A replay starts at the default size; the run's own comes first.
    recorder.Event(InputEvent::ScreenSize(options.width, options.height));
  }

  GameSession session(registry);
  if (!session.Start(std::move(start), error)) return Fail(error);
  Runtime& runtime = session.GetRuntime();
  World& world = runtime.GetWorld();

  RandomInput random(options.seed, {options.width, options.height}, options.kinds);
  RandomInputScene targets(runtime, GameLayer::kPick);
  BlockInvariants invariants;
  MotionCounter motion;
  std::array<std::uint64_t, kEventKinds> counts{};
  std::uint64_t eventTotal = 0;
  double gameTime = 0;

  std::fprintf(stdout, "random-input: %s, seed %llu, %llu frames at %dx%d%s\n", scene.c_str(),
               static_cast<unsigned long long>(options.seed),
               static_cast<unsigned long long>(options.frames), options.width, options.height,
               leftOut.empty() ? "" : (", without " + leftOut).c_str());
  const auto began = std::chrono::steady_clock::now();
  auto seconds = [&] {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  };

  std::string failure;
  std::uint64_t frame = 0;
  while (frame < options.frames) {
    // The targets are read anew each frame, since the tick before may have moved blocks or changed
    // the scene.
    const RandomInputFrame next = random.Next(targets.Read());
    for (const InputEvent& event : next.events) {
      runtime.GetInput().Push(event);
      recorder.Event(event);
      ++counts[static_cast<std::size_t>(event.type)];
    }
    eventTotal += next.events.size();
    // Written after the frame's events and before the tick, so the script has the order that the
    // session sees: events first, then the frame that consumes them.
    recorder.Frame(next.delta);
    session.Tick(next.delta);
    ++frame;
    // A frame adds at most a third of a second: one of 0.5 s counts as 0.333 s in the reported
    // game time.
    gameTime += std::min(next.delta, 1.0 / 3.0);
    if (!runtime.FirstContentError().empty()) {
      failure = runtime.FirstContentError();
      break;
    }
    const std::vector<Block*> blocks = invariants.Blocks(world);
    // Comes before the check, so the moves of a failing frame are in the totals as well.
    motion.Observe(blocks);
    if (!BlockInvariants::Check(blocks, runtime.Clock().FrameCount(), failure)) break;
    // Zero turns progress off, and testing it first keeps the remainder from dividing by zero. The
    // last frame prints none, as the summary follows at once.
    if (options.progressEvery > 0 && frame % options.progressEvery == 0 && frame < options.frames) {
      const double s = seconds();
      std::fprintf(stdout,
                   "random-input: frame %llu of %llu, %llu events, %llu moves, %llu turns, "
                   "%.0f frames a second\n",
                   static_cast<unsigned long long>(frame),
                   static_cast<unsigned long long>(options.frames),
                   static_cast<unsigned long long>(eventTotal),
                   static_cast<unsigned long long>(motion.moves),
                   static_cast<unsigned long long>(motion.turns), s > 0 ? frame / s : 0.0);
      std::fflush(stdout);
    }
  }
  // Taken before the recording is finished, so writing the expectations does not lower the frame
  // rate.
  const double took = seconds();

  if (recorder.IsOpen()) {
    // The replay must find every block where this run left it, then the same verdict.
    for (Block* block : invariants.Blocks(world)) {
      const Transform& t = block->GetTransform();
      const Vec3 at = t.Position();
      // The default format writes the shortest digits that read back as the same number, so the
      // position loses nothing in the script.
      recorder.Line(fmt::format("expect block {} {} {} {} turns {}",
                                Quoted(block->GetObject().Path()), at.x, at.y, at.z,
                                math::QuarterTurns(t.EulerAngles().y)));
    }
    // Written even when this run failed, as the replay is meant to meet the same failure.
    recorder.Line("expect block-invariants");
    if (!recorder.Close(error)) return Fail(error);
  }

  // Counted while the world is still running, before the session stops.
  const std::size_t blockCount = invariants.Blocks(world).size();
  std::fprintf(
      stdout, "random-input: %llu frames (%.1f s of game time) in %.2f s, %.0f frames a second\n",
      static_cast<unsigned long long>(frame), gameTime, took, took > 0 ? frame / took : 0.0);
  std::fprintf(stdout, "random-input: %llu events: %s\n",
               static_cast<unsigned long long>(eventTotal), EventSummary(counts).c_str());
  std::fprintf(stdout, "random-input: %zu blocks, %llu moves and %llu turns started\n", blockCount,
               static_cast<unsigned long long>(motion.moves),
               static_cast<unsigned long long>(motion.turns));
  if (blockCount == 0) std::fprintf(stdout, "random-input: the scene has no blocks to check\n");
  session.Stop();
  if (!failure.empty()) {
    // Pushes the report out first, so that the failure on standard error comes after it in a
    // shared log.
    std::fflush(stdout);
    // Names the seed and the kinds left out, which are needed to draw the same input again.
    return Fail(fmt::format("random-input --seed {}{}: {}", options.seed, without, failure));
  }
  std::fprintf(stdout, "random-input: seed %llu: every check held\n",
               static_cast<unsigned long long>(options.seed));
  return 0;
}

}  // namespace

int RunRandomInput(const RandomRunOptions& options, const Registry& registry) {
  if (options.contentRoot.empty()) {
    return Fail("no content folder found (set TOVEL_CONTENT_DIR)");
  }
  // Declared here so that the data folder outlives the session, which exists only inside Run, on
  // its early returns too.
  RunDataFolder data;
  std::string error;
  if (!data.Open(options.dataDir, "tovel-random-", error)) return Fail(error);
  return Run(options, registry, data.Path());
}

}  // namespace tovel
