// Tests of the background workers that compose paragraphs ahead.
#include "typeset/pages/ComposeAhead.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <future>
#include <memory>
#include <string>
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

bool ReadyInTime(std::future<void>& future) { return future.wait_for(kBound) == std::future_status::ready; }

// A job that holds its worker: it says when it has begun and waits until
// released; a job never released gives up at the bound and fails the test.
class Hold {
 public:
  explicit Hold(const char* what) : what_(what) {}
  void Run() {
    begun_.set_value();
    EXPECT_TRUE(ReadyInTime(released_)) << what_ << " was never released";
  }
  bool WaitBegun() { return ReadyInTime(begunSeen_); }
  void Release() { release_.set_value(); }

 private:
  const char* what_;
  std::promise<void> begun_, release_;
  std::future<void> begunSeen_ = begun_.get_future();
  std::future<void> released_ = release_.get_future();
};

// A token for a job to hold: when the job is gone, run or dropped, its last
// copy goes and `gone` is fulfilled.
std::shared_ptr<void> GoneToken(std::promise<void>& gone) {
  return std::shared_ptr<void>(nullptr, [&gone](void*) { gone.set_value(); });
}

// Whether the thread `task` of this process is asleep in the kernel, as a
// thread waiting on a condition variable is.
bool Asleep(pid_t task) {
  std::ifstream stat("/proc/self/task/" + std::to_string(task) + "/stat");
  std::string line;
  std::getline(stat, line);
  // The state letter follows the command name, which is in parentheses.
  const size_t name = line.rfind(')');
  return name != std::string::npos && name + 2 < line.size() && line[name + 2] == 'S';
}

// A full queue holds the caller back; the pool's end drops the jobs still
// queued and lets the running one finish.
TEST(ComposeAhead, FullQueueWaitsAndTheEndDropsQueuedJobs) {
  std::atomic<int> ran{0};
  std::promise<void> dropped;
  std::thread releaser;
  bool droppedInTime = false;
  Hold last("the last held job");
  {
    ComposeAhead pool(1, 2);
    Hold first("the first job");
    std::atomic<bool> firstEnded{false};
    pool.Add([&] {
      first.Run();
      ++ran;
      firstEnded = true;
    });
    ASSERT_TRUE(first.WaitBegun()) << "the first job never began";
    pool.Add([&] { ++ran; });
    pool.Add([&] { ++ran; });
    // The queue is full: the fourth job gets in only once the running job
    // has ended and a queued one has left the queue. The running job is
    // released only once the caller sleeps in Add, so a pool that took the
    // job at once has returned from Add by then.
    std::promise<pid_t> adding;
    std::promise<void> added;
    std::future<pid_t> addingSeen = adding.get_future();
    std::future<void> addedSeen = added.get_future();
    bool addedAfterTheFirstEnded = false;
    std::thread caller([&] {
      adding.set_value(gettid());
      pool.Add([&] { ++ran; });
      addedAfterTheFirstEnded = firstEnded.load();
      added.set_value();
    });
    const pid_t callerTask = addingSeen.get();
    const auto start = std::chrono::steady_clock::now();
    while (addedSeen.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready && !Asleep(callerTask)) {
      if (std::chrono::steady_clock::now() - start > kBound) {
        ADD_FAILURE() << "the caller neither slept in Add nor returned from it";
        break;
      }
    }
    EXPECT_NE(addedSeen.wait_for(std::chrono::seconds(0)), std::future_status::ready)
        << "the fourth job got in while the queue was full";
    first.Release();
    EXPECT_TRUE(ReadyInTime(addedSeen)) << "the fourth job never got in";
    caller.join();
    EXPECT_TRUE(addedAfterTheFirstEnded) << "the fourth job waits for room";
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
      std::future<void> droppedSeen = dropped.get_future();
      droppedInTime = ReadyInTime(droppedSeen);
      last.Release();
    });
  }
  releaser.join();
  EXPECT_TRUE(droppedInTime) << "the pool's end kept the queued job";
  EXPECT_EQ(ran.load(), 5) << "the running job finished, the queued one was dropped";
}

// Settling a job takes it off the workers: a queued one never runs, a
// running one has finished when Settle returns, a finished one returns at once.
TEST(ComposeAhead, SettleDropsAQueuedJobAndWaitsForARunningOne) {
  std::atomic<int> ran{0};
  Hold hold("the running job");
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
  Hold hold("the running job");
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
