/*
 * Checks the text dumps of a typeset book in two ways: hand-built records and writer pages are
 * formatted and compared as strings, and small books are typeset so that the dump files can be
 * read back. The fixture's Publish carries a book through font lookup, writer and TypesetBook to
 * both dump calls, while QUILLFERN_DUMP_PDFLOG decides whether and where files appear. The
 * variable belongs to the whole process, so a test sets it before Publish and the fixture removes
 * it afterwards.
 */
#include "blockview/TypesetLogDump.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "BlockViewTestSupport.h"
#include "blockview/PageDivisionRequest.h"
#include "tests/support/ScopedVariable.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TracedInChild.h"
#include "typeset/dropcaps/DropCapPlates.h"

namespace blockview {
namespace {

namespace fs = std::filesystem;

// Binary mode leaves line ends alone, so comparisons are byte for byte. A file that cannot be
// opened reads as an empty string, not as an error.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(TypesetLogDump, DryRunRecords) {
  std::vector<typeset::TextSpanRecord> lines(2);
  lines[0].blockId = 12;
  lines[0].pageNumber = 3;
  // More digits than the dump keeps: three decimals give 540.123.
  lines[0].baselineY = 540.12345;
  lines[0].text = "Caf\xC3\xA9 and more";
  // Block 0 with no text still gets its line, which then ends in the space after the baseline.
  lines[1].blockId = 0;
  lines[1].pageNumber = 4;
  lines[1].baselineY = 36;
  std::vector<typeset::PicturePlacement> pictures(1);
  // The last member comes out first, before the page number 5; pictures follow all the text lines.
  pictures[0] = {5, 100.5, 250.25, 7};
  EXPECT_EQ(FormatDryRunDump(lines, pictures),
            "T 12 3 540.123 Caf\xC3\xA9 and more\n"
            "T 0 4 36.000 \n"
            "I 7 5 100.500 250.250\n");
  EXPECT_EQ(FormatDryRunDump({}, {}), "");
}

TEST(TypesetLogDump, PageItemsWithAGlyphChecksum) {
  typeset::BookPdfWriter writer(nullptr, {}, false);
  writer.NewPage();
  // Two pages, because the dump numbers them from 1: pages[0] appears as 1 and pages[1] as 2.
  writer.NewPage();
  typeset::TextRunOp run;
  run.x = 72;
  run.baselineY = 700.5;
  run.glyphs.resize(3);
  run.glyphs[1].glyph = 42;
  run.glyphs[2].x = 10.25;
  writer.pages[0].ops.push_back(typeset::SaveStateOp{});
  writer.pages[0].ops.push_back(typeset::RuleOp{1, 2, 3, 4, 0.5});
  writer.pages[0].ops.push_back(typeset::RestoreStateOp{});
  writer.pages[1].ops.push_back(typeset::PictureOp{1, 10, 20, 30, 40});
  // The run has to be the last op, since checksumWith below replaces ops.back() and reads the end
  // of the dump.
  writer.pages[1].ops.push_back(run);

  const std::string dump = FormatPdfOpsDump(writer);
  const std::string head =
      "F+ 1\n"
      "R 1 1.000 2.000 3.000 4.000 0.500\n"
      "F- 1\n"
      "I 2 10.000 20.000 30.000 40.000\n"
      "L 2 72.000 700.500 3 ";
  ASSERT_EQ(dump.substr(0, head.size()), head);
  // After the glyph count come 16 characters of checksum and the line end, 17 in all.
  EXPECT_EQ(dump.size(), head.size() + 17);
  EXPECT_EQ(dump.back(), '\n');

  // The checksum follows the glyphs: equal runs agree, a glyph moved by a
  // thousandth of a point or a different glyph does not.
  const auto checksumWith = [&](auto change) {
    // Each call starts from the untouched run, so changes do not add up from one check to the
    // next.
    typeset::TextRunOp changed = run;
    change(changed);
    writer.pages[1].ops.back() = changed;
    // Only glyphs change, so the text before the checksum keeps its length and the cut at
    // head.size() stays right.
    return FormatPdfOpsDump(writer).substr(head.size());
  };
  const std::string original = dump.substr(head.size());
  EXPECT_EQ(checksumWith([](typeset::TextRunOp&) {}), original);
  EXPECT_NE(checksumWith([](typeset::TextRunOp& r) { r.glyphs[2].x += 0.001; }), original);
  EXPECT_NE(checksumWith([](typeset::TextRunOp& r) { r.glyphs[0].glyph = 43; }), original);
  EXPECT_NE(checksumWith([](typeset::TextRunOp& r) { r.glyphs[0].winAnsiCode = 65; }), original);
}

// Gives each test its own folder for the dumps, so counting its entries shows exactly what that
// test wrote.
class TypesetLogDumpFiles : public testing::Test {
 protected:
  void SetUp() override {
    test::UseTestFonts();
    temp_.emplace("quillfern-pdflog");
    // A copy of the path, still usable for building names after temp_ is reset.
    folder_ = temp_->Path();
  }
  void TearDown() override {
    // Cleared first, so that no later test dumps into a folder that is gone.
    unsetenv("QUILLFERN_DUMP_PDFLOG");
    temp_.reset();
  }

