// The block pane's side of page division without a window: whether page
// division is on, when a new dry run is due (one second after the last
// change), which results are accepted, and turning a result into page marks
// over the current layout.
//
// The pane owns one PageDivisionState and answers its PageDivisionHost: the
// timer, the worker, the renderer's rows and marks live in the window. UI
// thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "blockview/PageMarks.h"
#include "blockview/PageDivisionRequest.h"
#include "model/BookData.h"

namespace blockview {

// Everything of the book record that changes the printed page layout.
struct PrintLayoutSettings {
  HouseStyle printStyle;
  bool justify = true;
  bool hyphenate = true;
  uint8_t quoteStyle = 0;
  PageLayout pageLayout;
  bool einkEnabled = false;
  int32_t einkMode = 0;
  bool operator==(const PrintLayoutSettings& other) const;
};

// The book's print layout; the defaults without a book.
PrintLayoutSettings CapturePrintLayout(const BookData* book);

// What page division asks of the pane that owns it.
class PageDivisionHost {
 public:
  virtual ~PageDivisionHost() = default;
  virtual bool HasWindow() const = 0;
  // The document's book; null without a document.
  virtual const BookData* Book() const = 0;
  // The renderer shows the book for reading, and reflows it for a reader.
  virtual bool ReadingMode() const = 0;
  virtual bool ReaderReflow() const = 0;
  // The one-second timer after changes; setting it again restarts it.
  virtual void SetRequestTimer(int milliseconds) = 0;
  virtual void KillRequestTimer() = 0;
  // Builds the request for `generation` from the document and hands it to
  // the worker, creating the worker on first use.
  virtual void SubmitRequest(int32_t generation) = 0;
  // The worker, when it exists, drops its pending request.
  virtual void CancelPendingRequest() = 0;
  // The worker, when it exists, releases its cache.
  virtual void ReleaseWorkerCache() = 0;
  // For every laid-out block in layout order: its id, whether it is a
  // picture and its rows with visible text.
  virtual std::vector<BlockRowInfo> CollectBlockRowInfo() = 0;
  // Raised by the renderer on every new layout.
  virtual uint64_t LayoutGeneration() const = 0;
  // The renderer's marks (empty to clear) and the mismatched blocks for its
  // page dump.
  virtual void SetPageMarks(PageMarkList marks) = 0;
  virtual void Invalidate() = 0;
  // The setting View/ShowPageDivision changed.
  virtual void WriteShowPageDivision(bool) {}
  // The worker's measured duration of an accepted dry run.
  virtual void TraceDryRun(double /*milliseconds*/) {}
};

class PageDivisionState {
 public:
  static constexpr int kRequestDelayMs = 1000;

  explicit PageDivisionState(PageDivisionHost& host) : host_(host) {}

  bool showPageDivision = true;
  bool forcedPageDivisionValue = false;
  bool pageDivisionForced = false;
  bool pageDivisionOn = false;
  bool pageDivisionDirty = true;
  bool requestOutstanding = false;
  int32_t pageDivisionGeneration = 0;
  bool resultValid = false;
  int32_t resultPageCount = 0;
  std::vector<PageLine> pageLines;
  std::vector<PageImage> pageImages;
  uint64_t mappedLayoutGeneration = 0;
  PrintLayoutSettings printLayout;

  // Whether the book's live text is too large for page division by itself.
  bool IsBookTooLargeForPageDivision() const;
  // Recomputes whether page division is on; turning on makes a request or
  // maps the kept result, turning off stops the timer and the worker's
  // pending request and clears the marks. Returns the new state.
  bool UpdatePageDivisionState();
  // Forgets the result and the forced state for a new document.
  void ResetPageDivision();
  // On a change of the print layout drops the result and returns true.
  bool HasPrintLayoutChanged();
  // After a change: marks a request as due and restarts the timer.
  void RearmPageDivision();
  // The timer: makes the request when one is due and page division may run.
  void OnRequestTimer();
  // Hands a request for a new generation to the worker.
  void MakeRequest();
  // A posted result; a stale one is dropped, a complete one kept and mapped.
  void OnPageDivisionResult(int32_t generation, std::unique_ptr<DryRunResult> result);
  // Maps the kept result onto the current layout (or clears the marks).
  void Map();
  // Before painting: maps again when the renderer has laid out anew.
  void MapIfLayoutChanged();
  // The "Show Page Division (PDF)" command, and its check mark.
  void TogglePageDivision();
  bool ToggleChecked() const;

 private:
  // Page division would be on by the switches alone.
  bool SwitchedOn() const;
  PageDivisionHost& host_;
};

}  // namespace blockview
