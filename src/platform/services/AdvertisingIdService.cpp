/*
 * Answers requests for an advertising identifier through the main-thread queue. The request copies
 * the settings and the data folder into a posted job; the job reads the kept file, or makes and
 * writes a new identifier, and then calls back. IsIdentifier decides whether the file's text can
 * be used again.
 */
#include "platform/services/AdvertisingIdService.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <system_error>
#include <utility>

#include <fmt/format.h>

#include "platform/assets/JsonFile.h"
#include "platform/assets/Settings.h"
#include "platform/core/Log.h"
#include "platform/core/Runtime.h"

namespace tovel {

namespace {

// A version 4 (random) identifier.
std::string MakeIdentifier() {
  std::random_device device;
  std::uint8_t bytes[16];
  // Each draw supplies 32 bits, split into four bytes from the lowest up, so four draws fill the
  // array.
  for (int i = 0; i < 16; i += 4) {
    std::uint32_t word = device();
    for (int j = 0; j < 4; ++j) bytes[i + j] = static_cast<std::uint8_t>(word >> (8 * j));
  }
  // The high half of byte 6 becomes the version digit 4: 0xab turns into 0x4b.
  bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0f) | 0x40);
  // The top two bits of byte 8 become binary 10, the variant mark, so its first digit is 8, 9, a
  // or b: 0xff turns into 0xbf.
  bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3f) | 0x80);
  std::string text;
  for (int i = 0; i < 16; ++i) {
    // Two digits a byte put these dashes at text positions 8, 13, 18 and 23, where IsIdentifier
    // expects them.
    if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
    text += fmt::format("{:02x}", bytes[i]);
  }
  return text;
}

std::string Trimmed(const std::string& text) {
  const char* space = " \t\r\n";
  std::size_t first = text.find_first_not_of(space);
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(space) - first + 1);
}

// The kept identifier, made and written the first time. Empty with `error` when it cannot be
// kept.
std::string KeptIdentifier(const std::string& folder, std::string& error) {
  if (folder.empty()) {
    error = "there is no data folder to keep the advertising identifier in";
    return {};
  }
  std::string path = folder + "/" + AdvertisingIdService::kFile;
  std::error_code ec;
  // The error_code overload does not throw; a failed check counts as no file, and the write below
  // then reports any trouble.
  if (std::filesystem::exists(path, ec)) {
    // The identifier and a line end; anything much longer (or a device, or a folder) is not
    // what was kept.
    constexpr std::size_t kMostBytes = 4096;
    std::string text;
    std::string reason;
    if (ReadWholeFile(path, kMostBytes, text, reason)) {
      std::string kept = Trimmed(text);
      if (AdvertisingIdService::IsIdentifier(kept)) return kept;
      Log::Format(
          "[AdvertisingId] {} does not hold an advertising identifier; a new one replaces it",
          path);
    } else {
      Log::Format("[AdvertisingId] cannot read {} ({}); a new identifier replaces it", path,
                  reason);
    }
  }
  std::string made = MakeIdentifier();
  // Cleared so that an older failure's code cannot appear in the message below.
  errno = 0;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (out) {
    out << made << '\n';
    // Pushes the buffered text out now, so a write failure shows in the stream state before the
    // identifier is returned as kept.
    out.flush();
  }
  if (!out) {
    error = fmt::format("cannot keep the advertising identifier in {}: {}", path,
                        errno != 0 ? std::strerror(errno) : "write failed");
    return {};
  }
  return made;
}

}  // namespace

bool AdvertisingIdService::IsIdentifier(std::string_view text) {
  if (text.size() != 36) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    // Uppercase digits are refused, while the version and variant digits are not checked.
    if (dash ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

bool AdvertisingIdService::RequestAdvertisingIdentifierAsync(Callback callback) {
  Runtime* runtime = Runtime::Current();
  if (!runtime) return false;
  const Settings* settings = runtime->Services().settings;
  bool tracking = settings ? settings->GetBool(kTrackingSetting, true) : true;
  std::string platformError = settings ? settings->GetString(kErrorSetting, "") : std::string();
  std::string folder = runtime->Services().dataDir;
  // Everything is captured by value, so the answer follows the settings as they were at the
  // request, even if they change before delivery.
  runtime->GetQueue().Post([callback = std::move(callback), tracking,
                            platformError = std::move(platformError), folder = std::move(folder)] {
    if (!callback) return;
    if (!platformError.empty()) {
      callback(std::nullopt, tracking, platformError);
      return;
    }
    std::string error;
    std::string identifier = KeptIdentifier(folder, error);
    if (identifier.empty()) {
      callback(std::nullopt, tracking, error);
    } else {
      // With tracking off the real identifier is still made and kept, so turning tracking on later
      // returns that same one.
      callback(tracking ? identifier : std::string(kZeroIdentifier), tracking, std::string());
    }
  });
  return true;
}

}  // namespace tovel
