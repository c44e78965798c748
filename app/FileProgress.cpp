// The progress of reading and writing document files: when it shows, and
// its text.
#include "app/FileProgress.h"

#include <algorithm>

#include "app/StatusTexts.h"
#include "platform/TextConvert.h"

namespace app {

bool ShowsFileProgress(std::uint64_t elapsedMs, std::uint64_t done, std::uint64_t total) {
  if (elapsedMs < 500) return false;
  // With nothing done yet the pace is unknown, and the work already slow.
  if (done == 0) return true;
  return static_cast<double>(elapsedMs) * static_cast<double>(total) / static_cast<double>(done) > 1000.0;
}

std::u16string FileProgressText(document::FileWork work, const std::filesystem::path& path, std::uint64_t done,
                                std::uint64_t total) {
  std::u16string text;
  switch (work) {
    case document::FileWork::kOpening: text = u"Opening "; break;
    case document::FileWork::kSaving: text = u"Saving "; break;
    case document::FileWork::kAutosaving: text = u"Autosaving "; break;
  }
  text += platform::PathForDisplay(path.filename());
  text += u": " + FileSizeText(std::min(done, total)) + u" of " + FileSizeText(total);
  return text;
}

}  // namespace app
