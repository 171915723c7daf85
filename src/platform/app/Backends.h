#pragma once
// The backends a session runs on, chosen by the program at start-up as factories: the native
// window program (NativeBackends.h) picks the SDL window, the GL renderer, the SDL sound device
// and the SQLite stores; a headless run leaves out the window and the sound; the web build
// brings its own (platform/web). The game never knows which. Every factory may be left unset.

#include <functional>
#include <memory>
#include <string>

#include <glm/vec2.hpp>

namespace tovel {

class AudioBackend;
class GamesService;
class Log;
class MainThreadQueue;
class PreferenceStore;
class RenderBackend;
class Settings;
class ShareBridge;
class UrlOpener;
class WindowBackend;

// What the stores and services are made with.
struct BackendContext {
  std::string dataDir;  // exists
  Log& log;
  const Settings* settings;
  MainThreadQueue& queue;  // where the services deliver their completions
};

struct Backends {
  // The window and its input. Unset: no window (a headless run; input comes from a script).
  std::function<std::unique_ptr<WindowBackend>(std::string& error)> window;
  // Draws the frames, made after the window (whose drawing context is then current) for a
  // screen of `size` pixels. Unset: the null backend, which draws nothing and captures flat
  // pictures. Null with a message stops the start.
  std::function<std::unique_ptr<RenderBackend>(glm::ivec2 size, std::string& error)> render;
  // The preference store. Unset or null: none, and the run goes on without saving.
  std::function<std::unique_ptr<PreferenceStore>(const BackendContext& context)> preferences;
  // The games service. Unset or null: none.
  std::function<std::unique_ptr<GamesService>(const BackendContext& context)> games;
  // The sound device. Unset or null: the null device, which plays in silence.
  std::function<std::unique_ptr<AudioBackend>(Log& log)> audio;
  // Opens web pages. Unset or null: LoggingUrlOpener, which only logs: a headless run never
  // starts a program.
  std::function<std::unique_ptr<UrlOpener>()> urls;
  // The share sheet. Unset or null: LocalShareBridge, which saves the picture and the text in
  // the data folder and says where.
  std::function<std::unique_ptr<ShareBridge>(const BackendContext& context)> share;
};

}  // namespace tovel
