/*
 * Plays a random user: each call to Next yields one frame's input events and its time step, all
 * drawn from one seeded generator. A gesture is planned whole when it starts, its events placed in
 * `_ahead`, a queue whose front is the current frame. Fingers, mouse buttons and keys are reserved
 * up to their release, so a new press does not land on one still held. The scene reader supplies
 * the pixels of boxes worth aiming at, and is to be read again as the scene moves. Positions are
 * clamped only when a frame is handed out.
 */
#include "platform/app/RandomInput.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <glm/geometric.hpp>

#include "platform/core/Object.h"
#include "platform/core/Runtime.h"
#include "platform/physics/BoxCollider.h"
#include "platform/render/Camera.h"

namespace tovel {

namespace {

// Steps the caller's state by a constant and returns a scrambled copy of it, so repeated calls
// turn one seed into a series of unrelated-looking words.
std::uint64_t SplitMix(std::uint64_t& state) {
  std::uint64_t z = (state += 0x9e3779b97f4a7c15ull);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
  return z ^ (z >> 31);
}

// `k` must be 1 to 63: with 0 the right shift would be by 64, which is undefined for a 64-bit
// value.
std::uint64_t RotateLeft(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

glm::vec2 Mix(glm::vec2 a, glm::vec2 b, float t) { return a + (b - a) * t; }

bool HasPosition(InputEventType type) {
  switch (type) {
    case InputEventType::TouchDown:
    case InputEventType::TouchMove:
    case InputEventType::TouchUp:
    case InputEventType::TouchCancel:
    case InputEventType::MouseDown:
    case InputEventType::MouseUp:
    case InputEventType::MouseMove:
      return true;
    default:
      return false;
  }
}

// Keys a player's keyboard (or a phone's back button) sends, the back key most of all.
constexpr Key kKeys[] = {Key::Escape, Key::Escape, Key::Escape,    Key::Space,    Key::Space,
                         Key::Return, Key::F1,     Key::F2,        Key::F3,       Key::F5,
                         Key::F10,    Key::F11,    Key::F12,       Key::A,        Key::D,
                         Key::M,      Key::P,      Key::Q,         Key::R,        Key::S,
                         Key::W,      Key::Z,      Key::Left,      Key::Right,    Key::Up,
                         Key::Down,   Key::Tab,    Key::LeftShift, Key::Backspace};

// Phones upright and on their side, tablets, a small desktop window.
constexpr int kScreens[][2] = {{1080, 1920}, {720, 1280},  {540, 960}, {1920, 1080},
                               {1280, 720},  {1536, 2048}, {800, 600}};

}  // namespace

// The generator would stay at zero for good if its whole state were zero. SplitMix maps different
// states to different words, so consecutive words differ and even seed 0 gives a usable state.
RandomBits::RandomBits(std::uint64_t seed) {
  for (std::uint64_t& s : _s) s = SplitMix(seed);
}

// One step of xoshiro256**. The result and `t` are both taken from `_s[1]` before the lines below
// change it, and the order of those lines is part of the algorithm.
std::uint64_t RandomBits::Next() {
  const std::uint64_t result = RotateLeft(_s[1] * 5, 7) * 9;
  const std::uint64_t t = _s[1] << 17;
  _s[2] ^= _s[0];
  _s[3] ^= _s[1];
  _s[1] ^= _s[2];
  _s[0] ^= _s[3];
  _s[2] ^= t;
  _s[3] = RotateLeft(_s[3], 45);
  return result;
}

// Gives 0 to n - 1; `n` must not be 0. A plain remainder would favour small values, so draws at or
// above `limit` are thrown away. For n = 10 the largest 64-bit value leaves remainder 5, so the
// top six values are redrawn.
std::uint64_t RandomBits::Below(std::uint64_t n) {
  // Draws from the largest multiple of n that fits are uniform once reduced.
  const std::uint64_t limit = ~std::uint64_t{0} - (~std::uint64_t{0} % n);
  std::uint64_t x = Next();
  while (x >= limit) x = Next();
  return x % n;
}

// Both ends are included: Between(1, 8) adds Below(8), 0 to 7, to 1. `hi` must not be less than
// `lo`; one less would ask Below for a range of 0.
int RandomBits::Between(int lo, int hi) {
  return lo + static_cast<int>(Below(static_cast<std::uint64_t>(hi - lo) + 1));
}

// Keeps the top 53 bits, as many as a double holds exactly, and scales them by 2^-53. The result
// is at least 0 and always below 1.
double RandomBits::Unit() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }

const char* EventKindName(InputEventType type) {
  switch (type) {
    case InputEventType::TouchDown:
      return "touch down";
    case InputEventType::TouchMove:
      return "touch move";
    case InputEventType::TouchUp:
      return "touch up";
    case InputEventType::TouchCancel:
      return "touch cancel";
    case InputEventType::MouseDown:
      return "mouse down";
    case InputEventType::MouseUp:
      return "mouse up";
    case InputEventType::MouseMove:
      return "mouse move";
    case InputEventType::KeyDown:
      return "key down";
    case InputEventType::KeyUp:
      return "key up";
    case InputEventType::Focus:
      return "focus";
    case InputEventType::ScreenSize:
      return "screen";
    case InputEventType::Quit:
      return "quit";
  }
  return "unknown";
}

namespace {
constexpr std::pair<RandomInputKind, const char*> kKindNames[] = {
    {kRandomDrags, "drags"},
    {kRandomTaps, "taps"},
    {kRandomCameraDrags, "camera"},
    {kRandomFingers, "fingers"},
    {kRandomMouse, "mouse"},
    {kRandomKeys, "keys"},
    {kRandomFocus, "focus"},
    {kRandomScreen, "screen"},
    {kRandomTinyDeltas, "tiny-deltas"},
    {kRandomLongDeltas, "long-deltas"},
};
}  // namespace

const char* RandomInputKindName(RandomInputKind kind) {
  for (const auto& [k, name] : kKindNames) {
    if (k == kind) return name;
  }
  return "unknown";
}

// An unknown name gives 0, which adds nothing when combined into a mask of kinds, so the caller
// has to test for it.
std::uint32_t RandomInputKindNamed(const std::string& name) {
  for (const auto& [k, n] : kKindNames) {
    if (name == n) return k;
  }
  return 0;
}

RandomInputScene::RandomInputScene(Runtime& runtime, int pickLayer)
    : _runtime(runtime), _pickLayer(pickLayer) {}

// The list of colliders is rebuilt only when the hierarchy's order version changes, but the
// targets are worked out afresh on each call. The returned reference is to a member that the next
// call clears and refills. Without a main camera the list is empty.
const std::vector<RandomInputTarget>& RandomInputScene::Read() {
  World& world = _runtime.GetWorld();
  if (world.OrderVersion() != _orderVersion) {
    // Layers change without the order changing, so every box is kept and its layer read below.
    _colliders.clear();
    for (Object* object : world.HierarchyOrder()) {
      for (BoxCollider* c : object->GetComponents<BoxCollider>()) _colliders.emplace_back(c);
    }
    _orderVersion = world.OrderVersion();
  }
  _targets.clear();
  const Camera* camera = Camera::Main();
  if (!camera) return _targets;
  const glm::ivec2 size = camera->ScreenSize();
  auto project = [&](Vec3 world, glm::vec2& pixel) {
    const Vec3 at = camera->WorldToScreenPoint(world);
    // Rejects points nearer than the near plane or behind the camera. Written as a negated
    // comparison, it rejects NaN as well, and `pixel` is then left untouched.
    if (!(at.z >= camera->_nearClipPlane)) return false;
    pixel = glm::vec2(at.x, at.y);
    return true;
  };
  const Vec3 axes[4] = {{1, 0, 0}, {-1, 0, 0}, {0, 0, 1}, {0, 0, -1}};
  for (const Ref<BoxCollider>& ref : _colliders) {
    const BoxCollider* c = ref.Get();
    // The cached references can outlive what they point at, and enabling, layers and activity can
    // change between rebuilds, so all of them are tested on each read.
    if (!c || !c->IsEnabled() || c->GetObject().GetLayer() != _pickLayer ||
        !c->GetObject().ActiveInHierarchy()) {
      continue;
    }
    const OrientedBox box = c->WorldBox();
    RandomInputTarget target;
    if (!project(box.center, target.pixel)) continue;
    if (!(target.pixel.x >= 0 && target.pixel.x < static_cast<float>(size.x) &&
          target.pixel.y >= 0 && target.pixel.y < static_cast<float>(size.y))) {
      continue;
    }
    // One full box width, used along Z as well as X: a box with half extent 0.5 has its neighbours
    // aimed at 1 unit away.
    const float step = 2.0f * box.halfExtents.x;
    for (int i = 0; i < 4; ++i) {
      // A neighbour that cannot be projected falls back to the box's own pixel, so a drag that way
      // has no length instead of a wild goal.
      if (!project(box.center + axes[i] * step, target.steps[i])) target.steps[i] = target.pixel;
    }
    _targets.push_back(target);
  }
  return _targets;
}

RandomInput::RandomInput(std::uint64_t seed, glm::ivec2 screen, std::uint32_t kinds)
    : _random(seed),
      _kinds(kinds & kRandomEverything),
      _screen(screen),
      _mouse(screen.x * 0.5f, screen.y * 0.5f) {}

// `offset` counts frames from the current one, 0 being the frame Next is about to hand out. The
// queue grows as needed, and events of one frame keep the order they were added in.
void RandomInput::At(int offset, const InputEvent& event) {
  while (static_cast<int>(_ahead.size()) <= offset) _ahead.emplace_back();
  _ahead[static_cast<std::size_t>(offset)].push_back(event);
}

InputEvent RandomInput::Down(Pointer p, glm::vec2 at) const {
  return p.mouse ? InputEvent::MouseDown(p.id, at) : InputEvent::TouchDown(p.id, at);
}

InputEvent RandomInput::Move(Pointer p, glm::vec2 at) const {
  return p.mouse ? InputEvent::MouseMove(at) : InputEvent::TouchMove(p.id, at);
}

InputEvent RandomInput::Up(Pointer p, glm::vec2 at) {
  if (p.mouse) return InputEvent::MouseUp(p.id, at);
  // The system takes a touch away now and then (a call, a gesture of its own).
  return _random.Chance(0.08) ? InputEvent::TouchCancel(p.id, at) : InputEvent::TouchUp(p.id, at);
}

bool RandomInput::PointerFree(Pointer p) const {
  return p.mouse ? _buttonFreeFrom[static_cast<std::size_t>(p.id)] <= _frame
                 : _fingerFreeFrom[static_cast<std::size_t>(p.id)] <= _frame;
}

// Records the first frame in which the pointer may be pressed again: at frame 100 with its last
// event at offset 5, that is frame 106. The maximum keeps an earlier, longer reservation from
// being cut short.
void RandomInput::Reserve(Pointer p, int lastOffset) {
  const std::uint64_t free = _frame + static_cast<std::uint64_t>(lastOffset) + 1;
  std::uint64_t& slot = p.mouse ? _buttonFreeFrom[static_cast<std::size_t>(p.id)]
                                : _fingerFreeFrom[static_cast<std::size_t>(p.id)];
  slot = std::max(slot, free);
}

int RandomInput::FreeFinger() const {
  for (int f = 0; f < kFingers; ++f) {
    if (_fingerFreeFrom[static_cast<std::size_t>(f)] <= _frame) return f;
  }
  return -1;
}

// Shifts each axis on its own by up to `pixels` either way. The result may lie off the screen;
// Next clamps it.
glm::vec2 RandomInput::Jitter(glm::vec2 at, float pixels) {
  return at + glm::vec2(static_cast<float>(_random.Range(-pixels, pixels)),
                        static_cast<float>(_random.Range(-pixels, pixels)));
}

glm::vec2 RandomInput::AnyPoint() {
  return glm::vec2(static_cast<float>(_random.Range(0, _screen.x)),
                   static_cast<float>(_random.Range(0, _screen.y)));
}

glm::vec2 RandomInput::EmptyPoint(const std::vector<RandomInputTarget>& targets) {
  // The strip along the bottom edge is kept free of blocks; elsewhere, far from every target.
  if (!_random.Chance(0.5)) {
    // On a 1080 by 1920 screen this is about 130 pixels. Eight misses in a row, likely when
    // targets are crowded, fall through to the bottom strip, so the search always ends.
    const float clear = 0.12f * static_cast<float>(std::min(_screen.x, _screen.y));
    for (int attempt = 0; attempt < 8; ++attempt) {
      const glm::vec2 p = AnyPoint();
      bool far = true;
      for (const RandomInputTarget& t : targets) {
        if (glm::length(t.pixel - p) < clear) far = false;
      }
      if (far) return p;
    }
  }
  return glm::vec2(static_cast<float>(_random.Range(0.1, 0.9) * _screen.x),
                   static_cast<float>(_random.Range(0.02, 0.08) * _screen.y));
}

// The last valid pixel is size - 1. Events are clamped when they leave the queue, so those planned
// before a screen change are fitted to the new size.
glm::vec2 RandomInput::Clamp(glm::vec2 at) const {
  return glm::vec2(std::clamp(at.x, 0.0f, static_cast<float>(_screen.x - 1)),
                   std::clamp(at.y, 0.0f, static_cast<float>(_screen.y - 1)));
}

// Plans a press, a slide, perhaps some swings, a hold and the release, and returns the release's
// offset, which the caller needs for Reserve. With 4 moves, no swings and a hold of 10, the press
// is at 0, the moves at 1 to 4 and the release at 15.
int RandomInput::BlockDrag(Pointer p, const RandomInputTarget& target) {
  const glm::vec2 press = Jitter(target.pixel, 3);
  const int direction = static_cast<int>(_random.Below(4));
  // Mostly about one cell; now and then short of it or well past it (the block follows a
  // finger that keeps going, one cell at a time).
  const float reach =
      static_cast<float>(_random.Chance(0.6) ? _random.Range(0.8, 1.3) : _random.Range(0.3, 2.6));
  // The pixel step towards the neighbour, scaled: a step of 60 pixels with a reach of 1.3 ends 78
  // pixels from the press.
  const glm::vec2 goal =
      press + (target.steps[static_cast<std::size_t>(direction)] - target.pixel) * reach;
  int o = 0;
  At(o, Down(p, press));
  const int moves = _random.Between(1, 8);
  glm::vec2 at = press;
  for (int i = 1; i <= moves; ++i) {
    at = Jitter(Mix(press, goal, static_cast<float>(i) / static_cast<float>(moves)), 1);
    At(o + i, Move(p, at));
  }
  o += moves;
  if (_random.Chance(0.3)) {
    // Back and forth between two cells, as fast as a finger can.
    const int other = static_cast<int>(_random.Below(4));
    const glm::vec2 second =
        press + (target.steps[static_cast<std::size_t>(other)] - target.pixel) * reach;
    const int reps = _random.Between(1, 6);
    for (int r = 0; r < reps; ++r) {
      o += _random.Between(1, 3);
      // The finger already rests at `goal`, so the first swing goes to `second` and odd ones come
      // back. Both may be the same place when the two directions drawn are equal.
      at = Jitter(r % 2 == 0 ? second : goal, 1);
      At(o, Move(p, at));
    }
  }
  const int hold = _random.Chance(0.85) ? _random.Between(0, 30) : _random.Between(31, 150);
  for (int i = 1; i <= hold; ++i) {
    // Assigning `at` inside the call lets the small shifts add up, and the release then happens
    // where the finger last was.
    if (_random.Chance(0.1)) At(o + i, Move(p, at = Jitter(at, 1.5f)));
  }
  o += hold + 1;
  At(o, Up(p, at));
  return o;
}

// Returns the offset of the last release. Gaps count from the previous release and are at least 1,
// so a press never shares a frame with it: two taps with a gap of 5 and quick lifts give down 0,
// up 1, down 6, up 7.
int RandomInput::Taps(Pointer p, glm::vec2 at, int count) {
  int o = 0;
  for (int k = 0; k < count; ++k) {
    if (k > 0) {
      // Mostly well inside a double tap's time; now and then just outside it.
      o += _random.Chance(0.85) ? _random.Between(1, 10) : _random.Between(11, 30);
    }
    const glm::vec2 press = Jitter(at, 2);
    At(o, Down(p, press));
    o += _random.Chance(0.7) ? 1 : _random.Between(2, 6);
    At(o, Up(p, Jitter(press, 1)));
  }
  return o;
}

int RandomInput::CameraDrag(Pointer p, const std::vector<RandomInputTarget>& targets) {
  const glm::vec2 start = EmptyPoint(targets);
  const glm::vec2 travel(static_cast<float>(_random.Range(-700, 700)),
                         static_cast<float>(_random.Range(-700, 700)));
  const int moves = _random.Between(2, 40);
  At(0, Down(p, start));
  glm::vec2 at = start;
  for (int i = 1; i <= moves; ++i) {
    at = Jitter(start + travel * (static_cast<float>(i) / static_cast<float>(moves)), 2);
    At(i, Move(p, at));
  }
  // At least one frame after the last move, and up to ten more during which the finger rests.
  const int end = moves + 1 + _random.Between(0, 10);
  At(end, Up(p, at));
  return end;
}

int RandomInput::SecondFinger(int finger, int from, int mainEnd,
                              const std::vector<RandomInputTarget>& targets) {
  // How the second finger's lift falls against the first's: before it, one frame before,
  // together, one frame after, or long after (it then carries on as a gesture of its own).
  int until = 0;
  // With `from` 3 and `mainEnd` 10 the cases lift at 4 to 9, at 9, at 10, at 11, or at 12 to 40.
  // The first two need a frame between press and main release; without one their share falls to
  // the third. In every case `until` is later than `from`.
  const double r = _random.Unit();
  if (r < 0.3 && mainEnd - 1 > from) {
    until = _random.Between(from + 1, mainEnd - 1);
  } else if (r < 0.55 && mainEnd - 1 > from) {
    until = mainEnd - 1;
  } else if (r < 0.7) {
    until = std::max(from + 1, mainEnd);
  } else if (r < 0.9) {
    until = std::max(from + 1, mainEnd + 1);
  } else {
    until = std::max(from + 1, mainEnd + _random.Between(2, 30));
  }
  const Pointer p{false, finger};
  glm::vec2 at = !targets.empty() && _random.Chance(0.5)
                     ? Jitter(targets[_random.Below(targets.size())].pixel, 3)
                     : AnyPoint();
  At(from, Down(p, at));
  for (int o = from + 1; o < until; ++o) {
    if (_random.Chance(0.3)) At(o, Move(p, at = Jitter(at, 25)));
  }
  At(until, Up(p, at));
  Reserve(p, until);
  return until;
}

void RandomInput::StartPointerGesture(Pointer p, const std::vector<RandomInputTarget>& targets) {
  // What a press does, and how often, among the kinds the run plays.
  enum Gesture { kDrag, kTargetTaps, kCamera, kAnyTaps };
  const bool aim = !targets.empty();
  // With no targets the aimed gestures weigh nothing and the free ones weigh more. Kinds the run
  // leaves out weigh 0, and if nothing is left no gesture starts.
  const double weights[] = {Plays(kRandomDrags) && aim ? 0.45 : 0.0,
                            Plays(kRandomTaps) && aim ? 0.30 : 0.0,
                            Plays(kRandomCameraDrags) ? (aim ? 0.17 : 0.6) : 0.0,
                            Plays(kRandomTaps) ? (aim ? 0.08 : 0.4) : 0.0};
  double total = 0;
  for (double w : weights) total += w;
  if (!(total > 0)) return;
  double r = _random.Unit() * total;
  // Walks the weights, taking each off `r` until it falls inside one. With all kinds and targets,
  // 0.80 becomes 0.35 after drags and 0.05 after target taps, which is under 0.17 and picks the
  // camera.
  int gesture = kDrag;
  while (gesture < kAnyTaps && r >= weights[gesture]) r -= weights[gesture++];
  int last = 0;
  bool canAddFinger = false;
  switch (gesture) {
    case kDrag:
      last = BlockDrag(p, targets[_random.Below(targets.size())]);
      canAddFinger = true;
      break;
    case kTargetTaps: {
      const double n = _random.Unit();
      const int count = n < 0.3 ? 1 : n < 0.7 ? 2 : n < 0.8 ? 3 : n < 0.95 ? 4 : 6;
      last = Taps(p, targets[_random.Below(targets.size())].pixel, count);
      break;
    }
    case kCamera:
      last = CameraDrag(p, targets);
      canAddFinger = true;
      break;
    default:
      last = Taps(p, AnyPoint(), _random.Between(1, 2));
      break;
  }
  // Must come before FreeFinger below, or the search could hand back the finger this gesture is
  // using. SecondFinger reserves its own finger for the same reason, before a third is looked for.
  Reserve(p, last);
  int end = last;
  // `last` must be at least 2, since the extra finger goes down at an offset from 1 to last - 1.
  if (!p.mouse && canAddFinger && Plays(kRandomFingers) && last >= 2 && _random.Chance(0.25)) {
    const int second = FreeFinger();
    if (second >= 0) {
      end = std::max(end, SecondFinger(second, _random.Between(1, last - 1), last, targets));
      const int third = FreeFinger();
      if (third >= 0 && _random.Chance(0.15)) {
        end = std::max(end, SecondFinger(third, _random.Between(1, last - 1), last, targets));
      }
    }
  }
  // A run of frames too short for a physics step somewhere in the gesture, where two requests
  // can meet before anything has moved.
  if (Plays(kRandomTinyDeltas) && _random.Chance(0.35)) {
    // Offset 0 takes effect at once, because Next picks the delta after starting gestures. The
    // window may run past the gesture's end.
    const int from = _random.Between(0, end);
    const int count = _random.Between(2, 8);
    _tinyFrom = _frame + static_cast<std::uint64_t>(from);
    _tinyUntil = _tinyFrom + static_cast<std::uint64_t>(count);
  }
  // The first frame after every finger of this gesture is up. A short gesture started over a
  // longer one must not bring the time forward.
  _pointerBusyUntil = std::max(_pointerBusyUntil, _frame + static_cast<std::uint64_t>(end) + 1);
}

// Presses any button but the first. It leaves `_pointerBusyUntil` alone, so it can fall in the
// middle of a gesture, and its moves shift the same cursor.
void RandomInput::OtherButton() {
  const Pointer p{true, _random.Between(1, Input::kMouseButtonCount - 1)};
  if (!PointerFree(p)) return;
  glm::vec2 at = AnyPoint();
  At(0, Down(p, at));
  const int up = _random.Between(1, 20);
  for (int o = 1; o < up; ++o) {
    if (_random.Chance(0.3)) At(o, InputEvent::MouseMove(at = Jitter(at, 30)));
  }
  At(up, Up(p, at));
  Reserve(p, up);
}

void RandomInput::KeyPress() {
  // A key listed several times is drawn more often: Escape 3 times in 29. If the key drawn is
  // still held, nothing is pressed and no other is tried.
  const Key key = kKeys[_random.Below(std::size(kKeys))];
  std::uint64_t& freeFrom = _keyFreeFrom[static_cast<std::size_t>(key)];
  if (freeFrom > _frame) return;
  At(0, InputEvent::KeyDown(key));
  // Mostly a press (down in one frame, up in the next); sometimes held.
  const int up = _random.Chance(0.6) ? 1 : _random.Between(2, 120);
  At(up, InputEvent::KeyUp(key));
  freeFrom = _frame + static_cast<std::uint64_t>(up) + 1;
}

// Loss and return are planned together, so focus lost here is always due back, after 1 to 90
// frames. A new loss waits until the frame after that return.
void RandomInput::FocusChange() {
  if (_focusFreeFrom > _frame) return;
  At(0, InputEvent::Focus(false));
  const int back = _random.Chance(0.5) ? _random.Between(1, 3) : _random.Between(4, 90);
  At(back, InputEvent::Focus(true));
  _focusFreeFrom = _frame + static_cast<std::uint64_t>(back) + 1;
}

void RandomInput::ScreenChange() {
  glm::ivec2 size;
  if (_random.Chance(0.8)) {
    const auto& s = kScreens[_random.Below(std::size(kScreens))];
    size = {s[0], s[1]};
  } else {
    size = {_random.Between(200, 2400), _random.Between(200, 2400)};
  }
  // First in its frame: the frame's positions are clamped to the new screen.
  if (_ahead.empty()) _ahead.emplace_back();
  _ahead.front().insert(_ahead.front().begin(), InputEvent::ScreenSize(size.x, size.y));
  // Changed at once, not when the event is consumed, so that Next clamps this very frame to the
  // new size.
  _screen = size;
}

// Makes the random choices of one frame. The `Plays` tests come before the draws, so a kind that
// is off uses up no random numbers; changing the kinds therefore changes the rest of the run for
// the same seed.
void RandomInput::StartSomething(const std::vector<RandomInputTarget>& targets) {
  const bool idle = _frame >= _pointerBusyUntil;
  // Right after a gesture the next often follows at once (rapid alternations between blocks);
  // a gesture over a running one now and then.
  const double start = !idle                         ? (Plays(kRandomFingers) ? 0.004 : 0.0)
                       : _frame == _pointerBusyUntil ? 0.3
                                                     : 0.1;
  if (_random.Chance(start)) {
    const bool mouse = Plays(kRandomMouse) && _random.Chance(0.25);
    // When the mouse is chosen but its first button is taken, nothing starts in this frame; the
    // choice does not pass to a finger.
    if (mouse && PointerFree(Pointer{true, 0})) {
      StartPointerGesture(Pointer{true, 0}, targets);
    } else if (const int finger = FreeFinger(); !mouse && finger >= 0) {
      StartPointerGesture(Pointer{false, finger}, targets);
    }
  }
  if (Plays(kRandomMouse) && _random.Chance(0.01) && PointerFree(Pointer{true, 0})) {
    // The mouse wandering without a button down.
    const int moves = _random.Between(1, 10);
    for (int o = 0; o < moves; ++o) At(o, InputEvent::MouseMove(_mouse = Jitter(_mouse, 60)));
    // Holds the first button back until the wandering ends, so that no drag starts among these
    // moves.
    Reserve(Pointer{true, 0}, moves - 1);
  }
  if (Plays(kRandomMouse) && _random.Chance(0.003)) OtherButton();
  if (Plays(kRandomKeys) && _random.Chance(0.004)) KeyPress();
  if (Plays(kRandomFocus) && _random.Chance(0.0008)) FocusChange();
  if (Plays(kRandomScreen) && _random.Chance(0.0002)) ScreenChange();
}

// A planned window of tiny steps comes first. Otherwise 72% of frames take 1/60 s, and the next
// 12% do too unless tiny steps are on, when they split into 8% of 0.001, 1% of zero and 3% that
// open a new window.
double RandomInput::NextDelta() {
  const bool tiny = Plays(kRandomTinyDeltas);
  if (tiny && _frame >= _tinyFrom && _frame < _tinyUntil) {
    return _random.Chance(0.7) ? 0.001 : _random.Range(0.0, 0.004);
  }
  const double r = _random.Unit();
  if (r < 0.72) return 1.0 / 60.0;
  if (r < 0.84) {
    if (!tiny) return 1.0 / 60.0;
    if (r < 0.80) return 0.001;
    if (r < 0.81) return 0.0;
    // A few frames in a row without a physics step.
    _tinyFrom = _frame + 1;
    // The window begins with the next frame and replaces one a gesture may have set. With the
    // 0.001 returned here, that makes 2 to 6 short frames in a row unless a new gesture moves the
    // window.
    _tinyUntil = _tinyFrom + static_cast<std::uint64_t>(_random.Between(1, 5));
    return 0.001;
  }
  // Without long deltas the whole remaining 16% falls here; with them it splits into 10%, 4% and
  // 2%.
  if (r < 0.94 || !Plays(kRandomLongDeltas)) return _random.Range(0.004, 0.05);
  if (r < 0.98) return _random.Range(0.05, 0.3);
  // Longer than the clock takes in one frame (1/3 s).
  return _random.Range(0.3, 0.8);
}

// Call once per frame. Starting gestures comes first, so that an event at offset 0 still goes out
// in this frame. Taking one entry off the queue and adding one to `_frame` belong together:
// offsets and reservations both count from that frame. An empty queue gives a frame with only a
// delta.
RandomInputFrame RandomInput::Next(const std::vector<RandomInputTarget>& targets) {
  StartSomething(targets);
  RandomInputFrame frame;
  if (!_ahead.empty()) {
    frame.events = std::move(_ahead.front());
    _ahead.pop_front();
  }
  for (InputEvent& e : frame.events) {
    if (HasPosition(e.type)) e.position = Clamp(e.position);
    if (e.type == InputEventType::MouseMove || e.type == InputEventType::MouseDown ||
        e.type == InputEventType::MouseUp) {
      // Follows the clamped position actually sent, so later wandering carries on from where the
      // cursor is.
      _mouse = e.position;
    }
  }
  frame.delta = NextDelta();
  ++_frame;
  return frame;
}

}  // namespace tovel
