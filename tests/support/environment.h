#pragma once
// Environment variables set for one test and put back afterwards.
#include <cstdlib>
#include <optional>
#include <string>

namespace testing_support {

// Sets `name` to `value` (unsets it for nullptr) for the life of the object;
// the earlier value, or its absence, comes back at the end.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value != nullptr) ::setenv(name, value, 1);
    else ::unsetenv(name);
  }
  ~ScopedEnv() {
    if (old_) ::setenv(name_.c_str(), old_->c_str(), 1);
    else ::unsetenv(name_.c_str());
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::optional<std::string> old_;
};

// The printer target (PENWRIGHT_PRINTER) for the life of the object.
class PrinterTarget : public ScopedEnv {
 public:
  explicit PrinterTarget(const std::string& value) : ScopedEnv("PENWRIGHT_PRINTER", value.c_str()) {}
};

}  // namespace testing_support
