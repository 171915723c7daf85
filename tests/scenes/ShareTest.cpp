// Sharing a screenshot from a screen controller, on a bare runtime with a capture that writes
// only when the test says so and a share sheet that records what it was handed: what the intent
// holds, that an old picture never goes out, and that a capture that never comes shares nothing.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "level/GameValue.h"
#include "platform/core/Object.h"
#include "platform/core/Runtime.h"
#include "platform/core/ScreenCapture.h"
#include "platform/core/World.h"
#include "platform/services/ShareBridge.h"
#include "scenes/MenuController.h"
#include "support/Harness.h"
#include "support/TempFolder.h"

namespace tovel::testing {
namespace {

namespace fs = std::filesystem;

// The file is read in binary, so the bytes come back unchanged. A path that can't be opened gives
// an empty string, not an error: an empty imageContent may mean that no file was there.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Writes a capture only when Deliver is called, as the frame's end would.
struct HeldCapture : ScreenCapture {
  // It keeps requests and pictures apart, so a test chooses how many frames pass between the two.
  // dir has to be set before Deliver is called; the fixture points it at the runtime's data
  // folder.
  std::string dir;
  // Every requested name stays here in order, so its size counts the captures asked for across a
  // whole test.
  std::vector<std::string> asked;
  void CaptureScreenshot(const std::string& relativeName) override {
    asked.push_back(relativeName);
  }
  // Writes under the last name asked for, so at least one request has to come first: back() on an
  // empty vector is undefined. The temporary stream closes at the end of the statement, so the
  // whole file is on disk before the next Step.
  void Deliver(const std::string& content) {
    std::ofstream(dir + "/" + asked.back(), std::ios::binary) << content;
  }
};

// One opening of the chooser. The content is kept beside the intent because a later share deletes
// the file at the same path.
struct Shared {
  ShareIntent intent;
  std::string title;
  std::string imageContent;  // the file the stream names, read when the sheet opened
};

struct RecordingShareSheet : ShareBridge {
  std::vector<Shared> shared;
  void StartChooser(const ShareIntent& intent, const std::string& title) override {
    const std::string prefix = "file://";
    const std::string path =
        intent.stream.rfind(prefix, 0) == 0 ? intent.stream.substr(prefix.size()) : std::string();
    shared.push_back({intent, title, path.empty() ? std::string() : ReadAll(path)});
  }
  std::string PluginImagePath() const override { return plugin; }
  std::string plugin;
};

// Puts the two fakes and a temporary data folder into the runtime's services, so the controller
// under test finds them where it looks for the real ones.
class Share : public RuntimeTest {
 protected:
  Share() {
    capture.dir = folder.Path();
    sheet.plugin = folder.Path("plugin.png");
    RuntimeServices& services = runtime().Services();
    services.dataDir = folder.Path();
    services.capture = &capture;
    services.share = &sheet;
  }
  // The fakes are members of this class and are destroyed before the RuntimeTest base, so the
  // services must let go of their addresses while the fakes still exist.
  void TearDown() override {
    RuntimeServices& services = runtime().Services();
    services.capture = nullptr;
    services.share = nullptr;
    RuntimeTest::TearDown();
  }
  MenuController& Controller(const std::string& name = "Menu") {
    Object& object = Make(name);
    auto& menu = static_cast<MenuController&>(
        world().AttachComponent(object, std::make_unique<MenuController>()));
    // One frame runs with the new component in the world before a test calls it.
    Step();
    return menu;
  }
  std::string Screenshot() const { return folder.Path() + "/Tovel.png"; }

