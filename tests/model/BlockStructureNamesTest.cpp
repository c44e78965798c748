// Structure names, exchange labels, legacy markers and output looks.
#include "model/BlockStructureNames.h"

#include <gtest/gtest.h>

#include "model/BookData.h"
#include "platform/TextConvert.h"

namespace model {
namespace {

std::string U8(std::u16string_view text) { return platform::Utf16ToUtf8(text); }

// Kinds 0 to 4 have names; 5 and 6 lie past the last one and must give an empty string, not a read
// beyond the names. The row order in the array ties each name to its numeric kind, so renumbering
// a kind fails here.
TEST(BlockStructureNames, NamesAndNormalisedNames) {
  const std::u16string names[] = {u"body", u"chapter", u"title page", u"page break", u"scene break", u"", u""};
  for (uint8_t kind = 0; kind < 7; ++kind) EXPECT_EQ(StructureKindName(kind), names[kind]) << int(kind);
  EXPECT_EQ(NormalizeStructureName(u"Scene-Break"), u"scenebreak");
  EXPECT_EQ(NormalizeStructureName(u"scene break"), u"scenebreak");
  // Normalising lowers the case and drops blanks, hyphens and underscores wherever they stand, the
  // no-break space included. TrimBlankText takes blanks off the ends only, so the space inside "x
  // y" stays.
  EXPECT_EQ(NormalizeStructureName(u" Title_\u00A0PAGE\t"), u"titlepage");
  EXPECT_EQ(TrimBlankText(u"\u00A0\t x y \r\n"), u"x y");
}

// Writes each label with StructureLabel and reads it back with ParseStructureLabel, so a change to
// one needs the matching change to the other. In the last row the note itself holds "; note: ":
// the label has to be split at the first separator, which leaves "a; note: b" whole, while a split
// at the last would leave just "b".
TEST(BlockStructureNames, LabelsRoundTrip) {
  struct Case {
    uint8_t kind;
    std::u16string note;
    bool numbered;
    std::u16string label;
  };
  const Case cases[] = {
      {kStructureBody, u"", true, u""},
      {kStructureBody, u"check this", true, u"note: check this"},
      {kStructureChapter, u"", false, u"unnumbered chapter"},
      {kStructureChapter, u"x", true, u"chapter; note: x"},
      {kStructureSceneBreak, u"check pacing", true, u"scene break; note: check pacing"},
      {kStructureTitlePage, u"", true, u"title page"},
      {kStructurePageBreak, u"a; note: b", true, u"page break; note: a; note: b"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(StructureLabel(c.kind, c.note, c.numbered), c.label);
    // A body without a note has no label at all, so there is nothing to read back.
    if (c.label.empty()) continue;
    // The kind and the note start at values no row expects, so a parser that leaves them unwritten
    // fails. The flag starts false, and each label read back here but "unnumbered chapter" must
    // turn it true.
    uint8_t kind = 99;
    std::u16string note = u"old";
    bool numbered = false;
    ParseStructureLabel(c.label, &kind, &note, &numbered);
    EXPECT_EQ(kind, c.kind) << U8(c.label);
    EXPECT_EQ(note, c.note) << U8(c.label);
    EXPECT_EQ(numbered, c.numbered) << U8(c.label);
  }
}

// Labels that StructureLabel would not write itself. An unknown name such as "Prologue" becomes a
// chapter and survives as its note, while "split" is known and gives a plain body. "note:x" lacks
// the blank after the colon, so it counts as an unknown name, not as a note. With nothing before
// "; note: " the block is a body.
TEST(BlockStructureNames, ParsesForeignLabels) {
  struct Case {
    std::u16string label;
    uint8_t kind;
    std::u16string note;
  };
  const Case cases[] = {
      {u"Page Break; note: keep", kStructurePageBreak, u"keep"},
      {u"  SCENE BREAK ", kStructureSceneBreak, u""},
      {u"Prologue", kStructureChapter, u"Prologue"},
      {u"split", kStructureBody, u""},
      {u"note:x", kStructureChapter, u"note:x"},
      {u"; note: orphan", kStructureBody, u"orphan"},
  };
  for (const auto& c : cases) {
    uint8_t kind = 99;
    std::u16string note;
    ParseStructureLabel(c.label, &kind, &note, nullptr);
    EXPECT_EQ(kind, c.kind) << U8(c.label);
    EXPECT_EQ(note, c.note) << U8(c.label);
  }
  ParseStructureLabel(u"chapter", nullptr, nullptr, nullptr);  // every out argument may be absent
}

// The marker's name is tried together with the text and the break flag: "page" on a break marker
// is a scene break when the text is empty but a body when there is text. With no marker name, "
// --- " gives a page break and "* * *" a scene break. The label is kept just for the unknown
// names, Interlude and Epilogue, whose wording the kind alone would lose.
TEST(BlockStructureNames, LegacyMarkers) {
  struct Case {
    std::u16string marker, text;
    // Not a plain yes or no: for a block with neither marker nor text, 1 gives a chapter and 2 a
    // body.
    int blankMeansChapter;
    bool breakMarker;
    uint8_t kind;
    bool keepLabel;
  };
  const Case cases[] = {
      {u" Title Page", u"x", 0, false, kStructureTitlePage, false},
      {u"chapter page", u"x", 0, false, kStructureChapter, false},
      {u"pgbreak", u"x", 0, false, kStructurePageBreak, false},
      {u"", u" --- ", 0, true, kStructurePageBreak, false},
      {u"Scene", u"Words", 0, false, kStructureSceneBreak, false},
      {u"", u"* * *", 0, true, kStructureSceneBreak, false},
      {u"Interlude", u"", 0, true, kStructureSceneBreak, true},
      {u"page", u"", 0, true, kStructureSceneBreak, false},
      {u"page", u"Text", 0, true, kStructureBody, false},
      {u"split", u"Text", 1, false, kStructureBody, false},
      {u"Epilogue", u"Text", 0, false, kStructureChapter, true},
      {u"", u"", 1, false, kStructureChapter, false},
      {u"", u"", 2, false, kStructureBody, false},
  };
  for (const auto& c : cases) {
    // Starts as the opposite of the expected value, so the call has to write it in every row.
    bool keep = !c.keepLabel;
    EXPECT_EQ(ClassifyLegacyMarker(c.marker, c.text, c.blankMeansChapter, c.breakMarker, &keep), c.kind)
        << U8(c.marker) << "/" << U8(c.text);
    EXPECT_EQ(keep, c.keepLabel) << U8(c.marker) << "/" << U8(c.text);
  }

  // The list form classifies in order, one result for each marker. "Coda" is an unknown name with
  // text, so it becomes a chapter like "Epilogue" above, and it alone has 1 in its last field.
  const auto result = ClassifyLegacyMarkers(
      {{u"Page", false, 0, u"Text"}, {u"chapter page", false, 0, u"One"}, {u"Coda", false, 0, u"x"}}, true);
  EXPECT_EQ(result.markers, (std::vector<LegacyMarker>{{kStructureBody, 1, 0}, {kStructureChapter, 1, 0},
                                                       {kStructureChapter, 0, 1}}));
  EXPECT_EQ(result.carriedFlag, 2);
  EXPECT_EQ(ClassifyLegacyMarkers({}, false).carriedFlag, 0);
}

// A scene break without a mark shows as a blank gap; with a mark it shows the mark's text, or an
// ornament with the text left empty. Text that is blank or only a break sign, such as " --- ",
// does not count as content. A blank body leaves a gap, but a blank chapter does not.
TEST(BlockStructureNames, OutputLooks) {
  struct Case {
    uint8_t kind;
    std::u16string text, mark;
    bool ornament;
    BlockStructureLook look;
  };
  // Looks as pageBreak, sceneMark, markText, markIsOrnament, blankGap, hasContent.
  const Case cases[] = {
      {kStructureSceneBreak, u"", u"", false, {false, false, u"", false, true, false}},
      {kStructureSceneBreak, u"", u"* * *", false, {false, true, u"* * *", false, false, false}},
      {kStructureSceneBreak, u"Later", u"* * *", true, {false, true, u"", true, false, true}},
      {kStructurePageBreak, u" --- ", u"", false, {true, false, u"", false, false, false}},
      {kStructurePageBreak, u"Part two", u"", false, {true, false, u"", false, false, true}},
      {kStructureChapter, u"  ", u"", false, {false, false, u"", false, false, false}},
      {kStructureChapter, u"# One", u"", false, {false, false, u"", false, false, true}},
      {kStructureBody, u"\u00A0\n", u"", false, {false, false, u"", false, true, false}},
      {kStructureTitlePage, u"Title", u"", false, {false, false, u"", false, false, true}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DescribeBlockStructure(c.kind, c.text, c.mark, c.ornament), c.look) << int(c.kind) << U8(c.text);
  }
}

}  // namespace
}  // namespace model
