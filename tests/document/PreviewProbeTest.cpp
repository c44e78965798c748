// Tests: the publish preview's diagnostic probe writes its report, pictures
// and dumps into the folder its variable names, and adds to the report on a
// second run.
#include "document/PreviewProbe.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "tests/support/ShippedFontFiles.h"
#include "tests/support/TempFolder.h"
#include <sstream>

#include "document/BrindlecastDoc.h"
#include "typeset/ShippedFonts.h"

namespace {

namespace fs = std::filesystem;

// Reads the whole file byte for byte, whitespace included. A file that can't be opened gives an
// empty string, so the checks below that look for text in a file also fail when it was never
// written.
std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Steps one character past each match, so overlapping matches count too: "aa" is found twice in
// "aaa".
size_t Count(const std::string& text, const std::string& piece) {
  size_t count = 0;
  for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++count;
  return count;
}

TEST(PreviewProbe, ReportsSixStepsAndSavesPagesAndDumps) {
  SKIP_WITHOUT_SHIPPED_FONTS("LibreBaskerville-Regular.ttf", "CrimsonPro-Regular.ttf");
  typeset::SetShippedFontsFolder(testing_support::ShippedFontsSourceFolder());
  const testing_support::TempFolder temp("quillfern-preview-probe");
  const fs::path folder = temp.Path();
  CBrindlecastDoc doc;
  doc.book.blocks.clear();
  // The text has to fit on one page, since the checks below expect no picture of page 2.
  for (int i = 0; i < 12; ++i) {
    doc.book.blocks.push_back(doc.NewTextBlock(
        u"The rain had started before the town was out of sight, and the road ran on between the hedges "
        u"towards the station, where the lamps were already lit against the dusk.",
        u""));
  }

  ::unsetenv("QUILLFERN_PREVIEW_PROBE");
  document::RunPreviewProbe(doc, 0);
  EXPECT_FALSE(fs::exists(folder / "probe.txt")) << "no variable, no probe";

  ::setenv("QUILLFERN_PREVIEW_PROBE", folder.c_str(), 1);
  document::RunPreviewProbe(doc, 0);
  const std::string report = ReadText(folder / "probe.txt");
  // Searching backwards from position 0 can match only there, which makes this a test of how the
  // report begins.
  EXPECT_EQ(report.rfind("probe doc=\nrequest as the PDF export dialog's: widestFolioHint=0\n", 0), 0u) << report;
  for (const char* step : {"cold_1-3", "warm_1-3", "warm_1-3_again", "p200-201", "rapid5_1-3", "sample_1"}) {
    // The text after the label keeps "warm_1-3" from being satisfied by the line of
    // "warm_1-3_again".
    EXPECT_NE(report.find(std::string(step) + " round 1: requests="), std::string::npos) << step;
  }
  // The numbering runs on across steps: one request for each of the four steps before, then five
  // here, gives 9.
  EXPECT_NE(report.find("rapid5_1-3 round 1: requests=5 latest=9 "), std::string::npos) << report;
  // Pages past the end of the book still give a current result, with sizes of 0x0 and no picture
  // saved.
  EXPECT_NE(report.find("(current)] pages=200,201 built=1 nothing=0 sizes=0x0,0x0 "), std::string::npos) << report;
  EXPECT_EQ(Count(report, "NO CURRENT RESULT"), 0u);
  // One for each of the six steps named above.
  EXPECT_EQ(Count(report, "error=-\n"), 6u);
  EXPECT_NE(report.find("\nstop: "), std::string::npos);
  EXPECT_TRUE(fs::exists(folder / "cold_1-3_r1_p1.png"));
  EXPECT_FALSE(fs::exists(folder / "cold_1-3_r1_p2.png")) << "the book has one page";
  EXPECT_FALSE(fs::exists(folder / "p200-201_r1_p200.png"));
  EXPECT_TRUE(fs::exists(folder / "sample_1_r1_p1.png"));
  EXPECT_NE(ReadText(folder / "cold_1-3_r1.placements.txt").find("T 1 1 "), std::string::npos);
  EXPECT_FALSE(ReadText(folder / "cold_1-3_r1.ops.txt").empty());
  EXPECT_FALSE(fs::exists(folder / "sample_1_r1.placements.txt")) << "no dumps of the sample";

  document::RunPreviewProbe(doc, 7);
  const std::string twice = ReadText(folder / "probe.txt");
  // The first report must stand unchanged at the start of the longer one.
  EXPECT_EQ(twice.rfind(report, 0), 0u) << "a second run adds to the report";
  // Searching from the old report's length looks only at what the second run added.
  EXPECT_NE(twice.find("widestFolioHint=7\n", report.size()), std::string::npos);
  ::unsetenv("QUILLFERN_PREVIEW_PROBE");
}

}  // namespace
