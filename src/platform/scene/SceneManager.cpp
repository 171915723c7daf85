/*
 * Loads scenes by build-list name or index and swaps them into the runtime's world. LoadAsync
 * reads and validates the files during the call, then queues the parsed scene, which enters the
 * world only when ActivatePending runs in a later frame; LoadNow does it all at once. Both end in
 * Activate, which replaces the roots that aren't persistent. InstancePersistent adds prefab roots
 * that outlast these swaps. Failures are logged and shown by a failed load or a false result.
 */
#include "platform/scene/SceneManager.h"

#include <fmt/format.h>

#include "platform/core/Log.h"
#include "platform/core/MessageText.h"
#include "platform/core/Object.h"
#include "platform/core/Runtime.h"
#include "platform/scene/SceneBuilder.h"
#include "platform/scene/SceneFile.h"

namespace tovel {

float SceneLoad::Progress() const {
  // _done is set only after a successful activation, so a load that failed doesn't report 1.0.
  if (_done) return 1.0f;
  // Read at once, open from the next frame, waiting for activation from then on.
  return _clock && _clock->FrameCount() > _beganFrame ? 0.9f : 0.0f;
}

SceneManager::SceneManager(Runtime& runtime, const Registry& registry, Assets* assets,
                           std::string contentRoot, BuildList buildList)
    : _runtime(runtime),
      _registry(registry),
      _assets(assets),
      _contentRoot(std::move(contentRoot)),
      _buildList(std::move(buildList)) {}

bool SceneManager::Read(const std::string& name, SceneSpec& spec, std::string& error) const {
  return SceneFile::ReadScene(_contentRoot, BuildList::FileOf(name), _registry, spec, error) &&
         SceneBuilder::Validate(spec, _registry, _assets, error);
}

std::shared_ptr<SceneLoad> SceneManager::Begin(const std::string& name, int index) {
  auto load = std::make_shared<SceneLoad>();
  load->_name = name;
  load->_index = index;
  load->_beganFrame = _runtime.Clock().FrameCount();
  load->_clock = &_runtime.Clock();
  std::string error;
  if (index < 0) {
    Log::Format("scene load failed: {} is not in the build list", QuoteText(name));
    load->_failed = true;
  } else if (!Read(name, load->_spec, error)) {
    Log::Format("scene load failed: {}", error);
    load->_failed = true;
  } else {
    // Only a load that was read and validated is queued, so a failed one can't hold up those
    // behind it.
    _pending.push_back(load);
  }
  return load;
}

std::shared_ptr<SceneLoad> SceneManager::LoadAsync(const std::string& name) {
  return Begin(name, _buildList.IndexOf(name));
}

std::shared_ptr<SceneLoad> SceneManager::LoadAsync(int buildIndex) {
  std::string name = _buildList.NameAt(buildIndex);
  if (name.empty()) {
    auto load = std::make_shared<SceneLoad>();
    load->_index = buildIndex;
    load->_failed = true;
    Log::Format("scene load failed: no scene at build index {} (the build list has {})", buildIndex,
                _buildList.Count());
    return load;
  }
  return Begin(name, buildIndex);
}

// Doesn't touch the queue: loads already pending stay there and replace this scene when their turn
// comes.
bool SceneManager::LoadNow(const std::string& name) {
  int index = _buildList.IndexOf(name);
  if (index < 0) {
    Log::Format("scene load failed: {} is not in the build list", QuoteText(name));
    return false;
  }
  SceneSpec spec;
  std::string error;
  if (!Read(name, spec, error)) {
    Log::Format("scene load failed: {}", error);
    return false;
  }
  return Activate(name, index, spec);
}

bool SceneManager::InstancePersistent(const std::string& prefabPath, std::vector<Object*>* built) {
  SceneSpec spec;
  std::string error;
  std::vector<Object*> roots;
  if (!SceneFile::ReadPrefab(_contentRoot, prefabPath, _registry, spec, error) ||
      !SceneBuilder::Build(spec, _runtime.GetWorld(), _registry, _assets, roots, error)) {
    Log::Format("cannot instance {}: {}", prefabPath, error);
    return false;
  }
  // Activate passes over persistent roots, so these survive scene changes. `built` is written only
  // on success.
  for (Object* o : roots) o->MarkPersistent();
  if (built) *built = roots;
  return true;
}

bool SceneManager::Activate(const std::string& name, int index, const SceneSpec& spec) {
  World& world = _runtime.GetWorld();
  // Collected before Build, so the new roots can't be among those destroyed, and the world's own
  // list isn't walked while objects are removed.
  std::vector<Object*> old;
  for (Object* root : world.Roots()) {
    if (!root->IsPersistent()) old.push_back(root);
  }
  // Built first, so a failure leaves the old scene as it was.
  std::vector<Object*> roots;
  std::string error;
  if (!SceneBuilder::Build(spec, world, _registry, _assets, roots, error)) {
    Log::Format("scene load failed: {}", error);
    return false;
  }
  for (Object* o : old) world.Destroy(*o);
  _activeName = name;
  _activeIndex = index;
  return true;
}

int SceneManager::OpenSceneCount() const {
  int count = _activeIndex >= 0 ? 1 : 0;
  std::uint64_t frame = _runtime.Clock().FrameCount();
  for (const auto& load : _pending) {
    // A load counts as open from the frame after it began: one begun in frame 10 counts in frame
    // 11, one begun in frame 11 doesn't yet.
    if (frame > load->_beganFrame) ++count;
  }
  return count;
}

void SceneManager::ActivatePending() {
  std::uint64_t frame = _runtime.Clock().FrameCount();
  // In the order begun: a later load never overtakes an earlier one.
  while (!_pending.empty()) {
    std::shared_ptr<SceneLoad> load = _pending.front();
    // A front load that isn't allowed to activate holds back all those behind it.
    if (frame <= load->_beganFrame || !load->_allowActivation) break;
    _pending.erase(_pending.begin());
    if (Activate(load->_name, load->_index, load->_spec)) {
      load->_done = true;
    } else {
      load->_failed = true;
    }
    // The caller may keep the SceneLoad for long, so the parsed scene is released here.
    load->_spec = SceneSpec{};
  }
}

}  // namespace tovel
