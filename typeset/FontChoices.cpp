// Rows of the typeface pickers.
#include "typeset/FontChoices.h"

#include "model/DefaultToGeorgia.h"

namespace typeset {
namespace {

// Builds the rows of one picker by sorting the shipped table into groups and appending each group
// under its heading. The body picker returns early with two sections of its own; the other pickers
// share the rest of the code and start with special entries. A stored family that the table lacks
// gets a selected row in front, so the current choice stays visible.
constexpr std::u16string_view kThisBooksFont = u"This book's font: ";
constexpr std::u16string_view kSameAsTitle = u"=title";

// Appends a section: its heading and one entry per row, or nothing when no
// row qualifies.
void AddSection(std::vector<FontChoice>& out, const char16_t* heading, const std::vector<const ShippedFontEntry*>& rows,
                const std::u16string& current) {
  if (rows.empty()) return;
  out.push_back({1, heading, u"", false});
  for (const ShippedFontEntry* row : rows) out.push_back({0, row->name, row->name, row->name == current});
}

// The pointers refer into `table`, so they hold only while that vector stays alive and unchanged.
std::vector<const ShippedFontEntry*> Rows(const std::vector<ShippedFontEntry>& table, const FontRowFilter& filter,
                                          const std::function<bool(const ShippedFontEntry&)>& wanted) {
  std::vector<const ShippedFontEntry*> rows;
  for (const ShippedFontEntry& row : table) {
    if (wanted(row) && filter(row)) rows.push_back(&row);
  }
  return rows;
}

bool IsShipped(const std::vector<ShippedFontEntry>& table, const std::u16string& name, bool bookFamiliesOnly) {
  for (const ShippedFontEntry& row : table) {
    if (row.name == name && (!bookFamiliesOnly || row.category <= 1)) return true;
  }
  return false;
}

}  // namespace

std::vector<FontChoice> BuildFontChoiceList(int picker, const std::u16string& current,
                                            const std::vector<ShippedFontEntry>& table, const FontRowFilter& filter) {
  // Checked up front because an empty table would never reach the filter, and the error would then
  // depend on the data.
  if (!filter) throw std::bad_function_call();
  std::vector<FontChoice> out;
  const auto bookFamilies = Rows(table, filter, [](const ShippedFontEntry& r) { return r.category <= 1; });

  if (picker == kBodyFontPicker) {
    // A shipped family of a category above 1 also gets its own row here, since neither body
    // section lists it. Only the label goes through DefaultToGeorgia; the value stays `current`.
    if (!IsShipped(table, current, true)) {
      out.push_back({0, std::u16string(kThisBooksFont) + model::DefaultToGeorgia(current), current, true});
    }
    AddSection(out, u"Recommended", Rows(table, filter, [](const ShippedFontEntry& r) { return r.category == 0; }),
               current);
    AddSection(out, u"Book Fonts", Rows(table, filter, [](const ShippedFontEntry& r) { return r.category == 1; }),
               current);
    return out;
  }

  // Empty and "=title" are markers, not family names, so they get no row of this kind.
  if (!current.empty() && current != kSameAsTitle && !IsShipped(table, current, false)) {
    out.push_back({0, std::u16string(kThisBooksFont) + current, current, true});
  }
  out.push_back({0, u"Same as the book", u"", current.empty()});
  if (picker == kHeadingFontPicker) {
    out.push_back({0, u"Same as the title", std::u16string(kSameAsTitle), current == kSameAsTitle});
  }
  // Category 2 title families lead the section, and the other title families follow in table
  // order.
  auto recommended = Rows(table, filter, [](const ShippedFontEntry& r) { return r.forTitles && r.category == 2; });
  for (const ShippedFontEntry* row : Rows(table, filter, [](const ShippedFontEntry& r) {
         return r.forTitles && r.category != 2;
       })) {
    recommended.push_back(row);
  }
  AddSection(out, u"Recommended", recommended, current);
  AddSection(out, u"Book Fonts", bookFamilies, current);
  return out;
}

}  // namespace typeset
