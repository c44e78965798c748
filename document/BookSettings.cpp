// Book-level settings of the document: house style and page, quote
// settings, quote checks and fixes, apostrophe and project words, and the
// totals the page and publish dialogs show.
#include "document/BookSettings.h"

#include <algorithm>
#include <map>
#include <optional>

#include "document/TextCommands.h"
#include "language/QuoteEditing.h"
#include "model/DefaultToGeorgia.h"
#include "platform/Unicode.h"
#include "publish/ExportOptions.h"
#include "typeset/ShippedFonts.h"

namespace {

// One apostrophe word as the list stores it, or empty to skip it.
std::u16string NormalizeApostropheWord(std::u16string_view word) {
  // Leading apostrophes, straight or curly, go along with white space, so " 'Tis " is stored as
  // "tis". A word of nothing but these characters gives an empty result.
  const size_t first = word.find_first_not_of(u" \t\r\n'\u2019");
  if (first == std::u16string_view::npos) return {};
  // Only white space is cut at the end, so a closing apostrophe as in "dogs'" stays. The character
  // at `first` is not white space, so a last one is always found and the length is at least 1.
  const size_t last = word.find_last_not_of(u" \t\r\n");
  return platform::unicode::ToLower(word.substr(first, last + 1 - first));
}

}  // namespace

// False means either that editing is not allowed or that all five values equal the book's; in both
// cases no step is recorded.
bool CBrindlecastDoc::SetHouseStyle(const HouseStyle& style, bool justify, bool hyphenate, uint8_t quoteStyle,
                                    const PageLayout& layout) {
  if (!AllowUserEdit()) return false;
  if (style.Equals(book.printStyle) && justify == book.justify && hyphenate == book.hyphenate &&
      quoteStyle == book.quoteStyle && layout == book.pageLayout) {
    return false;
  }
  // Must be read before the fields below change: comparing it with the setup afterwards decides
  // whether the views hear of a page change or of a plain rebuild.
  const PageSetup pageBefore = EffectivePageSetup();
  // Typing recorded first keeps it undoable apart from the style change.
  CommitPendingTextEdit();
  DocSnapshot before = TakeSnapshot();
  book.printStyle = style;
  book.justify = justify;
  book.hyphenate = hyphenate;
  book.quoteStyle = quoteStyle;
  // Loading sets this flag when the file's page layout had to be adjusted. A different layout
  // chosen here replaces that one, so the flag is cleared; changing only the style leaves it.
  if (!(layout == book.pageLayout)) pageLayoutReset = false;
  book.pageLayout = layout;
  RecordChange(std::move(before), EffectivePageSetup() == pageBefore ? HintRebuildAll : HintPageSetupChanged);
  return true;
}

// Puts together the settings that checking, conforming and the quote review share, so all of them
// judge by the same rules.
language::QuoteSettings CBrindlecastDoc::GetQuoteSettings() {
  language::QuoteSettings settings;
  settings.style = book.quoteStyle;
  settings.apostropheWords = book.apostropheWords;
  const std::u16string family = model::DefaultToGeorgia(book.printStyle.bodyFont);
  // The font is tested again only when the family differs from the last one tested, since this
  // runs for each quote check. Only one family is remembered, so switching back and forth tests
  // each time.
  if (family != primeFamilyTested_) {
    primeFamilyTested_ = family;
    primeFamilyHasPrimes_ = typeset::FontHasPrimeGlyphs(family);
  }
  settings.fontHasPrime = primeFamilyHasPrimes_;
  return settings;
}

// An unknown block, or one outside the chain of quoted text, returns the check with its defaults.
// Otherwise the result carries the context used as well as the analysis, so a caller can repeat
// the analysis with the same context.
CBrindlecastDoc::BlockQuoteCheck CBrindlecastDoc::CheckBlockQuotes(uint32_t blockId) {
  BlockQuoteCheck check;
  const int index = book.IndexOfBlock(blockId);
  if (index < 0) return check;
  const auto settings = GetQuoteSettings();
  auto place = language::QuotePlaceOfBlock(book.blocks, static_cast<size_t>(index), settings);
  if (!place.inChain) return check;
  check.isText = true;
  check.carryIn = std::move(place.carryIn);
  check.nextText = place.nextText;
  // The carry-in is read from `check` because `place` has already given it up in the move above.
  check.analysis = language::AnalyzeQuoteMarks(book.blocks[static_cast<size_t>(index)].LiveVersion()->text.str(),
                                               settings, check.carryIn, check.nextText);
  return check;
}

