/*
 * Works out the folders the program reads and writes, from environment variables first and fixed
 * places after. Content is searched for upwards from the executable, while a data folder is
 * created and tried with a real write before use. A run's folder is either the one asked for,
 * which stays, or a temporary one that goes with its owner.
 */
#include "platform/app/Paths.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

#include <fmt/format.h>

namespace tovel {

namespace fs = std::filesystem;

namespace {
bool HasBuildList(const fs::path& folder) {
  std::error_code ec;
  return fs::is_regular_file(folder / "build.json", ec);
}
}  // namespace

std::string FindContentRoot(const std::string& executablePath) {
  // Taken as it stands, with no look for build.json; an empty variable counts as unset.
  if (const char* env = std::getenv("TOVEL_CONTENT_DIR"); env && *env) return env;
  std::error_code ec;
  fs::path exe = fs::weakly_canonical(fs::path(executablePath), ec);
  std::vector<fs::path> candidates;
  // For /a/b/c/tovel this lists /a/b/c/content, /a/b/content, /a/content and /content, nearest
  // first. The root is its own parent, so the break below ends the climb there.
  for (fs::path dir = exe.parent_path(); !dir.empty() && candidates.size() < 4;
       dir = dir.parent_path()) {
    candidates.push_back(dir / "content");
    if (dir == dir.parent_path()) break;
  }
  for (const fs::path& c : candidates) {
    if (HasBuildList(c)) return c.string();
  }
  return {};
}

std::string PlayerDataFolder() {
  if (const char* env = std::getenv("TOVEL_DATA_DIR"); env && *env) return env;
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
    return (fs::path(xdg) / "tovel").string();
  if (const char* home = std::getenv("HOME"); home && *home) {
    return (fs::path(home) / ".local" / "share" / "tovel").string();
  }
  return "tovel-data";
}

bool PrepareDataFolder(const std::string& dir, std::string& error) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) {
    error = fmt::format("cannot create the data folder {}: {}", dir, ec.message());
    return false;
  }
  if (!fs::is_directory(dir, ec)) {
    error = fmt::format("the data folder {} is not a folder", dir);
    return false;
  }
  // A real write, not a look at the mode bits: it also answers for read-only mounts and ACLs.
  const fs::path probe = fs::path(dir) / fmt::format(".tovel-write-check-{}", ::getpid());
  {
    // The inner scope closes the stream before the probe file is removed.
    std::ofstream out(probe);
    if (!out || !(out << "ok") || !out.flush()) {
      error = fmt::format("the data folder {} cannot be written: {}", dir, std::strerror(errno));
      return false;
    }
  }
  fs::remove(probe, ec);
  return true;
}

RunDataFolder::~RunDataFolder() {
  if (!_temporary) return;
  std::error_code ec;
  fs::remove_all(_path, ec);
}

bool RunDataFolder::Open(const std::string& requested, const std::string& prefix,
                         std::string& error) {
  if (!requested.empty()) {
    _path = requested;
    return PrepareDataFolder(requested, error);
  }
  std::error_code ec;
  fs::path base = fs::temp_directory_path(ec);
  std::vector<char> buffer;
  if (!ec) {
    const std::string pattern = (base / (prefix + "XXXXXX")).string();
    buffer.assign(pattern.begin(), pattern.end());
    buffer.push_back('\0');
  }
  // mkdtemp writes the final name over the X's in `buffer`; when `ec` is set the buffer is empty
  // and the call is skipped.
  if (ec || !mkdtemp(buffer.data())) {
    error = "cannot create a temporary data folder";
    return false;
  }
  _path = buffer.data();
  // Set only once the folder has been made here, so the destructor leaves a requested folder
  // alone.
  _temporary = true;
  return true;
}

}  // namespace tovel
