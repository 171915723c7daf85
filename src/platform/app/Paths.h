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

// The data folder of a run that is not the player's (`tovel run`, `tovel random-input`): the
// folder asked for, prepared as PrepareDataFolder does, or else a new empty folder PREFIX-XXXXXX
// under the system's temporary folder, removed with this object, so a run never touches the
// player's save unless told to.
class RunDataFolder {
 public:
  RunDataFolder() = default;
  RunDataFolder(const RunDataFolder&) = delete;
  RunDataFolder& operator=(const RunDataFolder&) = delete;
  ~RunDataFolder();

  // False with one line when the folder asked for cannot be used or no temporary one made.
  bool Open(const std::string& requested, const std::string& prefix, std::string& error);
  const std::string& Path() const { return _path; }

 private:
  std::string _path;
  bool _temporary = false;
};

// Makes the data folder `dir` if it is missing and checks that files can be written in it. False
// with one line when either fails: a run that can keep nothing should say so and stop, not go on
// with a warning from every part that writes there.
bool PrepareDataFolder(const std::string& dir, std::string& error);

}  // namespace tovel
