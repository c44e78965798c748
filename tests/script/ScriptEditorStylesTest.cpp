// The script editor's colouring: one style digit per byte for each case.
#include "script/ScriptEditorStyles.h"

#include <gtest/gtest.h>

namespace script {
namespace {

// Adding '0' turns each raw style value into a printable digit, so 3 becomes '3' and a failed
// comparison can be read; this holds for values 0 to 9.
std::string Digits(std::string_view bytes, int initial = 0) {
  std::string styles = StyleScriptEditorText(bytes, initial);
  for (char& c : styles) c = static_cast<char>('0' + c);
  return styles;
}

TEST(ScriptEditorStyles, Cases) {
  struct Case {
    const char* text;
    // Counted in bytes, not characters: the é in the last case takes two, so its text needs nine
    // digits.
    const char* styles;
    // Style in force before the first byte: "no end" begun inside a string stays 2 throughout.
    int initial = 0;
  } cases[] = {
      {"let total = len(s) // count", "111" "0" "00000" "000" "555" "000" "0" "33333333"},
      {"document.blocks", "555555550000000"},
      {"a.b (\"hi\")", "0070022220"},
      {".5 1.2.3 x.5", "440444440044"},
      {"Let For text print", "0000000000000" "11111"},
      {"TEXT NOTES Notes", "6666066666000000"},
      {"\"open\nx", "2222200"},
      {"\"a\\\"b\" c", "22222200"},
      {"s = \"\"\"one\ntwo", "0000" "2222222222"},
      {"two\"\"\" x", "22222200", kScriptStyleString},
      {"no end", "222222", kScriptStyleString},
      {"x.y", "000"},
      {"obj.run\t(1)", "00007770040"},
      {"caf\xC3\xA9 = 1", "000000004"},
  };
  for (const Case& c : cases) EXPECT_EQ(Digits(c.text, c.initial), c.styles) << c.text;
}

}  // namespace
}  // namespace script