// A block's text is conformed with the carry-in from earlier text and with the text that follows.
// An id not in the book gets neither, which SetBlockNote relies on by passing 0.
std::u16string CBrindlecastDoc::ConformQuotesForBlock(uint32_t blockId, std::u16string_view text) {
  const auto settings = GetQuoteSettings();
  const int index = book.IndexOfBlock(blockId);
  if (index < 0) return language::ConformQuotesToStyle(text, settings);
  const auto place = language::QuotePlaceOfBlock(book.blocks, static_cast<size_t>(index), settings);
  return language::ConformQuotesToStyle(text, settings, place.carryIn, place.nextText);
}

// Words are compared after normalizing and the first of equal ones keeps its place, so "'Tis",
// "tis " and a lone apostrophe become a list with just "tis". The order counts: the same words in
// another order are a change.
bool CBrindlecastDoc::SetApostropheWords(const std::vector<std::u16string>& words) {
  if (!AllowUserEdit()) return false;
  std::vector<std::u16string> list;
  for (const auto& word : words) {
    std::u16string normalized = NormalizeApostropheWord(word);
    if (!normalized.empty() && std::find(list.begin(), list.end(), normalized) == list.end()) {
      list.push_back(std::move(normalized));
    }
  }
  if (list == book.apostropheWords) return false;
  CommitPendingTextEdit();
  DocSnapshot before = TakeSnapshot();
  book.apostropheWords = std::move(list);
  RecordChange(std::move(before), HintRebuildAll);
  return true;
}

// Takes no snapshot, so adding a word is no undo step; only the modified flag tells that there is
// something to save. The comparison is exact, so "Tam" and "tam" are two words.
void CBrindlecastDoc::AddProjectWord(std::u16string word) {
  if (word.empty() || std::find(book.projectWords.begin(), book.projectWords.end(), word) != book.projectWords.end()) {
    return;
  }
  book.projectWords.push_back(std::move(word));
  SetModifiedFlag(true);
}

// Saved with the book but, like a project word, not an undo step.
void CBrindlecastDoc::SetThesaurusDictionary(std::u16string name) {
  if (name == book.thesaurusDictionary) return;
  book.thesaurusDictionary = std::move(name);
  SetModifiedFlag(true);
}

void CBrindlecastDoc::ShowStatus(std::u16string_view text) {
  if (host_) host_->ShowStatus(text);
}

namespace document {

// In a text such as He said "yes", the closing mark has key 1. More words in front leave it at 1,
// while another quote mark in front makes it 2, and a finding ignored under 1 is then no longer
// matched.
uint64_t QuoteFindingKey(std::u16string_view text, const language::QuoteMark& mark) {
  return language::QuoteOrdinal(text, mark.position);
}

QuoteReviewFindings CollectQuoteReview(CBrindlecastDoc& doc) {
  QuoteReviewFindings review;
  // Findings refer to these items by index, so the list must keep its order and length for as long
  // as the findings are used.
  review.items = language::CollectQuoteReviewItems(doc.book.blocks, false);
  for (auto& finding : language::ConvertBookQuoteStyle(review.items, doc.GetQuoteSettings(), language::kQuoteListProblems)) {
    if (finding.paragraphIndex >= review.items.size()) continue;
    const uint32_t versionId = review.items[finding.paragraphIndex].versionId;
    // Ignoring goes by version and key together, so a finding ignored in one version of a block
    // still shows up in another.
    if (doc.ignoredQuoteFindings.count({versionId, QuoteFindingKey(review.items[finding.paragraphIndex].text, finding.mark)})) continue;
    review.findings.push_back(std::move(finding));
  }
  return review;
}

// Works in two passes: the first builds the new texts on copies, the second writes them. If no fix
// matches, it returns before a command is opened. Fixes for a version id not in the book are
// simply never looked up.
bool ApplyQuoteFixes(CBrindlecastDoc& doc, const std::vector<QuoteFix>& fixes) {
  if (!doc.AllowUserEdit()) return false;
  std::map<uint32_t, std::vector<const QuoteFix*>> byVersion;
  for (const auto& fix : fixes) byVersion[fix.versionId].push_back(&fix);
  struct Change {
    uint32_t blockId;
    uint32_t versionIndex;
    std::u16string text;
  };
  std::vector<Change> changes;
  for (const auto& block : doc.book.blocks) {
    // Goes through every version, not just the live one, because a fix names its version by id.
    for (size_t v = 0; v < block.versions.size(); ++v) {
      const auto found = byVersion.find(block.versions[v].id);
      if (found == byVersion.end()) continue;
      std::u16string text = block.versions[v].text.str();
      bool changed = false;
      for (const QuoteFix* fix : found->second) {
        // The sign is tested before the cast, which would turn a negative position into a huge
        // one. In a text of 4 units, positions 0 to 3 pass and 4 is skipped.
        if (fix->position < 0 || static_cast<uint64_t>(fix->position) >= text.size()) continue;
        char16_t& c = text[static_cast<size_t>(fix->position)];
        // Skips a fix whose character has changed since it was found. Each replacement swaps one
        // unit for one unit, so the positions of the other fixes in this text stay right.
        if (c != fix->expected) continue;
        c = fix->replacement;
        changed = true;
      }
      if (changed) changes.push_back({block.id, static_cast<uint32_t>(v), std::move(text)});
    }
  }
  if (changes.empty()) return false;
  // The texts are set directly: the script writes would also select the
  // block they change, and the fixes select nothing.
  doc.BeginCommandEdits();
  for (auto& change : changes) doc.book.FindBlock(change.blockId)->versions[change.versionIndex].SetText(std::move(change.text));
  doc.EndCommandEdits();
  doc.SetModifiedFlag(true);
  // Views are told only after all texts are in place, so none sees a half-fixed book. A block with
  // two changed versions is announced twice.
  for (const auto& change : changes) doc.UpdateAllViews(HintBlockChanged, change.blockId);
  return true;
}

}  // namespace document

