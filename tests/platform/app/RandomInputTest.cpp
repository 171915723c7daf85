// The random input of soak runs: the seed alone decides the run, every kind of input the game
// must survive turns up within a modest run, every press ends, and the presses go where the
// scene's targets are.

#include "platform/app/RandomInput.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <glm/geometric.hpp>

#include "platform/app/InputRecorder.h"

namespace tovel {
namespace {

// Three blocks' worth of pick points around the middle of the screen, with their one-cell
// neighbours, as a camera would show them on a screen of `screen` pixels.
std::vector<RandomInputTarget> Targets(glm::ivec2 screen, glm::vec2 offset = {0, 0}) {
  const glm::vec2 size(screen);
  const float cell = 0.08f * std::min(size.x, size.y);
  std::vector<RandomInputTarget> targets;
  for (glm::vec2 at : {glm::vec2(0.37f, 0.47f), glm::vec2(0.57f, 0.51f), glm::vec2(0.48f, 0.62f)}) {
    RandomInputTarget t;
    t.pixel = at * size + offset;
    t.steps = {t.pixel + glm::vec2(cell, -0.2f * cell), t.pixel + glm::vec2(-cell, 0.2f * cell),
               t.pixel + glm::vec2(0.3f * cell, 0.6f * cell),
               t.pixel + glm::vec2(-0.3f * cell, -0.6f * cell)};
    targets.push_back(t);
  }
  return targets;
}

struct Run {
  std::vector<RandomInputFrame> frames;
  std::vector<std::vector<RandomInputTarget>> targets;  // what each frame was aimed at
};

// `offset` moves every target; `none` leaves nothing to aim at.
Run Generate(std::uint64_t seed, int frames, glm::vec2 offset = {0, 0}, bool none = false,
             std::uint32_t kinds = kRandomEverything) {
  RandomInput random(seed, {1080, 1920}, kinds);
  Run run;
  for (int i = 0; i < frames; ++i) {
    run.targets.push_back(none ? std::vector<RandomInputTarget>{}
                               : Targets(random.Screen(), offset));
    run.frames.push_back(random.Next(run.targets.back()));
  }
  return run;
}

// The run as script text: events and deltas exactly as a recording would hold them.
std::string Text(const Run& run) {
  std::string text;
  for (const RandomInputFrame& f : run.frames) {
    for (const InputEvent& e : f.events) text += ScriptLineOf(e) + '\n';
    text += FrameLineOf(f.delta) + '\n';
  }
  return text;
}

bool IsPress(const InputEvent& e) {
  return e.type == InputEventType::TouchDown || e.type == InputEventType::MouseDown;
}

bool NearTarget(glm::vec2 p, const std::vector<RandomInputTarget>& targets, float within,
                int* which = nullptr) {
  for (std::size_t i = 0; i < targets.size(); ++i) {
    if (glm::length(targets[i].pixel - p) <= within) {
      if (which) *which = static_cast<int>(i);
      return true;
    }
  }
  return false;
}

TEST(RandomInput, TheSeedAndTheTargetsDecideTheRun) {
  const std::string run = Text(Generate(7, 4000));
  EXPECT_EQ(Text(Generate(7, 4000)), run);
  EXPECT_NE(Text(Generate(8, 4000)), run);
  EXPECT_NE(Text(Generate(7, 4000, {100, -50})), run);
}

TEST(RandomInput, TheBitsAreOurOwnAndUniform) {
  // xoshiro256** seeded through splitmix64 from 0, as the published algorithms give it
  // (worked out apart from this code), so the stream cannot change with a library or compiler.
  RandomBits zero(0);
  EXPECT_EQ(zero.Next(), 0x99ec5f36cb75f2b4ull);
  EXPECT_EQ(zero.Next(), 0xbf6e1f784956452aull);
  EXPECT_EQ(zero.Next(), 0x1a5f849d4933e6e0ull);
  RandomBits bits(12345);
  std::map<int, int> seen;
  for (int i = 0; i < 60000; ++i) ++seen[bits.Between(-2, 3)];
  ASSERT_EQ(seen.size(), 6u);
  for (const auto& [value, count] : seen) EXPECT_NEAR(count, 10000, 600) << value;
  double sum = 0;
  for (int i = 0; i < 10000; ++i) {
    const double u = bits.Unit();
    ASSERT_TRUE(u >= 0.0 && u < 1.0) << u;
    sum += u;
  }
  EXPECT_NEAR(sum / 10000, 0.5, 0.02);
}

// What a run holds, read from its event stream as the game's input would see it.
struct Coverage {
  std::set<InputEventType> kinds;
  std::set<int> buttons;
  std::set<Key> keys;
  bool keyPressed = false;              // up in the frame after its down
  bool keyHeld = false;                 // down for 10 frames or more
  bool twoFingers = false;              // two touches down at once
  bool secondFingerDuringDrag = false;  // landed and lifted while another stayed down
  bool liftsOneFrameApart = false;
  bool doubleTap = false;   // two releases of presses on one target within 0.4 s
  bool cameraDrag = false;  // a press far from every target that travels
  // Three frames in a row without a physics step, a finger's event in each (which frames of
  // 1/60 s never give: requests that meet before anything moves).
  bool framesWithoutPhysics = false;
  bool longDelta = false;  // above the clock's 1/3 s clamp
  bool usualDelta = false;
  bool screenChange = false;
  double shortestDelta = 1e9;
  double longestDelta = 0;
  int presses = 0;
  int pressesOnTargets = 0;
};

Coverage Cover(const Run& run) {
  Coverage c;
  struct Finger {
    int downFrame = 0;
    glm::vec2 start{0.0f};
    float travel = 0;
    int target = -1;
    bool othersDownThroughout = false;
  };
  std::map<int, Finger> down;
  std::map<Key, int> keyDown;
  std::map<int, double> lastTapUp;  // target -> game time of its last tap's release
  int lastLiftFrame = -10;
  int withoutPhysics = 0;
  double time = 0, physics = 0;
  for (int i = 0; i < static_cast<int>(run.frames.size()); ++i) {
    const RandomInputFrame& f = run.frames[static_cast<std::size_t>(i)];
    const std::vector<RandomInputTarget>& targets = run.targets[static_cast<std::size_t>(i)];
    bool touched = false;
    for (const InputEvent& e : f.events) {
      c.kinds.insert(e.type);
      if (IsPress(e)) {
        ++c.presses;
        if (NearTarget(e.position, targets, 5)) ++c.pressesOnTargets;
      }
      switch (e.type) {
        case InputEventType::TouchDown: {
          touched = true;
          Finger finger{i, e.position, 0, -1, !down.empty()};
          NearTarget(e.position, targets, 5, &finger.target);
          down[e.fingerId] = finger;
          if (down.size() >= 2) c.twoFingers = true;
          break;
        }
        case InputEventType::TouchMove:
          touched = true;
          if (down.count(e.fingerId)) {
            Finger& finger = down[e.fingerId];
            finger.travel = std::max(finger.travel, glm::length(e.position - finger.start));
          }
          break;
        case InputEventType::TouchUp:
        case InputEventType::TouchCancel: {
          touched = true;
          const Finger finger = down[e.fingerId];
          down.erase(e.fingerId);
          for (const auto& [id, other] : down) {
            if (finger.othersDownThroughout && other.downFrame < finger.downFrame) {
              c.secondFingerDuringDrag = true;
            }
          }
          if (i - lastLiftFrame == 1) c.liftsOneFrameApart = true;
          lastLiftFrame = i;
          if (finger.target >= 0 && finger.travel < 6) {
            auto last = lastTapUp.find(finger.target);
            if (last != lastTapUp.end() && time - last->second < 0.4) c.doubleTap = true;
            lastTapUp[finger.target] = time;
          }
          if (!NearTarget(finger.start, targets, 100) && finger.travel > 100) c.cameraDrag = true;
          break;
        }
        case InputEventType::MouseDown:
        case InputEventType::MouseUp:
          c.buttons.insert(e.button);
          break;
        case InputEventType::KeyDown:
          c.keys.insert(e.key);
          keyDown[e.key] = i;
          break;
        case InputEventType::KeyUp:
          if (i - keyDown[e.key] == 1) c.keyPressed = true;
          if (i - keyDown[e.key] >= 10) c.keyHeld = true;
          break;
        case InputEventType::ScreenSize:
          c.screenChange = true;
          break;
        default:
          break;
      }
    }
    // The frame's physics steps, as the runtime's clock takes them.
    int steps = 0;
    while (physics + 0.02 <= time + 1e-12 && steps < 8) {
      physics += 0.02;
      ++steps;
    }
    if (steps == 8) physics = std::floor(time / 0.02) * 0.02;
    withoutPhysics = steps == 0 && touched && i > 0 ? withoutPhysics + 1 : 0;
    if (withoutPhysics >= 3) c.framesWithoutPhysics = true;
    if (f.delta > 1.0 / 3.0) c.longDelta = true;
    if (f.delta == 1.0 / 60.0) c.usualDelta = true;
    c.shortestDelta = std::min(c.shortestDelta, f.delta);
    c.longestDelta = std::max(c.longestDelta, f.delta);
    time += std::min(f.delta, 1.0 / 3.0);
  }
  return c;
}

TEST(RandomInput, EveryKindOfInputTurnsUpWithinARun) {
  for (std::uint64_t seed : {1u, 2u, 3u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    const Coverage c = Cover(Generate(seed, 30000));
    for (InputEventType type :
         {InputEventType::TouchDown, InputEventType::TouchMove, InputEventType::TouchUp,
          InputEventType::TouchCancel, InputEventType::MouseDown, InputEventType::MouseUp,
          InputEventType::MouseMove, InputEventType::KeyDown, InputEventType::KeyUp,
          InputEventType::Focus, InputEventType::ScreenSize}) {
      EXPECT_TRUE(c.kinds.count(type)) << EventKindName(type);
    }
    EXPECT_FALSE(c.kinds.count(InputEventType::Quit)) << "a quit would end the run";
    EXPECT_EQ(c.buttons, (std::set<int>{0, 1, 2}));
    EXPECT_TRUE(c.keys.count(Key::Escape));
    EXPECT_TRUE(c.keys.count(Key::Space));
    EXPECT_TRUE(c.keys.count(Key::F1) || c.keys.count(Key::F2) || c.keys.count(Key::F12));
    EXPECT_TRUE(c.keys.count(Key::A) || c.keys.count(Key::D) || c.keys.count(Key::Q));
    EXPECT_TRUE(c.keyPressed);
    EXPECT_TRUE(c.keyHeld);
    EXPECT_TRUE(c.twoFingers);
    EXPECT_TRUE(c.secondFingerDuringDrag);
    EXPECT_TRUE(c.liftsOneFrameApart);
    EXPECT_TRUE(c.doubleTap);
    EXPECT_TRUE(c.cameraDrag);
    EXPECT_TRUE(c.framesWithoutPhysics);
    EXPECT_TRUE(c.longDelta);
    EXPECT_TRUE(c.usualDelta);
    EXPECT_TRUE(c.screenChange);
    // Most presses aim at what can be picked; the rest land on empty space.
    EXPECT_GT(c.pressesOnTargets * 2, c.presses) << c.pressesOnTargets << " of " << c.presses;
    EXPECT_LT(c.pressesOnTargets, c.presses);
  }
}

TEST(RandomInput, WhatARunLeavesOutNeverTurnsUp) {
  auto any = [](const Coverage& c, std::initializer_list<InputEventType> types) {
    for (InputEventType t : types) {
      if (c.kinds.count(t)) return true;
    }
    return false;
  };
  struct Case {
    RandomInputKind kind;
    std::function<bool(const Coverage&)> seen;
    // Left out besides the kind: what else would look like it.
    std::uint32_t alsoLeftOut = 0;
  };
  const Case cases[] = {
      {kRandomKeys, [&](const Coverage& c) { return any(c, {InputEventType::KeyDown}); }},
      {kRandomFocus, [&](const Coverage& c) { return any(c, {InputEventType::Focus}); }},
      {kRandomScreen, [&](const Coverage& c) { return c.screenChange; }},
      {kRandomMouse,
       [&](const Coverage& c) {
         return any(c, {InputEventType::MouseDown, InputEventType::MouseMove});
       }},
      {kRandomFingers, [&](const Coverage& c) { return c.twoFingers; }},
      // A second finger landing on empty space and wandering reads as a camera drag too.
      {kRandomCameraDrags, [&](const Coverage& c) { return c.cameraDrag; }, kRandomFingers},
      {kRandomTaps, [&](const Coverage& c) { return c.doubleTap; }},
      {kRandomTinyDeltas, [&](const Coverage& c) { return c.shortestDelta < 0.004; }},
      {kRandomLongDeltas, [&](const Coverage& c) { return c.longestDelta > 0.05; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(RandomInputKindName(c.kind));
    EXPECT_EQ(RandomInputKindNamed(RandomInputKindName(c.kind)), c.kind);
    EXPECT_TRUE(c.seen(Cover(Generate(6, 20000))));
    EXPECT_FALSE(c.seen(
        Cover(Generate(6, 20000, {0, 0}, false, kRandomEverything & ~(c.kind | c.alsoLeftOut)))));
  }
  // With nothing to press with, nothing is pressed.
  const Coverage keysOnly = Cover(Generate(6, 20000, {0, 0}, false, kRandomKeys));
  EXPECT_EQ(keysOnly.presses, 0);
  EXPECT_TRUE(keysOnly.kinds.count(InputEventType::KeyDown));
}

TEST(RandomInput, EveryPressEndsAndNothingGoesDownTwice) {
  // Also with nothing to aim at, where every press lands on empty space.
  for (bool none : {false, true}) {
    for (std::uint64_t seed : {4u, 5u}) {
      SCOPED_TRACE("seed " + std::to_string(seed) + (none ? ", no targets" : ""));
      RandomInput random(seed, {1080, 1920});
      std::map<int, int> fingers, buttons;  // down since frame
      std::map<Key, int> keys;
      int focusLost = -1;
      glm::ivec2 screen{1080, 1920};
      const int frames = 40000;
      for (int i = 0; i < frames; ++i) {
        const RandomInputFrame f =
            random.Next(none ? std::vector<RandomInputTarget>{} : Targets(random.Screen()));
        ASSERT_GE(f.delta, 0.0);
        for (const InputEvent& e : f.events) {
          const std::string line = "frame " + std::to_string(i) + ": " + ScriptLineOf(e);
          if (e.type == InputEventType::ScreenSize) screen = e.size;
          if (e.type != InputEventType::ScreenSize && e.type != InputEventType::Focus &&
              e.type != InputEventType::KeyDown && e.type != InputEventType::KeyUp) {
            ASSERT_TRUE(e.position.x >= 0 && e.position.x < screen.x && e.position.y >= 0 &&
                        e.position.y < screen.y)
                << line << " on a screen of " << screen.x << " x " << screen.y;
          }
          switch (e.type) {
            case InputEventType::TouchDown:
              ASSERT_TRUE(fingers.emplace(e.fingerId, i).second) << line;
              ASSERT_LT(e.fingerId, RandomInput::kFingers) << line;
              break;
            case InputEventType::TouchMove:
              ASSERT_TRUE(fingers.count(e.fingerId)) << line;
              break;
            case InputEventType::TouchUp:
            case InputEventType::TouchCancel:
              ASSERT_EQ(fingers.erase(e.fingerId), 1u) << line;
              break;
            case InputEventType::MouseDown:
              ASSERT_TRUE(buttons.emplace(e.button, i).second) << line;
              break;
            case InputEventType::MouseUp:
              ASSERT_EQ(buttons.erase(e.button), 1u) << line;
              break;
            case InputEventType::KeyDown:
              ASSERT_TRUE(keys.emplace(e.key, i).second) << line;
              break;
            case InputEventType::KeyUp:
              ASSERT_EQ(keys.erase(e.key), 1u) << line;
              break;
            case InputEventType::Focus:
              ASSERT_EQ(e.hasFocus, focusLost >= 0) << line;
              focusLost = e.hasFocus ? -1 : i;
              break;
            default:
              break;
          }
        }
        // Nothing stays down longer than the longest gesture.
        for (const auto& held : {fingers, buttons}) {
          for (const auto& [id, since] : held) {
            ASSERT_LE(i - since, RandomInput::kLongestGesture) << "frame " << i << ": " << id;
          }
        }
        for (const auto& [key, since] : keys) {
          ASSERT_LE(i - since, RandomInput::kLongestGesture) << "frame " << i;
        }
        if (focusLost >= 0) {
          ASSERT_LE(i - focusLost, RandomInput::kLongestGesture);
        }
      }
    }
  }
}

}  // namespace
}  // namespace tovel
