#include "level/LevelScriptCommands.h"

#include <cmath>
#include <cstdint>
#include <string>

#include <fmt/format.h>

#include <glm/geometric.hpp>

#include "level/BlockInvariants.h"
#include "level/GameController.h"
#include "level/GameValue.h"
#include "platform/app/InputScript.h"
#include "platform/app/ScriptExtensions.h"
#include "platform/app/ScriptScene.h"
#include "platform/core/Handle.h"
#include "platform/core/Object.h"
#include "platform/core/Runtime.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Physics.h"
#include "platform/render/Camera.h"
#include "puzzle/GameLayer.h"
#include "puzzle/MoveHistory.h"

namespace tovel {

namespace {

// A drag's finger reaches the target in this many moves, as a real finger slides rather than
// jumps; the game sees the finger leave the block on the first.
constexpr int kDragMoves = 4;

// A dragged block has arrived when it is this close to its goal along x and z. The height is
// left out: a block steps up or down onto a cell at another height.
constexpr double kArrivalTolerance = 1e-3;

// A block that has finished a move sits on its cell; this absorbs the sums that got it there.
constexpr double kBlockTolerance = 1e-3;

std::string Text(Vec3 v) { return fmt::format("({}, {}, {})", v.x, v.y, v.z); }

std::string QuarterTurnsText(const Transform& t) {
  const float y = t.EulerAngles().y;
  const int turns = math::QuarterTurns(y);
  return fmt::format("{} quarter turn{} (Euler y {})", turns, turns == 1 ? "" : "s", y);
}

bool ParseQuarterTurns(ScriptArgs& args, int& out) {
  long long turns = 0;
  if (!args.Integer("the quarter turns", 0, 3, turns)) return false;
  out = static_cast<int>(turns);
  return true;
}

// `drag PATH DIR [within L | hold H] [finger F]`: the block is pressed on its pick collider and
// the finger slides to the point one step away along DIR, rests there, and lifts.
class BlockDrag : public RegisteredGesture {
 public:
  bool Parse(ScriptArgs& args) override {
    int direction = 0;
    if (!args.Path(_path) || !args.Keyword("the direction", {"+x", "-x", "+z", "-z"}, direction)) {
      return false;
    }
    const Vec3 axes[] = {{1, 0, 0}, {-1, 0, 0}, {0, 0, 1}, {0, 0, -1}};
    _axis = axes[direction];
    bool limited = false;
    return args.Options({"within", "hold", "finger"}, [&](int option) {
      if (option == 2) return args.Finger(_finger);
      if (option == 0 ? _hold : limited) {
        return args.Fail(
            "within and hold do not go together (within waits for the move, hold "
            "holds whatever happens)");
      }
      _hold = option == 1;
      limited = option == 0;
      if (!args.Duration(_hold ? "the hold" : "the limit", _limit)) return false;
      // The release is an event of its own frame, after the one the finger arrived in.
      if (_hold && (_limit.inSeconds ? !(_limit.seconds > 0) : _limit.frames < 1)) {
        return args.Fail("the hold must be 1 frame or more, or a time above 0s");
      }
      return true;
    });
  }

