// Tests: reading exchange files back, their refusals and warnings, and a
// round trip through the writer.
#include "exchange/ExchangeReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "exchange/ExchangeFile.h"
#include "exchange/ExchangeMarker.h"
#include "exchange/TextForms.h"

using namespace exchange;

namespace {

const std::u16string kHeader = u"<!-- quillfern:document format=1 doc=00000000000000aa export=00000000000000bb count=3 -->\n";
const std::u16string kEnd = u"<!-- quillfern:end -->\n";

ParsedExchangeFile Read(const std::u16string& body) { return ReadExchangeFile(kHeader + body + kEnd); }

// Makes failure output printable. It cuts each character to one byte, so only ASCII text stays
// readable.
std::string Narrow(const std::u16string& text) { return std::string(text.begin(), text.end()); }

}  // namespace

TEST(ExchangeReader, ReadsBlocks) {
  // Mixes what a returned file may contain: a chatty line before the header, markers quoted within
  // the instructions, attributes with unusable values, and blank lines after the end marker.
  const auto parsed = ReadExchangeFile(
      u"Sure, here is the file:\n\n" + kHeader +
      u"<!-- quillfern:instructions -->\nanything <!-- quillfern:block id=1 --> \n<!-- quillfern:block id=99 -->\n"
      u"<!-- quillfern:instructions-end -->\n\n"
      u"<!-- quillfern:block id=5 type=NOTES style=h2 label=\"scene break%3B note: x\" version=oops hash=00000000000000FF "
      u"xhash=nothex unknown=1 -->\n\n  First line  \n\nSecond  \n\n\n"
      u"<!-- quillfern:block id=6 --> Trailing first\nsecond\n"
      u"<!-- quillfern:block NEW -->\n\n"
      u"<!-- quillfern:block id=New type=notes -->\ntext\n"
      u"<!-- quillfern:block new=whatever -->\n" +
      kEnd + u"\n   \n");
  ASSERT_TRUE(parsed.ok) << Narrow(parsed.error);
  EXPECT_EQ(parsed.format, 1u);
  EXPECT_EQ(parsed.docId, 0xAAu);
  EXPECT_EQ(parsed.exportId, 0xBBu);
  EXPECT_EQ(parsed.count, 3u);
  // The unusable version and xhash values and the unknown attribute cause no warning either.
  EXPECT_TRUE(parsed.warnings.empty());
  // The marker for block 99 lies inside the instructions and gives no entry. Two blocks with ids
  // and three new ones make five, which fits a count of 3.
  ASSERT_EQ(parsed.entries.size(), 5u);
  const ExchangeEntry& first = parsed.entries[0];
  EXPECT_EQ(first.id, 5u);
  EXPECT_FALSE(first.isNew);
  EXPECT_TRUE(first.hasType);
  // The type word is matched without regard to case.
  EXPECT_EQ(first.type, 4u);
  EXPECT_EQ(first.style, 2u);
  // The escape %3B has been turned back into a semicolon.
  EXPECT_EQ(first.label, u"scene break; note: x");
  EXPECT_TRUE(first.hasHash);
  EXPECT_EQ(first.hash, 0xFFu);
  // A hash that does not parse counts as absent; it does not make the file fail.
  EXPECT_FALSE(first.hasXhash);
  // Blank lines at both ends and the spaces after the last word go. The indent of the first line
  // and the spaces at its end stay, since they lie within the text.
  EXPECT_EQ(first.text, u"  First line  \n\nSecond");
  // Counted in the whole file: two lines of preface, the header on 3, the instructions on 4 to 7,
  // a blank line, then this marker on 9.
  EXPECT_EQ(first.line, 9u);
  // Text that slipped up onto the marker line becomes the first line of the block.
  EXPECT_EQ(parsed.entries[1].text, u"Trailing first\nsecond");
  EXPECT_EQ(parsed.entries[1].id, 6u);
  // All three spellings, "NEW", "id=New" and "new=whatever", mark a new block, and its id stays 0.
  for (size_t i = 2; i < 5; ++i) {
    EXPECT_TRUE(parsed.entries[i].isNew);
    EXPECT_EQ(parsed.entries[i].id, 0u);
  }
  EXPECT_TRUE(parsed.entries[3].hasType);
  EXPECT_EQ(parsed.entries[3].text, u"text");
}

