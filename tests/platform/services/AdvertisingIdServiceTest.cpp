// The advertising identifier: made once, kept in the data folder, answered on the main thread
// through the main-thread queue, and the answers the settings and a broken folder give.

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>

#include "platform/services/AdvertisingIdService.h"
#include "platform/services/ServiceFixture.h"

namespace tovel {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;

// Checks what the advertising identifier service answers, when and on which thread, and what it
// leaves on disk. AskAndStep sends a request, runs one frame and returns the callbacks it
// collected as Answer values, while KeptFile reads the stored text for comparison. Tests steer the
// service between requests through settings, the data folder and the kept file itself. The last
// two tests use no fixture: one covers a request with no runtime, the other the written form of an
// identifier.
struct Answer {
  // Without a value when the answer carries an error; the zero identifier, by contrast, is a
  // value.
  std::optional<std::string> id;
  bool tracking = false;
  std::string error;
  // Taken inside the callback, so a test can compare it with its own thread.
  std::thread::id thread;
};

class AdvertisingIdServiceTest : public testing::ServiceFixture {
 protected:
  // Asks and runs one frame; the answer must have come in that frame, not before.
  std::vector<Answer> AskAndStep() {
    std::vector<Answer> answers;
    // The callback writes to a local vector by reference, so it has to run before this function
    // returns; the Step below is its frame.
    EXPECT_TRUE(AdvertisingIdService::RequestAdvertisingIdentifierAsync([&answers](
                                                                            std::optional<
                                                                                std::string>
                                                                                id,
                                                                            bool tracking,
                                                                            std::string error) {
      answers.push_back({std::move(id), tracking, std::move(error), std::this_thread::get_id()});
    }));
    EXPECT_THAT(answers, IsEmpty()) << "answered inside the request";
    Step();
    return answers;
  }
  // A file that cannot be opened reads as an empty string.
  std::string KeptFile() const {
    std::ifstream in(DataFile(AdvertisingIdService::kFile));
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
};

TEST_F(AdvertisingIdServiceTest, MakesTheIdentifierOnceAndKeepsItAcrossRuns) {
  std::vector<Answer> first = AskAndStep();
  ASSERT_EQ(first.size(), 1u);
  ASSERT_TRUE(first[0].id.has_value());
  EXPECT_TRUE(AdvertisingIdService::IsIdentifier(*first[0].id)) << *first[0].id;
  // Index 14 is the first digit of the third group: eight digits, a hyphen, four digits and
  // another hyphen come before it.
  EXPECT_EQ((*first[0].id)[14], '4') << "a random (version 4) identifier";
  EXPECT_TRUE(first[0].tracking);
  EXPECT_EQ(first[0].error, "");
  EXPECT_EQ(first[0].thread, std::this_thread::get_id());
  EXPECT_EQ(KeptFile(), *first[0].id + "\n");

  std::vector<Answer> again = AskAndStep();
  ASSERT_EQ(again.size(), 1u);
  EXPECT_EQ(again[0].id, first[0].id);

  Restart();
  std::vector<Answer> nextRun = AskAndStep();
  ASSERT_EQ(nextRun.size(), 1u);
  EXPECT_EQ(nextRun[0].id, first[0].id);

  // Another data folder is another device.
  runtime().Services().dataDir = folder.Path("other");
  // The folder has to exist before the request, since the service answers with an error when its
  // folder is missing.
  std::filesystem::create_directories(folder.Path("other"));
  std::vector<Answer> other = AskAndStep();
  ASSERT_EQ(other.size(), 1u);
  ASSERT_TRUE(other[0].id.has_value());
  EXPECT_NE(other[0].id, first[0].id);
}

TEST_F(AdvertisingIdServiceTest, AKeptFileWithoutAnIdentifierIsReplaced) {
  // The last entry has the right shape but capital letters, which the kept form does not allow, so
  // it counts as junk like the other two.
  for (const char* junk : {"", "not an identifier\n", "0A1B2C3D-0000-4000-8000-000000000000\n"}) {
    SCOPED_TRACE(junk);
    // Overwrites the identifier stored by the previous round, so each round starts from junk.
    folder.Write("data/advertising-id", junk);
    ClearLog();
    std::vector<Answer> answers = AskAndStep();
    ASSERT_EQ(answers.size(), 1u);
    ASSERT_TRUE(answers[0].id.has_value());
    EXPECT_TRUE(AdvertisingIdService::IsIdentifier(*answers[0].id));
    // The new identifier must be stored as well as answered, or the next run would get another
    // one.
    EXPECT_EQ(KeptFile(), *answers[0].id + "\n");
    EXPECT_TRUE(LogHas("[AdvertisingId] " + DataFile("advertising-id") +
                       " does not hold an advertising identifier; a new one replaces it"));
  }
}

// A kept file far larger than an identifier, or a device, is not read to its end.
TEST_F(AdvertisingIdServiceTest, AKeptFileThatIsNoIdentifierFileIsNotReadAndIsReplaced) {
  const std::string path = DataFile("advertising-id");
  struct Case {
    const char* what;
    std::function<void()> make;
    const char* reason;
  };
  // The first case writes 5 << 20 = 5,242,880 bytes against a limit of 4,096. Both cases end in a
  // new identifier and differ only in the logged reason.
  const std::vector<Case> cases = {
      {"five megabytes", [&] { folder.Write("data/advertising-id", std::string(5 << 20, 'a')); },
       "larger than 4 KiB"},
      {"an endless device",
       [&] {
         // The case before leaves a file at this path, and create_symlink fails when the name is
         // taken.
         std::filesystem::remove(path);
         // Reading /dev/zero never reaches an end, so a service that read the whole file would
         // hang here instead of failing a check.
         std::filesystem::create_symlink("/dev/zero", path);
       },
       "not a regular file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.make();
    // Cleared after the file is prepared, so the line found below belongs to this request.
    ClearLog();
    std::vector<Answer> answers = AskAndStep();
    ASSERT_EQ(answers.size(), 1u);
    ASSERT_TRUE(answers[0].id.has_value());
    EXPECT_TRUE(AdvertisingIdService::IsIdentifier(*answers[0].id));
    EXPECT_TRUE(LogHas("[AdvertisingId] cannot read " + path + " (" + c.reason +
                       "); a new identifier replaces it"));
  }
}

TEST_F(AdvertisingIdServiceTest, TheSettingsChooseAnswersWithoutTrackingOrWithAnError) {
  settings.Override(AdvertisingIdService::kTrackingSetting, "false");
  std::vector<Answer> limited = AskAndStep();
  ASSERT_EQ(limited.size(), 1u);
  // With tracking off the request still succeeds: the answer holds the zero identifier and no
  // error.
  EXPECT_EQ(limited[0].id, std::optional<std::string>(AdvertisingIdService::kZeroIdentifier));
  EXPECT_FALSE(limited[0].tracking);
  EXPECT_EQ(limited[0].error, "");
  // The device keeps its own identifier for when tracking is allowed again.
  EXPECT_TRUE(AdvertisingIdService::IsIdentifier(KeptFile().substr(0, 36)));
  // The first 36 characters are 32 hex digits and four hyphens, which leaves out the closing
  // newline.
  EXPECT_NE(KeptFile().substr(0, 36), AdvertisingIdService::kZeroIdentifier);

  // The tracking override above still holds, so this answer reports both the error and no
  // tracking.
  settings.Override(AdvertisingIdService::kErrorSetting, "identifier service unavailable");
  std::vector<Answer> failed = AskAndStep();
  ASSERT_EQ(failed.size(), 1u);
  EXPECT_EQ(failed[0].id, std::nullopt);
  EXPECT_FALSE(failed[0].tracking);
  EXPECT_EQ(failed[0].error, "identifier service unavailable");
}

TEST_F(AdvertisingIdServiceTest, AFolderThatCannotKeepTheIdentifierAnswersWithAnError) {
  // An empty path means there is nowhere to store the identifier. The request is still accepted,
  // and the error arrives through the callback in the next frame.
  runtime().Services().dataDir.clear();
  std::vector<Answer> none = AskAndStep();
  ASSERT_EQ(none.size(), 1u);
  EXPECT_EQ(none[0].id, std::nullopt);
  // The tracking flag stays true beside the error, so a caller cannot take it as a sign that an
  // identifier came.
  EXPECT_TRUE(none[0].tracking);
  EXPECT_EQ(none[0].error, "there is no data folder to keep the advertising identifier in");

  // Neither level of this path has been created, and the service does not create it.
  runtime().Services().dataDir = folder.Path("missing/folder");
  std::vector<Answer> unwritable = AskAndStep();
  ASSERT_EQ(unwritable.size(), 1u);
  EXPECT_EQ(unwritable[0].id, std::nullopt);
  // Only the start is compared; what follows the colon is left open.
  EXPECT_THAT(unwritable[0].error, StartsWith("cannot keep the advertising identifier in " +
                                              folder.Path("missing/folder/advertising-id") + ": "));
}

TEST(AdvertisingIdServiceWithoutRuntimeTest, ARequestWithoutARuntimeIsRefused) {
  // The refusal depends on no runtime being alive, hence a plain TEST without the fixture, and a
  // check before the request.
  ASSERT_EQ(Runtime::Current(), nullptr);
  bool called = false;
  EXPECT_FALSE(AdvertisingIdService::RequestAdvertisingIdentifierAsync(
      [&called](std::optional<std::string>, bool, std::string) { called = true; }));
  // A refused request returns false and drops the callback, so a caller must not wait for an
  // answer.
  EXPECT_FALSE(called);
}

TEST(AdvertisingIdServiceFormTest, RecognisesTheKeptForm) {
  struct Case {
    const char* text;
    bool ok;
  };
  // The form is 36 characters of lower-case hex digits in groups of 8, 4, 4, 4 and 12. The
  // all-zero text passes, so the version digit is not checked. The rejected texts have capitals,
  // 35 characters, the right length with a hyphen moved to the end, a g among the digits, and
  // nothing at all.
  for (const Case& c : std::vector<Case>{{"0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d", true},
                                         {"00000000-0000-0000-0000-000000000000", true},
                                         {"0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D", false},
                                         {"0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4", false},
                                         {"0a1b2c3d4e5f-4a6b-8c7d-9e0f1a2b3c4d-", false},
                                         {"0a1b2c3g-4e5f-4a6b-8c7d-9e0f1a2b3c4d", false},
                                         {"", false}}) {
    EXPECT_EQ(AdvertisingIdService::IsIdentifier(c.text), c.ok) << c.text;
  }
}

}  // namespace
}  // namespace tovel
