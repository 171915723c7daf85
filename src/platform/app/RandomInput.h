#pragma once
// Random input for soak runs of a scene: every frame's input events and frame delta, a plain
// function of a 64-bit seed and of where the scene's pickable things are on the screen. The
// same seed and the same scene give the same run on every machine and with every build (the
// numbers come from our own generator and only whole-number and IEEE arithmetic).
//
// It plays what players and platforms do, biased towards what breaks games: presses aimed at
// pick colliders and drags of about one cell from them, taps, double and triple taps, rapid
// back-and-forth drags, camera drags from empty space, a second finger landing and lifting
// during a drag, fingers lifting one frame apart, cancelled touches, the mouse's three buttons,
// keys pressed and held, focus lost and regained, screen size changes, and frame deltas from
// none at all through tiny ones (frames without a physics step, where two requests can meet
// before anything moves) to ones longer than the clock's clamp.
//
// Every finger, button and key that goes down comes up (or is cancelled) within
// kLongestGesture frames, and a finger, button or key never goes down twice before it is up.
// Main thread only.

#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "platform/core/Handle.h"
#include "platform/input/Input.h"
#include "platform/input/Key.h"

namespace tovel {

class BoxCollider;
class Runtime;

// xoshiro256** seeded through splitmix64: our own, so a seed means the same numbers everywhere
// (the standard library's distributions differ between implementations).
class RandomBits {
 public:
  explicit RandomBits(std::uint64_t seed);
  std::uint64_t Next();
  // Uniform in [0, n) for n > 0, without the bias of a plain remainder.
  std::uint64_t Below(std::uint64_t n);
  // Uniform in [lo, hi], both included; lo <= hi.
  int Between(int lo, int hi);
  // Uniform in [0, 1), 53 bits.
  double Unit();
  double Range(double lo, double hi) { return lo + (hi - lo) * Unit(); }
  bool Chance(double p) { return Unit() < p; }

 private:
  std::uint64_t _s[4];
};

// Something a press can aim at: the screen pixel of a pick collider's centre, and the pixels of
// the points one collider's width away from it along the world's +x, -x, +z and -z (where a
// one-cell drag of it goes). A step point the camera cannot see reads as the centre's pixel.
struct RandomInputTarget {
  glm::vec2 pixel{0.0f};
  std::array<glm::vec2, 4> steps{};
};

// Reads the targets from a runtime's scene: every enabled box collider on `pickLayer`, on an
// object active in hierarchy, whose centre the main camera shows on the screen, in hierarchy
// order. None without a main camera. The collider list is refreshed when the hierarchy changes.
// Refers to the runtime, which must outlive it.
class RandomInputScene {
 public:
  RandomInputScene(Runtime& runtime, int pickLayer);
  const std::vector<RandomInputTarget>& Read();

 private:
  Runtime& _runtime;
  int _pickLayer;
  std::uint64_t _orderVersion = ~std::uint64_t{0};
  std::vector<Ref<BoxCollider>> _colliders;
  std::vector<RandomInputTarget> _targets;
};

struct RandomInputFrame {
  std::vector<InputEvent> events;  // to push before the frame runs, in order
  double delta = 1.0 / 60.0;       // what the frame advances game time by, seconds (0 or more)
};

// "touch down", "mouse up", "screen", ...: an event kind as a summary names it.
const char* EventKindName(InputEventType type);

// What a run may play, as bits; a run can leave some out to narrow down which input finds a
// fault.
enum RandomInputKind : std::uint32_t {
  kRandomDrags = 1u << 0,        // presses on targets dragged about a cell, and back and forth
  kRandomTaps = 1u << 1,         // taps, double taps and runs of taps, on targets and anywhere
  kRandomCameraDrags = 1u << 2,  // drags from empty space
  kRandomFingers = 1u << 3,      // a second (and third) finger during a gesture
  kRandomMouse = 1u << 4,        // the mouse as the pointer, its other buttons, its wandering
  kRandomKeys = 1u << 5,
  kRandomFocus = 1u << 6,
  kRandomScreen = 1u << 7,      // screen size changes
  kRandomTinyDeltas = 1u << 8,  // deltas too short for a physics step, and none at all
  kRandomLongDeltas = 1u << 9,  // deltas from 0.05 s to past the clock's 1/3 s clamp
  kRandomEverything = (1u << 10) - 1,
};

// The name of each kind ("drags", "taps", "camera", "fingers", "mouse", "keys", "focus",
// "screen", "tiny-deltas", "long-deltas") and back; 0 for an unknown name.
const char* RandomInputKindName(RandomInputKind kind);
std::uint32_t RandomInputKindNamed(const std::string& name);

class RandomInput {
 public:
  // The most frames from any finger, button or key going down to its coming up.
  static constexpr int kLongestGesture = 240;
  // Fingers are numbered from 0 up to this (exclusive).
  static constexpr int kFingers = 4;

