#pragma once
// What every fuzz target checks besides "no crash, no sanitizer report": each message the
// readers give and each line the engine logs is one clean line (no control characters, valid
// UTF-8) of a bounded length, however hostile the input.

#include <string_view>

namespace tovel::fuzz {

// Aborts, naming `what` and showing the message's bytes, when `message` is not one clean line.
void CheckMessage(std::string_view what, std::string_view message);

// Makes a log current whose every line goes through CheckMessage and nowhere else, so that
// nothing the engine logs while reading slows the run down by printing.
void CheckEveryLogLine();

}  // namespace tovel::fuzz
