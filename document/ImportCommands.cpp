#include "document/ImportCommands.h"

#include <fstream>

#include "document/BrindlecastDoc.h"
#include "document/ChapterPlan.h"
#include "exchange/ExchangeMarker.h"
#include "exchange/TextForms.h"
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

std::u16string PathText(const std::filesystem::path& path) { return platform::Utf8ToUtf16(path.string()); }

// Reads a whole file; false when it cannot be opened or read.
bool ReadFileBytes(const std::filesystem::path& path, std::string& bytes) {
  std::error_code error;
  if (std::filesystem::is_directory(path, error)) return false;
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  bytes.assign(std::istreambuf_iterator<char>(file), {});
  return !file.bad();
}

// Reads and decodes each file; on failure `outcome` holds the message and
// nothing is returned. A file that gives no text stops the import too, so an
// unreadable file never replaces the open book.
bool ReadTextFiles(const std::vector<std::filesystem::path>& paths, std::u16string_view openFailure,
                   std::vector<ImportedFile>& files, ImportOutcome& outcome) {
  for (const auto& path : paths) {
    std::string bytes;
    if (!ReadFileBytes(path, bytes)) {
      outcome.messages.push_back({std::u16string(openFailure) + PathText(path), ImportIcon::kError});
      return false;
    }
    std::u16string text = formats::DecodeTextFileBytes(bytes);
    if (text.empty()) {
      outcome.messages.push_back(
          {u"The file holds no text that could be read, so nothing was imported:\n" + PathText(path),
           ImportIcon::kError});
      return false;
    }
    files.push_back({std::move(text), path.parent_path()});
  }
  return true;
}

uint8_t DetectQuoteStyleForImport(std::u16string_view text) {
  return language::NormalizeImportedQuotes(text, typeset::IsBritishEnglishLocale() ? language::kQuoteStyleBritish
                                                                                  : language::kQuoteStyleUs);
}

// A book that an import replaced takes its title and author from the first
// imported file that names them, not from the book it replaced.
void AdoptImportedMetadata(CBrindlecastDoc& doc, std::u16string_view title, std::u16string_view author) {
  if (doc.book.title.empty()) doc.book.title = Trim(title);
  if (doc.book.author.empty()) doc.book.author = Trim(author);
}

// The text after a Markdown metadata block at its start, whose title and
// author the book adopts.
std::u16string_view TakeFrontMatter(CBrindlecastDoc& doc, std::u16string_view markdown) {
  const auto front = formats::ReadMarkdownFrontMatter(markdown);
  AdoptImportedMetadata(doc, front.title, front.author);
  return markdown.substr(front.length);
}

void AppendBlocks(CBrindlecastDoc& doc, std::vector<BookBlock> blocks) {
  for (auto& block : blocks) doc.book.blocks.push_back(std::move(block));
}

void FlushImportedBody(CBrindlecastDoc& doc, std::u16string& body) {
  if (body.empty()) return;
  AppendBlocks(doc, BlocksFromMarkdown(doc, body));
  body.clear();
}

void FlushImportedTitlePage(CBrindlecastDoc& doc, std::u16string& titlePage, bool& titleMode) {
  titleMode = false;
  const std::u16string text(Trim(titlePage));
  titlePage.clear();
  if (text.empty()) return;
  BookBlock block = doc.NewTextBlock(text, {});
  block.structure = kStructureTitlePage;
  doc.book.blocks.push_back(std::move(block));
}

// Steps 1 to 5 of finishing a replace import; the caller sets the modified flag.
std::u16string FinishReplaceImport(CBrindlecastDoc& doc, const PostPassResult& passes) {
  doc.book.selectedBlockId = 0;
  for (auto& block : doc.book.blocks) {
    const uint32_t last = block.versions.empty() ? 0 : static_cast<uint32_t>(block.versions.size() - 1);
    block.editIndex = std::min(block.liveIndex, last);
  }
  doc.ClearUndoHistory();
  doc.UpdateAllViews(HintRebuildAll);
  return ImportStatus(passes);
}

