// The block pane's thumbnails made when shown: after a paint, the first card
// on screen whose thumbnail is due has it made, with those of every block
// showing the same picture, on a thread of its own; the result comes back
// through a mailbox and is taken into the book on the UI thread, which lays
// those blocks out again and asks for the next. One job runs at a time, so
// at most one pool picture is copied and decoded at once.
#include <optional>
#include <thread>

#include "blockview/ui/BlockPane.h"
#include "document/BrindlecastDoc.h"
#include "platform/ui/UiMailbox.h"

namespace blockview::ui {
namespace {

constexpr int kMsgThumbnailsMade = 1;

struct MadePayload : platform::ui::MessagePayload {
  ThumbnailJob job;
};

}  // namespace

struct CBlockPane::ThumbnailParts {
  explicit ThumbnailParts(CBlockPane& owner)
      : pane(owner), mailbox([this](int id, int64_t, std::unique_ptr<platform::ui::MessagePayload> payload) {
          Deliver(id, std::move(payload));
        }) {}

  ~ThumbnailParts() {
    if (worker.joinable()) worker.join();
    mailbox.DiscardPending();
  }

  void MakeNext() {
    if (running || !pane.document_ || !pane.GetHandle()) return;
    const int32_t top = std::max(0, pane.scrollY);
    for (uint32_t blockId : pane.renderer.DueThumbnailsInWindow(top, top + pane.ClientRect().Height())) {
      std::optional<ThumbnailJob> job = pane.document_->MakeThumbnailJob(blockId);
      if (!job) continue;
      if (worker.joinable()) worker.join();  // it has posted its result already
      running = true;
      worker = std::thread([sender = mailbox.Sender(), made = std::move(*job)]() mutable {
        RunThumbnailJob(made);
        auto payload = std::make_unique<MadePayload>();
        payload->job = std::move(made);
        sender.Post(kMsgThumbnailsMade, 0, std::move(payload));
      });
      return;
    }
  }

  void Deliver(int id, std::unique_ptr<platform::ui::MessagePayload> payload) {
    running = false;
    auto* made = dynamic_cast<MadePayload*>(payload.get());
    if (id != kMsgThumbnailsMade || !made || !pane.document_ || !pane.GetHandle()) return;
    // A job for a book since replaced or changed takes nothing; the next
    // paint asks again for what is due then.
    const std::vector<uint32_t> taken = pane.document_->TakeThumbnails(made->job);
    for (uint32_t blockId : taken) pane.RelayoutChangedBlock(blockId);
    if (taken.empty()) pane.InvalidateAll();
  }

  CBlockPane& pane;
  platform::ui::UiMailbox mailbox;
  std::thread worker;
  bool running = false;
};

void CBlockPane::ThumbnailPartsDeleter::operator()(ThumbnailParts* parts) const { delete parts; }

void CBlockPane::MakeDueThumbnails() {
  if (!thumbnails_) thumbnails_.reset(new ThumbnailParts(*this));
  thumbnails_->MakeNext();
}

bool CBlockPane::MakingThumbnail() const { return thumbnails_ && thumbnails_->running; }

}  // namespace blockview::ui
