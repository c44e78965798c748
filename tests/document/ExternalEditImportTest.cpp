// Tests: reading an edited exchange file against the document and
// committing reviewed target rows as one undo step.
#include "document/ExternalEditImport.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "DocumentTestSupport.h"
#include "exchange/ExchangeFile.h"
#include "exchange/ExchangeMarker.h"
#include "exchange/TextForms.h"
#include "platform/TextConvert.h"
#include "tests/support/HostilePictures.h"
#include "tests/support/Photographs.h"
#include "tests/support/TempFolder.h"

namespace fs = std::filesystem;
using docsupport::LiveTexts;
using docsupport::TestDoc;
using exchange::ExchangeTargetRow;

namespace {

// A row that names a block and sets none of the change flags, so it keeps the block as it is. Its
// place in the list gives the block's place in the book.
ExchangeTargetRow Existing(uint32_t id) {
  ExchangeTargetRow row;
  row.blockId = id;
  return row;
}

// New rows set the style and label flags, so a test can fill in row.label afterwards and have it
// applied.
ExchangeTargetRow NewText(std::u16string text) {
  ExchangeTargetRow row;
  row.isNew = true;
  row.hasStyle = true;
  row.hasLabel = true;
  row.text = std::move(text);
  return row;
}

// The row keeps its Markdown form as text beside the path, because a commit falls back on that
// text when the picture is not found.
ExchangeTargetRow NewPicture(std::u16string path) {
  // The text is built from `path` before the path is moved into the row below.
  ExchangeTargetRow row = NewText(u"![](" + path + u")");
  row.exchangeType = exchange::kExchangeImage;
  row.imagePath = std::move(path);
  return row;
}

std::vector<uint32_t> Ids(const BookData& book) {
  std::vector<uint32_t> ids;
  for (const auto& block : book.blocks) ids.push_back(block.id);
  return ids;
}

// A document of four text blocks and the arguments for committing target rows to it. missing_ and
// changed_ receive the results of the last commit, the number of pictures not found and whether
// the document had changed.
class CommitReviewedImport : public ::testing::Test {
 protected:
  CommitReviewedImport() : t_({u"One.", u"Two.", u"Three.", u"Four."}) {}

  // Commits `targets` against the document as it is; the picture "here.png"
  // is found, every other path is missing.
  bool Commit(const std::vector<ExchangeTargetRow>& targets) {
    // The number that ties a commit to an export record; the reorder test stores a record under
    // the same 77.
    parsed_.exportId = 77;
    // The fingerprint is taken from the document at this moment, so commits made through this
    // helper are not refused as outdated. The test for a changed document calls the function
    // itself with an older fingerprint.
    return document::CommitExchangeImport(t_.doc, 
        parsed_, targets, document::ContentFingerprint(t_.doc),
        [this](std::u16string_view path) {
          formats::GatedPicture found;
          // A result without a picture tells the commit that the path could not be loaded.
          if (path != u"here.png") return found;
          found.picture = std::make_shared<formats::PoolPicture>();
          found.picture->bytes = png_;
          found.picture->width = 3;
          found.picture->height = 2;
          return found;
        },
        missing_, changed_);
  }
  // Names the whole book in its present order. A block that the targets leave out is removed, so
  // tests that are about something else start from this complete list.
  std::vector<ExchangeTargetRow> Unchanged() const {
    std::vector<ExchangeTargetRow> rows;
    for (uint32_t id : Ids(t_.doc.book)) rows.push_back(Existing(id));
    return rows;
  }

