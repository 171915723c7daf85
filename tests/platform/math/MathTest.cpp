/*
 * Checks the math functions against hand-worked tables and against identities, such as a read-back
 * angle rebuilding its quaternion or an inverse undoing a transform. Between them the cases fix
 * the conventions that callers depend on: a left-handed basis, angles in degrees, Euler turns
 * applied roll, pitch, yaw, and read-back angles in [0, 360). Comparisons go through a few helpers
 * that treat q and -q as one orientation and 0 and 360 as one angle, while exact equality is kept
 * for results where a rounding slip would matter. The tests share only constants, so they can run
 * in any order.
 */
#include "platform/math/Math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace tovel {
namespace {

// Looser than kVecTol because floats between 256 and 512 are about 3e-5 apart: an angle near 360
// cannot be held to 1e-5.
constexpr float kDegTol = 1e-4f;
constexpr float kVecTol = 1e-5f;
const float kNaN = std::numeric_limits<float>::quiet_NaN();

void ExpectVecNear(Vec3 expected, Vec3 actual, float tol = kVecTol) {
  EXPECT_NEAR(expected.x, actual.x, tol);
  EXPECT_NEAR(expected.y, actual.y, tol);
  EXPECT_NEAR(expected.z, actual.z, tol);
}

// Two quaternions describe the same orientation when they move every basis vector alike,
// whatever their sign.
void ExpectSameRotation(Quat expected, Quat actual, float tol = kVecTol) {
  // Rotation is linear, so agreement on the three basis vectors means agreement on any vector.
  for (Vec3 axis : {math::Right(), math::Up(), math::Forward()}) {
    ExpectVecNear(math::Rotate(expected, axis), math::Rotate(actual, axis), tol);
  }
}

// Signed shortest difference between two angles in degrees.
float AngleDiff(float a, float b) {
  // std::remainder returns a value in [-180, 180], so angles on either side of the wrap come out
  // close: 0 against 359.99995 gives about 0.00005, not -359.99995.
  return static_cast<float>(std::remainder(double(a) - double(b), 360.0));
}

// Demands canonical output as well as the right angle. Only the actual value is range-checked.
void ExpectEulerNear(Vec3 expected, Vec3 actual) {
  for (int i = 0; i < 3; ++i) {
    EXPECT_GE(actual[i], 0.0f) << "component " << i;
    // The upper bound is strict: exactly 360 fails here even though AngleDiff would call it equal
    // to 0.
    EXPECT_LT(actual[i], 360.0f) << "component " << i;
    EXPECT_NEAR(0.0f, AngleDiff(expected[i], actual[i]), kDegTol)
        << "component " << i << ": expected " << expected[i] << ", got " << actual[i];
  }
}

TEST(MathTypes, ColorDefaultsToOpaqueWhiteAndComparesEveryChannel) {
  const Color white;
  EXPECT_EQ((Color{1.0f, 1.0f, 1.0f, 1.0f}), white);
  const Color base{0.1f, 0.2f, 0.3f, 0.4f};
  EXPECT_EQ((Color{0.1f, 0.2f, 0.3f, 0.4f}), base);
  // Each variant changes one channel, so an equality operator that skipped a channel would fail on
  // exactly one of them.
  for (Color other : {Color{0.0f, 0.2f, 0.3f, 0.4f}, Color{0.1f, 0.0f, 0.3f, 0.4f},
                      Color{0.1f, 0.2f, 0.0f, 0.4f}, Color{0.1f, 0.2f, 0.3f, 0.0f}}) {
    EXPECT_FALSE(base == other);
  }
}

TEST(MathTypes, FromXYZWReadsScalarLast) {
  // Four different values, so any swapped pair of components shows up.
  const Quat q = math::FromXYZW(0.1f, 0.2f, 0.3f, 0.9f);
  EXPECT_EQ(0.1f, q.x);
  EXPECT_EQ(0.2f, q.y);
  EXPECT_EQ(0.3f, q.z);
  EXPECT_EQ(0.9f, q.w);
  // A turn of 90 degrees stores its half angle: sin 45 = cos 45 = sqrt(0.5), in y and w.
  ExpectSameRotation(math::AngleAxis(90.0f, math::Up()),
                     math::FromXYZW(0.0f, std::sqrt(0.5f), 0.0f, std::sqrt(0.5f)));
}

struct RotationCase {
  const char* name;
  Quat rotation;
  Vec3 input;
  Vec3 expected;
};

TEST(MathRotation, MapsVectorsByTheLeftHandRule) {
  using namespace math;
  // The combined cases use inputs whose result depends on the order. For Euler(90, 90, 0) on +Y,
  // pitch gives +Z and yaw then gives +X; with yaw first, +Y would stay put and end at +Z. The
  // zero axis must give the identity, not NaN from normalising a zero vector.
  const std::vector<RotationCase> cases = {
      {"+90 about Y takes +Z to +X", AngleAxis(90, Up()), Forward(), Right()},
      {"+90 about Y takes +X to -Z", AngleAxis(90, Up()), Right(), -Forward()},
      {"+90 about X takes +Y to +Z", AngleAxis(90, Right()), Up(), Forward()},
      {"+90 about Z takes +X to +Y", AngleAxis(90, Forward()), Right(), Up()},
      {"-90 about Y takes +Z to -X", AngleAxis(-90, Up()), Forward(), -Right()},
      {"axis length does not matter", AngleAxis(90, Vec3(0, 5, 0)), Forward(), Right()},
      {"180 about X flips Y", AngleAxis(180, Right()), Up(), -Up()},
      {"zero axis is the identity", AngleAxis(90, Vec3(0.0f)), Forward(), Forward()},
      {"Euler yaw 90 takes +Z to +X", Euler(0, 90, 0), Forward(), Right()},
      {"Euler pitch 90 takes +Y to +Z", Euler(90, 0, 0), Up(), Forward()},
      {"Euler roll 90 takes +X to +Y", Euler(0, 0, 90), Right(), Up()},
      // Order checks: roll first, then pitch, then yaw.
      {"pitch then yaw", Euler(90, 90, 0), Up(), Right()},
      {"roll then pitch", Euler(90, 0, 90), Right(), Forward()},
      {"roll then yaw", Euler(0, 90, 90), Right(), Up()},
      {"Vec3 overload", Euler(Vec3(90, 0, 90)), Right(), Forward()},
      {"product applies the right operand first", AngleAxis(90, Up()) * AngleAxis(90, Right()),
       Up(), Right()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectVecNear(c.expected, Rotate(c.rotation, c.input));
  }
}

TEST(MathRotation, EulerMatchesStepwiseRotation) {
  using namespace math;
  // Includes angles outside [0, 360) and a pitch close to vertical; Euler must accept them without
  // prior wrapping.
  const std::vector<Vec3> angles = {{30, 40, 50}, {-20, 170, 300}, {89, -45, 10}, {400, 0, -30}};
  const std::vector<Vec3> probes = {Right(), Up(), Forward(), Vec3(0.3f, -1.2f, 2.5f)};
  for (Vec3 e : angles) {
    SCOPED_TRACE(testing::Message() << "euler " << e.x << ", " << e.y << ", " << e.z);
    const Quat q = Euler(e);
    EXPECT_NEAR(1.0f, std::sqrt(Dot(q, q)), kVecTol);
    for (Vec3 p : probes) {
      // Read from the inside out: roll about Z, then pitch about X, then yaw about Y, all about
      // fixed world axes. Euler has to pack the same sequence into one quaternion.
      const Vec3 stepwise =
          Rotate(AngleAxis(e.y, Up()),
                 Rotate(AngleAxis(e.x, Right()), Rotate(AngleAxis(e.z, Forward()), p)));
      ExpectVecNear(stepwise, Rotate(q, p));
    }
  }
}

struct EulerCase {
  Vec3 input;
  Vec3 expected;
};

TEST(MathEuler, ReadsBackIntoZeroTo360) {
  // Expected values are the canonical form, with pitch in [0, 90] or [270, 360). For {200, 30, 40}
  // the fold gives 180 - 200 = -20, which wraps to 340, then 30 + 180 = 210 and 40 + 180 = 220.
  const std::vector<EulerCase> cases = {
      {{0, 0, 0}, {0, 0, 0}},
      {{30, 40, 50}, {30, 40, 50}},
      {{-10, 0, 0}, {350, 0, 0}},
      {{0, -90, 0}, {0, 270, 0}},
      {{-45, -30, -60}, {315, 330, 300}},
      {{10, 370, 735}, {10, 10, 15}},
      {{45, 180, 180}, {45, 180, 180}},
      // Pitch past the vertical is folded back: (180 - x, y + 180, z + 180).
      {{120, 0, 0}, {60, 180, 180}},
      {{200, 30, 40}, {340, 210, 220}},
      {{89, 12, 34}, {89, 12, 34}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "euler " << c.input.x << ", " << c.input.y << ", " << c.input.z);
    const Quat q = math::Euler(c.input);
    const Vec3 back = math::ToEuler(q);
    ExpectEulerNear(c.expected, back);
    // Independent of the table: whatever angles come back must rebuild the original rotation.
    ExpectSameRotation(q, math::Euler(back));
  }
}

TEST(MathEuler, GimbalLockPutsTheWholeTurnInYaw) {
  // There is no roll field because roll must come back as zero in every case. {90, 0, 45} gives
  // yaw 0 - 45 = -45, read as 315; {450, 40, 10} is pitch 90 after wrapping, with yaw 40 - 10 =
  // 30.
  struct LockCase {
    Vec3 input;
    float pitch;
    float yaw;
  };
  // Looking straight down, roll and yaw turn about the same world axis: y - z. Looking up: y + z.
  const std::vector<LockCase> cases = {
      {{90, 0, 0}, 90, 0},      {{90, 30, 0}, 90, 30},     {{90, 30, 20}, 90, 10},
      {{90, 0, 45}, 90, 315},   {{90, 200, 100}, 90, 100}, {{-90, 30, 20}, 270, 50},
      {{270, 10, 50}, 270, 60}, {{-90, 0, -30}, 270, 330}, {{450, 40, 10}, 90, 30},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "euler " << c.input.x << ", " << c.input.y << ", " << c.input.z);
    const Quat q = math::Euler(c.input);
    const Vec3 back = math::ToEuler(q);
    ExpectEulerNear(Vec3(c.pitch, c.yaw, 0), back);
    // Exact on purpose: ExpectEulerNear alone would also accept a roll of 359.99995.
    EXPECT_EQ(0.0f, back.z);
    ExpectSameRotation(q, math::Euler(back));
  }
}

TEST(MathEuler, AwkwardInputsStayInRangeAndRebuildTheSameRotation) {
  // Two kinds of trouble. Near vertical pitch, yaw and roll are poorly separated, so no expected
  // angles are listed, only the rebuilt rotation is compared. For tiny negative angles, adding 360
  // in float can round to 360 itself: 360 - 1e-5 does, which would break the half-open range.
  const std::vector<Vec3> cases = {
      {89.99f, 30, 20},  {89.9999f, 30, 20}, {-89.995f, 10, 300}, {90.01f, 5, 5},
      {0, -1e-5f, 0},    {-1e-6f, 0, 0},     {0, 0, -1e-7f},      {-1e-5f, -1e-5f, -1e-5f},
      {359.9999f, 0, 0}, {0, 720, 0},
  };
  for (Vec3 e : cases) {
    SCOPED_TRACE(testing::Message() << "euler " << e.x << ", " << e.y << ", " << e.z);
    const Quat q = math::Euler(e);
    const Vec3 back = math::ToEuler(q);
    for (int i = 0; i < 3; ++i) {
      EXPECT_GE(back[i], 0.0f);
      EXPECT_LT(back[i], 360.0f);
    }
    ExpectSameRotation(q, math::Euler(back));
  }
}

TEST(MathEuler, ToleratesSlightlyDenormalisedInput) {
  const Quat q = math::Euler(30, 40, 50);
  // Quat's constructor takes w first, unlike FromXYZW. Scaling by 1.001 leaves the orientation
  // alone but makes the squared length about 1.002, so ToEuler may not assume a unit input.
  const Quat scaled(q.w * 1.001f, q.x * 1.001f, q.y * 1.001f, q.z * 1.001f);
  ExpectEulerNear(Vec3(30, 40, 50), math::ToEuler(scaled));
  // A zero quaternion has no orientation; it must read as zero angles. NaN would fail the range
  // checks in ExpectEulerNear.
  ExpectEulerNear(Vec3(0, 0, 0), math::ToEuler(Quat(0, 0, 0, 0)));
}

TEST(MathScalar, RoundToEvenBreaksTiesTowardsEven) {
  struct Case {
    float in;
    float out;
  };
  // 0.49999997f is the float just below 0.5; adding 0.5 to it rounds up to 1, so a floor(x + 0.5)
  // approach would give the wrong answer. Just under 8388608 (2^23) floats are 0.5 apart, the last
  // range where ties exist.
  const std::vector<Case> cases = {
      {0.5f, 0},
      {1.5f, 2},
      {2.5f, 2},
      {3.5f, 4},
      {-0.5f, 0},
      {-1.5f, -2},
      {-2.5f, -2},
      {0.49999997f, 0},
      {1.4f, 1},
      {1.6f, 2},
      {-1.6f, -2},
      {0, 0},
      {8388607.5f, 8388608},
      {8388606.5f, 8388606},
      {1e10f, 1e10f},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.out, math::RoundToEven(c.in)) << c.in;
    // Converting a float outside int's range is undefined, so 1e10 is checked only through the
    // float version.
    if (std::fabs(c.out) < 2e9f) {
      EXPECT_EQ(static_cast<int>(c.out), math::RoundToEvenInt(c.in)) << c.in;
    }
  }
  EXPECT_TRUE(std::isnan(math::RoundToEven(kNaN)));
}

