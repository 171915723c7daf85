// The main menu's text asset: titles read by field name, and every malformed file one message
// that starts with the file's path.

#include <string>

#include <gmock/gmock.h>

#include "menus/MainMenuTextAset.h"

namespace tovel {
namespace {

// Feeds JSON built in memory to MainMenuTextAset::Read and checks either the titles it yields or
// the one error line it returns. Asset gives every text the same path, the prefix that all the
// expected messages share. The failing cases read into an object that already holds an entry, so a
// partial overwrite would show.
TextAsset Asset(std::string text) {
  TextAsset asset(std::move(text));
  asset.SetPath("text/mainmenu.json");
  return asset;
}

// Stages(2) lists T0 and T1; "version" and "x" are the extra members the reader has to ignore.
std::string Stages(int count) {
  std::string list;
  for (int k = 0; k < count; ++k) {
    list += (k ? ", " : "") + std::string(R"({"title": "T)") + std::to_string(k) + R"(", "x": 1})";
  }
  return R"({"version": 2, "stages": [)" + list + "]}";
}

TEST(MainMenuTextAsetTest, ReadsTheTitlesByFieldNameIgnoringOtherMembers) {
  MainMenuTextAset texts;
  std::string error;
  ASSERT_TRUE(MainMenuTextAset::Read(Asset(Stages(12)), texts, error)) << error;
  ASSERT_EQ(texts.stages.size(), 12u);
  EXPECT_EQ(texts.Title(0), "T0");
  EXPECT_EQ(texts.Title(10), "T10");
  // With twelve entries the last index is 11, so 12 is one past the end; both it and -1 give an
  // empty title.
  EXPECT_EQ(texts.Title(12), "");
  EXPECT_EQ(texts.Title(-1), "");
}

TEST(MainMenuTextAsetTest, AMalformedFileIsOneMessageNamingItAndChangesNothing) {
  struct Case {
    std::string text;
    std::string message;
  };
  // Ten entries is one short of the minimum. The truncated text is matched by path alone, leaving
  // the parser's wording free.
  const Case cases[] = {
      {R"({"stages": [)", "text/mainmenu.json: "},
      {R"({"stages": {"title": "x"}})", "text/mainmenu.json: stages: expects an array"},
      {R"({"stages": [{"title": 7}]})", "text/mainmenu.json: stages[0].title: expects a string"},
      {Stages(10), "text/mainmenu.json: stages: needs at least 11 entries"},
      {R"({"titles": []})", "text/mainmenu.json: stages: needs at least 11 entries"},
      {"[]", "text/mainmenu.json: expects an object"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    MainMenuTextAset texts;
    texts.stages.push_back({"kept"});
    std::string error;
    EXPECT_FALSE(MainMenuTextAset::Read(Asset(c.text), texts, error));
    EXPECT_THAT(error, ::testing::StartsWith(c.message));
    EXPECT_EQ(error.find('\n'), std::string::npos);
    ASSERT_EQ(texts.stages.size(), 1u);
    EXPECT_EQ(texts.stages[0].title, "kept");
  }
}

}  // namespace
}  // namespace tovel
