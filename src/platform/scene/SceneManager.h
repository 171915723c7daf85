#pragma once
// Scene loading. Loads replace every open scene; objects marked to survive stay.
//
// Timing of an asynchronous load begun in frame F:
// - the file is read and validated at once, in frame F; a missing or bad scene fails the load
//   with one log line and the game stays where it is;
// - from frame F + 1 on the new scene counts as open (OpenSceneCount() is 2) and its progress
//   reads 0.9; while activation is forbidden the load is never done;
// - at the end of the first frame after F in which activation is allowed (the frame's scene
//   activation stage), the old scenes' objects are destroyed, the new scene's objects are
//   created, and the load is done (progress 1); their creation hooks run in the next frame.
// Loads activate in the order they were begun. Main thread only.

#include <memory>
#include <string>
#include <vector>

#include "platform/scene/BuildList.h"
#include "platform/scene/SceneSpec.h"

namespace tovel {

class Assets;
class Object;
class Registry;
class GameClock;
class Runtime;

class SceneLoad {
 public:
  float Progress() const;
  bool IsDone() const { return _done; }
  bool Failed() const { return _failed; }
  bool AllowActivation() const { return _allowActivation; }
  void SetAllowActivation(bool allow) { _allowActivation = allow; }
  const std::string& SceneName() const { return _name; }
  int BuildIndex() const { return _index; }

 private:
  friend class SceneManager;
  std::string _name;
  int _index = -1;
  std::uint64_t _beganFrame = 0;
  bool _allowActivation = true;
  bool _done = false;
  bool _failed = false;
  const GameClock* _clock = nullptr;
  SceneSpec _spec;
};

class SceneManager {
 public:
  SceneManager(Runtime& runtime, const Registry& registry, Assets* assets, std::string contentRoot,
               BuildList buildList);

  // Begins an asynchronous load replacing all open scenes. Never null: a failed load reports
  // Failed() and changes nothing.
  std::shared_ptr<SceneLoad> LoadAsync(const std::string& name);
  std::shared_ptr<SceneLoad> LoadAsync(int buildIndex);
  // Loads at once, replacing every open scene (program start, tests); the objects' hooks run in
  // the next frame. Returns false and logs when the scene cannot be loaded.
  bool LoadNow(const std::string& name);
  // Instances a prefab's objects and marks them to survive scene changes (the objects that live
  // for the whole run, when the program starts at a later scene, and the outside services'
  // own screens). False and a log line on error; `roots`, when given, receives the new roots.
  bool InstancePersistent(const std::string& prefabPath, std::vector<Object*>* roots = nullptr);

  int OpenSceneCount() const;
  const std::string& ActiveSceneName() const { return _activeName; }
  int ActiveSceneIndex() const { return _activeIndex; }
  const BuildList& GetBuildList() const { return _buildList; }
  const std::string& ContentRoot() const { return _contentRoot; }

  // The frame's scene activation stage.
  void ActivatePending();

 private:
  std::shared_ptr<SceneLoad> Begin(const std::string& name, int index);
  bool Read(const std::string& name, SceneSpec& spec, std::string& error) const;
  bool Activate(const std::string& name, int index, const SceneSpec& spec);

  Runtime& _runtime;
  const Registry& _registry;
  Assets* _assets;
  std::string _contentRoot;
  BuildList _buildList;
  std::string _activeName;
  int _activeIndex = -1;
  std::vector<std::shared_ptr<SceneLoad>> _pending;
};

}  // namespace tovel
