// The content loader: paths from outside stay inside the content folder, each asset is loaded
// once and shared, and every failure names the asset's path.

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gmock/gmock.h>

#include "platform/assets/Assets.h"
#include "platform/assets/TextAsset.h"
#include "support/TempFolder.h"

namespace tovel {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

// content/ sits inside the scratch folder, next to a file that must stay out of reach.
class AssetsTest : public ::testing::Test {
 protected:
  // secret.txt is a real file one level above content/, and the folder a is real too, so
  // a/../../secret.txt would open it if the path reached the disk. A refusal below thus cannot be
  // mistaken for a file that is not there.
  AssetsTest() {
    folder.Write("secret.txt", "outside");
    folder.Write("content/readme.txt", "hello");
    folder.Write("content/notes/a.txt", "note a");
    folder.Write("content/notes/..hidden.txt", "dots in a name");
    folder.Write("content/notes/a..b.txt", "dots inside a name");
    folder.Write("content/a/b", "nested");
  }
  std::string Root() const { return folder.Path("content"); }

  testing::TempFolder folder;
};

struct PathCase {
  std::string path;
  const char* error;  // empty when the path is fine
};

TEST_F(AssetsTest, PathsAreConfinedToTheContentFolder) {
  Assets assets(Root());
  // The case with a null passes its length, 15: 10 for readme.txt, 1 for the null and 4 for .png.
  // Without the length the string would end at the null and become the allowed readme.txt.
  const std::vector<PathCase> cases = {
      {"readme.txt", ""},
      {"notes/a.txt", ""},
      {"notes/..hidden.txt", ""},
      {"notes/a..b.txt", ""},
      {"../secret.txt", "uses \"..\""},
      {"a/../../secret.txt", "uses \"..\""},
      {"notes/..", "uses \"..\""},
      {"..", "uses \"..\""},
      {"/etc/passwd", "is absolute"},
      {folder.Path("secret.txt"), "is absolute"},
      {"a\\b", "uses '\\'"},
      {"..\\secret.txt", "uses '\\'"},
      {"", "an empty asset path"},
      {"notes//a.txt", "empty or \".\" segment"},
      {"./readme.txt", "empty or \".\" segment"},
      {"notes/", "empty or \".\" segment"},
      {"C:/secret.txt", "drive or scheme"},
      {std::string("readme.txt\0.png", 15), "control character"},
      {"notes/a.txt\n", "control character"},
  };
  for (const PathCase& c : cases) {
    SCOPED_TRACE(c.path);
    std::string checkError;
    // CheckPath is given the path alone and no content folder; comparing the two error texts below
    // shows that Load hands on the same verdict.
    bool allowed = Assets::CheckPath(c.path, checkError);
    std::string error;
    auto asset = assets.Load(c.path, TextAsset::kAssetType, error);
    if (*c.error == '\0') {
      EXPECT_TRUE(allowed) << checkError;
      ASSERT_NE(asset, nullptr) << error;
      EXPECT_EQ(asset->GetPath(), c.path);
    } else {
      EXPECT_FALSE(allowed);
      EXPECT_EQ(asset, nullptr);
      EXPECT_THAT(error, HasSubstr(c.error));
      EXPECT_EQ(error, checkError);
    }
  }
}

TEST_F(AssetsTest, ASecondLoadSharesTheFirstInstance) {
  Assets assets(Root() + "/");  // a trailing slash on the root changes nothing
  std::string error;
  auto first = assets.Load("notes/a.txt", TextAsset::kAssetType, error);
  ASSERT_NE(first, nullptr) << error;
  // Changes on disk do not reach an asset that is already shared.
  folder.Write("content/notes/a.txt", "changed");
  auto second = assets.Load("notes/a.txt", TextAsset::kAssetType, error);
  EXPECT_EQ(second, first);
  auto other = assets.Load("readme.txt", TextAsset::kAssetType, error);
  ASSERT_NE(other, nullptr) << error;
  EXPECT_NE(other, first);

  // The typed Load needs no kind argument, and finds the same shared asset as the calls that name
  // TextAsset::kAssetType.
  auto text = assets.Load<TextAsset>("notes/a.txt", error);
  EXPECT_EQ(text, first);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->Text(), "note a");
  EXPECT_EQ(text->GetPath(), "notes/a.txt");
  EXPECT_EQ(assets.Root(), Root());
}

