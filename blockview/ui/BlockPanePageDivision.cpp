// The block pane's page division: it owns the state, answers its host
// questions from the window and the renderer, owns the worker that runs the
// dry runs, and receives the worker's results through a mailbox on the UI
// thread.
#include <wx/timer.h>

#include "blockview/PageDivisionWorker.h"
#include "blockview/ui/BlockPane.h"
#include "document/BrindlecastDoc.h"
#include "platform/TimingTrace.h"
#include "platform/ui/UiMailbox.h"
#include "typeset/dropcaps/DropCapPlates.h"

namespace blockview::ui {
namespace {

constexpr int kMsgPageDivisionDone = 1;
constexpr std::u16string_view kView = u"View";
constexpr std::u16string_view kShowPageDivision = u"ShowPageDivision";

struct DryRunPayload : platform::ui::MessagePayload {
  std::unique_ptr<DryRunResult> result;
};

// The worker's results go into the pane's mailbox; the generation rides as
// the message's parameter.
class MailboxPoster : public PageDivisionPoster {
 public:
  explicit MailboxPoster(platform::ui::UiMailbox& mailbox) : mailbox_(mailbox), sender_(mailbox.Sender()) {}
  bool Post(int32_t generation, std::unique_ptr<DryRunResult> result) override {
    auto payload = std::make_unique<DryRunPayload>();
    payload->result = std::move(result);
    return sender_.Post(kMsgPageDivisionDone, generation, std::move(payload));
  }
  // Only the UI thread calls this (from the worker's Stop), while the
  // mailbox still exists: the pane stops the worker before its mailbox goes.
  void DiscardQueued() override { mailbox_.DiscardPending(); }

 private:
  platform::ui::UiMailbox& mailbox_;
  platform::ui::MailboxSender sender_;
};

}  // namespace

struct CBlockPane::PageDivisionParts : PageDivisionHost {
  explicit PageDivisionParts(CBlockPane& owner)
      : pane(owner),
        state(*this),
        mailbox([this](int id, int64_t generation, std::unique_ptr<platform::ui::MessagePayload> payload) {
          Deliver(id, generation, std::move(payload));
        }) {
    timer.SetOwner(&pane, kTimerPageDivision);
    state.showPageDivision = pane.settings_.GetInt(kView, kShowPageDivision, 1) != 0;
  }

  ~PageDivisionParts() override {
    timer.Stop();
    // Joins the thread and discards its undelivered results while the
    // mailbox is still there.
    if (worker) worker->Stop();
    worker.reset();
  }

  void Deliver(int id, int64_t generation, std::unique_ptr<platform::ui::MessagePayload> payload) {
    auto* record = dynamic_cast<DryRunPayload*>(payload.get());
    if (id != kMsgPageDivisionDone || !record) return;
    state.OnPageDivisionResult(static_cast<int32_t>(generation), std::move(record->result));
  }

  // ---- PageDivisionHost ----
  bool HasWindow() const override { return pane.GetHandle() != nullptr; }
  const BookData* Book() const override { return pane.document_ ? &pane.document_->book : nullptr; }
  bool ReadingMode() const override { return pane.renderer.readingMode; }
  bool ReaderReflow() const override { return pane.renderer.readerReflow; }
  void SetRequestTimer(int milliseconds) override { timer.StartOnce(milliseconds); }
  void KillRequestTimer() override { timer.Stop(); }

  void SubmitRequest(int32_t generation) override {
    if (!pane.document_) return;
    if (!worker) worker = std::make_unique<PageDivisionWorker>(std::make_shared<MailboxPoster>(mailbox));
    PageDivisionRequest request;
    {
      platform::ScopedTiming timing("PageDivision::MakeRequest");
      const CBrindlecastDoc& doc = *pane.document_;
      request = BuildPageDivisionRequest(doc.book, doc.pictures, doc.title, generation, dropCapCache);
    }
    worker->Submit(std::move(request));
  }

  void CancelPendingRequest() override {
    if (worker) worker->CancelPending();
  }
  void ReleaseWorkerCache() override {
    if (worker) worker->ReleaseCache();
  }

  std::vector<BlockRowInfo> CollectBlockRowInfo() override {
    std::vector<BlockRowInfo> blocks;
    for (CBlockRenderer::BlockRowInfo& info : pane.renderer.CollectBlockRowInfo()) {
      BlockRowInfo& block = blocks.emplace_back();
      block.blockId = info.blockId;
      block.isPicture = info.picture != 0;
      block.textRows.assign(info.rows.begin(), info.rows.end());
    }
    return blocks;
  }

  uint64_t LayoutGeneration() const override { return static_cast<uint64_t>(pane.renderer.layoutGeneration); }

  void SetPageMarks(PageMarkList marks) override {
    const bool mapped = !marks.marks.empty() || !marks.mismatched.empty();
    pane.renderer.pageMarks = std::move(marks.marks);
    if (mapped) pane.renderer.DumpPages(marks.mismatched);
  }

  void Invalidate() override { pane.InvalidateAll(); }

  void WriteShowPageDivision(bool on) override { pane.settings_.WriteInt(kView, kShowPageDivision, on ? 1 : 0); }

  void TraceDryRun(double milliseconds) override {
    platform::TimingTrace::Get().WriteFinished("PageDivision::DryRun", milliseconds);
  }

  CBlockPane& pane;
  PageDivisionState state;
  // Declared before the worker, so that the worker (stopped in the
  // destructor) never outlives the mailbox it posts to.
  platform::ui::UiMailbox mailbox;
  typeset::DropCapCache dropCapCache;
  std::unique_ptr<PageDivisionWorker> worker;
  wxTimer timer;
};

void CBlockPane::PageDivisionPartsDeleter::operator()(PageDivisionParts* parts) const { delete parts; }

PageDivisionState& CBlockPane::PageDivision() {
  if (!pageDivision_) pageDivision_.reset(new PageDivisionParts(*this));
  return pageDivision_->state;
}

bool CBlockPane::UpdatePageDivisionState() { return PageDivision().UpdatePageDivisionState(); }

void CBlockPane::TogglePageDivision() { PageDivision().TogglePageDivision(); }

bool CBlockPane::PageDivisionChecked() const {
  if (!pageDivision_) return false;
  return pageDivision_->state.ToggleChecked();
}

void CBlockPane::RearmPageDivision() { PageDivision().RearmPageDivision(); }

void CBlockPane::ResetPageDivision() { PageDivision().ResetPageDivision(); }

void CBlockPane::MapPageDivisionIfLayoutChanged() {
  if (!pageDivision_) return;
  PageDivisionState& state = pageDivision_->state;
  // Blocks waiting for their layout have no rows to map onto yet.
  if (!state.resultValid || !state.pageDivisionOn || renderer.LayoutPending() ||
      static_cast<uint64_t>(renderer.layoutGeneration) == state.mappedLayoutGeneration)
    return;
  platform::ScopedTiming timing("PageDivision::Map");
  state.Map();
}

}  // namespace blockview::ui
