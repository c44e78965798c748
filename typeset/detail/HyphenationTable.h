// TeX's US-English hyphenation patterns, generated at build time from
// hyphen.tex by tools/make_hyphenation_table.py.
#pragma once

#include <cstddef>

namespace typeset::detail {

extern const size_t kLiangPatternCount;   // 4447
extern const char* const kLiangPatterns[];  // ".ach4" to "z4zy", in the file's order

}  // namespace typeset::detail
