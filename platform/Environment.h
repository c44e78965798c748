// The program's environment variables, read through one place so that tests
// can give the running process a value without setenv, which is unsafe once
// the toolkit's threads run (they read the environment themselves).
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace platform {

// The value of `name` for this process: a value given by
// ExchangeVariableOverride when there is one, else the process environment.
// nullopt when unset. Safe from any thread.
std::optional<std::string> GetVariable(const char* name);

// A variable as this process's readers see it in place of the environment:
// nullopt leaves the environment's value in force, an inner nullopt makes
// the variable read as unset.
using VariableOverride = std::optional<std::optional<std::string>>;

// Puts `value` in force for `name` and answers the override it replaced.
// Only GetVariable sees it: the process environment and child processes are
// unchanged (tests start children with the environment they build).
VariableOverride ExchangeVariableOverride(const std::string& name, VariableOverride value);

// Every variable in force for this process as "NAME=value" strings (the
// environment with the overrides applied), for starting a child process.
std::vector<std::string> EnvironmentInForce();

}  // namespace platform
