/*
 * Each frame turns the undo keys into a call on the live level controller, matches the undo button
 * to it and rewrites the top bar's text if the count has changed. The count is read from the
 * controller's move history each time instead of being kept here. At the level's end it is
 * compared with the stored best and written to the end panel.
 */
#include "hud/MoveCounter.h"

#include <fmt/format.h>

#include "level/GameController.h"
#include "platform/core/Registry.h"
#include "platform/core/Runtime.h"
#include "platform/input/Input.h"
#include "platform/store/PreferenceStore.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "puzzle/MoveHistory.h"

namespace tovel {

void MoveCounter::Register(Registry& registry) {
  registry.Register<MoveCounter>("MoveCounter")
      .Field("_optimalMoves", &MoveCounter::_optimalMoves)
      .Field("_movesText", &MoveCounter::_movesText)
      .Field("_endMovesText", &MoveCounter::_endMovesText)
      .Field("_endBestText", &MoveCounter::_endBestText)
      .Field("_undoButton", &MoveCounter::_undoButton)
      .Operation("GUI_Undo", &MoveCounter::GUI_Undo);
}

std::string MoveCounter::BestKey(const std::string& sceneName) { return "BestMoves" + sceneName; }

std::string MoveCounter::MovesText(std::int32_t moves, std::int32_t optimum) {
  return optimum > 0 ? fmt::format("{} / {}", moves, optimum) : std::to_string(moves);
}

std::int32_t MoveCounter::Moves() const {
  const GameController* game = GameController::__gameplayInstance.Get();
  const MoveHistory* history = game ? game->GetMoveHistory() : nullptr;
  return history ? history->Count() : 0;
}

void MoveCounter::GUI_Undo() {
  if (GameController* game = GameController::__gameplayInstance.Get()) game->Undo();
}

void MoveCounter::Update() {
  const Input& input = Runtime::Current()->GetInput();
  const bool control = input.GetKey(Key::LeftControl) || input.GetKey(Key::RightControl);
  // Runs before the button and the count are read, so both see the controller's state after the
  // undo.
  if ((control && input.GetKeyDown(Key::Z)) || input.GetKeyDown(Key::Backspace)) GUI_Undo();
  if (Button* button = _undoButton.Get()) {
    const GameController* game = GameController::__gameplayInstance.Get();
    const bool on = game && game->HasUndo();
    if (button->Interactable() != on) button->SetInteractable(on);
  }
  const std::int32_t moves = Moves();
  // _shown starts at -1, so a count of 0 is still written on the first frame.
  if (moves == _shown) return;
  _shown = moves;
  if (Text* t = _movesText.Get()) t->SetText(MovesText(moves, _optimalMoves));
}

void MoveCounter::LevelComplete(PreferenceStore* store, const std::string& sceneName) {
  const std::int32_t moves = Moves();
  // Without a store, this visit's own count stands as the best.
  std::int32_t best = moves;
  if (store) {
    const std::string key = BestKey(sceneName);
    // With 9 stored, 12 moves leave the 9 and 7 moves replace it; an equal count writes nothing.
    if (store->HasKey(key) && store->GetInt(key) <= moves) {
      best = store->GetInt(key);
    } else {
      store->SetInt(key, moves);
    }
  }
  if (Text* t = _endMovesText.Get()) t->SetText(MovesText(moves, _optimalMoves));
  if (Text* t = _endBestText.Get()) t->SetText(std::to_string(best));
}

}  // namespace tovel
