// Planning drop caps and lead-ins from block to block and item to item.
#include "typeset/style/ParagraphOpenings.h"

#include <algorithm>

#include "text/ExportText.h"

namespace typeset {
namespace {

// Carries an armed drop cap or lead-in through the book until a paragraph uses it or something in
// between cancels it. PlanParagraphOpenings settles what a whole block does to the state, then
// passes a text block's items one by one to OpeningForParagraph, which fills the plan entry and
// disarms. The state returned for one block has to be given to the next in book order. A stale
// leadInWords may remain in the state, but it is copied to an entry only along with a lead-in.
ParagraphOpening ArmedForFirst(ParagraphOpening state, const OpeningSettings& settings) {
  state.dropCap = settings.dropCapFirst;
  state.leadIn = settings.leadInFirst;
  if (settings.leadInFirst) state.leadInWords = settings.leadInWordsFirst;
  return state;
}

ParagraphOpening ArmedAfterBreak(const BlockExportClass& block, const OpeningSettings& settings) {
  return {false, block.isSceneBreak && settings.leadInAfterBreak, settings.leadInWordsAfterBreak};
}

}  // namespace

OpeningSettings OpeningSettings::From(const BookStyle& style) {
  return {style.dropCapFirst,      style.leadInFirst,           style.leadInAfterBreak,
          style.leadInWordsFirst,  style.leadInWordsAfterBreak, style.family};
}

ParagraphOpening PlanParagraphOpenings(ParagraphOpening pending, const BlockExportClass& block,
                                       std::span<const MarkdownItem> items, const OpeningSettings& settings,
                                       std::vector<ParagraphOpening>* plan) {
  // Done before any return, so a block that plans nothing still leaves one cleared entry per item.
  if (plan != nullptr) plan->assign(items.size(), ParagraphOpening{});
  switch (block.kind) {
    case kExportPicture: return {};
    case kExportChapter:
      if (block.beginsChapter) pending = {};
      // A heading without content arms nothing, but passes on what was pending.
      return block.headingHasContent ? ArmedForFirst(pending, settings) : pending;
    case kExportText: break;
    default: return pending;
  }
  if (block.pageBreak) pending = {};
  // A marked or textless block stands between the opening and its paragraph;
  // only a scene break re-arms, and then only a lead-in.
  if (!block.hasText || block.sceneBreakMark) pending = ArmedAfterBreak(block, settings);
  // This comes after the scene-break step so that a title page also cancels a lead-in armed there.
  if (block.isTitlePage) pending = {};
  if (!block.hasText) return pending;
  if (block.isTitlePage) return {};
  if (block.headingLevel == 1) return ArmedForFirst(pending, settings);
  if (block.headingLevel != 0) return pending;
  for (size_t i = 0; i < items.size(); ++i) {
    pending = OpeningForParagraph(pending, items[i], settings, plan != nullptr ? &(*plan)[i] : nullptr);
  }
  return pending;
}

ParagraphOpening OpeningForParagraph(ParagraphOpening pending, const MarkdownItem& item,
                                     const OpeningSettings& settings, ParagraphOpening* entry) {
  switch (item.kind) {
    case kItemHeading: return item.level == 1 ? ArmedForFirst(pending, settings) : pending;
    case kItemParagraph: {
      // A paragraph without a word character uses up the opening unseen.
      const bool word = !item.onTitlePage && text::HasWordCharacter(item.text);
      if (entry != nullptr) {
        // The family row must indent its paragraphs, so the Technical row gets no drop cap here
        // even when one is pending.
        entry->dropCap = pending.dropCap && settings.dropCapFirst &&
                         FindTextFamilyProfile(settings.family).indentsParagraphs && word;
        entry->leadIn = pending.leadIn && word;
        entry->leadInWords = entry->leadIn ? pending.leadInWords : 0;
      }
      pending.dropCap = false;
      pending.leadIn = false;
      return pending;
    }
    case kItemBullet:
    case kItemNumbered:
      // A list item uses up the opening without showing it, and its plan entry stays cleared.
      pending.dropCap = false;
      pending.leadIn = false;
      return pending;
    case kItemQuote:
    case kItemCode:
    case kItemTable:
    case kItemPageBreak: return {};
    default: return pending;
  }
}

// A plan of three cleared entries fits a block of five items, because laying it out again would
// change nothing; with one drop cap among them it does not fit.
bool ParagraphOpeningsFit(std::span<const ParagraphOpening> plan, size_t itemCount) {
  if (plan.size() == itemCount || plan.empty()) return true;
  return std::none_of(plan.begin(), plan.end(), [](const ParagraphOpening& o) { return o.dropCap || o.leadIn; });
}

}  // namespace typeset
