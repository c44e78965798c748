// The one fixed table of drawing-language commands with their positional
// values, help lines and accepted keys; the line check derived from it, the
// name rules, and the language description sent to a model as its system
// prompt. The table is built once on first use and read-only afterwards.
#pragma once

#include <string>
#include <vector>

#include "drawlang/Text.h"

namespace drawlang {

enum class ValueKind : int { Number = 0, Point = 1, PointList = 2, Colour = 3, Text = 4, YesNo = 5, Choice = 6 };

struct KeySpec {
  std::string name;
  ValueKind kind = ValueKind::Number;
  std::vector<std::string> choices;
  std::string hint;  // replaces the kind's display form when not empty
};

struct CommandSpec {
  std::string name;
  std::string syntax;
  std::string help;
  std::vector<KeySpec> keys;
};

struct CheckResult {
  std::string error;  // empty when the line may run
  std::vector<std::string> warnings;
};

KeySpec MakeKeySpec(std::string name, ValueKind kind, std::vector<std::string> choices = {});
KeySpec MakeHintKeySpec(std::string name, std::string hint);

// fill, stroke, width, opacity, dash, color.
const std::vector<KeySpec>& StyleKeys();
const std::vector<CommandSpec>& GetCommandTable();
std::vector<CommandSpec> BuildCommandTable();

std::string KeyDisplay(const KeySpec& key);
bool IsValidName(std::string_view name);
// FROM>TO with both sides valid names, or a valid name.
bool IsValidNameOrEdge(std::string_view name);
void CheckName(CheckResult& result, const std::string& name, bool allowEdge);
CheckResult CheckLine(const ParsedCommand& parsed);

// The language description (UTF-8).
std::string BuildSystemPrompt(const std::vector<CommandSpec>& table);

}  // namespace drawlang
