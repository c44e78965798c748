// Plain-text and Markdown export.
#include "formats/TextExport.h"

#include <cstdio>
#include <system_error>

#include "formats/ImportHeuristics.h"
#include "formats/detail/ExportXml.h"
#include "model/BlockStructureNames.h"
#include "model/ChapterHeadings.h"
#include "model/ChapterNumbering.h"
#include "model/ContinuedParagraphs.h"
#include "platform/AtomicFile.h"
#include "platform/Unicode.h"
#include "text/ExportText.h"

namespace formats {
namespace {

// Exports the book as plain text or as Markdown, with or without picture files. Both formats walk
// the joined blocks in order, take chapter labels from a ChapterCounter, normalize the quotes of
// the finished text and write it through WriteExportFile. For Markdown with pictures the image
// files are written first, because they fill the link map that the text is then built from. A
// picture that cannot be rendered stops the export, while other picture failures are counted and
// end up in the report's warning.
const BlockVersion* LiveVersionOf(const BookBlock& block) {
  return block.liveIndex < block.versions.size() ? &block.versions[block.liveIndex] : nullptr;
}

int QuoteMode(const BookData& book) { return book.quoteStyle == 2 ? 1 : 0; }

bool IsIn(char16_t c, std::u16string_view set) { return set.find(c) != std::u16string_view::npos; }

// Returns a view into `text`, valid only as long as that text. With `leading` false only the end
// is trimmed; text of nothing but blanks comes out empty either way.
std::u16string_view Trim(std::u16string_view text, std::u16string_view set, bool leading = true) {
  size_t begin = 0, end = text.size();
  if (leading)
    while (begin < end && IsIn(text[begin], set)) ++begin;
  while (end > begin && IsIn(text[end - 1], set)) --end;
  return text.substr(begin, end - begin);
}

constexpr std::u16string_view kLineBlanks = u" \t\r\n";

// Chapter numbers as the chapter list gives them: every numbered chapter
// block counts, in order.
class ChapterCounter {
 public:
  explicit ChapterCounter(uint8_t numbering) : numbering_(numbering) {}
  // The printed number label of `block` when it is a numbered chapter (empty
  // when the numbering style shows none); empty for any other block.
  std::u16string Next(const BookBlock& block) {
    // Each call for a numbered chapter advances the count, so call this once per block and in book
    // order. Unnumbered chapters do not use up a number.
    if (block.structure != kStructureChapter || !block.numbered) return {};
    return model::ChapterNumberWords(numbering_, ++number_);
  }