  bool Plan(const ScriptScene& scene, ScriptGesturePlan& plan, std::string& found) const override {
    ScriptScene::Press press;
    if (!scene.PressOn(_path, press, found)) return false;
    const Camera& camera = *press.camera;
    const Transform& transform = press.object->GetTransform();
    // One step is the block's own size: one cell, or two for a block twice as large.
    const Vec3 scale = transform.LossyScale();
    const Vec3 step = _axis * Vec3(std::fabs(scale.x), 0.0f, std::fabs(scale.z));
    // The game steps a block so that the point it was picked up by comes nearest the finger on
    // the screen: the finger goes to that point as it will be once the block stands one step on.
    const Vec3 goal = PlaceAfter(scene, transform, step);
    const Vec3 grabbed = press.grab - transform.Position();
    glm::vec2 rest{0.0f};
    if (!ScriptScene::Aim(camera, goal + grabbed, "the target one step away", rest, found)) {
      return false;
    }
    plan.events.push_back(InputEvent::TouchDown(_finger, press.pixel));
    plan.Slide(_finger, press.pixel, rest, kDragMoves);

    if (_hold) {
      plan.release = [limit = _limit](const ScriptGestureTime& time, std::string&) {
        return limit.Reached(time.framesAtRest, time.secondsAtRest);
      };
      return true;
    }
    plan.release = [block = Ref<Object>(press.object), goal, limit = _limit](
                       const ScriptGestureTime& time, std::string& failure) {
      const Object* object = block.Get();
      if (!object) {
        failure = "it was destroyed during the drag";
        return true;
      }
      const Vec3 at = object->GetTransform().Position();
      if (std::fabs(static_cast<double>(at.x) - goal.x) <= kArrivalTolerance &&
          std::fabs(static_cast<double>(at.z) - goal.z) <= kArrivalTolerance) {
        return true;
      }
      if (!limit.Reached(time.frames, time.seconds)) return false;
      const std::string within =
          limit.inSeconds ? fmt::format("{:.6g}s", limit.seconds)
                          : fmt::format("{} frame{}", limit.frames, limit.frames == 1 ? "" : "s");
      failure = fmt::format("it did not arrive within {}, it is at {}", within, Text(at));
      return true;
    };
    return true;
  }

 private:
  // Where the block stands after the step: on the cell under the step's end, as the drag finds
  // it (a cell may be higher or lower than the block); with no cell there, at the step's end.
  static Vec3 PlaceAfter(const ScriptScene& scene, const Transform& block, Vec3 step) {
    const Vec3 end = block.Position() + step;
    Physics* physics = scene.GetRuntime().Services().physics;
    if (!physics) return end;
    RayQuery down;
    down.origin = end + block.Up() * 1000.0f;
    down.direction = -block.Up();
    down.layerMask = GameLayer::Mask(GameLayer::kCell);
    RayHit cell;
    return physics->Raycast(down, cell) ? cell.collider->GetTransform().Position() : end;
  }

  std::string _path;
  Vec3 _axis{0.0f};  // +x, -x, +z or -z as a unit vector
  // Without `hold`: how long the finger waits for the block to arrive, from the press. With it:
  // how long it rests at the target whatever happens. Two seconds is far longer than any block
  // takes for one cell.
  ScriptDuration _limit{0, 2.0, true};
  bool _hold = false;
  int _finger = 0;
};

// `turns PATH N`: N quarter turns about the vertical.
class TurnsCheck : public RegisteredCheck {
 public:
  bool Parse(ScriptArgs& args) override {
    return args.Path(_path) && ParseQuarterTurns(args, _turns);
  }

  bool Evaluate(const ScriptScene& scene, std::string& found) const override {
    const Object* object = scene.Resolve(_path, found);
    if (!object) return false;
    const Transform& t = object->GetTransform();
    if (math::QuarterTurns(t.EulerAngles().y) == _turns) return true;
    found = fmt::format("it has {}", QuarterTurnsText(t));
    return false;
  }

 private:
  std::string _path;
  int _turns = 0;
};

// `block PATH X Y Z turns N`: on its cell and turned, both found values told on failure.
class BlockCheck : public RegisteredCheck {
 public:
  bool Parse(ScriptArgs& args) override {
    double x = 0, y = 0, z = 0;
    int word = 0;
    if (!args.Path(_path) || !args.Number("X", x) || !args.Number("Y", y) || !args.Number("Z", z) ||
        !args.Keyword("the word after Z", {"turns"}, word) || !ParseQuarterTurns(args, _turns)) {
      return false;
    }
    _position = Vec3(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z));
    return true;
  }

