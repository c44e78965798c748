// The import commands without their windows: text, Markdown (with its
// pictures), DOCX and EPUB files become blocks through one pipeline, then
// either replace the book (a new, untitled book with a fresh history and no
// chat; the file the old book came from stays as saved) or are appended to
// it (one undo step). The window side asks for the files, answers the
// picture question, shows the messages and puts the status sentence in the
// status bar.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "document/ChapterDetection.h"
#include "model/BookData.h"
#include "formats/TextFileDecoding.h"

class CBrindlecastDoc;

namespace document {

// One text or Markdown file read for import, in the dialog's order.
struct ImportedFile {
  std::u16string text;
  std::filesystem::path folder;  // the folder that holds the file
};

// One converted DOCX or EPUB file.
struct ConvertedDocument {
  std::u16string markdown;
  std::u16string title, author;  // from the file's metadata; empty when it has none
  std::map<std::u16string, std::vector<uint8_t>> images;  // by the name the image lines use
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

// The five commands, given the files the dialog returned.
ImportOutcome QuickImportFiles(CBrindlecastDoc& doc, const std::vector<std::filesystem::path>& paths,
                               const PictureQuestion& askPictures);
ImportOutcome ImportAndAppendFiles(CBrindlecastDoc& doc, const std::vector<std::filesystem::path>& paths);
ImportOutcome ImportMarkdownFilesWithImages(CBrindlecastDoc& doc, const std::vector<std::filesystem::path>& paths);
ImportOutcome ImportDocxFiles(CBrindlecastDoc& doc, const std::vector<std::filesystem::path>& paths);
ImportOutcome ImportEpubFiles(CBrindlecastDoc& doc, const std::vector<std::filesystem::path>& paths);

// The pipeline beneath them.

// True when the text is an exchange file (a complete "quillfern:document" or
// "quillfern:block" marker on a line of its own); `warning` is then the
// message to show.
bool RefuseExchangeFileImport(std::u16string_view text, ImportMessage& warning);
// New text blocks from Markdown through the document's importer, their
// straight marks curled where the book's quote settings make the direction
// certain; marks already curly stay as they are, and the doubtful ones are
// left for the quote review.
std::vector<BookBlock> BlocksFromMarkdown(CBrindlecastDoc& doc, std::u16string_view text);
void RebuildBlocksFromMarkdown(CBrindlecastDoc& doc, std::u16string_view text);
// Appends one Markdown text's blocks: title pages, pictures through `loader`
// (may be empty), text. Picture lines that did not load count in `failed`;
// with `dropped` they are left out and their references added to it, else
// they stay as text.
// A metadata block at its start makes no blocks; a book without a title or
// author takes them from it.
void SplitImportedMarkdown(CBrindlecastDoc& doc, std::u16string_view markdown, const formats::PictureLoader& loader,
                           int& failed, std::vector<std::u16string>* dropped = nullptr);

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

// Replaces the blocks with those of one text and finishes the import;
// gives the status sentence. The book's title and author become those of a
// Markdown metadata block at the text's start, or none.
std::u16string ReplaceWithImportedText(CBrindlecastDoc& doc, std::u16string_view text);
ImportOutcome ImportMarkdownWithImages(CBrindlecastDoc& doc, const std::vector<ImportedFile>& files);
ImportOutcome ImportConvertedMarkdown(CBrindlecastDoc& doc, const std::vector<ConvertedDocument>& documents);

}  // namespace document
