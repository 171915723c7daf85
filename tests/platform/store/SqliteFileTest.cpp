// What the SQLite file handling puts into log lines: one line each, whatever SQLite or a file's
// names hold.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/store/SqliteFile.h"

namespace tovel {
namespace {

// Feeds a table of texts to OneLine and compares each whole result, which pins both what is
// escaped and what passes through untouched.
TEST(SqliteFileTest, OneLineEscapesWhatWouldBreakALineAndCutsAtACharacter) {
  struct Case {
    const char* what;
    // A std::string rather than a C string, because one text holds a zero byte: its explicit
    // length of 7 keeps the bytes from there on.
    std::string text;
    // Counted in bytes of the escaped output, with the dots added on top: "ab" plus a three-byte
    // character makes 5, over 4, so the cut falls after "ab".
    std::size_t limit;
    std::string expected;
  };
  const std::size_t all = std::string::npos;
  const std::vector<Case> cases = {
      {"plain text", "Page 3: free space corruption", all, "Page 3: free space corruption"},
      {"line breaks and tabs", "a\nb\r\tc", all, "a\\nb\\r\\tc"},
      {"other control characters", std::string("\x1b[31m\0\x7f", 7), all, "\\x1b[31m\\x00\\x7f"},
      {"text beyond ASCII", "é 日本 🎮", all, "é 日本 🎮"},
      {"bytes that are not UTF-8", "\xff\xc3 \xc0\xaf \xed\xa0\x80", all,
       "\\xff\\xc3 \\xc0\\xaf \\xed\\xa0\\x80"},
      {"line breaks beyond ASCII", "a\u0085b\u2028c\u2029", all, "a\\u{0085}b\\u{2028}c\\u{2029}"},
      {"a cut", "abcdef", 4, "abcd..."},
      {"a cut before a character that would not fit", "ab日本", 4, "ab..."},
      {"a cut before an escape that would not fit", "abc\n", 4, "abc..."},
      {"text as long as the limit", "abcd", 4, "abcd"},
      {"text already escaped", "a\\nb", all, "a\\nb"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(OneLine(c.text, c.limit), c.expected);
  }
}

}  // namespace
}  // namespace tovel
