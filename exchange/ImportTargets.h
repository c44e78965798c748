// What the book would look like after an import: the target list of blocks
// that the ticked rows of a plan produce, and the before and after views of
// the rows for the review. All are pure; the review builds the views of the
// row it shows after every tick change, and the target list at Import.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "exchange/ImportPlan.h"

namespace exchange {

// One block of the book after the import, in the new order.
struct ExchangeTargetRow {
  bool isNew = false;        // a block to create
  uint32_t blockId = 0;      // the existing block; 0 for a new one
  bool textChanged = false;  // existing blocks: `text` is the new text
  bool makeLive = true;      // the new text becomes live (false: added as a version)
  std::u16string text;
  bool hasStyle = false;
  uint32_t style = 0;
  bool hasLabel = false;
  std::u16string label;       // a structure label as the exchange file writes it
  uint32_t exchangeType = 0;  // kind of a new block (5 image)
  std::u16string imagePath;   // new picture blocks: the file's reference

  friend bool operator==(const ExchangeTargetRow&, const ExchangeTargetRow&) = default;
};

struct PreviewPaneEntry {
  std::u16string title;
  std::u16string text;
  bool removed = false;  // stands for a removed block
  friend bool operator==(const PreviewPaneEntry&, const PreviewPaneEntry&) = default;
};

struct ImportPreviewRow {
  std::vector<PreviewPaneEntry> before;
  std::vector<PreviewPaneEntry> after;
};

struct ImportPreview {
  std::vector<ExchangeTargetRow> targets;
  std::vector<ImportPreviewRow> rows;  // one per plan row
};

// The whole book after applying the plan's ticked rows (a Split row only with
// its Edited row). `joinLines` joins machine-wrapped lines of the new texts.
std::vector<ExchangeTargetRow> BuildExchangeTargets(const std::vector<ExchangeItem>& items,
                                                    const ParsedExchangeFile& parsed, const ExchangeImportPlan& plan,
                                                    bool joinLines);

// The targets and the two panes of every plan row. `missingPictures` are the
// file's picture paths that could not be read.
ImportPreview BuildImportPreview(const std::vector<ExchangeItem>& items, const ParsedExchangeFile& parsed,
                                 const ExchangeImportPlan& plan, bool joinLines,
                                 const std::vector<std::u16string>& missingPictures);

class OrderPreview;

// The panes of plan row `row` alone, equal to BuildImportPreview's row of
// that index. Apart from an Order row, which lists the whole book after the
// import, it reads only the plan rows of the row's block: a walk of the plan,
// not the target list of the book. An Order row's panes come from
// `orderPreview` when given, which keeps them from one call to the next.
ImportPreviewRow BuildImportPreviewRow(const std::vector<ExchangeItem>& items, const ParsedExchangeFile& parsed,
                                       const ExchangeImportPlan& plan, size_t row, bool joinLines,
                                       const std::vector<std::u16string>& missingPictures,
                                       OrderPreview* orderPreview = nullptr);

// The Order row's panes of one review, kept while its ticks change. The
// order now is built once. Of the order after importing, a call rebuilds the
// lines of the blocks whose own rows (Edited, Conflict, Split, Style, Label)
// changed effect since the last call, and the placing of the blocks only
// when an Order, Added, Restore, Deleted or Emptied row did; a change of
// `joinLines` rebuilds everything. The items and the parsed file must outlive
// it unchanged, and every call must pass the plan of the first call, with
// only its ticks changed. UI thread; holds about one line per block.
class OrderPreview {
 public:
  OrderPreview(const std::vector<ExchangeItem>& items, const ParsedExchangeFile& parsed);
  // Equal to BuildImportPreview's row of the plan's Order row.
  ImportPreviewRow Panes(const ExchangeImportPlan& plan, bool joinLines);

 private:
  void Start(const ExchangeImportPlan& plan);
  void UpdateBlockLines(const ExchangeImportPlan& plan, size_t at);

  const std::vector<ExchangeItem>& items_;
  const ParsedExchangeFile& parsed_;
  bool built_ = false;
  bool joinLines_ = false;
  std::u16string now_;
  std::vector<size_t> nowStarts_;        // where each item's line of now_ starts, and its end
  std::vector<size_t> rowBlock_;         // per plan row: its block's item position (items.size(): none)
  std::vector<size_t> blockRowStarts_;   // per item position: its plan rows in blockRows_
  std::vector<size_t> blockRows_;
  std::vector<bool> effective_;          // per plan row: it took effect at the last call
  std::vector<std::u16string> blockLines_;  // per item position: its lines; empty for its line of now_
  std::vector<bool> blockStale_;
  std::vector<size_t> kept_;             // item positions in the order after importing
  std::u16string frontLines_;            // the new blocks before the first kept one
  std::unordered_map<size_t, std::u16string> behindLines_;  // the new blocks behind a kept one
};

// Whether `path` is one of the picture paths that were not found.
bool IsMissingPicture(const std::vector<std::u16string>& missingPictures, std::u16string_view path);

// The text the block shows after the import; empty for an id the book lacks.
std::u16string TargetTextForBlock(const std::vector<ExchangeTargetRow>& targets, const std::vector<ExchangeItem>& items,
                                  uint32_t blockId);
// "Block " and the id.
std::u16string BlockTitle(uint32_t id);

}  // namespace exchange
