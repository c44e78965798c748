// Publish to PDF.
#include "document/PublishPdf.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <exception>
#include <string_view>
#include <thread>

#include "document/BrindlecastDoc.h"
#include "blockview/TypesetLogDump.h"
#include "document/PublishFront.h"
#include "formats/ExportPictures.h"
#include "formats/ImportHeuristics.h"
#include "model/PageSetup.h"
#include "platform/TextConvert.h"
#include "text/ExportText.h"
#include "typeset/book/TypesetBook.h"
#include "typeset/style/BookStyle.h"
#include "upscale/NpxUpscaler.h"
#include "upscale/NpxdTable.h"
#include "upscale/UpscaleLog.h"

namespace document {
namespace {

// The fault switches of QUILLFERN_UPSCALE_FAULT ("refuse:" is read by the
// upscaler itself).
struct UpscaleFaults {
  int32_t slowMs = 0;
  bool fail2x = false;
  bool throwOnFirst = false;
  bool noTable = false;
  bool busy = false;
};

// The variable holds one switch at a time, since the names are compared with the whole value:
// "slow:250" gives slowMs 250 and leaves the four flags false. An unset value or one longer than
// 63 characters gives no faults.
UpscaleFaults ReadUpscaleFaults() {
  UpscaleFaults faults;
  const std::string value = upscale::ReadEnvironmentString("QUILLFERN_UPSCALE_FAULT");
  if (value.empty() || value.size() > 63) return faults;
  constexpr std::string_view kSlow = "slow:";
  if (value.rfind(kSlow, 0) == 0) {
    // from_chars writes its target only on success, so text without a leading number leaves slowMs
    // at 0.
    std::from_chars(value.data() + kSlow.size(), value.data() + value.size(), faults.slowMs);
  }
  faults.fail2x = value == "fail2x";
  faults.throwOnFirst = value == "throw";
  faults.noTable = value == "nodict";
  faults.busy = value == "busy";
  return faults;
}

// The floor of one inch keeps the sizes derived from the block positive. With a trim of 432 and
// margins of 54 and 36 the width is 342; with a trim of 100 and margins of 40 and 40 the remaining
// 20 is raised to 72.
double TextBlockWidth(const PageSetup& setup) {
  return std::max(72.0, setup.trimWidth - setup.insideMargin - setup.outsideMargin);
}
double TextBlockHeight(const PageSetup& setup) {
  return std::max(72.0, setup.trimHeight - setup.topMargin - setup.bottomMargin);
}

// The values pass through C varargs, so they have to be plain numbers or pointers that match the
// format; a std::string cannot be passed. Output is cut at 511 bytes, and callers append names and
// lists outside the call.
std::u16string Printf(const char* format, auto... values) {
  char line[512];
  std::snprintf(line, sizeof line, format, values...);
  return platform::Utf8ToUtf16(line);
}

// `value` as printed with `decimals` places: one that rounds to zero loses its
// sign, so a note reads "0.000", never "-0.000".
double WithoutNegativeZero(double value, int decimals) {
  // The limit is half a unit of the last printed place. For three decimals it is 0.0005, so
  // -0.0004 becomes 0.0 while -0.0006 is kept and prints as -0.001.
  return std::abs(value) < 0.5 * std::pow(10.0, -decimals) ? 0.0 : value;
}

// " block 3 block 7": 1-based positions of the blocks in `ids`, in book order.
std::u16string BlockPositions(const BookData& book, const std::set<uint32_t>& ids) {
  std::u16string list;
  // Walking the book instead of the set gives book order, since ids need not follow it. An id that
  // has no block in the book is passed over.
  for (size_t i = 0; i < book.blocks.size(); ++i) {
    if (ids.count(book.blocks[i].id)) list += Printf(" block %d", int(i + 1));
  }
  return list;
}

// Empty when no character was missing. At most 12 characters are listed and the others only
// counted: with 15 missing code points the note has 12 lines and "... and 3 more".
std::u16string MissingCharacterNote(const typeset::BookPdfWriter& writer, std::u16string_view family) {
  if (writer.missingGlyphCount <= 0) return {};
  std::u16string note = Printf("%d character(s) are not available in ", int(writer.missingGlyphCount)) +
                        std::u16string(family) + u" and appear as empty boxes:\n";
  int listed = 0;
  for (uint32_t code : writer.missingCodePoints) {
    if (listed == 12) break;
    std::u16string character;
    // A code point above U+FFFF needs two UTF-16 units. For U+1F600 the offset is 0xF600, whose
    // upper bits 0x3D give D83D and whose lower ten bits 0x200 give DE00.
    if (code > 0xFFFF) {
      character += char16_t(0xD800 + ((code - 0x10000) >> 10));
      character += char16_t(0xDC00 + ((code - 0x10000) & 0x3FF));
    } else {
      character += char16_t(code);
    }
    note += u"  " + character + Printf("  (U+%04X)\n", unsigned(code));
    ++listed;
  }
  if (writer.missingCodePoints.size() > 12) note += Printf("  ... and %d more\n", int(writer.missingCodePoints.size() - 12));
  return note;
}

}  // namespace

// Each limit includes its own page count: 150 pages need 27 pt (0.375 in), 151 pages already 36
// pt.
double RequiredInsideMargin(int32_t pages) {
  if (pages <= 150) return 27;
  if (pages <= 300) return 36;
  if (pages <= 500) return 45;
  if (pages <= 700) return 54;
  return 63;
}

// Runs on the UI thread and hands two jobs to workers in turn, first the typesetting, then the
// writing. Everything else, from the plan to the notes, happens here while no worker of
// runOnWorker is active. Without the font it returns before the document is changed.
PdfRunResult PublishPdf(CBrindlecastDoc& doc, const std::filesystem::path& path, const PdfRunHooks& hooks) {
  PdfRunResult result;
  const auto start = std::chrono::steady_clock::now();
  const BookData& book = doc.book;
  const std::u16string documentPath = ExportDocumentPath(doc);

  const typeset::ExportFontSet fonts =
      typeset::LoadExportFontSet(typeset::ResolveStyleFontFamilies(book.printStyle, typeset::kTargetPrintPdf));
  if (!fonts.fonts) {
    result.message = u"PDF export needs the Georgia font, which is not installed on this computer.";
    result.icon = PublishIcon::kError;
    return result;
  }
  std::u16string notes = fonts.notice;

  // What the worker typesets and writes: its own copy of the book and of the
  // pictures, so that the window may repaint (and the document be read)
  // meanwhile. The cancel flag and the upscaler outlive this call while a
  // picture's worker that Cancel left behind still runs (see PrintPictures).
  struct RunShared {
    std::atomic<bool> cancel{false};
    std::unique_ptr<upscale::NpxUpscaler> upscaler;
  };
  // The state the calling thread and the worker share. It lives on this call's stack, so a worker
  // has to be joined before the call is left. The book is declared first and is therefore
  // destroyed after the writer built from it.
  struct Job {
    BookData book;
    std::unique_ptr<typeset::BookPdfWriter> writer;
    std::unique_ptr<typeset::BookPdfAssets> assets;
    typeset::TypesetOptions options;
    typeset::TypesetStatus status = typeset::TypesetStatus::Empty;
    bool written = false;
    std::string error;
    std::exception_ptr failure;
    std::atomic<bool> done{false};
  };
  Job job;
  job.book = book;
  job.writer = typeset::MakeBookPdfWriter(job.book, fonts.fonts, documentPath);
  // The typesetting log dumps read the spans and page items that a writer
  // feeding only the file drops.
  job.writer->pdfOnly = !blockview::DumpPrefixFromEnvironment();
  typeset::BookPdfWriter& writer = *job.writer;

  // Emptied at the start, so ids of an earlier run do not remain when this one is cancelled or
  // fails.
  doc.picturesBelowPrintQuality.clear();
  const auto shared = std::make_shared<RunShared>();
  std::atomic<bool>& cancel = shared->cancel;
  std::unique_ptr<upscale::NpxUpscaler>& upscaler = shared->upscaler;
  PrintPictures print;
  print.cancel = &cancel;
  // The pointer loses its type but not its deleter, so the last holder still destroys the
  // RunShared properly.
  print.keepAlive = shared;
  std::unique_ptr<PrintProgress> progress;
  bool tableMissing = false;
  bool busy = false;
  if (book.pictures300Ppi) {
    const PageSetup setup = MakePageSetup(book.pageLayout, book.printStyle, book.justify, book.hyphenate);
    print.textWidth = TextBlockWidth(setup);
    print.textHeight = TextBlockHeight(setup);
    char line[160];
    // Logs the text block measured from the book beside the one in the writer's setup, so a
    // difference between the two can be seen.
    std::snprintf(line, sizeof line, "measure book=%.3f/%.3f writer=%.3f/%.3f", print.textWidth, print.textHeight,
                  TextBlockWidth(writer.setup), TextBlockHeight(writer.setup));
    upscale::AppendUpscaleLog(line);
    const UpscaleFaults faults = ReadUpscaleFaults();
    busy = faults.busy;
    print.slowMs = faults.slowMs;
    print.fail2x = faults.fail2x;
    print.throwOnFirst = faults.throwOnFirst;
    UpscalePlan plan;
    print.planned = PlanPrintPictures(book, doc.pictures, print.textWidth, print.textHeight, &plan);
    if (print.planned > 0) {
      // Without a table the run goes on: no upscaler is set, and tableMissing adds a note at the
      // end.
      const upscale::NpxdTable* table = faults.noTable ? nullptr : upscale::SharedNpxdTable();
      if (table) {
        upscaler = std::make_unique<upscale::NpxUpscaler>(*table);
        upscaler->ApplyFaultInjection();
        upscaler->SetCancelFlag(&cancel);
        // Set before the worker starts, while no other thread can be using the upscaler.
        for (const auto& [key, uses] : plan) upscaler->SetExpectedUses(key, uses);
        print.upscaler = upscaler.get();
      } else {
        tableMissing = true;
      }
      // The hook may be empty and may also return no window, so each later use of progress tests
      // it again.
      if (!busy && hooks.openProgress) progress = hooks.openProgress(print.planned);
      if (progress) progress->SetStatus(UpscalingStatus(0, print.planned));
      print.progress = progress.get();
      upscale::AppendUpscaleLog(progress ? "progress-window 1" : "progress-window 0");
    }
  }
  // Typesetting and writing show the progress window too.
  if (!progress && !busy && hooks.openProgress) {
    progress = hooks.openProgress(0);
    if (progress) progress->SetStatus(u"Typesetting the book");
  }

  std::map<uint32_t, bool> leftOut;  // filled on the worker, read once it is joined
  job.assets = MakeExportPdfAssets(doc, book.pictures300Ppi ? &print : nullptr, &leftOut);
  job.options.quoteMode = book.quoteStyle == 2 ? 1 : 0;
  job.options.normalizeQuotes = [](std::u16string_view text, int32_t mode) {
    return formats::NormalizeQuotes(text, mode);
  };
  PrintProgress* const window = progress.get();
  if (window) {
    // Runs on the worker, where SetStatus is allowed. The closure remembers the last page count,
    // so repeated calls for the same page do not build and set the same text again.
    job.options.progress = [window, shown = size_t(0)](size_t, size_t, size_t pages) mutable {
      if (pages == shown) return;
      shown = pages;
      window->SetStatus(Printf("Typesetting page %d", int(pages)));
    };
  }
  const std::u16string writing = u"Writing " + platform::PathForDisplay(path.filename());
  // Runs `work` on a worker while the window repaints and takes its Cancel.
  const auto runOnWorker = [&job, &cancel, &progress](auto work) {
    job.done.store(false);
    std::thread worker([&job, work] {
      try {
        work();
      } catch (...) {
        job.failure = std::current_exception();
      }
      // Set last, after a failure has been stored, so a loop that sees it true can rely on the
      // outcome being complete.
      job.done.store(true);
    });
    // Cancel only raises the flag. The loop keeps pumping until the work itself returns, so the
    // window stays alive while the worker winds down.
    while (!job.done.load()) {
      if (progress && progress->Pump()) cancel.store(true);
      std::this_thread::sleep_for(std::chrono::milliseconds(progress ? 10 : 1));
    }
    // Needed even though done is true: destroying a thread that was not joined ends the program,
    // and job's fields are read next.
    worker.join();
    if (job.failure) std::rethrow_exception(job.failure);
  };
  runOnWorker([&job, &cancel] { job.status = typeset::TypesetBook(job.book, job.options, *job.writer, *job.assets, &cancel); });
  // A Cancel can arrive after the last check inside the typesetting, which then still reports
  // Done; testing the flag here keeps the file from being started.
  if (job.status == typeset::TypesetStatus::Done && !cancel.load()) {
    // The typesetting log and the block view's page division of the same
    // book, for comparing the two (only with QUILLFERN_DUMP_PDFLOG set).
    blockview::DumpExportPdfLog(writer, book, doc.pictures, doc.title);
    runOnWorker([&job, &cancel, &path, window, writing] {
      if (window) window->SetStatus(writing);
      job.written = job.writer->WriteFile(path, &job.error, &cancel);
    });
  }
  typeset::TypesetStatus status = job.status;
  if (upscaler) upscale::AppendUpscaleLog("upscale-retained " + std::to_string(upscaler->Retained()));
  // The upscaler goes with the last holder of the run's shared part: now,
  // or when a worker left running after Cancel ends.
  print.keepAlive.reset();
  if (progress) {
    // A last look for a Cancel given since the loop ended. Destroying the window then enables its
    // owner again, before the results are put together.
    if (progress->Pump()) cancel.store(true);
    progress.reset();
  }
  // A file written before the Cancel was seen stays written.
  if (cancel.load() && !job.written) status = typeset::TypesetStatus::Cancelled;
  doc.picturesBelowPrintQuality = print.notUpscaled;
  // A picture counts as below print quality whether it was refused by the upscaler or printed at
  // its own size. The two sets stay apart in print because each has its own note.
  doc.picturesBelowPrintQuality.insert(print.printedAsIs.begin(), print.printedAsIs.end());

  switch (status) {
    // The message stays empty, which tells the caller that there is nothing to report.
    case typeset::TypesetStatus::Cancelled: return result;
    case typeset::TypesetStatus::PictureFailed:
      result.message = u"Export failed: an image could not be rendered.";
      result.icon = PublishIcon::kError;
      return result;
    case typeset::TypesetStatus::Empty:
      result.message = u"There are no non-empty blocks to export.";
      return result;
    case typeset::TypesetStatus::Done: break;
  }
  // Only a real write error gets here, since a Cancel during writing was turned into Cancelled
  // above.
  if (!job.written) {
    result.message = u"PDF export failed:\n" + platform::Utf8ToUtf16(job.error);
    return result;
  }
  result.written = true;
  blockview::DumpSavedPdfLog(writer);
  result.milliseconds = uint64_t(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
  upscale::AppendUpscaleLog("export-ms " + std::to_string(result.milliseconds) +
                            " pictures2x=" + (book.pictures300Ppi ? "1" : "0"));
  const int32_t pages = int32_t(writer.PageCount());
  doc.lastPdfPageCount = uint32_t(pages);
  result.pages = pages;

  if (doc.pageLayoutReset) {
    notes += u"The page size and margins in the file left less than 1 in for text across or down, so this book "
             u"was set on the default page. Choose its page in Page Setup.\n";
  }
  // Advice only, as the file is already written. For 320 pages and an inside margin of 36 pt, the
  // required 45 pt gives a note with 0.625 in (45.0 pt) against 0.500 in (36.0 pt).
  if (book.pageLayout.binding == 0) {
    const double required = RequiredInsideMargin(pages);
    const double inside = book.pageLayout.insideMargin;
    if (required > inside) {
      notes += Printf(
          "This book is %d pages. Amazon KDP requires an inside margin of at least %.3f in (%.1f pt) at that length, "
          "but the inside margin of this file is %.3f in (%.1f pt). The file was not changed.\n",
          pages, WithoutNegativeZero(required / 72, 3), WithoutNegativeZero(required, 1),
          WithoutNegativeZero(inside / 72, 3), WithoutNegativeZero(inside, 1));
    }
  }
  notes += MissingCharacterNote(writer, fonts.fonts->name);
  for (const std::string& warning : writer.notices) notes += platform::Utf8ToUtf16(warning) + u"\n";
  std::u16string pictureNotes;
  // Goes through the blocks and looks each one up, so the notices come in the order of the book
  // and not of the ids.
  for (const BookBlock& block : book.blocks) {
    if (const auto left = leftOut.find(block.id); left != leftOut.end()) {
      pictureNotes += formats::LeftOutPictureNotice(book, block.id, left->second, u"JPEG", u"PDF") + u"\n";
    }
  }
  if (tableMissing) pictureNotes += u"Upscaler data not found: pictures enlarged without it\n";
  if (!print.printedAsIs.empty()) {
    pictureNotes += Printf("%d picture(s) could not be rendered at 300 ppi and were printed as is:",
                           int(print.printedAsIs.size())) +
                    BlockPositions(book, print.printedAsIs) + u"\n";
  }
  if (!print.notUpscaled.empty()) {
    pictureNotes += Printf("%d picture(s) not upscaled:", int(print.notUpscaled.size())) +
                    BlockPositions(book, print.notUpscaled) + u" (enlarged without ZereVOV)\n";
  }
  for (size_t begin = 0; begin < pictureNotes.size();) {
    // A last line without a line feed makes find return npos, which min turns into the end of the
    // text. An empty line has end equal to begin and is not logged.
    const size_t end = std::min(pictureNotes.find(u'\n', begin), pictureNotes.size());
    if (end > begin) upscale::AppendUpscaleLog("note " + text::NarrowUtf8(pictureNotes.substr(begin, end - begin)));
    begin = end + 1;
  }
  result.notes = notes + pictureNotes;
  result.icon = PublishIcon::kInformation;
  return result;
}

}  // namespace document
