#pragma once
// The second tier of errors. Bad data (content, saves, a missing device) is reported and
// recovered from; TOVEL_ASSERT is for our own programming errors (a broken invariant, a call
// out of order), which stop the program at once with the place, the condition and why it
// matters. It stays on in every build, the ci preset (RelWithDebInfo, where assert() is off)
// included, so keep it out of the innermost loops.

namespace tovel::assert_detail {
[[noreturn]] void Fail(const char* file, int line, const char* condition, const char* message);
}  // namespace tovel::assert_detail

#define TOVEL_ASSERT(condition, message) \
  ((condition) ? static_cast<void>(0)    \
               : ::tovel::assert_detail::Fail(__FILE__, __LINE__, #condition, message))
