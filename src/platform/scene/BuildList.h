#pragma once
// The ordered list of the game's scenes (content/build.json); a scene's build index is its
// position. Scene NAME lives in content/scenes/NAME.json.

#include <string>
#include <vector>

namespace tovel {

class BuildList {
 public:
  // Reads content/build.json: {"scenes": ["Boot", "Loading", ...]}. Names are unique and made
  // of letters, digits, '_' and '-' (they become file names). Read with the limits of every
  // text file (platform/assets/JsonFile.h).
  static bool Read(const std::string& contentRoot, BuildList& out, std::string& error);

  int Count() const { return static_cast<int>(_scenes.size()); }
  // -1 when the name is not in the list.
  int IndexOf(const std::string& name) const;
  // Empty when the index is out of range.
  std::string NameAt(int index) const;
  static std::string FileOf(const std::string& name) { return "scenes/" + name + ".json"; }
  void Add(std::string name) { _scenes.push_back(std::move(name)); }

 private:
  std::vector<std::string> _scenes;
};

}  // namespace tovel