TEST(ExchangeReader, WarnsAndGoesOn) {
  // Each of these flaws leaves the rest of the file usable, so the reader warns with a line number
  // and carries on.
  const auto parsed = Read(u"stray text\n<!-- quillfern:block id=1 type=poem style=h9 -->\nx\n");
  ASSERT_TRUE(parsed.ok);
  EXPECT_EQ(parsed.warnings,
            (std::vector<std::u16string>{u"Line 2: text above the first block marker was not imported.",
                                         u"Line 3: unknown type 'poem' was ignored.",
                                         u"Line 3: unknown style 'h9' was ignored, the block keeps its own."}));
  // An ignored word must look the same as an absent one, or the block would seem to ask for a
  // change.
  EXPECT_FALSE(parsed.entries[0].hasType);
  EXPECT_FALSE(parsed.entries[0].hasStyle);
}

TEST(ExchangeReader, RefusesDamagedFiles) {
  // Each pair is a file and its exact message. A fault tied to a marker names its line; one that
  // shows only at the end of the file, such as a section left open, has no line number. A missing
  // format is treated like a newer one. The limits are tried just past the edge: 4294967296 is one
  // more than 32 bits hold, 17 hex digits exceed 64 bits, and four blocks exceed a count of 3.
  const std::pair<std::u16string, std::u16string> cases[] = {
      {kHeader + u"<!-- quillfern:block id=1\n" + kEnd, u"Line 2: comment is not closed"},
      {kHeader + u"<!-- quillfern:block id=\"1 -->\n" + kEnd, u"Line 2: unterminated quoted value"},
      {kHeader + u"<!-- quillfern:block id=1 id=2 -->\n" + kEnd, u"Line 2: attribute 'id' appears twice"},
      {kHeader + u"quillfern:block id=1\n" + kEnd, u"Line 2: marker is missing its comment wrapper"},
      {kHeader + kEnd + u"more\n", u"Line 3: content appears after the end marker (line 2)"},
      {kHeader + kEnd + u"<!-- quillfern:end -->\n", u"Line 3: content appears after the end marker (line 2)"},
      {kHeader + kHeader + kEnd, u"Line 2: the document header appears twice"},
      {u"<!-- quillfern:document format=x -->\n" + kEnd, u"Line 1: the format attribute is not a number"},
      {u"<!-- quillfern:document format=2 -->\n" + kEnd, u"Line 1: this file was written by a newer version of Quillfern"},
      {u"<!-- quillfern:document doc=1 -->\n" + kEnd, u"Line 1: this file was written by a newer version of Quillfern"},
      {u"<!-- quillfern:document format=1 doc=0x12 -->\n" + kEnd, u"Line 1: the doc attribute is not valid"},
      {u"<!-- quillfern:document format=1 export=12345678901234567 -->\n" + kEnd, u"Line 1: the export attribute is not valid"},
      {u"<!-- quillfern:document format=1 count=-1 -->\n" + kEnd, u"Line 1: the count attribute is not a number"},
      {u"<!-- quillfern:block id=1 -->\n" + kHeader + kEnd, u"Line 1: this file is missing its Quillfern document header"},
      {kHeader + u"<!-- quillfern:block id=1 -->\n<!-- quillfern:instructions -->\n" + kEnd,
       u"Line 3: the instructions must come before the first block"},
      {kHeader + u"<!-- quillfern:instructions -->\n<!-- quillfern:instructions-end -->\n<!-- quillfern:instructions -->\n" + kEnd,
       u"Line 4: the instructions section appears twice"},
      {kHeader + u"<!-- quillfern:instructions-end -->\n" + kEnd, u"Line 2: the instructions section ends without being opened"},
      {kHeader + u"<!-- quillfern:chapter -->\n" + kEnd, u"Line 2: unknown Quillfern marker 'quillfern:chapter'"},
      {kHeader + u"<!-- quillfern:block id=0 -->\n" + kEnd, u"Line 2: the id attribute must not be zero"},
      {kHeader + u"<!-- quillfern:block id=4294967296 -->\n" + kEnd, u"Line 2: the id attribute is not a number"},
      {kHeader + u"<!-- quillfern:block id=12a -->\n" + kEnd, u"Line 2: the id attribute is not a number"},
      {kHeader + u"<!-- quillfern:block type=notes -->\n" + kEnd, u"Line 2: this marker has neither an id nor 'new'"},
      {kHeader + u"<!-- quillfern:block id=3 label=\"50%\" -->\n" + kEnd, u"Line 2: the label attribute is not valid"},
      {kHeader + u"<!-- quillfern:block id=1 -->\n<!-- quillfern:document format=1 -->\n" + kEnd,
       u"Line 3: the document header appears twice"},
      {kHeader + u"<!-- quillfern:instructions -->\n" + kEnd, u"The instructions section is opened but never closed."},
      {u"", u"This file is missing its Quillfern document header."},
      {u"\n  \n\t\n", u"This file is missing its Quillfern document header."},
      {kHeader + u"<!-- quillfern:block id=1 -->\ntext\n",
       u"This file ends without its end marker, so it looks cut off. If it really is complete, add a line reading the end "
       u"marker at the end and try again."},
      {kHeader + u"<!-- quillfern:block id=1 -->\n<!-- quillfern:block id=2 -->\n<!-- quillfern:block id=3 -->\n"
                 u"<!-- quillfern:block id=4 -->\n" + kEnd,
       u"This file holds 4 blocks but was exported with 3, so it does not match the document it claims to come from."},
  };
  for (const auto& [text, error] : cases) {
    const auto parsed = ReadExchangeFile(text);
    // The text is printed on failure because the cases have no names.
    EXPECT_FALSE(parsed.ok) << Narrow(text);
    EXPECT_EQ(parsed.error, error) << Narrow(text);
  }
}

