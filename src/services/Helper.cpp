/*
 * Builds one event parameter, moving both strings into the pair.
 */
#include "services/Helper.h"

namespace Vantor::Helper {

StringPair MakePair(std::string key, std::optional<std::string> value) {
  return StringPair(std::move(key), std::move(value));
}

}  // namespace Vantor::Helper
