// Tests of the fonts a DOCX file carries: the obfuscation OOXML stores them
// with, and the parts of a published book with the switch on and off.
#include "formats/DocxFonts.h"

#include <gtest/gtest.h>

#include <cctype>

#include "ExportTestSupport.h"
#include "formats/PublishDocx.h"
#include "model/HouseStyles.h"
#include "tests/support/ShippedFontFiles.h"
#include "typeset/ShippedFonts.h"

namespace formats {
namespace {

namespace fs = std::filesystem;
using exporttest::TextBlock;
using exporttest::ZipEntries;
using exporttest::ZipEntry;

TEST(DocxFontsTest, ObfuscationXorsTheHeadWithTheKeyBackwards) {
  const std::vector<uint8_t> zeros(40, 0);
  const std::vector<uint8_t> stored = ObfuscateDocxFont(zeros, "{00112233-4455-6677-8899-AABBCCDDEEFF}");
  const std::vector<uint8_t> backwards = {0xFF, 0xEE, 0xDD, 0xCC, 0xBB, 0xAA, 0x99, 0x88,
                                          0x77, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11, 0x00};
  EXPECT_EQ(std::vector<uint8_t>(stored.begin(), stored.begin() + 16), backwards);
  EXPECT_EQ(std::vector<uint8_t>(stored.begin() + 16, stored.begin() + 32), backwards);
  EXPECT_EQ(std::vector<uint8_t>(stored.begin() + 32, stored.end()), std::vector<uint8_t>(8, 0));
  EXPECT_EQ(ObfuscateDocxFont(stored, "{00112233-4455-6677-8899-AABBCCDDEEFF}"), zeros);
  EXPECT_EQ(ObfuscateDocxFont(zeros, "not a key"), zeros);
  const std::string key = NewDocxFontKey();
  ASSERT_EQ(key.size(), 38u);
  for (size_t i = 0; i < key.size(); ++i) {
    const char expected = i == 0 ? '{' : i == 37 ? '}' : (i == 9 || i == 14 || i == 19 || i == 24) ? '-' : 0;
    if (expected) EXPECT_EQ(key[i], expected) << key;
    else EXPECT_TRUE(std::isxdigit(uint8_t(key[i])) && !std::islower(uint8_t(key[i]))) << key;
  }
  EXPECT_NE(NewDocxFontKey(), key);
}

class PublishedFonts : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = typeset::GetShippedFontsFolder();
    typeset::SetShippedFontsFolder(testing_support::ShippedFontsSourceFolder());
  }
  void TearDown() override { typeset::SetShippedFontsFolder(saved_); }

  static BookData Book() {
    BookData book;
    book.blocks.push_back(TextBlock(1, u"The Crossing", kStructureChapter));
    book.blocks.push_back(TextBlock(2, u"The ferry left at dawn; *nobody* waved. \u201COn to \u00C9tretat,\u201D she said."));
    return book;
  }
  static publish::ExportOptions Options(bool embed) {
    publish::ExportOptions options;
    options.title = u"The Crossing";
    options.houseStyle = model::FindBuiltInHouseStyle("prose.classic");
    options.houseStyle.bodyFont = u"EB Garamond";
    options.embedFonts = embed;
    return options;
  }

  exporttest::TempFolder folder_;

 private:
  fs::path saved_;
};

// With "Embed fonts" on, the body face travels in the file in all four
// styles, each a subset under a key of its own, and the settings say so.
// (The font programs themselves are read back from the corpus book's DOCX in
// the document tests.)
TEST_F(PublishedFonts, BodyFaceIsEmbeddedInEveryStyle) {
  SKIP_WITHOUT_SHIPPED_FONTS("EBGaramond-Regular.ttf", "EBGaramond-Bold.ttf", "EBGaramond-Italic.ttf",
                             "EBGaramond-BoldItalic.ttf");
  const fs::path path = folder_.path() / "embedded.docx";
  const ExportReport report = PublishDocx(Book(), Options(true), {}, path);
  ASSERT_TRUE(report.ok);
  const std::string table = ZipEntry(path, "word/fontTable.xml");
  std::vector<std::string> styles;
  for (size_t at = table.find("<w:embed"); at != std::string::npos; at = table.find("<w:embed", at + 1)) {
    const std::string element = table.substr(at, table.find("/>", at) + 2 - at);
    styles.push_back(element.substr(3, element.find(' ') - 3));
    const std::string number = std::to_string(styles.size());
    EXPECT_EQ(element.find(" r:id=\"rIdFont" + number + "\" w:fontKey=\"{"), styles.back().size() + 3) << element;
    EXPECT_TRUE(element.ends_with("}\" w:subsetted=\"1\"/>")) << element;
    EXPECT_GT(ZipEntry(path, "word/fonts/font" + number + ".odttf").size(), 1000u);
  }
  EXPECT_EQ(styles, (std::vector<std::string>{"embedRegular", "embedBold", "embedItalic", "embedBoldItalic"}));
  EXPECT_NE(ZipEntry(path, "[[]Content_Types].xml").find("Extension=\"odttf\""), std::string::npos);
  EXPECT_NE(ZipEntry(path, "word/settings.xml").find("<w:embedTrueTypeFonts/><w:saveSubsetFonts/>"),
            std::string::npos);
}

// With the switch off the package is as it was without embedding: no font
// parts, no font relationships, no settings part for them.
TEST_F(PublishedFonts, SwitchOffEmbedsNothing) {
  const fs::path path = folder_.path() / "plain.docx";
  ASSERT_TRUE(PublishDocx(Book(), Options(false), {}, path).ok);
  EXPECT_EQ(ZipEntries(path),
            (std::vector<std::string>{"[Content_Types].xml", "_rels/.rels", "docProps/core.xml", "docProps/app.xml",
                                      "word/document.xml", "word/styles.xml", "word/fontTable.xml",
                                      "word/_rels/document.xml.rels"}));
  EXPECT_EQ(ZipEntry(path, "word/fontTable.xml").find("embed"), std::string::npos);
}

}  // namespace
}  // namespace formats