TEST(ExchangeReader, AcceptsTolerableVariations) {
  // Fewer blocks than the count, any number of new ones, id with leading zeros.
  auto parsed = Read(u"<!-- quillfern:block id=0001 -->\n<!-- quillfern:block id=2 -->\n<!-- quillfern:block new -->\n"
                     u"<!-- quillfern:block new -->\n");
  // There are four blocks against a count of 3, but just two have ids, so the file is accepted.
  ASSERT_TRUE(parsed.ok);
  // Leading zeros do not change the number: 0001 is block 1.
  EXPECT_EQ(parsed.entries[0].id, 1u);
  // No count attribute: any number of blocks.
  parsed = ReadExchangeFile(u"<!-- quillfern:document format=001 -->\n<!-- quillfern:block id=1 -->\n"
                            u"<!-- quillfern:block id=2 -->\n" + kEnd);
  EXPECT_TRUE(parsed.ok);
  // A source that does not unescape is dropped silently.
  parsed = ReadExchangeFile(u"<!-- quillfern:document format=1 source=\"a%Zb\" -->\n" + kEnd);
  EXPECT_TRUE(parsed.ok);
  // Unlike a label, which refuses the file when its escape is broken, a bad source just reads as
  // empty.
  EXPECT_EQ(parsed.source, u"");
  parsed = ReadExchangeFile(u"<!-- quillfern:document format=1 source=\"my%2Dbook\" -->\n" + kEnd);
  EXPECT_EQ(parsed.source, u"my-book");
}

