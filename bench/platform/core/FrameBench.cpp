// The cost of one frame of simulation with N live components, and of resolving handles.

#include <vector>

#include <benchmark/benchmark.h>

#include "platform/core/Object.h"
#include "platform/core/Runtime.h"

namespace tovel {
namespace {

class Spinner : public Component {
 public:
  void FixedUpdate() override { GetTransform().RotateLocal({0, 90.0f * Time::deltaTime(), 0}); }
  void Update() override { _sum += GetTransform().Position().x; }
  float _sum = 0;
};

void BuildWorld(World& world, int count) {
  // Ten roots with a child chain of depth two each, the shape of a small level.
  for (int i = 0; i < count; i += 3) {
    Object& root = world.CreateObject("Block");
    Object& part = world.CreateObject("Part", &root);
    Object& leaf = world.CreateObject("Collider", &part);
    for (Object* o : {&root, &part, &leaf}) o->AddComponent<Spinner>();
  }
}

void BM_Frame(benchmark::State& state) {
  Runtime runtime(nullptr);
  BuildWorld(runtime.GetWorld(), static_cast<int>(state.range(0)));
  for (int i = 0; i < 3; ++i) runtime.RunFrame(1.0 / 60);
  for (auto _ : state) runtime.RunFrame(1.0 / 50);  // exactly one physics step per frame
  state.counters["components"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_Frame)->Arg(30)->Arg(300)->Arg(3000);

void BM_RefLookup(benchmark::State& state) {
  Runtime runtime(nullptr);
  BuildWorld(runtime.GetWorld(), static_cast<int>(state.range(0)));
  std::vector<Ref<Object>> refs;
  for (Object* o : runtime.GetWorld().HierarchyOrder()) refs.emplace_back(o);
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(refs[i].Get());
    i = (i + 1) % refs.size();
  }
}
BENCHMARK(BM_RefLookup)->Arg(300)->Arg(3000);

}  // namespace
}  // namespace tovel
