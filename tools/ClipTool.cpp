// tovel-clips: writes the game's synthesised sounds as WAV files (by default into
// content/sounds of the source tree). Run it again after changing a recipe in ClipSynth.cpp.

#include <cstdio>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "tools/ClipSynth.h"

int main(int argc, char** argv) {
  CLI::App app{"Synthesise the game's sounds and music into 16-bit mono WAV files"};
  std::string folder = TOVEL_DEFAULT_SOUNDS_DIR;
  app.add_option("folder", folder, "Output folder")->capture_default_str();
  CLI11_PARSE(app, argc, argv);

  std::string error;
  std::vector<std::string> written;
  if (!tovel::clips::WriteAll(folder, error, &written)) {
    std::fprintf(stderr, "tovel-clips: %s\n", error.c_str());
    return 1;
  }
  for (const std::string& path : written) std::printf("%s\n", path.c_str());
  return 0;
}
