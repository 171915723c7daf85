// Event names, parameter pairs and the text forms of numeric parameter values.

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "services/EventID.h"
#include "services/Helper.h"
#include "services/ValueText.h"

namespace {

// Number and name are compared with literals, so reordering or renaming enumerators fails here
// even though the code still compiles. The attribution test relies on the same numbers when it
// casts 0 to 8 to events.
TEST(EventIDTest, EachEventIsNamedByItsEnumeratorWithItsValue) {
  struct Case {
    EventID id;
    std::int32_t value;
    const char* name;
  };
  const std::vector<Case> cases = {
      {EventID::purchased_crystal, 0, "purchased_crystal"},
      {EventID::replayed_game, 1, "replayed_game"},
      {EventID::gained_crystal, 2, "gained_crystal"},
      {EventID::clicked_nextgame, 3, "clicked_nextgame"},
      {EventID::clicked_hint, 4, "clicked_hint"},
      {EventID::clicked_blockrotation, 5, "clicked_blockrotation"},
      {EventID::clicked_boardrotation, 6, "clicked_boardrotation"},
      {EventID::viewed_ad, 7, "viewed_ad"},
      {EventID::level_completed, 8, "level_completed"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(static_cast<std::int32_t>(c.id), c.value) << c.name;
    EXPECT_EQ(EventName(c.id), c.name);
  }
  // Checked while compiling: the enum has to stay four bytes wide, the size of the std::int32_t it
  // is compared as above.
  static_assert(sizeof(EventID) == 4);
  // A value outside the list still reads as something in the log.
  EXPECT_EQ(EventName(static_cast<EventID>(42)), "42");
  // The number is written as signed; read as unsigned 32-bit it would come out as 4294967295.
  EXPECT_EQ(EventName(static_cast<EventID>(-1)), "-1");
}

// A missing value and an empty one must stay apart: std::nullopt gives a pair without a value,
// while "" gives a pair whose value is present and empty.
TEST(EventIDTest, MakePairKeepsTheKeyAndTheValue) {
  Vantor::StringPair pair = Vantor::Helper::MakePair("level_no", "3");
  EXPECT_EQ(pair.first, "level_no");
  EXPECT_EQ(pair.second, std::optional<std::string>("3"));
  Vantor::StringPair none = Vantor::Helper::MakePair("gadid", std::nullopt);
  EXPECT_EQ(none.first, "gadid");
  EXPECT_FALSE(none.second.has_value());
  EXPECT_EQ(Vantor::Helper::MakePair("k", "").second, std::optional<std::string>(""));
}

TEST(ValueTextTest, GeneralFormHasUpToSevenSignificantDigits) {
  struct Case {
    float value;
    const char* text;
  };
  // The cases sit on both sides of each switch to exponent form: 1234567 has seven digits and
  // stays plain, 12345678 has eight and is rounded to 1.234568E+07; 0.0001 stays plain, 0.00001
  // becomes 1E-05. Leading zeros don't count as significant digits, and negative zero loses its
  // sign.
  const std::vector<Case> cases = {
      {12.5f, "12.5"},
      {0.1f, "0.1"},  // 0.100000001 to seven digits
      {1.0f / 3.0f, "0.3333333"},
      {2.0f / 3.0f, "0.6666667"},
      {100.0f, "100"},
      {1234567.0f, "1234567"},
      {12345678.0f, "1.234568E+07"},
      {16777216.0f, "1.677722E+07"},
      {1e-05f, "1E-05"},
      {0.0001f, "0.0001"},
      {0.00012345678f, "0.0001234568"},
      {-45.25f, "-45.25"},
      {3.4028235e38f, "3.402823E+38"},
      {0.0f, "0"},
      {-0.0f, "0"},
      {std::numeric_limits<float>::infinity(), "Infinity"},
      {-std::numeric_limits<float>::infinity(), "-Infinity"},
      {std::nanf(""), "NaN"},
  };
  for (const Case& c : cases) EXPECT_EQ(Vantor::Analytics::GeneralText(c.value), c.text) << c.text;
}

TEST(ValueTextTest, FixedFormHasFourDecimals) {
  struct Case {
    float value;
    const char* text;
  };
  // Rounding may carry into the whole part, as 359.99997 becomes 360.0000. Unlike the general
  // form, a negative value that rounds to zero keeps its sign: -0.00001 gives -0.0000.
  const std::vector<Case> cases = {
      {12.5f, "12.5000"},       {-12.34567f, "-12.3457"}, {0.0f, "0.0000"},
      {359.99997f, "360.0000"}, {-0.00001f, "-0.0000"},   {90.0f, "90.0000"},
  };
  for (const Case& c : cases) EXPECT_EQ(Vantor::Analytics::FixedText4(c.value), c.text) << c.text;
}

}  // namespace
