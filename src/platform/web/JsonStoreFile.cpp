/*
 * Reads, replaces and sets aside a small JSON file, reporting trouble by a verdict or by false
 * with a text. The functions share no state: the caller reads, moves the file aside when it is
 * damaged, and writes later. A write fills a sibling .tmp file first, so the old file stays intact
 * until the new one is complete and on the same filesystem, where rename can replace it in one
 * step.
 */
#include "platform/web/JsonStoreFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <system_error>

#include <fmt/format.h>

#include "platform/assets/JsonFile.h"

namespace tovel {

namespace fs = std::filesystem;

JsonStoreVerdict ReadJsonStore(const std::string& path, nlohmann::json& out, std::string& reason) {
  std::error_code ec;
  // Looks at the link itself, not its target, so a symbolic link counts as not regular even when
  // it points to a good file.
  const fs::file_status status = fs::symlink_status(path, ec);
  if (ec || status.type() == fs::file_type::not_found) return JsonStoreVerdict::Missing;
  if (status.type() != fs::file_type::regular) {
    reason = "not a regular file";
    return JsonStoreVerdict::Damaged;
  }
  // Permission is not damage: look before reading, so a refused file is never moved.
  if (::access(path.c_str(), R_OK) != 0 && errno == EACCES) {
    reason = std::strerror(EACCES);
    return JsonStoreVerdict::Denied;
  }
  std::string text;
  if (!ReadWholeFile(path, kMaxStoreFileBytes, text, reason)) return JsonStoreVerdict::Damaged;
  if (text.empty()) {
    reason = "the file is empty";
    return JsonStoreVerdict::Damaged;
  }
  // Parsed into a local, so `out` is untouched on every verdict but Ok.
  nlohmann::json document;
  if (!ParseJson(text, document, reason)) return JsonStoreVerdict::Damaged;
  if (!document.is_object()) {
    reason = JsonExpected("an object", document);
    return JsonStoreVerdict::Damaged;
  }
  out = std::move(document);
  return JsonStoreVerdict::Ok;
}

bool WriteJsonStore(const std::string& path, const nlohmann::json& document, std::string& error) {
  const std::string temporary = path + ".tmp";
  // The replace handler writes U+FFFD for invalid UTF-8; the default handler would throw out of
  // the save.
  const std::string text = document.dump(1, '\t', false, nlohmann::json::error_handler_t::replace);
  // O_TRUNC matters when a longer .tmp was left behind: its old tail would otherwise follow the
  // new text.
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    error = fmt::format("cannot write {}: {}", temporary, std::strerror(errno));
    return false;
  }
  std::size_t written = 0;
  // write may take fewer bytes than asked: of 5000, a first call that takes 4096 leaves 904 for
  // the next round. EINTR means that nothing was taken, so the call is repeated.
  while (written < text.size()) {
    const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    written += static_cast<std::size_t>(n);
  }
  // errno is copied twice because later calls may overwrite it: this copy keeps the cause of a
  // failed write, the next one that of a failed fsync.
  const int writeErrno = errno;
  // The flush must come before the rename, or a crash could leave the real name on contents that
  // never reached the disk.
  const bool complete = written == text.size() && ::fsync(fd) == 0;
  const int syncErrno = errno;
  ::close(fd);
  if (!complete) {
    error = fmt::format("cannot write {}: {}", temporary,
                        std::strerror(written == text.size() ? syncErrno : writeErrno));
    ::unlink(temporary.c_str());
    return false;
  }
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    error = fmt::format("cannot replace {}: {}", path, std::strerror(errno));
    ::unlink(temporary.c_str());
    return false;
  }
  return true;
}

bool MoveJsonStoreAside(const std::string& path, std::string& movedTo, std::string& error) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32] = {};
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  const std::string base = path + ".damaged-" + stamp;
  for (int n = 1; n <= 1000; ++n) {
    std::string candidate = n == 1 ? base : fmt::format("{}-{}", base, n);
    std::error_code ec;
    // rename would silently replace an existing file, so a taken name is skipped. The stamp counts
    // whole seconds; a second damaged file within the same second gets "-2", the next "-3".
    if (fs::exists(fs::symlink_status(candidate, ec))) continue;
    fs::rename(path, candidate, ec);
    if (ec) {
      error = fmt::format("cannot move {} aside: {}", path, ec.message());
      return false;
    }
    movedTo = std::move(candidate);
    return true;
  }
  error = fmt::format("cannot move {} aside: no free name", path);
  return false;
}

}  // namespace tovel
