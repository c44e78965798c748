// The background workers of ComposeAhead.
#include "typeset/pages/ComposeAhead.h"

#include <new>
#include <system_error>

namespace typeset {

ComposeAhead::ComposeAhead(size_t threads, size_t queued) : queued_(queued > 0 ? queued : 1) {
  try {
    for (size_t i = 0; i < threads; ++i) workers_.emplace_back([this] { Work(); });
  } catch (const std::system_error&) {
    // Fewer workers; with none, jobs are dropped.
  }
}

ComposeAhead::~ComposeAhead() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    jobs_.clear();
  }
  changed_.notify_all();
  for (std::thread& worker : workers_) worker.join();
}

void ComposeAhead::Add(std::function<void()> job) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (workers_.empty()) return;
  changed_.wait(lock, [&] { return jobs_.size() < queued_; });
  jobs_.push_back(std::move(job));
  lock.unlock();
  changed_.notify_all();
}

void ComposeAhead::Wait() {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [&] { return jobs_.empty() && running_ == 0; });
}

void ComposeAhead::Work() {
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      changed_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
      if (jobs_.empty()) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
      ++running_;
    }
    changed_.notify_all();
    try {
      job();
    } catch (const std::bad_alloc&) {
      // Only a cache entry is lost.
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      --running_;
    }
    changed_.notify_all();
  }
}

}  // namespace typeset
