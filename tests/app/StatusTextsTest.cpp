// Word counts with thousands separators and the frame title.
#include "app/StatusTexts.h"

#include <gtest/gtest.h>

TEST(StatusTextsTest, WordCountText) {
  // The last value is 2^64 - 1, the largest a 64-bit count can hold. Only a count of exactly 1
  // takes the singular.
  const std::pair<std::uint64_t, std::u16string> cases[] = {
      {0, u"0 words"},       {1, u"1 word"},          {2, u"2 words"},
      {999, u"999 words"},   {1000, u"1,000 words"},  {1234567, u"1,234,567 words"},
      {100000, u"100,000 words"}, {18446744073709551615u, u"18,446,744,073,709,551,615 words"},
  };
  for (const auto& [count, text] : cases) EXPECT_EQ(app::WordCountText(count), text) << count;
}

TEST(StatusTextsTest, FrameTitle) {
  EXPECT_EQ(app::FrameTitle(u"Untitled"), u"Untitled - Quillfern");
  EXPECT_EQ(app::FrameTitle(u"night.qfk", true), u"*night.qfk - Quillfern");
}

TEST(StatusTextsTest, WrittenFiles) {
  // Kilobytes round to the nearest whole: 1535 / 1024 is just under 1.5 and gives 1, 1536 gives 2.
  // Megabytes keep one decimal below 10 and none from 10 up, and there is no larger unit, so 2^30
  // bytes read as 1,024 MB.
  const std::pair<std::uint64_t, std::u16string> sizes[] = {
      {0, u"0 bytes"},       {1, u"1 byte"},        {1023, u"1,023 bytes"},      {1024, u"1 KB"},
      {1535, u"1 KB"},       {1536, u"2 KB"},       {1048063, u"1,023 KB"},      {1048576, u"1.0 MB"},
      {2516582, u"2.4 MB"},  {10380000, u"9.9 MB"}, {10485760, u"10 MB"},        {1073741824, u"1,024 MB"},
  };
  for (const auto& [bytes, text] : sizes) EXPECT_EQ(app::FileSizeText(bytes), text) << bytes;
}