// The heading text of a one-line block: "Sample Book" of "# Sample Book".
std::u16string_view HeadingText(std::u16string_view text) {
  text = Trim(text);
  const size_t hashes = std::min(text.find_first_not_of(u'#'), text.size());
  return Trim(text.substr(hashes));
}

// E-books repeat their title as the first heading of the body, after the
// title page that already shows it (page breaks between): that heading goes.
void DropRepeatedTitles(CBrindlecastDoc& doc) {
  auto& blocks = doc.book.blocks;
  for (size_t i = 0; i < blocks.size(); ++i) {
    const BlockVersion* page = blocks[i].LiveVersion();
    if (blocks[i].structure != kStructureTitlePage || !page) continue;
    size_t j = i + 1;
    while (j < blocks.size() && blocks[j].structure == kStructurePageBreak && blocks[j].LiveVersion() &&
           Trim(blocks[j].LiveVersion()->text.str()).empty()) {
      ++j;
    }
    const BlockVersion* next = j < blocks.size() && !blocks[j].IsPicture() ? blocks[j].LiveVersion() : nullptr;
    if (!next) continue;
    const std::u16string_view nextText = Trim(next->text.str());
    if (nextText.find(u'\n') != std::u16string_view::npos || !nextText.starts_with(u"#")) continue;
    const std::u16string firstLine = model::FirstLineOf(page->text.str());
    const std::u16string_view title = HeadingText(firstLine);
    if (!title.empty() && HeadingText(nextText) == title) blocks.erase(blocks.begin() + static_cast<std::ptrdiff_t>(j));
  }
}

std::vector<bool> AllBlocks(const CBrindlecastDoc& doc) { return std::vector<bool>(doc.book.blocks.size(), true); }

// From step 2 of the Markdown-with-pictures import on, for either kind of source.
template <typename Split>
// `failureMessage` holds "%d", which becomes the number of failed pictures.
// With `reasons`, pictures that are missing or damaged or too large are
// counted apart, in messages of their own, and the rest under
// `failureMessage`.
ImportOutcome ReplaceWithSplitMarkdown(CBrindlecastDoc& doc, std::u16string_view allText, size_t count, Split split,
                                       std::u16string_view failureMessage,
                                       const formats::PictureFailures* reasons = nullptr) {
  doc.DeleteContents();
  doc.book.title.clear();
  doc.book.author.clear();
  doc.pictures.clear();
  doc.pictureCache.clear();
  doc.nextPictureId = 1;
  doc.book.quoteStyle = DetectQuoteStyleForImport(allText);
  doc.book.apostropheWords.clear();
  int failed = 0;
  for (size_t i = 0; i < count; ++i) split(i, failed);
  DropRepeatedTitles(doc);
  if (doc.book.blocks.empty()) doc.book.blocks.push_back(doc.NewTextBlock({}, {}));
  const PostPassResult passes = RunImportPostPasses(doc, AllBlocks(doc));
  ImportOutcome outcome;
  outcome.changed = true;
  outcome.status = FinishReplaceImport(doc, passes);
  doc.SetModifiedFlag(true);
  if (failed > 0) {
    std::u16string message;
    auto add = [&message](std::u16string_view line, int n) {
      if (n <= 0) return;
      std::u16string text(line);
      text.replace(text.find(u"%d"), 2, platform::Utf8ToUtf16(std::to_string(n)));
      if (!message.empty()) message += u'\n';
      message += text;
    };
    const int missing = reasons ? reasons->missing : 0;
    const int damaged = reasons ? reasons->damagedOrTooLarge : 0;
    add(u"%d embedded image(s) are missing from the file.", missing);
    add(u"%d embedded image(s) are damaged or too large to decode.", damaged);
    std::u16string_view rest = failureMessage.substr(0, failureMessage.find(u'\n'));
    add(rest, failed - missing - damaged);
    message += failureMessage.substr(rest.size());
    outcome.messages.push_back({std::move(message), ImportIcon::kWarning});
  }
  return outcome;
}

