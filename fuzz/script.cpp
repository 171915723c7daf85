// Input scripts: InputScript::Parse with the game's own commands and checks, as `tovel run
// --script` reads them.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "app/GameTypes.h"
#include "platform/app/InputScript.h"
#include "platform/app/ScriptExtensions.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static tovel::ScriptExtensions* extensions = [] {
    auto* made = new tovel::ScriptExtensions;
    tovel::RegisterGameScriptCommands(*made);
    return made;
  }();
  tovel::fuzz::CheckEveryLogLine();
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  tovel::InputScript script;
  std::string error;
  if (!tovel::InputScript::Parse(text, "fuzz.script", script, error, extensions)) {
    tovel::fuzz::CheckMessage("the script's error", error);
  }
  return 0;
}
