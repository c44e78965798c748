// The public-domain novel as pandoc and LibreOffice wrote it (DOCX, EPUB):
// each converts to Markdown and imports into the book's 61 chapters with
// their titles and emphasis, and no word of the source text goes missing.
#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "formats/DocxImport.h"
#include "formats/EpubImport.h"
#include "formats/MarkdownBlockImporter.h"
#include "platform/TextConvert.h"

namespace formats {
namespace {

const std::string kData = QUILLFERN_TEST_DATA_DIR;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

// Runs of ASCII letters and digits, lower-cased; every other byte separates.
std::map<std::string, int> CountWords(std::string_view text) {
  std::map<std::string, int> counts;
  std::string word;
  for (char c : text) {
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
      word += c;
    } else if (c >= 'A' && c <= 'Z') {
      word += static_cast<char>(c - 'A' + 'a');
    } else if (!word.empty()) {
      ++counts[word];
      word.clear();
    }
  }
  if (!word.empty()) ++counts[word];
  return counts;
}

// Emphasised spans: pairs of single `marker` characters on a line (a double
// one is strong emphasis); scene-break lines "* * *" hold none.
int CountEmphasis(std::string_view text, char marker) {
  int singles = 0;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    int inLine = 0;
    if (line != "* * *") {
      for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] != marker) continue;
        if (i + 1 < line.size() && line[i + 1] == marker) {
          ++i;
          continue;
        }
        ++inLine;
      }
    }
    singles += inLine / 2;
    start = end + 1;
  }
  return singles;
}

class CorpusImportTest : public ::testing::TestWithParam<const char*> {};

TEST_P(CorpusImportTest, ChaptersTitlesEmphasisAndEveryWord) {
  const std::string file = kData + "/" + GetParam();
  const std::string markdown = std::string_view(GetParam()).ends_with(".epub")
                                   ? ConvertEpubToMarkdown(file).markdown
                                   : ConvertDocxToMarkdown(file).markdown;

  const auto chunks = MarkdownBlockImporter::Import({}, platform::Utf8ToUtf16(markdown), false);
  std::vector<std::string> chapterTitles;
  std::string imported;
  for (const auto& chunk : chunks) {
    const std::string text = platform::Utf16ToUtf8(chunk.text);
    imported += text + "\n\n";
    if (chunk.role != kChunkChapter) continue;
    const std::string firstLine = text.substr(0, text.find('\n'));
    const size_t at = firstLine.rfind("Chapter ");
    if (at != std::string::npos) chapterTitles.push_back(firstLine.substr(at));
  }
  std::vector<std::string> expected;
  for (int n = 1; n <= 61; ++n) expected.push_back("Chapter " + std::to_string(n));
  EXPECT_EQ(chapterTitles, expected);

  // The source text from the first chapter to the licence that follows it.
  const std::string source = ReadFile(kData + "/pride-and-prejudice.txt");
  const size_t begin = source.find("Chapter 1\r\n"), end = source.find("*** END OF THIS PROJECT");
  ASSERT_NE(begin, std::string::npos);
  ASSERT_NE(end, std::string::npos);
  const auto sourceWords = CountWords(std::string_view(source).substr(begin, end - begin));
  const auto importedWords = CountWords(imported);
  int total = 0, missing = 0;
  std::string missed;
  for (const auto& [word, count] : sourceWords) {
    total += count;
    const auto found = importedWords.find(word);
    const int have = found == importedWords.end() ? 0 : found->second;
    if (have < count) {
      missing += count - have;
      missed += word + " ";
    }
  }
  EXPECT_GT(total, 120000);
  // The HTML edition differs from the plain text by one spelling ("neices").
  EXPECT_LE(missing, 2) << missed;

  // The plain text marks emphasis with underscores, the import with asterisks.
  const int sourceEmphasis = CountEmphasis(source, '_');
  const int importedEmphasis = CountEmphasis(imported, '*');
  EXPECT_GE(importedEmphasis, sourceEmphasis * 95 / 100);
  EXPECT_NE(imported.find("\xE2\x80\x9C*You* want to tell me"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Files, CorpusImportTest,
                         ::testing::Values("pride-and-prejudice.pandoc.docx", "pride-and-prejudice.libreoffice.docx",
                                           "pride-and-prejudice.pandoc.epub"),
                         [](const auto& info) {
                           return std::string(info.index == 0 ? "PandocDocx" : info.index == 1 ? "LibreOfficeDocx" : "PandocEpub");
                         });

}  // namespace
}  // namespace formats
