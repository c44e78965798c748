// An environment variable given to this process's own readers for a scope,
// without setenv: the toolkit's threads read the environment, and changing
// it under them can crash the test program.
#pragma once

#include <optional>
#include <string>
#include <utility>

#include "platform/Environment.h"

namespace testing_support {

// Sets `name` to `value` (nullopt: reads as unset) for the program's code
// until the guard goes, then puts back what was in force before.
class ScopedVariable {
 public:
  ScopedVariable(std::string name, std::optional<std::string> value)
      : name_(std::move(name)), previous_(platform::ExchangeVariableOverride(name_, std::move(value))) {}
  ~ScopedVariable() { platform::ExchangeVariableOverride(name_, std::move(previous_)); }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  std::string name_;
  platform::VariableOverride previous_;
};

}  // namespace testing_support
