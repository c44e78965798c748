// Page division's state machine on the pane's side.
#include "blockview/PageDivisionState.h"

namespace blockview {

// Decides when a dry run is requested, whether its result still holds and when page marks are
// shown. Toggles, setting changes, the timer and finished runs come in as calls; requests, timers
// and marks go out through host_. A generation number links the two directions: MakeRequest raises
// it, and OnPageDivisionResult drops a result that carries another number. pageDivisionDirty means
// a new run is needed, while resultValid means the stored lines can be mapped to the current
// layout.
bool PrintLayoutSettings::operator==(const PrintLayoutSettings& o) const {
  return printStyle == o.printStyle && justify == o.justify && hyphenate == o.hyphenate &&
         quoteStyle == o.quoteStyle && pageLayout == o.pageLayout && einkEnabled == o.einkEnabled &&
         einkMode == o.einkMode;
}

// No book gives default settings, so comparisons also work then. Every field that operator==
// compares has to be captured here.
PrintLayoutSettings CapturePrintLayout(const BookData* book) {
  PrintLayoutSettings settings;
  if (!book) return settings;
  settings.printStyle = book->printStyle;
  settings.justify = book->justify;
  settings.hyphenate = book->hyphenate;
  settings.quoteStyle = book->quoteStyle;
  settings.pageLayout = book->pageLayout;
  settings.einkEnabled = book->einkEnabled;
  settings.einkMode = book->einkMode;
  return settings;
}

bool PageDivisionState::IsBookTooLargeForPageDivision() const {
  // The namespace qualifier is needed: the plain name would find this member, which takes no
  // argument.
  return blockview::IsBookTooLargeForPageDivision(host_.Book());
}

// A forced value overrides both the stored preference and the size limit.
bool PageDivisionState::SwitchedOn() const {
  if (pageDivisionForced) return forcedPageDivisionValue;
  return showPageDivision && !IsBookTooLargeForPageDivision();
}

// Acts only when the combined condition changes, so repeated calls neither submit another run nor
// map again.
bool PageDivisionState::UpdatePageDivisionState() {
  const bool on = host_.HasWindow() && host_.Book() && host_.ReadingMode() && !host_.ReaderReflow() && SwitchedOn();
  if (on == pageDivisionOn) return on;
  pageDivisionOn = on;
  if (on) {
    // A result that is still current is mapped again without a new run.
    if (pageDivisionDirty || !resultValid) {
      MakeRequest();
    } else {
      Map();
      host_.Invalidate();
    }
    return true;
  }
  host_.KillRequestTimer();
  host_.CancelPendingRequest();
  host_.ReleaseWorkerCache();
  // The cancelled request will not supply the result, so the work is marked as still to do for the
  // next switch-on.
  if (requestOutstanding) {
    pageDivisionDirty = true;
    requestOutstanding = false;
  }
  host_.SetPageMarks({});
  host_.Invalidate();
  return false;
}

void PageDivisionState::ResetPageDivision() {
  host_.KillRequestTimer();
  host_.CancelPendingRequest();
  host_.ReleaseWorkerCache();
  // A result still on its way for the previous state no longer matches and is ignored.
  ++pageDivisionGeneration;
  resultValid = false;
  resultPageCount = 0;
  pageLines.clear();
  pageImages.clear();
  host_.SetPageMarks({});
  pageDivisionForced = false;
  // Set to off before UpdatePageDivisionState below, which would otherwise see no change and
  // request nothing.
  pageDivisionOn = false;
  pageDivisionDirty = true;
  requestOutstanding = false;
  printLayout = CapturePrintLayout(host_.Book());
  if (host_.HasWindow()) {
    UpdatePageDivisionState();
    host_.Invalidate();
  }
}

// More than a query: a change discards the stored result and its marks, since they were laid out
// with the old settings. The new settings are stored at once, so a second call returns false.
bool PageDivisionState::HasPrintLayoutChanged() {
  PrintLayoutSettings now = CapturePrintLayout(host_.Book());
  if (now == printLayout) return false;
  printLayout = std::move(now);
  pageDivisionDirty = true;
  ++pageDivisionGeneration;
  host_.CancelPendingRequest();
  requestOutstanding = false;
  resultValid = false;
  resultPageCount = 0;
  pageLines.clear();
  pageImages.clear();
  host_.SetPageMarks({});
  host_.Invalidate();
  return true;
}

void PageDivisionState::RearmPageDivision() {
  pageDivisionDirty = true;
  HasPrintLayoutChanged();
  // Read before the update. If page division has only now come on, the update has already made the
  // request and no timer is needed; if it was on, the run waits for the delay.
  const bool wasOn = pageDivisionOn;
  if (UpdatePageDivisionState() && wasOn) host_.SetRequestTimer(kRequestDelayMs);
}

void PageDivisionState::OnRequestTimer() {
  host_.KillRequestTimer();
  // Conditions are tested again because the mode, the book or the switch may have changed during
  // the delay.
  if (pageDivisionDirty && host_.HasWindow() && host_.Book() && host_.ReadingMode() && !host_.ReaderReflow() &&
      SwitchedOn())
    MakeRequest();
}

void PageDivisionState::MakeRequest() {
  // A pending timer would otherwise submit the same work a second time.
  host_.KillRequestTimer();
  if (!host_.Book()) return;
  ++pageDivisionGeneration;
  host_.SubmitRequest(pageDivisionGeneration);
  pageDivisionDirty = false;
  requestOutstanding = true;
}

void PageDivisionState::OnPageDivisionResult(int32_t generation, std::unique_ptr<DryRunResult> result) {
  // If generation 7 was submitted and a settings change raised the counter to 8, the result for 7
  // ends here.
  if (!result || generation != pageDivisionGeneration) return;
  requestOutstanding = false;
  host_.TraceDryRun(result->elapsedMs);
  const bool complete =
      result->status == typeset::TypesetStatus::Done || result->status == typeset::TypesetStatus::Empty;
  // A failed or cancelled run leaves the previous lines and marks in place.
  if (result->failed || !complete) return;
  pageLines.clear();
  pageImages.clear();
  TakePageDivisionLogs(*result, pageLines, pageImages);
  resultPageCount = int32_t(result->pageCount);
  resultValid = true;
  // While page division is off, the result is only stored.
  if (pageDivisionOn) {
    Map();
    host_.Invalidate();
  }
}

void PageDivisionState::Map() {
  // Recorded even when the marks are cleared, so MapIfLayoutChanged compares against the layout
  // last handled.
  mappedLayoutGeneration = host_.LayoutGeneration();
  if (!resultValid || !pageDivisionOn) {
    host_.SetPageMarks({});
    return;
  }
  host_.SetPageMarks(BuildPageMarks(pageLines, pageImages, host_.CollectBlockRowInfo()));
}

void PageDivisionState::MapIfLayoutChanged() {
  if (resultValid && pageDivisionOn && host_.LayoutGeneration() != mappedLayoutGeneration) Map();
}

void PageDivisionState::TogglePageDivision() {
  // In a book that is too large, the first toggle forces page division on without touching the
  // saved preference; later ones flip the forced value until ResetPageDivision ends it.
  if (pageDivisionForced) {
    forcedPageDivisionValue = !forcedPageDivisionValue;
  } else if (IsBookTooLargeForPageDivision()) {
    pageDivisionForced = true;
    forcedPageDivisionValue = true;
  } else {
    showPageDivision = !showPageDivision;
    host_.WriteShowPageDivision(showPageDivision);
  }
  UpdatePageDivisionState();
}

// Shows the chosen setting, not pageDivisionOn, so it can be true outside reading mode, where no
// marks are shown.
bool PageDivisionState::ToggleChecked() const {
  if (pageDivisionForced) return forcedPageDivisionValue;
  return showPageDivision && !IsBookTooLargeForPageDivision();
}

}  // namespace blockview
