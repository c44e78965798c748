// The preview probe: scripted requests, round trips, pictures and dumps.
#include "document/PreviewProbe.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>

#include "blockview/PageDivisionRequest.h"
#include "blockview/TypesetLogDump.h"
#include "document/BrindlecastDoc.h"
#include "document/PublishFront.h"
#include "platform/Environment.h"
#include "platform/Numbers.h"
#include "platform/TextConvert.h"

namespace document {

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The clock behind these time points is steady, so a change of the system time during a run cannot
// bend a measured span. The result is fractional milliseconds.
double MsBetween(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

// State of one probe run. The wake callback given to the builder holds a raw pointer to this
// object and touches its mutex, condition variable and wake count, so the object must stay at one
// address and the builder must be stopped before it is freed.
struct ProbeContext {
  fs::path folder;
  CBrindlecastDoc* doc = nullptr;
  publish::ExportOptions options;
  int32_t hint = 0;
  publish::PreviewPictures pictures;
  BookData snapshot;
  publish::PreviewResources resources;
  typeset::PreviewBuilder builder;
  uint64_t counter = 0;
  std::string report;
  std::mutex mutex;
  std::condition_variable arrived;
  uint64_t wakes = 0;
};

// Adds one line to the report; a line holds at most 799 bytes, the rest of
// a longer one (its line feed too) cut.
void Report(ProbeContext& context, std::string line) {
  if (line.size() > 799) line.resize(799);
  context.report += line;
}

// Milliseconds with two digits after the point, whatever the locale.
std::string Ms(double value) { return platform::FormatFixedDigits(value, 2); }

// The counter goes up before it is used, so the first request has generation 1 and 0 can stand for
// none. Book requests copy the whole snapshot, a cost that shows up in the step's prepare time
// rather than in its round trip.
typeset::PreviewRequest MakeProbeRequest(ProbeContext& context, bool sample, const std::vector<int32_t>& pages) {
  typeset::PreviewRequest request;
  request.generation = ++context.counter;
  request.sample = sample;
  request.book = sample ? publish::MakeSamplePreviewBook(context.options.houseStyle) : context.snapshot;
  publish::ApplyExportOptions(request.book, publish::kExportPdf, context.options, context.options.houseStyle);
  request.widestFolioHint = sample ? 0 : context.hint;
  if (!sample) {
    // The dump callback is set for book requests alone. ProbeStep writes the two text files when
    // the placements text that comes back is not empty.
    request.dumps = [](const typeset::BookPdfWriter& writer, std::string& placements, std::string& ops) {
      placements = blockview::FormatDryRunDump(writer.textSpans, writer.picturePlacements);
      ops = blockview::FormatPdfOpsDump(writer);
    };
  }
  request.pages = pages;
  // A page 400 points wide comes to about 600 pixels across at this scale.
  request.pixelsPerPoint = 1.5;
  publish::FillPreviewRequest(request, context.resources, context.pictures,
                              platform::Utf8ToUtf16(context.doc->pathName.string()));
  return request;
}

// Takes results until the current one has been in for 300 ms (or 120 s
// passed); the log lists every generation received.
std::unique_ptr<typeset::PreviewResult> WaitForProbeResult(ProbeContext& context, uint64_t latest, std::string& log,
                                                           int& received, double& roundTripMs,
                                                           Clock::time_point sent) {
  const Clock::time_point start = Clock::now();
  std::unique_ptr<typeset::PreviewResult> current;
  std::optional<Clock::time_point> currentAt;
  for (;;) {
    const Clock::time_point now = Clock::now();
    // The 300 ms of quiet after the current result give late results of older requests time to
    // show up in the log. When the 120 s limit ends the loop without a current result, the caller
    // gets null.
    if (MsBetween(start, now) >= 120000 || (currentAt && MsBetween(*currentAt, now) >= 300)) break;
    if (std::unique_ptr<typeset::PreviewResult> result = context.builder.TakeResult()) {
      ++received;
      if (!log.empty()) log += ',';
      // A result is current when its generation is the newest one submitted. After five quick
      // requests numbered 5 to 9, only 9 counts; if 5 also arrives, the log reads
      // "5(dropped),9(current)".
      const bool isCurrent = latest != 0 && result->generation == latest;
      log += std::to_string(result->generation) + (isCurrent ? "(current)" : "(dropped)");
      if (isCurrent) {
        current = std::move(result);
        currentAt = Clock::now();
        // Counted from the moment just before the last Submit, so the time taken to prepare the
        // request is not part of it. It stays 0 when no current result arrives.
        roundTripMs = MsBetween(sent, *currentAt);
      }
      // Goes straight back for another result, so that several waiting ones are taken without a
      // pause between them.
      continue;
    }
    std::unique_lock lock(context.mutex);
    // The wait needs no condition of its own, because the loop asks TakeResult again after every
    // wake-up. Should a notification fall between that call and this wait, the 20 ms limit bounds
    // the delay, and it also lets the time limits above be checked while nothing arrives.
    context.arrived.wait_for(lock, std::chrono::milliseconds(20));
  }
  return current;
}

// Binary mode keeps the dump's line feeds as they are on every platform. A file that cannot be
// opened is skipped without a word in the report.
void WriteBytes(const fs::path& path, const std::string& bytes) {
  if (FILE* file = std::fopen(path.c_str(), "wb")) {
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
  }
}

// Submits the requests, waits for the newest one's result, reports it and saves its pages. If that
// result lacked drop cap plates, they are made here and the same pages are requested again, for up
// to three rounds.
void ProbeStep(ProbeContext& context, const char* name, bool sample, const std::vector<int32_t>& pages,
               int requestCount) {
  double prepareMs = 0;
  Clock::time_point sent;
  const auto submit = [&] {
    const Clock::time_point before = Clock::now();
    typeset::PreviewRequest request = MakeProbeRequest(context, sample, pages);
    prepareMs = MsBetween(before, Clock::now());
    // Taken after the request is built, which keeps the round trip apart from the prepare time.
    // With several requests both values are those of the last one.
    sent = Clock::now();
    context.builder.Submit(std::move(request));
  };
  for (int i = 0; i < requestCount; ++i) submit();
  int requests = requestCount;
  for (int round = 1; round <= 3; ++round) {
    // MakeProbeRequest is the one place that raises the counter, so here it holds the generation
    // of the request submitted last.
    const uint64_t latest = context.counter;
    std::string log;
    int received = 0;
    double roundTripMs = 0;
    std::unique_ptr<typeset::PreviewResult> result =
        WaitForProbeResult(context, latest, log, received, roundTripMs, sent);
    if (!result) {
      Report(context, std::string(name) + " round " + std::to_string(round) + ": requests=" + std::to_string(requests) +
                          " latest=" + std::to_string(latest) + " received=" + std::to_string(received) + " [" + log +
                          "] NO CURRENT RESULT\n");
      return;
    }
    std::string sizes;
    for (size_t i = 0; i < result->pages.size(); ++i) {
      if (i) sizes += ',';
      sizes += std::to_string(result->pages[i].width) + "x" + std::to_string(result->pages[i].height);
    }
    Report(context, std::string(name) + " round " + std::to_string(round) + ": requests=" + std::to_string(requests) +
                        " latest=" + std::to_string(latest) + " received=" + std::to_string(received) + " [" + log +
                        "] pages=" + typeset::JoinPageNumbers(pages) + " built=" + std::to_string(result->pageCount) +
                        " nothing=" + (result->nothing ? "1" : "0") + " sizes=" + sizes +
                        " missingPlates=" + std::to_string(result->missingLetters.size()) +
                        " prepareMs(last)=" + Ms(prepareMs) + " roundTripMs=" + Ms(roundTripMs) +
                        " elapsedMs=" + Ms(result->elapsedMs) + " buildMs=" + Ms(result->buildMs) +
                        " finishMs=" + Ms(result->finishMs) + " paintMs=" + Ms(result->paintMs) +
                        " error=" + (result->error.empty() ? "-" : result->error) + "\n");
    const std::string stem = std::string(name) + "_r" + std::to_string(round);
    // Both lengths are checked because the file name takes its page number from the pages asked
    // for. The second image of a request for 200 and 201 in round 1 becomes
    // "p200-201_r1_p201.png".
    for (size_t i = 0; i < result->pages.size() && i < pages.size(); ++i) {
      if (result->pages[i].width <= 0) continue;
      typeset::WritePageImage(result->pages[i], context.folder / (stem + "_p" + std::to_string(pages[i]) + ".png"));
    }
    if (!result->placementsDump.empty()) {
      WriteBytes(context.folder / (stem + ".placements.txt"), result->placementsDump);
      WriteBytes(context.folder / (stem + ".ops.txt"), result->opsDump);
    }
    // With no plates missing the pages are complete and the step is over, usually before its third
    // round.
    if (result->missingLetters.empty()) return;
    // PlatesMade is a running total over the whole probe, so the count before the call is needed
    // to report this round's share.
    const int32_t madeBefore = context.resources.PlatesMade();
    const Clock::time_point platesStart = Clock::now();
    context.resources.MakeDropCapPlates(result->missingLetters);
    Report(context, std::string(name) + " round " + std::to_string(round) + ": made " +
                        std::to_string(context.resources.PlatesMade() - madeBefore) + " plates in " +
                        Ms(MsBetween(platesStart, Clock::now())) + " ms (total so far " +
                        std::to_string(context.resources.PlatesMade()) + " in " + Ms(context.resources.PlateMs()) + " ms)\n");
    requests = 1;
    submit();
  }
}

}  // namespace

void RunPreviewProbe(CBrindlecastDoc& doc, int32_t widestFolioHint) {
  const std::optional<std::string> variable = platform::GetVariable("QUILLFERN_PREVIEW_PROBE");
  if (!variable) return;
  const std::string_view folder(*variable);
  if (folder.empty() || folder.size() >= 260) return;
  // Kept on the heap so that its address stays fixed for the wake callback and so that it can be
  // freed before the report is written.
  auto context = std::make_unique<ProbeContext>();
  context->folder = fs::path(folder);
  context->doc = &doc;
  Report(*context, "probe doc=" + doc.pathName.string() + "\n");
  context->options = publish::ExportOptionsFromDocument(doc.book, ExportDocumentPath(doc), publish::kExportPdf, false);
  context->hint = widestFolioHint;
  Report(*context, "request as the PDF export dialog's: widestFolioHint=" + std::to_string(widestFolioHint) + "\n");
  context->snapshot = blockview::SnapshotBookData(doc.book);
  context->pictures = PreviewPicturesOf(context->snapshot, doc);
  ProbeContext* raw = context.get();
  // Counts the wake under the mutex that WaitForProbeResult waits with, then notifies it. The
  // result itself is fetched by the waiting side through TakeResult.
  context->builder.Start([raw] {
    std::lock_guard lock(raw->mutex);
    ++raw->wakes;
    raw->arrived.notify_all();
  });
  // The steps share one builder and one set of resources, so their order matters: the first meets
  // them unused, and the later ones profit from whatever they kept. Each name also starts the file
  // names of its step, so two steps with the same name would overwrite each other's files.
  ProbeStep(*context, "cold_1-3", false, {1, 2, 3}, 1);
  ProbeStep(*context, "warm_1-3", false, {1, 2, 3}, 1);
  ProbeStep(*context, "warm_1-3_again", false, {1, 2, 3}, 1);
  ProbeStep(*context, "p200-201", false, {200, 201}, 1);
  ProbeStep(*context, "rapid5_1-3", false, {1, 2, 3}, 5);
  ProbeStep(*context, "sample_1", true, {1}, 1);
  const Clock::time_point stopStart = Clock::now();
  // Must come before the context is freed, since the wake callback still points into it.
  context->builder.Stop();
  Report(*context, "stop: " + Ms(MsBetween(stopStart, Clock::now())) + " ms\n");
  // Copied out because the next line destroys the context that owns the text.
  const std::string report = context->report;
  context.reset();
  typeset::AppendPreviewTimingLine(fs::path(folder) / "probe.txt", report);
}

}  // namespace document