TEST_F(AssetsTest, FailuresNameTheAssetPath) {
  // The empty second argument leaves out the built content folder; otherwise the message for an
  // absent asset would name two folders.
  Assets assets(Root(), "");
  struct Failure {
    const char* path;
    const char* kind;
    std::string error;
  };
  const std::vector<Failure> cases = {
      {"levels/none.json", TextAsset::kAssetType,
       "levels/none.json: no such asset in " + Root() + "/"},
      {"notes", TextAsset::kAssetType, "notes: is a folder, not an asset"},
      {"readme.txt", "Mesh", "readme.txt: no loader for assets of kind \"Mesh\""},
  };
  for (const Failure& c : cases) {
    SCOPED_TRACE(c.path);
    std::string error;
    EXPECT_EQ(assets.Load(c.path, c.kind, error), nullptr);
    EXPECT_EQ(error, c.error);
  }
}

// A kind whose loader counts its calls and fails while told to.
struct Clip : Asset {
  static constexpr const char* kAssetType = "Clip";
  // Keeps the path the loader was handed, so a test can tell that it is the full path on disk and
  // not the asset path.
  explicit Clip(std::string from) : fullPath(std::move(from)) {}
  std::string fullPath;
};

TEST_F(AssetsTest, RegisteredKindsLoadOnceAndFailuresAreNotKept) {
  Assets assets(Root());
  int calls = 0;
  bool fail = true;
  // The loader holds calls and fail by reference, so switching fail between loads changes what the
  // next one does. Its error is the bare reason; Load puts the asset path in front, giving "a/b:
  // not a clip".
  assets.RegisterKind(
      Clip::kAssetType,
      [&](const std::string& fullPath, std::string& error) -> std::shared_ptr<Asset> {
        ++calls;
        if (fail) {
          error = "not a clip";
          return nullptr;
        }
        return std::make_shared<Clip>(fullPath);
      });
  EXPECT_TRUE(assets.HasKind("Clip"));
  EXPECT_TRUE(assets.HasKind(TextAsset::kAssetType));
  EXPECT_FALSE(assets.HasKind("Mesh"));

  std::string error;
  EXPECT_EQ(assets.Load("a/b", "Clip", error), nullptr);
  EXPECT_EQ(error, "a/b: not a clip");
  fail = false;
  // The earlier failure left nothing behind to share, so this asks the loader again and succeeds.
  auto clip = assets.Load<Clip>("a/b", error);
  ASSERT_NE(clip, nullptr) << error;
  EXPECT_EQ(clip->fullPath, Root() + "/a/b");
  EXPECT_EQ(clip->GetPath(), "a/b");
  EXPECT_EQ(assets.Load<Clip>("a/b", error), clip);
  EXPECT_EQ(calls, 2);  // the failure, then one load shared by both successes

  // The same file as another kind is a different asset.
  auto text = assets.Load<TextAsset>("a/b", error);
  ASSERT_NE(text, nullptr) << error;
  EXPECT_EQ(text->Text(), "nested");
}

TEST_F(AssetsTest, ALoaderThatMakesTheWrongTypeIsCaught) {
  Assets assets(Root());
  assets.RegisterKind(Clip::kAssetType,
                      [](const std::string&, std::string&) -> std::shared_ptr<Asset> {
                        // A TextAsset under the kind Clip: handing it out as a Clip would let the
                        // caller read a fullPath that is not there, so Load<Clip> has to check the
                        // type.
                        return std::make_shared<TextAsset>("not a clip");
                      });
  std::string error;
  EXPECT_EQ(assets.Load<Clip>("readme.txt", error), nullptr);
  EXPECT_EQ(error, "readme.txt: the Clip loader made an asset of another type");

  // Registering the kind again replaces its loader. This one gives null and sets no error, so Load
  // supplies the reason itself. A path not loaded before makes sure the new loader is asked.
  assets.RegisterKind(Clip::kAssetType,
                      [](const std::string&, std::string&) { return std::shared_ptr<Asset>(); });
  EXPECT_EQ(assets.Load<Clip>("notes/a.txt", error), nullptr);
  EXPECT_EQ(error, "notes/a.txt: the loader gave no asset");
}

