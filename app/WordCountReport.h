// The text of the Word Count report: the manuscript total, one line per
// chapter (and the groups before them), and the words of the support blocks.
#pragma once

#include <string>
#include <vector>

#include "app/ChapterOutline.h"
#include "model/BookData.h"

namespace app {

// `outline` is BuildChapterOutline(book).
std::u16string BuildWordCountReport(const BookData& book, const std::vector<OutlineChapter>& outline);

}  // namespace app
