// The page-division worker thread and its hand-over protocol.
#include "blockview/PageDivisionWorker.h"

#include <system_error>
#include <utility>

#include "platform/HeapMemory.h"

namespace blockview {

// Carries out dry runs one after another on a thread that the first Submit starts. Callers leave a
// request or a flag under lock_ and signal wake_; Run takes it out, works with the lock released
// and hands the result to poster_. A run in progress learns that it is stale through cancelFlag_
// alone. Stop is final: every later Submit returns at once.
PageDivisionWorker::PageDivisionWorker(std::shared_ptr<PageDivisionPoster> poster)
    : poster_(std::move(poster)), cache_(std::make_unique<DryRunCache>()) {}

PageDivisionWorker::~PageDivisionWorker() { Stop(); }

void PageDivisionWorker::Submit(PageDivisionRequest request) {
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (stopRequested_) return;
    pending_ = std::move(request);
    // Run lowers this flag under the same lock as it takes a request, so raising it here stales
    // the run before, not this request.
    cancelFlag_.store(true);
    if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
  }
  wake_.notify_one();
}

void PageDivisionWorker::CancelPending() {
  std::lock_guard<std::mutex> guard(lock_);
  pending_.reset();
  cancelFlag_.store(true);
}

void PageDivisionWorker::ReleaseCache() {
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (!thread_.joinable()) return;
    releaseCacheRequested_ = true;
  }
  wake_.notify_one();
}

void PageDivisionWorker::Stop() {
  {
    std::lock_guard<std::mutex> guard(lock_);
    stopRequested_ = true;
    pending_.reset();
    cancelFlag_.store(true);
  }
  // The lock is free again before the join, because Run must retake it after its dry run to
  // finish.
  wake_.notify_one();
  if (thread_.joinable()) {
    if (thread_.get_id() == std::this_thread::get_id())
      throw std::system_error(std::make_error_code(std::errc::resource_deadlock_would_occur));
    thread_.join();
  }
  if (poster_) poster_->DiscardQueued();
}

void PageDivisionWorker::Run() {
  for (;;) {
    std::unique_lock<std::mutex> guard(lock_);
    wake_.wait(guard, [this] { return stopRequested_ || releaseCacheRequested_ || pending_.has_value(); });
    if (stopRequested_) return;
    // A pending request stays queued here; the next turn takes it and starts with an empty cache.
    if (releaseCacheRequested_) {
      releaseCacheRequested_ = false;
      guard.unlock();
      cache_ = std::make_unique<DryRunCache>();
      platform::ReturnFreeHeapPages();
      continue;
    }
    PageDivisionRequest request = std::move(*pending_);
    pending_.reset();
    cancelFlag_.store(false);
    guard.unlock();

    auto result = std::make_unique<DryRunResult>(RunPageDivisionDryRun(request, &cancelFlag_, cache_.get()));

    guard.lock();
    // Tested again because a newer request may have arrived after the dry run's last look at the
    // flag.
    if (!stopRequested_ && !cancelFlag_.load() && result->status != typeset::TypesetStatus::Cancelled && poster_) {
      // Posting under the lock keeps Stop's discard after every post.
      poster_->Post(request.generation, std::move(result));
    }
    guard.unlock();
    result.reset();
  }
}

}  // namespace blockview
