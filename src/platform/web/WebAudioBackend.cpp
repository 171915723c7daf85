/*
 * Plays the game's mix through a Web Audio script processor, with one half in C++ and the other in
 * JavaScript. Submit stores the newest state; the browser's callback later enters through
 * tovel_web_audio_render, which mixes into _buffer and returns its address for the page to copy
 * from. Open gives the page this object's address, so Close must run before the object goes away,
 * and the destructor sees to that.
 */
#include "platform/web/WebAudioBackend.h"

#include <emscripten/em_js.h>
#include <emscripten/emscripten.h>

#include <fmt/format.h>

#include "platform/core/Log.h"

extern "C" {
// Called from the script processor's callback.
EMSCRIPTEN_KEEPALIVE const float* tovel_web_audio_render(tovel::WebAudioBackend* backend,
                                                         int frames) {
  return backend->Render(frames);
}
}

// The page's side, in JavaScript.
// clang-format off
EM_JS(int, tovel_audio_supported, (), {
  return (typeof AudioContext != "undefined" || typeof webkitAudioContext != "undefined") ? 1 : 0;
});
// clang-format on

// The context waits for the first gesture; each later gesture resumes it if the browser
// suspended it (a phone's call, the tab in the background).
// clang-format off
EM_JS(void, tovel_audio_open, (void* backend, int rate, int frames), {
  const audio = {context: null, node: null};
  Module.tovelAudio = audio;
  audio.start = function() {
    // Built once; later gestures find the context and get only as far as the resume below.
    if (!audio.context) {
      const Context = window.AudioContext || window.webkitAudioContext;
      audio.context = new Context({sampleRate: rate});
      audio.node = audio.context.createScriptProcessor(frames, 0, 2);
      audio.node.onaudioprocess = function(e) {
        const out = e.outputBuffer;
        const n = out.length;
        // The address is in bytes and HEAPF32 is indexed in 4-byte floats, hence the shift:
        // address 4096 is index 1024.
        const at = Module._tovel_web_audio_render(backend, n) >> 2;
        const left = out.getChannelData(0);
        const right = out.getChannelData(1);
        // Splits interleaved samples into the two channels: frame 3 is read from at + 6 and at +
        // 7. HEAPF32 is looked up after the render call, since memory growth during it would
        // replace the heap views.
        for (let i = 0; i < n; ++i) {
          left[i] = HEAPF32[at + 2 * i];
          right[i] = HEAPF32[at + 2 * i + 1];
        }
      };
      audio.node.connect(audio.context.destination);
    }
    if (audio.context.state == "suspended") audio.context.resume();
  };
  for (const type of ["touchend", "mousedown", "keydown"]) {
    // The capture phase lets this run before handlers on the target, even if one of them stops the
    // event.
    document.addEventListener(type, audio.start, true);
  }
});
// clang-format on

// clang-format off
EM_JS(void, tovel_audio_close, (), {
  const audio = Module.tovelAudio;
  if (!audio) return;
  for (const type of ["touchend", "mousedown", "keydown"]) {
    // Removal matches only with the same function and the same capture flag as at registration.
    document.removeEventListener(type, audio.start, true);
  }
  if (audio.node) audio.node.disconnect();
  if (audio.context) audio.context.close();
  Module.tovelAudio = null;
});
// clang-format on

namespace tovel {

WebAudioBackend::~WebAudioBackend() { Close(); }

bool WebAudioBackend::Open(const AudioDeviceFormat&, std::string& error) {
  // Opening twice without this would leave the first set of listeners on the document, out of
  // reach once Module.tovelAudio is replaced.
  Close();
  if (!tovel_audio_supported()) {
    error = "this browser has no Web Audio";
    return false;
  }
  _mixer = std::make_unique<AudioMixer>(kSampleRate, 2);
  _open = true;
  tovel_audio_open(this, kSampleRate, kBufferFrames);
  if (_log) {
    _log->Write(fmt::format("audio: web audio at {} Hz, 2 channels, starting on the first touch",
                            kSampleRate));
  }
  return true;
}

void WebAudioBackend::Close() {
  if (!_open) return;
  tovel_audio_close();
  _open = false;
  _mixer.reset();
  _state.voices.clear();
}

void WebAudioBackend::Submit(const AudioMixState& state) {
  if (!_open) return;
  _state.volume = state.volume;
  _state.timeNs = state.timeNs;
  _state.stepNs = state.stepNs;
  _state.voices.assign(state.voices.begin(), state.voices.end());
  _fresh = true;
}

const float* WebAudioBackend::Render(int frames) {
  // Zeroed on each call, so a callback without a mixer plays silence; 2048 frames take 4096
  // floats. The returned pointer holds until the next call, which may reallocate.
  _buffer.assign(static_cast<std::size_t>(frames) * 2, 0.0f);
  if (!_mixer) return _buffer.data();
  // The mixer is synced once per submitted state. Of two states submitted between callbacks only
  // the later is heard; with none, mixing goes on from the same _state.
  if (_fresh) {
    _mixer->Sync(_state);
    _fresh = false;
  }
  _mixer->Render(_state, _buffer.data(), frames);
  return _buffer.data();
}

}  // namespace tovel
