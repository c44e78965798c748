// Plain-text and Markdown export.
#include "formats/TextExport.h"

#include <cstdio>
#include <system_error>

#include "formats/ImportHeuristics.h"
#include "formats/ImportPostPasses.h"
#include "formats/ImportTextPrep.h"
#include "formats/detail/ExportXml.h"
#include "formats/ImportChunk.h"
#include "formats/MarkdownBlockImporter.h"
#include "model/ChapterHeadings.h"
#include "model/ChapterList.h"
#include "model/BlockStructureNames.h"
#include "model/ChapterNumbering.h"
#include "model/ContinuedParagraphs.h"
#include "platform/AtomicFile.h"
#include "platform/Unicode.h"
#include "text/ExportText.h"

namespace formats {
namespace {

const BlockVersion* LiveVersionOf(const BookBlock& block) {
  return block.liveIndex < block.versions.size() ? &block.versions[block.liveIndex] : nullptr;
}

int QuoteMode(const BookData& book) { return book.quoteStyle == 2 ? 1 : 0; }

bool IsIn(char16_t c, std::u16string_view set) { return set.find(c) != std::u16string_view::npos; }

std::u16string_view Trim(std::u16string_view text, std::u16string_view set, bool leading = true) {
  size_t begin = 0, end = text.size();
  if (leading)
    while (begin < end && IsIn(text[begin], set)) ++begin;
  while (end > begin && IsIn(text[end - 1], set)) --end;
  return text.substr(begin, end - begin);
}

// "# Title" or "## Title": an ATX heading at the start of the text.
bool IsHeadingLine(std::u16string_view text) {
  size_t hashes = 0;
  while (hashes < text.size() && hashes < 7 && text[hashes] == u'#') ++hashes;
  return hashes > 0 && hashes < 7 && hashes < text.size() && (text[hashes] == u' ' || text[hashes] == u'\t');
}

constexpr std::u16string_view kLineBlanks = u" \t\r\n";
constexpr std::u16string_view kBlanks = u" \t\u00A0\r\n";

// A chapter's first line without its heading marks ("## The Storm" gives
// "The Storm"); a line of marks alone gives nothing.
std::u16string_view HeadingWithoutMarks(std::u16string_view line) {
  std::u16string_view heading = Trim(line, kBlanks);
  size_t hashes = 0;
  while (hashes < heading.size() && heading[hashes] == u'#') ++hashes;
  if (hashes > 0 && (hashes == heading.size() || heading[hashes] == u' ' || heading[hashes] == u'\t'))
    heading = Trim(heading.substr(hashes), kBlanks);
  return heading;
}

// A chapter's text with its heading line as the book prints it: the number
// in the book's numbering style (`label`, empty for none) before the title,
// unless the title carries a number of its own. So a plain-text export
// reads like the book, and its chapters import again as chapters.
std::u16string PrintedChapterText(std::u16string_view text, std::u16string_view label, uint8_t numbering) {
  const size_t lf = text.find(u'\n');
  std::u16string heading(HeadingWithoutMarks(text.substr(0, lf)));
  if (!label.empty() && !model::SplitNumberedHeading(heading).matched) {
    // "Chapter 3: The Storm", but "III. The Storm" and "3. The Storm".
    const bool chapterWord = numbering == model::kNumberingChapterDigits || numbering == model::kNumberingChapterWords;
    heading = heading.empty() ? std::u16string(label) : std::u16string(label) + (chapterWord ? u": " : u". ") + heading;
  }
  if (lf != std::u16string_view::npos) heading += text.substr(lf);
  return heading;
}

// A block's text with its heading lines as the book prints them, without
// their marks ("# The Tide Tables" gives "The Tide Tables"); code between
// fences stays as written.
std::u16string PrintedHeadingLines(std::u16string_view text) {
  if (text.find(u'#') == std::u16string_view::npos) return std::u16string(text);
  std::u16string out;
  bool inFence = false;
  for (size_t start = 0; start <= text.size();) {
    size_t end = text.find(u'\n', start);
    if (end == std::u16string_view::npos) end = text.size();
    const std::u16string_view line = text.substr(start, end - start);
    if (start > 0) out += u'\n';
    if (FenceCharOfLine(line) != 0) inFence = !inFence;
    out += !inFence && IsHeadingLine(Trim(line, u" \t", true)) ? HeadingWithoutMarks(line) : line;
    start = end + 1;
  }
  return out;
}

// The heading marks of a chapter's first line with the space after them
// ("## "), or "# " for a heading written without them; `plain` says which.
std::u16string HeadingPrefix(std::u16string_view line, bool& plain) {
  const auto heading = Trim(line, kBlanks);
  const size_t hashes = std::min(heading.find_first_not_of(u'#'), heading.size());
  plain = hashes == 0 || hashes > 6 || hashes == heading.size() || !IsIn(heading[hashes], u" \t");
  return plain ? u"# " : std::u16string(hashes, u'#') + u' ';
}

// The heading at the level the chapter's own marks give and the further
// lines as italic lines; empty when the heading is.
std::u16string ChapterMarkdown(std::u16string_view text, std::u16string_view prefix) {
  const auto lines = model::SplitTextLines(Trim(text, kLineBlanks));
  const std::u16string_view heading = HeadingWithoutMarks(lines.front());
  if (heading.empty()) return {};
  std::u16string item = std::u16string(prefix) + std::u16string(heading);
  for (size_t i = 1; i < lines.size(); ++i) {
    const auto line = Trim(lines[i], kBlanks);
    if (line.empty()) continue;
    const auto italic = model::ItalicMarkdownLine(line);
    if (!italic.empty()) item += u"\n" + italic;
  }
  return item;
}

std::u16string_view StylePrefix(int32_t style) {
  switch (style) {
    case kStyleTitle: return u"# ";
    case kStyleSubtitle: return u"## ";
    case kStyleHeading: return u"### ";
    default: return u"";
  }
}

ExportReport WriteExportFile(const std::filesystem::path& path, std::string_view bytes, std::u16string failure) {
  ExportReport report;
  try {
    platform::WriteFileAtomically(path, bytes);
    report.ok = true;
  } catch (const std::system_error& e) {
    report.message = std::move(failure);
    report.notices.push_back(text::WidenUtf8(e.what()));
  }
  return report;
}

}  // namespace

std::u16string BuildPlainText(const BookData& source, std::u16string_view separator) {
  const model::JoinedParagraphs joined(source);
  const BookData& book = joined.Get();
  std::u16string out;
  int chapterNumber = 0;
  for (const auto& block : book.blocks) {
    if (block.IsPicture()) continue;
    const auto* live = LiveVersionOf(block);
    if (!live) continue;
    if (!out.empty()) out += separator;
    if (block.kind == kBlockText && block.structure == kStructureChapter) {
      const auto label = block.numbered ? model::ChapterNumberWords(book.printStyle.numbering, ++chapterNumber)
                                        : std::u16string();
      out += PrintedChapterText(live->text.str(), label, book.printStyle.numbering);
    } else {
      out += PrintedHeadingLines(live->text.str());
    }
  }
  return out;
}

std::string EncodeUtf8WithBom(std::u16string_view text) { return "\xEF\xBB\xBF" + text::NarrowUtf8(text); }

std::string PlainTextExportBytes(const BookData& book, PlainTextSpacing spacing) {
  auto text = NormalizeQuotes(BuildPlainText(book, spacing == PlainTextSpacing::kDefault ? u"\n\n" : u"\n"),
                              QuoteMode(book));
  if (spacing == PlainTextSpacing::kDoubleSpaced) {
    std::u16string doubled;
    doubled.reserve(text.size() * 2);
    for (const char16_t c : text) {
      doubled += c;
      if (c == u'\n') doubled += u'\n';
    }
    text = std::move(doubled);
  }
  return EncodeUtf8WithBom(text);
}

ExportReport ExportPlainText(const BookData& book, PlainTextSpacing spacing, const std::filesystem::path& path) {
  return WriteExportFile(path, PlainTextExportBytes(book, spacing), u"Could not create the export file.");
}

std::u16string DocumentToMarkdown(const BookData& source, const ImageLinkMap* links, uint64_t orphanMaxLength) {
  // A paragraph that an import cut into blocks is written whole, with a
  // mark where each block ended, at which the next import cuts it again.
  const model::JoinedParagraphs joined(source, kParagraphCutMarker);
  const BookData& book = joined.Get();
  struct Item {
    std::u16string text;
    bool prose = false;     // paragraphs without markers, which the import may join to a neighbour
    std::u16string marked;  // a paragraph it would join, between block markers, which join nothing
  };
  std::vector<Item> items;
  const auto add = [&items](std::u16string text) {
    Item item;
    item.text = std::move(text);
    items.push_back(std::move(item));
  };
  int chapterNumber = 0;
  for (const auto& block : book.blocks) {
    if (block.IsPicture()) {
      if (!links) continue;
      const auto found = links->find(block.id);
      if (found != links->end()) add(u"![](" + found->second + u")");
      continue;
    }
    if (block.kind != kBlockText) continue;
    const auto* live = LiveVersionOf(block);
    if (!live) continue;
    const std::u16string_view text = live->text.str();
    if (block.structure == kStructureChapter) {
      if (block.numbered) ++chapterNumber;
      bool plain = false;
      const std::u16string prefix = HeadingPrefix(model::FirstLineOf(text), plain);
      auto heading = ChapterMarkdown(text, prefix);
      // A heading written without marks reads back without them.
      plain = plain && !heading.empty();
      // The heading carries the number the book shows, so the next import
      // finds the numbering again and strips the label as this one did; a
      // chapter without a title reads back as a chapter only through it.
      const auto label =
          block.numbered ? model::ChapterNumberWords(book.printStyle.numbering, chapterNumber) : std::u16string();
      if (heading.empty()) {
        if (!label.empty()) heading = prefix + label;
      } else if (!label.empty() &&
                 !model::SplitNumberedHeading(model::FirstLineOf(heading).substr(prefix.size())).matched) {
        heading.insert(prefix.size(), label + u": ");
      }
      if (heading.empty()) continue;
      // A chapter that takes no number says so, unless its heading does.
      if (!block.numbered && !IsUnnumberedChapterHeading(model::FirstLineOf(heading).substr(prefix.size())))
        heading = std::u16string(kUnnumberedChapterMarker) + u"\n\n" + heading;
      if (plain) heading = std::u16string(kPlainHeadingMarker) + u"\n\n" + heading;
      add(std::move(heading));
      continue;
    }
    if (block.structure == kStructurePageBreak) add(u"<!-- quillfern-page-break -->\n---");
    if (block.structure == kStructureSceneBreak) add(u"* * *");
    const auto visible = Trim(text, kBlanks);
    const bool isBreak = block.structure == kStructurePageBreak || block.structure == kStructureSceneBreak;
    if (isBreak ? !model::HasLetterOrDigit(visible) : visible.empty()) continue;
    const bool titlePage = block.structure == kStructureTitlePage;
    const auto body = Trim(text, kLineBlanks, !titlePage);
    if (body.empty()) continue;
    Item item;
    if (titlePage) item.text += u"<!-- quillfern-title-page -->\n";
    // A heading in the body (front matter, a demoted heading) would read
    // back as a chapter.
    const bool heading = !titlePage && block.structure == kStructureBody && IsHeadingLine(body);
    if (heading) {
      item.text += kNotAChapterMarker;
      item.text += u"\n\n";
    }
    const std::u16string_view prefix = StylePrefix(block.paragraphStyle);
    item.text += prefix;
    // Each line of a block is a paragraph of its own, between markers that
    // tell the import to join them back into the one block.
    const bool plainText = !titlePage && prefix.empty();
    const auto lines = plainText ? LinesAsParagraphs(body, false) : std::nullopt;
    const auto between = [](std::u16string_view paragraphs) {
      return std::u16string(kBlockStartMarker) + u"\n\n" + std::u16string(paragraphs) + u"\n\n" +
             std::u16string(kBlockEndMarker);
    };
    if (lines) {
      item.text += between(*lines);
    } else {
      item.text += titlePage ? std::u16string(body) : SeparateProseLines(body);
      // The blocks of a cut paragraph come back as they are, as a marked
      // block does, and join nothing.
      item.prose = plainText && !heading && body.find(kParagraphCutMarker) == std::u16string_view::npos;
      // The import joins a paragraph to a neighbour when it is shorter than
      // the merge length, and a speech, or narration short enough to go
      // between speeches, to the speeches beside it: such a paragraph may
      // stand between the markers too (decided below), to come back as it is.
      if (item.prose && block.structure == kStructureBody &&
          (body.size() < orphanMaxLength || body.size() <= kDialogueNarrationLength || IsDialogueLine(body))) {
        if (const auto paragraph = LinesAsParagraphs(body, true)) item.marked = between(*paragraph);
      }
    }
    if (titlePage) item.text += u"\n\n---";
    items.push_back(std::move(item));
  }
  // A picture left out of the text leaves nothing between its neighbours.
  std::vector<bool> mark(items.size(), false);
  for (size_t i = 0; i < items.size(); ++i) {
    mark[i] = !items[i].marked.empty() &&
              ((i > 0 && items[i - 1].prose) || (i + 1 < items.size() && items[i + 1].prose));
  }
  std::u16string out;
  for (size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += u"\n\n";
    out += mark[i] ? items[i].marked : items[i].text;
  }
  return out;
}

std::u16string MarkdownImagesFolderName(const std::filesystem::path& markdownPath) {
  // The file name without its last extension; ".md" alone has an empty stem.
  std::string fileName = markdownPath.filename().string();
  if (const size_t dot = fileName.rfind('.'); dot != std::string::npos) fileName.resize(dot);
  std::u16string name = text::WidenUtf8(fileName);
  for (size_t i = 0; i < name.size();) {
    const char16_t c = name[i];
    if ((c & 0xFC00) == 0xD800 && i + 1 < name.size() && (name[i + 1] & 0xFC00) == 0xDC00) {
      const char32_t cp = 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (name[i + 1] - 0xDC00);
      if (!platform::unicode::IsAlphaNumeric(cp)) name.replace(i, 2, u"_");
      else ++i;
      ++i;
      continue;
    }
    if (!(c == u'-' || c == u'_' || ((c & 0xF800) != 0xD800 && platform::unicode::IsAlphaNumeric(c)))) name[i] = u'_';
    ++i;
  }
  if (name.empty()) name = u"export";
  return name + u"_images";
}

bool ExportMarkdownImages(const BookData& book, const ExportPictures& pictures, const std::filesystem::path& markdownPath,
                          ImageLinkMap& links, std::u16string& folderName, int& failures,
                          std::vector<std::u16string>& notices) {
  folderName = MarkdownImagesFolderName(markdownPath);
  const auto folder = markdownPath.parent_path() / text::NarrowUtf8(folderName);
  int counter = 0;
  failures = 0;
  for (const auto& block : book.blocks) {
    std::vector<uint8_t> bytes;
    int32_t width = 0, height = 0;
    const auto status = PrepareExportPicture(book, block, pictures, bytes, width, height, &notices);
    if (status == PictureStatus::kSkipped) continue;
    if (status == PictureStatus::kRenderFailed) return false;
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    char name[32];
    std::snprintf(name, sizeof name, "image-%03d.png", ++counter);
    const auto png = PictureAsPng(bytes);
    if (png.empty()) {
      ++failures;
      notices.push_back(u"Picture " + text::WidenUtf8(name) + u" could not be converted to PNG and was left out.");
      continue;
    }
    try {
      platform::WriteFileAtomically(folder / name, std::span<const uint8_t>(png));
    } catch (const std::system_error& e) {
      ++failures;
      notices.push_back(text::WidenUtf8(e.what()));
      continue;
    }
    links[block.id] = folderName + u"/" + text::WidenUtf8(name);
  }
  return true;
}

ExportReport ExportMarkdown(const BookData& book, const ExportPictures& pictures, const std::filesystem::path& path,
                            bool withImages, uint64_t orphanMaxLength) {
  ImageLinkMap links;
  std::u16string folderName;
  int failures = 0;
  std::vector<std::u16string> notices;
  if (withImages && !ExportMarkdownImages(book, pictures, path, links, folderName, failures, notices)) {
    ExportReport report;
    report.message = u"Export failed: an image could not be rendered.";
    report.notices = std::move(notices);
    return report;
  }
  const auto markdown =
      NormalizeQuotes(DocumentToMarkdown(book, withImages ? &links : nullptr, orphanMaxLength), QuoteMode(book));
  if (markdown.empty()) {
    ExportReport report;
    report.message = withImages ? u"There are no non-empty text blocks or images to export."
                                : u"There are no non-empty text blocks to export.";
    return report;
  }
  auto report = WriteExportFile(path, text::NarrowUtf8(markdown), u"Could not create the Markdown export file.");
  report.notices.insert(report.notices.begin(), notices.begin(), notices.end());
  if (report.ok && failures > 0)
    report.warning = text::WidenUtf8(detail::Decimal(failures)) + u" image(s) could not be written to \"" + folderName + u"\".";
  return report;
}

}  // namespace formats
