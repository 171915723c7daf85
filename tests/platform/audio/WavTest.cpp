// WAV files: what the encoder writes, what the decoder accepts beyond that (other chunks,
// padding, the extensible header), and the message each kind of damage gives.

#include <cstdint>
#include <string>
#include <vector>

#include <gmock/gmock.h>

#include "platform/audio/Wav.h"

namespace tovel {
namespace {

using ::testing::HasSubstr;

// Builds WAV files byte by byte and checks the encoder and the decoder against them. The helpers
// stack up: integers become little-endian bytes, those become chunk bodies, and chunks are wrapped
// in a RIFF header, so a test can bend one field and leave the rest intact. One test encodes
// samples, checks the header at fixed offsets and decodes the bytes again. The other two give the
// decoder hand-built files, so they do not depend on the encoder. The helpers check nothing, which
// is what lets them write contradictory headers.
std::string U16(std::uint32_t v) {
  return {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)};
}
// The low half goes first, which keeps the whole value little-endian: 44100 (0xAC44) becomes 44 AC
// 00 00.
std::string U32(std::uint32_t v) { return U16(v & 0xFFFF) + U16(v >> 16); }

// Starts at the highest byte, at + 3, and shifts down to the lowest. The unsigned char cast keeps
// a byte of 0x80 or more from being sign-extended over the bits already read. Nothing checks
// bounds, so the caller must know that four bytes are there.
std::uint32_t ReadU32(const std::string& b, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b[at + i]);
  return v;
}
std::uint32_t ReadU16(const std::string& b, std::size_t at) {
  return static_cast<unsigned char>(b[at]) | (static_cast<unsigned char>(b[at + 1]) << 8);
}

// The size field counts the body without the pad: "LIST" with "abc" states 3 but takes 12 bytes, 8
// of header, 3 of body and 1 of padding.
std::string Chunk(const std::string& id, const std::string& body) {
  std::string out = id + U32(static_cast<std::uint32_t>(body.size())) + body;
  if (body.size() % 2) out.push_back('\0');  // the pad byte of an odd chunk
  return out;
}

// The body is 16 bytes, with no extension after it. The byte rate is worked out from blockAlign,
// so a row with a wrong blockAlign gets a byte rate to match it, not one that fits channels and
// bits.
std::string Fmt(std::uint32_t tag, std::uint32_t channels, std::uint32_t rate, std::uint32_t bits,
                std::uint32_t blockAlign) {
  return Chunk("fmt ", U16(tag) + U16(channels) + U32(rate) + U32(rate * blockAlign) +
                           U16(blockAlign) + U16(bits));
}
std::string MonoFmt() { return Fmt(1, 1, 44100, 16, 2); }

// The size covers the four bytes of the form and the chunks, but not "RIFF" or the size field
// itself. Bytes a test appends to the result are not counted.
std::string Riff(const std::string& chunks, const std::string& form = "WAVE") {
  return "RIFF" + U32(static_cast<std::uint32_t>(4 + chunks.size())) + form + chunks;
}

// Negative samples are written in two's complement: -5 is 0xFFFB and becomes FB FF.
std::string Samples(const std::vector<std::int16_t>& s) {
  std::string out;
  for (std::int16_t v : s) out += U16(static_cast<std::uint16_t>(v));
  return out;
}

