// Reading script files, UTF-8 with the byte-order mark dropped, and writing
// them back as they were.
#include "script/ScriptFile.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/TempFolder.h"

namespace script {
namespace {

TEST(ScriptFile, DropsTheByteOrderMarkAndDecodesUtf8) {
  const auto text = LoadScriptFile(std::filesystem::path(QUILLFERN_SOURCE_DIR) / "tests/script/data/hello.bas");
  ASSERT_TRUE(text.has_value());
  EXPECT_EQ(text->substr(0, 18), u"let name = \"w\u00F6rld\"");
  EXPECT_EQ(DecodeScriptBytes("\xEF\xBB\xBF\xEF\xBB\xBFx"), u"\uFEFFx");  // only one mark is dropped
  EXPECT_EQ(DecodeScriptBytes(""), u"");
}

TEST(ScriptFile, MissingFileGivesNothing) {
  EXPECT_FALSE(LoadScriptFile(std::filesystem::path(QUILLFERN_SOURCE_DIR) / "tests/script/data/missing.bas"));
}

TEST(ScriptFile, WritesBackWhatItRead) {
  const testing_support::TempFolder folder("quillfern-script-file");
  for (const std::string bytes : {"\xEF\xBB\xBFprint \"h\xC3\xA9\"\r\n", "print 1\n", "\xEF\xBB\xBF", ""}) {
    const auto read = ReadScriptFile(folder.Write("in.bas", bytes));
    ASSERT_TRUE(read.has_value());
    WriteScriptFile(folder / "out.bas", *read);
    EXPECT_EQ(testing_support::TempFolder::Read(folder / "out.bas"), bytes);
  }
}

}  // namespace
}  // namespace script