template <typename Conversion, typename Convert>
ImportOutcome ImportConvertedFiles(CBrindlecastDoc& doc, const std::vector<std::filesystem::path>& paths,
                                   std::u16string_view failurePrefix, Convert convert) {
  std::vector<ConvertedDocument> documents;
  for (const auto& path : paths) {
    try {
      Conversion conversion = convert(path);
      ConvertedDocument converted;
      converted.markdown = formats::DecodeUtf8Lenient(conversion.markdown);
      converted.title = formats::DecodeUtf8Lenient(conversion.title);
      converted.author = formats::DecodeUtf8Lenient(conversion.author);
      for (auto& [name, bytes] : conversion.images) converted.images[formats::DecodeUtf8Lenient(name)] = std::move(bytes);
      documents.push_back(std::move(converted));
    } catch (const std::exception& error) {
      ImportOutcome outcome;
      outcome.messages.push_back({std::u16string(failurePrefix) + PathText(path) + u"\n\n" +
                                      platform::Utf8ToUtf16(error.what()),
                                  ImportIcon::kError});
      return outcome;
    }
  }
  return ImportConvertedMarkdown(doc, documents);
}

}  // namespace

bool RefuseExchangeFileImport(std::u16string_view text, ImportMessage& warning) {
  for (const auto& line : exchange::SplitLinesWide(text)) {
    const exchange::ExchangeMarker marker = exchange::ParseExchangeMarker(line);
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

// Curls the chunks' straight marks where their direction is certain, read as
// the book will hold them: every line a paragraph (the parse joined the
// wrapped ones), a chunk cut from a long paragraph joined to the one it
// continues. A chapter heading is read on its own and is no paragraph
// between the ones around it, since the plain-text export leaves out a
// heading that only numbers its chapter. So a book exported and imported
// again reads the same, and the second import finds nothing more to curl.
void CurlImportedQuotes(std::vector<formats::ImportChunk>& chunks, const language::QuoteSettings& settings) {
  if (settings.style == language::kQuoteStyleStraight) return;
  std::u16string all;
  std::vector<size_t> starts(chunks.size());
  for (size_t i = 0; i < chunks.size(); ++i) {
    auto& chunk = chunks[i];
    if (chunk.role == formats::kChunkChapter) {
      chunk.text = language::CurlCertainStraightQuotes(chunk.text, settings);
      continue;
    }
    if (!all.empty()) all += chunk.continuation != kContinuationNone ? model::ContinuationSeparator(chunk.continuation) : u"\n";
    starts[i] = all.size();
    all += chunk.text;
  }
  const std::u16string curled = language::CurlCertainStraightQuotes(all, settings);
  for (size_t i = 0; i < chunks.size(); ++i)
    if (chunks[i].role != formats::kChunkChapter) chunks[i].text.assign(curled, starts[i], chunks[i].text.size());
}

}  // namespace

std::vector<BookBlock> BlocksFromMarkdown(CBrindlecastDoc& doc, std::u16string_view text) {
  std::vector<formats::ImportChunk> chunks;
  for (auto& chunk : formats::MarkdownBlockImporter::Import(doc.chunking, text, false)) {
    chunk.text = std::u16string(Trim(chunk.text));
    if (chunk.text.empty() && chunk.role != formats::kChunkPageBreak && chunk.role != formats::kChunkSceneBreak) continue;
    chunks.push_back(std::move(chunk));
  }
  CurlImportedQuotes(chunks, doc.GetQuoteSettings());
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

void RebuildBlocksFromMarkdown(CBrindlecastDoc& doc, std::u16string_view text) {
  doc.book.blocks.clear();
  AppendBlocks(doc, BlocksFromMarkdown(doc, text));
  if (doc.book.blocks.empty()) doc.book.blocks.push_back(doc.NewTextBlock({}, {}));
}

namespace {

// The picture block of an imported image line: the picture keeps the line's
// text alternative as the block's note, which the exports write as the
// picture's description.
BookBlock ImportedPictureBlock(CBrindlecastDoc& doc, std::u16string_view line, std::vector<uint8_t> bytes,
                               int32_t width, int32_t height) {
  BookBlock block = doc.NewPictureBlock(std::move(bytes), width, height);
  block.note = formats::MarkdownImageAltText(line);
  return block;
}

}  // namespace

void SplitImportedMarkdown(CBrindlecastDoc& doc, std::u16string_view markdown, const formats::PictureLoader& loader,
                           int& failed, std::vector<std::u16string>* dropped) {
  markdown = TakeFrontMatter(doc, markdown);
  std::u16string body, titlePage, reference;
  std::vector<BookBlock> titlePictures;
  bool titleMode = false;
  size_t start = 0;
  for (;;) {
    const size_t lf = markdown.find(u'\n', start);
    std::u16string_view line = markdown.substr(start, lf == std::u16string_view::npos ? lf : lf - start);
    if (!line.empty() && line.back() == u'\r') line.remove_suffix(1);
    if (titleMode) {
      if (Trim(line) == u"---") {
        FlushImportedTitlePage(doc, titlePage, titleMode);
        for (auto& picture : titlePictures) doc.book.blocks.push_back(std::move(picture));
        titlePictures.clear();
      } else if (dropped && formats::ParseMarkdownImageLine(line, reference)) {
        // A converted file's title-page picture follows its title page.
        std::vector<uint8_t> bytes;
        int32_t width = 0, height = 0;
        if (loader && loader(reference, bytes, width, height)) {
          titlePictures.push_back(ImportedPictureBlock(doc, line, std::move(bytes), width, height));
        } else {
          ++failed;
          dropped->push_back(reference);
        }
      } else {
        titlePage.append(line);
        titlePage += u'\n';
      }
    } else if (Trim(line) == u"<!-- quillfern-title-page -->") {
      FlushImportedBody(doc, body);
      titleMode = true;
    } else {
      bool consumed = false;
      if (formats::ParseMarkdownImageLine(line, reference)) {
        std::vector<uint8_t> bytes;
        int32_t width = 0, height = 0;
        if (loader && loader(reference, bytes, width, height)) {
          FlushImportedBody(doc, body);
          doc.book.blocks.push_back(ImportedPictureBlock(doc, line, std::move(bytes), width, height));
          consumed = true;
        } else {
          ++failed;
          // A picture of a converted file that cannot be read goes, named
          // in the notice, rather than staying as a line of markup.
          if (dropped) {
            dropped->push_back(reference);
            consumed = true;
          }
        }
      }
      if (!consumed) {
        body.append(line);
        body += u'\n';
      }
    }
    if (lf == std::u16string_view::npos) break;
    start = lf + 1;
  }
  if (titleMode) FlushImportedTitlePage(doc, titlePage, titleMode);
  for (auto& picture : titlePictures) doc.book.blocks.push_back(std::move(picture));
  FlushImportedBody(doc, body);
}

std::u16string AdoptImportedChapterNumbering(CBrindlecastDoc& doc, const std::vector<bool>& range) {
  const uint8_t previous = doc.book.printStyle.numbering;
  const NumberingDetection found = DetectImportedNumberingStyle(model::BuildBlockOutline(doc.book), range, previous);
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
  doc.CommitPendingTextEdit();
  doc.book.title.clear();
  doc.book.author.clear();
  doc.book.quoteStyle = DetectQuoteStyleForImport(text);
  doc.book.apostropheWords.clear();
  RebuildBlocksFromMarkdown(doc, TakeFrontMatter(doc, text));
  const PostPassResult passes = RunImportPostPasses(doc, AllBlocks(doc));
  return FinishReplaceImport(doc, passes);
}

ImportOutcome ImportMarkdownWithImages(CBrindlecastDoc& doc, const std::vector<ImportedFile>& files) {
  ImportOutcome outcome;
  ImportMessage warning;
  std::u16string all;
  for (const auto& file : files) {
    if (RefuseExchangeFileImport(file.text, warning)) {
      outcome.messages.push_back(std::move(warning));
      return outcome;
    }
    all += file.text;
    all += u'\n';
  }
  return ReplaceWithSplitMarkdown(
      doc, all, files.size(),
      [&](size_t i, int& failed) {
        SplitImportedMarkdown(doc, files[i].text, formats::FileImageLoader(files[i].folder), failed);
      },
      u"%d image reference(s) could not be loaded.\nTheir markdown lines were kept as text blocks.");
}

ImportOutcome ImportConvertedMarkdown(CBrindlecastDoc& doc, const std::vector<ConvertedDocument>& documents) {
  std::u16string all;
  for (const auto& converted : documents) {
    all += converted.markdown;
    all += u'\n';
  }
  formats::PictureFailures reasons;
  std::vector<std::u16string> dropped;
  ImportOutcome outcome = ReplaceWithSplitMarkdown(
      doc, all, documents.size(),
      [&](size_t i, int& failed) {
        AdoptImportedMetadata(doc, documents[i].title, documents[i].author);
        SplitImportedMarkdown(doc, documents[i].markdown, formats::ConvertedImageLoader(documents[i].images, &reasons),
                              failed, &dropped);
      },
      u"%d embedded image(s) could not be decoded (unsupported formats such as EMF/WMF).\nThey were left out:",
      &reasons);
  if (!dropped.empty() && !outcome.messages.empty()) {
    std::u16string& text = outcome.messages.back().text;
    for (size_t i = 0; i < dropped.size(); ++i) text += (i == 0 ? u"\n" : u", ") + dropped[i];
  }
  return outcome;
}

ImportOutcome QuickImportFiles(CBrindlecastDoc& doc, const std::vector<std::filesystem::path>& paths,
                               const PictureQuestion& askPictures) {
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
  for (const auto& file : files) pictures = pictures || formats::HasLoadableLocalImage(file.text, file.folder);
  if (pictures) {
    const PictureAnswer answer = askPictures ? askPictures() : PictureAnswer::kNo;
    if (answer == PictureAnswer::kCancel) return outcome;
    if (answer == PictureAnswer::kYes) return ImportMarkdownWithImages(doc, files);
  }
  std::u16string joined;
  for (const auto& file : files) {
    if (!joined.empty()) joined += u"\n\n";
    joined += file.text;
  }
  doc.DeleteContents();
  outcome.status = ReplaceWithImportedText(doc, joined);
  doc.SetModifiedFlag(true);
  outcome.changed = true;
  return outcome;
}

ImportOutcome ImportAndAppendFiles(CBrindlecastDoc& doc, const std::vector<std::filesystem::path>& paths) {
  ImportOutcome outcome;
  std::vector<ImportedFile> files;
  if (!ReadTextFiles(paths, u"Could not open the text file:\n", files, outcome)) return outcome;
  std::u16string joined;
  ImportMessage warning;
  for (const auto& file : files) {
    if (RefuseExchangeFileImport(file.text, warning)) {
      outcome.messages.push_back(std::move(warning));
      return outcome;
    }
    if (!joined.empty()) joined += u"\n\n";
    joined += file.text;
  }
  std::vector<BookBlock> blocks = BlocksFromMarkdown(doc, joined);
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

ImportOutcome ImportMarkdownFilesWithImages(CBrindlecastDoc& doc, const std::vector<std::filesystem::path>& paths) {
  ImportOutcome outcome;
  std::vector<ImportedFile> files;
  if (!ReadTextFiles(paths, u"Could not open the Markdown file:\n", files, outcome)) return outcome;
  return ImportMarkdownWithImages(doc, files);
}

ImportOutcome ImportDocxFiles(CBrindlecastDoc& doc, const std::vector<std::filesystem::path>& paths) {
  return ImportConvertedFiles<formats::DocxConversion>(doc, paths, u"Could not import the DOCX file:\n",
                                                       [](const auto& path) { return formats::ConvertDocxToMarkdown(path); });
}

ImportOutcome ImportEpubFiles(CBrindlecastDoc& doc, const std::vector<std::filesystem::path>& paths) {
  return ImportConvertedFiles<formats::EpubConversion>(doc, paths, u"Could not import the EPUB file:\n",
                                                       [](const auto& path) { return formats::ConvertEpubToMarkdown(path); });
}

}  // namespace document
