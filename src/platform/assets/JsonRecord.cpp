/*
 * Converts one JSON value to one field type. Each overload tests the value's type, and its range
 * for the 32-bit targets, and writes `out` only on success, so a refused value leaves the field as
 * it was. The message returned has no path; the templates in the header put it in front.
 */
#include "platform/assets/JsonRecord.h"

#include <cmath>
#include <limits>

namespace tovel::record_detail {

std::string ReadValue(const nlohmann::json& value, bool& out) {
  if (!value.is_boolean()) return JsonExpected("true or false", value);
  out = value.get<bool>();
  return {};
}

std::string ReadValue(const nlohmann::json& value, std::int32_t& out) {
  constexpr auto kMin = std::numeric_limits<std::int32_t>::min();
  constexpr auto kMax = std::numeric_limits<std::int32_t>::max();
  // Tested first because nlohmann counts unsigned values as integers too: 18446744073709551615
  // read as int64 would become -1 and pass the range check below.
  if (value.is_number_unsigned()) {
    auto wide = value.get<std::uint64_t>();
    if (wide > static_cast<std::uint64_t>(kMax)) return JsonExpected("a 32-bit integer", value);
    out = static_cast<std::int32_t>(wide);
    return {};
  }
  if (value.is_number_integer()) {
    auto wide = value.get<std::int64_t>();
    if (wide < kMin || wide > kMax) return JsonExpected("a 32-bit integer", value);
    out = static_cast<std::int32_t>(wide);
    return {};
  }
  // 3.0 is taken as 3, as scene fields do: authors and tools write both.
  if (value.is_number_float()) {
    double d = value.get<double>();
    if (std::isfinite(d) && d == std::floor(d) && d >= kMin && d <= kMax) {
      out = static_cast<std::int32_t>(d);
      return {};
    }
  }
  return JsonExpected("an integer", value);
}

std::string ReadValue(const nlohmann::json& value, float& out) {
  if (!value.is_number()) return JsonExpected("a number", value);
  double d = value.get<double>();
  // Checked as a double, since casting a value beyond float's range, such as 1e39, is undefined.
  if (!std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max())
    return JsonExpected("a number in float range", value);
  out = static_cast<float>(d);
  return {};
}

std::string ReadValue(const nlohmann::json& value, double& out) {
  if (!value.is_number()) return JsonExpected("a number", value);
  // Integers pass as well; beyond 2^53 they may be rounded.
  out = value.get<double>();
  return {};
}

std::string ReadValue(const nlohmann::json& value, std::string& out) {
  if (!value.is_string()) return JsonExpected("a string", value);
  out = value.get_ref<const std::string&>();
  return {};
}

}  // namespace tovel::record_detail
