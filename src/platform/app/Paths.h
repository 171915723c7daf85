#pragma once
// Where the program finds its content and keeps its data.

#include <string>

namespace tovel {

// The content folder: TOVEL_CONTENT_DIR, else the first `content` folder with a build list
// beside the executable or up to three levels above it (build/<preset>/tovel finds the source
// tree's). Empty when there is none.
std::string FindContentRoot(const std::string& executablePath);

// The player's data folder: TOVEL_DATA_DIR, else $XDG_DATA_HOME/tovel, else
// ~/.local/share/tovel.
std::string PlayerDataFolder();

// A new empty folder under the system's temporary folder; empty on failure.
std::string MakeTemporaryFolder(const std::string& prefix);

// Makes the data folder `dir` if it is missing and checks that files can be written in it. False
// with one line when either fails: a run that can keep nothing should say so and stop, not go on
// with a warning from every part that writes there.
bool PrepareDataFolder(const std::string& dir, std::string& error);

}  // namespace tovel
