// The tovel program in the browser: the game's types and start-up on the web's backends
// (platform/web). The page keeps it running after main returns.

#include "app/GameTypes.h"
#include "platform/app/ScriptExtensions.h"
#include "platform/core/Registry.h"
#include "platform/web/WebRunner.h"

int main() {
  // Both live as long as the page does.
  auto* registry = new tovel::Registry();
  tovel::RegisterAllTypes(*registry);
  auto* extensions = new tovel::ScriptExtensions();
  tovel::RegisterGameScriptCommands(*extensions);
  tovel::WebOptions options;
  options.startGame = tovel::StartGame;
  options.scriptExtensions = extensions;
  tovel::RunWeb(options, *registry);
  return 0;
}
