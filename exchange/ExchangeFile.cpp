// Building the exchange items of a book and writing the exchange file.
#include "exchange/ExchangeFile.h"

#include "exchange/ExchangeMarker.h"
#include "exchange/TextForms.h"
#include "model/BlockStructureNames.h"
#include "model/BookData.h"

namespace exchange {
namespace {

// Flattens a book's blocks into exchange items, then turns those items into the text of an
// exchange file and a matching export record. BuildExchangeItems picks the live text of each
// block, and ExchangeFileWriter checks all items before it writes any. A single loop then emits
// each marker with its text and records the same block, so file and record hold the same blocks in
// the same order. The help text is copied unchanged between the two instruction markers.
constexpr std::u16string_view kHelpText =
    uR"HELP(# HOW TO EDIT THIS FILE

This is a manuscript exported from Quillfern. It is divided into blocks. Each block begins
with a marker line that looks like "<!-- quillfern:block id=NNN ... -->". The text under a
marker, up to the next marker, is that block's text. When this file is imported back,
Quillfern matches each block by the id in its marker, so the markers are what keep your
edits attached to the right paragraphs.

YOU MAY
  * Rewrite, shorten or expand the text under any marker.
  * Add a block: put a marker reading "quillfern:block new" (in comment form, like the
    others) on its own line, then the new text below it. Optional attributes: type=,
    style=, label=.
  * Delete a block: delete its marker line AND the text under it. If you clear the text but
    leave the marker, the block is deleted too, and the author is told that is what
    happened.
  * Cut a paragraph out of a block that holds several: just remove it. The block's previous
    text is kept as an earlier version, so nothing is lost.
  * Move a block: move its marker line and its text together, keeping them adjacent.
  * Reorder blocks freely. The order in this file becomes the order in the document.

YOU MUST NOT
  * Change, renumber or retype any existing marker line. Copy them through byte for byte,
    including id=, version=, hash=, type=, style= and label=. They are not editable
    metadata; they are the identity of the block.
  * Reuse an existing id on a block you add, or invent an id. New blocks say new, nothing
    else.
  * Put a second marker with the same id in the file, including as a way to split a block
    in two. To split, keep the original marker on the first part and start the second part
    with a new marker.
  * Change or remove the document line at the top of this file, or the end line at the
    bottom. The end line is how Quillfern knows the file is complete; a file without it is
    refused.
  * Return only part of the file. If you cannot finish, say so instead of stopping midway.
  * Wrap the file in a code fence, re-wrap long lines at a fixed width, or otherwise
    reformat it as a whole. Keep each paragraph on one line as you found it.
  * Touch lines that start with an image reference -- those are pictures, and the picture
    itself cannot be edited here.
  * Put a line inside a block's text that is itself one of these markers. If you are
    writing ABOUT this format, keep the example inside a sentence instead of alone on
    its own line. A marker alone on a line is always read as a real marker, and a
    document containing one can no longer be exported for editing at all.

NOTES ON ATTRIBUTES
  * Headings come two ways, and you should match what the blocks around you already do
    rather than convert between them. A block carrying style=h1, h2 or h3 is a heading
    by that attribute, and its text has no number-sign prefix; change such a heading's
    level by changing the attribute. Other documents write their headings as ordinary
    text beginning with number signs, and carry no style attribute at all. Both are
    correct. Putting a prefix on a styled heading, or a style on a prefixed one, comes
    out as a doubled prefix when the document is published.
  * label= is the block's structure and the writer's note: "chapter", "unnumbered chapter", "title page",
    "page break", "scene break", each optionally followed by "; note: ...", or "note: ..." alone. Leave
    it alone unless asked. A chapter block holds the chapter's title (first line) and subtitle (the rest).
    Keep a chapter's marker even when no text follows it: that chapter has no title yet.
  * type=summary, lore, outline and notes are the author's notes ABOUT the manuscript, not
    part of the prose. Do not rewrite them unless you were specifically asked to.
  * One block normally holds one paragraph. If you leave a blank line inside a block's
    text, that block is split there on import and the extra paragraphs become blocks of
    their own. That is usually what you want when expanding a scene, but add a new marker
    yourself if you want to be explicit.

If you are unsure whether an edit fits these rules, leave the text alone and say so in your
reply.
)HELP";

// Attributes at their default are left out: the plain text type, a style outside 1 to 3, an empty
// label, a version of 0. A text item with id 12, style 2, version 5 and no label therefore gets
// id, style, version, hash and xhash, in that order, and no type.
std::u16string BlockMarkerLine(const ExchangeItem& item) {
  std::u16string line = u"<!-- quillfern:block id=" + DecimalString(item.id);
  if (item.type != kExchangeText) line += u" type=" + TypeWord(item.type);
  if (item.style >= 1 && item.style <= 3) line += u" style=" + StyleWord(item.style);
  // The label stands between double quotes and can include the writer's free-form note, so it has
  // to be escaped.
  if (!item.label.empty()) line += u" label=\"" + EscapeLabel(item.label) + u"\"";
  // A picture's marker carries neither version nor hashes. For the others, hash is taken over the
  // normalised text and xhash over the exact text, so a change that normalisation hides can still
  // show in xhash.
  if (item.type != kExchangeImage) {
    if (item.versionId != 0) line += u" version=" + DecimalString(item.versionId);
    line += u" hash=" + HashToHex(NormalizedTextHash(item.text));
    line += u" xhash=" + HashToHex(ExactTextHash(item.text));
  }
  line += u" -->";
  return line;
}

}  // namespace

