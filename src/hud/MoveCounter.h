#pragma once
// The HUD's move counter: the moves made in this visit to the level (the level controller's
// MoveHistory) beside the level's optimum, "12 / 9", in the top bar; at the level's end, the
// end panel's moves, optimum and the player's best. It also holds the undo control: the top
// bar's button (GUI_Undo), interactable only while there is a move to take back, and in the
// window Ctrl+Z and Backspace. An undo takes the count down by one; nothing is reported of it.
//
// Our own choices:
// - _optimalMoves is a field of the level scene, on the HUD instance's MoveCounter; the level
//   builder writes it from the level file's solution. 0 (or absent) shows the moves alone, "12".
// - The best is kept per level in the preference store under "BestMoves" followed by the scene
//   name ("BestMovesLevel0101"), a key no other part of the game uses. It is written on the
//   first completion and lowered when a later one takes fewer moves, never raised; the level's
//   end saves the store (GameMenuController::GameEnd).
// - The end panel shows the moves as the top bar does and the best as a plain number.
// - The undo button sits in the top bar, under the pause button: the HUD's retry controls are
//   on the pause and end panels, where an undo is refused.
// Main thread only.

#include <cstdint>
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Handle.h"

namespace tovel {

class PreferenceStore;
class Button;
class Registry;
class Text;

class MoveCounter : public Component {
 public:
  std::int32_t _optimalMoves = 0;
  Ref<Text> _movesText;     // the top bar's count
  Ref<Text> _endMovesText;  // the end panel's count
  Ref<Text> _endBestText;   // the end panel's best
  Ref<Button> _undoButton;

  // "BestMoves" + the scene name.
  static std::string BestKey(const std::string& sceneName);
  // "12 / 9", or "12" without an optimum (0 or less).
  static std::string MovesText(std::int32_t moves, std::int32_t optimum);

  // The moves of this visit: 0 before the level controller has set its level up.
  std::int32_t Moves() const;

  // The level `sceneName` is complete: keeps the best in `store` (null: none is kept) and fills
  // the end panel. The caller saves the store.
  void LevelComplete(PreferenceStore* store, const std::string& sceneName);

  // Takes back the last move, when the level controller allows it.
  void GUI_Undo();

  void Update() override;

  static void Register(Registry& registry);

 private:
  std::int32_t _shown = -1;  // the count the top bar shows; -1 before the first frame
};

}  // namespace tovel