 private:
  uint8_t numbering_;
  int number_ = 0;
};

// A chapter's heading and further lines from its text trimmed at both ends.
model::ChapterHeading ChapterHeadingOf(std::u16string_view text) {
  return model::FormatChapterHeading(Trim(text, kLineBlanks), 0, model::kNumberingNone);
}

// "# " and the heading, or the number label in its place when the heading is
// empty (a chapter without a title still prints as one), then each further
// line in italics; empty when there is neither heading nor label.
std::u16string ChapterMarkdown(std::u16string_view text, std::u16string_view label) {
  const auto heading = ChapterHeadingOf(text);
  const std::u16string_view title = heading.title.empty() ? label : std::u16string_view(heading.title);
  if (title.empty()) return {};
  std::u16string item = u"# " + std::u16string(title);
  for (const auto& line : heading.extraLines) {
    // Lines that give no italic text are dropped instead of leaving an empty line in the heading.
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

// Catches only std::system_error; other exceptions pass through to the caller. On failure
// `failure` becomes the message and the system's own text goes to the notices.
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
  ChapterCounter chapters(book.printStyle.numbering);
  std::u16string out;
  for (const auto& block : book.blocks) {
    // Runs before any block is skipped, so a numbered chapter that prints nothing still takes its
    // number and later labels agree with the chapter list.
    const std::u16string label = chapters.Next(block);
    if (block.IsPicture()) continue;
    const auto* live = LiveVersionOf(block);
    if (!live) continue;
    // Depends on the output so far, not on the block: nothing comes before the first text, but a
    // later block with empty text still adds its separator.
    if (!out.empty()) out += separator;
    const std::u16string_view text = live->text.str();
    if (!label.empty() && block.kind == kBlockText && ChapterHeadingOf(text).title.empty()) {
      // The label takes the place of the empty heading line.
      const auto trimmed = Trim(text, kLineBlanks);
      // Everything from the first line break on is kept, including the break itself, so the label
      // stands on its own line above the rest. Text of a single line is replaced whole.
      const size_t lf = trimmed.find(u'\n');
      out += label;
      if (lf != std::u16string_view::npos) out += trimmed.substr(lf);
      continue;
    }
    out += text;
  }
  return out;
}

// The three bytes are the UTF-8 byte order mark, by which some programs recognise the encoding.
// They are written even for an empty text.
std::string EncodeUtf8WithBom(std::u16string_view text) { return "\xEF\xBB\xBF" + text::NarrowUtf8(text); }

std::string PlainTextExportBytes(const BookData& book, PlainTextSpacing spacing) {
  // Double spacing also starts from single line breaks, which the loop below then doubles;
  // starting from "\n\n" would put four between blocks.
  auto text = NormalizeQuotes(BuildPlainText(book, spacing == PlainTextSpacing::kDefault ? u"\n\n" : u"\n"),
                              QuoteMode(book));
  if (spacing == PlainTextSpacing::kDoubleSpaced) {
    std::u16string doubled;
    // Room for the worst case, a text of nothing but line breaks.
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

// Without `links` pictures are left out silently; with it, so is any picture that has no entry in
// the map.
std::u16string DocumentToMarkdown(const BookData& source, const ImageLinkMap* links) {
  const model::JoinedParagraphs joined(source);
  const BookData& book = joined.Get();
  ChapterCounter chapters(book.printStyle.numbering);
  std::u16string out;
  // Items are never empty, so only the first finds `out` empty.
  const auto add = [&out](std::u16string_view item) {
    if (!out.empty()) out += u"\n\n";
    out += item;
  };
  for (const auto& block : book.blocks) {
    const std::u16string label = chapters.Next(block);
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
      if (const auto heading = ChapterMarkdown(text, label); !heading.empty())
        add(text::EscapeMarkupForMarkdown(heading));
      continue;
    }
    // The HTML comment does not show in rendered Markdown and marks the rule below it as a page
    // break. Both markers are added before the content check, so blocks without text still give
    // theirs.
    if (block.structure == kStructurePageBreak) add(u"<!-- quillfern-page-break -->\n---");
    if (block.structure == kStructureSceneBreak) add(u"* * *");
    if (!model::DescribeBlockStructure(block.structure, text, {}, false).hasContent) continue;
    const bool titlePage = block.structure == kStructureTitlePage;
    // A title page keeps its leading blanks; every other block is trimmed at both ends.
    const auto body = Trim(text, kLineBlanks, !titlePage);
    if (body.empty()) continue;
    std::u16string item;
    if (titlePage) item += u"<!-- quillfern-title-page -->\n";
    item += StylePrefix(block.paragraphStyle);
    item += text::EscapeMarkupForMarkdown(body);
    // The empty line matters: directly under a line of text, Markdown reads "---" as the underline
    // of a heading, not as a rule.
    if (titlePage) item += u"\n\n---";
    add(item);
  }
  return out;
}

// Letters, digits, "-" and "_" stay and anything else becomes "_": "My book.v2.md" gives
// "My_book_v2_images", and ".md" gives "export_images".
std::u16string MarkdownImagesFolderName(const std::filesystem::path& markdownPath) {
  // The file name without its last extension; ".md" alone has an empty stem.
  std::string fileName = markdownPath.filename().string();
  if (const size_t dot = fileName.rfind('.'); dot != std::string::npos) fileName.resize(dot);
  std::u16string name = text::WidenUtf8(fileName);
  for (size_t i = 0; i < name.size();) {
    const char16_t c = name[i];
    if ((c & 0xFC00) == 0xD800 && i + 1 < name.size() && (name[i + 1] & 0xFC00) == 0xDC00) {
      // Joins a surrogate pair into one code point: 0xD83D and 0xDE00 give 0x1F600.
      const char32_t cp = 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (name[i + 1] - 0xDC00);
      // A replaced pair shrinks to one "_", so one step at the end passes it; a kept pair needs
      // the extra step here, or its second half would be looked at alone.
      if (!platform::unicode::IsAlphaNumeric(cp)) name.replace(i, 2, u"_");
      else ++i;
      ++i;
      continue;
    }
    // A surrogate without its partner is no character and becomes "_" as well.
    if (!(c == u'-' || c == u'_' || ((c & 0xF800) != 0xD800 && platform::unicode::IsAlphaNumeric(c)))) name[i] = u'_';
    ++i;
  }
  if (name.empty()) name = u"export";
  return name + u"_images";
}

// Returns false only when a picture cannot be rendered, and files written before that stay on
// disk. The two counts start again at zero, but `links` is only added to.
bool ExportMarkdownImages(const BookData& book, const ExportPictures& pictures, const std::filesystem::path& markdownPath,
                          ImageLinkMap& links, std::u16string& folderName, int& failures, int& undecoded,
                          std::vector<std::u16string>& notices) {
  folderName = MarkdownImagesFolderName(markdownPath);
  const auto folder = markdownPath.parent_path() / text::NarrowUtf8(folderName);
  int counter = 0;
  failures = 0;
  undecoded = 0;
  for (const auto& block : book.blocks) {
    std::vector<uint8_t> bytes;
    int32_t width = 0, height = 0;
    const auto status = PrepareExportPicture(book, block, pictures, bytes, width, height, &notices);
    if (status == PictureStatus::kSkipped) continue;
    if (status == PictureStatus::kRenderFailed) return false;
    std::error_code ignored;
    // An error here needs no handling of its own: without the folder the write below fails and is
    // counted there. The folder is first made when a picture is ready, so a book without pictures
    // leaves none.
    std::filesystem::create_directories(folder, ignored);
    char name[32];
    // Counts before the conversion, so a picture left out leaves a gap: if the second fails, the
    // files are image-001.png and image-003.png.
    std::snprintf(name, sizeof name, "image-%03d.png", ++counter);
    const auto [png, decoded] = PictureAsPng(bytes);
    if (png.empty()) {
      // A picture that was decoded but could not be turned into PNG counts as a failure to write,
      // one that was not decoded as undecoded; ExportMarkdown reports them separately.
      ++(decoded ? failures : undecoded);
      notices.push_back(LeftOutPictureNotice(book, block.id, decoded, u"PNG", u"Markdown file"));
      continue;
    }
    try {
      platform::WriteFileAtomically(folder / name, std::span<const uint8_t>(png));
    } catch (const std::system_error& e) {
      ++failures;
      notices.push_back(text::WidenUtf8(e.what()));
      continue;
    }
    // Set last, so only a picture whose file was written gets a link. The key is the block's id
    // because the Markdown is built from the joined book, where positions can differ. The path is
    // relative to the Markdown file.
    links[block.id] = folderName + u"/" + text::WidenUtf8(name);
  }
  return true;
}

ExportReport ExportMarkdown(const BookData& book, const ExportPictures& pictures, const std::filesystem::path& path,
                            bool withImages) {
  ImageLinkMap links;
  std::u16string folderName;
  int failures = 0, undecoded = 0;
  std::vector<std::u16string> notices;
  if (withImages && !ExportMarkdownImages(book, pictures, path, links, folderName, failures, undecoded, notices)) {
    ExportReport report;
    report.message = u"Export failed: an image could not be rendered.";
    report.notices = std::move(notices);
    return report;
  }
  const auto markdown =
      NormalizeQuotes(DocumentToMarkdown(book, withImages ? &links : nullptr), QuoteMode(book));
  // Links count as content, so a book of pictures alone is still exported when at least one was
  // written.
  if (markdown.empty()) {
    ExportReport report;
    report.message = withImages ? u"There are no non-empty text blocks or images to export."
                                : u"There are no non-empty text blocks to export.";
    return report;
  }
  auto report = WriteExportFile(path, text::NarrowUtf8(markdown), u"Could not create the Markdown export file.");
  // Picture notices go in front because those steps ran first; they are kept even when writing the
  // Markdown file failed.
  report.notices.insert(report.notices.begin(), notices.begin(), notices.end());
  if (!report.ok) return report;
  if (undecoded > 0) {
    report.warning = text::WidenUtf8(detail::Decimal(undecoded)) +
                     u" image(s) could not be decoded and were left out of \"" + folderName + u"\".";
  }
  if (failures > 0) {
    // With both kinds of trouble each gets its own line; with one there is no stray line break.
    if (!report.warning.empty()) report.warning += u"\n";
    report.warning +=
        text::WidenUtf8(detail::Decimal(failures)) + u" image(s) could not be written to \"" + folderName + u"\".";
  }
  return report;
}

}  // namespace formats
