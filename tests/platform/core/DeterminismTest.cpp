// The same code-built scene and input, run twice in one process and in two processes, end in
// the same state.

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "support/Harness.h"

namespace tovel {
namespace {

// Drifts and turns in physics steps, follows the pointer in frames, and spawns and destroys
// children from a routine: a bit of everything the frame does.
class Wanderer : public Component {
 public:
  void Start() override {
    StartRoutine([this, n = 0]() mutable -> Wait {
      if (n % 3 == 2 && GetTransform().ChildCount() > 0) {
        GetObject().GetWorld().Destroy(GetTransform().GetChild(0).GetObject());
      } else {
        Object& spark = GetObject().GetWorld().CreateObject("Spark", &GetObject());
        spark.GetTransform().SetLocalPosition({0.1f * static_cast<float>(n), 0, 0});
      }
      ++n;
      return Wait::Seconds(0.07);
    });
  }
  void FixedUpdate() override {
    Transform& t = GetTransform();
    t.SetLocalPosition(t.LocalPosition() + Vec3(0.3f, 0.0f, 0.1f) * Time::deltaTime());
    t.RotateLocal({0, 33.0f * Time::deltaTime(), 0});
  }
  void Update() override {
    Input& in = Runtime::Current()->GetInput();
    if (in.GetMouseButton(0)) {
      Vec2 p = in.MousePosition();
      GetTransform().SetLocalScale({1 + p.x * 1e-3f, 1 + p.y * 1e-3f, 1});
    }
  }
};

std::uint64_t RunScenario(Runtime& runtime, int frames) {
  World& world = runtime.GetWorld();
  world.BeginSceneBatch();
  for (int i = 0; i < 5; ++i) {
    Object& o = world.CreateObject("W" + std::to_string(i));
    o.GetTransform().SetLocalPosition({static_cast<float>(i), 0, 0});
    o.GetTransform().SetLocalEulerAngles({0, 17.0f * static_cast<float>(i), 0});
    o.AddComponent<Wanderer>();
  }
  world.EndSceneBatch();
  for (int f = 0; f < frames; ++f) {
    Input& in = runtime.GetInput();
    if (f == 10) in.Push(InputEvent::MouseDown(0, {100, 200}));
    if (f > 10 && f < 40) in.Push(InputEvent::MouseMove({100.0f + 7.0f * f, 200.0f - 3.0f * f}));
    if (f == 40) in.Push(InputEvent::MouseUp(0, {380, 80}));
    // Uneven deltas, as a recorded session has, including one long frame.
    runtime.RunFrame(f == 50 ? 0.5 : (f % 4 == 0 ? 1.0 / 30 : 1.0 / 60));
  }
  return testing::StateHash(world);
}

constexpr int kFrames = 120;

std::uint64_t FreshRun(int frames) {
  Runtime runtime(nullptr);
  return RunScenario(runtime, frames);
}

// Child mode: the test below starts this binary again to compute the hash in a new process.
const bool childMode = [] {
  if (!std::getenv("TOVEL_DETERMINISM_CHILD")) return false;
  std::printf("%llu\n", static_cast<unsigned long long>(FreshRun(kFrames)));
  std::fflush(stdout);
  _exit(0);
}();

TEST(Determinism, TwoRunsInOneProcessEndInTheSameState) {
  std::uint64_t first = FreshRun(kFrames);
  std::uint64_t second = FreshRun(kFrames);
  EXPECT_EQ(first, second);
  EXPECT_NE(first, FreshRun(kFrames - 1)) << "the hash must see the last frame's changes";
}

TEST(Determinism, ASecondProcessEndsInTheSameState) {
  ASSERT_FALSE(childMode);
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    dup2(pipeFds[1], STDOUT_FILENO);
    close(pipeFds[0]);
    setenv("TOVEL_DETERMINISM_CHILD", "1", 1);
    execl("/proc/self/exe", "tovel_tests", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(pipeFds[1]);
  std::string out;
  char buffer[256];
  ssize_t n;
  while ((n = read(pipeFds[0], buffer, sizeof buffer)) > 0)
    out.append(buffer, static_cast<size_t>(n));
  close(pipeFds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
  EXPECT_EQ(std::stoull(out), FreshRun(kFrames));
}

}  // namespace
}  // namespace tovel