TEST(MathScalar, RoundToEvenAgreesWithTheDefaultRoundingMode) {
  for (int k = -4000; k <= 4000; ++k) {
    // Steps of a quarter from -1000 to 1000. The offset is zero when k is a multiple of 3, which
    // keeps exact ties such as k = 6 (1.5), and nudges the other values off the quarter grid.
    const float v = static_cast<float>(k) * 0.25f + 0.0001f * static_cast<float>(k % 3);
    // std::nearbyint follows the current rounding mode, so this holds only while the process keeps
    // the default, ties to even.
    EXPECT_EQ(std::nearbyint(v), math::RoundToEven(v)) << v;
  }
}

TEST(MathScalar, RoundToEvenIntSaturatesOutOfRange) {
  // Out-of-range values and infinities clamp to the int limits and NaN becomes 0, instead of an
  // undefined conversion.
  EXPECT_EQ(INT_MAX, math::RoundToEvenInt(3e9f));
  EXPECT_EQ(INT_MIN, math::RoundToEvenInt(-3e9f));
  EXPECT_EQ(INT_MAX, math::RoundToEvenInt(std::numeric_limits<float>::infinity()));
  EXPECT_EQ(0, math::RoundToEvenInt(kNaN));
  EXPECT_EQ(-3, math::RoundToEvenInt(-2.6f));
}

