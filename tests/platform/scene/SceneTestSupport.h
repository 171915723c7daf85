/*
 * Gives scene tests a registry, an asset store and a scene manager that work on one temporary
 * folder. Probe and Sound are registered by name, so JSON written with Write can create them and
 * fill their fields. Scenes has to be called before manager is used, as it creates it and ties it
 * to the runtime's frame stages.
 */
#pragma once
// A content folder of its own for each scene test, and two small component types.

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/assets/Assets.h"
#include "platform/scene/SceneManager.h"
#include "support/Harness.h"

namespace tovel::testing {

class Probe : public Component {
 public:
  int _count = 0;
  float _speed = 1;
  std::string _label;
  Ref<Object> _target;
  Ref<Probe> _other;
  std::vector<Ref<Component>> _sounds;
  // Not registered as a field, so content cannot set it.
  int awakes = 0;
  void Awake() override { ++awakes; }
};

class Sound : public Component {
 public:
  std::string _clip;
};

class SceneTest : public RuntimeTest {
 protected:
  SceneTest() {
    static int counter = 0;
    // The process id separates test processes running side by side, and the counter separates
    // tests within one process.
    root = std::filesystem::temp_directory_path() /
           ("tovel-scene-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
    std::filesystem::create_directories(root);
    registry()
        .Register<Probe>("Probe")
        .Field("_count", &Probe::_count)
        .Field("_speed", &Probe::_speed)
        .Field("_label", &Probe::_label)
        .Field("_target", &Probe::_target)
        .Field("_other", &Probe::_other)
        .Field("_sounds", &Probe::_sounds);
    registry().Register<Sound>("Sound").Field("_clip", &Sound::_clip);
    assets = std::make_unique<Assets>(root.string());
  }
  ~SceneTest() override { std::filesystem::remove_all(root); }

  void Write(const std::string& path, const std::string& text) {
    std::filesystem::path full = root / path;
    std::filesystem::create_directories(full.parent_path());
    std::ofstream(full) << text;
  }
  // A build list of the given scenes and a manager for this runtime.
  SceneManager& Scenes(const std::vector<std::string>& names) {
    BuildList list;
    for (const auto& n : names) list.Add(n);
    manager =
        std::make_unique<SceneManager>(runtime(), registry(), assets.get(), root.string(), list);
    // Pending loads activate through this stage. The lambda reads the manager member when it runs,
    // so a second call to Scenes takes effect here too.
    runtime().Stages().sceneActivation = [this] { manager->ActivatePending(); };
    return *manager;
  }
  void TearDown() override {
    RuntimeTest::TearDown();
    // The stage hook uses manager, so it is released only after the base class has finished its
    // teardown.
    manager.reset();
  }

  std::filesystem::path root;
  std::unique_ptr<Assets> assets;
  std::unique_ptr<SceneManager> manager;
};

}  // namespace tovel::testing
