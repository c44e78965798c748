#include "document/ImportCommands.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <system_error>

#include "document/BrindlecastDoc.h"
#include "document/ChapterPlan.h"
#include "document/PictureThumbnail.h"
#include "exchange/ExchangeMarker.h"
#include "formats/DocxImport.h"
#include "formats/EpubImport.h"
#include "formats/ImportTextPrep.h"
#include "formats/MarkdownBlockImporter.h"
#include "language/QuoteMarks.h"
#include "model/ChapterHeadings.h"
#include "model/ChapterList.h"
#include "model/ChapterNumbering.h"
#include "model/ContinuedParagraphs.h"
#include "model/PageSetup.h"
#include "platform/AtomicFile.h"
#include "platform/Numbers.h"
#include "platform/SystemMemory.h"
#include "platform/TextConvert.h"
#include "typeset/ExportMetadata.h"

namespace document {
namespace {

bool IsTrimBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

std::u16string_view Trim(std::u16string_view text) {
  size_t begin = 0, end = text.size();
  while (begin < end && IsTrimBlank(text[begin])) ++begin;
  while (end > begin && IsTrimBlank(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

std::u16string MebibytesText(uint64_t bytes) { return platform::Utf8ToUtf16(std::to_string(bytes >> 20)); }

constexpr std::u16string_view kTextImportFailure = u"Could not import the text file:\n";

// Reads and decodes each file; on failure `outcome` holds the message and
// nothing is returned. A file that gives no text stops the import too, so an
// unreadable file never replaces the open book; a file without a single byte
// is read as an empty text when `emptyFileIsText` (an append then says that
// it found nothing to add). Only regular files within the size limit are
// read: a pipe, a device or a folder is refused at once.
bool ReadTextFiles(const std::vector<std::filesystem::path>& paths, std::u16string_view openFailure,
                   std::vector<ImportedFile>& files, ImportOutcome& outcome, bool emptyFileIsText = false) {
  for (const auto& path : paths) {
    std::vector<uint8_t> bytes;
    try {
      bytes = platform::ReadFileBytes(path, formats::kMaxTextImportBytes);
    } catch (const platform::NotAFileError& error) {
      outcome.messages.push_back(
          {std::u16string(openFailure) + platform::PathForDisplay(path) + u"\n\n" + platform::Utf8ToUtf16(error.what()),
           ImportIcon::kError});
      return false;
    } catch (const std::system_error& error) {
      std::u16string text = std::u16string(openFailure) + platform::PathForDisplay(path);
      if (error.code() == std::errc::file_too_large) {
        text += u"\n\nThe file is larger than the " + MebibytesText(formats::kMaxTextImportBytes) +
                u" MiB that a text import reads.";
      }
      outcome.messages.push_back({std::move(text), ImportIcon::kError});
      return false;
    }
    const bool emptyFile = bytes.empty();
    std::u16string text =
        formats::DecodeTextFileBytes(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    std::vector<uint8_t>().swap(bytes);  // assigning {} would keep the buffer
    // A NUL is no part of any text: a file that holds one is some other kind
    // of file (or UTF-16 without its mark), whose import would be garbage.
    if ((text.empty() && !(emptyFile && emptyFileIsText)) || text.find(u'\0') != std::u16string::npos) {
      outcome.messages.push_back(
          {u"The file holds no text that could be read, so nothing was imported:\n" + platform::PathForDisplay(path),
           ImportIcon::kError});
      return false;
    }
    // The plain counts first, naming the file among several; the rest of the
    // limits are found by the parse, which also comes before any change.
    try {
      formats::MarkdownBlockImporter::CheckLimits(text);
    } catch (const formats::ImportLimitError& error) {
      outcome.messages.push_back({std::u16string(kTextImportFailure) + platform::PathForDisplay(path) + u"\n\n" +
                                      platform::Utf8ToUtf16(error.what()),
                                  ImportIcon::kError});
      return false;
    }
    files.push_back({std::move(text), path});
  }
  return true;
}

// The message of texts the importer refused: the files, one a line.
ImportMessage TextLimitMessage(const std::vector<std::filesystem::path>& paths, const formats::ImportLimitError& error) {
  std::u16string text(kTextImportFailure);
  for (size_t i = 0; i < paths.size(); ++i) text += (i == 0 ? u"" : u"\n") + platform::PathForDisplay(paths[i]);
  return {text + u"\n\n" + platform::Utf8ToUtf16(error.what()), ImportIcon::kError};
}

// The texts in order with a blank line between each two (none before an
// empty first text), moved out of `files` so that a large text is never
// held twice.
std::u16string JoinImportedTexts(std::vector<ImportedFile>& files) {
  std::u16string joined;
  for (auto& file : files) {
    if (joined.empty()) {
      joined = std::move(file.text);
    } else {
      joined += u"\n\n";
      joined += file.text;
    }
    std::u16string().swap(file.text);
  }
  return joined;
}

void AppendBlocks(CBrindlecastDoc& doc, std::vector<BookBlock> blocks) {
  for (auto& block : blocks) doc.book.blocks.push_back(std::move(block));
}

void AddTextPiece(ImportedBook& book, std::u16string_view markdown) {
  std::vector<formats::ImportChunk> chunks = ImportChunksFromMarkdown(book.chunking, book.quotes, markdown);
  if (chunks.empty()) return;
  ImportedBook::Piece piece;
  piece.chunks = std::move(chunks);
  book.pieces.push_back(std::move(piece));
}

// The lines of a Markdown text that become text blocks between its pictures
// and title pages. A run of consecutive lines is a stretch of the text and
// is read in place rather than copied, since a converted book may be tens
// of megabytes; a run with a line left out in between is copied.
class ImportedBody {
 public:
  explicit ImportedBody(std::u16string_view text) : text_(text) {}
  // The line from `start` to `end`, its line feed included.
  void Add(size_t start, size_t end) {
    if (begin_ == std::u16string_view::npos) {
      begin_ = start;
    } else if (!copying_ && start != end_) {
      copy_.assign(text_.substr(begin_, end_ - begin_));
      copying_ = true;
    }
    if (copying_) copy_.append(text_.substr(start, end - start));
    end_ = end;
  }
  void Flush(ImportedBook& book) {
    if (begin_ == std::u16string_view::npos) return;
    AddTextPiece(book, copying_ ? std::u16string_view(copy_) : text_.substr(begin_, end_ - begin_));
    begin_ = std::u16string_view::npos;
    copying_ = false;
    copy_.clear();
  }

 private:
  std::u16string_view text_;
  size_t begin_ = std::u16string_view::npos;
  size_t end_ = 0;
  bool copying_ = false;
  std::u16string copy_;
};

// The text with the carriage return that ends a line dropped, as the lines
// of an import are read; a text without one is given back as it is.
std::u16string_view WithoutLineEndReturns(std::u16string_view text, std::u16string& storage) {
  if (text.find(u'\r') == std::u16string_view::npos) return text;
  storage.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'\r' && (i + 1 == text.size() || text[i + 1] == u'\n')) continue;
    storage += text[i];
  }
  return storage;
}

void FlushImportedTitlePage(ImportedBook& book, std::u16string& titlePage, bool& titleMode) {
  titleMode = false;
  std::u16string text(Trim(titlePage));
  titlePage.clear();
  if (text.empty()) return;
  ImportedBook::Piece piece;
  piece.kind = ImportedBook::Piece::Kind::kTitlePage;
  piece.text = std::move(text);
  book.pieces.push_back(std::move(piece));
}

// The picture of an imported image line: the picture keeps the line's text
// alternative as the block's note, which the exports write as the picture's
// description.
ImportedBook::Piece ImportedPicture(std::u16string_view line, std::shared_ptr<formats::PoolPicture> picture) {
  ImportedBook::Piece piece;
  piece.kind = ImportedBook::Piece::Kind::kPicture;
  piece.text = formats::MarkdownImageAltText(line);
  piece.picture = std::move(picture);
  return piece;
}

// An import that replaces the book's content leaves it untitled: the file
// the old book came from keeps what was saved in it (a later Save asks for a
// name) and the old book's autosave goes as File New lets it go. The book's
// title, author and chat stay.
void StartImportedBook(CBrindlecastDoc& doc) {
  const std::filesystem::path leaving = doc.lastAutosaveTick != 0 ? doc.GetAutosavePath() : std::filesystem::path();
  doc.DeleteContents();
  doc.pathName.clear();
  doc.title = u"Untitled";
  if (!leaving.empty()) {
    std::error_code ignored;
    std::filesystem::remove(leaving, ignored);
  }
  doc.lastAutosaveTick = 0;
}

std::vector<bool> AllBlocks(const CBrindlecastDoc& doc) { return std::vector<bool>(doc.book.blocks.size(), true); }

std::u16string Number(uint64_t n) { return platform::Utf8ToUtf16(std::to_string(n)); }


// Brings the import's pictures in through the gate; false when the import
// stops there. An import holds every picture it brings in at once: when
// what the book would hold of them is more than the system has free, the
// import is refused (the notice in `outcome`) before any of them is read
// whole. A picture the gate refuses by itself (too large, damaged) counts
// nothing: it is refused alone, and the rest of the book comes in.
bool RunImportPictures(const CBrindlecastDoc& doc, formats::PictureBatch& pictures, const ImportProgress& progress,
                       ImportOutcome& outcome) {
  const formats::PictureGateOptions options = PictureGateOptionsFor(doc);
  const uint64_t needed = pictures.HeldBytes(options.rules), available = platform::AvailableMemoryBytes();
  if (needed > available) {
    // "29.3 GiB", rounded down, with as many digits as it takes for the two
    // to differ.
    const auto [held, free] = platform::FormatDifferingAmounts(needed, available, uint64_t{1} << 30, 1, false);
    outcome.messages.push_back(
        {u"The pictures of this import take " + platform::Utf8ToUtf16(held) + u" GiB, more than the " +
             platform::Utf8ToUtf16(free) + u" GiB of memory the system has free, so they could not all be held in memory.\nNothing was imported.",
         ImportIcon::kError});
    return false;
  }
  return pictures.Run(options, progress);
}

// What the notice says of the pictures refused for one reason, before their
// names.
std::u16string_view RefusalWords(formats::PictureFailureKind kind, bool converted) {
  if (kind == formats::PictureFailureKind::kMissing && converted) return u"missing from the file";
  return formats::PictureFailureWords(kind);
}

// The notice of picture lines whose pictures did not come in: `header` (with
// "%d" for their number), then for each reason how many and the first few
// names, each with the reader's or codec's words when they are not those
// given just before.
ImportMessage PictureFailureMessage(const std::vector<PictureLineFailure>& failures, std::u16string_view header,
                                    bool converted) {
  constexpr size_t kNamesShown = 3;
  std::u16string text(header);
  text.replace(text.find(u"%d"), 2, Number(failures.size()));
  std::map<formats::PictureFailureKind, std::vector<const PictureLineFailure*>> byKind;
  for (const auto& failure : failures) byKind[failure.refusal.kind].push_back(&failure);
  for (const auto& [kind, listed] : byKind) {
    text += u"\n" + Number(listed.size()) + u" " + std::u16string(RefusalWords(kind, converted)) + u": ";
    const std::string* told = nullptr;
    for (size_t i = 0; i < listed.size() && i < kNamesShown; ++i) {
      if (i > 0) text += u", ";
      text += listed[i]->reference;
      const std::string& detail = listed[i]->refusal.detail;
      if (!detail.empty() && (!told || *told != detail)) text += u" (" + platform::Utf8ToUtf16(detail) + u")";
      told = &detail;
    }
    if (listed.size() > kNamesShown) text += u" and " + Number(listed.size() - kNamesShown) + u" more";
    text += u".";
  }
  return {std::move(text), ImportIcon::kWarning};
}

// Every text, each followed by a line feed, for judging the quote style of
// them all.
template <typename Texts, typename TextOf>
std::u16string AllTexts(const Texts& texts, TextOf textOf) {
  std::u16string all;
  size_t length = 0;
  for (const auto& text : texts) length += textOf(text).size() + 1;
  all.reserve(length);
  for (const auto& text : texts) {
    all += textOf(text);
    all += u'\n';
  }
  return all;
}

// The Markdown-with-pictures import of files already read.
ImportOutcome ImportMarkdownWithImages(CBrindlecastDoc& doc, const std::vector<ImportedFile>& files,
                                       const ImportProgress& progress) {
  ImportOutcome outcome;
  ImportMessage warning;
  for (const auto& file : files) {
    if (RefuseExchangeFileImport(file.text, warning)) {
      outcome.messages.push_back(std::move(warning));
      return outcome;
    }
  }
  const std::u16string all = AllTexts(files, [](const ImportedFile& file) -> const std::u16string& { return file.text; });
  ImportedBook book = NewImportedBook(doc, all);
  std::vector<PictureLineFailure> failures;
  {
    // Every picture the files name comes in first, each once (a picture
    // they share too); the book then holds them, and the batch lets go.
    formats::PictureBatch pictures;
    for (const auto& file : files)
      formats::AddLocalPictures(pictures, file.path.parent_path(), ImportedPictureReferences(file.text));
    if (!RunImportPictures(doc, pictures, progress, outcome)) return outcome;
    for (const auto& file : files) {
      try {
        SplitImportedMarkdown(book, file.text, formats::FileImageLoader(file.path.parent_path(), pictures), failures);
      } catch (const formats::ImportLimitError& error) {
        outcome.messages.push_back(TextLimitMessage({file.path}, error));
        return outcome;
      }
    }
  }
  outcome.status = ReplaceWithImportedBook(doc, std::move(book));
  outcome.changed = true;
  if (!failures.empty()) {
    outcome.messages.push_back(PictureFailureMessage(
        failures, u"%d image reference(s) could not be loaded.\nTheir markdown lines were kept as text blocks.",
        false));
  }
  return outcome;
}

template <typename Conversion, typename Convert>
ImportOutcome ImportConvertedFiles(CBrindlecastDoc& doc, const std::vector<std::filesystem::path>& paths,
                                   std::u16string_view failurePrefix, const ImportProgress& progress, Convert convert) {
  std::vector<ConvertedDocument> documents;
  for (const auto& path : paths) {
    try {
      Conversion conversion = convert(path);
      if (conversion.markdown.size() > formats::kMaxTextImportBytes) {
        throw std::runtime_error(formats::ConvertedTextTooLargeMessage());
      }
      ConvertedDocument converted;
      converted.markdown = formats::DecodeUtf8Lenient(conversion.markdown);
      std::string().swap(conversion.markdown);
      for (auto& [name, entry] : conversion.images) {
        converted.images[formats::DecodeUtf8Lenient(name)] =
            formats::PictureSource::NamedEntry(conversion.package, std::move(entry));
      }
      converted.path = path;
      documents.push_back(std::move(converted));
    } catch (const std::exception& error) {
      ImportOutcome outcome;
      outcome.messages.push_back({std::u16string(failurePrefix) + platform::PathForDisplay(path) + u"\n\n" +
                                      platform::Utf8ToUtf16(error.what()),
                                  ImportIcon::kError});
      return outcome;
    }
  }
  return ImportConvertedMarkdown(doc, documents, failurePrefix, progress);
}

}  // namespace

bool RefuseExchangeFileImport(std::u16string_view text, ImportMessage& warning) {
  // The lines are read where they stand (ended by LF, CR LF or a lone CR):
  // the text may be a whole book.
  for (size_t start = 0; start <= text.size();) {
    const size_t end = std::min(text.find_first_of(u"\r\n", start), text.size());
    const exchange::ExchangeMarker marker = exchange::ParseExchangeMarker(text.substr(start, end - start));
    start = end + (text.substr(end).starts_with(u"\r\n") ? 2 : 1);
    if (marker.isMarker && marker.error.empty() &&
        (marker.keyword == u"quillfern:document" || marker.keyword == u"quillfern:block")) {
      warning = {u"That is a file exported for external editing, and importing it as text would lose the document's "
                 u"versions and picture annotations.\n\nUse File > Roundtrip Edit > Import External Edits instead.",
                 ImportIcon::kWarning};
      return true;
    }
  }
  return false;
}

namespace {

// Puts the chunks' quote marks into the book's style, read as the book will
// hold them: every line a paragraph (the parse joined the wrapped ones), a
// chunk cut from a long paragraph joined to the one it continues. A chapter
// heading is read on its own and is no paragraph between the ones around
// it, since the plain-text export leaves out a heading that only numbers its
// chapter. So a book exported and imported
// again reads the same, and the second import finds nothing more to curl.
void ConformImportedQuotes(std::vector<formats::ImportChunk>& chunks, const language::QuoteSettings& settings) {
  // Only a text with a mark that may change is copied: in a curly style any
  // mark may (a curly one takes the kind its depth gives it), in the
  // straight style only curly ones and primes.
  const std::u16string_view changeable = settings.style == language::kQuoteStyleStraight
                                             ? std::u16string_view(u"\u2018\u2019\u201C\u201D\u2032\u2033")
                                             : u"\"'\u2018\u2019\u201C\u201D\u2032\u2033";
  const auto hasChangeableMark = [changeable](const formats::ImportChunk& chunk) {
    return chunk.text.find_first_of(changeable) != std::u16string::npos;
  };
  if (std::ranges::none_of(chunks, hasChangeableMark)) return;
  // The texts are conformed as one, in order, so that a quotation may run on
  // from one block into the next; sized first, as it may be a whole book.
  std::u16string all;
  size_t length = 0;
  for (const auto& chunk : chunks) length += chunk.text.size() + 2;
  all.reserve(length);
  std::vector<size_t> starts(chunks.size());
  for (size_t i = 0; i < chunks.size(); ++i) {
    auto& chunk = chunks[i];
    if (chunk.role == formats::kChunkChapter) {
      chunk.text = language::ConformQuotesToStyle(chunk.text, settings);
      continue;
    }
    if (!all.empty()) all += chunk.continuation != kContinuationNone ? model::ContinuationSeparator(chunk.continuation) : u"\n";
    starts[i] = all.size();
    all += chunk.text;
  }
  const std::u16string curled = language::ConformQuotesToStyle(all, settings);
  for (size_t i = 0; i < chunks.size(); ++i)
    if (chunks[i].role != formats::kChunkChapter) chunks[i].text.assign(curled, starts[i], chunks[i].text.size());
}

std::vector<BookBlock> BlocksFromChunks(CBrindlecastDoc& doc, std::vector<formats::ImportChunk> chunks) {
  std::vector<BookBlock> blocks;
  blocks.reserve(chunks.size());
  for (auto& chunk : chunks) {
    BookBlock block = doc.NewTextBlock(std::move(chunk.text), {});
    block.structure = chunk.role;
    block.numbered = chunk.numbered;
    block.continuation = chunk.continuation;
    blocks.push_back(std::move(block));
  }
  return blocks;
}

}  // namespace

std::vector<formats::ImportChunk> ImportChunksFromMarkdown(const formats::ImportChunkingOptions& chunking,
                                                           const language::QuoteSettings& quotes,
                                                           std::u16string_view text) {
  std::vector<formats::ImportChunk> chunks;
  for (auto& chunk : formats::MarkdownBlockImporter::Import(chunking, text, false)) {
    const std::u16string_view trimmed = Trim(chunk.text);
    if (trimmed.size() != chunk.text.size()) chunk.text = std::u16string(trimmed);
    if (chunk.text.empty() && chunk.role != formats::kChunkPageBreak && chunk.role != formats::kChunkSceneBreak) continue;
    chunks.push_back(std::move(chunk));
  }
  ConformImportedQuotes(chunks, quotes);
  return chunks;
}

std::vector<BookBlock> BlocksFromMarkdown(CBrindlecastDoc& doc, std::u16string_view text) {
  return BlocksFromChunks(doc, ImportChunksFromMarkdown(doc.chunking, doc.GetQuoteSettings(), text));
}

ImportedBook NewImportedBook(CBrindlecastDoc& doc, std::u16string_view allText) {
  ImportedBook book;
  book.chunking = doc.chunking;
  book.quotes = doc.GetQuoteSettings();
  book.quotes.style = language::NormalizeImportedQuotes(
      allText, typeset::IsBritishEnglishLocale() ? language::kQuoteStyleBritish : language::kQuoteStyleUs);
  book.quotes.apostropheWords.clear();
  return book;
}

std::vector<std::u16string> ImportedPictureReferences(std::u16string_view markdown) {
  markdown.remove_prefix(formats::MarkdownFrontMatterLength(markdown));
  std::vector<std::u16string> references;
  std::u16string reference;
  for (size_t start = 0; start <= markdown.size();) {
    const size_t lf = std::min(markdown.find(u'\n', start), markdown.size());
    std::u16string_view line = markdown.substr(start, lf - start);
    if (!line.empty() && line.back() == u'\r') line.remove_suffix(1);
    if (formats::ParseMarkdownImageLine(line, reference)) references.push_back(reference);
    start = lf + 1;
  }
  return references;
}

formats::PictureGateOptions PictureGateOptionsFor(const CBrindlecastDoc& doc) {
  formats::PictureGateOptions options;
  options.finishWidth = kThumbnailMaxWidth;
  options.finishHeight = kThumbnailMaxHeight;
  options.finishMaxPixels = kThumbnailMaxPixels;
  options.finish = [eink = doc.EinkSetting()](const platform::RasterImage& pixels, formats::PoolPicture& picture) {
    MakeNewBlockThumbnail(pixels, picture.width, picture.height, eink, picture.thumbnail, picture.thumbnailWidth,
                          picture.thumbnailHeight);
  };
  return options;
}

void SplitImportedMarkdown(ImportedBook& book, std::u16string_view markdown, const formats::PictureLoader& loader,
                           std::vector<PictureLineFailure>& failures, bool dropFailed) {
  std::u16string withoutReturns;
  // A metadata block at the start is no text of the book.
  markdown = WithoutLineEndReturns(markdown.substr(formats::MarkdownFrontMatterLength(markdown)), withoutReturns);
  ImportedBody body(markdown);
  std::u16string titlePage, reference;
  std::vector<ImportedBook::Piece> titlePictures;
  bool titleMode = false;
  const auto addTitlePictures = [&] {
    for (auto& picture : titlePictures) book.pieces.push_back(std::move(picture));
    titlePictures.clear();
  };
  // The picture a line names, or null with the line's failure added.
  const auto load = [&](const std::u16string& named) -> std::shared_ptr<formats::PoolPicture> {
    formats::GatedPicture gated = loader ? loader(named) : formats::GatedPicture{};
    if (!gated.picture) failures.push_back({named, std::move(gated.refusal)});
    return std::move(gated.picture);
  };
  size_t start = 0;
  for (;;) {
    const size_t lf = markdown.find(u'\n', start);
    const std::u16string_view line = markdown.substr(start, lf == std::u16string_view::npos ? lf : lf - start);
    if (titleMode) {
      if (Trim(line) == u"---") {
        FlushImportedTitlePage(book, titlePage, titleMode);
        addTitlePictures();
      } else if (dropFailed && formats::ParseMarkdownImageLine(line, reference)) {
        // A converted file's title-page picture follows its title page.
        if (auto picture = load(reference)) titlePictures.push_back(ImportedPicture(line, std::move(picture)));
      } else {
        titlePage.append(line);
        titlePage += u'\n';
      }
    } else if (Trim(line) == u"<!-- quillfern-title-page -->") {
      body.Flush(book);
      titleMode = true;
    } else {
      bool consumed = false;
      if (formats::ParseMarkdownImageLine(line, reference)) {
        if (auto picture = load(reference)) {
          body.Flush(book);
          book.pieces.push_back(ImportedPicture(line, std::move(picture)));
          consumed = true;
        } else {
          // A picture of a converted file that cannot be read goes, named
          // in the notice, rather than staying as a line of markup.
          consumed = dropFailed;
        }
      }
      if (!consumed) body.Add(start, lf == std::u16string_view::npos ? markdown.size() : lf + 1);
    }
    if (lf == std::u16string_view::npos) break;
    start = lf + 1;
  }
  if (titleMode) FlushImportedTitlePage(book, titlePage, titleMode);
  addTitlePictures();
  body.Flush(book);
}

std::u16string ReplaceWithImportedBook(CBrindlecastDoc& doc, ImportedBook imported) {
  StartImportedBook(doc);
  doc.pictures.clear();
  doc.pictureCache.clear();
  doc.nextPictureId = 1;
  doc.book.quoteStyle = imported.quotes.style;
  doc.book.apostropheWords.clear();
  std::map<const formats::PoolPicture*, uint32_t> pooled;
  for (auto& piece : imported.pieces) {
    switch (piece.kind) {
      case ImportedBook::Piece::Kind::kText: AppendBlocks(doc, BlocksFromChunks(doc, std::move(piece.chunks))); break;
      case ImportedBook::Piece::Kind::kTitlePage: {
        BookBlock block = doc.NewTextBlock(std::move(piece.text), {});
        block.structure = kStructureTitlePage;
        doc.book.blocks.push_back(std::move(block));
        break;
      }
      case ImportedBook::Piece::Kind::kPicture: {
        // A picture several lines name is one pool picture their blocks share.
        formats::PoolPicture& picture = *piece.picture;
        auto [added, fresh] = pooled.emplace(&picture, 0);
        if (fresh) added->second = doc.AddPicture(std::move(picture.bytes), picture.width, picture.height);
        BookBlock block = doc.NewPictureBlock({}, 0, 0);
        block.picture.pictureId = added->second;
        if (picture.thumbnail.empty()) {
          doc.RefreshBlockThumbnail(block);
        } else {
          block.picture.thumbnail = picture.thumbnail;
          block.picture.thumbnailWidth = picture.thumbnailWidth;
          block.picture.thumbnailHeight = picture.thumbnailHeight;
        }
        block.note = std::move(piece.text);
        doc.book.blocks.push_back(std::move(block));
        break;
      }
    }
  }
  if (doc.book.blocks.empty()) doc.book.blocks.push_back(doc.NewTextBlock({}, {}));
  const PostPassResult passes = RunImportPostPasses(doc, AllBlocks(doc));
  // Every pane starts afresh, as for a new document: nothing of the old
  // book (a running request, replies kept per block) carries over to blocks
  // that now share its ids.
  doc.book.selectedBlockId = 0;
  for (auto& block : doc.book.blocks) {
    const uint32_t last = block.versions.empty() ? 0 : static_cast<uint32_t>(block.versions.size() - 1);
    block.editIndex = std::min(block.liveIndex, last);
  }
  doc.ClearUndoHistory();
  doc.UpdateAllViews(HintDocumentReloaded);
  doc.SetModifiedFlag(true);
  return ImportStatus(passes);
}

std::u16string AdoptImportedChapterNumbering(CBrindlecastDoc& doc, const std::vector<bool>& range) {
  const uint8_t previous = doc.book.printStyle.numbering;
  const NumberingDetection found = DetectImportedNumberingStyle(model::BuildBlockOutline(doc.book), range, previous);
  // Chapters that carry numbers no style gives keep them, and the book adds
  // none: no chapter prints two numbers.
  if (found.ownNumbers && previous != model::kNumberingNone) {
    doc.book.printStyle.numbering = doc.book.epubStyle.numbering = model::kNumberingNone;
    return u"Chapter numbering: none, as the imported chapters carry their own numbers.";
  }
  if (found.style == 0) return {};
  for (size_t index : found.chapters) {
    if (index >= doc.book.blocks.size()) continue;
    for (auto& version : doc.book.blocks[index].versions)
      version.SetText(model::StripChapterNumberLabel(version.text.str()));
  }
  doc.book.printStyle.numbering = found.style;
  doc.book.epubStyle.numbering = found.style;
  if (found.style == previous) return {};
  return u"Chapter numbering: " + model::ChapterNumberWords(found.style, 1) +
         u", as the imported chapters were numbered.";
}

void RemoveRedundantPageBreaks(CBrindlecastDoc& doc, const std::vector<bool>& range) {
  const bool chaptersStartPage = doc.book.pageLayout.chapterStart != kChapterSamePage;
  const std::vector<size_t> candidates =
      FindRedundantPageBreaks(model::BuildBlockOutline(doc.book), range, chaptersStartPage);
  auto& blocks = doc.book.blocks;
  // Marked first and removed in one pass, so a book of many chapters costs
  // no more than its length.
  std::vector<bool> drop(blocks.size(), false);
  for (size_t index : candidates) {
    if (index >= blocks.size()) continue;
    const BookBlock& block = blocks[index];
    const BlockVersion* live = block.LiveVersion();
    if (block.kind != kBlockPicture && live && !Trim(live->text.str()).empty()) continue;
    drop[index] = true;
  }
  // A selected block that goes passes the selection to the next one kept.
  for (size_t i = 0; i < blocks.size(); ++i) {
    if (!drop[i] || blocks[i].id != doc.book.selectedBlockId) continue;
    size_t next = i + 1;
    while (next < blocks.size() && drop[next]) ++next;
    doc.book.selectedBlockId = next < blocks.size() ? blocks[next].id : 0;
    break;
  }
  size_t kept = 0;
  for (size_t i = 0; i < blocks.size(); ++i) {
    if (drop[i]) continue;
    if (kept != i) blocks[kept] = std::move(blocks[i]);
    ++kept;
  }
  blocks.resize(kept);
}

PostPassResult RunImportPostPasses(CBrindlecastDoc& doc, const std::vector<bool>& range) {
  PostPassResult result;
  result.chapters = DetectChapterHeadings(model::BuildBlockOutline(doc.book), range);
  for (size_t index : result.chapters.demote)
    if (index < doc.book.blocks.size()) doc.book.blocks[index].structure = kStructureBody;
  result.numbering = AdoptImportedChapterNumbering(doc, range);
  RemoveRedundantPageBreaks(doc, range);
  return result;
}

std::u16string ImportStatus(const PostPassResult& result) {
  const std::u16string chapters = DescribeChapterChange(result.chapters);
  if (!chapters.empty() && !result.numbering.empty()) return chapters + u" " + result.numbering;
  return chapters.empty() ? result.numbering : chapters;
}

std::u16string ReplaceWithImportedText(CBrindlecastDoc& doc, std::u16string_view text) {
  ImportedBook book = NewImportedBook(doc, text);
  // Split as Markdown is, so that the title page of the program's own
  // Markdown export reads back as one; without a loader, picture lines stay
  // text.
  std::vector<PictureLineFailure> failures;
  SplitImportedMarkdown(book, text, {}, failures);
  return ReplaceWithImportedBook(doc, std::move(book));
}

ImportOutcome ImportConvertedMarkdown(CBrindlecastDoc& doc, const std::vector<ConvertedDocument>& documents,
                                      std::u16string_view failurePrefix, const ImportProgress& progress) {
  // The quote style is judged over every text; one text is judged where it
  // is, so that a large one is not copied.
  const std::u16string all =
      documents.size() > 1
          ? AllTexts(documents, [](const ConvertedDocument& converted) -> const std::u16string& { return converted.markdown; })
          : std::u16string();
  ImportedBook book = NewImportedBook(doc, documents.size() == 1 ? std::u16string_view(documents[0].markdown) : all);
  std::vector<PictureLineFailure> failures;
  ImportOutcome outcome;
  {
    // The files' pictures come in first, told apart by the file's place in
    // the list; the book then holds them, and the batch lets go.
    formats::PictureBatch pictures;
    const auto prefix = [](size_t index) { return std::to_string(index) + ":"; };
    for (size_t i = 0; i < documents.size(); ++i) formats::AddConvertedPictures(pictures, prefix(i), documents[i].images);
    if (!RunImportPictures(doc, pictures, progress, outcome)) return outcome;
    for (size_t i = 0; i < documents.size(); ++i) {
      const ConvertedDocument& converted = documents[i];
      try {
        SplitImportedMarkdown(book, converted.markdown,
                              formats::ConvertedImageLoader(converted.images, prefix(i), pictures), failures, true);
      } catch (const formats::ImportLimitError& error) {
        outcome.messages.push_back({std::u16string(failurePrefix) + platform::PathForDisplay(converted.path) +
                                        u"\n\n" + platform::Utf8ToUtf16(error.what()),
                                    ImportIcon::kError});
        return outcome;
      }
    }
  }
  outcome.status = ReplaceWithImportedBook(doc, std::move(book));
  outcome.changed = true;
  if (!failures.empty())
    outcome.messages.push_back(PictureFailureMessage(failures, u"%d embedded image(s) could not be loaded and were left out.", true));
  return outcome;
}

ImportOutcome QuickImportFiles(CBrindlecastDoc& doc, const std::vector<std::filesystem::path>& paths,
                               const PictureQuestion& askPictures, const ImportProgress& progress) {
  ImportOutcome outcome;
  std::vector<ImportedFile> files;
  if (!ReadTextFiles(paths, u"Could not open the text file:\n", files, outcome)) return outcome;
  ImportMessage warning;
  for (const auto& file : files) {
    if (RefuseExchangeFileImport(file.text, warning)) {
      outcome.messages.push_back(std::move(warning));
      return outcome;
    }
  }
  bool pictures = false;
  for (const auto& file : files) pictures = pictures || formats::HasLoadableLocalImage(file.text, file.path.parent_path());
  if (pictures) {
    const PictureAnswer answer = askPictures ? askPictures() : PictureAnswer::kNo;
    if (answer == PictureAnswer::kCancel) return outcome;
    if (answer == PictureAnswer::kYes) return ImportMarkdownWithImages(doc, files, progress);
  }
  const std::u16string joined = JoinImportedTexts(files);
  try {
    outcome.status = ReplaceWithImportedText(doc, joined);
  } catch (const formats::ImportLimitError& error) {
    outcome.messages.push_back(TextLimitMessage(paths, error));
    return outcome;
  }
  outcome.changed = true;
  return outcome;
}

ImportOutcome ImportAndAppendFiles(CBrindlecastDoc& doc, const std::vector<std::filesystem::path>& paths) {
  ImportOutcome outcome;
  std::vector<ImportedFile> files;
  if (!ReadTextFiles(paths, u"Could not open the text file:\n", files, outcome, true)) return outcome;
  ImportMessage warning;
  for (const auto& file : files) {
    if (RefuseExchangeFileImport(file.text, warning)) {
      outcome.messages.push_back(std::move(warning));
      return outcome;
    }
  }
  std::vector<BookBlock> blocks;
  try {
    blocks = BlocksFromMarkdown(doc, JoinImportedTexts(files));
  } catch (const formats::ImportLimitError& error) {
    outcome.messages.push_back(TextLimitMessage(paths, error));
    return outcome;
  }
  if (blocks.empty()) {
    outcome.messages.push_back(
        {u"The text file did not contain any non-empty blocks to append.", ImportIcon::kInformation});
    return outcome;
  }
  doc.CommitPendingTextEdit();
  DocSnapshot before = doc.TakeSnapshot();
  auto& book = doc.book;
  if (book.blocks.size() == 1) {
    const BookBlock& only = book.blocks.front();
    if (only.kind == kBlockText && only.paragraphStyle == 0 && Trim(only.note).empty() && only.versions.size() == 1 &&
        only.liveIndex == 0 && only.editIndex == 0 && Trim(only.versions[0].text.str()).empty())
      book.blocks.clear();
  }
  const size_t first = book.blocks.size();
  book.selectedBlockId = blocks.front().id;
  AppendBlocks(doc, std::move(blocks));
  std::vector<bool> range(book.blocks.size(), false);
  std::fill(range.begin() + static_cast<std::ptrdiff_t>(first), range.end(), true);
  const PostPassResult passes = RunImportPostPasses(doc, range);
  UndoStep step;
  step.kind = kUndoSnapshot;
  step.before = std::move(before);
  step.after = doc.TakeSnapshot();
  doc.PushUndo(std::move(step));
  doc.SetModifiedFlag(true);
  doc.UpdateAllViews(HintRebuildAll);
  outcome.changed = true;
  outcome.status = ImportStatus(passes);
  return outcome;
}

ImportOutcome ImportMarkdownFilesWithImages(CBrindlecastDoc& doc, const std::vector<std::filesystem::path>& paths,
                                            const ImportProgress& progress) {
  ImportOutcome outcome;
  std::vector<ImportedFile> files;
  if (!ReadTextFiles(paths, u"Could not open the Markdown file:\n", files, outcome)) return outcome;
  return ImportMarkdownWithImages(doc, files, progress);
}

ImportOutcome ImportDocxFiles(CBrindlecastDoc& doc, const std::vector<std::filesystem::path>& paths,
                              const ImportProgress& progress) {
  return ImportConvertedFiles<formats::DocxConversion>(doc, paths, u"Could not import the DOCX file:\n", progress,
                                                       [](const auto& path) { return formats::ConvertDocxToMarkdown(path); });
}

ImportOutcome ImportEpubFiles(CBrindlecastDoc& doc, const std::vector<std::filesystem::path>& paths,
                              const ImportProgress& progress) {
  return ImportConvertedFiles<formats::EpubConversion>(doc, paths, u"Could not import the EPUB file:\n", progress,
                                                       [](const auto& path) { return formats::ConvertEpubToMarkdown(path); });
}

}  // namespace document
