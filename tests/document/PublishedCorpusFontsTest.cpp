// The corpus book imported and published as DOCX with its fonts: the font
// parts read back through the font table's relationships, the obfuscation
// undone with each face's key, and FreeType opening what comes out as the
// book's face. The file is kept in the artifacts for
// bench/docx_in_libreoffice.sh.
#include <ft2build.h>
#include FT_FREETYPE_H
#include <gtest/gtest.h>

#include <regex>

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
  const std::regex embed(R"re(<w:(embed\w+) r:id="([^"]+)" w:fontKey="(\{[^"]+\})"[^>]*/>)re");
  FT_Library freetype = nullptr;
  ASSERT_EQ(FT_Init_FreeType(&freetype), 0);
  std::vector<std::string> faces;
  for (auto it = std::sregex_iterator(table.begin(), table.end(), embed); it != std::sregex_iterator(); ++it) {
    std::smatch target;
    ASSERT_TRUE(std::regex_search(rels, target, std::regex("Id=\"" + (*it)[2].str() +
                                                           "\" Type=\"[^\"]+/relationships/font\" Target=\"([^\"]+)\"")))
        << rels;
    const std::string stored = Entry(path, "word/" + target[1].str());
    ASSERT_GT(stored.size(), 32u);
    EXPECT_NE(stored.compare(0, 4, std::string("\0\1\0\0", 4)), 0) << "stored obfuscated";
    const std::vector<uint8_t> program = formats::ObfuscateDocxFont({stored.begin(), stored.end()}, (*it)[3].str());
    FT_Face face = nullptr;
    ASSERT_EQ(FT_New_Memory_Face(freetype, program.data(), FT_Long(program.size()), 0, &face), 0) << target[1];
    faces.push_back((*it)[1].str() + " " + face->family_name + " " + face->style_name);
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
