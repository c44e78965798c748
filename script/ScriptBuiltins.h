// The builtin functions of the script language and the table that holds
// them for one run, with the names every run predefines.
#pragma once

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "script/ScriptValue.h"

namespace script {

// Takes the call's argument values; may raise ScriptRuntimeError (line 0).
using ScriptBuiltinFunction = std::function<ScriptValue(const std::vector<ScriptValue>&)>;

class ScriptBuiltinTable {
 public:
  // Inserts or replaces the entry of `name`.
  void Register(const std::u16string& name, ScriptBuiltinFunction function);
  const ScriptBuiltinFunction* Find(const std::u16string& name) const;
  bool Contains(const std::u16string& name) const { return functions_.contains(name); }
  // Names in registration order.
  const std::vector<std::u16string>& Names() const { return names_; }

 private:
  std::unordered_map<std::u16string, ScriptBuiltinFunction> functions_;
  std::vector<std::u16string> names_;
};

ScriptBuiltinTable CreateScriptBuiltinTable();
// Registers the 46 builtins.
void RegisterScriptBuiltins(ScriptBuiltinTable& table);
// The builtin append: a new array of the first argument's elements (none
// when it is not an array) and the second argument when there is one. The
// interpreter knows it by address, to append in place to an array that
// nobody else holds.
ScriptValue BuiltinAppend(const std::vector<ScriptValue>& arguments);
// "TEXT", "SUMMARY", "LORE", "OUTLINE", "NOTES", "document", "llm",
// "promptFlow", "input".
std::vector<std::u16string> ListPredefinedScriptGlobals();

}  // namespace script
