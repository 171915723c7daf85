#include "platform/core/Assert.h"

#include <cstdio>
#include <cstdlib>

namespace tovel::assert_detail {

void Fail(const char* file, int line, const char* condition, const char* message) {
  // Straight to stderr: the log may be what broke, and the process ends here.
  std::fprintf(stderr, "%s:%d: assertion failed: %s: %s\n", file, line, condition, message);
  std::fflush(stderr);
  std::abort();
}

}  // namespace tovel::assert_detail
