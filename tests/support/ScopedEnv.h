#pragma once
// Sets an environment variable for the life of the object and puts the old value back after.

#include <cstdlib>
#include <string>

namespace tovel::testing {

class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : _name(name) {
    if (const char* old = std::getenv(name)) _old = old, _had = true;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (_had) {
      setenv(_name, _old.c_str(), 1);
    } else {
      unsetenv(_name);
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* _name;
  std::string _old;
  bool _had = false;
};

}  // namespace tovel::testing
