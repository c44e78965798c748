// The minute timer's autosave rule: the interval setting, content worth
// keeping, the agent batch and the spacing of later autosaves.
#include "app/Autosave.h"

#include <gtest/gtest.h>

#include "AppTestSupport.h"
#include "document/BrindlecastDoc.h"

namespace {

// Tick arguments count milliseconds while the interval argument counts minutes, so an interval of
// 3 stands against 3 * kMinute ticks.
constexpr std::uint64_t kMinute = 60000;

// A modified book with one block holding `text`, saved under `folder`.
void MakeModifiedBook(CBrindlecastDoc& doc, std::u16string text, const std::filesystem::path& folder) {
  doc.AddFirstBlock();
  doc.SetVersionTextById(doc.book.blocks[0].id, doc.book.blocks[0].versions[0].id, std::move(text));
  // The autosave goes beside this path, as "book.qfk.autosave"; the book file itself is never
  // created here.
  doc.pathName = folder / "book.qfk";
  doc.SetModifiedFlag(true);
}

TEST(AutosaveTest, WritesOnlyWhenEveryConditionHolds) {
  struct Case {
    const char* name;
    int minutes;
    std::u16string text;
    bool modified;
    bool agentRun;
    bool expected;
  };
  // Each refused row breaks one condition and keeps the others, so a failure points at the rule
  // that broke. The white space row includes a no-break space and a paragraph separator, which
  // must count as blank too.
  const Case cases[] = {
      {"ordinary change", 3, u"Once upon a time", true, false, true},
      {"interval 0", 0, u"text", true, false, false},
      {"negative interval", -5, u"text", true, false, false},
      {"white space only", 3, u" \t\n\u00A0\u2029", true, false, false},
      {"not modified", 3, u"text", false, false, false},
      {"agent batch open", 3, u"text", true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    apptest::ScratchFolder folder;
    CBrindlecastDoc doc;
    MakeModifiedBook(doc, c.text, folder.Path());
    doc.SetModifiedFlag(c.modified);
    // Set in every row, so the "not modified" row is refused while this flag is still true.
    doc.dirtySinceAutosave = true;
    if (c.agentRun) doc.BeginAgentRun();
    EXPECT_EQ(app::RunAutosaveTick(doc, c.minutes, 10 * kMinute), c.expected);
    EXPECT_EQ(std::filesystem::exists(folder.Path() / "book.qfk.autosave"), c.expected);
    if (c.agentRun) doc.EndAgentRun();
  }
}

TEST(AutosaveTest, PictureBlockAloneIsWorthSaving) {
  BookData book;
  BookBlock block;
  block.kind = kBlockPicture;
  book.blocks.push_back(block);
  EXPECT_TRUE(app::HasContentWorthSaving(book));
  // Only the kind changes: the block has no text in either case, so a picture counts by its kind
  // and a text block needs words.
  book.blocks[0].kind = kBlockText;
  EXPECT_FALSE(app::HasContentWorthSaving(book));
}

TEST(AutosaveTest, LaterAutosavesWaitForTheIntervalAndAChange) {
  apptest::ScratchFolder folder;
  CBrindlecastDoc doc;
  MakeModifiedBook(doc, u"First words", folder.Path());
  doc.dirtySinceAutosave = true;
  const std::uint64_t start = 100 * kMinute;
  ASSERT_TRUE(app::RunAutosaveTick(doc, 3, start));
  EXPECT_EQ(doc.lastAutosaveTick, start);
  EXPECT_FALSE(doc.dirtySinceAutosave);
  // No change since: nothing at the next ticks.
  EXPECT_FALSE(app::RunAutosaveTick(doc, 3, start + 4 * kMinute));
  // Changes every few seconds: the next autosave waits for three minutes.
  doc.SetVersionTextById(doc.book.blocks[0].id, doc.book.blocks[0].versions[0].id, u"Second words");
  // The edit itself raises the flag that the autosave had cleared; the test does not set it by
  // hand.
  EXPECT_TRUE(doc.dirtySinceAutosave);
  EXPECT_FALSE(app::RunAutosaveTick(doc, 3, start + kMinute));
  EXPECT_FALSE(app::RunAutosaveTick(doc, 3, start + 2 * kMinute));
  // The wait runs from the last successful autosave, at minute 100. Minutes 101 and 102 are
  // refused without restarting it, and minute 103 passes because exactly three minutes is enough.
  EXPECT_TRUE(app::RunAutosaveTick(doc, 3, start + 3 * kMinute));
}

TEST(AutosaveTest, FailedWriteIsRetriedAtTheNextTick) {
  apptest::ScratchFolder folder;
  CBrindlecastDoc doc;
  MakeModifiedBook(doc, u"Words", folder.Path() / "missing-folder");
  doc.dirtySinceAutosave = true;
  EXPECT_FALSE(app::RunAutosaveTick(doc, 3, kMinute));
  EXPECT_EQ(doc.lastAutosaveTick, 0u);
  EXPECT_TRUE(doc.dirtySinceAutosave);
  std::filesystem::create_directories(folder.Path() / "missing-folder");
  // Minute 2 is less than three minutes after tick 0, so this passes only because a
  // lastAutosaveTick of 0 does not count as an earlier autosave.
  EXPECT_TRUE(app::RunAutosaveTick(doc, 3, 2 * kMinute));
}

}  // namespace
