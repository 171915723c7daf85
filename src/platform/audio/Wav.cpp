/*
 * Turns WAV bytes into interleaved 16-bit samples and back. DecodeWav walks the chunks, has
 * ReadFormat check the fmt chunk before it accepts a data chunk, and assigns the caller's output
 * only after the last check, so a failed decode leaves it untouched. The byte helpers build values
 * by shifting, so neither direction depends on the host's byte order or alignment.
 */
#include "platform/audio/Wav.h"

#include <climits>
#include <cstddef>

#include <fmt/format.h>

namespace tovel {

namespace {

constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;

// The caller must already know that at + 1 lies inside b. Going through unsigned char keeps bytes
// of 0x80 and above from sign-extending over the other half: bytes 34 F2 read as 0xF234.
std::uint16_t U16(std::string_view b, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) |
                                    (static_cast<unsigned char>(b[at + 1]) << 8));
}

std::uint32_t U32(std::string_view b, std::size_t at) {
  return static_cast<std::uint32_t>(U16(b, at)) |
         (static_cast<std::uint32_t>(U16(b, at + 2)) << 16);
}

void PutU16(std::string& out, std::uint32_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>((v >> 8) & 0xFF));
}

void PutU32(std::string& out, std::uint32_t v) {
  PutU16(out, v & 0xFFFF);
  PutU16(out, v >> 16);
}

// Chunk ids are four bytes of anything in a damaged file; show them readably.
std::string ShowId(std::string_view id) {
  std::string shown = "\"";
  for (char c : id) {
    const auto u = static_cast<unsigned char>(c);
    // Quotes and backslashes go out in hex too, so an id cannot be mistaken for its own quoting or
    // escapes.
    if (u >= 0x20 && u < 0x7F && c != '"' && c != '\\') {
      shown.push_back(c);
    } else {
      shown += fmt::format("\\x{:02x}", u);
    }
  }
  return shown + "\"";
}

struct Format {
  std::uint16_t tag = 0;
  std::uint16_t channels = 0;
  std::uint32_t sampleRate = 0;
  std::uint16_t blockAlign = 0;
  std::uint16_t bitsPerSample = 0;
};

bool ReadFormat(std::string_view chunk, Format& f, std::string& error) {
  if (chunk.size() < 16) {
    error = fmt::format("the fmt chunk is {} bytes long; it needs at least 16", chunk.size());
    return false;
  }
  f.tag = U16(chunk, 0);
  f.channels = U16(chunk, 2);
  f.sampleRate = U32(chunk, 4);
  // The average byte rate at offset 8 is passed over without a check.
  f.blockAlign = U16(chunk, 12);
  f.bitsPerSample = U16(chunk, 14);
  if (f.tag == kFormatExtensible) {
    // The real format is the first two bytes of the sub-format GUID.
    if (chunk.size() < 40) {
      error = "the extensible fmt chunk is too short to name its sub-format";
      return false;
    }
    f.tag = U16(chunk, 24);
  }
  if (f.tag != kFormatPcm) {
    error = fmt::format("audio format {} is not integer PCM (only 16-bit PCM is supported)", f.tag);
    return false;
  }
  if (f.bitsPerSample != 16) {
    error = fmt::format("{} bits per sample; only 16-bit PCM is supported", f.bitsPerSample);
    return false;
  }
  if (f.channels != 1 && f.channels != 2) {
    error = fmt::format("{} channels; only mono and stereo are supported", f.channels);
    return false;
  }
  if (f.sampleRate < static_cast<std::uint32_t>(kMinWavSampleRate) ||
      f.sampleRate > static_cast<std::uint32_t>(kMaxWavSampleRate)) {
    error = fmt::format("sample rate {} Hz is outside {} to {} Hz", f.sampleRate, kMinWavSampleRate,
                        kMaxWavSampleRate);
    return false;
  }
  // Past this point blockAlign is 2 for mono or 4 for stereo, never zero, which DecodeWav relies
  // on when it divides by it.
  if (f.blockAlign != f.channels * 2) {
    error = fmt::format("block align {} does not match {} channels of 16 bits", f.blockAlign,
                        f.channels);
    return false;
  }
  return true;
}

}  // namespace

