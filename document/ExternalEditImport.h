// Import External Edits without its windows: reading and checking an edited
// exchange file against the document, planning the changes with their
// pictures and first target list, and committing the reviewed target rows as one
// undo step. The window side chooses the file, shows the review dialog and
// the messages.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "document/DocumentLifecycle.h"
#include "exchange/ExchangePictures.h"
#include "exchange/ImportTargets.h"
#include "formats/TextFileDecoding.h"
#include "model/BookData.h"

class CBrindlecastDoc;

namespace document {

// The document's services for one commit, bound to it for that commit only.
struct ExchangeCommitHooks {
  std::function<uint32_t()> nextBlockId;    // the next block id; the counter advances
  std::function<uint32_t()> nextVersionId;  // the next version id; the counter advances
  // The picture a new picture row names, by the path as written in the
  // file: its encoded bytes and pixel size, false when it was not found.
  formats::PictureLoader pictureLookup;
  // Stores encoded bytes in the picture pool; the new picture id. May be empty.
  std::function<uint32_t(std::vector<uint8_t> bytes, int32_t width, int32_t height)> addPicture;
};

// A new text block holding `text`, with the structure kind, note and numbered
// flag that `label` (as the exchange file writes it) gives, and one version.
BookBlock MakeImportedTextBlock(const ExchangeCommitHooks& hooks, std::u16string text, std::u16string_view label);

// The book's new block list from the target rows: existing blocks carried
// over (each at most once, with a new version, style or label as the row
// says), new text and picture blocks created, blocks no row names dropped.
// Returns the number of picture rows kept as text because their picture was
// not found.
uint32_t RebuildBlocksFromTargets(const std::vector<BookBlock>& current,
                                  const std::vector<exchange::ExchangeTargetRow>& targets,
                                  const ExchangeCommitHooks& hooks, std::vector<BookBlock>& out);

// One 64-bit hash over every block's id, kind, style, note, live index,
// versions (id, text, grade, colour), picture id, edit steps and drawing;
// compared only with another value of the same run.
uint64_t ContentFingerprint(const CBrindlecastDoc& doc);

// Applies the reviewed target rows to the document as one undo step (whole-
// book hint 0), keeping the selection where the rebuild's rule puts it, and
// marks the export record of `parsed.exportId` imported outside that step.
// Returns false with nothing changed when the content no longer matches
// `fingerprint` (`documentChanged` set) or the rows would change nothing.
// `missingPictures` counts new picture rows whose picture `pictureLookup`
// did not give; they become text blocks holding their reference line.
bool CommitExchangeImport(CBrindlecastDoc& doc, const exchange::ParsedExchangeFile& parsed,
                          const std::vector<exchange::ExchangeTargetRow>& targets, uint64_t fingerprint,
                          const formats::PictureLoader& pictureLookup, uint32_t& missingPictures,
                          bool& documentChanged);

// What the review dialog shows and the commit needs of one import; held only
// while the command runs.
struct ExternalEditReview {
  exchange::ParsedExchangeFile parsed;  // entry texts already in the document's quote style
  std::vector<exchange::ExchangeItem> items;
  exchange::ExchangeImportPlan plan;
  exchange::ExchangePictures pictures;
  exchange::ImportPreview preview;  // the target list of the plan's ticks; no rows' panes
  uint64_t fingerprint = 0;  // the document's content when the review opened
};

struct ExternalEditMessage {
  std::u16string text;  // empty: nothing to show
  MessageIcon icon = MessageIcon::kInformation;
};

// The outcome of reading an exchange file: a review to show, or a message
// that ends the command.
struct ExternalEditReading {
  std::optional<ExternalEditReview> review;
  ExternalEditMessage message;
};

// Reads `file`, checks that it belongs to `doc`, conforms its quotes, plans
// the import against the export record it names, loads the pictures it names
// from its folder and builds the first target list. Nothing in the document
// changes apart from the pending typing being recorded.
ExternalEditReading ReadExternalEdits(CBrindlecastDoc& doc, const std::filesystem::path& file);

// Commits the dialog's final target rows and gives the closing message.
ExternalEditMessage CommitExternalEdits(CBrindlecastDoc& doc, const ExternalEditReview& review,
                                        const std::vector<exchange::ExchangeTargetRow>& targets);

}  // namespace document