TEST(MathScalar, QuarterTurns) {
  struct Case {
    float degrees;
    int turns;
  };
  // The result is the nearest quarter turn, ties to even, wrapped into 0 to 3: 135 / 90 = 1.5
  // gives 2, 225 / 90 = 2.5 also gives 2, and 315 / 90 = 3.5 gives 4, which wraps to 0. NaN counts
  // as no turn.
  const std::vector<Case> cases = {
      {0, 0},   {90, 1},  {180, 2}, {270, 3}, {359, 0}, {360, 0},   {-90, 3}, {-270, 1}, {45, 0},
      {135, 2}, {225, 2}, {315, 0}, {-45, 0}, {89, 1},  {44.9f, 0}, {450, 1}, {-720, 0}, {kNaN, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(c.turns, math::QuarterTurns(c.degrees)) << c.degrees;
}

TEST(MathScalar, QuarterTurnsSurviveEulerReadBack) {
  struct Case {
    float yaw;
    int turns;
  };
  const std::vector<Case> cases = {{0, 0},   {90, 1},   {180, 2}, {270, 3},
                                   {-90, 3}, {-180, 2}, {450, 1}};
  for (const auto& c : cases) {
    // The read-back yaw may be a hair off 90 or just under 360; rounding to the nearest quarter
    // has to absorb that.
    EXPECT_EQ(c.turns, math::QuarterTurns(math::ToEuler(math::Euler(0, c.yaw, 0)).y)) << c.yaw;
  }
}

TEST(MathScalar, RepeatWrapsIntoHalfOpenRange) {
  struct Case {
    float t;
    float length;
    float out;
  };
  // -1e-5 with length 360 must give 0: the true answer, 359.99999, rounds to 360 in float, which
  // lies outside the range.
  const std::vector<Case> cases = {
      {370, 360, 10}, {-10, 360, 350}, {720, 360, 0},    {0, 360, 0},
      {5, 4, 1},      {-1, 4, 3},      {-1e-5f, 360, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(c.out, math::Repeat(c.t, c.length)) << c.t;

  // Values just either side of a multiple, where the naive formula can round to length or
  // dip below zero (0.9 / 0.1 rounds up to exactly 9).
  struct Edge {
    float t;
    float length;
  };
  const std::vector<Edge> edges = {
      {-1e-7f, 360},     {-1e-30f, 360},  {719.99994f, 360}, {720.00006f, 360}, {-359.99997f, 360},
      {1079.9999f, 360}, {1e7f + 1, 360}, {0.9f, 0.1f},      {1.8f, 0.1f},      {-1e-9f, 0.1f},
  };
  for (const auto& e : edges) {
    const float r = math::Repeat(e.t, e.length);
    EXPECT_GE(r, 0.0f) << e.t << " mod " << e.length;
    EXPECT_LT(r, e.length) << e.t << " mod " << e.length;
    // The result must still differ from t by a whole number of lengths, so clamping alone into the
    // range would not pass. The work is in double to keep the check's own rounding out of it.
    EXPECT_NEAR(0.0, std::remainder(double(r) - double(e.t), double(e.length)), 1e-3)
        << e.t << " mod " << e.length;
  }
}

TEST(MathScalar, LerpClampsAndHitsEndpoints) {
  struct Case {
    float a, b, t, out;
  };
  // Compared exactly, because at t = 1 the formula a + (b - a) * t can miss b by a rounding step.
  // A NaN t acts as 0 and returns a.
  const std::vector<Case> cases = {
      {0, 10, 0.25f, 2.5f},  {0, 10, -1, 0},        {0, 10, 2, 10}, {10, 0, 0.5f, 5},
      {0.1f, 1e7f, 1, 1e7f}, {0.3f, 0.1f, 1, 0.1f}, {-3, 5, 0, -3}, {0, 10, kNaN, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.out, math::Lerp(c.a, c.b, c.t)) << c.a << " " << c.b << " " << c.t;
  }
  ExpectVecNear(Vec3(1, 2, 3), math::Lerp(Vec3(1, 2, 3), Vec3(5, 6, 7), -0.5f));
  ExpectVecNear(Vec3(5, 6, 7), math::Lerp(Vec3(1, 2, 3), Vec3(5, 6, 7), 1.5f));
  // t = 0.25 by component: 1 + 4 / 4 = 2, 2 + 8 / 4 = 4, 3 - 12 / 4 = 0.
  ExpectVecNear(Vec3(2, 4, 0), math::Lerp(Vec3(1, 2, 3), Vec3(5, 10, -9), 0.25f));
}

TEST(MathScalar, Clamp01) {
  struct Case {
    float in, out;
  };
  // NaN maps to 0, matching how Lerp treats a NaN t.
  const std::vector<Case> cases = {{-1, 0}, {0, 0}, {0.3f, 0.3f}, {1, 1}, {7, 1}, {kNaN, 0}};
  for (const auto& c : cases) EXPECT_EQ(c.out, math::Clamp01(c.in)) << c.in;
}

TEST(MathScalar, Approximately) {
  struct Case {
    float a, b;
    bool same;
  };
  // The tolerance grows with magnitude, so at 1e6 a gap of 0.5 passes and 2 does not. Near zero a
  // small absolute floor takes over: 1e-7 equals 0 but 1e-6 does not. NaN equals nothing, itself
  // included.
  const std::vector<Case> cases = {
      {1, 1, true},
      {1, 1.0000001f, true},
      {1, 1.00001f, false},
      {1, -1, false},
      {1e6f, 1e6f + 0.5f, true},
      {1e6f, 1e6f + 2, false},
      {1e20f, 1e20f * 1.0000005f, true},
      {1e20f, 1e20f * 1.00001f, false},
      {-1e20f, -1e20f * 1.0000005f, true},
      {0, 0, true},
      {0, -0.0f, true},
      {0, 1e-7f, true},
      {-1e-7f, 1e-7f, true},
      {0, 1e-6f, false},
      {kNaN, kNaN, false},
      {kNaN, 0, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.same, math::Approximately(c.a, c.b)) << c.a << " vs " << c.b;
    // Swapped arguments must give the same answer, so the tolerance cannot depend on one side
    // only.
    EXPECT_EQ(c.same, math::Approximately(c.b, c.a)) << c.b << " vs " << c.a;
  }
}

TEST(MathRotation, AngleBetween) {
  using namespace math;
  struct Case {
    const char* name;
    Quat a, b;
    float degrees;
  };
  const Quat q = Euler(30, 40, 50);
  // Angle reports the shorter way round: 170 to -170 is 20, not 340. Very small angles must read
  // as exactly 0, since the cosine of half of 0.1 degrees is only about 4e-7 below 1, a few float
  // steps.
  const std::vector<Case> cases = {
      {"quarter turn", Identity(), AngleAxis(90, Up()), 90},
      {"half turn", Identity(), AngleAxis(180, Up()), 180},
      {"opposite pitches", AngleAxis(30, Right()), AngleAxis(-30, Right()), 60},
      {"shorter way round", AngleAxis(170, Up()), AngleAxis(-170, Up()), 20},
      {"q against -q", q, Quat(-q.w, -q.x, -q.y, -q.z), 0},
      {"same", q, q, 0},
      {"nearly the same", Identity(), AngleAxis(1e-3f, Up()), 0},
      {"within the noise floor", Identity(), AngleAxis(0.1f, Up()), 0},
      {"composed", q, q * AngleAxis(45, Forward()), 45},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NEAR(c.degrees, Angle(c.a, c.b), kDegTol);
    EXPECT_NEAR(c.degrees, Angle(c.b, c.a), kDegTol);
    if (c.degrees == 0) {
      EXPECT_EQ(0.0f, Angle(c.a, c.b));
    }
  }
}

TEST(MathRotation, NlerpClampsTakesTheShortArcAndStaysUnit) {
  using namespace math;
  struct Case {
    const char* name;
    Quat a, b;
    float t;
    Quat expected;
  };
  const Quat quarter = AngleAxis(90, Up());
  // Negating all four components keeps the orientation but puts the target on the far side, so a
  // blend that ignored the sign would go the long way round.
  const Quat negQuarter(-quarter.w, -quarter.x, -quarter.y, -quarter.z);
  const std::vector<Case> cases = {
      {"t below 0", Identity(), quarter, -1, Identity()},
      {"t above 1", Identity(), quarter, 2, quarter},
      {"start", Identity(), quarter, 0, Identity()},
      {"midpoint", Identity(), quarter, 0.5f, AngleAxis(45, Up())},
      {"negated target still halfway", Identity(), negQuarter, 0.5f, AngleAxis(45, Up())},
      // 300 about Y is stored with w < 0; the short way is back through -30.
      {"short arc", Identity(), AngleAxis(300, Up()), 0.5f, AngleAxis(-30, Up())},
      {"from the far side", AngleAxis(300, Up()), Identity(), 1, Identity()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Quat r = Nlerp(c.a, c.b, c.t);
    EXPECT_NEAR(1.0f, std::sqrt(Dot(r, r)), 1e-6f);
    ExpectSameRotation(c.expected, r);
  }
  // Only bounds are checked here, because a normalised linear blend does not turn at constant
  // speed: a quarter of the way to 90 degrees comes to about 21.6, not 22.5.
  const Quat quarterPart = Nlerp(Identity(), quarter, 0.25f);
  EXPECT_NEAR(1.0f, std::sqrt(Dot(quarterPart, quarterPart)), 1e-6f);
  EXPECT_GT(Angle(Identity(), quarterPart), 0.0f);
  EXPECT_LT(Angle(Identity(), quarterPart), 45.0f);
}

TEST(MathTransform, TransformPointScalesRotatesThenTranslates) {
  using namespace math;
  struct Case {
    const char* name;
    Vec3 position;
    Quat rotation;
    Vec3 scale;
    Vec3 point;
    Vec3 expected;
  };
  // In the yaw case, scaling gives (2, 3, 4), the turn gives (4, 3, -2) and adding the position
  // gives (5, 5, 1). Rotating before scaling would end at (3, 5, -1), so the non-uniform scale
  // exposes a wrong order.
  const std::vector<Case> cases = {
      {"identity", Vec3(0), Identity(), Vec3(1), Vec3(1, 2, 3), Vec3(1, 2, 3)},
      {"scale only", Vec3(0), Identity(), Vec3(2, 3, 4), Vec3(1, 1, 1), Vec3(2, 3, 4)},
      {"yaw with non-uniform scale", Vec3(1, 2, 3), AngleAxis(90, Up()), Vec3(2, 3, 4),
       Vec3(1, 1, 1), Vec3(5, 5, 1)},
      {"pitch", Vec3(0), AngleAxis(90, Right()), Vec3(1), Vec3(1, 2, 0), Vec3(1, 0, 2)},
      {"mirrored axis", Vec3(0, 0, 10), Identity(), Vec3(-1, 1, 1), Vec3(3, 0, 0), Vec3(-3, 0, 10)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectVecNear(c.expected, TransformPoint(c.position, c.rotation, c.scale, c.point));
  }
}

TEST(MathTransform, InverseTransformPointUndoesTransformPoint) {
  using namespace math;
  struct Case {
    Vec3 position;
    Quat rotation;
    Vec3 scale;
  };
  // The last case has a negative scale, so the inverse must keep the sign of each factor.
  const std::vector<Case> cases = {
      {Vec3(0), Identity(), Vec3(1)},
      {Vec3(1, 2, 3), AngleAxis(90, Up()), Vec3(2, 3, 4)},
      {Vec3(-5, 0.5f, 7), Euler(30, 40, 50), Vec3(0.5f, 2, -1)},
  };
  const std::vector<Vec3> points = {Vec3(0), Vec3(1, -2, 3), Vec3(-0.25f, 10, 4)};
  for (const auto& c : cases) {
    for (Vec3 p : points) {
      ExpectVecNear(p,
                    InverseTransformPoint(c.position, c.rotation, c.scale,
                                          TransformPoint(c.position, c.rotation, c.scale, p)),
                    1e-4f);
      // The other direction as well, so each function is shown to undo the other.
      ExpectVecNear(p,
                    TransformPoint(c.position, c.rotation, c.scale,
                                   InverseTransformPoint(c.position, c.rotation, c.scale, p)),
                    1e-4f);
    }
  }
}

TEST(MathTransform, InverseTransformPointWithZeroScaleGivesZeroOnThatAxis) {
  // On x, (5 - 1) / 2 = 2. On y and z the scale is 0, and a plain division would give infinity.
  const Vec3 local =
      math::InverseTransformPoint(Vec3(1, 1, 1), math::Identity(), Vec3(2, 0, 0), Vec3(5, 4, 3));
  ExpectVecNear(Vec3(2, 0, 0), local);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(std::isfinite(local[i]));
}

TEST(MathTransform, LossyScaleMultipliesTheChain) {
  const Vec3 chain[] = {Vec3(2, 1, 1), Vec3(1, 3, 1), Vec3(0.5f, 0.5f, -1)};
  // Component products: 2 * 1 * 0.5 = 1, 1 * 3 * 0.5 = 1.5 and 1 * 1 * -1 = -1.
  ExpectVecNear(Vec3(1, 1.5f, -1), math::LossyScale(chain, 3));
  ExpectVecNear(Vec3(2, 1, 1), math::LossyScale(chain, 1));
  // An empty chain gives the neutral scale 1, and with a count of 0 the null pointer must not be
  // read.
  ExpectVecNear(Vec3(1, 1, 1), math::LossyScale(nullptr, 0));
}

}  // namespace
}  // namespace tovel

namespace tovel {
namespace {

TEST(MathLookRotation, PointsForwardAlongTheDirectionWithNoRoll) {
  // Mostly non-unit directions, so LookRotation has to normalise. The last two are vertical, where
  // the direction is parallel to up and a cross product of the two would vanish.
  const Vec3 directions[] = {{0, 0, 1}, {1, 0, 0}, {-2, 0, -2}, {3, -3, 4}, {0, -5, 0}, {0, 2, 0}};
  for (const Vec3& d : directions) {
    SCOPED_TRACE(::testing::Message() << d.x << " " << d.y << " " << d.z);
    const Quat q = math::LookRotation(d);
    ExpectVecNear(glm::normalize(d), q * Vec3(0, 0, 1));
    EXPECT_NEAR((q * Vec3(1, 0, 0)).y, 0.0f, 1e-5f) << "the right axis stays level";
  }
  // A zero vector has no direction to face, so the result must be exactly the identity rather than
  // NaN.
  EXPECT_EQ(math::LookRotation(Vec3(0.0f)), math::Identity());
}

}  // namespace
}  // namespace tovel