  // `screen`: the size the run starts with, in pixels; `kinds`: what it plays (RandomInputKind
  // bits).
  RandomInput(std::uint64_t seed, glm::ivec2 screen, std::uint32_t kinds = kRandomEverything);

  // The next frame, its presses aimed at `targets` (in pixels of the screen as it is now).
  RandomInputFrame Next(const std::vector<RandomInputTarget>& targets);

  // The screen size the events given so far leave the run at.
  glm::ivec2 Screen() const { return _screen; }

 private:
  // What a gesture presses with: a finger, or a mouse button.
  struct Pointer {
    bool mouse = false;
    int id = 0;  // finger id, or mouse button
  };

  // Queues `event` `offset` frames from the one being made (0: this one).
  void At(int offset, const InputEvent& event);
  InputEvent Down(Pointer p, glm::vec2 at) const;
  InputEvent Move(Pointer p, glm::vec2 at) const;
  InputEvent Up(Pointer p, glm::vec2 at);
  bool PointerFree(Pointer p) const;
  void Reserve(Pointer p, int lastOffset);
  // A free finger, or -1.
  int FreeFinger() const;

  void StartSomething(const std::vector<RandomInputTarget>& targets);
  void StartPointerGesture(Pointer p, const std::vector<RandomInputTarget>& targets);
  // Each returns the offset of its last event.
  int BlockDrag(Pointer p, const RandomInputTarget& target);
  int Taps(Pointer p, glm::vec2 at, int count);
  int CameraDrag(Pointer p, const std::vector<RandomInputTarget>& targets);
  int SecondFinger(int finger, int from, int mainEnd,
                   const std::vector<RandomInputTarget>& targets);
  void OtherButton();
  void KeyPress();
  void FocusChange();
  void ScreenChange();
  double NextDelta();

  glm::vec2 Jitter(glm::vec2 at, float pixels);
  glm::vec2 AnyPoint();
  glm::vec2 EmptyPoint(const std::vector<RandomInputTarget>& targets);
  glm::vec2 Clamp(glm::vec2 at) const;

  bool Plays(std::uint32_t kind) const { return (_kinds & kind) != 0; }

  RandomBits _random;
  std::uint32_t _kinds;
  glm::ivec2 _screen;
  std::uint64_t _frame = 0;
  std::deque<std::vector<InputEvent>> _ahead;  // [0] is the frame being made
  // The frame (absolute) from which each finger, button and key is free again.
  std::array<std::uint64_t, kFingers> _fingerFreeFrom{};
  std::array<std::uint64_t, Input::kMouseButtonCount> _buttonFreeFrom{};
  std::array<std::uint64_t, kKeyCount> _keyFreeFrom{};
  std::uint64_t _focusFreeFrom = 0;
  // Until then a pointer gesture is running; a new one starts over it only now and then.
  std::uint64_t _pointerBusyUntil = 0;
  // Frames in [_tinyFrom, _tinyUntil) get deltas too short for a physics step.
  std::uint64_t _tinyFrom = 0;
  std::uint64_t _tinyUntil = 0;
  glm::vec2 _mouse{0.0f};
};

}  // namespace tovel