bool DecodeWav(std::string_view bytes, WavData& out, std::string& error) {
  if (bytes.size() < 12 || bytes.substr(0, 4) != "RIFF") {
    error = "not a WAV file (no RIFF header)";
    return false;
  }
  if (bytes.substr(8, 4) != "WAVE") {
    error = "not a WAV file (the RIFF form is not WAVE)";
    return false;
  }
  // The RIFF size is often wrong in files written by streaming tools, so the chunks are walked
  // up to the real end of the bytes instead.
  Format format;
  bool haveFormat = false;
  std::string_view data;
  bool haveData = false;
  std::size_t at = 12;
  // A tail too short for an 8-byte chunk header ends the walk without an error.
  while (at + 8 <= bytes.size()) {
    const std::string_view id = bytes.substr(at, 4);
    const std::uint32_t size = U32(bytes, at + 4);
    const std::size_t body = at + 8;
    // The loop condition guarantees body <= bytes.size(), so the subtraction cannot wrap.
    // Comparing with what remains also avoids adding an untrusted size to an offset.
    if (size > bytes.size() - body) {
      error = fmt::format("the {} chunk claims {} bytes but only {} remain", ShowId(id), size,
                          bytes.size() - body);
      return false;
    }
    const std::string_view chunk = bytes.substr(body, size);
    if (id == "fmt ") {
      // If several fmt chunks come before the data, the last one wins.
      if (!ReadFormat(chunk, format, error)) return false;
      haveFormat = true;
    } else if (id == "data") {
      if (!haveFormat) {
        error = "the data chunk comes before the fmt chunk";
        return false;
      }
      data = chunk;
      haveData = true;
      // The first data chunk ends the walk, so whatever follows it is neither read nor checked.
      break;
    }
    // A 5-byte body at offset 20 puts the next header at 26. If the file ends without the pad
    // byte, this lands one past the end and the loop condition stops the walk.
    at = body + size + (size & 1u);  // chunks are padded to an even length
  }
  if (!haveFormat) {
    error = "no fmt chunk";
    return false;
  }
  if (!haveData) {
    error = "no data chunk";
    return false;
  }
  // Ten bytes of stereo, at 4 bytes a frame, leave 2 over and are refused.
  if (data.size() % format.blockAlign != 0) {
    error = fmt::format("the data chunk ({} bytes) is not a whole number of {}-byte frames",
                        data.size(), format.blockAlign);
    return false;
  }
  if (data.empty()) {
    error = "the data chunk holds no samples";
    return false;
  }
  if (data.size() / format.blockAlign > static_cast<std::size_t>(INT_MAX)) {
    error = "the data chunk is too long";
    return false;
  }
  WavData result;
  result.sampleRate = static_cast<int>(format.sampleRate);
  result.channels = format.channels;
  result.samples.resize(data.size() / 2);
  for (std::size_t i = 0; i < result.samples.size(); ++i) {
    // The cast restores the sign: 0xFFFF becomes -1.
    result.samples[i] = static_cast<std::int16_t>(U16(data, i * 2));
  }
  out = std::move(result);
  return true;
}

std::string EncodeWav(const WavData& data) {
  const std::uint32_t dataBytes = static_cast<std::uint32_t>(data.samples.size() * 2);
  const std::uint32_t blockAlign = static_cast<std::uint32_t>(data.channels) * 2;
  std::string out;
  out.reserve(44 + dataBytes);
  out += "RIFF";
  // The RIFF size leaves out its own 8-byte header: 4 for WAVE, 24 for the fmt chunk and 8 for the
  // data header make 36. Two mono samples give 40 here and a 48-byte file.
  PutU32(out, 36 + dataBytes);
  out += "WAVE";
  out += "fmt ";
  PutU32(out, 16);
  PutU16(out, kFormatPcm);
  PutU16(out, static_cast<std::uint32_t>(data.channels));
  PutU32(out, static_cast<std::uint32_t>(data.sampleRate));
  PutU32(out, static_cast<std::uint32_t>(data.sampleRate) * blockAlign);
  PutU16(out, blockAlign);
  PutU16(out, 16);
  out += "data";
  PutU32(out, dataBytes);
  // Samples are two bytes each, so the data length is even and needs no pad byte.
  for (std::int16_t s : data.samples) PutU16(out, static_cast<std::uint16_t>(s));
  return out;
}

}  // namespace tovel
