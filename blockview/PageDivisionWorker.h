// The long-lived worker thread of page division: it always works on the
// newest request, abandons a run that a newer request made stale, keeps
// composed paragraphs between runs, and hands each complete result to the
// pane through a poster (the pane's mailbox). It never touches a window.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "blockview/PageDivisionRequest.h"

namespace blockview {

// How results reach the pane. Post runs on the worker thread; DiscardQueued
// on the thread that calls PageDivisionWorker::Stop (the UI thread).
class PageDivisionPoster {
 public:
  virtual ~PageDivisionPoster() = default;
  // Queues the result for the pane (the generation rides along); false when
  // the pane is gone, the result then being destroyed.
  virtual bool Post(int32_t generation, std::unique_ptr<DryRunResult> result) = 0;
  // Destroys every result posted and not yet delivered.
  virtual void DiscardQueued() = 0;
};

class PageDivisionWorker {
 public:
  explicit PageDivisionWorker(std::shared_ptr<PageDivisionPoster> poster);
  ~PageDivisionWorker();  // stops first
  PageDivisionWorker(const PageDivisionWorker&) = delete;
  PageDivisionWorker& operator=(const PageDivisionWorker&) = delete;

  // Replaces any pending request, marks a running dry run stale, and starts
  // the thread on first use. Dropped after Stop. Throws std::system_error
  // when the thread cannot start.
  void Submit(PageDivisionRequest request);
  // Drops the pending request and marks a running dry run stale.
  void CancelPending();
  // Asks the thread to drop its paragraph cache and give the memory back.
  void ReleaseCache();
  // Ends the thread (joined here; never call from a posted result's own
  // thread) and discards results queued and not yet delivered.
  void Stop();

  // Whether the thread was started and not yet joined.
  bool IsRunning() const { return thread_.joinable(); }

 private:
  void Run();

  std::shared_ptr<PageDivisionPoster> poster_;
  std::thread thread_;
  std::mutex lock_;
  std::condition_variable wake_;
  std::optional<PageDivisionRequest> pending_;
  bool stopRequested_ = false;
  bool releaseCacheRequested_ = false;
  std::atomic<bool> cancelFlag_{false};
  std::unique_ptr<DryRunCache> cache_;
};

}  // namespace blockview
