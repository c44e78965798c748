// The plan of an import: every proposed change of an edited exchange file
// with its default tick, and the findings about the file as a whole (order,
// a cut-off end, many removals, an import made before).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "exchange/ChangeClassification.h"

namespace exchange {

struct ExchangeImportPlan {
  std::vector<ExchangePlanRow> rows;   // per entry, then Deleted rows, then at most one Order row
  std::vector<std::u16string> messages;
  bool noExportRecord = false;
  bool alreadyImported = false;  // every row is then unticked
  bool manyRemovals = false;     // every removal was unticked
  bool fileStopsEarly = false;
  std::u16string exportedWhen;   // the record's stamp, when alreadyImported
  uint64_t unchangedCount = 0;
  bool allParagraphsWrapped = false;  // default of the line-joining option
};

// The closing message for a file whose spacing could not be compared.
inline constexpr std::u16string_view kUncomparedSpacingMessage =
    u"This file was exported before Quillfern compared spacing exactly, so a change to indentation, a hard break or a "
    u"line break cannot be told from your own formatting and was left alone. Export again to get that comparison.";

// Plans the import of `parsed` (read with ok set) into the document whose
// blocks are `items`. `record` is the export record named by the file's
// header, or null. Never fails; linear in the sizes of book and file apart
// from the hashing of texts.
ExchangeImportPlan PlanExchangeImport(const std::vector<ExchangeItem>& items, const ParsedExchangeFile& parsed,
                                      const ExportRecord* record);

}  // namespace exchange
