#pragma once
// The engine's script words for the UI (docs/input-script.md, "The UI"): the gestures `press`
// and `drag-ui`, which put a finger on a UI element's centre on the screen, and the checks
// `text`, `state`, `param`, `interactable`, `sprite` and `visible`, which read its components.
// They are played with the machinery of the program's own words (RegisteredGesture,
// RegisteredCheck) but are the engine's: the parser knows them with or without extensions, and
// a program cannot register their names.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>

namespace tovel {

class Object;
class RegisteredCheck;
class RegisteredGesture;
class ScriptScene;

// Null when `name` is not one of the UI's checks (or gestures).
std::unique_ptr<RegisteredCheck> MakeUiCheck(std::string_view name);
std::unique_ptr<RegisteredGesture> MakeUiGesture(std::string_view name);
// In the order the docs list them, for messages.
std::vector<std::string> UiCheckNames();
std::vector<std::string> UiGestureNames();

// Where a finger pressing on the UI element at `path` goes: the centre of its laid-out
// rectangle (its canvas's rectangle for a canvas's own object), canvas units times the canvas's
// scale factor, in pixels. Lays out the UI first. False with `found` saying why when the object
// is missing, the run has no UI layout, or the object has no rectangle under a canvas; `scale`
// is the canvas's scale factor, for moves given in canvas units.
bool UiScreenCentre(const ScriptScene& scene, const std::string& path, Object*& object,
                    glm::vec2& pixel, float& scale, std::string& found);

}  // namespace tovel