  TempFolder folder;
  HeldCapture capture;
  RecordingShareSheet sheet;
};

TEST_F(Share, TheShareButtonSendsTheNewScreenshotWithTheShareMessageAndAnEmptyTitle) {
  MenuController& menu = Controller();
  menu.ShareScreenshoot();
  ASSERT_EQ(capture.asked, std::vector<std::string>{"Tovel.png"});
  // Ten frames without a picture: the routine has to wait for the file, not for a fixed number of
  // frames.
  Step(10);
  EXPECT_TRUE(sheet.shared.empty()) << "nothing goes out before the picture is there";

  capture.Deliver("first picture");
  Step(4);  // 0.05 s between looks: at most three frames
  ASSERT_EQ(sheet.shared.size(), 1u);
  const Shared& shared = sheet.shared[0];
  EXPECT_EQ(shared.intent.action, "android.intent.action.SEND");
  EXPECT_EQ(shared.intent.stream, "file://" + Screenshot());
  EXPECT_EQ(shared.intent.type, "image/png");
  EXPECT_EQ(shared.intent.text, GameValue::shareMessage);
  EXPECT_EQ(shared.title, "");
  EXPECT_EQ(shared.imageContent, "first picture");
  // A second of frames with the picture still on disk. A routine that went on looking would find
  // it again and share it twice.
  Step(60);
  EXPECT_EQ(sheet.shared.size(), 1u) << "the routine ends once it has shared";
}

TEST_F(Share, ASecondShareDeletesTheFirstPictureAndSendsOnlyTheNewOne) {
  MenuController& menu = Controller();
  menu.ShareScreenshotWithText("look at this");
  capture.Deliver("first picture");
  Step(4);
  ASSERT_EQ(sheet.shared.size(), 1u);

  // The path is the same for both shares, so the old file has to go first; otherwise the first
  // look would find "first picture" and send it with the new text.
  menu.ShareScreenshotWithText("and this");
  EXPECT_FALSE(fs::exists(Screenshot())) << "deleted before the capture is asked for";
  EXPECT_EQ(capture.asked.size(), 2u);
  Step(10);
  EXPECT_EQ(sheet.shared.size(), 1u) << "the old picture is not shared again";
  capture.Deliver("second picture");
  Step(4);
  ASSERT_EQ(sheet.shared.size(), 2u);
  EXPECT_EQ(sheet.shared[1].imageContent, "second picture");
  EXPECT_EQ(sheet.shared[1].intent.text, "and this");
  EXPECT_EQ(sheet.shared[1].intent.stream, "file://" + Screenshot());
}

// Both controllers wait for the same file name, so one delivery would satisfy both. With one of
// them destroyed, the count of one share shows that its wait ended with it.
TEST_F(Share, ACaptureThatNeverComesKeepsPollingUntilItsControllerGoes) {
  MenuController& staying = Controller("Staying");
  MenuController& leaving = Controller("Leaving");
  staying.ShareScreenshoot();
  leaving.ShareScreenshoot();
  Step(1200);  // 20 s: no limit on the wait
  EXPECT_TRUE(sheet.shared.empty());

  world().Destroy(leaving.GetObject());
  // The destroyed controller gets a frame to go before there is a picture to find.
  Step();
  capture.Deliver("late picture");
  Step(10);
  ASSERT_EQ(sheet.shared.size(), 1u) << "only the controller still alive shares";
  EXPECT_EQ(sheet.shared[0].imageContent, "late picture");
}

TEST_F(Share, WithoutACaptureOrADataFolderNothingIsAskedOrShared) {
  struct Case {
    const char* name;
    bool capture;
    bool dataDir;
  };
  for (const Case& c : {Case{"no capture", false, true}, Case{"no data folder", true, false}}) {
    SCOPED_TRACE(c.name);
    RuntimeServices& services = runtime().Services();
    // A copy, since the case may clear the service's own string; it is put back at the end of the
    // pass for the next case.
    const std::string dataDir = services.dataDir;
    services.capture = c.capture ? &capture : nullptr;
    if (!c.dataDir) services.dataDir.clear();
    capture.asked.clear();
    ClearLog();
    Controller().ShareScreenshoot();
    Step(10);
    EXPECT_TRUE(capture.asked.empty());
    EXPECT_TRUE(sheet.shared.empty());
    EXPECT_TRUE(LogHas("ShareScreenshotWithText: this run has no data folder or screen capture"));
    services.capture = &capture;
    services.dataDir = dataDir;
  }
}

TEST_F(Share, TheShareDialogWritesItsImageToThePluginsPathOrSendsTheTextAlone) {
  MenuController& menu = Controller();
  // Four bytes a pixel: 2 x 1 x 4 = 8, one opaque red pixel and one opaque blue.
  ShareImage image{2, 1, {255, 0, 0, 255, 0, 0, 255, 255}};
  menu.OpenShareDialog("Share Tovel", "with a picture", &image);
  menu.OpenShareDialog("Share Tovel", "no picture", nullptr);
  // A 2 x 2 image needs 16 bytes and this has 3, so it must be turned down before anything is
  // encoded, while its text still goes out.
  ShareImage broken{2, 2, {1, 2, 3}};
  menu.OpenShareDialog("Share Tovel", "a broken picture", &broken);
  ASSERT_EQ(sheet.shared.size(), 3u);
  EXPECT_EQ(sheet.shared[0].intent.stream, "file://" + sheet.plugin);
  EXPECT_EQ(sheet.shared[0].intent.type, "image/png");
  // A PNG file starts with the byte 0x89 and then the letters "PNG", hence the offset of 1. The
  // content was read as the sheet opened, so the file was complete by then.
  EXPECT_EQ(sheet.shared[0].imageContent.substr(1, 3), "PNG");
  EXPECT_EQ(sheet.shared[0].title, "Share Tovel");
  for (int i : {1, 2}) {
    EXPECT_EQ(sheet.shared[i].intent.stream, "");
    EXPECT_EQ(sheet.shared[i].intent.type, "text/plain");
  }
  EXPECT_EQ(sheet.shared[2].intent.text, "a broken picture");
  EXPECT_TRUE(LogContains("OpenShareDialog: the image is 2 x 2 with 3 bytes"));
}

}  // namespace
}  // namespace tovel::testing