  TestDoc t_;
  exchange::ParsedExchangeFile parsed_;
  std::vector<uint8_t> png_ = docsupport::SolidPng(3, 2);
  uint32_t missing_ = 0;
  bool changed_ = false;
};

// A commit compares the rows with the book before it does anything. Where nothing differs it
// returns false with changed_ still false, records no step and leaves the document unmodified.
TEST_F(CommitReviewedImport, RowsThatRepeatTheBookCommitNothing) {
  std::vector<ExchangeTargetRow> rows = Unchanged();
  rows[1].hasStyle = true;  // the block's own style and label count as unchanged
  rows[2].hasLabel = true;
  const auto before = docsupport::Fingerprint(t_.doc.book);
  EXPECT_FALSE(Commit(rows));
  EXPECT_FALSE(changed_);
  EXPECT_TRUE(t_.doc.UndoSteps().empty());
  EXPECT_FALSE(t_.doc.IsModified());
  EXPECT_EQ(docsupport::Fingerprint(t_.doc.book), before);

  // An empty book with no target rows is unchanged too, so no step is recorded.
  TestDoc empty;
  EXPECT_FALSE(document::CommitExchangeImport(empty.doc, parsed_, {}, document::ContentFingerprint(empty.doc), {}, missing_, changed_));
  EXPECT_TRUE(empty.doc.UndoSteps().empty());
}

TEST_F(CommitReviewedImport, ReorderIsOneStepThatUndoRestoresExactly) {
  // Its id matches the 77 in parsed_, so the commit marks this record as imported.
  t_.doc.exportRecords.push_back({77, u"2026-12-14 06:00", false, {}, {}});
  const auto before = docsupport::Fingerprint(t_.doc.book);
  const auto ids = Ids(t_.doc.book);
  // The order 3, 0, 2, 1 moves three blocks and leaves the one at index 2 in place, giving
  // "Four.", "One.", "Three.", "Two.".
  ASSERT_TRUE(Commit({Existing(ids[3]), Existing(ids[0]), Existing(ids[2]), Existing(ids[1])}));
  EXPECT_EQ(LiveTexts(t_.doc.book), (std::vector<std::u16string>{u"Four.", u"One.", u"Three.", u"Two."}));
  EXPECT_EQ(t_.doc.UndoSteps().size(), 1u);
  EXPECT_TRUE(t_.doc.IsModified());
  EXPECT_EQ(t_.view.hints.back(), docsupport::Hint(HintRebuildAll, 0));
  EXPECT_TRUE(t_.doc.exportRecords[0].imported);

  ASSERT_TRUE(t_.doc.Undo());
  EXPECT_EQ(docsupport::Fingerprint(t_.doc.book), before);
  EXPECT_TRUE(t_.doc.exportRecords[0].imported) << "the imported mark stays outside the undo step";
  ASSERT_TRUE(t_.doc.Redo());
  EXPECT_EQ(Ids(t_.doc.book), (std::vector<uint32_t>{ids[3], ids[0], ids[2], ids[1]}));
}

// One commit carries four kinds of row: an edit that becomes the live text, a conflict kept as a
// second version, style and label for a picture, and a style out of range.
TEST_F(CommitReviewedImport, EditedConflictStyleAndLabelRows) {
  // A picture block without versions, so the text its row brings below has nowhere to go.
  t_.Block(2).kind = kBlockPicture;
  t_.Block(2).versions.clear();
  // Noted before the commit, because the first version added takes this id and moves the counter
  // on.
  const uint32_t nextVersion = t_.doc.nextVersionId;
  std::vector<ExchangeTargetRow> rows = Unchanged();
  rows[0].textChanged = true;  // Edited
  rows[0].text = u"One, edited.";
  rows[1].textChanged = true;  // Conflict
  // The text is still stored as a new version, but the block's live text stays the one in the
  // book.
  rows[1].makeLive = false;
  rows[1].text = u"Two, theirs.";
  rows[2].textChanged = true;  // text for a picture: ignored, style and label still apply
  rows[2].text = u"ignored";
  rows[2].hasStyle = true;
  rows[2].style = 2;
  rows[2].hasLabel = true;
  // One label carries both the structure and the note: this one sets kStructureSceneBreak and the
  // note "look".
  rows[2].label = u"scene break; note: look";
  rows[3].hasStyle = true;
  rows[3].style = 9;  // out of range reads as a paragraph
  // The block starts as a heading, so that falling back to a paragraph can be seen. Setting it
  // after the rows are built does no harm, since an existing row holds just the id and no style of
  // its own.
  t_.Block(3).paragraphStyle = kStyleHeading;
  ASSERT_TRUE(Commit(rows));
  const auto& blocks = t_.doc.book.blocks;
  ASSERT_EQ(blocks[0].versions.size(), 2u);
  // The edit is added behind the old text, which stays as version 0, and both the live and the
  // edited index move to the new version 1.
  EXPECT_EQ(blocks[0].liveIndex, 1u);
  EXPECT_EQ(blocks[0].editIndex, 1u);
  EXPECT_EQ(blocks[0].versions[1].id, nextVersion);
  // The count belongs to the new text: "One, edited." has two words.
  EXPECT_EQ(blocks[0].versions[1].wordCount, 2u);
  ASSERT_EQ(blocks[1].versions.size(), 2u);
  EXPECT_EQ(blocks[1].liveIndex, 0u) << "a conflict keeps the live text";
  EXPECT_EQ(blocks[1].versions[1].text.str(), u"Two, theirs.");
  EXPECT_TRUE(blocks[2].versions.empty());
  EXPECT_EQ(blocks[2].paragraphStyle, 2);
  EXPECT_EQ(blocks[2].structure, kStructureSceneBreak);
  EXPECT_EQ(blocks[2].note, u"look");
  EXPECT_EQ(blocks[3].paragraphStyle, kStyleParagraph);
}

TEST_F(CommitReviewedImport, UnknownAndRepeatedIdsAreSkippedAndUnnamedBlocksGo) {
  const auto ids = Ids(t_.doc.book);
  // Traced row by row: ids[1] is kept, 9999 names no block, the second ids[1] is a repeat and is
  // skipped, ids[0] is kept. The rows name neither ids[2] nor ids[3], so these two are removed.
  ASSERT_TRUE(Commit({Existing(ids[1]), Existing(9999), Existing(ids[1]), Existing(ids[0])}));
  EXPECT_EQ(Ids(t_.doc.book), (std::vector<uint32_t>{ids[1], ids[0]}));
}

// Removing the last block does not leave the book empty: one empty text block takes the place of
// the old ones and is selected. Undo brings back the four blocks.
TEST_F(CommitReviewedImport, RemovingEveryBlockLeavesOneEmptyTextBlock) {
  ASSERT_TRUE(Commit({}));
  ASSERT_EQ(t_.doc.book.blocks.size(), 1u);
  EXPECT_EQ(LiveTexts(t_.doc.book), std::vector<std::u16string>{u""});
  EXPECT_EQ(t_.doc.book.selectedBlockId, t_.doc.book.blocks[0].id);
  ASSERT_TRUE(t_.doc.Undo());
  EXPECT_EQ(t_.doc.book.blocks.size(), 4u);
}

TEST_F(CommitReviewedImport, SelectionRule) {
  // These ids come from the fixture's document but are used on the new document of each case. That
  // works because documents made from the same texts get the same ids.
  const auto ids = Ids(t_.doc.book);
  struct Case {
    const char* name;
    uint32_t selected;
    std::vector<uint32_t> kept;
    uint32_t expected;
  };
  // The second case in numbers: the deleted block stood at index 1, and after the commit index 1
  // holds ids[2]. In the third, index 3 lies beyond a book of two blocks, so the last one, ids[1],
  // is selected.
  const Case cases[] = {
      {"kept block stays selected", ids[2], {ids[2], ids[0]}, ids[2]},
      {"deleted block: the one now at its place", ids[1], {ids[0], ids[2], ids[3]}, ids[2]},
      {"book got shorter: the last block", ids[3], {ids[0], ids[1]}, ids[1]},
      {"no selection: the first block", 0, {ids[3], ids[0]}, ids[3]},
      {"unknown selection: the first block", 4242, {ids[3], ids[0]}, ids[3]},
  };
  for (const Case& c : cases) {
    TestDoc t({u"One.", u"Two.", u"Three.", u"Four."});
    t.doc.book.selectedBlockId = c.selected;
    std::vector<ExchangeTargetRow> rows;
    for (uint32_t id : c.kept) rows.push_back(Existing(id));
    uint32_t missing = 0;
    bool changed = false;
    // No picture lookup is passed, since these rows bring in no new pictures.
    ASSERT_TRUE(document::CommitExchangeImport(t.doc, parsed_, rows, document::ContentFingerprint(t.doc), {}, missing, changed)) << c.name;
    EXPECT_EQ(t.doc.book.selectedBlockId, c.expected) << c.name;
  }
}

// The targets are a kept block, a picture that is found, one that is not, and a note. The three
// old blocks that are not named go, so the book has four blocks again.
TEST_F(CommitReviewedImport, PicturesFoundAndMissing) {
  const auto ids = Ids(t_.doc.book);
  ExchangeTargetRow notes = NewText(u"A note.");
  notes.exchangeType = exchange::kExchangeNotes;
  notes.label = u"chapter";
  ExchangeTargetRow found = NewPicture(u"here.png");
  // A label on a new picture sets its structure as it would for text.
  found.label = u"page break";
  ASSERT_TRUE(Commit({Existing(ids[0]), found, NewPicture(u"gone.png"), notes}));
  EXPECT_EQ(missing_, 1u);
  const auto& blocks = t_.doc.book.blocks;
  ASSERT_EQ(blocks.size(), 4u);
  EXPECT_TRUE(blocks[1].IsPicture());
  EXPECT_EQ(blocks[1].structure, kStructurePageBreak);
  ASSERT_NE(blocks[1].picture.pictureId, 0u);
  // The block holds just the id of the picture; the bytes lie in the document's own pool under
  // that id, unchanged. The thumbnail is made by the commit, as the row brings none.
  EXPECT_EQ(t_.doc.pictures.at(blocks[1].picture.pictureId).bytes, png_);
  EXPECT_FALSE(blocks[1].picture.thumbnail.empty());
  // A picture that could not be loaded comes in as a text block with its Markdown, so the
  // reference is not lost.
  EXPECT_EQ(blocks[2].kind, kBlockText);
  EXPECT_EQ(blocks[2].versions.at(0).text.str(), u"![](gone.png)");
  EXPECT_EQ(blocks[3].kind, kBlockNotes);
  EXPECT_EQ(blocks[3].structure, kStructureBody) << "notes blocks are always body";
  EXPECT_EQ(blocks[3].note, u"");
}

TEST_F(CommitReviewedImport, ChangedDocumentRefusesTheCommit) {
  // Taken before the text is changed, as it would be for a review that is still open while the
  // document is edited.
  const uint64_t fingerprint = document::ContentFingerprint(t_.doc);
  t_.Block(1).versions[0].SetText(u"Changed meanwhile.");
  std::vector<ExchangeTargetRow> rows = Unchanged();
  // One block fewer gives the commit something to do. Otherwise it would return false for lack of
  // changes, and the refusal could not be told apart.
  rows.pop_back();
  EXPECT_FALSE(document::CommitExchangeImport(t_.doc, parsed_, rows, fingerprint, {}, missing_, changed_));
  // This flag separates the two reasons for a false result: here the document has changed, while
  // rows that repeat the book leave it false.
  EXPECT_TRUE(changed_);
  EXPECT_EQ(t_.doc.book.blocks.size(), 4u);
  EXPECT_TRUE(t_.doc.UndoSteps().empty());
}

// A commit relies on the fingerprint to notice changes made since the review was read, so a field
// missing from it would let an outdated commit through. Add a row here when the fingerprint covers
// a new field.
TEST(ContentFingerprint, EveryCoveredFieldChangesIt) {
  using Change = void (*)(BookBlock&);
  const Change changes[] = {
      [](BookBlock& b) { b.kind = kBlockLore; },
      [](BookBlock& b) { b.paragraphStyle = 2; },
      [](BookBlock& b) { b.note = u"n"; },
      [](BookBlock& b) { b.liveIndex = 1; },
      [](BookBlock& b) { b.versions[0].id += 100; },
      [](BookBlock& b) { b.versions[0].SetText(u"Other."); },
      [](BookBlock& b) { b.versions[0].grade = 1; },
      [](BookBlock& b) { b.versions[0].colour = 0xFF; },
      [](BookBlock& b) { b.picture.pictureId = 5; },
      [](BookBlock& b) { b.picture.editSteps.push_back(docsupport::Crop(0, 0, 1, 1)); },
  };
  TestDoc base({u"One."});
  const uint64_t original = document::ContentFingerprint(base.doc);
  for (size_t i = 0; i < std::size(changes); ++i) {
    // A new document for each change, so that one change cannot hide behind another. Equal texts
    // give equal ids, which leaves the change as the sole difference from `base`.
    TestDoc t({u"One."});
    changes[i](t.Block(0));
    EXPECT_NE(document::ContentFingerprint(t.doc), original) << "change " << i;
  }
  TestDoc same({u"One."});
  // This also shows that two separate documents with the same content have the same fingerprint.
  same.Block(0).structure = kStructureChapter;  // not covered
  EXPECT_EQ(document::ContentFingerprint(same.doc), original);
}

// The whole command below the windows: export, edit the file, read it back,
// commit, and undo.
class ReadExternalEdits : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = testing_support::MakeTempFolder("external-edit-import");
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    // A fixed id that matches the default in Export, so a file counts as this document's own
    // unless a test passes another id.
    t_.doc.documentId = 0xABCDEF;
  }
  void TearDown() override { fs::remove_all(folder_); }

  // Writes the exchange file of the book with `edit` applied to its text,
  // keeping the export record in the document.
  fs::path Export(const std::function<void(std::u16string&)>& edit, uint64_t docId = 0xABCDEF) {
    exchange::ExchangeHeader header;
    header.docId = docId;
    // The reader finds the export record by this number, so the header and the stored record have
    // to share it.
    header.exportId = 4242;
    std::u16string text;
    exchange::ExportRecord record;
    std::u16string error;
    // An expectation rather than an assertion, because GoogleTest's ASSERT macros return without a
    // value and cannot be used in a function that returns a path.
    EXPECT_TRUE(exchange::ExchangeFileWriter(exchange::BuildExchangeItems(t_.doc.book), header, text, record, error));
    record.stamp = u"2026-12-14 06:30";
    t_.doc.exportRecords.push_back(record);
    // The edit comes after the record is made, as outside edits do, so the record still describes
    // the text as it was exported.
    edit(text);
    const fs::path path = folder_ / "book_exchange.md";
    // The unnamed stream closes at the end of the statement, so the file is complete on disk when
    // its path is returned.
    std::ofstream(path, std::ios::binary) << platform::Utf16ToUtf8(text);
    return path;
  }
  // Replaces the first occurrence. A text that is not found fails the test here; otherwise the
  // file would stay unedited and a later check might pass for the wrong reason.
  static void Replace(std::u16string& text, std::u16string_view from, std::u16string_view to) {
    const size_t at = text.find(from);
    ASSERT_NE(at, std::u16string::npos);
    text.replace(at, from.size(), to);
  }

  // The second block has curly quotation marks for the tests in which nothing but the marks
  // differ.
  TestDoc t_{{u"The cat sat.", u"A \u201Cquoted\u201D line.", u"Last one."}};
  fs::path folder_;
};

