// The target list of an import and the review's before and after views.
#include "exchange/ImportTargets.h"

#include <algorithm>
#include <list>
#include <unordered_map>
#include <unordered_set>

#include "exchange/ExchangeMarker.h"
#include "exchange/TextComparison.h"
#include "exchange/TextForms.h"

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

// Appends the new blocks an Added or Restore row brings to `rows`.
void AppendRowsForEntry(std::vector<ExchangeTargetRow>& rows, const ExchangeEntry& entry, bool joinLines) {
  if (!entry.imagePath.empty()) {
    ExchangeTargetRow& row = rows.emplace_back(NewRow(entry.text, kExchangeImage));
    row.label = entry.label;
    row.imagePath = entry.imagePath;
    return;
  }
  bool first = true;
  for (const auto& paragraph : SplitTextParagraphs(entry.text)) {
    ExchangeTargetRow& row = rows.emplace_back(NewRow(Joined(paragraph, joinLines), entry.hasType ? entry.type : 0));
    if (first) {
      row.style = entry.hasStyle ? entry.style : 0;
      row.label = entry.label;
    }
    first = false;
  }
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

bool IsBlockRowKind(int32_t kind) {
  return kind == kRowEdited || kind == kRowConflict || kind == kRowSplit || kind == kRowStyle || kind == kRowLabel;
}

// Applies a row of a block kind that takes effect to the block's target
// rows, `list`, which is empty until a row changes the block.
void ApplyBlockRow(std::vector<ExchangeTargetRow>& list, const ExchangeItem& item, const ParsedExchangeFile& parsed,
                   const ExchangePlanRow& row, bool joinLines) {
  const ExchangeEntry* entry = EntryOf(parsed, row);
  if (!ChangesBlockRows(row, entry)) return;
  if (list.empty()) list.push_back(ExistingRow(item.id));
  ApplyToBlockRows(list, row, entry, item.type, joinLines);
}

// Where the blocks stand after the import, apart from the rows each kept
// block becomes: the kept blocks in their new order, and the Added and
// Restore rows whose new blocks go in front of the book or behind a kept
// block, in the order their blocks go there.
struct TargetLayout {
  std::vector<size_t> kept;   // item positions
  std::vector<size_t> front;  // plan rows
  std::unordered_map<size_t, std::vector<size_t>> behind;  // by item position: plan rows
};

TargetLayout LayOutTargets(const ItemFinder& itemIndex, const std::vector<ExchangeItem>& items,
                           const ParsedExchangeFile& parsed, const ExchangeImportPlan& plan) {
  TargetLayout layout;
  std::vector<bool> removed(items.size());
  std::vector<std::pair<size_t, size_t>> insertions;  // entry index, plan row
  bool applyOrder = false;
  for (size_t r = 0; r < plan.rows.size(); ++r) {
    const ExchangePlanRow& row = plan.rows[r];
    if (!TakesEffect(plan, row)) continue;
    switch (row.kind) {
      case kRowOrder:
        applyOrder = true;
        break;
      case kRowRestore:
      case kRowAdded:
        if (EntryOf(parsed, row)) insertions.emplace_back(static_cast<size_t>(row.entryIndex), r);
        break;
      case kRowDeleted:
      case kRowEmptied:
        if (const size_t at = itemIndex.PositionOf(row.blockId); at != items.size()) removed[at] = true;
        break;
      default:
        break;
    }
  }
  // Rows of one entry keep their plan order.
  std::stable_sort(insertions.begin(), insertions.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });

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
  size_t anchor = 0;
  bool haveAnchor = false;
  auto next = insertions.begin();
  for (size_t i = 0; i < parsed.entries.size() && next != insertions.end(); ++i) {
    for (; next != insertions.end() && next->first == i; ++next) {
      (haveAnchor ? layout.behind[anchor] : layout.front).push_back(next->second);
    }
    const auto& entry = parsed.entries[i];
    if (entry.isNew || entry.id == 0) continue;
    if (const size_t at = itemIndex.PositionOf(entry.id); at != items.size() && isKept(at)) {
      anchor = at;
      haveAnchor = true;
    }
  }
  layout.kept.assign(kept.begin(), kept.end());
  return layout;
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

// A line of the order panes: a block's id (or "New block") and the start of
// its text.
void AppendOrderLine(std::u16string& lines, const ExchangeTargetRow& target, std::u16string_view text) {
  lines += target.isNew ? std::u16string(u"New block") : DecimalString(target.blockId);
  lines += u"  ";
  lines += ShortNormalizedText(text, 60);
  lines += u'\n';
}

// "The order now": every block of the document in document order, with
// where each block's line starts when `lineStarts` is given.
std::u16string OrderNowText(const std::vector<ExchangeItem>& items, std::vector<size_t>* lineStarts) {
  std::u16string now;
  for (const auto& item : items) {
    if (lineStarts) lineStarts->push_back(now.size());
    AppendOrderLine(now, ExistingRow(item.id), item.text);
  }
  if (lineStarts) lineStarts->push_back(now.size());
  return now;
}

// "The order after importing": a line for every target row.
std::u16string OrderAfterText(const std::vector<ExchangeTargetRow>& targets, const TargetTexts& targetTexts) {
  std::u16string after;
  for (const auto& target : targets) {
    AppendOrderLine(after, target, target.isNew ? target.text : targetTexts.For(target.blockId));
  }
  return after;
}

// Whole-book texts: moved into place, as a list built from braces would copy them.
ImportPreviewRow OrderPanes(std::u16string now, std::u16string after) {
  ImportPreviewRow view;
  view.before.push_back({u"The order now", std::move(now)});
  view.after.push_back({u"The order after importing", std::move(after)});
  return view;
}

// The two panes of a plan row other than the Order row. `targetText` gives
// a block's text after the import and `isMissing` tells a picture path that
// was not found.
template <typename TargetText, typename IsMissing>
ImportPreviewRow PreviewRowOf(const ItemFinder& items, const ParsedExchangeFile& parsed, const ExchangePlanRow& row,
                              bool joinLines, const TargetText& targetText, const IsMissing& isMissing) {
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
  const ItemFinder itemIndex(items, true);
  // By the position of the block's (first) item in the document.
  std::vector<std::vector<ExchangeTargetRow>> blockRows(items.size());
  for (const auto& row : plan.rows) {
    if (!IsBlockRowKind(row.kind) || !TakesEffect(plan, row)) continue;
    if (const size_t at = itemIndex.PositionOf(row.blockId); at != items.size()) {
      ApplyBlockRow(blockRows[at], items[at], parsed, row, joinLines);
    }
  }
  const TargetLayout layout = LayOutTargets(itemIndex, items, parsed, plan);

  std::vector<ExchangeTargetRow> targets;
  size_t inserted = layout.front.size();
  for (const auto& [at, rows] : layout.behind) inserted += rows.size();
  targets.reserve(layout.kept.size() + inserted);  // one row per block and entry, as a rule
  const auto insert = [&](const std::vector<size_t>& rows) {
    for (const size_t r : rows) AppendRowsForEntry(targets, *EntryOf(parsed, plan.rows[r]), joinLines);
  };
  insert(layout.front);
  for (const size_t at : layout.kept) {
    if (blockRows[at].empty()) {
      targets.push_back(ExistingRow(items[at].id));
    } else {
      for (auto& target : blockRows[at]) targets.push_back(std::move(target));
    }
    if (auto found = layout.behind.find(at); found != layout.behind.end()) insert(found->second);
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
    if (row.kind == kRowOrder) {
      preview.rows.push_back(OrderPanes(OrderNowText(items, nullptr), OrderAfterText(preview.targets, targetTexts)));
      continue;
    }
    preview.rows.push_back(PreviewRowOf(
        itemIndex, parsed, row, joinLines, [&](uint32_t id) { return targetTexts.For(id); },
        [&](std::u16string_view path) { return missing.contains(path); }));
  }
  return preview;
}

ImportPreviewRow BuildImportPreviewRow(const std::vector<ExchangeItem>& items, const ParsedExchangeFile& parsed,
                                       const ExchangeImportPlan& plan, size_t row, bool joinLines,
                                       const std::vector<std::u16string>& missingPictures,
                                       OrderPreview* orderPreview) {
  if (plan.rows.at(row).kind == kRowOrder) {
    if (orderPreview) return orderPreview->Panes(plan, joinLines);
    return OrderPreview(items, parsed).Panes(plan, joinLines);
  }
  const ItemFinder itemIndex(items, false);
  return PreviewRowOf(
      itemIndex, parsed, plan.rows.at(row), joinLines,
      [&](uint32_t id) { return BlockTargetText(itemIndex, parsed, plan, joinLines, id); },
      [&](std::u16string_view path) { return IsMissingPicture(missingPictures, path); });
}

OrderPreview::OrderPreview(const std::vector<ExchangeItem>& items, const ParsedExchangeFile& parsed)
    : items_(items), parsed_(parsed) {}

ImportPreviewRow OrderPreview::Panes(const ExchangeImportPlan& plan, bool joinLines) {
  const bool fresh = !built_ || joinLines != joinLines_;
  if (!built_) Start(plan);
  std::vector<bool> effective(plan.rows.size());
  for (size_t r = 0; r < plan.rows.size(); ++r) effective[r] = TakesEffect(plan, plan.rows[r]);

  // Which blocks' lines and whether the placing of blocks changed.
  bool placing = fresh;
  for (size_t r = 0; r < plan.rows.size(); ++r) {
    if (!fresh && effective[r] == effective_[r]) continue;
    if (!IsBlockRowKind(plan.rows[r].kind)) placing = true;
    else if (const size_t at = rowBlock_[r]; at != items_.size()) blockStale_[at] = true;
  }
  effective_ = std::move(effective);
  joinLines_ = joinLines;
  built_ = true;

  if (placing) {
    const ItemFinder itemIndex(items_, true);
    TargetLayout layout = LayOutTargets(itemIndex, items_, parsed_, plan);
    kept_ = std::move(layout.kept);
    const auto linesOf = [&](const std::vector<size_t>& rows) {
      std::vector<ExchangeTargetRow> added;
      for (const size_t r : rows) AppendRowsForEntry(added, *EntryOf(parsed_, plan.rows[r]), joinLines);
      std::u16string lines;
      for (const auto& target : added) AppendOrderLine(lines, target, target.text);
      return lines;
    };
    frontLines_ = linesOf(layout.front);
    behindLines_.clear();
    for (const auto& [at, rows] : layout.behind) behindLines_[at] = linesOf(rows);
  }

  // The lines of each kept block and of the new blocks behind it, measured
  // first so that the whole text is allocated once.
  std::vector<std::pair<std::u16string_view, const std::u16string*>> pieces;
  pieces.reserve(kept_.size());
  size_t length = frontLines_.size();
  for (const size_t at : kept_) {
    if (blockStale_[at]) UpdateBlockLines(plan, at);
    std::u16string_view lines = blockLines_[at];
    if (lines.empty()) lines = std::u16string_view(now_).substr(nowStarts_[at], nowStarts_[at + 1] - nowStarts_[at]);
    const auto behind = behindLines_.find(at);
    pieces.emplace_back(lines, behind == behindLines_.end() ? nullptr : &behind->second);
    length += lines.size() + (pieces.back().second ? pieces.back().second->size() : 0);
  }
  std::u16string after;
  after.reserve(length);
  after += frontLines_;
  for (const auto& [lines, behind] : pieces) {
    after += lines;
    if (behind) after += *behind;
  }
  return OrderPanes(now_, std::move(after));
}

void OrderPreview::Start(const ExchangeImportPlan& plan) {
  now_ = OrderNowText(items_, &nowStarts_);
  // The rows of each block, in plan order, by the position of its item.
  const ItemFinder itemIndex(items_, true);
  rowBlock_.assign(plan.rows.size(), items_.size());
  std::vector<size_t> counts(items_.size() + 1);
  for (size_t r = 0; r < plan.rows.size(); ++r) {
    if (!IsBlockRowKind(plan.rows[r].kind)) continue;
    rowBlock_[r] = itemIndex.PositionOf(plan.rows[r].blockId);
    if (rowBlock_[r] != items_.size()) ++counts[rowBlock_[r] + 1];
  }
  for (size_t at = 0; at < items_.size(); ++at) counts[at + 1] += counts[at];
  blockRowStarts_ = counts;
  blockRows_.resize(blockRowStarts_.back());
  for (size_t r = 0; r < plan.rows.size(); ++r) {
    if (rowBlock_[r] != items_.size()) blockRows_[counts[rowBlock_[r]]++] = r;
  }
  blockLines_.assign(items_.size(), {});
  blockStale_.assign(items_.size(), false);
}

void OrderPreview::UpdateBlockLines(const ExchangeImportPlan& plan, size_t at) {
  std::vector<ExchangeTargetRow> list;
  for (size_t i = blockRowStarts_[at]; i < blockRowStarts_[at + 1]; ++i) {
    const size_t r = blockRows_[i];
    if (effective_[r]) ApplyBlockRow(list, items_[at], parsed_, plan.rows[r], joinLines_);
  }
  // A block no row changes keeps its line of the order now.
  std::u16string& lines = blockLines_[at];
  lines.clear();
  for (const auto& target : list) AppendOrderLine(lines, target, target.isNew || target.textChanged ? target.text : items_[at].text);
  blockStale_[at] = false;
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
