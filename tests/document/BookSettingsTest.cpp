// Tests of the book settings operations: house style and page, apostrophe
// and project words, word totals, quote settings, checks, review and fixes.
#include "document/BookSettings.h"

#include <gtest/gtest.h>

#include "DocumentTestSupport.h"
#include "typeset/ShippedFonts.h"

namespace {

using docsupport::Fingerprint;
using docsupport::LiveTexts;
using docsupport::TestDoc;

struct StyleCase {
  const char* name;
  void (*change)(HouseStyle&, bool&, uint8_t&, PageLayout&);
  bool changed;
  DocumentUpdateHint hint;
};

TEST(SetHouseStyle, RecordsOnlyChangesWithTheRightHint) {
  const StyleCase cases[] = {
      {"equal", [](HouseStyle&, bool&, uint8_t&, PageLayout&) {}, false, HintRebuildAll},
      {"id only", [](HouseStyle& s, bool&, uint8_t&, PageLayout&) { s.id = "prose.other"; }, true, HintRebuildAll},
      {"quote style", [](HouseStyle&, bool&, uint8_t& q, PageLayout&) { q = 1; }, true, HintRebuildAll},
      {"trim size", [](HouseStyle&, bool&, uint8_t&, PageLayout& l) { l.trimWidth = 396; }, true, HintPageSetupChanged},
      {"justify", [](HouseStyle&, bool& j, uint8_t&, PageLayout&) { j = false; }, true, HintRebuildAll},
      {"body size", [](HouseStyle&, bool&, uint8_t&, PageLayout& l) { l.bodySize = 12; }, true, HintPageSetupChanged},
  };
  for (const auto& c : cases) {
    TestDoc t({u"text"});
    HouseStyle style = t.doc.book.printStyle;
    bool justify = t.doc.book.justify;
    uint8_t quotes = t.doc.book.quoteStyle;
    PageLayout layout = t.doc.book.pageLayout;
    c.change(style, justify, quotes, layout);
    const auto before = Fingerprint(t.doc.book);
    EXPECT_EQ(t.doc.SetHouseStyle(style, justify, t.doc.book.hyphenate, quotes, layout), c.changed) << c.name;
    if (!c.changed) {
      EXPECT_TRUE(t.doc.UndoSteps().empty()) << c.name;
      EXPECT_TRUE(t.view.hints.empty()) << c.name;
      continue;
    }
    EXPECT_EQ(t.view.hints.back().first, c.hint) << c.name;
    EXPECT_EQ(t.doc.UndoSteps().size(), 1u) << c.name;
    ASSERT_TRUE(t.doc.Undo());
    EXPECT_EQ(Fingerprint(t.doc.book), before) << c.name;
  }
}

TEST(SetHouseStyle, PendingTypingBecomesItsOwnStepFirst) {
  TestDoc t({u"text"});
  t.doc.LoadPendingTextEdit(t.Id(0), 0);
  t.doc.SetVersionTextById(t.Id(0), t.Block(0).versions[0].id, u"typed");
  PageLayout layout = t.doc.book.pageLayout;
  layout.topMargin = 60;
  ASSERT_TRUE(t.doc.SetHouseStyle(t.doc.book.printStyle, true, true, 0, layout));
  EXPECT_EQ(t.doc.UndoSteps().size(), 2u);
  ASSERT_TRUE(t.doc.Undo());
  EXPECT_EQ(LiveTexts(t.doc.book)[0], u"typed");
}

TEST(SetApostropheWords, NormalizesAndCountsReordersAsChanges) {
  TestDoc t({u"text"});
  EXPECT_TRUE(t.doc.SetApostropheWords({u"  'Tis ", u"\u2019tis", u"TIS\r\n", u"''", u"   ", u"Twas"}));
  EXPECT_EQ(t.doc.book.apostropheWords, (std::vector<std::u16string>{u"tis", u"twas"}));
  EXPECT_FALSE(t.doc.SetApostropheWords({u"tis", u"'twas"}));
  EXPECT_TRUE(t.doc.SetApostropheWords({u"twas", u"tis"}));
  EXPECT_EQ(t.doc.UndoSteps().size(), 2u);
  ASSERT_TRUE(t.doc.Undo());
  EXPECT_EQ(t.doc.book.apostropheWords, (std::vector<std::u16string>{u"tis", u"twas"}));
}

TEST(AddProjectWord, AddsOnceWithoutAStep) {
  TestDoc t({u"text"});
  t.doc.AddProjectWord(u"");
  EXPECT_FALSE(t.doc.IsModified());
  t.doc.AddProjectWord(u"Quillfern");
  EXPECT_TRUE(t.doc.IsModified());
  t.doc.SetModifiedFlag(false);
  t.doc.AddProjectWord(u"Quillfern");
  EXPECT_FALSE(t.doc.IsModified());
  t.doc.AddProjectWord(u"quillfern");
  EXPECT_EQ(t.doc.book.projectWords, (std::vector<std::u16string>{u"Quillfern", u"quillfern"}));
  EXPECT_TRUE(t.doc.UndoSteps().empty());
}

TEST(GetPageSetupFacts, CountsLiveTextBlocksOnly) {
  TestDoc t({u"one two three", u"four five", u"six"});
  t.Block(1).kind = kBlockSummary;
  t.Block(2).liveIndex = 4;  // not a valid live index
  t.doc.lastPdfPageCount = 212;
  t.doc.book.printStyle.family = 1;
  const typeset::PageSetupFacts facts = t.doc.GetPageSetupFacts();
  EXPECT_EQ(facts.textCharacters, 13);
  EXPECT_EQ(facts.lastExportPageCount, 212);
  EXPECT_EQ(facts.houseStyleFamily, 1);
}

TEST(GetQuoteSettings, CopiesTheBookAndTestsTheBodyFont) {
  TestDoc t({u"text"});
  t.doc.book.quoteStyle = 1;
  t.doc.book.apostropheWords = {u"tis"};
  auto settings = t.doc.GetQuoteSettings();
  EXPECT_EQ(settings.style, 1);
  EXPECT_EQ(settings.apostropheWords, t.doc.book.apostropheWords);
  EXPECT_EQ(settings.fontHasPrime, typeset::FontHasPrimeGlyphs(u"Georgia"));
  t.doc.book.printStyle.bodyFont = u"No Such Family";
  EXPECT_EQ(t.doc.GetQuoteSettings().fontHasPrime, typeset::FontHasPrimeGlyphs(u"No Such Family"));
}

TEST(CheckBlockQuotes, CarriesOpenQuotesFromEarlierParagraphs) {
  TestDoc t({u"\u201CIt began here,", u"and went on.\"", u"Plain."});
  t.Block(2).kind = kBlockSummary;
  EXPECT_FALSE(t.doc.CheckBlockQuotes(999).isText);
  EXPECT_FALSE(t.doc.CheckBlockQuotes(t.Id(2)).isText);
  const auto first = t.doc.CheckBlockQuotes(t.Id(0));
  ASSERT_TRUE(first.isText);
  EXPECT_TRUE(first.carryIn.empty());
  EXPECT_EQ(first.nextText, u"and went on.\"");
  const auto second = t.doc.CheckBlockQuotes(t.Id(1));
  ASSERT_TRUE(second.isText);
  EXPECT_EQ(second.carryIn, (language::QuoteCarryState{true}));
  ASSERT_EQ(second.analysis.marks.size(), 1u);
  EXPECT_EQ(second.analysis.marks[0].role, language::kQuoteClosing);
  EXPECT_EQ(second.analysis.marks[0].fix, u'\u201D');
}

TEST(CollectQuoteReview, SkipsIgnoredFindings) {
  TestDoc t({u"She said \"no\" twice.", u"Fine."});
  auto review = document::CollectQuoteReview(t.doc);
  ASSERT_EQ(review.items.size(), 2u);
  ASSERT_EQ(review.findings.size(), 2u);
  const auto& finding = review.findings[0];
  const auto& item = review.items[finding.paragraphIndex];
  t.doc.ignoredQuoteFindings.insert({item.versionId, document::QuoteFindingKey(item.text, finding.mark)});
  review = document::CollectQuoteReview(t.doc);
  ASSERT_EQ(review.findings.size(), 1u);
  EXPECT_EQ(review.findings[0].mark.position, 12u);

  // The key is the quote's ordinal among the version's quote characters, so
  // text typed in front of it leaves it ignored.
  t.Block(0).versions[0].SetText(std::u16string(u"Then she said \"no\" twice."));
  review = document::CollectQuoteReview(t.doc);
  ASSERT_EQ(review.findings.size(), 1u);
  EXPECT_EQ(review.findings[0].mark.position, 17u);
}

TEST(QuoteFindingKey, CountsTheQuoteCharactersBeforeTheMark) {
  const std::u16string text = u"a\"b'c‘d’e“f”g′h″i«j\"";
  language::QuoteMark mark;
  mark.position = text.size() - 1;
  mark.character = u'"';
  EXPECT_EQ(document::QuoteFindingKey(text, mark), 8u);  // the guillemet is not one of them
  mark.position = 0;
  EXPECT_EQ(document::QuoteFindingKey(text, mark), 0u);
}

TEST(ApplyQuoteFixes, AppliesMatchingFixesInThreeBlocksAsOneStep) {
  TestDoc t({u"\"A\"", u"'B'", u"\"C\"", u"untouched"});
  t.doc.book.selectedBlockId = t.Id(3);
  const auto before = Fingerprint(t.doc.book);
  auto vid = [&](size_t i) { return t.Block(i).versions[0].id; };
  const std::vector<document::QuoteFix> fixes = {
      {vid(0), 0, u'"', u'\u201C'}, {vid(0), 2, u'"', u'\u201D'}, {vid(1), 0, u'\'', u'\u2018'},
      {vid(1), 2, u'"', u'\u2019'},  // stale: the text holds ' there
      {vid(2), 2, u'"', u'\u201D'},  {vid(2), 9, u'"', u'x'},  {vid(2), -1, u'"', u'x'}, {999, 0, u'"', u'x'},
  };
  ASSERT_TRUE(document::ApplyQuoteFixes(t.doc, fixes));
  EXPECT_EQ(t.doc.book.selectedBlockId, t.Id(3));  // the fixes select nothing
  EXPECT_EQ(LiveTexts(t.doc.book),
            (std::vector<std::u16string>{u"\u201CA\u201D", u"\u2018B'", u"\"C\u201D", u"untouched"}));
  EXPECT_EQ(t.view.hints, (std::vector<docsupport::Hint>{
                              {HintBlockChanged, t.Id(0)}, {HintBlockChanged, t.Id(1)}, {HintBlockChanged, t.Id(2)}}));
  EXPECT_EQ(t.doc.UndoSteps().size(), 1u);
  ASSERT_TRUE(t.doc.Undo());
  EXPECT_EQ(Fingerprint(t.doc.book), before);
  EXPECT_FALSE(document::ApplyQuoteFixes(t.doc, {{vid(3), 0, u'"', u'x'}}));
  EXPECT_EQ(t.doc.UndoSteps().size(), 0u);
}

}  // namespace
