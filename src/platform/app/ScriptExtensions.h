#pragma once
// The program's own words in the input-script language. The engine knows the generic commands
// and checks (waits, events, taps, camera drags, the log, preferences, positions); a game adds
// those that need its knowledge (a block drag, a block's turns) by registering them here at
// start-up, by name, as it registers its components, and says which layer a finger picks
// objects on. The parser then knows the registered names as it knows its own, and the player
// plays them with the engine's machinery (ScriptScene for finding and aiming, one event per
// frame, the finger always lifting).
//
// Registration happens once at start-up on the main thread, before any script is parsed. A
// registration mistake (a name taken by the engine or registered before, a name that is no bare
// word) is a programming error and aborts with a message, as the component registry does.
// Parsed scripts keep what they need of their registered commands, so they may outlive it.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <glm/vec2.hpp>

#include "platform/input/Input.h"

namespace tovel {

class ScriptArgs;
class ScriptScene;

// How far a gesture's hold has got when its release is asked about.
struct ScriptGestureTime {
  int frames = 0;  // frames run since the press
  double seconds = 0.0;
  int framesAtRest = 0;  // frames run since the last planned event, its own frame included
  double secondsAtRest = 0.0;
};

// What a gesture does once it starts. The player pushes `events` one a frame from the press on.
// When the last of them leaves the finger down, the player lifts it where that event left it:
// in the next frame, or, with `release` set, in the frame after the first one for which
// `release` returns true (asked before each frame). Setting `failure` there fails the run at
// the gesture's line once the release frame has run, so the game never keeps a finger down.
struct ScriptGesturePlan {
  std::vector<InputEvent> events;
  std::function<bool(const ScriptGestureTime& time, std::string& failure)> release;

  // Appends `moves` equal moves of `finger` from `from` to `to`, the last exactly at `to`.
  void Slide(int finger, glm::vec2 from, glm::vec2 to, int moves);
};

// A check the program registers. One is made for each line that uses it; Parse reads the
// arguments after the check's name, then the player evaluates it whenever the script reaches it
// (before each frame of a wait-until).
class RegisteredCheck {
 public:
  virtual ~RegisteredCheck() = default;
  // False after one of the getters (or args.Fail) has set the error. Arguments left over are
  // reported by the parser afterwards.
  virtual bool Parse(ScriptArgs& args) = 0;
  // True when the check holds; otherwise `found` says what was there instead.
  virtual bool Evaluate(const ScriptScene& scene, std::string& found) const = 0;
};

// A gesture the program registers: a command of its own. Parse as for a check; Plan runs when
// the script reaches the line, once a frame has set up the screen and the scene.
class RegisteredGesture {
 public:
  virtual ~RegisteredGesture() = default;
  virtual bool Parse(ScriptArgs& args) = 0;
  // False with `found` saying why the gesture cannot be played; the run then fails at its line,
  // as a check does, with nothing pressed.
  virtual bool Plan(const ScriptScene& scene, ScriptGesturePlan& plan,
                    std::string& found) const = 0;
};

class ScriptExtensions {
 public:
  using MakeCheck = std::function<std::unique_ptr<RegisteredCheck>()>;
  using MakeGesture = std::function<std::unique_ptr<RegisteredGesture>()>;

  // The layer of the colliders a finger picks objects by (0 to 31). Unset, gestures aim at the
  // objects' positions and nothing stands in a press's way.
  void SetPickLayer(int layer);
  std::optional<int> PickLayer() const { return _pickLayer; }

  // `expect NAME ...` and `wait-until NAME ... within L` make a T (default-constructed).
  template <class T>
  void RegisterCheck(std::string name) {
    static_assert(std::is_base_of_v<RegisteredCheck, T>, "checks derive from RegisteredCheck");
    RegisterCheck(std::move(name), [] { return std::unique_ptr<RegisteredCheck>(new T()); });
  }
  // The command `NAME ...` makes a T.
  template <class T>
  void RegisterGesture(std::string name) {
    static_assert(std::is_base_of_v<RegisteredGesture, T>,
                  "gestures derive from RegisteredGesture");
    RegisterGesture(std::move(name), [] { return std::unique_ptr<RegisteredGesture>(new T()); });
  }
  void RegisterCheck(std::string name, MakeCheck make);
  void RegisterGesture(std::string name, MakeGesture make);

  // Null when nothing of that name is registered.
  const MakeCheck* FindCheck(std::string_view name) const;
  const MakeGesture* FindGesture(std::string_view name) const;
  // In the order they were registered, for messages.
  std::vector<std::string> CheckNames() const;

 private:
  std::optional<int> _pickLayer;
  std::vector<std::pair<std::string, MakeCheck>> _checks;
  std::vector<std::pair<std::string, MakeGesture>> _gestures;
};

}  // namespace tovel
