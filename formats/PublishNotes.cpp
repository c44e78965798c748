// Notes of a publish run.
#include "formats/PublishNotes.h"

#include <algorithm>

#include "text/ExportText.h"
#include "typeset/ShippedFonts.h"

namespace formats {
namespace {

// Composes the notes shown after a publish run from the book's blocks and the DOCX font lists,
// giving an empty string when there is nothing to say. The font note grows sentence by sentence:
// all fonts, those the file carries, those it lacks, and those of the latter that ship with the
// program.
bool HasText(std::u16string_view text) {
  for (const char16_t c : text)
    if (c != u' ' && c != u'\t' && c != u'\r' && c != u'\n') return true;
  return false;
}

// "A", "A and B", "A, B and C".
std::u16string NameList(const std::vector<std::u16string>& names) {
  std::u16string out;
  for (size_t i = 0; i < names.size(); ++i) {
    if (i > 0) out += i + 1 == names.size() ? u" and " : u", ";
    out += names[i];
  }
  return out;
}

}  // namespace

std::u16string MissingTitlePageNote(const BookData& book) {
  for (const BookBlock& block : book.blocks) {
    // A title page without a live version or holding only blanks does not count; the search goes
    // on to the next one.
    if (block.structure != kStructureTitlePage || block.kind != kBlockText) continue;
    const BlockVersion* live = block.LiveVersion();
    if (live && HasText(live->text.str())) return {};
  }
  return u"This book has no title page, so it was published without one. To give it one, use Add Title Page "
         u"(or the Add title page button of the Publish dialog) and publish again.";
}

std::u16string DocxFontsNote(const std::vector<std::u16string>& fonts, const std::vector<std::u16string>& embedded) {
  if (fonts.empty()) return {};
  std::u16string note = u"The DOCX file is set in " + NameList(fonts) + u".";
  std::vector<std::u16string> others;
  for (const auto& font : fonts)
    if (std::find(embedded.begin(), embedded.end(), font) == embedded.end()) others.push_back(font);
  if (!embedded.empty())
    note += u" It carries " + NameList(embedded) + u" (only the characters the book uses), so a word processor shows " +
            (embedded.size() == 1 ? u"it" : u"them") + u" on any computer.";
  // With every font carried by the file, the advice about other computers does not apply.
  if (others.empty()) return note;
  // Once some fonts are carried, "these fonts" would be unclear, so the rest are named: with A and
  // B used and A embedded, it reads "without B". With none embedded, the first sentence has just
  // named them all.
  const std::u16string without = !embedded.empty() ? NameList(others)
                                 : others.size() == 1 ? std::u16string(u"this font")
                                                      : std::u16string(u"these fonts");
  note += u" A computer without " + without +
          u" shows a similar typeface of the same kind in place of each; install them there to see the book as designed.";
  std::vector<std::u16string> shipped;
  // Keeps the order of `fonts`, and only fonts the file does not carry are looked up.
  for (const auto& font : others)
    if (typeset::FindBundledFontFamily(font)) shipped.push_back(font);
  if (!shipped.empty())
    note += u" " + NameList(shipped) + (shipped.size() == 1 ? u" is a free font" : u" are free fonts") +
            u" that come" + (shipped.size() == 1 ? u"s" : u"") + u" with Quillfern, in " +
            text::WidenUtf8(typeset::GetShippedFontsFolder().string()) + u".";
  return note;
}

}  // namespace formats
