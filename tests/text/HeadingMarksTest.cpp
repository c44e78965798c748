// Heading lines without their '#' and emphasis marks.
#include "text/HeadingMarks.h"

#include <gtest/gtest.h>

#include "platform/TextConvert.h"

namespace text {
namespace {

TEST(HeadingMarks, StripHeadingMarks) {
  const std::pair<std::u16string, std::u16string> cases[] = {
      {u"## The words  ", u"The words"},
      {u"###", u""},
      {u"  \t#Tight", u"Tight"},
      {u"# **Bold** and _it_", u"Bold and it"},
      {u"Plain \\*star\\*", u"Plain *star*"},
      {u"# ~~~~", u"~~~~"},  // only marks: the unparsed line stays
      {u"\u00A0Kept\u00A0", u"\u00A0Kept\u00A0"},
      {u"\r\n", u""},
  };
  for (const auto& [line, expected] : cases) {
    EXPECT_EQ(StripHeadingMarks(line), expected) << platform::Utf16ToUtf8(line);
  }
}

}  // namespace
}  // namespace text
