// When the reading or writing of a document file shows its progress, and
// what its window says.
#include "app/FileProgress.h"

#include <gtest/gtest.h>

namespace {

TEST(FileProgress, ShowsOnceHalfASecondHasPassedOnWorkOfMoreThanASecond) {
  const struct {
    uint64_t elapsedMs, done, total;
    bool shows;
  } cases[] = {
      {499, 1, 1000, false},   // never before half a second
      {500, 600, 1000, false}, // at that pace about 0.83 s in all
      {500, 400, 1000, true},  // 1.25 s in all
      {900, 900, 1000, false}, // 1.0 s in all is not more than a second
      {800, 0, 1000, true},    // nothing done yet: slow already
      {5000, 1000, 1000, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(app::ShowsFileProgress(c.elapsedMs, c.done, c.total), c.shows)
        << c.elapsedMs << " ms, " << c.done << " of " << c.total;
  }
}

TEST(FileProgress, SaysTheWorkTheFileAndHowFarAlong) {
  const std::filesystem::path book = "/books/photos.qfk";
  EXPECT_EQ(app::FileProgressText(document::FileWork::kOpening, book, 327155712, 659028005),
            u"Opening photos.qfk: 312 MB of 629 MB");
  EXPECT_EQ(app::FileProgressText(document::FileWork::kSaving, book, 700000, 2516582),
            u"Saving photos.qfk: 684 KB of 2.4 MB");
  // A save's total is an estimate: what passes it shows as the total.
  EXPECT_EQ(app::FileProgressText(document::FileWork::kAutosaving, book, 3000000, 2516582),
            u"Autosaving photos.qfk: 2.4 MB of 2.4 MB");
}

}  // namespace
