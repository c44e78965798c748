// The corpus book imported and published as DOCX with its fonts: the font
// parts read back through the font table's relationships, the obfuscation
// undone with each face's key, and FreeType opening what comes out as the
// book's face. The file is kept in the artifacts for
// bench/docx_in_libreoffice.sh.
#include <ft2build.h>
#include FT_FREETYPE_H
#include <gtest/gtest.h>


#include "DocumentTestSupport.h"
#include "document/DocumentCallbacks.h"
#include "document/ImportCommands.h"
#include "formats/DocxFonts.h"
#include "formats/PublishDocx.h"
#include "model/HouseStyles.h"
#include "publish/ExportOptions.h"
#include "tests/support/ShellCommand.h"
#include "tests/support/ShippedFontFiles.h"
#include "tests/support/TempFolder.h"
#include "typeset/ShippedFonts.h"

namespace {

namespace fs = std::filesystem;

std::string Entry(const fs::path& path, const std::string& name) {
  return testsupport::RunShell("unzip -p '" + path.string() + "' '" + name + "'").output;
}

// The value of `name`="..." in the XML element starting at `at` of `xml`.
std::string Attribute(const std::string& xml, size_t at, const std::string& name) {
  const size_t end = xml.find('>', at);
  const size_t found = xml.find(" " + name + "=\"", at);
  if (found == std::string::npos || found > end) return {};
  const size_t value = found + name.size() + 3;
  return xml.substr(value, xml.find('"', value) - value);
}

TEST(PublishedCorpusFonts, DocxCarriesTheBookFaceWhichReadsBack) {
  SKIP_WITHOUT_SHIPPED_FONTS("EBGaramond-Regular.ttf", "EBGaramond-Bold.ttf", "EBGaramond-Italic.ttf",
                             "EBGaramond-BoldItalic.ttf");
  const fs::path saved = typeset::GetShippedFontsFolder();
  typeset::SetShippedFontsFolder(testing_support::ShippedFontsSourceFolder());
  CBrindlecastDoc doc;
  doc.book.printStyle = model::FindBuiltInHouseStyle("prose.classic");  // a new book's style, set in EB Garamond
  document::ImportAndAppendFiles(doc, {fs::path(QUILLFERN_TEST_DATA_DIR) / "pride-and-prejudice.txt"});
  ASSERT_EQ(doc.book.printStyle.bodyFont, u"EB Garamond");
  testing_support::TempFolder folder("quillfern-corpus-docx");
  const fs::path path = folder.Path() / "corpus_book.docx";
  const auto options = publish::ExportOptionsFromDocument(doc.book, doc.title, publish::kExportDocx, false);
  ASSERT_TRUE(options.embedFonts);
  ASSERT_TRUE(formats::PublishDocx(doc.book, options, document::MakeExportPictures(&doc), path).ok);
  typeset::SetShippedFontsFolder(saved);

  const std::string table = Entry(path, "word/fontTable.xml");
  const std::string rels = Entry(path, "word/_rels/fontTable.xml.rels");
  FT_Library freetype = nullptr;
  ASSERT_EQ(FT_Init_FreeType(&freetype), 0);
  std::vector<std::string> faces;
  for (size_t at = table.find("<w:embed"); at != std::string::npos; at = table.find("<w:embed", at + 1)) {
    const std::string element = table.substr(at + 3, table.find(' ', at) - at - 3);
    const std::string id = Attribute(table, at, "r:id"), key = Attribute(table, at, "w:fontKey");
    // The font table's relationship of that id leads to the font part.
    const size_t relationship = rels.find("Id=\"" + id + "\"");
    ASSERT_NE(relationship, std::string::npos) << rels;
    EXPECT_NE(Attribute(rels, relationship - 1, "Type").find("/relationships/font"), std::string::npos);
    const std::string target = Attribute(rels, relationship - 1, "Target");
    const std::string stored = Entry(path, "word/" + target);
    ASSERT_GT(stored.size(), 32u);
    EXPECT_NE(stored.compare(0, 4, std::string("\0\1\0\0", 4)), 0) << "stored obfuscated";
    const std::vector<uint8_t> program = formats::ObfuscateDocxFont({stored.begin(), stored.end()}, key);
    FT_Face face = nullptr;
    ASSERT_EQ(FT_New_Memory_Face(freetype, program.data(), FT_Long(program.size()), 0, &face), 0) << target;
    faces.push_back(element + " " + face->family_name + " " + face->style_name);
    // The book's characters are there; a script it does not use is not.
    for (const char32_t c : {U'E', U'z', U'\u201C', U'\u2019'}) EXPECT_NE(FT_Get_Char_Index(face, c), 0u) << int(c);
    EXPECT_EQ(FT_Get_Char_Index(face, U'\u0416'), 0u);
    FT_Done_Face(face);
  }
  FT_Done_FreeType(freetype);
  EXPECT_EQ(faces, (std::vector<std::string>{"embedRegular EB Garamond Regular", "embedBold EB Garamond Bold",
                                             "embedItalic EB Garamond Italic",
                                             "embedBoldItalic EB Garamond Bold Italic"}));
  const fs::path artifacts = QUILLFERN_ARTIFACTS_DIR;
  fs::create_directories(artifacts);
  fs::copy_file(path, artifacts / "corpus_book.docx", fs::copy_options::overwrite_existing);
}

}  // namespace