// Follows one file through reading, commit, Undo and a second reading.
TEST_F(ReadExternalEdits, EditsCommitAsOneUndoStep) {
  const fs::path file = Export([](std::u16string& text) {
    Replace(text, u"The cat sat.", u"The dog sat.");
    Replace(text, u"A \u201Cquoted\u201D line.", u"A \"quoted\" line.");  // quotes only: no change
  });
  const auto before = docsupport::Fingerprint(t_.doc.book);
  auto reading = document::ReadExternalEdits(t_.doc, file);
  ASSERT_TRUE(reading.review) << platform::Utf16ToUtf8(reading.message.text);
  // Two blocks differ in the file, but straight marks in place of curly ones do not count, so the
  // plan has a single row.
  ASSERT_EQ(reading.review->plan.rows.size(), 1u);
  EXPECT_EQ(reading.review->plan.rows[0].kind, exchange::kRowEdited);
  EXPECT_EQ(docsupport::Fingerprint(t_.doc.book), before) << "reading changes nothing";

  // The targets are those that the reading prepared, passed on as they are, as if the user had
  // accepted the review without changing it.
  const auto message = document::CommitExternalEdits(t_.doc, *reading.review, reading.review->preview.targets);
  EXPECT_EQ(message.text, u"The external edits have been imported. One Undo reverses all of them.");
  EXPECT_EQ(LiveTexts(t_.doc.book)[0], u"The dog sat.");
  EXPECT_TRUE(t_.doc.exportRecords.back().imported);
  ASSERT_TRUE(t_.doc.Undo());
  EXPECT_EQ(docsupport::Fingerprint(t_.doc.book), before);

  // The same file again: the review opens with every change unticked.
  const auto again = document::ReadExternalEdits(t_.doc, file);
  ASSERT_TRUE(again.review);
  EXPECT_TRUE(again.review->plan.alreadyImported) << "the imported mark survives the Undo";
  // The time comes from the record in the document: Export sets the stamp after the text of the
  // file has been written.
  EXPECT_EQ(again.review->plan.exportedWhen, u"2026-12-14 06:30");
  EXPECT_FALSE(again.review->plan.rows[0].ticked);
}

