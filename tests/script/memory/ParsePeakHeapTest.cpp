// The heap that lexing and parsing a script needs, against the size of its
// source. Every allocation of this test program is counted, so it is a
// program of its own.
#include <gtest/gtest.h>

#include <iostream>
#include <string>

#include "script/ScriptParser.h"
#include "tests/support/HeapCounter.h"

namespace script {
namespace {

constexpr size_t kSourceSize = 1 << 20;

std::u16string Number(size_t n) {
  const std::string text = std::to_string(n);
  return std::u16string(text.begin(), text.end());
}

struct Shape {
  const char* name;
  std::u16string (*line)(size_t i);
  double bytesPerCharacter;  // the bound
};

// Peak heap of parsing about 1 MB of lines of one shape, per character of
// the source (the source itself not counted). A tree of separate nodes, each
// with its own strings and lists, beside a list of every token, took 100 to
// 115 bytes per character for the first two shapes, 28 for the third and
// 320 to 345 for the last two, where nearly every character is a node.
TEST(ScriptParseMemory, PeakHeapStaysWithinAFewTimesTheSource) {
  const Shape shapes[] = {
      {"short statements",
       [](size_t i) { return u"a" + Number(i % 50) + u" = b + " + Number(i % 1000) + u"\n"; }, 28},
      {"long expressions",
       [](size_t i) {
         std::u16string line = u"total = total";
         for (size_t group = 0; group < 8; ++group)
           line += u" + (x" + Number((i + group) % 9) + u" * y1 - " + Number((i * 7 + group) % 1000) + u")";
         return line + u" / 1000\n";
       },
       22},
      {"string literals", [](size_t i) { return u"s = \"line " + Number(i) + u" of a page of plain prose\"\n"; }, 12},
      {"one-letter operands", [](size_t) -> std::u16string { return u"a=b+c*d-e\n"; }, 64},
      {"one-letter statements", [](size_t) -> std::u16string { return u"a\n"; }, 96},
  };
  for (const Shape& shape : shapes) {
    std::u16string text;
    for (size_t i = 0; text.size() < kSourceSize; ++i) text += shape.line(i);
    const size_t before = test::StartHeapPeak();
    const ScriptProgram program = ParseScript(text);
    const double perCharacter = static_cast<double>(test::HeapPeak() - before) / static_cast<double>(text.size());
    EXPECT_TRUE(program.errors.empty()) << shape.name;
    EXPECT_GT(program.statements.size(), text.size() / 250) << shape.name;  // every line parsed
    EXPECT_LE(perCharacter, shape.bytesPerCharacter) << shape.name;
    std::cout << shape.name << ": " << perCharacter << " bytes per character\n";
  }
}

}  // namespace
}  // namespace script
