// The target list of an import and the review's before and after views.
#include "exchange/ImportTargets.h"

#include <list>
#include <map>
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

const std::u16string& LiveText(const std::vector<ExchangeItem>& items,
                               const std::unordered_map<uint32_t, size_t>& itemIndex, uint32_t id) {
  static const std::u16string empty;
  const auto found = itemIndex.find(id);
  return found == itemIndex.end() ? empty : items[found->second].text;
}

// Block id to the text it shows after the import, for the preview.
class TargetTexts {
 public:
  TargetTexts(const std::vector<ExchangeTargetRow>& targets, const std::vector<ExchangeItem>& items,
              const std::unordered_map<uint32_t, size_t>& itemIndex)
      : items_(items), itemIndex_(itemIndex) {
    for (const auto& row : targets) {
      if (!row.isNew) changed_.emplace(row.blockId, row.textChanged ? &row.text : nullptr);
    }
  }
  const std::u16string& For(uint32_t id) const {
    const auto found = changed_.find(id);
    if (found != changed_.end() && found->second) return *found->second;
    return LiveText(items_, itemIndex_, id);
  }

 private:
  const std::vector<ExchangeItem>& items_;
  const std::unordered_map<uint32_t, size_t>& itemIndex_;
  std::unordered_map<uint32_t, const std::u16string*> changed_;  // first row per id
};

std::unordered_map<uint32_t, size_t> IndexItems(const std::vector<ExchangeItem>& items) {
  std::unordered_map<uint32_t, size_t> index;
  index.reserve(items.size());
  for (size_t i = 0; i < items.size(); ++i) index.emplace(items[i].id, i);
  return index;
}

}  // namespace