// A double quotation made a single one outside is no edit: the book's style
// sets the kind of each mark by its depth, so the block keeps its text.
TEST_F(ReadExternalEdits, AMarkChangedInKindIsNoEdit) {
  // Both marks of the pair change from double to single, with the words between them left alone.
  // The reading then finds no difference and ends with a message instead of a review.
  const fs::path file = Export([](std::u16string& text) {
    Replace(text, u"A \u201Cquoted\u201D line.", u"A \u2018quoted\u2019 line.");
  });
  auto reading = document::ReadExternalEdits(t_.doc, file);
  EXPECT_FALSE(reading.review);
  EXPECT_EQ(reading.message.text, u"Nothing to import: all 3 block(s) in that file match the document.");
  EXPECT_EQ(LiveTexts(t_.doc.book)[1], u"A \u201Cquoted\u201D line.");
}

// Three files are refused with a warning. The fourth is a good file without edits, which gets an
// information message, and none of the four opens a review.
TEST_F(ReadExternalEdits, RefusedFilesChangeNothing) {
  struct Case {
    const char* name;
    std::function<void(std::u16string&)> edit;
    uint64_t docId;
    std::u16string expected;
    document::MessageIcon icon;
  };
  // The message prints document ids as 16 hexadecimal digits, so 0x1234 reads 0000000000001234. A
  // header with the id 0 has a message of its own.
  const Case cases[] = {
      {"another document", [](std::u16string&) {}, 0x1234,
       u"This file was exported from a different document, so its block numbers mean nothing here. Nothing has "
       u"been changed.\n\nThe source document ID: 0000000000001234; this document ID is 0000000000abcdef.",
       document::MessageIcon::kWarning},
      {"no document id", [](std::u16string&) {}, 0,
       u"This file does not say which document it was exported from, so its block numbers cannot be trusted to mean "
       u"anything here. Nothing has been changed.",
       document::MessageIcon::kWarning},
      {"unreadable", [](std::u16string& text) { Replace(text, u"<!-- quillfern:end -->", u""); }, 0xABCDEF,
       u"This file could not be read as an Quillfern external-edit file.\n\nThis file ends without its end marker, "
       u"so it looks cut off. If it really is complete, add a line reading the end marker at the end and try "
       u"again.\n\nNothing has been changed. Fixing that one line in a text editor is usually enough.",
       document::MessageIcon::kWarning},
      {"nothing differs", [](std::u16string&) {}, 0xABCDEF,
       u"Nothing to import: all 3 block(s) in that file match the document.", document::MessageIcon::kInformation},
  };
  for (const Case& c : cases) {
    // Export writes to the same path for each case, replacing the file of the case before.
    const auto reading = document::ReadExternalEdits(t_.doc, Export(c.edit, c.docId));
    EXPECT_FALSE(reading.review) << c.name;
    EXPECT_EQ(reading.message.text, c.expected) << c.name;
    EXPECT_EQ(reading.message.icon, c.icon) << c.name;
  }
}

