// The bound on what one table row puts in front of the composer.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace typeset {

// The most cells of one table row that are laid out and composed.
constexpr size_t kMaxTableColumns = 64;

// Limits a row to kMaxTableColumns cells: the non-empty cells from the last
// kept column on are joined into that cell, separated by " | ", so no text
// is lost and the padding of short rows adds none. Every row is padded to the table's column count before it is
// composed, so without the bound a pipe table with one very long row would
// cost rows x cells; with it a table costs work in proportion to its text.
void CapTableRow(std::vector<std::string>& cells);

}  // namespace typeset
