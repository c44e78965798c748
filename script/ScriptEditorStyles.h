// The syntax colouring of the script editor as a pure function over the
// editor's UTF-8 bytes: one style number per byte. The editor's lexer
// ("scriptrunner") runs it from the start of the line that needs styling.
#pragma once

#include <string>
#include <string_view>

namespace script {

// Style numbers.
enum ScriptEditorStyle : int {
  kScriptStyleDefault = 0,  // operators, spaces, line ends, other names
  kScriptStyleKeyword = 1,
  kScriptStyleString = 2,   // plain and triple-quoted strings
  kScriptStyleComment = 3,  // "//" to the line end (the line end excluded)
  kScriptStyleNumber = 4,
  kScriptStyleLibrary = 5,  // builtin functions and the host objects
  kScriptStyleConstant = 6, // TEXT, SUMMARY, LORE, OUTLINE, NOTES
  kScriptStyleMethod = 7,   // a name after "." followed by "("
};

// Styles `bytes`, which start at a line start. `initialStyle` is the style of
// the byte before them: kScriptStyleString there means they begin inside a
// triple-quoted string.
std::string StyleScriptEditorText(std::string_view bytes, int initialStyle);

}  // namespace script
