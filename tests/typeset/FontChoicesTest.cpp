// Tests of the typeface picker lists.
#include "typeset/FontChoices.h"

#include <gtest/gtest.h>

#include <functional>

#include "model/DefaultToGeorgia.h"

namespace typeset {
namespace {

const FontRowFilter kAll = [](const ShippedFontEntry&) { return true; };
// Rejecting every table row leaves just the rows the picker adds by itself.
const FontRowFilter kNone = [](const ShippedFontEntry&) { return false; };

// The list as "label|value|selected" lines, headings marked with '#'.
std::vector<std::u16string> Lines(const std::vector<FontChoice>& list) {
  std::vector<std::u16string> lines;
  for (const FontChoice& c : list) {
    // Headings have an empty value, so they print as "#Recommended|", while a selected font prints
    // as "Lora|Lora|*".
    lines.push_back((c.kind == 1 ? u"#" : u"") + c.label + u"|" + c.value + (c.selected ? u"|*" : u""));
  }
  return lines;
}

// Builds the expected lines for fonts whose label and value are the same. Passing an empty
// selection marks none of them, since no listed name is empty.
std::vector<std::u16string> Entries(std::initializer_list<const char16_t*> names, const std::u16string& selected) {
  std::vector<std::u16string> lines;
  for (const char16_t* n : names) lines.push_back(std::u16string(n) + u"|" + n + (selected == n ? u"|*" : u""));
  return lines;
}

std::vector<std::u16string> Join(std::vector<std::vector<std::u16string>> parts) {
  std::vector<std::u16string> all;
  for (auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// These deduce to initializer lists of string pointers, the exact type Entries takes. A name must
// stand in the order the picker shows it, because whole lists are compared.
const auto kRecommendedBody = {u"EB Garamond", u"Crimson Pro", u"Lora", u"Libre Caslon Text", u"Libre Baskerville"};
const auto kBookFonts = {u"Spectral", u"Cardo", u"Source Sans 3", u"PT Sans", u"Rosario"};
const auto kRecommendedTitle = {u"Cinzel", u"Marcellus", u"Cormorant Garamond", u"Cormorant Garamond Italic",
                                u"Source Sans 3 Light", u"Source Sans 3 Semibold", u"Rosario"};

TEST(FontChoices, BodyList) {
  const auto& table = GetBundledFontFamilies();
  // Lora is already offered, so it is marked in its place and no extra row for the book's font
  // appears.
  EXPECT_EQ(Lines(BuildFontChoiceList(kBodyFontPicker, u"Lora", table, kAll)),
            Join({{u"#Recommended|"}, Entries(kRecommendedBody, u"Lora"), {u"#Book Fonts|"},
                  Entries(kBookFonts, u"Lora")}));
  // Georgia is not offered at all and Cinzel only in the title list, so each gets a row of its own
  // at the front. The size is that row, two headings and two groups of five: 1 + 2 + 5 + 5 = 13.
  for (const char16_t* installed : {u"Georgia", u"Cinzel"}) {
    const auto list = Lines(BuildFontChoiceList(kBodyFontPicker, installed, table, kAll));
    EXPECT_EQ(list.front(), u"This book's font: " + std::u16string(installed) + u"|" + installed + u"|*");
    EXPECT_EQ(list.size(), 13u);
  }
  // An empty choice is labelled Georgia but keeps its empty value, so the row does not turn the
  // default into an explicit font.
  EXPECT_EQ(Lines(BuildFontChoiceList(kBodyFontPicker, u"", table, kNone)),
            std::vector<std::u16string>{u"This book's font: Georgia||*"});
}

TEST(FontChoices, TitleAndHeadingLists) {
  const auto& table = GetBundledFontFamilies();
  // The title list starts with a row of empty value that stands for the book's font. The body
  // recommendations come back here under Book Fonts, ahead of the other book fonts.
  EXPECT_EQ(Lines(BuildFontChoiceList(kTitleFontPicker, u"Cinzel", table, kAll)),
            Join({{u"Same as the book|"}, {u"#Recommended|"}, Entries(kRecommendedTitle, u"Cinzel"),
                  {u"#Book Fonts|"}, Entries(kRecommendedBody, u""), Entries(kBookFonts, u"")}));

  // Rosario is in both the recommended and the book group, and both rows carry the mark, so code
  // that looks for the selected row can find two.
  const auto rosario = Lines(BuildFontChoiceList(kTitleFontPicker, u"Rosario", table, kAll));
  EXPECT_EQ(std::count(rosario.begin(), rosario.end(), u"Rosario|Rosario|*"), 2);

  // The value "=title" is a marker and not a font name. It selects the second fixed row of the
  // heading list, so no row for the book's font is added.
  const auto heading = Lines(BuildFontChoiceList(kHeadingFontPicker, u"=title", table, kNone));
  EXPECT_EQ(heading, (std::vector<std::u16string>{u"Same as the book|", u"Same as the title|=title|*"}));
  EXPECT_EQ(Lines(BuildFontChoiceList(kTitleFontPicker, u"", table, kNone)),
            std::vector<std::u16string>{u"Same as the book||*"});
  // A font that is not offered goes in front of even the "Same as" rows.
  EXPECT_EQ(Lines(BuildFontChoiceList(kHeadingFontPicker, u"Papyrus", table, kNone)).front(),
            u"This book's font: Papyrus|Papyrus|*");
}

TEST(FontChoices, FilterLeavesOutRowsAndEmptySections) {
  const auto& table = GetBundledFontFamilies();
  // With one row left, the Recommended heading disappears along with its fonts. Cardo itself is
  // still listed, so it needs no extra row.
  const FontRowFilter onlyCardo = [](const ShippedFontEntry& r) { return r.name == u"Cardo"; };
  EXPECT_EQ(Lines(BuildFontChoiceList(kBodyFontPicker, u"Cardo", table, onlyCardo)),
            (std::vector<std::u16string>{u"#Book Fonts|", u"Cardo|Cardo|*"}));
  // An empty filter is not read as "accept all": calling it throws, and the exception reaches the
  // caller.
  EXPECT_THROW(BuildFontChoiceList(kBodyFontPicker, u"", table, FontRowFilter()), std::bad_function_call);
}

TEST(FontChoices, DefaultToGeorgia) {
  EXPECT_EQ(model::DefaultToGeorgia(u""), u"Georgia");
  EXPECT_EQ(model::DefaultToGeorgia(u"Lora"), u"Lora");
}

}  // namespace
}  // namespace typeset
