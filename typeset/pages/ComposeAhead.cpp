// The background workers of ComposeAhead.
#include "typeset/pages/ComposeAhead.h"

#include <algorithm>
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
  workReady_.notify_all();
  for (std::thread& worker : workers_) worker.join();
}

void ComposeAhead::WaitAsCaller(std::unique_lock<std::mutex>& lock, const std::function<bool()>& done) {
  ++callersWaiting_;
  callerWake_.wait(lock, done);
  --callersWaiting_;
}

size_t ComposeAhead::Add(std::function<void()> job) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (workers_.empty()) return 0;
  if (jobs_.size() >= queued_) WaitAsCaller(lock, [&] { return jobs_.size() < queued_; });
  const size_t ticket = ++lastTicket_;
  jobs_.push_back({ticket, std::move(job)});
  lock.unlock();
  workReady_.notify_one();
  return ticket;
}

void ComposeAhead::Settle(size_t ticket) {
  if (ticket == 0) return;
  std::unique_lock<std::mutex> lock(mutex_);
  const auto queued = std::find_if(jobs_.begin(), jobs_.end(), [&](const Job& j) { return j.ticket == ticket; });
  if (queued != jobs_.end()) {
    jobs_.erase(queued);
    const bool wake = callersWaiting_ > 0;  // room in the queue
    lock.unlock();
    if (wake) callerWake_.notify_all();
    return;
  }
  const auto finished = [&] {
    return std::find(runningTickets_.begin(), runningTickets_.end(), ticket) == runningTickets_.end();
  };
  // While the job runs, the caller takes queued jobs itself rather than
  // sit idle; only the caller adds jobs, so none arrive while it waits.
  while (!finished()) {
    if (jobs_.empty()) {
      WaitAsCaller(lock, finished);
      break;
    }
    Job job = std::move(jobs_.front());
    jobs_.pop_front();
    runningTickets_.push_back(job.ticket);
    lock.unlock();
    Run(job);
    lock.lock();
    runningTickets_.erase(std::find(runningTickets_.begin(), runningTickets_.end(), job.ticket));
  }
}

void ComposeAhead::Run(Job& job) {
  try {
    job.run();
  } catch (const std::bad_alloc&) {
    // Only a cache entry is lost.
  }
}

void ComposeAhead::Wait() {
  std::unique_lock<std::mutex> lock(mutex_);
  WaitAsCaller(lock, [&] { return jobs_.empty() && runningTickets_.empty(); });
}

// Workers wait on workReady_, which only a new job or the end wakes; the
// callers wait on callerWake_, which is signalled only while one waits, so
// that a busy pool makes no wake-up calls.
void ComposeAhead::Work() {
  for (;;) {
    Job job;
    bool wake = false;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      workReady_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
      if (jobs_.empty()) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
      runningTickets_.push_back(job.ticket);
      wake = callersWaiting_ > 0;  // room in the queue
    }
    if (wake) callerWake_.notify_all();
    Run(job);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      runningTickets_.erase(std::find(runningTickets_.begin(), runningTickets_.end(), job.ticket));
      wake = callersWaiting_ > 0;
    }
    if (wake) callerWake_.notify_all();
  }
}

}  // namespace typeset
