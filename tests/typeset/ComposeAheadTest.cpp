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

}  // namespace
}  // namespace typeset