  bool Evaluate(const ScriptScene& scene, std::string& found) const override {
    const Object* object = scene.Resolve(_path, found);
    if (!object) return false;
    const Transform& t = object->GetTransform();
    const Vec3 at = t.Position();
    bool holds = math::QuarterTurns(t.EulerAngles().y) == _turns;
    for (int i = 0; i < 3; ++i) {
      if (!(std::fabs(static_cast<double>(at[i]) - _position[i]) <= kBlockTolerance)) holds = false;
    }
    if (holds) return true;
    found = fmt::format("it is at {} with {}", Text(at), QuarterTurnsText(t));
    return false;
  }

 private:
  std::string _path;
  Vec3 _position{0.0f};
  int _turns = 0;
};

// `block-invariants`: no two blocks claim one cell and none rests off a quarter turn
// (BlockInvariants), as the random-input tool checks after every frame; its recordings end with
// it, so a replay stops on the same fault.
class BlockInvariantsCheck : public RegisteredCheck {
 public:
  bool Parse(ScriptArgs&) override { return true; }

  bool Evaluate(const ScriptScene& scene, std::string& found) const override {
    Runtime& runtime = scene.GetRuntime();
    return _invariants.Check(runtime.GetWorld(), runtime.Clock().FrameCount(), found);
  }

 private:
  mutable BlockInvariants _invariants;  // only its list of blocks, kept between evaluations
};

// `game-state play|pause|end`: the state the live level controller's state machine is in, so a
// script can tell a finished level (the end state, entered the tick after the last goal held)
// from one still being played.
class GameStateCheck : public RegisteredCheck {
 public:
  bool Parse(ScriptArgs& args) override {
    int word = 0;
    if (!args.Keyword("the state", {"play", "pause", "end"}, word)) return false;
    const std::int32_t states[] = {GameValue::GAME_STATE_PLAY, GameValue::GAME_STATE_PAUSE,
                                   GameValue::GAME_STATE_END};
    _state = states[word];
    return true;
  }

  bool Evaluate(const ScriptScene&, std::string& found) const override {
    const GameController* game = GameController::__gameplayInstance.Get();
    if (!game) {
      found = "there is no level controller";
      return false;
    }
    if (!game->IsReady()) {
      found = "the level controller did not set its level up";
      return false;
    }
    const std::int32_t state = game->_stateManager->GetCurrentState();
    if (state == _state) return true;
    found = fmt::format("the level controller is in {}", StateName(state));
    return false;
  }

 private:
  static std::string StateName(std::int32_t state) {
    switch (state) {
      case GameValue::GAME_STATE_PLAY:
        return "play (1)";
      case GameValue::GAME_STATE_PAUSE:
        return "pause (2)";
      case GameValue::GAME_STATE_END:
        return "end (3)";
      default:
        return state < 0 ? std::string("no state yet") : fmt::format("the state {}", state);
    }
  }

  std::int32_t _state = 0;
};

// `moves N`: the live level's move count in this visit (MoveHistory), as the HUD shows it.
class MovesCheck : public RegisteredCheck {
 public:
  bool Parse(ScriptArgs& args) override {
    long long moves = 0;
    if (!args.Integer("the moves", 0, 1000000, moves)) return false;
    _moves = static_cast<std::int32_t>(moves);
    return true;
  }

  bool Evaluate(const ScriptScene&, std::string& found) const override {
    const GameController* game = GameController::__gameplayInstance.Get();
    const MoveHistory* history = game ? game->GetMoveHistory() : nullptr;
    if (!history) {
      found =
          game ? "the level controller did not set its level up" : "there is no level controller";
      return false;
    }
    if (history->Count() == _moves) return true;
    found = fmt::format("{} moves were made", history->Count());
    return false;
  }

 private:
  std::int32_t _moves = 0;
};

}  // namespace

void RegisterLevelScriptCommands(ScriptExtensions& extensions) {
  extensions.RegisterGesture<BlockDrag>("drag");
  extensions.RegisterCheck<TurnsCheck>("turns");
  extensions.RegisterCheck<BlockCheck>("block");
  extensions.RegisterCheck<BlockInvariantsCheck>("block-invariants");
  extensions.RegisterCheck<GameStateCheck>("game-state");
  extensions.RegisterCheck<MovesCheck>("moves");
}

}  // namespace tovel
