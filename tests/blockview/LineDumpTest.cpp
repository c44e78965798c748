// The headless line dump of a short sample book against its checked-in form.
#include "blockview/LineDump.h"

#include <fstream>
#include <iterator>

#include "BlockViewTestSupport.h"
#include "text/ExportText.h"

namespace blockview {
namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(LineDump, ShortBookMatchesTheExpectedDump) {
  test::UseTestFonts();
  platform::SetDpiSource({});
  const std::string folder = std::string(QUILLFERN_SOURCE_DIR) + "/tests/blockview/data/";
  BookData book = BookFromPlainText(text::WidenUtf8(ReadFile(folder + "short_book.txt")));
  book.printStyle.bodyFont = u"Liberation Serif";
  CBlockRenderer renderer;
  renderer.viewRect = {0, 0, 600, 800};
  renderer.SetBook(&book);
  LayOutAllBlocks(renderer);
  const std::string expected = ReadFile(folder + "short_book.dump");
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(FormatLineDump(renderer.layouts), expected);
  // A second pass from the caches gives the same rows.
  LayOutAllBlocks(renderer);
  EXPECT_EQ(FormatLineDump(renderer.layouts), expected);
}

}  // namespace
}  // namespace blockview
