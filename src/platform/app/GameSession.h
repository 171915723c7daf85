#pragma once
// What every run of the game sets up around the runtime, shared by the headless runner and the
// window program: the log file, the settings, the preference store, the games service, the
// assets, physics with the content's layer table, audio, the scene manager, the game's own
// start-up, the objects that live for the whole run (when it starts past the boot scene) and
// the first scene.

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "platform/scene/BuildList.h"

namespace tovel {

class Assets;
class Audio;
class AudioBackend;
class Log;
class Physics;
class Registry;
class Runtime;
class SceneManager;
class Settings;
class SqliteGamesService;
class SqlitePreferenceStore;

// Reads the content's build list and picks the scene a run starts at: `requested`, or the
// first of the list when it is empty. False with a message when there is none to start at.
bool ChooseStartScene(const std::string& contentRoot, const std::string& requested,
                      BuildList& buildList, std::string& scene, std::string& error);

struct GameSessionOptions {
  std::string contentRoot;
  std::string scene;  // as ChooseStartScene picked it
  BuildList buildList;
  std::string dataDir;                // must exist
  std::vector<std::string> settings;  // "key=value" overrides of the settings file
  std::FILE* console = stdout;        // where the log goes besides the data folder's log file
  glm::ivec2 screen{1080, 1920};      // the first ScreenSize Input sees
  // Makes the sound device, given the run's log; unset (or returning null): the null backend.
  std::function<std::unique_ptr<AudioBackend>(Log& log)> audioBackend;
  // The game's own start-up, once the runtime and its services exist and before the first
  // scene loads; false with a message stops the run.
  std::function<bool(Runtime&, std::string& error)> startGame;
};

class GameSession {
 public:
  explicit GameSession(const Registry& registry);
  // Every object goes first, running its destroy hooks while the services they may use still
  // exist; then the services, then the runtime.
  ~GameSession();
  GameSession(const GameSession&) = delete;
  GameSession& operator=(const GameSession&) = delete;

  // Sets everything up and loads the first scene (its objects wake in the first frame). False
  // with a message on the first thing that fails; the session is then only fit to be destroyed.
  bool Start(GameSessionOptions options, std::string& error);

  Runtime& GetRuntime() { return *_runtime; }
  // Null when the store could not be opened (the run goes on without saving).
  SqlitePreferenceStore* Preferences() { return _prefs.get(); }
  Audio* GetAudio() { return _audio.get(); }
  const std::string& DataDir() const { return _dataDir; }

 private:
  const Registry& _registry;
  std::string _dataDir;
  std::unique_ptr<Runtime> _runtime;
  std::unique_ptr<Settings> _settings;
  std::unique_ptr<SqlitePreferenceStore> _prefs;
  std::unique_ptr<SqliteGamesService> _games;
  std::unique_ptr<Assets> _assets;
  std::unique_ptr<Physics> _physics;
  std::unique_ptr<Audio> _audio;
  std::unique_ptr<SceneManager> _scenes;
};

}  // namespace tovel
