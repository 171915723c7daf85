// Clips load from WAV files through the content loader: name, rate, channels and length in
// sample frames, one shared instance per file, and an error naming the file for a bad one.

#include <memory>
#include <string>

#include <gmock/gmock.h>

#include "platform/assets/Assets.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioTypes.h"
#include "platform/audio/Wav.h"
#include "support/TempFolder.h"

namespace tovel {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

// The loading tests write their own files into a temporary content folder and register the audio
// kinds before the first Load, so asset paths are relative to that root. Values passed to
// EncodeWav must come back through the clip's accessors.
TEST(AudioClipTest, WavFilesLoadAsSharedClips) {
  testing::TempFolder folder;
  folder.Write("content/sounds/beep.wav", EncodeWav({22050, 1, {0, 100, -100, 50, 0}}));
  // Six interleaved values over two channels make three frames, which is the length expected
  // below.
  folder.Write("content/sounds/wide.stereo.wav", EncodeWav({48000, 2, {1, 2, 3, 4, 5, 6}}));
  Assets assets(folder.Path("content"));
  RegisterAudioAssetKinds(assets);

  std::string error;
  std::shared_ptr<const AudioClip> beep = assets.Load<AudioClip>("sounds/beep.wav", error);
  ASSERT_NE(beep, nullptr) << error;
  EXPECT_EQ(beep->Name(), "beep");
  EXPECT_EQ(beep->SampleRate(), 22050);
  EXPECT_EQ(beep->Channels(), 1);
  EXPECT_EQ(beep->LengthSamples(), 5);
  EXPECT_DOUBLE_EQ(beep->LengthSeconds(), 5.0 / 22050.0);
  EXPECT_EQ(beep->Samples(), (std::vector<std::int16_t>{0, 100, -100, 50, 0}));
  // This compares pointers, so a second clip with equal samples would fail. The first one is still
  // held here.
  EXPECT_EQ(assets.Load<AudioClip>("sounds/beep.wav", error), beep);

  std::shared_ptr<const AudioClip> wide = assets.Load<AudioClip>("sounds/wide.stereo.wav", error);
  ASSERT_NE(wide, nullptr) << error;
  EXPECT_EQ(wide->Name(), "wide.stereo");
  EXPECT_EQ(wide->Channels(), 2);
  EXPECT_EQ(wide->LengthSamples(), 3) << "the length counts frames, not samples";
}

TEST(AudioClipTest, AMalformedFileIsAnErrorNamingItsPathAndTheFault) {
  testing::TempFolder folder;
  std::string bytes = EncodeWav({44100, 1, {1, 2, 3}});
  // The field is little-endian, so replacing its low byte turns 16 into 8 and leaves the rest of
  // the file as encoded.
  bytes[34] = 8;  // bits per sample
  folder.Write("content/sounds/bad.wav", bytes);
  folder.Write("content/sounds/text.wav", "hello, not a sound");
  Assets assets(folder.Path("content"));
  RegisterAudioAssetKinds(assets);

  std::string error;
  EXPECT_EQ(assets.Load<AudioClip>("sounds/bad.wav", error), nullptr);
  EXPECT_EQ(error, "sounds/bad.wav: 8 bits per sample; only 16-bit PCM is supported");
  EXPECT_EQ(assets.Load<AudioClip>("sounds/text.wav", error), nullptr);
  EXPECT_THAT(error, StartsWith("sounds/text.wav: "));
  EXPECT_THAT(error, HasSubstr("not a WAV file"));
}

// Only the last extension goes, so "c.d.wav" gives "c.d". Dots in folder names do not count, and a
// dot that opens the file name starts no extension, so ".hidden" stays whole.
TEST(AudioClipTest, TheNameIsTheFileNameWithoutFoldersAndExtension) {
  const std::pair<const char*, const char*> cases[] = {
      {"sounds/select.wav", "select"},
      {"/abs/path/pair-move.wav", "pair-move"},
      {"tap.wav", "tap"},
      {"sounds/noext", "noext"},
      {"sounds/.hidden", ".hidden"},
      {"a.b/c.d.wav", "c.d"},
  };
  for (const auto& [path, name] : cases) EXPECT_EQ(AudioClip::NameFromPath(path), name) << path;
}

}  // namespace
}  // namespace tovel