  // Typesets `book` as the export does and makes both dumps.
  void Publish(const BookData& book) {
    typeset::DropCapCache dropCaps;
    const auto& fonts =
        dropCaps.FontSetFor(typeset::ResolveStyleFontFamilies(book.printStyle, typeset::kTargetPrintPdf));
    // A failed ASSERT leaves only Publish, not the calling test, which goes on to its file checks
    // with no dumps made.
    ASSERT_TRUE(fonts.fonts);
    std::unique_ptr<typeset::BookPdfWriter> writer = typeset::MakeBookPdfWriter(book, fonts.fonts, u"");
    typeset::ExportPdfAssets assets(pool_, nullptr);
    typeset::TypesetOptions options;
    ASSERT_EQ(typeset::TypesetBook(book, options, *writer, assets, nullptr), typeset::TypesetStatus::Done);
    DumpExportPdfLog(*writer, book, pool_, u"");
    DumpSavedPdfLog(*writer);
  }

  // Counts direct entries only, without descending into subfolders.
  size_t FileCount() const {
    return size_t(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()));
  }

  // Optional so that SetUp can create the folder and a test can delete it before tear-down.
  std::optional<testing_support::TempFolder> temp_;
  fs::path folder_;
  PicturePool pool_;
};

TEST_F(TypesetLogDumpFiles, ExportAndDryRunAgree) {
  BookData book = test::MakeBook({test::BlockSpec(u"# The First", kStructureChapter)});
  book.printStyle.firstLine = 3;  // drop cap and lead-in
  book.printStyle.dropCap = 1;
  std::u16string body;
  for (int i = 0; i < 120; ++i) {
    if (i) body += u'\n';
    // The letter cycles with i % 26: sentence 0 has "a", 25 has "z" and 26 has "a" again.
    body += u"\u201CSentence " + std::u16string(1, char16_t(u'a' + i % 26)) +
            u",\u201D she said, and the paragraph ran on over the line until it had to be broken.";
  }
  book.blocks.push_back(test::MakeBook({test::BlockSpec(body)}).blocks[0]);
  // Blocks taken from separate books are given ids of their own here, because the "T 2" and "T 4"
  // searches below tell the blocks apart by id.
  book.blocks.back().id = 2;
  book.blocks.push_back(test::MakeBook({test::BlockSpec(u"# The Second", kStructureChapter)}).blocks[0]);
  book.blocks.back().id = 3;
  book.blocks.push_back(test::MakeBook({test::BlockSpec(u"A short ending.")}).blocks[0]);
  book.blocks.back().id = 4;

  const std::string prefix = (folder_ / "run").string();
  setenv("QUILLFERN_DUMP_PDFLOG", prefix.c_str(), 1);
  Publish(book);
  const std::string exported = ReadFile(prefix + ".export.txt");
  // These searches also guard the comparisons below: if no file could be read, all would be empty
  // and compare equal.
  EXPECT_NE(exported.find("T 2 "), std::string::npos);
  EXPECT_NE(exported.find("T 4 "), std::string::npos);
  EXPECT_EQ(ReadFile(prefix + ".dryrun.txt"), exported);
  EXPECT_EQ(ReadFile(prefix + ".saved.txt"), exported);
  EXPECT_NE(ReadFile(prefix + ".saved.ops.txt").find("L 1 "), std::string::npos);
  // The four files read above and nothing else.
  EXPECT_EQ(FileCount(), 4u);
}

// With the timing trace on, the trace shows the cold and the warm dry run of
// the export dump one after the other.
TEST_F(TypesetLogDumpFiles, TheDryRunsAreTimedSections) {
  std::vector<std::string> names = testing_support::SectionsTracedInChild("pdflog", [&] {
    const testing_support::ScopedVariable dumps("QUILLFERN_DUMP_PDFLOG", (folder_ / "run").string());
    Publish(test::MakeBook({test::BlockSpec(u"Text.")}));
    temp_.reset();  // the dumps go with the child's folder: exit skips the fixture's tear-down
  });
  // Other sections may be traced too; only the order of the page division ones is fixed here.
  std::erase_if(names, [](const std::string& name) { return !name.starts_with("PageDivision::"); });
  EXPECT_EQ(names, (std::vector<std::string>{"PageDivision::MakeRequest", "PageDivision::DryRun",
                                             "PageDivision::MakeRequestWarm", "PageDivision::DryRunWarm"}));
}

TEST_F(TypesetLogDumpFiles, NothingWrittenWithoutAUsablePrefix) {
  const BookData book = test::MakeBook({test::BlockSpec(u"Text.")});
  unsetenv("QUILLFERN_DUMP_PDFLOG");
  Publish(book);
  setenv("QUILLFERN_DUMP_PDFLOG", "", 1);
  Publish(book);
  // The folder path plus 260 letters is always longer than 260, so the cut gives exactly 260
  // characters: one too many, as the 259 below are accepted.
  const std::string longPrefix = (folder_ / std::string(260, 'x')).string().substr(0, 260);
  setenv("QUILLFERN_DUMP_PDFLOG", longPrefix.c_str(), 1);
  EXPECT_FALSE(DumpPrefixFromEnvironment());
  EXPECT_EQ(FileCount(), 0u);
  const std::string justShort = longPrefix.substr(0, 259);
  setenv("QUILLFERN_DUMP_PDFLOG", justShort.c_str(), 1);
  EXPECT_EQ(DumpPrefixFromEnvironment(), justShort);
}

TEST_F(TypesetLogDumpFiles, UnwritableFileIsSkipped) {
  // The parent folder does not exist; the write must neither create it nor throw.
  WriteTextFile(folder_ / "missing" / "file.txt", "text");
  EXPECT_FALSE(fs::exists(folder_ / "missing"));
  WriteTextFile(folder_ / "file.txt", "a\nb");
  EXPECT_EQ(ReadFile(folder_ / "file.txt"), "a\nb");
}

}  // namespace
}  // namespace blockview