// The format picks which pair of styles is written: EPUB has its own, and any other format uses
// the print pair. Everything else, such as justification, page layout and title, is shared, so a
// change made while exporting one format holds for the others.
bool CBrindlecastDoc::ApplyExportDialogResult(const publish::ExportOptions& options, int format) {
  if (!AllowUserEdit()) return false;
  const bool epub = format == publish::kExportEpub;
  // References into the book, so assigning to them below changes the book itself; the snapshot
  // must come before that.
  HouseStyle& slot = epub ? book.epubStyle : book.printStyle;
  std::optional<HouseStyle>& slotAlt = epub ? book.epubAltStyle : book.printAltStyle;
  // The dialog shows an empty body font as "Georgia"; keeping the stored
  // spelling stops that alone from counting as a change.
  HouseStyle chosen = options.houseStyle;
  if (SameFontFamily(chosen.bodyFont, slot.bodyFont)) chosen.bodyFont = slot.bodyFont;
  std::optional<HouseStyle> second = options.customStyle;
  if (second && slotAlt && SameFontFamily(second->bodyFont, slotAlt->bodyFont)) second->bodyFont = slotAlt->bodyFont;

  // Equal when both are absent, or both present with equal styles. If just one is present the
  // first test fails, so an empty optional is never dereferenced.
  const bool sameAlt = second.has_value() == slotAlt.has_value() && (!second || second->Equals(*slotAlt));
  if (chosen.Equals(slot) && sameAlt && options.justify == book.justify && options.hyphenate == book.hyphenate &&
      options.quoteStyle == book.quoteStyle && options.pageLayout == book.pageLayout &&
      options.docxPage == book.docxPage && options.docxPageNumbers == book.docxPageNumbers &&
      options.title == book.title && options.author == book.author && options.language == book.language &&
      options.embedFonts == book.embedFonts && options.printPictures == book.pictures300Ppi) {
    return false;
  }
  const PageSetup pageBefore = EffectivePageSetup();
  // Typing recorded first keeps it undoable apart from the publish choices.
  CommitPendingTextEdit();
  DocSnapshot before = TakeSnapshot();
  slot = std::move(chosen);
  slotAlt = std::move(second);
  book.justify = options.justify;
  book.hyphenate = options.hyphenate;
  book.quoteStyle = options.quoteStyle;
  // As in SetHouseStyle, a newly chosen layout ends the state in which the layout was one adjusted
  // on loading.
  if (!(options.pageLayout == book.pageLayout)) pageLayoutReset = false;
  book.pageLayout = options.pageLayout;
  book.docxPage = options.docxPage;
  book.docxPageNumbers = options.docxPageNumbers;
  book.title = options.title;
  book.author = options.author;
  book.language = options.language;
  book.embedFonts = options.embedFonts;
  book.pictures300Ppi = options.printPictures;
  // A new title or author alone leaves the page setup equal and asks for a plain rebuild.
  RecordChange(std::move(before), EffectivePageSetup() == pageBefore ? HintRebuildAll : HintPageSetupChanged);
  return true;
}

typeset::PageSetupFacts CBrindlecastDoc::GetPageSetupFacts() const {
  typeset::PageSetupFacts facts;
  facts.lastExportPageCount = static_cast<int32_t>(lastPdfPageCount);
  for (const BookBlock& block : book.blocks) {
    // The index test also covers a text block without versions, where even index 0 is out of
    // range.
    if (block.kind != kBlockText || block.liveIndex >= block.versions.size()) continue;
    // Only live versions count: live texts of 1200 and 800 give 2000, however long the other
    // versions are. The sum is 64 bits wide, so a long book cannot overflow it.
    facts.textCharacters += static_cast<int64_t>(block.versions[block.liveIndex].text.size());
  }
  facts.houseStyleFamily = static_cast<int32_t>(book.printStyle.family);
  return facts;
}
