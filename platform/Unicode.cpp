// Character classes and case mapping over utf8proc's tables.
#include "platform/Unicode.h"

#include <utf8proc.h>

#include "platform/TextConvert.h"

namespace platform::unicode {
namespace {

// Sorts code points into classes by their general category, while case tests and case mapping go
// to utf8proc's own functions. A value above 0x10FFFF counts as unassigned here, and the functions
// that bypass this lookup check that bound themselves, since a large char32_t would turn negative
// in utf8proc's signed parameter. A lone surrogate has a category of its own, so it belongs to
// none of the classes. No state is kept between calls.
utf8proc_category_t Category(char32_t c) {
  if (c > 0x10FFFF) return UTF8PROC_CATEGORY_CN;
  return utf8proc_category(static_cast<utf8proc_int32_t>(c));
}

template <typename Map>
std::u16string MapString(std::u16string_view text, Map map) {
  std::u16string out;
  out.reserve(text.size());
  // DecodeUtf16At moves pos past one or two units, so the loop has no step of its own.
  for (size_t pos = 0; pos < text.size();) AppendUtf16(out, map(DecodeUtf16At(text, pos)));
  return out;
}

}  // namespace

// ASCII is most of a book's text: its classes are answered without the
// tables.
bool IsLetter(char32_t c) {
  // Setting bit 0x20 folds 'A' (0x41) onto 'a' (0x61); '@' becomes 0x60 and '[' becomes 0x7B, both
  // just outside the range.
  if (c < 0x80) return (c | 0x20) >= U'a' && (c | 0x20) <= U'z';
  switch (Category(c)) {
    case UTF8PROC_CATEGORY_LU: case UTF8PROC_CATEGORY_LL: case UTF8PROC_CATEGORY_LT:
    case UTF8PROC_CATEGORY_LM: case UTF8PROC_CATEGORY_LO:
      return true;
    default:
      return false;
  }
}

bool IsDigit(char32_t c) {
  if (c < 0x80) return c >= U'0' && c <= U'9';
  return Category(c) == UTF8PROC_CATEGORY_ND;
}

bool IsAlphaNumeric(char32_t c) { return IsLetter(c) || IsDigit(c); }

bool IsUpper(char32_t c) { return c <= 0x10FFFF && utf8proc_isupper(static_cast<utf8proc_int32_t>(c)); }

bool IsLower(char32_t c) { return c <= 0x10FFFF && utf8proc_islower(static_cast<utf8proc_int32_t>(c)); }

bool IsSpace(char32_t c) {
  if (c < 0x80) return c == U' ' || (c >= U'\t' && c <= U'\r');
  // U+0085, next line, is a control character by category, so the separator test below would miss
  // it.
  if (c == 0x85) return true;
  const auto cat = Category(c);
  return cat == UTF8PROC_CATEGORY_ZS || cat == UTF8PROC_CATEGORY_ZL || cat == UTF8PROC_CATEGORY_ZP;
}

bool IsPunctuation(char32_t c) {
  switch (Category(c)) {
    case UTF8PROC_CATEGORY_PC: case UTF8PROC_CATEGORY_PD: case UTF8PROC_CATEGORY_PS:
    case UTF8PROC_CATEGORY_PE: case UTF8PROC_CATEGORY_PI: case UTF8PROC_CATEGORY_PF:
    case UTF8PROC_CATEGORY_PO:
      return true;
    default:
      return false;
  }
}

bool IsMark(char32_t c) {
  const auto cat = Category(c);
  return cat == UTF8PROC_CATEGORY_MN || cat == UTF8PROC_CATEGORY_MC || cat == UTF8PROC_CATEGORY_ME;
}

char32_t ToUpper(char32_t c) {
  // Sharp s has no simple upper case; utf8proc offers capital sharp s, which
  // no caller expects from a one-to-one mapping.
  if (c > 0x10FFFF || c == U'\u00DF') return c;
  return static_cast<char32_t>(utf8proc_toupper(static_cast<utf8proc_int32_t>(c)));
}

char32_t ToLower(char32_t c) {
  if (c > 0x10FFFF) return c;
  return static_cast<char32_t>(utf8proc_tolower(static_cast<utf8proc_int32_t>(c)));
}

std::u16string ToUpper(std::u16string_view text) {
  // The lambda picks the char32_t overload; the bare overloaded name could not be deduced as a
  // template argument.
  return MapString(text, [](char32_t c) { return ToUpper(c); });
}

std::u16string ToLower(std::u16string_view text) {
  return MapString(text, [](char32_t c) { return ToLower(c); });
}

}  // namespace platform::unicode
