// Environment variables with in-process overrides.
#include "platform/Environment.h"

#include <unistd.h>

#include <cstdlib>
#include <map>
#include <mutex>
#include <string_view>

extern char** environ;

namespace platform {
namespace {

struct Overrides {
  std::mutex mutex;
  // A stored nullopt hides the variable, while a missing key leaves the environment in force.
  // std::less<> allows lookups by string_view without building a string.
  std::map<std::string, std::optional<std::string>, std::less<>> values;
};

Overrides& TheOverrides() {
  static Overrides overrides;
  return overrides;
}

}  // namespace

std::optional<std::string> GetVariable(const char* name) {
  Overrides& overrides = TheOverrides();
  {
    std::lock_guard lock(overrides.mutex);
    if (auto found = overrides.values.find(std::string_view(name)); found != overrides.values.end()) {
      // A found entry ends the lookup even when it holds nullopt, so a hidden variable never falls
      // through to getenv.
      return found->second;
    }
  }
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

VariableOverride ExchangeVariableOverride(const std::string& name, VariableOverride value) {
  Overrides& overrides = TheOverrides();
  std::lock_guard lock(overrides.mutex);
  VariableOverride previous;
  if (auto found = overrides.values.find(name); found != overrides.values.end()) {
    previous = found->second;
    if (value) {
      // Only the outer level of `value` was tested, so an inner nullopt is stored here as "reads
      // as unset"; an outer nullopt erases the entry instead.
      found->second = *value;
    } else {
      overrides.values.erase(found);
    }
  } else if (value) {
    overrides.values.emplace(name, *value);
  }
  return previous;
}

std::vector<std::string> EnvironmentInForce() {
  Overrides& overrides = TheOverrides();
  std::lock_guard lock(overrides.mutex);
  std::vector<std::string> entries;
  for (char** entry = environ; entry && *entry; ++entry) {
    const std::string_view text(*entry);
    // An entry without '=' makes find answer npos, and the whole text is then the name.
    const std::string_view name = text.substr(0, text.find('='));
    // Overridden names are skipped here and added below, so the old value never stands beside the
    // new one.
    if (!overrides.values.contains(name)) entries.emplace_back(text);
  }
  for (const auto& [name, value] : overrides.values) {
    if (value) entries.push_back(name + "=" + *value);
  }
  return entries;
}

}  // namespace platform
