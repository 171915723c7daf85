#pragma once
// What the browser test asks the running game, between two frames: where a gesture of the input
// script language (docs/input-script.md) would put a finger, and whether a check holds. The test
// then plays the gesture with the browser's own emulated touch, through the page's real input
// path; the probe only aims, it never feeds Input.
//
// Gestures: `tap PATH`, `double-tap PATH`, and every gesture the UI and the program register
// (`press PATH`, `drag PATH DIR`, ...). Their answer is
//   {"ok":true,"events":[{"type":"down","finger":0,"x":..,"y":..},{"type":"move",...},...]}
// in drawable pixels from the bottom-left corner, in the order the script player would feed
// them. Checks: `expect active PATH true|false`, `expect pref KEY N`, `expect pref KEY absent`
// and every registered check (`expect state ...`, the game's `expect game-state end`, ...):
//   {"ok":true} or {"ok":false,"found":"..."}.
// Anything else, or a line that does not parse, is {"ok":false,"error":"..."}. Main thread only.

#include <string>

namespace tovel {

class PreferenceStore;
class Runtime;
class ScriptExtensions;

class WebProbe {
 public:
  // `prefs` may be null (pref checks then fail); `extensions` gives the program's words and pick
  // layer. All must outlive the probe.
  WebProbe(Runtime& runtime, const PreferenceStore* prefs, const ScriptExtensions* extensions)
      : _runtime(runtime), _prefs(prefs), _extensions(extensions) {}

  // One script line, answered as JSON text.
  std::string Ask(const std::string& line) const;

 private:
  Runtime& _runtime;
  const PreferenceStore* _prefs;
  const ScriptExtensions* _extensions;
};

}  // namespace tovel
