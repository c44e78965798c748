/*
 * Puts bytes and text on the platform clipboard and reads them back, first directly and then
 * through blocks copied from one document into another. The clipboard is shared state, so each
 * test puts its own data there before it reads.
 */
#include <gtest/gtest.h>

#include "app/ui/SystemBlockClipboard.h"
#include "document/BlockClipboard.h"
#include "document/BrindlecastDoc.h"
#include "platform/ui/Clipboard.h"

namespace {

using appui::SystemBlockClipboard;

TEST(BlockClipboardTransportTest, BytesAndTextRoundTrip) {
  // The zeros at the start and in the middle would cut the data short if it were handled as a C
  // string; the emoji needs a surrogate pair in UTF-16.
  const std::vector<uint8_t> bytes = {0, 1, 2, 255, 0, 42};
  ASSERT_TRUE(platform::ui::PutClipboardData("QuillfernTest_v1", bytes, u"caf\u00E9 \U0001F600"));
  EXPECT_TRUE(platform::ui::ClipboardHasFormat("QuillfernTest_v1"));
  EXPECT_FALSE(platform::ui::ClipboardHasFormat("QuillfernOther_v1"));
  EXPECT_EQ(platform::ui::GetClipboardData("QuillfernTest_v1"), bytes);
  EXPECT_EQ(platform::ui::GetClipboardText(), u"caf\u00E9 \U0001F600");
  EXPECT_FALSE(platform::ui::GetClipboardData("QuillfernOther_v1").has_value());
}

TEST(BlockClipboardTransportTest, BlocksTravelBetweenDocuments) {
  CBrindlecastDoc source;
  for (auto text : {u"One", u"Two", u"Three"}) source.book.blocks.push_back(source.NewTextBlock(text, {}));
  SystemBlockClipboard clipboard;
  ASSERT_TRUE(source.CopyBlocks({source.book.blocks[0].id, source.book.blocks[2].id}, clipboard));
  // Only blocks 0 and 2 are copied, and a blank line separates them in the plain text.
  EXPECT_EQ(platform::ui::GetClipboardText(), u"One\n\nThree");

  CBrindlecastDoc target;
  ASSERT_TRUE(target.PasteBlocks(clipboard));
  ASSERT_EQ(target.book.blocks.size(), 2u);
  EXPECT_EQ(target.book.blocks[1].LiveVersion()->text, u"Three");
}

TEST(BlockClipboardTransportTest, PictureOnlyCopiesPutNoText) {
  ASSERT_TRUE(platform::ui::PutClipboardData("QuillfernTest_v1", std::vector<uint8_t>{7}, u""));
  EXPECT_FALSE(platform::ui::GetClipboardText().has_value());
  EXPECT_EQ(platform::ui::GetClipboardData("QuillfernTest_v1"), std::vector<uint8_t>{7});
}

}  // namespace
