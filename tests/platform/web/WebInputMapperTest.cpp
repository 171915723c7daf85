// The browser's events as the engine's input: pixels and the flipped origin at a device pixel
// ratio, finger ids, the mouse events a browser makes from touches, keys, the back gesture and
// the page being hidden.

#include "platform/web/WebInputMapper.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tovel::testing {
namespace {

// The tests hand WebInputMapper browser events one at a time and check the InputEvents it appends
// to out. The mapper remembers things between calls, such as the canvas size, the fingers that are
// down and when a touch was last seen, so the order of the calls and their times matter. Building
// a Mapped sends the first Resize, which gives positions their scale and leaves one ScreenSize
// event in out; a test clears it before counting its own. Times are passed in as seconds, so
// nothing waits.
struct Mapped {
  WebInputMapper mapper;
  std::vector<InputEvent> out;
  // A canvas of 400 x 800 CSS pixels at a device pixel ratio of 2.
  Mapped() { mapper.Resize({400.0, 800.0}, {800, 1600}, out); }
};

TEST(WebInputMapperTest, TouchesBecomeDrawablePixelsFromTheBottomLeft) {
  Mapped m;
  ASSERT_EQ(m.out.size(), 1u);
  EXPECT_EQ(m.out[0].type, InputEventType::ScreenSize);
  EXPECT_EQ(m.out[0].size, glm::ivec2(800, 1600));
  m.out.clear();
  m.mapper.Touch(WebTouchKind::Start, {{7, {10.0, 0.0}}}, 0.0, m.out);
  m.mapper.Touch(WebTouchKind::Move, {{7, {100.5, 700.0}}}, 0.1, m.out);
  m.mapper.Touch(WebTouchKind::End, {{7, {400.0, 800.0}}}, 0.2, m.out);
  ASSERT_EQ(m.out.size(), 3u);
  EXPECT_EQ(m.out[0].type, InputEventType::TouchDown);
  // CSS pixels count down from the top, the engine's up from the bottom: x is 10 * 2 = 20, and y
  // is 1600 - 0 * 2 = 1600.
  EXPECT_EQ(m.out[0].position, glm::vec2(20.0f, 1600.0f));
  EXPECT_EQ(m.out[1].type, InputEventType::TouchMove);
  // The fraction is scaled, not cut off first: 100.5 * 2 = 201, and 1600 - 700 * 2 = 200.
  EXPECT_EQ(m.out[1].position, glm::vec2(201.0f, 200.0f));
  EXPECT_EQ(m.out[2].type, InputEventType::TouchUp);
  EXPECT_EQ(m.out[2].position, glm::vec2(800.0f, 0.0f));
}

TEST(WebInputMapperTest, EachTouchKeepsTheSmallestFreeFingerIdUntilItLifts) {
  Mapped m;
  m.out.clear();
  // The browser's ids can be any numbers; 900 becomes finger 0 and 901 finger 1, in the order they
  // are listed.
  m.mapper.Touch(WebTouchKind::Start, {{900, {1, 1}}, {901, {2, 2}}}, 0.0, m.out);
  m.mapper.Touch(WebTouchKind::Cancel, {{900, {1, 1}}}, 0.0, m.out);
  m.mapper.Touch(WebTouchKind::Start, {{902, {3, 3}}}, 0.0, m.out);  // takes the freed 0
  // Touch 901 stays finger 1 although 0 was freed and taken again in the meantime.
  m.mapper.Touch(WebTouchKind::Move, {{901, {4, 4}}}, 0.0, m.out);
  // A touch that began off the canvas is not ours.
  m.mapper.Touch(WebTouchKind::Move, {{555, {5, 5}}}, 0.0, m.out);
  // Its end is ignored like its move, so the seven touches passed in leave five events.
  m.mapper.Touch(WebTouchKind::End, {{555, {5, 5}}}, 0.0, m.out);
  const std::vector<std::pair<InputEventType, int>> want = {
      {InputEventType::TouchDown, 0},   {InputEventType::TouchDown, 1},
      {InputEventType::TouchCancel, 0}, {InputEventType::TouchDown, 0},
      {InputEventType::TouchMove, 1},
  };
  // Stops here on a different count, since the loop indexes out by the length of want.
  ASSERT_EQ(m.out.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(m.out[i].type, want[i].first) << i;
    EXPECT_EQ(m.out[i].fingerId, want[i].second) << i;
  }
}

TEST(WebInputMapperTest, MouseEventsMadeFromATouchAreDropped) {
  Mapped m;
  m.out.clear();
  m.mapper.MouseDown(0, {10, 10}, 0.0, m.out);
  m.mapper.MouseUp(0, {10, 10}, 0.1, m.out);
  ASSERT_EQ(m.out.size(), 2u) << "a plain mouse is heard";
  EXPECT_EQ(m.out[0].type, InputEventType::MouseDown);
  EXPECT_EQ(m.out[0].position, glm::vec2(20.0f, 1580.0f));
  m.out.clear();
  m.mapper.Touch(WebTouchKind::Start, {{1, {10, 10}}}, 5.0, m.out);
  m.mapper.MouseMove({10, 10}, 5.01, m.out);  // while the finger is down
  m.mapper.Touch(WebTouchKind::End, {{1, {10, 10}}}, 5.1, m.out);
  // This comes 0.1 seconds after the lift and the next 0.15, both inside the quiet time, so only
  // the touch's own down and up are in out.
  m.mapper.MouseDown(0, {10, 10}, 5.2, m.out);  // the browser's copies after the lift
  m.mapper.MouseUp(0, {10, 10}, 5.25, m.out);
  ASSERT_EQ(m.out.size(), 2u);
  EXPECT_EQ(m.out[1].type, InputEventType::TouchUp);
  // Exactly kTouchMouseSeconds after the lift at 5.1 the mouse already counts again: the end of
  // the quiet time is not part of it.
  m.mapper.MouseDown(2, {10, 10}, 5.1 + WebInputMapper::kTouchMouseSeconds, m.out);
  ASSERT_EQ(m.out.size(), 3u) << "the mouse is heard again once the touch is long gone";
  EXPECT_EQ(m.out[2].button, 1) << "the DOM's right button is the engine's 1";
}

TEST(WebInputMapperTest, KeysAreNamedByTheirDomCode) {
  // Names have to match in full and in case. F0 and F13 lie just outside F1 to F12, Key lacks its
  // letter, Keya has a small one, and Digit10 has a digit too many. BrowserBack gives Escape, the
  // same key that Back sends.
  const std::vector<std::pair<std::string, std::optional<Key>>> cases = {
      {"Escape", Key::Escape},
      {"KeyA", Key::A},
      {"KeyZ", Key::Z},
      {"Digit0", Key::Num0},
      {"Digit9", Key::Num9},
      {"F1", Key::F1},
      {"F12", Key::F12},
      {"ArrowUp", Key::Up},
      {"Enter", Key::Return},
      {"AltRight", Key::RightAlt},
      {"BrowserBack", Key::Escape},
      {"F13", std::nullopt},
      {"F0", std::nullopt},
      {"Keya", std::nullopt},
      {"Key", std::nullopt},
      {"Digit10", std::nullopt},
      {"IntlBackslash", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [code, key] : cases) EXPECT_EQ(KeyFromDomCode(code), key) << code;
}

TEST(WebInputMapperTest, HeldKeysRepeatNothingAndUnknownKeysAreLeftToThePage) {
  Mapped m;
  m.out.clear();
  EXPECT_TRUE(m.mapper.KeyEvent(true, "Space", false, m.out));
  // The third argument marks a repeat of a held key. The mapper claims it by returning true but
  // adds no event, so the engine sees one KeyDown for one press.
  EXPECT_TRUE(m.mapper.KeyEvent(true, "Space", true, m.out));
  EXPECT_TRUE(m.mapper.KeyEvent(false, "Space", false, m.out));
  // False tells the caller that the key was not used, and nothing is added to out.
  EXPECT_FALSE(m.mapper.KeyEvent(true, "MediaPlayPause", false, m.out));
  ASSERT_EQ(m.out.size(), 2u);
  EXPECT_EQ(m.out[0].type, InputEventType::KeyDown);
  EXPECT_EQ(m.out[1].type, InputEventType::KeyUp);
}

TEST(WebInputMapperTest, BackIsTheBackKeyAndAHiddenPageIsLostFocusOncePerChange) {
  Mapped m;
  m.out.clear();
  // One gesture gives both the press and the release, so Escape is not left held down.
  m.mapper.Back(m.out);
  m.mapper.PageHidden(true, m.out);
  // The page is already hidden, so this adds nothing; the two real changes give one Focus event
  // each.
  m.mapper.PageHidden(true, m.out);
  m.mapper.PageHidden(false, m.out);
  ASSERT_EQ(m.out.size(), 4u);
  EXPECT_EQ(m.out[0].type, InputEventType::KeyDown);
  EXPECT_EQ(m.out[0].key, Key::Escape);
  EXPECT_EQ(m.out[1].type, InputEventType::KeyUp);
  EXPECT_EQ(m.out[2].type, InputEventType::Focus);
  EXPECT_FALSE(m.out[2].hasFocus);
  EXPECT_TRUE(m.out[3].hasFocus);
}

TEST(WebInputMapperTest, ASizeIsSentOnlyWhenItChangesAndIsNotEmpty) {
  Mapped m;
  m.out.clear();
  // The same size that Mapped already sent, so no event follows.
  m.mapper.Resize({400.0, 800.0}, {800, 1600}, m.out);
  m.mapper.Resize({0.0, 0.0}, {0, 0}, m.out);  // a page laid out as nothing for a moment
  // The ratio follows from the two sizes: 900 / 300 = 3.
  m.mapper.Resize({300.0, 600.0}, {900, 1800}, m.out);
  ASSERT_EQ(m.out.size(), 1u);
  EXPECT_EQ(m.out[0].size, glm::ivec2(900, 1800));
  m.mapper.Touch(WebTouchKind::Start, {{1, {150.0, 600.0}}}, 0.0, m.out);
  // x is 150 * 3 = 450 and y is 1800 - 600 * 3 = 0; with the old ratio of 2, x would have been
  // 300.
  EXPECT_EQ(m.out.back().position, glm::vec2(450.0f, 0.0f)) << "at the new ratio of 3";
}

}  // namespace
}  // namespace tovel::testing
