#pragma once
// The text forms of numeric event parameter values, so every sender writes them alike.
//   GeneralText  "time_spent": a 32-bit float with up to 7 significant digits, as the general
//                format of a float prints: 12.5 -> "12.5", 0.1f -> "0.1", 1234567 -> "1234567",
//                12345678 -> "1.234568E+07", 1e-05 -> "1E-05", 0.0001 -> "0.0001". Scientific
//                form once the exponent is below -4 or at least 7, with "E", a sign and at least
//                two exponent digits; no trailing zeros. Both zeros print "0"; the others are
//                "NaN", "Infinity" and "-Infinity".
//   FixedText4   the camera rotation keys: exactly four decimals, fmt's "{:.4f}" ("-12.3457";
//                a small negative value keeps its sign: "-0.0000").
// Whole numbers ("level_no", "chap_no", "gained_crystals", "hint_cost") are plain decimal:
// fmt::to_string.

#include <string>

namespace Vantor::Analytics {

std::string GeneralText(float value);
std::string FixedText4(float value);

}  // namespace Vantor::Analytics
