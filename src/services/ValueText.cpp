#include "services/ValueText.h"

#include <cmath>

#include <fmt/format.h>

namespace Vantor::Analytics {

std::string GeneralText(float value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
  if (value == 0.0f) return "0";
  // Widening to double is exact, so the seven digits are those of the float itself.
  return fmt::format("{:.7G}", static_cast<double>(value));
}

std::string FixedText4(float value) { return fmt::format("{:.4f}", static_cast<double>(value)); }

}  // namespace Vantor::Analytics
