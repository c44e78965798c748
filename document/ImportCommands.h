// The import commands without their windows: text, Markdown (with its
// pictures), DOCX and EPUB files become blocks through one pipeline, then
// either replace the book's content (an untitled book then, with a fresh
// history, whose title, author, chat and settings stay; the file the old
// book came from stays as saved) or are appended to it (one undo step). Every file is read and parsed before the book changes,
// so a command that fails leaves the open book exactly as it was. The window
// side asks for the files, answers the picture question, shows the messages
// and puts the status sentence in the status bar.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "document/ChapterDetection.h"
#include "formats/ImportChunk.h"
#include "formats/TextFileDecoding.h"
#include "language/QuoteMarks.h"
#include "model/BookData.h"

class CBrindlecastDoc;

namespace document {

// One text or Markdown file read for import, in the dialog's order.
struct ImportedFile {
  std::u16string text;
  std::filesystem::path path;  // its pictures are looked for in its folder
};

// One converted DOCX or EPUB file.
struct ConvertedDocument {
  std::u16string markdown;
  std::map<std::u16string, formats::PictureSource> images;  // by the name the image lines use
  std::filesystem::path path;  // the file it came from, named when it cannot be imported
};

// The new book of an import that replaces the open one, read and parsed in
// full while the open book is still as it was: a text that the importer
// refuses only once it parses it (nested too deep, too many blocks) leaves
// the open book, its file name, history and autosave untouched.
struct ImportedBook {
  // One run of the new book, in reading order.
  struct Piece {
    enum class Kind { kText, kTitlePage, kPicture };
    Kind kind = Kind::kText;
    std::vector<formats::ImportChunk> chunks;  // kText: trimmed, none empty but breaks, quotes conformed
    std::u16string text;  // kTitlePage: the page's text; kPicture: the block's note
    // kPicture: as the picture pool stores it, shared by every line that
    // names it (the pool gets it once).
    std::shared_ptr<formats::PoolPicture> picture;
  };
  formats::ImportChunkingOptions chunking;  // the document's
  language::QuoteSettings quotes;           // the new book's: its style found in the imported text
  std::vector<Piece> pieces;
};

enum class ImportIcon { kInformation, kWarning, kError };

struct ImportMessage {
  std::u16string text;
  ImportIcon icon = ImportIcon::kInformation;
  friend bool operator==(const ImportMessage&, const ImportMessage&) = default;
};

// What a command did: whether the book changed, the status sentence (empty
// shows nothing) and the messages to show, in order.
struct ImportOutcome {
  bool changed = false;
  std::u16string status;
  std::vector<ImportMessage> messages;
};

// The answer to Quick Import's picture question.
enum class PictureAnswer { kYes, kNo, kCancel };
using PictureQuestion = std::function<PictureAnswer()>;

inline constexpr std::u16string_view kPictureQuestion =
    u"This references images that can be loaded from disk.\n\nImport the images too?\n\nYes  -  import text and "
    u"images, the same as File > MD > Import MD with Images\nNo  -  import as plain text; the image lines stay as "
    u"text and the pictures are not imported";

// Told, on the thread that runs an import, a few times a second while its
// pictures come in, how many are done of how many; false stops the import
// within a second, and it then changes nothing and shows nothing.
using ImportProgress = formats::PictureProgress;

// The five commands, given the files the dialog returned. Those that bring
// pictures in report to `progress` (may be empty).
ImportOutcome QuickImportFiles(CBrindlecastDoc& doc, const std::vector<std::filesystem::path>& paths,
                               const PictureQuestion& askPictures, const ImportProgress& progress = {});
ImportOutcome ImportAndAppendFiles(CBrindlecastDoc& doc, const std::vector<std::filesystem::path>& paths);
ImportOutcome ImportMarkdownFilesWithImages(CBrindlecastDoc& doc, const std::vector<std::filesystem::path>& paths,
                                            const ImportProgress& progress = {});
ImportOutcome ImportDocxFiles(CBrindlecastDoc& doc, const std::vector<std::filesystem::path>& paths,
                              const ImportProgress& progress = {});
ImportOutcome ImportEpubFiles(CBrindlecastDoc& doc, const std::vector<std::filesystem::path>& paths,
                              const ImportProgress& progress = {});

// The pipeline beneath them.

// True when the text is an exchange file (a complete "quillfern:document" or
// "quillfern:block" marker on a line of its own); `warning` is then the
// message to show.
bool RefuseExchangeFileImport(std::u16string_view text, ImportMessage& warning);
// The chunks of one Markdown text through the importer, as blocks hold
// them: trimmed, the empty ones left out (page and scene breaks kept), their
// quote marks put into the style of `quotes` (language::ConformQuotesToStyle).
// Throws formats::ImportLimitError past the importer's limits.
std::vector<formats::ImportChunk> ImportChunksFromMarkdown(const formats::ImportChunkingOptions& chunking,
                                                           const language::QuoteSettings& quotes,
                                                           std::u16string_view text);
// New text blocks from Markdown through the document's importer and quote
// settings; throws as ImportChunksFromMarkdown, before any id is taken.
std::vector<BookBlock> BlocksFromMarkdown(CBrindlecastDoc& doc, std::u16string_view text);
// A new book for `doc` to import into: the document's chunking, its quote
// settings with the style that `allText` (every imported text) shows and no
// apostrophe words. Changes nothing of the document.
ImportedBook NewImportedBook(CBrindlecastDoc& doc, std::u16string_view allText);
// A picture line whose picture did not come in.
struct PictureLineFailure {
  std::u16string reference;
  formats::PictureRefusal refusal;
};
// The references of the image lines of a Markdown text (after its metadata
// block): the pictures SplitImportedMarkdown may ask its loader for.
std::vector<std::u16string> ImportedPictureReferences(std::u16string_view markdown);
// The gate's options for pictures coming into `doc`: each gets the
// thumbnail a new picture block shows.
formats::PictureGateOptions PictureGateOptionsFor(const CBrindlecastDoc& doc);
// Adds one Markdown text's pieces to the book: title pages, pictures through
// `loader` (may be empty), text. Picture lines whose picture did not come in
// are added to `failures`; with `dropFailed` they are left out, else they
// stay in the text as written. A Markdown metadata block at its start makes
// no pieces. Throws formats::ImportLimitError past the importer's limits.
void SplitImportedMarkdown(ImportedBook& book, std::u16string_view markdown, const formats::PictureLoader& loader,
                           std::vector<PictureLineFailure>& failures, bool dropFailed = false);
// Replaces the open book's blocks with the imported ones (an untitled book
// with a fresh history; the file the old book came from stays as saved and
// its autosave goes; the book's title, author, chat and other settings
// stay), runs the post-passes and sets the modified flag; gives the status
// sentence.
std::u16string ReplaceWithImportedBook(CBrindlecastDoc& doc, ImportedBook imported);

struct PostPassResult {
  ChapterDetectionResult chapters;
  std::u16string numbering;  // the numbering sentence, or empty
};
// Chapter levels, chapter numbering, redundant page breaks, over the blocks
// whose bit is set in `range`.
PostPassResult RunImportPostPasses(CBrindlecastDoc& doc, const std::vector<bool>& range);
std::u16string AdoptImportedChapterNumbering(CBrindlecastDoc& doc, const std::vector<bool>& range);
void RemoveRedundantPageBreaks(CBrindlecastDoc& doc, const std::vector<bool>& range);
// The status sentence of a finished import.
std::u16string ImportStatus(const PostPassResult& result);

// Replaces the book with the blocks of one text as ReplaceWithImportedBook
// does; gives the status sentence. A title page marked as the Markdown
// export marks it becomes the title page. Throws
// formats::ImportLimitError, the document unchanged, past the importer's
// limits.
std::u16string ReplaceWithImportedText(CBrindlecastDoc& doc, std::u16string_view text);
// Replaces the book with the converted files, their pictures brought in
// through the picture gate with `progress`; a file the importer refuses
// gives a message that starts with `failurePrefix` and names its path, and
// the open book stays as it was, as it does on Cancel.
ImportOutcome ImportConvertedMarkdown(CBrindlecastDoc& doc, const std::vector<ConvertedDocument>& documents,
                                      std::u16string_view failurePrefix = u"Could not import the file:\n",
                                      const ImportProgress& progress = {});

}  // namespace document
