// Programming errors stop the program at once, saying where and why, in every build (the ci
// preset is RelWithDebInfo, where assert() is off).

#include <gmock/gmock.h>

#include "platform/core/Assert.h"
#include "support/Harness.h"

namespace tovel::testing {
namespace {

using AssertDeathTest = RuntimeTest;

TEST_F(AssertDeathTest, AFailedAssertionNamesThePlaceTheConditionAndTheReason) {
  const int parts = 2;
  EXPECT_DEATH(TOVEL_ASSERT(parts == 3, "a block has three parts"),
               "AssertTest\\.cpp:[0-9]+: assertion failed: parts == 3: a block has three parts");
  TOVEL_ASSERT(parts == 2, "a held assertion does nothing");
}

// Each is a mistake in our own code that would otherwise crash somewhere later, or corrupt the
// frame's order without a word.
TEST_F(AssertDeathTest, MisuseOfTheEngineStopsAtTheMistake) {
  Object& gone = Make("Gone");
  Ref<Object> ref(&gone);
  world().Destroy(gone);
  EXPECT_DEATH(ref->GetName(), "the reference's target is gone");
  EXPECT_DEATH(static_cast<void>(*Ref<Object>()), "the reference's target is gone");

  class Reentrant : public Component {
   public:
    void Update() override { Runtime::Current()->RunFrame(1.0 / 60.0); }
  };
  Make("Loop").AddComponent<Reentrant>();
  EXPECT_DEATH(Step(), "RunFrame was called from inside a frame");
}

}  // namespace
}  // namespace tovel::testing