TEST_F(AssetsTest, TheBuiltContentFolderIsLookedInAfterTheContentFolder) {
  folder.Write("built/ui/made.txt", "built");
  folder.Write("built/readme.txt", "shadowed by content/");
  folder.Write("built/inner/x.txt", "x");
  Assets assets(Root(), folder.Path("built") + "/");
  EXPECT_EQ(assets.BuiltRoot(), folder.Path("built"));
  struct Case {
    std::string path;
    std::string text;   // what loads, or
    std::string error;  // why nothing does
  };
  // readme.txt is in both folders and the one from content/ wins. inner is a real folder under
  // built/, so inner/../../secret.txt would reach the outside file from there if it were not
  // refused.
  const std::vector<Case> cases = {
      {"readme.txt", "hello", ""},
      {"ui/made.txt", "built", ""},
      {"inner/x.txt", "x", ""},
      {"none.txt", "",
       "none.txt: no such asset in " + Root() + "/ or " + folder.Path("built") + "/"},
      {"../secret.txt", "", "uses \"..\""},
      {"inner/../../secret.txt", "", "uses \"..\""},
      {"ui", "", "ui: is a folder, not an asset"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::string error;
    auto asset = assets.Load<TextAsset>(c.path, error);
    if (c.error.empty()) {
      ASSERT_NE(asset, nullptr) << error;
      EXPECT_EQ(asset->Text(), c.text);
      EXPECT_EQ(asset->GetPath(), c.path);
    } else {
      EXPECT_EQ(asset, nullptr);
      EXPECT_THAT(error, HasSubstr(c.error));
    }
  }
}

// Sets an environment variable for one scope, then puts back what was there.
class ScopedEnv {
 public:
  // A null value removes the variable for the scope. The old value is copied into a string first,
  // since setenv and unsetenv may invalidate the pointer getenv gave.
  ScopedEnv(const char* name, const char* value) : _name(name) {
    if (const char* old = std::getenv(name)) _old = old;
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~ScopedEnv() {
    if (_old)
      setenv(_name, _old->c_str(), 1);
    else
      unsetenv(_name);
  }

 private:
  const char* _name;
  // Without a value when the variable was not set, which is different from set to an empty string;
  // the destructor needs to know which of the two to restore.
  std::optional<std::string> _old;
};

TEST_F(AssetsTest, TheBuiltContentFolderDefaultsToTheBuildsAndTheEnvironmentOverridesIt) {
  folder.Write("elsewhere/made.txt", "from the environment");
  {
    ScopedEnv env("TOVEL_BUILT_CONTENT_DIR", nullptr);
    EXPECT_EQ(Assets(Root()).BuiltRoot(), TOVEL_BINARY_DIR "/built-content");
  }
  {
    // setenv copies the value, so the temporary string behind c_str may go once the constructor
    // returns.
    ScopedEnv env("TOVEL_BUILT_CONTENT_DIR", folder.Path("elsewhere").c_str());
    Assets assets(Root());
    EXPECT_EQ(assets.BuiltRoot(), folder.Path("elsewhere"));
    std::string error;
    auto made = assets.Load<TextAsset>("made.txt", error);
    ASSERT_NE(made, nullptr) << error;
    EXPECT_EQ(made->Text(), "from the environment");
  }
  {
    ScopedEnv env("TOVEL_BUILT_CONTENT_DIR", "");  // set but empty: none
    Assets assets(Root());
    EXPECT_EQ(assets.BuiltRoot(), "");
    std::string error;
    EXPECT_EQ(assets.Load<TextAsset>("made.txt", error), nullptr);
    // With no second folder the message names the content folder alone, unlike the unset case
    // above, which falls back to the build's folder.
    EXPECT_EQ(error, "made.txt: no such asset in " + Root() + "/");
  }
}

TEST(TextAsset, KeepsTheFileByteForByte) {
  testing::TempFolder folder;
  // Bytes that reading as text could alter: a UTF-8 byte order mark, a CR LF line end and an
  // embedded null.
  const char raw[] = "\xEF\xBB\xBFline one\r\nline two\0end";
  // sizeof minus 1 drops the literal's closing null and keeps the one inside, where a length found
  // by strlen would stop.
  const std::string bytes(raw, sizeof raw - 1);
  folder.Write("content/t.txt", bytes);
  Assets assets(folder.Path("content"));
  std::string error;
  auto asset = assets.Load<TextAsset>("t.txt", error);
  ASSERT_NE(asset, nullptr) << error;
  EXPECT_EQ(asset->Text(), bytes);
  EXPECT_STREQ(TextAsset::kAssetType, "TextAsset");

  // The loader on its own names the full path it could not read.
  EXPECT_EQ(TextAsset::LoadFile(folder.Path("content/none.txt"), error), nullptr);
  // Matched by its start, because the reason after the last colon is left open.
  EXPECT_THAT(error, StartsWith("cannot read " + folder.Path("content/none.txt") + ": "));
}

}  // namespace
}  // namespace tovel
