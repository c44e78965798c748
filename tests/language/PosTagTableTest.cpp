// Tests of the part-of-speech tag table and tag parsing.
#include "language/PosTagTable.h"

#include <gtest/gtest.h>

#include <set>

namespace language {
namespace {

// Checks that the tag table holds 45 rows with no name or code used twice, and that ParseTagCode
// reads a tag name, also in lower case, or a number.
TEST(PosTagTable, FortyFiveRowsWithUniqueNamesAndCodes) {
  const auto& rows = PosTagTable();
  ASSERT_EQ(rows.size(), 45u);
  std::set<std::string_view> names;
  std::set<int32_t> codes;
  for (const auto& row : rows) {
    names.insert(row.name);
    codes.insert(row.code);
  }
  EXPECT_EQ(names.size(), 45u);
  EXPECT_EQ(codes.size(), 45u);
  EXPECT_EQ(rows.front().name, "CC");
  EXPECT_EQ(rows.back().code, 104);
}

TEST(ParseTagCode, NamesAndNumbers) {
  // A number with a tag name gets that name, so "24" gives "NNS"; otherwise its digits come back
  // without leading zeros, so "007" gives "7".
  struct Case {
    const char* tag;
    bool understood;
    int32_t code;
    const char* canonical;
  } cases[] = {{"vbd", true, 38, "VBD"}, {"NNS", true, 24, "NNS"}, {"wp$", true, 45, "WP$"}, {"24", true, 24, "NNS"},
               {"500", true, 500, "500"}, {"0", true, 0, ""},      {"007", true, 7, "7"},     {"1000", false, -1, "x"},
               {"XYZ", false, -1, "x"},  {"", false, -1, "x"},     {"-1", false, -1, "x"}};
  for (const auto& c : cases) {
    // Both outputs start with values that a rejected tag must leave alone, hence -1 and "x" in the
    // failing rows.
    int32_t code = -1;
    std::string canonical = "x";
    EXPECT_EQ(ParseTagCode(c.tag, code, canonical), c.understood) << c.tag;
    EXPECT_EQ(code, c.code) << c.tag;
    EXPECT_EQ(canonical, c.canonical) << c.tag;
  }
}

}  // namespace
}  // namespace language
