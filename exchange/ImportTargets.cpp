// The target list of an import and the review's before and after views.
#include "exchange/ImportTargets.h"

#include <algorithm>
#include <list>
#include <map>
#include <unordered_map>
#include <unordered_set>

#include "exchange/ExchangeMarker.h"
#include "exchange/TextComparison.h"
#include "exchange/TextForms.h"
#include "platform/HeapMemory.h"

namespace exchange {
namespace {

std::u16string Joined(std::u16string_view text, bool joinLines) {
  return joinLines ? JoinMachineWrappedLines(text) : std::u16string(text);
}

ExchangeTargetRow ExistingRow(uint32_t id) {
  ExchangeTargetRow row;
  row.blockId = id;
  return row;
}

ExchangeTargetRow NewRow(std::u16string text, uint32_t type) {
  ExchangeTargetRow row;
  row.isNew = true;
  row.hasStyle = true;
  row.hasLabel = true;
  row.text = std::move(text);
  row.exchangeType = type;
  return row;
}

// The new blocks an Added or Restore row brings.
std::vector<ExchangeTargetRow> RowsForEntry(const ExchangeEntry& entry, bool joinLines) {
  std::vector<ExchangeTargetRow> rows;
  if (!entry.imagePath.empty()) {
    ExchangeTargetRow row = NewRow(entry.text, kExchangeImage);
    row.label = entry.label;
    row.imagePath = entry.imagePath;
    rows.push_back(std::move(row));
    return rows;
  }
  for (const auto& paragraph : SplitTextParagraphs(entry.text)) {
    ExchangeTargetRow row = NewRow(Joined(paragraph, joinLines), entry.hasType ? entry.type : 0);
    if (rows.empty()) {
      row.style = entry.hasStyle ? entry.style : 0;
      row.label = entry.label;
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

bool TakesEffect(const ExchangeImportPlan& plan, const ExchangePlanRow& row) {
  if (!row.ticked) return false;
  if (row.parentRow < 0) return true;
  const auto parent = static_cast<size_t>(row.parentRow);
  return parent < plan.rows.size() && plan.rows[parent].ticked;
}

const ExchangeEntry* EntryOf(const ParsedExchangeFile& parsed, const ExchangePlanRow& row) {
  if (row.entryIndex < 0 || static_cast<size_t>(row.entryIndex) >= parsed.entries.size()) return nullptr;
  return &parsed.entries[static_cast<size_t>(row.entryIndex)];
}

// The document's blocks by id: through a hash index where the whole plan is
// walked, by a plain search where one row's panes are built.
class ItemFinder {
 public:
  ItemFinder(const std::vector<ExchangeItem>& items, bool indexed) : items_(items) {
    if (!indexed) return;
    index_.reserve(items.size());
    for (size_t i = 0; i < items.size(); ++i) index_.emplace(items[i].id, i);
  }
  // The position of the first item of that id; items.size() when none.
  size_t PositionOf(uint32_t id) const {
    if (index_.empty()) {
      for (size_t i = 0; i < items_.size(); ++i) {
        if (items_[i].id == id) return i;
      }
      return items_.size();
    }
    const auto found = index_.find(id);
    return found == index_.end() ? items_.size() : found->second;
  }
  const ExchangeItem* Find(uint32_t id) const {
    const size_t at = PositionOf(id);
    return at == items_.size() ? nullptr : &items_[at];
  }
  const std::u16string& LiveText(uint32_t id) const {
    static const std::u16string empty;
    const ExchangeItem* item = Find(id);
    return item ? item->text : empty;
  }

 private:
  const std::vector<ExchangeItem>& items_;
  std::unordered_map<uint32_t, size_t> index_;
};

// Whether a ticked Edited, Conflict, Split, Style or Label row of a block the
// document holds changes its target rows.
bool ChangesBlockRows(const ExchangePlanRow& row, const ExchangeEntry* entry) {
  switch (row.kind) {
    case kRowEdited:
    case kRowConflict:
    case kRowStyle:
    case kRowLabel: return entry != nullptr;
    case kRowSplit: return row.keeperParagraph < row.paragraphs.size();
    default: return false;
  }
}

// Applies such a row to `list`, the block's target rows (its default row
// until a row changes it). `blockType` is the block's kind.
void ApplyToBlockRows(std::vector<ExchangeTargetRow>& list, const ExchangePlanRow& row, const ExchangeEntry* entry,
                      uint32_t blockType, bool joinLines) {
  switch (row.kind) {
    case kRowEdited:
    case kRowConflict:
      for (auto& target : list) {
        if (target.isNew) continue;
        target.textChanged = true;
        target.text = Joined(TrimBlockText(entry->text), joinLines);
        target.makeLive = row.kind == kRowEdited;
      }
      break;
    case kRowSplit: {
      ExchangeTargetRow keeper = ExistingRow(row.blockId);
      for (const auto& target : list) {
        if (!target.isNew) keeper = target;
      }
      keeper.textChanged = true;
      keeper.makeLive = true;
      keeper.text = Joined(row.paragraphs[row.keeperParagraph], joinLines);
      const uint32_t type = blockType == kExchangeImage ? kExchangeText : blockType;
      std::vector<ExchangeTargetRow> replaced;
      for (size_t i = 0; i < row.paragraphs.size(); ++i) {
        if (i == row.keeperParagraph) replaced.push_back(keeper);
        else replaced.push_back(NewRow(Joined(row.paragraphs[i], joinLines), type));
      }
      list = std::move(replaced);
      break;
    }
    case kRowStyle:
      for (auto& target : list) {
        if (target.isNew) continue;
        target.hasStyle = true;
        target.style = entry->style;
      }
      break;
    case kRowLabel:
      for (auto& target : list) {
        if (target.isNew) continue;
        target.hasLabel = true;
        target.label = entry->label;
      }
      break;
    default:
      break;
  }
}

// Block id to the text it shows after the import, for the preview.
class TargetTexts {
 public:
  TargetTexts(const std::vector<ExchangeTargetRow>& targets, const ItemFinder& items) : items_(items) {
    for (const auto& row : targets) {
      if (!row.isNew) changed_.emplace(row.blockId, row.textChanged ? &row.text : nullptr);
    }
  }
  const std::u16string& For(uint32_t id) const {
    const auto found = changed_.find(id);
    if (found != changed_.end() && found->second) return *found->second;
    return items_.LiveText(id);
  }

 private:
  const ItemFinder& items_;
  std::unordered_map<uint32_t, const std::u16string*> changed_;  // first row per id
};

// The text block `id` shows after the import, as TargetTexts gives it, from
// the plan rows of that block alone: the target list holds one row of an
// existing block that only the block's own rows change, or none when a
// removal takes effect.
std::u16string BlockTargetText(const ItemFinder& items, const ParsedExchangeFile& parsed,
                               const ExchangeImportPlan& plan, bool joinLines, uint32_t id) {
  const ExchangeItem* item = items.Find(id);
  if (!item) return {};
  std::vector<ExchangeTargetRow> list{ExistingRow(id)};
  for (const auto& row : plan.rows) {
    if (row.blockId != id || !TakesEffect(plan, row)) continue;
    if (row.kind == kRowDeleted || row.kind == kRowEmptied) return item->text;
    const ExchangeEntry* entry = EntryOf(parsed, row);
    if (ChangesBlockRows(row, entry)) ApplyToBlockRows(list, row, entry, item->type, joinLines);
  }
  for (const auto& target : list) {
    if (!target.isNew) return target.textChanged ? target.text : item->text;
  }
  return item->text;
}

// "The order after importing": every target row's id (or "New block") and
// the start of its text.
std::u16string OrderAfterText(const std::vector<ExchangeTargetRow>& targets, const TargetTexts& targetTexts) {
  std::u16string after;
  for (const auto& target : targets) {
    if (target.isNew) after += u"New block  " + ShortNormalizedText(target.text, 60) + u"\n";
    else after += DecimalString(target.blockId) + u"  " + ShortNormalizedText(targetTexts.For(target.blockId), 60) + u"\n";
  }
  return after;
}

// The two panes of one plan row. `targetText` gives a block's text after
// the import, `isMissing` tells a picture path that was not found, and
// `orderAfter` gives the Order row's after text.
template <typename TargetText, typename IsMissing, typename OrderAfter>
ImportPreviewRow PreviewRowOf(const ItemFinder& items, const std::vector<ExchangeItem>& itemList,
                              const ParsedExchangeFile& parsed, const ExchangePlanRow& row, bool joinLines,
                              const TargetText& targetText, const IsMissing& isMissing, const OrderAfter& orderAfter) {
  ImportPreviewRow view;
  if (const ExchangeItem* item = items.Find(row.blockId)) view.before.push_back({BlockTitle(row.blockId), item->text});
  const ExchangeEntry* entry = EntryOf(parsed, row);
  switch (row.kind) {
    case kRowEdited:
    case kRowConflict: {
      std::u16string title = BlockTitle(row.blockId);
      if (row.kind == kRowConflict) title += u" (added as a version; your text stays live)";
      std::u16string text;
      if (row.ticked) text = targetText(row.blockId);
      else if (entry) text = Joined(TrimBlockText(entry->text), joinLines);
      view.after.push_back({std::move(title), std::move(text)});
      break;
    }
    case kRowSplit:
      for (size_t i = 0; i < row.paragraphs.size(); ++i) {
        view.after.push_back({i == row.keeperParagraph ? BlockTitle(row.blockId) + u" (keeps this block's history)"
                                                       : std::u16string(u"New block"),
                              Joined(row.paragraphs[i], joinLines)});
      }
      break;
    case kRowStyle:
    case kRowLabel:
      view.after.push_back({BlockTitle(row.blockId) + u" (" + row.before + u" becomes " + row.after + u")",
                            targetText(row.blockId)});
      break;
    case kRowRestore:
    case kRowAdded:
      if (!entry) break;
      if (!entry->imagePath.empty()) {
        if (isMissing(entry->imagePath)) {
          view.after.push_back({u"New block (picture not found, kept as text)", entry->text});
        } else {
          view.after.push_back({u"New picture from " + entry->imagePath, u""});
        }
        break;
      }
      for (const auto& paragraph : SplitTextParagraphs(entry->text)) {
        view.after.push_back({row.kind == kRowRestore ? BlockTitle(row.blockId) + u" (restored)" : std::u16string(u"New block"),
                              Joined(paragraph, joinLines)});
      }
      break;
    case kRowOrder: {
      std::u16string now;
      for (const auto& item : itemList) now += DecimalString(item.id) + u"  " + ShortNormalizedText(item.text, 60) + u"\n";
      view.before = {{u"The order now", std::move(now)}};
      view.after = {{u"The order after importing", orderAfter()}};
      break;
    }
    case kRowDeleted:
    case kRowEmptied:
      view.after.push_back({u"Block removed", u"", true});
      break;
    default:
      break;
  }
  return view;
}

}  // namespace

std::vector<ExchangeTargetRow> BuildExchangeTargets(const std::vector<ExchangeItem>& items,
                                                    const ParsedExchangeFile& parsed, const ExchangeImportPlan& plan,
                                                    bool joinLines) {
  // A whole book's rows are built and freed here at once: freed pages are
  // kept for reuse until it is done.
  const platform::HeapThroughputScope churn;
  const ItemFinder itemIndex(items, true);
  // By the position of the block's (first) item in the document.
  std::vector<std::vector<ExchangeTargetRow>> blockRows(items.size());
  std::vector<bool> removed(items.size());
  std::map<size_t, std::vector<ExchangeTargetRow>> insertions;  // by entry index
  bool applyOrder = false;

  for (const auto& row : plan.rows) {
    if (!TakesEffect(plan, row)) continue;
    const ExchangeEntry* entry = EntryOf(parsed, row);
    switch (row.kind) {
      case kRowOrder:
        applyOrder = true;
        break;
      case kRowEdited:
      case kRowConflict:
      case kRowSplit:
      case kRowStyle:
      case kRowLabel: {
        const size_t at = itemIndex.PositionOf(row.blockId);
        if (at == items.size() || !ChangesBlockRows(row, entry)) break;
        auto& list = blockRows[at];
        if (list.empty()) list.push_back(ExistingRow(row.blockId));
        ApplyToBlockRows(list, row, entry, items[at].type, joinLines);
        break;
      }
      case kRowRestore:
      case kRowAdded:
        if (!entry) break;
        for (auto& target : RowsForEntry(*entry, joinLines)) {
          insertions[static_cast<size_t>(row.entryIndex)].push_back(std::move(target));
        }
        break;
      case kRowDeleted:
      case kRowEmptied:
        if (const size_t at = itemIndex.PositionOf(row.blockId); at != items.size()) removed[at] = true;
        break;
      default:
        break;
    }
  }

  // The kept blocks in their new order, as positions of their items.
  std::list<size_t> kept;
  std::vector<std::list<size_t>::iterator> keptAt(items.size(), kept.end());
  const auto isKept = [&](size_t at) { return keptAt[at] != kept.end(); };
  if (applyOrder) {
    for (const auto& entry : parsed.entries) {
      if (entry.isNew || entry.id == 0) continue;
      const size_t at = itemIndex.PositionOf(entry.id);
      if (at == items.size() || removed[at] || isKept(at)) continue;
      keptAt[at] = kept.insert(kept.end(), at);
    }
    // Blocks the file does not place stay behind the block that preceded
    // them in the document.
    std::list<size_t>::iterator previous = kept.end();
    bool havePrevious = false;
    for (const auto& item : items) {
      const size_t at = itemIndex.PositionOf(item.id);
      if (removed[at]) continue;
      if (isKept(at)) {
        previous = keptAt[at];
        havePrevious = true;
        continue;
      }
      const auto position = havePrevious ? std::next(previous) : kept.begin();
      previous = kept.insert(position, at);
      havePrevious = true;
      keptAt[at] = previous;
    }
  } else {
    for (const auto& item : items) {
      const size_t at = itemIndex.PositionOf(item.id);
      if (!removed[at] && !isKept(at)) keptAt[at] = kept.insert(kept.end(), at);
    }
  }

  // New blocks go behind the nearest earlier entry whose block stays.
  std::vector<ExchangeTargetRow> front;
  std::unordered_map<size_t, std::vector<ExchangeTargetRow>> behind;  // by item position
  size_t anchor = 0;
  bool haveAnchor = false;
  auto nextInsertion = insertions.begin();
  for (size_t i = 0; i < parsed.entries.size() && nextInsertion != insertions.end(); ++i) {
    if (nextInsertion->first == i) {
      auto& destination = haveAnchor ? behind[anchor] : front;
      for (auto& target : nextInsertion->second) destination.push_back(std::move(target));
      ++nextInsertion;
    }
    const auto& entry = parsed.entries[i];
    if (entry.isNew || entry.id == 0) continue;
    if (const size_t at = itemIndex.PositionOf(entry.id); at != items.size() && isKept(at)) {
      anchor = at;
      haveAnchor = true;
    }
  }

  std::vector<ExchangeTargetRow> targets = std::move(front);
  targets.reserve(targets.size() + kept.size());
  for (const size_t at : kept) {
    if (blockRows[at].empty()) {
      targets.push_back(ExistingRow(items[at].id));
    } else {
      for (auto& target : blockRows[at]) targets.push_back(std::move(target));
    }
    if (auto found = behind.find(at); found != behind.end()) {
      for (auto& target : found->second) targets.push_back(std::move(target));
    }
  }
  return targets;
}

ImportPreview BuildImportPreview(const std::vector<ExchangeItem>& items, const ParsedExchangeFile& parsed,
                                 const ExchangeImportPlan& plan, bool joinLines,
                                 const std::vector<std::u16string>& missingPictures) {
  ImportPreview preview;
  preview.targets = BuildExchangeTargets(items, parsed, plan, joinLines);
  const ItemFinder itemIndex(items, true);
  const TargetTexts targetTexts(preview.targets, itemIndex);
  // Looked up once per picture row: a list search each would make a file of
  // many missing pictures quadratic.
  const std::unordered_set<std::u16string_view> missing(missingPictures.begin(), missingPictures.end());

  preview.rows.reserve(plan.rows.size());
  for (const auto& row : plan.rows) {
    preview.rows.push_back(PreviewRowOf(
        itemIndex, items, parsed, row, joinLines, [&](uint32_t id) { return targetTexts.For(id); },
        [&](std::u16string_view path) { return missing.contains(path); },
        [&] { return OrderAfterText(preview.targets, targetTexts); }));
  }
  return preview;
}

ImportPreviewRow BuildImportPreviewRow(const std::vector<ExchangeItem>& items, const ParsedExchangeFile& parsed,
                                       const ExchangeImportPlan& plan, size_t row, bool joinLines,
                                       const std::vector<std::u16string>& missingPictures) {
  const ItemFinder itemIndex(items, false);
  return PreviewRowOf(
      itemIndex, items, parsed, plan.rows.at(row), joinLines,
      [&](uint32_t id) { return BlockTargetText(itemIndex, parsed, plan, joinLines, id); },
      [&](std::u16string_view path) { return IsMissingPicture(missingPictures, path); },
      [&] {
        const auto targets = BuildExchangeTargets(items, parsed, plan, joinLines);
        const ItemFinder indexed(items, true);
        return OrderAfterText(targets, TargetTexts(targets, indexed));
      });
}

bool IsMissingPicture(const std::vector<std::u16string>& missingPictures, std::u16string_view path) {
  return std::find(missingPictures.begin(), missingPictures.end(), path) != missingPictures.end();
}

std::u16string TargetTextForBlock(const std::vector<ExchangeTargetRow>& targets, const std::vector<ExchangeItem>& items,
                                  uint32_t blockId) {
  for (const auto& row : targets) {
    if (row.isNew || row.blockId != blockId) continue;
    if (row.textChanged) return row.text;
    break;
  }
  for (const auto& item : items) {
    if (item.id == blockId) return item.text;
  }
  return {};
}

std::u16string BlockTitle(uint32_t id) { return u"Block " + DecimalString(id); }

}  // namespace exchange
