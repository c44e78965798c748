// Tests of the background workers that compose paragraphs ahead.
#include "typeset/pages/ComposeAhead.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <thread>

namespace typeset {
namespace {

TEST(ComposeAhead, WaitReturnsOnceEveryJobHasRun) {
  std::atomic<int> sum{0};
  ComposeAhead pool(2, 4);
  for (int i = 1; i <= 100; ++i) pool.Add([&sum, i] { sum += i; });
  pool.Wait();
  EXPECT_EQ(sum.load(), 5050);
}

// A bound only a broken pool reaches: then the test fails rather than hangs.
constexpr auto kBound = std::chrono::seconds(30);

// A job that holds its worker: it says when it has begun and waits until
// released.
class Hold {
 public:
  void Run() {
    begun_.set_value();
    released_.wait_for(kBound);
  }
  bool WaitBegun() { return begunSeen_.wait_for(kBound) == std::future_status::ready; }
  void Release() { release_.set_value(); }

 private:
  std::promise<void> begun_, release_;
  std::future<void> begunSeen_ = begun_.get_future();
  std::future<void> released_ = release_.get_future();
};

// A token for a job to hold: when the job is gone, run or dropped, its last
// copy goes and `gone` is fulfilled.
std::shared_ptr<void> GoneToken(std::promise<void>& gone) {
  return std::shared_ptr<void>(nullptr, [&gone](void*) { gone.set_value(); });
}

// A full queue holds the caller back; the pool's end drops the jobs still
// queued and lets the running one finish.
TEST(ComposeAhead, FullQueueWaitsAndTheEndDropsQueuedJobs) {
  std::atomic<int> ran{0};
  std::promise<void> dropped;
  std::thread releaser;
  Hold last;
  {
    ComposeAhead pool(1, 2);
    Hold first;
    pool.Add([&] {
      first.Run();
      ++ran;
    });
    ASSERT_TRUE(first.WaitBegun()) << "the first job never began";
    pool.Add([&] { ++ran; });
    pool.Add([&] { ++ran; });
    // The queue is full: the fourth job gets in only once the running job
    // has ended and a queued one has left the queue.
    std::promise<void> adding;
    std::atomic<bool> released{false};
    bool addedAfterRelease = false;
    std::thread caller([&] {
      adding.set_value();
      pool.Add([&] { ++ran; });
      addedAfterRelease = released.load();
    });
    adding.get_future().wait();
    released = true;
    first.Release();
    caller.join();
    EXPECT_TRUE(addedAfterRelease) << "the fourth job waits for room";
    pool.Wait();
    EXPECT_EQ(ran.load(), 4);

    pool.Add([&] {
      last.Run();
      ++ran;
    });
    ASSERT_TRUE(last.WaitBegun()) << "the last held job never began";
    pool.Add([&ran, token = GoneToken(dropped)] { ran += 100; });
    // The running job ends once the pool's end has dropped the queued one.
    releaser = std::thread([&] {
      dropped.get_future().wait_for(kBound);
      last.Release();
    });
  }
  releaser.join();
  EXPECT_EQ(ran.load(), 5) << "the running job finished, the queued one was dropped";
}

// Settling a job takes it off the workers: a queued one never runs, a
// running one has finished when Settle returns, a finished one returns at once.
TEST(ComposeAhead, SettleDropsAQueuedJobAndWaitsForARunningOne) {
  std::atomic<int> ran{0};
  Hold hold;
  ComposeAhead pool(1, 4);
  const size_t running = pool.Add([&] {
    hold.Run();
    // A slow end, so that a Settle that returned without waiting for it
    // would find it unfinished.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ran += 1;
  });
  ASSERT_TRUE(hold.WaitBegun()) << "the running job never began";
  const size_t queued = pool.Add([&] { ran += 10; });
  // Run by Settle while it waits, the last job releases the running one.
  const size_t last = pool.Add([&] {
    ran += 100;
    hold.Release();
  });
  EXPECT_EQ(running, 1u);
  EXPECT_EQ(queued, 2u);
  EXPECT_EQ(last, 3u);

  pool.Settle(queued);
  pool.Settle(running);
  EXPECT_EQ(ran.load() % 10, 1) << "the running job finished before Settle returned";
  pool.Wait();
  EXPECT_EQ(ran.load(), 101) << "the settled queued job never ran";
  pool.Settle(last);
  pool.Settle(0);
  EXPECT_EQ(ran.load(), 101);
}

// Waiting for a running job, the caller runs the queued ones itself.
TEST(ComposeAhead, SettleRunsQueuedJobsWhileItWaits) {
  Hold hold;
  std::atomic<bool> finished{false};
  ComposeAhead pool(1, 4);
  const size_t running = pool.Add([&] {
    hold.Run();
    finished = true;
  });
  ASSERT_TRUE(hold.WaitBegun()) << "the running job never began";
  // Only a caller that runs the queued job releases the running one; else
  // the worker runs it once the running job gives up waiting.
  std::thread::id ranOn;
  pool.Add([&] {
    ranOn = std::this_thread::get_id();
    hold.Release();
  });
  pool.Settle(running);
  EXPECT_TRUE(finished.load()) << "Settle returned only once the running job had finished";
  pool.Wait();
  EXPECT_EQ(ranOn, std::this_thread::get_id());
}

TEST(ComposeAhead, WithoutWorkersJobsAreDroppedWithTicketZero) {
  ComposeAhead pool(0, 4);
  int ran = 0;
  EXPECT_EQ(pool.Add([&] { ++ran; }), 0u);
  pool.Settle(0);
  pool.Wait();
  EXPECT_EQ(ran, 0);
}

}  // namespace
}  // namespace typeset