TEST(WavTest, EncodedFilesHaveTheCanonicalHeaderAndDecodeToTheSameSamples) {
  // Both ends of the 16-bit range are here, where a slip in sign or clamping would show, along
  // with mono, stereo and a file of a single frame.
  const std::vector<WavData> cases = {
      {44100, 1, {0, 1, -1, 32767, -32768, 1234}},
      {22050, 2, {100, -100, 32767, -32768}},
      {8000, 1, {7}},
  };
  for (const WavData& wav : cases) {
    SCOPED_TRACE(::testing::Message() << wav.sampleRate << " Hz, " << wav.channels << " channels");
    const std::string bytes = EncodeWav(wav);
    const std::uint32_t dataBytes = static_cast<std::uint32_t>(wav.samples.size() * 2);
    // 44 is 12 bytes of RIFF header, 24 of fmt chunk and 8 of data chunk header; six mono samples
    // add 12 and make 56. A mismatch ends the test here, before the reads at fixed offsets below.
    ASSERT_EQ(bytes.size(), 44u + dataBytes);
    EXPECT_EQ(bytes.substr(0, 4), "RIFF");
    EXPECT_EQ(ReadU32(bytes, 4), 36u + dataBytes);
    EXPECT_EQ(bytes.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(ReadU32(bytes, 16), 16u);
    EXPECT_EQ(ReadU16(bytes, 20), 1u);  // integer PCM
    EXPECT_EQ(ReadU16(bytes, 22), static_cast<std::uint32_t>(wav.channels));
    EXPECT_EQ(ReadU32(bytes, 24), static_cast<std::uint32_t>(wav.sampleRate));
    // Bytes per second: 22050 Hz in stereo is 22050 * 2 * 2 = 88200.
    EXPECT_EQ(ReadU32(bytes, 28), static_cast<std::uint32_t>(wav.sampleRate * wav.channels * 2));
    EXPECT_EQ(ReadU16(bytes, 32), static_cast<std::uint32_t>(wav.channels * 2));
    EXPECT_EQ(ReadU16(bytes, 34), 16u);
    EXPECT_EQ(bytes.substr(36, 4), "data");
    EXPECT_EQ(ReadU32(bytes, 40), dataBytes);

    WavData back;
    std::string error;
    ASSERT_TRUE(DecodeWav(bytes, back, error)) << error;
    EXPECT_EQ(back.sampleRate, wav.sampleRate);
    EXPECT_EQ(back.channels, wav.channels);
    EXPECT_EQ(back.samples, wav.samples);
    // A frame is one sample for each channel, so the four stereo samples are two frames.
    EXPECT_EQ(back.Frames(), static_cast<int>(wav.samples.size()) / wav.channels);
  }
}

TEST(WavTest, OtherChunksPaddingAndTheExtensibleHeaderAreAccepted) {
  const std::vector<std::int16_t> samples = {5, -5, 300};
  // A sub-format GUID whose first two bytes say integer PCM.
  const std::string extensible =
      Chunk("fmt ", U16(0xFFFE) + U16(1) + U32(48000) + U32(96000) + U16(2) + U16(16) + U16(22) +
                        U16(16) + U32(4) + U16(1) + std::string(14, '\x01'));
  struct Case {
    const char* what;
    std::string bytes;
    int rate;
  };
  // The odd chunks only parse if the decoder steps over the pad byte, which the stated size leaves
  // out. The RIFF size of 0 only passes if the decoder goes by the bytes it was given. The
  // extensible row has its own rate, 48000, so a header read at the wrong place would show.
  const std::vector<Case> cases = {
      {"an odd LIST chunk before fmt",
       Riff(Chunk("LIST", "abc") + MonoFmt() + Chunk("data", Samples(samples))), 44100},
      {"chunks between fmt and data, and after data",
       Riff(MonoFmt() + Chunk("fact", U32(3)) + Chunk("data", Samples(samples)) +
            Chunk("cue ", "x")),
       44100},
      {"the extensible header", Riff(extensible + Chunk("data", Samples(samples))), 48000},
      {"a RIFF size that is wrong",
       "RIFF" + U32(0) + "WAVE" + MonoFmt() + Chunk("data", Samples(samples)), 44100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WavData wav;
    std::string error;
    ASSERT_TRUE(DecodeWav(c.bytes, wav, error)) << error;
    EXPECT_EQ(wav.sampleRate, c.rate);
    EXPECT_EQ(wav.channels, 1);
    EXPECT_EQ(wav.samples, samples);
  }
}

TEST(WavTest, EveryKindOfDamageIsNamed) {
  const std::string data = Chunk("data", Samples({1, 2}));
  struct Case {
    const char* what;
    std::string bytes;
    const char* error;
  };
  // Each row is meant to break one rule, and the text must come from that rule's check. So the
  // order of checks matters: the "AVI " row has no fmt chunk either, yet the form must be what is
  // named. In the last chunk rows the header is appended after Riff(), and the claim is measured
  // against the bytes really left: 1000 against 4.
  const std::vector<Case> cases = {
      {"empty", "", "not a WAV file (no RIFF header)"},
      {"another container", "RIFX" + U32(4) + "WAVE", "no RIFF header"},
      {"another RIFF form", Riff(data, "AVI "), "the RIFF form is not WAVE"},
      {"no fmt chunk", Riff(Chunk("LIST", "ab")), "no fmt chunk"},
      {"data before fmt", Riff(data + MonoFmt()), "the data chunk comes before the fmt chunk"},
      {"no data chunk", Riff(MonoFmt()), "no data chunk"},
      {"a short fmt chunk", Riff(Chunk("fmt ", std::string(12, '\0')) + data),
       "the fmt chunk is 12 bytes long; it needs at least 16"},
      {"floating-point samples", Riff(Fmt(3, 1, 44100, 32, 4) + data),
       "audio format 3 is not integer PCM"},
      {"8-bit samples", Riff(Fmt(1, 1, 44100, 8, 1) + data),
       "8 bits per sample; only 16-bit PCM is supported"},
      {"24-bit samples", Riff(Fmt(1, 1, 44100, 24, 3) + data), "24 bits per sample"},
      {"three channels", Riff(Fmt(1, 3, 44100, 16, 6) + data),
       "3 channels; only mono and stereo are supported"},
      {"a zero sample rate", Riff(Fmt(1, 1, 0, 16, 2) + data), "sample rate 0 Hz is outside"},
      {"an absurd sample rate", Riff(Fmt(1, 1, 5000000, 16, 2) + data), "sample rate 5000000 Hz"},
      {"a wrong block align", Riff(Fmt(1, 2, 44100, 16, 2) + data),
       "block align 2 does not match 2 channels"},
      {"half a frame", Riff(Fmt(1, 2, 44100, 16, 4) + Chunk("data", Samples({1, 2, 3}))),
       "the data chunk (6 bytes) is not a whole number of 4-byte frames"},
      {"no samples", Riff(MonoFmt() + Chunk("data", "")), "the data chunk holds no samples"},
      {"a chunk running past the end", Riff(MonoFmt()) + "data" + U32(1000) + Samples({1, 2}),
       "the \"data\" chunk claims 1000 bytes but only 4 remain"},
      {"a garbled chunk id", Riff(MonoFmt()) + std::string("d\x01ta", 4) + U32(99),
       "the \"d\\x01ta\" chunk claims 99 bytes"},
      {"a short extensible header", Riff(Fmt(0xFFFE, 1, 44100, 16, 2) + data),
       "the extensible fmt chunk is too short"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WavData wav;
    // A marker value: the decoder may write its output only once the whole file has proved good,
    // so this must still be there after a failure.
    wav.samples = {42};
    std::string error;
    EXPECT_FALSE(DecodeWav(c.bytes, wav, error));
    // A substring match, so a row may give just the telling part of a longer message.
    EXPECT_THAT(error, HasSubstr(c.error));
    EXPECT_EQ(wav.samples, std::vector<std::int16_t>{42}) << "a failed decode changed its output";
  }
}

}  // namespace
}  // namespace tovel
