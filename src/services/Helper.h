#pragma once
// Event parameters: ordered (key, value) pairs of strings. A value of none goes out as null
// (the advertising identifier before the platform has answered).

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Vantor {

using StringPair = std::pair<std::string, std::optional<std::string>>;
using Pairs = std::vector<StringPair>;

namespace Helper {
StringPair MakePair(std::string key, std::optional<std::string> value);
}  // namespace Helper

}  // namespace Vantor
