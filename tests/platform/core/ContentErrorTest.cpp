// Content errors: one line naming the file, the object path, the type and field, and what is
// wrong; the runtime keeps the first.

#include <gmock/gmock.h>

#include "platform/core/ContentError.h"
#include "support/Harness.h"

namespace tovel::testing {
namespace {

// Checks the text of a content error line and what the runtime does with the errors reported to
// it. One component type is registered under a name and the other is left out, so both ways of
// naming a type are covered. The first test compares whole lines built straight from a component;
// the second reports two errors and looks at the kept one and at the log.
class Lamp : public Component {};
class Unlisted : public Component {};

class ContentErrorTest : public RuntimeTest {
 protected:
  ContentErrorTest() { registry().Register<Lamp>("Lamp"); }
};

TEST_F(ContentErrorTest, TheLineNamesFileObjectTypeAndField) {
  Object& root = Make("Room");
  Object& shelf = Make("Shelf", &root);
  Lamp& lamp = Make("Lamp", &shelf).AddComponent<Lamp>();
  // Sits on the root, so its path is the single name "Room".
  Unlisted& unlisted = root.AddComponent<Unlisted>();
  // Names come from scene files and may hold anything.
  Lamp& odd = Make("Lamp\n2\x1b", &Make(std::string(100, 'S'), &root)).AddComponent<Lamp>();
  // An empty field means that no one field is at fault, and the line then drops the dot as well:
  // "Lamp: not set".
  struct Case {
    const char* what;
    const Component* where;
    const char* file;  // null: made in code
    const char* field;
    std::string line;
  };
  // In the last row the parent's 100 letters are cut to 57 plus "...", 60 characters in all. The
  // newline and the escape byte are spelled out, which keeps the error on one line.
  const Case cases[] = {
      {"a field at fault", &lamp, "content/scenes/Room.json", "_bulb",
       "content error: content/scenes/Room.json: Room/Shelf/Lamp: Lamp._bulb: not set"},
      {"no one field", &lamp, "content/scenes/Room.json", "",
       "content error: content/scenes/Room.json: Room/Shelf/Lamp: Lamp: not set"},
      {"made in code", &lamp, nullptr, "_bulb",
       "content error: (made at run time): Room/Shelf/Lamp: Lamp._bulb: not set"},
      {"a type the registry does not know reads without its namespace", &unlisted, nullptr, "_x",
       "content error: (made at run time): Room: Unlisted._x: not set"},
      {"names are shown escaped and cut", &odd, "content/scenes/Room.json", "_bulb",
       "content error: content/scenes/Room.json: Room/" + std::string(57, 'S') +
           ".../Lamp\\n2\\x1B: Lamp._bulb: not set"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Set anew for each row, as three rows share the same lamp: the null in the third clears the
    // file the first two set.
    c.where->GetObject().SetSourceFile(c.file ? std::make_shared<const std::string>(c.file)
                                              : nullptr);
    EXPECT_EQ(ContentErrorLine(*c.where, c.field, "not set"), c.line);
  }
}

TEST_F(ContentErrorTest, TheRuntimeLogsEveryOneAndKeepsTheFirst) {
  Lamp& first = Make("First").AddComponent<Lamp>();
  Lamp& second = Make("Second").AddComponent<Lamp>();
  EXPECT_EQ(runtime().FirstContentError(), "");
  ReportContentError(first, "_bulb", "not set");
  ReportContentError(second, "", "broken");
  // Still the first error after the second report; the later one is found only in the log.
  EXPECT_EQ(runtime().FirstContentError(),
            "content error: (made at run time): First: Lamp._bulb: not set");
  EXPECT_TRUE(LogHas("content error: (made at run time): First: Lamp._bulb: not set"));
  EXPECT_TRUE(LogHas("content error: (made at run time): Second: Lamp: broken"));
}

}  // namespace
}  // namespace tovel::testing
