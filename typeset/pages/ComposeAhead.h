// Worker threads that run jobs handed to them in the background, for work
// whose result is only ever a cache entry: a job that never runs changes
// nothing but the time. A bounded queue keeps the caller from running far
// ahead; jobs still queued when the pool is destroyed are dropped, the
// running ones finished.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace typeset {

class ComposeAhead {
 public:
  // `threads` workers (none when threads cannot be made: Add then drops jobs);
  // at most `queued` jobs wait.
  ComposeAhead(size_t threads, size_t queued);
  ComposeAhead(const ComposeAhead&) = delete;
  ComposeAhead& operator=(const ComposeAhead&) = delete;
  ~ComposeAhead();

  // Queues a job and returns its ticket (counting from 1; 0 when the job
  // was dropped for want of workers); waits while the queue is full.
  size_t Add(std::function<void()> job);
  // Makes sure the job with this ticket no longer runs alongside the caller,
  // which is about to need its result: a job still queued is dropped (the
  // caller does that work itself, once), a running one is waited for, the
  // caller running jobs from the queue meanwhile.
  void Settle(size_t ticket);
  // Waits until every job added so far has run.
  void Wait();

 private:
  void Work();
  struct Job;
  static void Run(Job& job);
  // Waits on callerWake_ until `done`, counted in callersWaiting_.
  void WaitAsCaller(std::unique_lock<std::mutex>& lock, const std::function<bool()>& done);

  std::mutex mutex_;
  std::condition_variable workReady_;
  std::condition_variable callerWake_;
  size_t callersWaiting_ = 0;
  struct Job {
    size_t ticket = 0;
    std::function<void()> run;
  };
  std::deque<Job> jobs_;
  std::vector<size_t> runningTickets_;
  size_t lastTicket_ = 0;
  size_t queued_ = 1;
  bool stopping_ = false;
  std::vector<std::thread> workers_;
};

}  // namespace typeset
