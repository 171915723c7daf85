#pragma once
// The input-script words that know the level's blocks (docs/input-script.md): the gesture
// `drag PATH DIR [within L | hold H] [finger F]`, which slides a block one step along a world axis
// as a player's finger would, and the checks `turns PATH N` and `block PATH X Y Z turns N`, which
// read a block's quarter turns about the vertical, `block-invariants`, `game-state
// play|pause|end`, which reads the live level controller's state, and `moves N`, its move count.
// The program registers them at start-up.

namespace tovel {

class ScriptExtensions;

void RegisterLevelScriptCommands(ScriptExtensions& extensions);

}  // namespace tovel
