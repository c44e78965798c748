// Small files, one shape of real books each, through the import commands:
// the blocks they give, their chapter numbers, the book's title and author,
// and what an export and a second import keep.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>

#include "../formats/ZipFixture.h"
#include "DocumentTestSupport.h"
#include "document/ImportCommands.h"
#include "document/DocumentCallbacks.h"
#include "document/PublishPdf.h"
#include "formats/PublishEpub.h"
#include "formats/TextExport.h"
#include "model/ChapterHeadings.h"
#include "model/ChapterList.h"
#include "model/ChapterNumbering.h"

#include "publish/ExportOptions.h"
#include "tests/support/ShellCommand.h"
#include "platform/SettingsStore.h"
#include "platform/TextConvert.h"

namespace {

const std::string kShapes = std::string(QUILLFERN_TEST_DATA_DIR) + "/shapes/";

// One line per block: a letter for its structure (B body, C chapter, U
// unnumbered chapter, T title page, P page break, S scene break), a space
// and the first 24 bytes of its text, lines joined with '|'.
std::vector<std::string> Outline(const CBrindlecastDoc& doc) {
  std::vector<std::string> lines;
  for (const auto& block : doc.book.blocks) {
    const BlockVersion* live = block.LiveVersion();
    std::string text = live ? platform::Utf16ToUtf8(live->text.str()) : "";
    for (char& c : text) c = c == '\n' ? '|' : c;
    if (text.size() > 24) text.resize(24);
    char kind = block.structure < 5 ? "BCTPS"[block.structure] : '?';
    if (block.structure == kStructureChapter && !block.numbered) kind = 'U';
    lines.push_back(std::string(1, kind) + " " + text);
  }
  return lines;
}

// Imports a shape's file into `doc` as File > Import does.
document::ImportOutcome ImportInto(CBrindlecastDoc& doc, const std::string& name) {
  const std::string path = kShapes + name;
  if (name.ends_with(".epub")) return document::ImportEpubFiles(doc, {path});
  if (name.ends_with(".docx")) return document::ImportDocxFiles(doc, {path});
  return document::QuickImportFiles(doc, {path}, nullptr);
}

// A shape's file imported into the book File > New makes, as in the program.
document::ImportOutcome ImportShape(CBrindlecastDoc& doc, const std::string& name) {
  docsupport::StartNewBook(doc);
  return ImportInto(doc, name);
}

std::string LiveText(const CBrindlecastDoc& doc, size_t index) {
  return platform::Utf16ToUtf8(doc.book.blocks.at(index).LiveVersion()->text.str());
}

const std::string kTide = "B The tide came in slowly ";
const std::string kRoad = "B The road ran along the s";

struct ShapeCase {
  std::string file;
  std::vector<std::string> blocks;
  uint8_t numbering;  // the style the book adopts; the new book's (Chapter One) when the labels stay
};

// Chapter labels agree with the running count, which passes over an
// unnumbered chapter, so the book takes the numbering and every label goes;
// long headings are found; breaks and spaced marks stay what they are; a
// book's title over its chapters stays a block of the body.
TEST(ImportShapes, BlocksAndChapterNumbers) {
  const ShapeCase cases[] = {
      {"epilogue.txt", {"C One.", kTide, "C Two.", kTide, "U Epilogue", kTide}, 2},
      {"long-heading.txt", {"C The Start.", kRoad, "C Of the Many Strange Thin", kRoad, "C The End.", kRoad}, 2},
      {"long-heading-oneline.txt", {"C The Start.", kRoad, "C Of the Many Strange Thin", kRoad, "C The End.", kRoad}, 2},
      {"labels.txt", {"C ", kTide, "C ", kTide, "C ", kTide}, 2},
      {"label-merge.md", {"U Epilogue", "C #### Notes on the text", "B The notes follow here an"},
       model::kNumberingChapterWords},
      {"indented-break.txt", {"C One.", kTide, "S ---", kTide, "C Two.", kTide}, 2},
      {"star-line.txt", {"C One.", "B We waited by the door un", "C Two.", kTide}, 2},
      {"contents.md",
       {"B CONTENTS", "B CHAPTER 1. The Start.|CH", "C ## The Start.", kTide, "C ## The Road.", kTide,
        "C ## The Harbour.", kTide, "C ## Of the Many Strange T", kTide, "C ## The End.", kTide},
       2},
      {"contents.docx",
       {"B # Sample Book|A. Writer", "B CONTENTS|CHAPTER 1. The ", "C ## The Start.", kTide, "C ## The Road.", kTide,
        "C ## The Harbour.", kTide, "C ## Of the Many Strange T", kTide, "C ## The End.", kTide},
       2},
      {"contents.epub",
       {"T # Sample Book|A. Writer", "B # Sample Book", "B CONTENTS|CHAPTER 1. The ", "C ## The Start.", kTide, "C ## The Road.", kTide,
        "C ## The Harbour.", kTide, "C ## Of the Many Strange T", kTide, "C ## The End.", kTide},
       2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    CBrindlecastDoc doc;
    ImportShape(doc, c.file);
    EXPECT_EQ(Outline(doc), c.blocks);
    EXPECT_EQ(doc.book.printStyle.numbering, c.numbering);
  }
}

TEST(ImportShapes, WholeTextsOfTheOddLines) {
  CBrindlecastDoc stars;
  ImportShape(stars, "star-line.txt");
  // The short paragraph of the marks takes the one after it as its last line.
  const std::string tide = "The tide came in slowly over the flat sand, and the gulls rose and settled again.";
  EXPECT_EQ(LiveText(stars, 1),
            "We waited by the door until the bell rang twice.\n* * * Then the rain came down and nobody moved.\n" +
                tide + " " + tide + " " + tide);
  CBrindlecastDoc epilogue;
  ImportShape(epilogue, "epilogue.txt");
  EXPECT_EQ(LiveText(epilogue, 4), "Epilogue");
  // A bare web address is a link in the block, which prints it once.
  CBrindlecastDoc url;
  ImportShape(url, "url.txt");
  EXPECT_NE(LiveText(url, 1).find("kept at [www.example.org](http://www.example.org) for"), std::string::npos);
  // The long contents entry stays in the list, which gives no chapter.
  CBrindlecastDoc contents;
  ImportShape(contents, "contents.md");
  EXPECT_EQ(LiveText(contents, 1),
            "CHAPTER 1. The Start.\nCHAPTER 2. The Road.\nCHAPTER 3. The Harbour.\nCHAPTER 4. Of the Many Strange "
            "Things the Travellers Saw, and the True Account of Their Return.\nCHAPTER 5. The End.");
}

// A replace import keeps the book's title, author and chat, whatever the
// file names (Markdown metadata, DOCX core properties, the EPUB package) or
// does not; the book is untitled afterwards, so Save cannot write over the
// file the old book came from.
TEST(ImportShapes, TitleAuthorAndChatStayAndThePathGoes) {
  for (const char* name : {"contents.md", "contents.docx", "contents.epub", "labels.txt"}) {
    SCOPED_TRACE(name);
    CBrindlecastDoc doc;
    docsupport::StartNewBook(doc);
    doc.book.title = u"Old Title";
    doc.book.author = u"Old Author";
    doc.book.chatMessages.push_back({0, u"Who is Mr Darcy?"});
    doc.pathName = "/nowhere/Old.qfk";
    doc.title = u"Old.qfk";
    ASSERT_TRUE(ImportInto(doc, name).changed);
    EXPECT_EQ(doc.book.title, u"Old Title");
    EXPECT_EQ(doc.book.author, u"Old Author");
    ASSERT_EQ(doc.book.chatMessages.size(), 1u);
    EXPECT_EQ(doc.book.chatMessages[0].text, u"Who is Mr Darcy?");
    EXPECT_TRUE(doc.pathName.empty());
    EXPECT_EQ(doc.title, u"Untitled");
  }
}

// A book's opening title and byline stay the block the import makes of
// them; only the title-page marker makes a title page.
TEST(ImportShapes, OnlyTheMarkerMakesATitlePage) {
  formats::testing::TempFolder folder;
  const auto write = [&](const std::string& name, const std::string& text) {
    const auto path = folder.path() / name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
  };
  const std::string chapters =
      "CHAPTER I\n\nThe tide came in slowly over the flat sand.\n\nCHAPTER II\n\nThe road ran along the shore.\n";
  CBrindlecastDoc plain;
  docsupport::StartNewBook(plain);
  document::QuickImportFiles(plain, {write("plain.txt", "THE SALT ROAD\n\n" + chapters)}, nullptr);
  ASSERT_FALSE(plain.book.blocks.empty());
  EXPECT_EQ(LiveText(plain, 0), "THE SALT ROAD");
  EXPECT_EQ(plain.book.blocks[0].structure, kStructureBody);
  CBrindlecastDoc marked;
  docsupport::StartNewBook(marked);
  document::QuickImportFiles(
      marked, {write("marked.md", "<!-- quillfern-title-page -->\n# The Salt Road\nby A. Writer\n---\n\n" + chapters)},
      nullptr);
  ASSERT_FALSE(marked.book.blocks.empty());
  EXPECT_EQ(LiveText(marked, 0), "# The Salt Road\nby A. Writer");
  EXPECT_EQ(marked.book.blocks[0].structure, kStructureTitlePage);
  for (const auto* doc : {&plain, &marked}) {
    const auto pages = std::count_if(doc->book.blocks.begin(), doc->book.blocks.end(),
                                     [](const BookBlock& block) { return block.structure == kStructureTitlePage; });
    EXPECT_EQ(pages, doc == &marked ? 1 : 0);
  }
}

// The merge length the program keeps (Text Processing Settings, "Merge
// blocks shorter than") is the one a new book imports with after a
// restart: the document takes it as the program makes it.
TEST(ImportShapes, ANewBookImportsWithTheProgramsMergeLength) {
  formats::testing::TempFolder folder;
  const auto ini = folder.path() / "Quillfern.ini";
  for (const auto& [merge, blocks] : {std::pair{0, 7u}, std::pair{200, 5u}}) {
    SCOPED_TRACE(merge);
    {
      platform::SettingsStore before(ini);
      before.WriteInt(u"Chunking", u"OrphanMaxLength", merge);
      ASSERT_TRUE(before.Save());
    }
    testsupport::SilentLifecycleHost restarted(ini);
    ASSERT_TRUE(restarted.settings.Load());
    CBrindlecastDoc doc;
    docsupport::StartNewBook(doc, restarted);
    ImportInto(doc, "short2.txt");
    EXPECT_EQ(doc.book.blocks.size(), blocks);
  }
}

// Bare labels make chapters without titles; the Markdown export writes the
// heading the book shows, so a second import finds the same chapters.
TEST(ImportShapes, EmptyChapterHeadingsSurviveMarkdown) {
  CBrindlecastDoc doc;
  ImportShape(doc, "labels.txt");
  const std::u16string markdown = formats::DocumentToMarkdown(doc.book, nullptr);
  EXPECT_NE(markdown.find(u"# Chapter 3\n\nThe tide"), std::u16string::npos);
  CBrindlecastDoc again;
  docsupport::StartNewBook(again);
  document::ImportConvertedMarkdown(again, {docsupport::MarkdownOnly(markdown)});
  EXPECT_EQ(Outline(again), Outline(doc));
  EXPECT_EQ(again.book.printStyle.numbering, 2);
}

// Short unpunctuated lines inside a chapter stay paragraphs, each set apart
// as the writer set it.
TEST(ImportShapes, ShortLinesStayParagraphs) {
  CBrindlecastDoc lines;
  ImportShape(lines, "short2.txt");
  const std::string text = LiveText(lines, 1);
  EXPECT_TRUE(text.ends_with(
      "again.\nThe lamp was lit at dusk by the keeper of the light\nThe ships went by all night without a sound"))
      << text;
}

// A made e-book: the sections marked as front matter stay before the first
// chapter as the title page its section names and body blocks, those marked as back matter are
// chapters without a number, and chapters headed by a numeral alone take it
// as their number (the book adopts Roman numerals). The SVG pictures are
// drawn into picture blocks; no markup is left behind.
TEST(ImportShapes, FrontAndBackMatterOfAnEbook) {
  CBrindlecastDoc doc;
  const auto outcome = ImportShape(doc, "frontmatter.epub");
  const std::string gate = "B The gate stood open in t";
  EXPECT_EQ(Outline(doc), (std::vector<std::string>{"T # The Orchard Gate|By **", "B ", "P ", "B ## Imprint", "B ",
                                                    "B This edition was prepare", "P ", "B ## Dedication",
                                                    "B To my sister, who kept t", "P ", "B ## The Orchard Gate", "C ",
                                                    gate, "C ", gate, "C ", gate, "U ## Colophon",
                                                    "B Set in a serif face by v", "U ## Uncopyright",
                                                    "B The text is in the publi"}));
  // Each chapter's five short paragraphs are one block of five lines.
  const std::string firstChapter = LiveText(doc, 12);
  EXPECT_EQ(std::count(firstChapter.begin(), firstChapter.end(), '\n'), 4) << firstChapter;
  EXPECT_EQ(doc.book.printStyle.numbering, 4);
  int pictures = 0;
  for (size_t i = 0; i < doc.book.blocks.size(); ++i) {
    const auto& block = doc.book.blocks[i];
    if (block.IsPicture()) {
      ++pictures;
      // Drawn at the size the SVG states.
      EXPECT_EQ(doc.pictures.at(block.picture.pictureId).width, 200);
      EXPECT_EQ(doc.pictures.at(block.picture.pictureId).height, 80);
      continue;
    }
    EXPECT_EQ(LiveText(doc, i).find("]("), std::string::npos) << i;
  }
  EXPECT_EQ(pictures, 2);
  EXPECT_TRUE(outcome.messages.empty());
}

// An e-book whose sections carry no types of their own, as in
// frontmatter.epub without them: the landmarks of its navigation document,
// or the guide of an older package, tell the front and back matter.
TEST(ImportShapes, FrontAndBackMatterFromTheLandmarks) {
  auto page = [](const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><html xmlns=\"http://www.w3.org/1999/xhtml\" "
           "xmlns:epub=\"http://www.idpf.org/2007/ops\"><head><title>x</title></head><body><section>" +
           body + "</section></body></html>";
  };
  const std::string gate = "<p>The gate stood open in the morning light, and the bees went about their business.</p>";
  const std::vector<std::pair<std::string, std::string>> documents = {
      {"titlepage", "<h1>The Orchard Gate</h1><p>By A. Writer.</p>"},
      {"dedication", "<h2>Dedication</h2><p>To my sister, who kept the bees.</p>"},
      {"chapter-1", "<h2>I</h2>" + gate},
      {"chapter-2", "<h2>II</h2>" + gate},
      {"colophon", "<h2>Colophon</h2><p>Set in a serif face by volunteers.</p>"},
      {"uncopyright", "<h2>Uncopyright</h2><p>The text is in the public domain.</p>"}};
  const std::string nav =
      "<html xmlns=\"http://www.w3.org/1999/xhtml\" xmlns:epub=\"http://www.idpf.org/2007/ops\"><body>"
      "<nav epub:type=\"toc\"><ol><li><a href=\"text/chapter-1.xhtml\">I</a></li></ol></nav>"
      "<nav epub:type=\"landmarks\" hidden=\"\"><ol>"
      "<li><a epub:type=\"titlepage\" href=\"text/titlepage.xhtml\">Title</a></li>"
      "<li><a epub:type=\"bodymatter\" href=\"text/chapter-1.xhtml#start\">Start</a></li>"
      "<li><a href=\"text/colophon.xhtml\" epub:type=\"backmatter\">Back</a></li></ol></nav></body></html>";
  const std::string guide =
      "<guide><reference type=\"title-page\" href=\"text/titlepage.xhtml\"/>"
      "<reference type=\"text\" href=\"text/chapter-1.xhtml\"/><reference type=\"colophon\" "
      "href=\"text/colophon.xhtml\"/><reference type=\"copyright-page\" href=\"text/uncopyright.xhtml\"/></guide>";
  // The front matter, the title page that only the landmarks name included,
  // stays before the first chapter as blocks of the body, the chapters take
  // their numerals as numbers, the back matter is unnumbered chapters.
  const std::vector<std::string> expected = {
      "B # The Orchard Gate", "B By A. Writer.", "P ", "B ## Dedication", "B To my sister, who kept t", "C ",
      "B The gate stood open in t", "C ", "B The gate stood open in t", "U ## Colophon", "B Set in a serif face by v",
      "U ## Uncopyright", "B The text is in the publi"};
  for (const bool withNav : {true, false}) {
    SCOPED_TRACE(withNav);
    std::string manifest, spine;
    std::vector<formats::testing::ZipFixtureEntry> entries = {
        {"mimetype", "application/epub+zip"},
        {"META-INF/container.xml",
         "<container><rootfiles><rootfile full-path=\"epub/content.opf\" "
         "media-type=\"application/oebps-package+xml\"/></rootfiles></container>"}};
    for (const auto& [name, body] : documents) {
      manifest += "<item id=\"" + name + "\" href=\"text/" + name + ".xhtml\" media-type=\"application/xhtml+xml\"/>";
      spine += "<itemref idref=\"" + name + "\"/>";
      entries.push_back({"epub/text/" + name + ".xhtml", page(body)});
    }
    if (withNav) {
      manifest += "<item id=\"nav\" href=\"toc.xhtml\" media-type=\"application/xhtml+xml\" properties=\"nav\"/>";
      entries.push_back({"epub/toc.xhtml", nav});
    }
    entries.push_back({"epub/content.opf", "<package><metadata><dc:title>The Orchard Gate</dc:title></metadata>"
                                           "<manifest>" + manifest + "</manifest><spine>" + spine + "</spine>" +
                                               (withNav ? "" : guide) + "</package>"});
    formats::testing::TempFolder temp;
    const auto path = temp.path() / "landmarks.epub";
    ASSERT_TRUE(formats::testing::WriteZip(path, entries));
    CBrindlecastDoc doc;
    docsupport::StartNewBook(doc);
    document::ImportEpubFiles(doc, {path});
    EXPECT_EQ(Outline(doc), expected);
    EXPECT_EQ(doc.book.printStyle.numbering, 4);
  }
}

// Chapters headed by a number alone, in digits, Roman numerals or words,
// take it as their number in the form it was written.
TEST(ImportShapes, NumeralHeadingsAreTheChapterNumbers) {
  struct Case {
    std::u16string markdown;
    uint8_t numbering;
  };
  const std::u16string text = u"\n\nThe tide came in slowly over the flat sand.\n\n";
  const Case cases[] = {{u"## 1" + text + u"## 2" + text, 1},
                        {u"## I" + text + u"## II" + text, 4},
                        {u"## One" + text + u"## Two" + text, 3},
                        {u"## One Fine Day" + text + u"## Two" + text, 0}};
  for (const auto& c : cases) {
    CBrindlecastDoc doc;
    docsupport::StartNewBook(doc);
    document::ImportConvertedMarkdown(doc, {docsupport::MarkdownOnly(c.markdown)});
    EXPECT_EQ(doc.book.printStyle.numbering, c.numbering) << platform::Utf16ToUtf8(c.markdown);
    if (c.numbering != 0) {
      EXPECT_EQ(Outline(doc),
                (std::vector<std::string>{"C ", "B The tide came in slowly ", "C ", "B The tide came in slowly "}));
    }
  }
}

// The headings the book prints for its chapters, in order: an unnumbered
// chapter's marked "U ", a numbered one's with the number label its
// numbering style adds (none in style 0) before the title.
std::vector<std::string> PrintedHeadings(const CBrindlecastDoc& doc) {
  std::vector<std::string> headings;
  const auto list = model::BuildChapterList(doc.book);
  for (size_t i = 0; i < list.size(); ++i) {
    if (list[i].structure != kStructureChapter) continue;
    const auto heading =
        model::FormatChapterHeading(doc.book.blocks[i].LiveVersion()->text.str(), list[i].number, doc.book.printStyle.numbering);
    std::string line = doc.book.blocks[i].numbered ? "" : "U ";
    if (!heading.numberLabel.empty()) line += platform::Utf16ToUtf8(heading.numberLabel) + " | ";
    headings.push_back(line + platform::Utf16ToUtf8(heading.title));
  }
  return headings;
}

bool AnyBlockHolds(const CBrindlecastDoc& doc, std::string_view text) {
  for (size_t i = 0; i < doc.book.blocks.size(); ++i)
    if (!doc.book.blocks[i].IsPicture() && LiveText(doc, i).find(text) != std::string::npos) return true;
  return false;
}

// A plain-text book in two divisions whose chapter numbers start again in
// each: the divisions open chapters without a number, the chapters print
// the book's own numerals and no other number, the indented contents list
// and letter are quotations, never code.
TEST(ImportShapes, PlainTextBookInParts) {
  CBrindlecastDoc doc;
  docsupport::StartNewBook(doc);
  // The book it replaces numbered its chapters; these carry their own.
  doc.book.printStyle.numbering = doc.book.epubStyle.numbering = model::kNumberingChapterDigits;
  const auto outcome = ImportInto(doc, "parts-chapters.txt");
  EXPECT_EQ(outcome.status, u"Chapter numbering: none, as the imported chapters carry their own numbers.");
  EXPECT_EQ(doc.book.epubStyle.numbering, 0);
  EXPECT_EQ(PrintedHeadings(doc),
            (std::vector<std::string>{"U Book the First--The Harbour", "I. The Arrival", "II. A Letter From Inland",
                                      "III. Fog", "U Book the Second--The Light", "I. Night Watch", "II. The Storm"}));
  EXPECT_EQ(doc.book.printStyle.numbering, 0);
  // The title block after the notice: front matter, no chapter.
  EXPECT_EQ(LiveText(doc, 1), "THE LANTERN KEEPERS\nA Story of the North Shore\nby Marta Ellory");
  EXPECT_EQ(doc.book.blocks[1].structure, kStructureBody);
  // The contents: its entries' lines kept as they stand.
  EXPECT_EQ(LiveText(doc, 3),
            "> Book the First--The Harbour\n>\n> Chapter I. The Arrival\\\n> Chapter II. A Letter From Inland\\\n"
            "> Chapter III. Fog\n>\n> Book the Second--The Light\n>\n> Chapter I. Night Watch\\\n> Chapter II. The Storm");
  EXPECT_FALSE(AnyBlockHolds(doc, "```"));
  // The letter, its wrapped lines joined and its three paragraphs kept.
  const auto letter = std::find_if(doc.book.blocks.begin(), doc.book.blocks.end(), [](const BookBlock& block) {
    return platform::Utf16ToUtf8(block.LiveVersion()->text.str()).find("DEAREST") != std::string::npos;
  });
  ASSERT_NE(letter, doc.book.blocks.end());
  const std::string text = platform::Utf16ToUtf8(letter->LiveVersion()->text.str());
  EXPECT_TRUE(text.starts_with("> ")) << text;
  EXPECT_NE(text.find("and the orchard has come through the frost better than we feared. Father asks"), std::string::npos);
  EXPECT_NE(text.find("himself.\n>\n> "), std::string::npos) << text;
  EXPECT_NE(text.find("sister,\n>\n> "), std::string::npos) << text;
}

// A story under a title and byline (one block before the chapters) whose
// first chapter is a bare "I" and whose later ones are numerals with
// titles in capitals.
TEST(ImportShapes, CapitalsHeadingsUnderATitle) {
  CBrindlecastDoc doc;
  ImportShape(doc, "caps-headings.txt");
  const std::string road = "B The road to the salt pan";
  EXPECT_EQ(Outline(doc), (std::vector<std::string>{"B THE SALT ROAD|by Tamsin ", "C ", road, "C THE MARKET-PLACE",
                                                    "B On market days the squar",
                                                    "B \xE2\x80\x9CSalt for the winter,\xE2", "C THE FLOOD",
                                                    "B The water came over the "}));
  EXPECT_EQ(doc.book.printStyle.numbering, model::kNumberingRoman);
  EXPECT_EQ(PrintedHeadings(doc), (std::vector<std::string>{"I | ", "II | THE MARKET-PLACE", "III | THE FLOOD"}));
  // The short paragraph after the first is that block's second line.
  const std::string first = LiveText(doc, 2);
  EXPECT_EQ(std::count(first.begin(), first.end(), '\n'), 1) << first;
  EXPECT_NE(first.find("\nNobody else used it much."), std::string::npos) << first;
}

// The words of a text, runs of ASCII letters and digits (quote marks,
// straight or curled, are none), in order.
std::vector<std::string> Words(std::string_view text) {
  std::vector<std::string> words;
  std::string word;
  for (const char c : text) {
    if (std::isalnum(static_cast<unsigned char>(c))) {
      word += c;
    } else if (!word.empty()) {
      words.push_back(std::move(word));
      word.clear();
    }
  }
  if (!word.empty()) words.push_back(std::move(word));
  return words;
}

// The words of a shape's file that the book's plain text does not hold.
std::vector<std::string> LostWords(const CBrindlecastDoc& doc, const std::string& name) {
  std::ifstream in(kShapes + name, std::ios::binary);
  auto before = Words(std::string(std::istreambuf_iterator<char>(in), {}));
  auto after = Words(platform::Utf16ToUtf8(formats::BuildPlainText(doc.book, u"\n\n")));
  std::sort(before.begin(), before.end());
  std::sort(after.begin(), after.end());
  std::vector<std::string> lost;
  std::set_difference(before.begin(), before.end(), after.begin(), after.end(), std::back_inserter(lost));
  return lost;
}

// Plain-text books whose chapters are headed by a label and a number alone
// ("CHAPTER I", "Letter 1") with headings of other kinds around the numbered
// run, under a title, subtitle and byline, which stay one block. Each
// chapter prints one number, the one its label gave: the book takes the
// labels' numbering and the labels go; the other headings are unnumbered
// chapters with their own titles, so the count agrees with the labels; "THE
// END" stays in the text.
// No word is lost but the label word that the numbering prints its own way.
TEST(ImportShapes, LabelledChaptersPrintOneNumber) {
  struct Case {
    std::string file;
    std::string opening;  // the first block, the title lines as the file has them
    std::vector<std::string> headings;
    uint8_t numbering;
    std::u16string status;
    std::vector<std::string> lost;
  };
  const Case cases[] = {
      {"roman-labels.txt", "THE HARBOUR LIGHT\nA Story of the Northern Coast\nby Edith Marlowe",
       {"U PREFACE", "I | ", "II | ", "III | ", "IV | ", "U NOTE"}, model::kNumberingRoman,
       u"Chapter numbering: I, as the imported chapters were numbered.", {"CHAPTER", "CHAPTER", "CHAPTER", "CHAPTER"}},
      {"letters-chapters.txt", "LETTERS FROM THE ICE\nby Harriet Vane Oakley",
       {"U Letter 1", "U Letter 2", "U Letter 3", "CHAPTER 1 | ", "CHAPTER 2 | ", "CHAPTER 3 | "},
       model::kNumberingChapterDigits, u"Chapter numbering: Chapter 1, as the imported chapters were numbered.", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    CBrindlecastDoc doc;
    const auto outcome = ImportShape(doc, c.file);
    EXPECT_EQ(PrintedHeadings(doc), c.headings);
    EXPECT_EQ(doc.book.printStyle.numbering, c.numbering);
    EXPECT_EQ(doc.book.epubStyle.numbering, c.numbering);
    EXPECT_EQ(outcome.status, c.status);
    ASSERT_FALSE(doc.book.blocks.empty());
    EXPECT_EQ(LiveText(doc, 0), c.opening);
    EXPECT_EQ(doc.book.blocks[0].structure, kStructureBody);
    EXPECT_EQ(LostWords(doc, c.file), c.lost);
  }
  CBrindlecastDoc roman;
  ImportShape(roman, "roman-labels.txt");
  EXPECT_EQ(Outline(roman).back(), "B THE END");
}

// roman-labels.txt published: the PDF's text and the e-book's chapters show
// each chapter's numeral and no "CHAPTER" label beside it, and PREFACE and
// NOTE open chapters of their own.
TEST(ImportShapes, PublishedLabelledChaptersShowOneNumber) {
  CBrindlecastDoc doc;
  ImportShape(doc, "roman-labels.txt");
  doc.book.printStyle.bodyFont = u"Liberation Serif";
  formats::testing::TempFolder folder;
  const auto pdf = folder.path() / "book.pdf";
  ASSERT_TRUE(document::PublishPdf(doc, pdf, {}).written);
  const auto epub = folder.path() / "book.epub";
  const auto options = publish::ExportOptionsFromDocument(doc.book, doc.title, publish::kExportEpub, false);
  ASSERT_TRUE(formats::PublishEpub(doc.book, options, document::MakeExportPictures(&doc), epub).ok);
  const std::string text = testsupport::RunShell("pdftotext '" + pdf.string() + "' -").output;
  const std::string xhtml = testsupport::RunShell("unzip -p '" + epub.string() + "' 'OEBPS/ch*.xhtml'").output;
  for (const std::string* out : {&text, &xhtml}) {
    EXPECT_EQ(out->find("CHAPTER"), std::string::npos) << *out;
    EXPECT_EQ(out->find("Chapter "), std::string::npos) << *out;
    for (const char* heading : {"PREFACE", "IV", "NOTE", "THE END"}) EXPECT_NE(out->find(heading), std::string::npos) << heading;
  }
}

// Headings of other kinds beside a numbered run in Markdown: a closing
// "Finale" at the level of the parts stays a chapter without a number, as
// do the parts; "Letter" and "ACT" labels are numbers no numbering style
// prints, so chapters headed by them alone keep them and the book numbers
// nothing; "THE END" closing the book is no chapter.
TEST(ImportShapes, HeadingsBesideTheNumberedRun) {
  struct Case {
    std::u16string markdown;
    std::vector<std::string> headings;
    uint8_t numbering;
  };
  const std::u16string text = u"\n\nThe tide came in slowly over the flat sand.\n\n";
  const Case cases[] = {
      {u"## Part One" + text + u"### Chapter 1" + text + u"### Chapter 2" + text + u"## Part Two" + text +
           u"### Chapter 3" + text + u"## Finale" + text + u"THE END",
       {"U Part One", "CHAPTER 1 | ", "CHAPTER 2 | ", "U Part Two", "CHAPTER 3 | ", "U Finale"},
       model::kNumberingChapterDigits},
      {u"## Letter 1" + text + u"## Letter 2" + text, {"Letter 1", "Letter 2"}, model::kNumberingNone},
      {u"## ACT I" + text + u"## ACT II" + text + u"## EPILOGUE" + text,
       {"ACT I", "ACT II", "U EPILOGUE"}, model::kNumberingNone},
      {u"## INTRODUCTION" + text + u"## Chapter One" + text + u"## Chapter Two" + text + u"## FINIS",
       {"U INTRODUCTION", "CHAPTER ONE | ", "CHAPTER TWO | "}, model::kNumberingChapterWords},
      // A numeral title in emphasis stays in the numbered run.
      {u"## I: The Start" + text + u"## II: *A Letter from Home.*" + text + u"## III: The End" + text,
       {"I | The Start", "II | *A Letter from Home.*", "III | The End"}, model::kNumberingRoman},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(platform::Utf16ToUtf8(c.markdown));
    CBrindlecastDoc doc;
    docsupport::StartNewBook(doc);
    document::ImportConvertedMarkdown(doc, {docsupport::MarkdownOnly(c.markdown)});
    EXPECT_EQ(PrintedHeadings(doc), c.headings);
    EXPECT_EQ(doc.book.printStyle.numbering, c.numbering);
  }
}

// Chapters found as far as their headings reach and no further: one-word
// back matter after the chapters ("Afterword", and "Thanks", which is no
// heading any rule names, and joins the short paragraphs beside it as a
// line); a sentence after a bare label is the chapter's first paragraph,
// while a title in capitals after one is its title; numerals before long
// titles in title case head chapters. Each chapter prints one number; a
// title in capitals above the chapters stays a block of the body.
TEST(ImportShapes, ChaptersReachAsFarAsTheirHeadings) {
  struct Case {
    std::string file;
    std::vector<std::string> blocks;
    std::vector<std::string> headings;
    uint8_t numbering;
    std::vector<std::string> lost;  // words of the file the book's text does not hold (numbers the book prints)
  };
  const Case cases[] = {
      {"back-matter-words.txt",
       {"B THE SALT ROAD", "C ", "B The caravan left the wel", "C ", "B The caravan reached the ", "U Afterword",
        "B The road is older than a"},
       {"CHAPTER 1 | ", "CHAPTER 2 | ", "U Afterword"},
       model::kNumberingChapterDigits,
       {}},
      {"sentence-after-label.txt",
       {"C ", "B I was raised in a river ", "C ", "B On my return, I found th", "B \xE2\x80\x9CThe boat is sold. Do ",
        "C THE WINTER LEDGER", "B The ledger had been kept"},
       {"CHAPTER 1 | ", "CHAPTER 2 | ", "CHAPTER 3 | THE WINTER LEDGER"},
       model::kNumberingChapterDigits,
       {"3", "CHAPTER"}},
      {"long-numeral-titles.txt",
       {"C Of the Several Kinds of ", "B Every harbour is either ", "C Concerning Tides", "B I shall leave aside the ",
        "C Concerning Harbours Kept", "B These are the hardest to"},
       {"I | Of the Several Kinds of Harbours, and by What Means Ships Are Brought Safely into Them",
        "II | Concerning Tides", "III | Concerning Harbours Kept by a Single Family for Many Generations"},
       model::kNumberingRoman,
       {"I", "II", "III"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    CBrindlecastDoc doc;
    ImportShape(doc, c.file);
    EXPECT_EQ(Outline(doc), c.blocks);
    EXPECT_EQ(PrintedHeadings(doc), c.headings);
    EXPECT_EQ(doc.book.printStyle.numbering, c.numbering);
    EXPECT_EQ(LostWords(doc, c.file), c.lost);
  }
  CBrindlecastDoc back;
  ImportShape(back, "back-matter-words.txt");
  EXPECT_EQ(LiveText(back, back.book.blocks.size() - 1),
            "The road is older than any map of it.\nThanks\nTo the keepers of the wells.");
}

// Markdown books whose chapters are not the run of numbered headings in
// them: stories under titled headings, the first divided into sections
// headed by bare numerals; a play whose list of scenes ("Act I: The
// breakfast room…") comes before its acts. The stories and the acts are the
// chapters, each printing one number or none: the stories the new book's
// numbers, as one run, the acts their own labels; the sections stay headings
// inside their story, the list stays a line a scene; the book's title stays
// a heading in the body, and no block shows heading marks but as a heading.
TEST(ImportShapes, ChaptersBesideNumberedSectionsAndLabelLists) {
  struct Case {
    std::string file;
    std::vector<std::string> blocks;
    std::vector<std::string> headings;
    uint8_t numbering;
  };
  const Case cases[] = {
      {"story-sections.md",
       {"B # The Lantern Tales", "C ## The Lamplighter\xE2\x80\x99s W", "B ### I", "B The lamplighter bet his ",
        "B ### II", "B It did not lift, and by ", "C ## The Ferryman\xE2\x80\x99s Daug", "B She rowed the last cross",
        "C ## The Clockmaker\xE2\x80\x99s Gu", "B Nobody in the street had"},
       {"CHAPTER ONE | The Lamplighter\xE2\x80\x99s Wager", "CHAPTER TWO | The Ferryman\xE2\x80\x99s Daughter",
        "CHAPTER THREE | The Clockmaker\xE2\x80\x99s Guest"},
       model::kNumberingChapterWords},
      {"play-scenes.md",
       {"B # A Morning at Ashcombe", "B ## The Scenes of the Pla", "B Act I: The breakfast roo", "C ## Act I",
        "B The breakfast room. Morn", "C ## Act II", "B The walled garden. A gar", "C ## Act III",
        "B The library. The lamps a"},
       {"Act I", "Act II", "Act III"},
       model::kNumberingNone},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    CBrindlecastDoc doc;
    ImportShape(doc, c.file);
    EXPECT_EQ(Outline(doc), c.blocks);
    EXPECT_EQ(PrintedHeadings(doc), c.headings);
    EXPECT_EQ(doc.book.printStyle.numbering, c.numbering);
    for (size_t i = 0; i < doc.book.blocks.size(); ++i) {
      const std::string text = LiveText(doc, i);
      const size_t marks = std::min(text.find_first_not_of('#'), text.size());
      EXPECT_TRUE(marks == 0 || (marks < text.size() && text[marks] == ' ')) << text;  // a heading's marks, or none
      EXPECT_EQ(text.find('#', marks), std::string::npos) << text;
    }
  }
  CBrindlecastDoc play;
  ImportShape(play, "play-scenes.md");
  EXPECT_EQ(LiveText(play, 2),
            "Act I: The breakfast room at Ashcombe Hall.\nAct II: The walled garden, the same afternoon.\n"
            "Act III: The library, after dinner.\nTime: The present.");
}

// The chapter list (captions with the outline's separator) of a file
// imported into a new book, and the numbering the book takes.
std::vector<std::string> ChapterCaptions(const CBrindlecastDoc& doc) {
  std::vector<std::string> captions;
  for (const auto& entry : model::BuildChapterList(doc.book)) {
    if (entry.structure == kStructureChapter) captions.push_back(platform::Utf16ToUtf8(model::ChapterCaption(entry, u"   ")));
  }
  return captions;
}

// Real books' chapter lists. A treatise of 26 chapters headed by numerals
// before long titles, one of them a question: every chapter is listed with
// its number, as plain text and as Markdown, and the book numbers them as
// they were. A novel in parts whose chapters start again at "CHAPTER I" in
// each part, then an epilogue with chapters "I" and "II": the parts and the
// epilogue's chapters, which take no number, are listed by their headings.
// A play's acts, numbered in the book's count, are listed by it beside
// their own headings.
TEST(ImportShapes, ChapterListsOfRealBooks) {
  const char* const subjects[] = {"Harbours", "Tides", "Pilots", "Walls", "Lights", "Anchors", "Channels",
                                  "Soundings", "Moorings", "Beacons", "Quays", "", "Charts", "Buoys", "Cargoes",
                                  "Ferries", "Fisheries", "Sandbanks", "Currents", "Wrecks", "Dredging", "Customs",
                                  "Pilotage", "Breakwaters", "Estuaries", "Lighthouses"};
  std::string treatise = "A TREATISE ON HARBOURS\n\n", treatiseMarkdown = "# A Treatise on Harbours\n\n";
  std::vector<std::string> treatiseList;
  for (int n = 1; n <= 26; ++n) {
    const std::string subject = subjects[n - 1];
    const std::string title = subject.empty() ? "Whether a Harbour Kept by One Family Can Outlast the Family Itself?"
                                              : "Of " + subject + " and the Uses Made of Them by Those Who Keep a Port";
    const std::string heading = platform::Utf16ToUtf8(model::ChapterNumberWords(model::kNumberingRoman, n)) + ": " + title;
    const std::string body = "Every port keeps its own " + (subject.empty() ? std::string("family") : subject) +
                             ", and the keeper who knows them brings a ship in at night without a word from the deck.\n\n";
    treatise += heading + "\n\n" + body;
    treatiseMarkdown += "## " + heading + "\n\n" + body;
    treatiseList.push_back(std::to_string(n) + "   " + title);
  }
  const std::string tide = "The tide came in slowly over the flat sand, and the gulls rose and settled again.\n\n";
  std::string novel = "THE SALT ROAD\n\n";
  std::vector<std::string> novelList;
  int chapter = 0;
  for (const char* part : {"I", "II", "III", "IV", "V", "VI"}) {
    novel += std::string("PART ") + part + "\n\nCHAPTER I\n\n" + tide + "CHAPTER II\n\n" + tide;
    novelList.push_back(std::string("PART ") + part);
    for (int i = 0; i < 2; ++i) novelList.push_back("Chapter " + std::to_string(++chapter));
  }
  novel += "EPILOGUE\n\nI\n\n" + tide + "II\n\n" + tide;
  for (const char* line : {"EPILOGUE", "I", "II"}) novelList.push_back(line);

  struct Case {
    std::string name, text;
    std::vector<std::string> chapters;
    uint8_t numbering;
  };
  const Case cases[] = {
      {"treatise.txt", treatise, treatiseList, model::kNumberingRoman},
      {"treatise.md", treatiseMarkdown, treatiseList, model::kNumberingRoman},
      {"novel.txt", novel, novelList, model::kNumberingNone},
  };
  formats::testing::TempFolder folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto path = folder.path() / c.name;
    std::ofstream(path, std::ios::binary) << c.text;
    CBrindlecastDoc doc;
    docsupport::StartNewBook(doc);
    document::QuickImportFiles(doc, {path}, nullptr);
    EXPECT_EQ(ChapterCaptions(doc), c.chapters);
    EXPECT_EQ(doc.book.printStyle.numbering, c.numbering);
  }
  CBrindlecastDoc play;
  ImportShape(play, "play-scenes.md");
  EXPECT_EQ(ChapterCaptions(play), (std::vector<std::string>{"1   Act I", "2   Act II", "3   Act III"}));
}

// A made e-book in two parts whose chapters are headed by heading groups,
// with a note, verse, a table, a dedication's inscription and a colophon.
TEST(ImportShapes, EbookInPartsWithNotesVerseAndATable) {
  CBrindlecastDoc doc;
  ImportShape(doc, "parts-notes.epub");
  EXPECT_EQ(Outline(doc),
            (std::vector<std::string>{
                "T # The Tide Tables|By **R", "B I was never one for long", "B > To my brother\\|> Who R",
                "B He will know which pages", "U ## Part I: The Harbour M", "C ### I: A Man Who Knew th",
                "B Nobody in the town could", "B \xE2\x80\x9CHe\xE2\x80\x99s never been wro", "B I made a list of what he",
                "B |  |  ||| ----- | ----- ", "B When I showed it to him ", "C ### II: The Song at the ",
                "B On the evening of the re", "B > The water keeps its ow", "B Then he went home, and d",
                "U ## Part II: The Winter L", "C ### I: The Ledger", "B The ledger was found in ", "C ### II: The Last Entry",
                "B The last entry was for a", "U ## Endnotes", "B [1] The almanac in quest", "U ## Colophon",
                "B This small book was made"}));
  EXPECT_EQ(doc.book.printStyle.numbering, 0);
  EXPECT_EQ(LiveText(doc, 2), "> To my brother\\\n> Who Read Every Page Twice\\\n> And Said So");
  EXPECT_EQ(LiveText(doc, 13), "> The water keeps its own account,\\\n> And pays its debts at the turn.");
  EXPECT_NE(LiveText(doc, 6).find("better than the almanac did.[1] The fishermen"), std::string::npos);
  EXPECT_EQ(LiveText(doc, 21),
            "[1] The almanac in question was the county\xE2\x80\x99s own, printed every winter and wrong every spring.");
  EXPECT_FALSE(AnyBlockHolds(doc, "\xE2\x86\xA9"));
  // The list's table marks no header row: under a header of empty cells,
  // its four rows are rows of the body.
  const std::string table = LiveText(doc, 9);
  EXPECT_EQ(std::count(table.begin(), table.end(), '\n'), 5);
  EXPECT_NE(table.find("| ----- | ----- |\n| 1. | Knowledge of tides.\u2014Exact. |"), std::string::npos) << table;
}

}  // namespace

namespace {

// frontmatter.epub imported and published as an EPUB again: its chapters,
// headed by their numerals only, are listed by them; its pictures keep the
// text alternatives they came with (the logo's; the title-page picture had
// none), so the book does not claim that its text alone suffices until the
// title-page picture is described too. epubcheck finds nothing.
TEST(ImportShapes, PicturesOfAnEbookKeepTheirTextAlternativesWhenPublishedAgain) {
  CBrindlecastDoc doc;
  ImportShape(doc, "frontmatter.epub");
  std::vector<std::u16string> notes;
  BookBlock* undescribed = nullptr;
  for (BookBlock& block : doc.book.blocks) {
    if (!block.IsPicture()) continue;
    notes.push_back(block.note);
    if (block.note.empty()) undescribed = &block;
  }
  EXPECT_EQ(notes, (std::vector<std::u16string>{u"", u"The publisher\u2019s logo."}));
  ASSERT_NE(undescribed, nullptr);

  formats::testing::TempFolder folder;
  const auto publish = [&](const std::string& name) {
    const auto path = folder.path() / name;
    const auto options = publish::ExportOptionsFromDocument(doc.book, doc.title, publish::kExportEpub, false);
    EXPECT_TRUE(formats::PublishEpub(doc.book, options, document::MakeExportPictures(&doc), path).ok);
    return path;
  };
  const auto entry = [](const std::filesystem::path& path, const std::string& name) {
    return testsupport::RunShell("unzip -p '" + path.string() + "' '" + name + "'").output;
  };
  const auto first = publish("again.epub");
  const auto check = testsupport::RunShell("java -jar /usr/share/java/epubcheck.jar -q '" + first.string() + "' 2>&1");
  EXPECT_EQ(check.status, 0) << check.output;
  const std::string nav = entry(first, "OEBPS/nav.xhtml");
  for (const char* chapter : {">I</a>", ">II</a>", ">III</a>"}) EXPECT_NE(nav.find(chapter), std::string::npos) << nav;
  const std::string chapters = entry(first, "OEBPS/ch*.xhtml");
  EXPECT_NE(chapters.find("alt=\"The publisher\u2019s logo.\""), std::string::npos);
  const std::string opf = entry(first, "OEBPS/content.opf");
  EXPECT_NE(opf.find("accessModeSufficient\">textual,visual<"), std::string::npos) << opf;
  EXPECT_EQ(opf.find("accessModeSufficient\">textual<"), std::string::npos) << opf;

  undescribed->note = u"A woodcut of the orchard gate";
  const std::string described = entry(publish("described.epub"), "OEBPS/content.opf");
  EXPECT_NE(described.find("accessModeSufficient\">textual<"), std::string::npos) << described;
  EXPECT_NE(described.find("accessibilityFeature\">alternativeText<"), std::string::npos) << described;
}

}  // namespace
