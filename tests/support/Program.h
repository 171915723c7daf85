#pragma once
// Runs the real program, as a player or CI would, and collects what it printed.

#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace tovel::testing {

struct ProgramResult {
  int status = -1;  // the exit status; -1 when it did not exit normally
  std::string out;  // standard output and standard error together
};

// A shell command line, its standard error joined to its standard output.
inline ProgramResult RunShell(const std::string& command) {
  ProgramResult r;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return r;
  char buffer[512];
  std::size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) r.out.append(buffer, n);
  const int raw = pclose(pipe);
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return r;
}

// `tovel ARGS` with the content folder at `contentDir`, started through `launcher` (a command
// prefix such as one that drops privileges; empty for none).
inline ProgramResult RunTovelWithContentAt(const std::string& contentDir, const std::string& args,
                                           const std::string& launcher = "") {
  return RunShell("TOVEL_CONTENT_DIR=" + contentDir + " " + launcher + TOVEL_BINARY + " " + args);
}

// `tovel ARGS` with the content folder `content` (relative to the source tree).
inline ProgramResult RunTovel(const std::string& args,
                              const std::string& content = "tests/app/content") {
  return RunTovelWithContentAt(std::string(TOVEL_SOURCE_DIR) + "/" + content, args);
}

}  // namespace tovel::testing
