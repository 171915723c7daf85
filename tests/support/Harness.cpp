/*
 * Runs a headless runtime for tests, captures its log and hashes a world's state. Each restart
 * builds a new runtime on the same registry and hooks a sink into its log; Step then drives
 * frames, and the log queries search the captured lines.
 */
#include "support/Harness.h"

#include <cstring>

namespace tovel::testing {

RuntimeTest::RuntimeTest() { RestartRuntime(); }

void RuntimeTest::RestartRuntime() {
  // The old runtime goes first, so lines logged by its shutdown are cleared too and two runtimes
  // never coexist.
  _runtime.reset();
  _lines.clear();
  _runtime = std::make_unique<Runtime>(&_registry);
  // The line is copied, as the view need not outlive the call.
  _runtime->GetLog().AddSink([this](std::string_view line) { _lines.emplace_back(line); });
}

RuntimeTest::~RuntimeTest() = default;

void RuntimeTest::TearDown() { _runtime.reset(); }

void RuntimeTest::Step(int frames, double delta) {
  for (int i = 0; i < frames; ++i) _runtime->RunFrame(delta);
}

bool RuntimeTest::LogHas(std::string_view exact) const {
  for (const auto& line : _lines) {
    if (line == exact) return true;
  }
  return false;
}

bool RuntimeTest::LogContains(std::string_view text) const {
  for (const auto& line : _lines) {
    if (line.find(text) != std::string::npos) return true;
  }
  return false;
}

namespace {
struct Fnv {
  std::uint64_t h = 1469598103934665603ull;
  void Bytes(const void* data, std::size_t n) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < n; ++i) {
      h ^= p[i];
      h *= 1099511628211ull;
    }
  }
  void Float(float f) {
    // Hashes the bit pattern, so 0.0 and -0.0 count as different.
    std::uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    Bytes(&bits, sizeof bits);
  }
};
}  // namespace

std::uint64_t StateHash(World& world, const PreferenceStore* prefs) {
  Fnv fnv;
  if (prefs) {
    for (const auto& [key, value] : prefs->Entries()) {
      fnv.Bytes(key.data(), key.size());
      fnv.Bytes(&value, sizeof value);
    }
  }
  for (Object* o : world.HierarchyOrder()) {
    fnv.Bytes(o->GetName().data(), o->GetName().size());
    const Transform& t = o->GetTransform();
    // Only the layer's low eight bits count.
    std::uint8_t flags[2] = {static_cast<std::uint8_t>(o->ActiveSelf()),
                             static_cast<std::uint8_t>(o->GetLayer())};
    fnv.Bytes(flags, sizeof flags);
    std::size_t children = t.ChildCount();
    fnv.Bytes(&children, sizeof children);
    Vec3 p = t.LocalPosition();
    Quat r = t.LocalRotation();
    Vec3 s = t.LocalScale();
    for (float f : {p.x, p.y, p.z, r.x, r.y, r.z, r.w, s.x, s.y, s.z}) fnv.Float(f);
  }
  return fnv.h;
}

}  // namespace tovel::testing
