// Tests of the background workers that compose paragraphs ahead.
#include "typeset/pages/ComposeAhead.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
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

// A full queue holds the caller back; the pool's end drops the jobs still
// queued and lets the running one finish.
TEST(ComposeAhead, FullQueueWaitsAndTheEndDropsQueuedJobs) {
  std::atomic<bool> release{false};
  std::atomic<bool> started{false};
  std::atomic<int> ran{0};
  const auto blocking = [&] {
    started = true;
    while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ++ran;
  };
  const auto waitForStart = [&] {
    while (!started) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  };
  std::thread releaser;
  {
    ComposeAhead pool(1, 2);
    pool.Add(blocking);
    waitForStart();
    pool.Add([&] { ++ran; });
    pool.Add([&] { ++ran; });
    std::atomic<bool> added{false};
    std::thread caller([&] {
      pool.Add([&] { ++ran; });
      added = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(added.load()) << "the fourth job waits for room";
    release = true;
    caller.join();
    pool.Wait();
    EXPECT_EQ(ran.load(), 4);

    release = false;
    started = false;
    pool.Add(blocking);
    waitForStart();
    pool.Add([&] { ran += 100; });
    releaser = std::thread([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      release = true;
    });
  }
  releaser.join();
  EXPECT_EQ(ran.load(), 5) << "the running job finished, the queued one was dropped";
}

// Settling a job takes it off the workers: a queued one never runs, a
// running one has finished when Settle returns, a finished one returns at once.
TEST(ComposeAhead, SettleDropsAQueuedJobAndWaitsForARunningOne) {
  std::atomic<bool> release{false};
  std::atomic<bool> started{false};
  std::atomic<int> ran{0};
  ComposeAhead pool(1, 4);
  const size_t running = pool.Add([&] {
    started = true;
    while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ran += 1;
  });
  while (!started) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const size_t queued = pool.Add([&] { ran += 10; });
  const size_t last = pool.Add([&] { ran += 100; });
  EXPECT_EQ(running, 1u);
  EXPECT_EQ(queued, 2u);
  EXPECT_EQ(last, 3u);

  pool.Settle(queued);
  std::thread releaser([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    release = true;
  });
  pool.Settle(running);
  EXPECT_EQ(ran.load() % 10, 1) << "the running job finished before Settle returned";
  releaser.join();
  pool.Wait();
  EXPECT_EQ(ran.load(), 101) << "the settled queued job never ran";
  pool.Settle(last);
  pool.Settle(0);
  EXPECT_EQ(ran.load(), 101);
}

// Waiting for a running job, the caller runs the queued ones itself.
TEST(ComposeAhead, SettleRunsQueuedJobsWhileItWaits) {
  std::atomic<bool> release{false};
  std::atomic<bool> started{false};
  ComposeAhead pool(1, 4);
  const size_t running = pool.Add([&] {
    started = true;
    while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  });
  while (!started) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  std::thread::id ranOn;
  pool.Add([&] { ranOn = std::this_thread::get_id(); });
  std::thread releaser([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    release = true;
  });
  pool.Settle(running);
  EXPECT_TRUE(release.load()) << "Settle returned only once the running job had finished";
  releaser.join();
  EXPECT_EQ(ranOn, std::this_thread::get_id());
  pool.Wait();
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