std::vector<ExchangeTargetRow> BuildExchangeTargets(const std::vector<ExchangeItem>& items,
                                                    const ParsedExchangeFile& parsed, const ExchangeImportPlan& plan,
                                                    bool joinLines) {
  const auto itemIndex = IndexItems(items);
  std::unordered_map<uint32_t, std::vector<ExchangeTargetRow>> blockRows;
  std::map<size_t, std::vector<ExchangeTargetRow>> insertions;  // by entry index
  std::unordered_set<uint32_t> removed;
  bool applyOrder = false;

  const auto rowsOf = [&](uint32_t id) -> std::vector<ExchangeTargetRow>& {
    auto [it, inserted] = blockRows.try_emplace(id);
    if (inserted) it->second.push_back(ExistingRow(id));
    return it->second;
  };
  const auto entryOf = [&](const ExchangePlanRow& row) -> const ExchangeEntry* {
    if (row.entryIndex < 0 || static_cast<size_t>(row.entryIndex) >= parsed.entries.size()) return nullptr;
    return &parsed.entries[static_cast<size_t>(row.entryIndex)];
  };

  for (const auto& row : plan.rows) {
    if (!TakesEffect(plan, row)) continue;
    const ExchangeEntry* entry = entryOf(row);
    const bool knownBlock = itemIndex.contains(row.blockId);
    switch (row.kind) {
      case kRowOrder:
        applyOrder = true;
        break;
      case kRowEdited:
      case kRowConflict:
        if (!entry || !knownBlock) break;
        for (auto& target : rowsOf(row.blockId)) {
          if (target.isNew) continue;
          target.textChanged = true;
          target.text = Joined(TrimBlockText(entry->text), joinLines);
          target.makeLive = row.kind == kRowEdited;
        }
        break;
      case kRowSplit: {
        if (!knownBlock || row.keeperParagraph >= row.paragraphs.size()) break;
        auto& list = rowsOf(row.blockId);
        ExchangeTargetRow keeper = ExistingRow(row.blockId);
        for (const auto& target : list) {
          if (!target.isNew) keeper = target;
        }
        keeper.textChanged = true;
        keeper.makeLive = true;
        keeper.text = Joined(row.paragraphs[row.keeperParagraph], joinLines);
        uint32_t type = items[itemIndex.at(row.blockId)].type;
        if (type == kExchangeImage) type = kExchangeText;
        std::vector<ExchangeTargetRow> replaced;
        for (size_t i = 0; i < row.paragraphs.size(); ++i) {
          if (i == row.keeperParagraph) replaced.push_back(keeper);
          else replaced.push_back(NewRow(Joined(row.paragraphs[i], joinLines), type));
        }
        list = std::move(replaced);
        break;
      }
      case kRowStyle:
        if (!entry || !knownBlock) break;
        for (auto& target : rowsOf(row.blockId)) {
          if (target.isNew) continue;
          target.hasStyle = true;
          target.style = entry->style;
        }
        break;
      case kRowLabel:
        if (!entry || !knownBlock) break;
        for (auto& target : rowsOf(row.blockId)) {
          if (target.isNew) continue;
          target.hasLabel = true;
          target.label = entry->label;
        }
        break;
      case kRowRestore:
      case kRowAdded:
        if (!entry) break;
        for (auto& target : RowsForEntry(*entry, joinLines)) {
          insertions[static_cast<size_t>(row.entryIndex)].push_back(std::move(target));
        }
        break;
      case kRowDeleted:
      case kRowEmptied:
        removed.insert(row.blockId);
        break;
      default:
        break;
    }
  }

  // The kept blocks in their new order.
  std::list<uint32_t> kept;
  std::unordered_map<uint32_t, std::list<uint32_t>::iterator> keptAt;
  if (applyOrder) {
    for (const auto& entry : parsed.entries) {
      if (entry.isNew || entry.id == 0 || !itemIndex.contains(entry.id) || removed.contains(entry.id)) continue;
      if (keptAt.contains(entry.id)) continue;
      keptAt.emplace(entry.id, kept.insert(kept.end(), entry.id));
    }
    // Blocks the file does not place stay behind the block that preceded
    // them in the document.
    std::list<uint32_t>::iterator previous = kept.end();
    bool havePrevious = false;
    for (const auto& item : items) {
      if (removed.contains(item.id)) continue;
      if (const auto found = keptAt.find(item.id); found != keptAt.end()) {
        previous = found->second;
        havePrevious = true;
        continue;
      }
      const auto position = havePrevious ? std::next(previous) : kept.begin();
      previous = kept.insert(position, item.id);
      havePrevious = true;
      keptAt.emplace(item.id, previous);
    }
  } else {
    for (const auto& item : items) {
      if (!removed.contains(item.id) && !keptAt.contains(item.id)) keptAt.emplace(item.id, kept.insert(kept.end(), item.id));
    }
  }

  // New blocks go behind the nearest earlier entry whose block stays.
  std::vector<ExchangeTargetRow> front;
  std::unordered_map<uint32_t, std::vector<ExchangeTargetRow>> behind;
  uint32_t anchor = 0;
  bool haveAnchor = false;
  auto nextInsertion = insertions.begin();
  for (size_t i = 0; i < parsed.entries.size() && nextInsertion != insertions.end(); ++i) {
    if (nextInsertion->first == i) {
      auto& destination = haveAnchor ? behind[anchor] : front;
      for (auto& target : nextInsertion->second) destination.push_back(std::move(target));
      ++nextInsertion;
    }
    const auto& entry = parsed.entries[i];
    if (!entry.isNew && entry.id != 0 && keptAt.contains(entry.id)) {
      anchor = entry.id;
      haveAnchor = true;
    }
  }

  std::vector<ExchangeTargetRow> targets = std::move(front);
  targets.reserve(targets.size() + kept.size());
  for (const uint32_t id : kept) {
    if (auto found = blockRows.find(id); found != blockRows.end()) {
      for (auto& target : found->second) targets.push_back(std::move(target));
    } else {
      targets.push_back(ExistingRow(id));
    }
    if (auto found = behind.find(id); found != behind.end()) {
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
  const auto itemIndex = IndexItems(items);
  const TargetTexts targetTexts(preview.targets, items, itemIndex);
  // Looked up once per picture row: a list search each would make a file of
  // many missing pictures quadratic, at every tick of the review.
  const std::unordered_set<std::u16string_view> missing(missingPictures.begin(), missingPictures.end());

  preview.rows.reserve(plan.rows.size());
  for (const auto& row : plan.rows) {
    ImportPreviewRow view;
    if (itemIndex.contains(row.blockId)) view.before.push_back({BlockTitle(row.blockId), LiveText(items, itemIndex, row.blockId)});
    const ExchangeEntry* entry = row.entryIndex >= 0 && static_cast<size_t>(row.entryIndex) < parsed.entries.size()
                                     ? &parsed.entries[static_cast<size_t>(row.entryIndex)]
                                     : nullptr;
    switch (row.kind) {
      case kRowEdited:
      case kRowConflict: {
        std::u16string title = BlockTitle(row.blockId);
        if (row.kind == kRowConflict) title += u" (added as a version; your text stays live)";
        std::u16string text;
        if (row.ticked) text = targetTexts.For(row.blockId);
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
                              targetTexts.For(row.blockId)});
        break;
      case kRowRestore:
      case kRowAdded:
        if (!entry) break;
        if (!entry->imagePath.empty()) {
          if (missing.contains(entry->imagePath)) {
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
        for (const auto& item : items) now += DecimalString(item.id) + u"  " + ShortNormalizedText(item.text, 60) + u"\n";
        std::u16string after;
        for (const auto& target : preview.targets) {
          if (target.isNew) after += u"New block  " + ShortNormalizedText(target.text, 60) + u"\n";
          else after += DecimalString(target.blockId) + u"  " + ShortNormalizedText(targetTexts.For(target.blockId), 60) + u"\n";
        }
        view.before = {{u"The order now", std::move(now)}};
        view.after = {{u"The order after importing", std::move(after)}};
        break;
      }
      case kRowDeleted:
      case kRowEmptied:
        view.after.push_back({u"Block removed", u"", true});
        break;
      default:
        break;
    }
    preview.rows.push_back(std::move(view));
  }
  return preview;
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
