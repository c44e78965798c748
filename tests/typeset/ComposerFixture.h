// Page setups and small readers of composed pages for the page composer's tests.
#pragma once

#include <string>
#include <variant>
#include <vector>

#include "TestFontSet.h"
#include "typeset/pages/BookPdfWriter.h"
#include "typeset/pages/PageOpsDump.h"

namespace typeset::test {

// A 6 x 9 in page, 54 pt inside, 36 outside, 54 top and bottom, 11 pt body
// on 1.35 leading (a 14.85-pt line): the first baseline is 594, the text
// block ends at 54 and is 342 pt wide.
inline PageSetup BookSetup() {
  PageSetup setup;
  setup.trimWidth = 432;
  setup.trimHeight = 648;
  setup.binding = kBindingFacingPages;
  setup.insideMargin = 54;
  setup.outsideMargin = 36;
  setup.topMargin = 54;
  setup.bottomMargin = 54;
  setup.bodySize = 11;
  setup.leading = 1.35;
  setup.keepLinesTogether = true;
  setup.keepCodeTogether = true;
  return setup;
}

inline RunStyle Body(double size = 11) {
  RunStyle style;
  style.size = size;
  return style;
}

inline std::vector<const TextRunOp*> Runs(const BookPdfWriter& writer, size_t page) {
  std::vector<const TextRunOp*> runs;
  for (const PageOp& op : writer.Page(page).ops)
    if (const auto* run = std::get_if<TextRunOp>(&op)) runs.push_back(run);
  return runs;
}

inline std::vector<std::string> Texts(const BookPdfWriter& writer, size_t page) {
  std::vector<std::string> texts;
  for (const TextRunOp* run : Runs(writer, page)) texts.push_back(TextOfRun(writer, *run));
  return texts;
}

// Words "w1 w2 ..." of a paragraph that composes to exactly `lines` lines on
// the book setup's text block.
inline std::string ParagraphOfLines(size_t lines) {
  for (int words = 1; words < 2000; ++words) {
    std::string text;
    for (int w = 1; w <= words; ++w) text += (w > 1 ? " word" : "word") + std::to_string(w);
    BookPdfWriter probe(SerifFontSet(), BookSetup(), false);
    probe.AddParagraph(text, Body(), 0, 0, 0, false, "", 0, 1, 0, std::nullopt, false, false, 0, 0);
    if (Runs(probe, 0).size() == lines && probe.PageCount() == 1) return text;
  }
  return {};
}

}  // namespace typeset::test
