// Joining with blank lines and replacing every occurrence.
#include "text/JoinText.h"

#include <gtest/gtest.h>

namespace text {
namespace {

// Pins two UTF-16 helpers, one joining parts with a blank line and one replacing a text
// throughout. Empty parts add no separator, but line breaks inside a part are kept.
TEST(JoinTextTest, JoinWithBlankLines) {
  EXPECT_EQ(JoinWithBlankLines({}), u"");
  EXPECT_EQ(JoinWithBlankLines({u"", u""}), u"");
  EXPECT_EQ(JoinWithBlankLines({u"", u"a", u"", u"b", u""}), u"a\n\nb");
  EXPECT_EQ(JoinWithBlankLines({u"a\n", u"b"}), u"a\n\n\nb");
}

TEST(JoinTextTest, ReplaceAllOccurrences) {
  struct Case {
    std::u16string text, what, with, expected;
  };
  // Inserted text is not searched again, so doubling x ends, and an empty pattern changes nothing.
  const Case cases[] = {
      {u"a-b-c", u"-", u"+", u"a+b+c"},   {u"xx", u"x", u"xx", u"xxxx"}, {u"aaa", u"aa", u"b", u"ba"},
      {u"abc", u"", u"z", u"abc"},        {u"abc", u"d", u"z", u"abc"},  {u"{p}{p}", u"{p}", u"", u""},
  };
  for (const Case& c : cases) EXPECT_EQ(ReplaceAllOccurrences(c.text, c.what, c.with), c.expected);
}

}  // namespace
}  // namespace text