// The view points at a constant, so it stays valid for the whole run of the program.
std::u16string_view ExchangeHelpText() { return kHelpText; }

// Yields one item per block in book order and skips none, so the order of the items becomes the
// order of the file.
std::vector<ExchangeItem> BuildExchangeItems(const BookData& book) {
  std::vector<ExchangeItem> items;
  items.reserve(book.blocks.size());
  for (const BookBlock& block : book.blocks) {
    ExchangeItem item;
    item.id = block.id;
    item.type = ExchangeTypeOfBlockKind(block.kind);
    // Styles outside 1 to 3 become 0, which the marker then omits; a paragraphStyle of 4, for
    // instance, is exported with no style.
    item.style = block.paragraphStyle >= 1 && block.paragraphStyle <= 3 ? static_cast<uint32_t>(block.paragraphStyle) : 0;
    item.label = model::StructureLabel(block.structure, block.note, block.numbered);
    // The label above is built from the raw structure value, while the item's own structure falls
    // back to 0 for values beyond the scene break.
    item.structure = block.structure <= kStructureSceneBreak ? block.structure : 0;
    item.versionCount = static_cast<uint32_t>(block.versions.size());
    // Picture blocks get flags here instead of text or a version id.
    if (block.IsPicture()) {
      item.hasPicture = block.picture.pictureId != 0;
      item.pictureEdited = block.picture.annotations != nullptr || !block.picture.editSteps.empty();
    } else if (const BlockVersion* live = block.LiveVersion()) {
      item.text = live->text.str();
      // The version id is taken only when liveIndex lies inside versions, whereas the text is
      // taken from whatever LiveVersion returned.
      if (block.liveIndex < block.versions.size()) item.versionId = live->id;
    }
    items.push_back(std::move(item));
  }
  return items;
}

// On refusal this returns false with an empty fileText, a message in error, and a record that
// holds the export id but no items. On success the record still lacks its stamp and file path,
// which WriteExchangeExport fills in.
bool ExchangeFileWriter(const std::vector<ExchangeItem>& items, const ExchangeHeader& header,
                        std::u16string& fileText, ExportRecord& record, std::u16string& error) {
  fileText.clear();
  error.clear();
  record = ExportRecord{};
  record.exportId = header.exportId;

  // The check runs as its own pass so that a refusal comes before any output is built. A block
  // line that parses as a marker would be read back as a real marker and break the block apart,
  // and the first one found stops the export.
  for (const ExchangeItem& item : items) {
    for (const auto& line : SplitLinesWide(item.text)) {
      if (ParseExchangeMarker(line).isMarker) {
        error = u"Block " + DecimalString(item.id) + u" contains a line that this format reserves (" +
                TrimWhitespace(line) + u"). Change that line before exporting for external editing.";
        return false;
      }
    }
  }

  std::u16string blocks;
  uint32_t count = 0;
  for (const ExchangeItem& item : items) {
    // The trimmed text goes into the file and the record, but both hashes are computed from the
    // untrimmed item.text, in the marker as well as in the record. Keep the two sides on the same
    // input, or a marker could disagree with its own record.
    const std::u16string trimmed = TrimBlockText(item.text);
    blocks += BlockMarkerLine(item);
    blocks += u'\n';
    // A block with no text still gets its marker, followed by just the blank line, so its id is
    // not lost from the file. Text on a picture item is never written.
    if (item.type != kExchangeImage && !trimmed.empty()) {
      blocks += trimmed;
      blocks += u'\n';
    }
    blocks += u'\n';
    ++count;

    ExportRecordItem recorded;
    recorded.blockId = item.id;
    recorded.hash = NormalizedTextHash(item.text);
    // The flags state that this record has an exact hash and a text to compare with, so an empty
    // text here means an empty block, not a missing value.
    recorded.hasXhash = true;
    recorded.xhash = ExactTextHash(item.text);
    recorded.hasText = true;
    recorded.text = trimmed;
    recorded.type = item.type;
    recorded.style = item.style;
    recorded.label = item.label;
    record.items.push_back(std::move(recorded));
  }

  // The blocks were collected in a separate string because the document line comes first yet
  // states their count: three items give count=3, an empty book count=0.
  fileText = u"<!-- quillfern:document format=1 doc=" + HashToHex(header.docId) + u" export=" + HashToHex(header.exportId);
  if (!header.source.empty()) fileText += u" source=\"" + EscapeLabel(header.source) + u"\"";
  fileText += u" count=" + DecimalString(count) + u" -->\n";
  fileText += u"<!-- quillfern:instructions -->\n\n";
  fileText += kHelpText;
  // The help text already ends in a line feed, so the leading one here makes a blank line before
  // the closing marker.
  fileText += u"\n<!-- quillfern:instructions-end -->\n\n";
  fileText += blocks;
  // This has to be appended last: the instructions promise that a file lacking the end line is
  // refused, which is how a cut-off file is noticed.
  fileText += u"<!-- quillfern:end -->\n";
  return true;
}

}  // namespace exchange