TEST(ExchangeReader, ReadsAMarkerWithManyAttributes) {
  // Unknown attributes are ignored, however many a damaged line carries.
  std::u16string marker = u"<!-- quillfern:block id=1";
  // Gives 50000 different names, a0 to a49999. A check for repeats that compared each name with
  // all earlier ones would need over a billion comparisons here.
  for (int i = 0; i < 50000; ++i) marker += u" a" + DecimalString(static_cast<uint64_t>(i));
  const auto parsed = Read(marker + u" -->\ntext\n");
  ASSERT_TRUE(parsed.ok);
  EXPECT_EQ(parsed.entries[0].text, u"text");
  // The repeat stands at the far end of the line, long after the first a17, and must still be
  // found.
  EXPECT_EQ(Read(marker + u" a17 -->\n").error, u"Line 2: attribute 'a17' appears twice");
}

TEST(ExchangeReader, DropsAWholeFileCodeFence) {
  // The same inner file is used with a full fence and with only the opening one.
  const std::u16string inner = kHeader + u"<!-- quillfern:block id=1 -->\nText\n" + kEnd;
  const auto fenced = ReadExchangeFile(u"\n```markdown\n" + inner + u"```\n\n");
  ASSERT_TRUE(fenced.ok);
  ASSERT_EQ(fenced.entries.size(), 1u);
  EXPECT_EQ(fenced.entries[0].text, u"Text");
  EXPECT_EQ(fenced.entries[0].line, 4u);  // file line numbers are kept
  const auto broken = ReadExchangeFile(u"```\n" + kHeader + u"<!-- quillfern:block id=0 -->\n" + kEnd + u"```");
  EXPECT_EQ(broken.error, u"Line 3: the id attribute must not be zero");
  // Without the closing fence the opening one is ordinary text before the header.
  EXPECT_TRUE(ReadExchangeFile(u"```\n" + inner).ok);
}

TEST(ExchangeReader, FindsImageReferences) {
  const std::pair<std::u16string, std::u16string> good[] = {
      {u"![A view](pictures/view.png \"The view\")", u"pictures/view.png"},
      {u"  ![](<my pictures/a b.png>)  ", u"my"},
      {u"![x](<a.png>)", u"a.png"},
      {u"![x]( a.png )", u"a.png"},
  };
  // The quoted title is left out of the path, and so are spaces around it.
  for (const auto& [line, path] : good) {
    std::u16string out;
    EXPECT_TRUE(ParseImageReference(line, out)) << Narrow(line);
    EXPECT_EQ(out, path);
  }
  // Refused are an empty path, a space between the brackets, a plain link, text after the
  // reference, and references that are not closed.
  for (const std::u16string line : {u"![x]()", u"![x] (a.png)", u"[x](a.png)", u"![x](a.png) more", u"![x](", u"![]("}) {
    std::u16string out;
    EXPECT_FALSE(ParseImageReference(line, out)) << Narrow(line);
  }
  const auto parsed = Read(u"<!-- quillfern:block new -->\n![A](pics/a.png \"t\")\n<!-- quillfern:block new -->\n"
                           u"![A](pics/a.png)\nand a caption\n");
  ASSERT_TRUE(parsed.ok);
  EXPECT_EQ(parsed.entries[0].imagePath, u"pics/a.png");
  // The caption makes the block ordinary text: a path is set only when the reference is the whole
  // text.
  EXPECT_EQ(parsed.entries[1].imagePath, u"");
}