// A path that names no file, or a file larger than an import of external
// edits takes on, is refused before anything is read or planned; so is a
// file of more blocks than the review holds.
TEST_F(ReadExternalEdits, FilesTooLargeOrNoFilesAreRefused) {
  const fs::path large = folder_ / "large.md";
  std::ofstream(large, std::ios::binary) << "<!-- quillfern:document format=1 -->";
  // One byte over the limit: 16 * 1,048,576 + 1 = 16,777,217 bytes.
  fs::resize_file(large, (uint64_t{16} << 20) + 1);
  // A folder exists under its path but cannot be read as a file, so it gets the same message as a
  // path that names nothing.
  fs::create_directories(folder_ / "folder.md");
  const fs::path many = Export([](std::u16string& text) {
    std::u16string blocks;
    // With the book's own 3 blocks the file holds 150,003, just over the limit of 150,000. At 43
    // characters for each new block it comes to about 6.5 million bytes, well below the size
    // limit, so it is the number of blocks that refuses it.
    for (int i = 0; i < 150'000; ++i) blocks += u"<!-- quillfern:block new -->\nA new block.\n\n";
    Replace(text, u"<!-- quillfern:end -->", blocks + u"<!-- quillfern:end -->");
  });
  const struct {
    fs::path file;
    std::u16string message;
  } cases[] = {
      {folder_ / "absent.md", u"Could not open that file."},
      {folder_ / "folder.md", u"Could not open that file."},
      {large, u"Could not open that file: it is larger than the 16 MiB that an external-edit file may hold."},
      {many, u"This file holds more than 150000 blocks, more than an import of external edits takes on. Nothing has "
             u"been changed."},
  };
  for (const auto& c : cases) {
    const auto reading = document::ReadExternalEdits(t_.doc, c.file);
    EXPECT_FALSE(reading.review) << c.file;
    EXPECT_EQ(reading.message.text, c.message) << c.file;
    EXPECT_EQ(reading.message.icon, document::MessageIcon::kWarning) << c.file;
  }
}

TEST_F(ReadExternalEdits, PicturesNextToTheFileAndMissingOnes) {
  std::ofstream(folder_ / "here.png", std::ios::binary)
      .write(reinterpret_cast<const char*>(docsupport::SolidPng(3, 2).data()), docsupport::SolidPng(3, 2).size());
  // The new blocks go in before the end marker and so follow the three of the book, at indexes 3
  // and 4.
  const fs::path file = Export([](std::u16string& text) {
    Replace(text, u"<!-- quillfern:end -->",
            u"<!-- quillfern:block new -->\n![a](here.png)\n\n<!-- quillfern:block new -->\n![b](../gone.png)\n\n"
            u"<!-- quillfern:end -->");
  });
  auto reading = document::ReadExternalEdits(t_.doc, file);
  ASSERT_TRUE(reading.review);
  // Missing pictures are known once the file is read, before the commit, and are listed with the
  // path as the file writes it.
  EXPECT_EQ(reading.review->pictures.missing, std::vector<std::u16string>{u"../gone.png"});
  const auto message = document::CommitExternalEdits(t_.doc, *reading.review, reading.review->preview.targets);
  EXPECT_EQ(message.text,
            u"The external edits have been imported. One Undo reverses all of them.\n\n1 picture(s) could not be "
            u"loaded and were kept as their Markdown text:\n../gone.png (not found next to the file)");
  // Three old blocks and two new ones; the picture that was not found still gets its block, as
  // text.
  ASSERT_EQ(t_.doc.book.blocks.size(), 5u);
  EXPECT_TRUE(t_.doc.book.blocks[3].IsPicture());
  EXPECT_EQ(LiveTexts(t_.doc.book)[4], u"![b](../gone.png)");
}

// The file's pictures come in through the picture gate, as an import's do:
// a photograph is found and written as PNG, a ".png" file keeps its bytes
// with its notes, and a picture that is damaged or declares what it does
// not hold is missing for that reason.
TEST_F(ReadExternalEdits, PicturesComeInThroughThePictureGate) {
  testsupport::PhotographShape shape;
  shape.width = 64;
  shape.height = 48;
  // The GIF declares 10000 by 10000 pixels but holds none of them.
  const std::vector<uint8_t> photo = testsupport::PhotographJpeg(shape), empty = testsupport::GifWithoutPixels(10000, 10000);
  // The length is given because the text has a null byte in the middle, which would end a plain
  // literal after "Note": 4 letters, the null and 1 letter make 6.
  const std::vector<uint8_t> noted = testsupport::PngWithChunk(docsupport::SolidPng(3, 2), "tEXt", std::string("Note\0a", 6));
  const auto write = [this](const std::string& name, const std::vector<uint8_t>& bytes) {
    std::ofstream(folder_ / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  };
  write("photo.jpg", photo);
  write("empty.gif", empty);
  write("noted.png", noted);
  std::u16string blocks;
  // Filled in the order in which the blocks are written below, because the whole list is later
  // compared with the one from the reading, order included.
  std::vector<std::u16string> missing = {u"empty.gif"};
  for (const auto& [name, svg] : testsupport::DamagedSvgs()) {
    write(name, std::vector<uint8_t>(svg.begin(), svg.end()));
    missing.push_back(platform::Utf8ToUtf16(name));
  }
  std::vector<std::u16string> named = {u"photo.jpg", u"noted.png"};
  named.insert(named.end(), missing.begin(), missing.end());
  for (const auto& name : named) blocks += u"<!-- quillfern:block new -->\n![](" + name + u")\n\n";
  const fs::path file = Export([&blocks](std::u16string& text) {
    Replace(text, u"<!-- quillfern:end -->", blocks + u"<!-- quillfern:end -->");
  });
  const auto reading = document::ReadExternalEdits(t_.doc, file);
  ASSERT_TRUE(reading.review) << platform::Utf16ToUtf8(reading.message.text);
  const auto& pictures = reading.review->pictures;
  ASSERT_EQ(pictures.found.count(u"photo.jpg"), 1u);
  EXPECT_EQ(pictures.found.at(u"photo.jpg").width, 64);
  // The photograph went in as JPEG and is held as PNG, while the PNG file below has to keep its
  // bytes exactly, with its text chunk.
  EXPECT_EQ(platform::SniffImageFormat(pictures.found.at(u"photo.jpg").bytes), platform::ImageFormat::Png);
  ASSERT_EQ(pictures.found.count(u"noted.png"), 1u);
  EXPECT_EQ(pictures.found.at(u"noted.png").bytes, noted);
  EXPECT_EQ(pictures.missing, missing);
  EXPECT_TRUE(pictures.reasons.at(u"empty.gif").starts_with(u"damaged (damaged GIF data: "));
  // Starts at 1 because entry 0 is the GIF, whose reason was checked above; the rest are the
  // damaged SVG files.
  for (size_t i = 1; i < missing.size(); ++i) {
    const std::u16string& reason = pictures.reasons.at(missing[i]);
    EXPECT_TRUE(reason.starts_with(u"damaged (damaged SVG data: ")) << platform::Utf16ToUtf8(reason);
    // The message gives each picture one line with its reason in brackets, so a line break within
    // a reason would split the list.
    EXPECT_EQ(reason.find(u'\n'), std::u16string::npos) << platform::Utf16ToUtf8(reason);
  }
  // The pictures were next to the file: the message says why each did not come in.
  const auto message = document::CommitExternalEdits(t_.doc, *reading.review, reading.review->preview.targets);
  // The list keeps the order of the file, so the GIF comes first. The check stops inside its
  // reason and leaves the rest of the wording open.
  EXPECT_TRUE(message.text.starts_with(u"The external edits have been imported. One Undo reverses all of them.\n\n" +
                                       platform::Utf8ToUtf16(std::to_string(missing.size())) +
                                       u" picture(s) could not be loaded and were kept as their Markdown text:\n"
                                       u"empty.gif (damaged (damaged GIF data: "))
      << platform::Utf16ToUtf8(message.text);
}

}  // namespace
