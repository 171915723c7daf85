#include "platform/audio/SdlAudioBackend.h"

#include <dlfcn.h>

#include <utility>

#include <SDL.h>
#include <fmt/format.h>

#include "platform/core/Log.h"

namespace tovel {

namespace {
// About 21 ms at 48 kHz: short enough that a sound answers a touch, long enough that a busy
// machine does not starve the device.
constexpr int kBufferFrames = 1024;

void QuietAlsa(const char*, int, const char*, int, const char*, ...) {}

// ALSA's library prints its own complaints to standard error while SDL probes for a device: on a
// machine without sound, nine lines before SDL reports the one failure the log says clearly. Its
// error handler is swapped for a silent one in the copy SDL then loads (the same one: a library
// opened twice is one), when the machine has ALSA at all.
void SilenceAlsa() {
  static const bool silenced = [] {
    void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL);
    if (!alsa) return false;
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    auto setHandler = reinterpret_cast<int (*)(Handler)>(dlsym(alsa, "snd_lib_error_set_handler"));
    if (!setHandler) return false;
    setHandler(&QuietAlsa);
    return true;  // left loaded, handler and all, for SDL
  }();
  static_cast<void>(silenced);
}
}  // namespace

SdlAudioBackend::SdlAudioBackend(Log* log) : _log(log) {}

SdlAudioBackend::~SdlAudioBackend() { Close(); }

bool SdlAudioBackend::Open(const AudioDeviceFormat& format, std::string& error) {
  Close();
  SilenceAlsa();
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    error = fmt::format("SDL audio did not start: {}", SDL_GetError());
    return false;
  }
  SDL_AudioSpec want{};
  want.freq = format.sampleRate;
  want.format = AUDIO_F32SYS;
  want.channels = static_cast<Uint8>(format.channels);
  want.samples = kBufferFrames;
  want.callback = &SdlAudioBackend::Callback;
  want.userdata = this;
  SDL_AudioSpec have{};
  // No changes allowed: SDL converts to whatever the hardware takes, so the mixer's format is
  // always the one asked for.
  _format = format;
  _mixer = std::make_unique<AudioMixer>(format.sampleRate, format.channels);
  _framesMixed = 0;
  _statesTaken = 0;
  const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device == 0) {
    error = fmt::format("no audio device: {}", SDL_GetError());
    _mixer.reset();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  _device = device;
  if (_log) {
    const char* driver = SDL_GetCurrentAudioDriver();
    _log->Write(fmt::format("audio: sdl device on the {} driver, {} Hz, {} channels",
                            driver ? driver : "unknown", format.sampleRate, format.channels));
  }
  SDL_PauseAudioDevice(_device, 0);
  return true;
}

void SdlAudioBackend::Close() {
  if (_device == 0) return;
  SDL_CloseAudioDevice(_device);  // returns once the callback has finished for good
  _device = 0;
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  _mixer.reset();
  _pending.voices.clear();
  _shared.voices.clear();
  _active.voices.clear();
  _fresh = false;
}

void SdlAudioBackend::Submit(const AudioMixState& state) {
  if (_device == 0) return;
  _pending.volume = state.volume;
  _pending.timeNs = state.timeNs;
  _pending.stepNs = state.stepNs;
  _pending.voices.assign(state.voices.begin(), state.voices.end());
  {
    std::lock_guard<std::mutex> hold(_lock);
    std::swap(_pending, _shared);
    _fresh = true;
  }
  // Whatever came back is either an older state never played or one the audio thread has let
  // go of; its clips are released here, on the main thread.
  _pending.voices.clear();
}

void SdlAudioBackend::Callback(void* self, std::uint8_t* stream, int bytes) {
  auto* backend = static_cast<SdlAudioBackend*>(self);
  const int frameBytes = static_cast<int>(sizeof(float)) * backend->_format.channels;
  backend->Mix(reinterpret_cast<float*>(stream), bytes / frameBytes);
}

void SdlAudioBackend::Mix(float* out, int frames) {
  bool took = false;
  if (_lock.try_lock()) {
    if (_fresh) {
      std::swap(_active, _shared);
      _fresh = false;
      took = true;
    }
    _lock.unlock();
  }
  if (took) {
    _mixer->Sync(_active);
    _statesTaken.fetch_add(1);
  }
  _mixer->Render(_active, out, frames);
  _framesMixed.fetch_add(frames);
}

std::unique_ptr<AudioBackend> MakeSdlAudioBackend(Log& log) {
  return std::make_unique<SdlAudioBackend>(&log);
}

}  // namespace tovel