TEST(ExchangeReader, ReadsBackWhatTheWriterWrote) {
  // Gives images no version id and other items their id plus 6, so block 3 has version 9.
  const auto item = [](uint32_t id, uint32_t type, uint32_t style, std::u16string label, std::u16string text) {
    ExchangeItem out;
    out.id = id;
    out.type = type;
    out.style = style;
    out.label = std::move(label);
    out.text = std::move(text);
    out.versionId = type == kExchangeImage ? 0 : id + 6;
    return out;
  };
  // The items aim at what could get lost on the way: quotes, hyphens and angle brackets in a
  // label, an indent, inner blank lines, a tab, an image without text, and text that looks like an
  // image reference.
  const std::vector<ExchangeItem> items = {
      item(3, 0, 1, u"", u"Heading"),
      item(4, 0, 0, u"chapter; note: \"quoted\" -- <dash>", u"  Indented first line\nsecond line  \n\n\nNew paragraph\twith tab"),
      item(5, kExchangeImage, 0, u"scene break", u""),
      item(6, kExchangeLore, 0, u"", u""),
      item(7, 0, 0, u"", u"![not a picture](x.png)"),
  };
  ExchangeHeader header;
  // Uses all 16 hex digits, including the top bit, so a loss of width or sign would show.
  header.docId = 0xFEDCBA9876543210ULL;
  header.exportId = 77;
  // The quotes have to be escaped in the header, or they would end the attribute value early.
  header.source = u"Book \"one\".qfk";
  std::u16string text;
  std::u16string error;
  ExportRecord record;
  ASSERT_TRUE(ExchangeFileWriter(items, header, text, record, error));
  const auto parsed = ReadExchangeFile(text);
  ASSERT_TRUE(parsed.ok) << Narrow(parsed.error);
  EXPECT_TRUE(parsed.warnings.empty());
  EXPECT_EQ(parsed.docId, header.docId);
  EXPECT_EQ(parsed.exportId, 77u);
  EXPECT_EQ(parsed.source, header.source);
  EXPECT_EQ(parsed.count, items.size());
  // Stops the test on a mismatch, because the loop below indexes both lists together.
  ASSERT_EQ(parsed.entries.size(), items.size());
  for (size_t i = 0; i < items.size(); ++i) {
    const auto& entry = parsed.entries[i];
    const auto& item = items[i];
    SCOPED_TRACE(i);
    EXPECT_EQ(entry.id, item.id);
    // The writer leaves out the type of plain text blocks, so they come back with no type given
    // and the default of 0.
    EXPECT_EQ(entry.hasType, item.type != 0);
    EXPECT_EQ(entry.type, item.type);
    EXPECT_EQ(entry.style, item.style);
    EXPECT_EQ(entry.hasLabel, !item.label.empty());
    EXPECT_EQ(entry.label, item.label);
    // The file holds trimmed text, so the comparison has to trim the item's text the same way.
    EXPECT_EQ(entry.text, TrimBlockText(item.text));
    if (item.type != kExchangeImage) {
      // Hashing the text as read gives the hash in its marker, so a block that nobody edited can
      // be recognised as unchanged.
      EXPECT_EQ(entry.hash, NormalizedTextHash(entry.text));
      EXPECT_EQ(entry.xhash, ExactTextHash(entry.text));
      // The record lists its items in the writer's input order, so the same index fits.
      EXPECT_EQ(entry.xhash, record.items[i].xhash);
    } else {
      EXPECT_FALSE(entry.hasHash);
    }
  }
  // The reader goes by the form of the text alone and sets a path even for this existing text
  // block.
  EXPECT_EQ(parsed.entries[4].imagePath, u"x.png");
  // CR LF line ends, as an editor on another system may save them, read the same.
  std::u16string crlf;
  // Puts a carriage return before each line feed and changes nothing else.
  for (const char16_t c : text) {
    if (c == u'\n') crlf += u'\r';
    crlf += c;
  }
  const auto again = ReadExchangeFile(crlf);
  ASSERT_TRUE(again.ok);
  // Also covers the line breaks inside a block: a carriage return left in the text would make it
  // differ.
  for (size_t i = 0; i < items.size(); ++i) EXPECT_EQ(again.entries[i].text, parsed.entries[i].text);
}
