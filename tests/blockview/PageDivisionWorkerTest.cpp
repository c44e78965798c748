/*
 * Checks that a background worker delivers a dry-run result for the newest request alone, and
 * nothing once it is cancelled, stopped or deleted. Requests built by the fixture go to the
 * worker, whose thread hands finished results to a recording poster; the test thread blocks until
 * a post arrives and then reads back the generations. The poster is shared by both threads, so its
 * state is read and written under one mutex. Absence is asserted only after the worker has been
 * stopped or destroyed.
 */
#include "blockview/PageDivisionWorker.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "BlockViewTestSupport.h"

namespace blockview {
namespace {

using namespace std::chrono_literals;

// Stands in for the pane's mailbox: keeps what was posted until discarded.
class RecordingPoster : public PageDivisionPoster {
 public:
  bool Post(int32_t generation, std::unique_ptr<DryRunResult> result) override {
    std::lock_guard<std::mutex> guard(mutex_);
    // Has to precede the move below, which leaves `result` null.
    EXPECT_EQ(generation, result->generation);
    queued_.push_back(std::move(result));
    // Kept apart from the queue so that a generation can still be checked after a discard has
    // freed its result.
    generations_.push_back(generation);
    ++posted_;
    changed_.notify_all();
    return true;
  }
  void DiscardQueued() override {
    std::lock_guard<std::mutex> guard(mutex_);
    // Frees the results but leaves `posted_` and `generations_` alone, so the totals still cover
    // discarded posts.
    queued_.clear();
    ++discards_;
  }
  // Waits until `count` results were posted in all.
  bool WaitForPosts(int count) {
    std::unique_lock<std::mutex> guard(mutex_);
    // The count is cumulative and tested before sleeping, so a post that came before the call is
    // not missed; false means 60 seconds passed without enough posts.
    return changed_.wait_for(guard, 60s, [&] { return posted_ >= count; });
  }
  std::vector<int32_t> QueuedGenerations() {
    std::lock_guard<std::mutex> guard(mutex_);
    std::vector<int32_t> generations;
    for (const auto& result : queued_) generations.push_back(result->generation);
    return generations;
  }
  // Every generation posted, discarded or not.
  std::vector<int32_t> PostedGenerations() {
    std::lock_guard<std::mutex> guard(mutex_);
    return generations_;
  }
  int Posted() {
    std::lock_guard<std::mutex> guard(mutex_);
    return posted_;
  }
  int Discards() {
    std::lock_guard<std::mutex> guard(mutex_);
    return discards_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::unique_ptr<DryRunResult>> queued_;
  std::vector<int32_t> generations_;
  int posted_ = 0;
  int discards_ = 0;
};

class PageDivisionWorkerTest : public testing::Test {
 protected:
  void SetUp() override { test::UseTestFonts(); }

  // A book long enough that its dry run outlasts a few submissions.
  PageDivisionRequest Request(int32_t generation, int paragraphs = 400) {
    std::u16string text;
    for (int i = 0; i < paragraphs; ++i) {
      // Newlines go between paragraphs only, so the whole text stays in a single block: 3
      // paragraphs have 2 newlines.
      if (i) text += u'\n';
      text += u"Line " + std::u16string(1, char16_t(u'a' + i % 26)) +
              u" of a chapter that is long enough to wrap onto a second line of the page, with words to spare.";
    }
    return BuildPageDivisionRequest(test::MakeBook({test::BlockSpec(text)}), {}, u"", generation, dropCaps_);
  }

  typeset::DropCapCache dropCaps_;
  std::shared_ptr<RecordingPoster> poster_ = std::make_shared<RecordingPoster>();
};

TEST_F(PageDivisionWorkerTest, ABurstOfRequestsGivesOneResultForTheNewest) {
  // Both requests are built before the first submission, so that building the second long text
  // does not give the first run time to finish.
  PageDivisionRequest first = Request(1);
  PageDivisionRequest second = Request(2);
  PageDivisionWorker worker(poster_);
  EXPECT_FALSE(worker.IsRunning());
  worker.Submit(std::move(first));
  EXPECT_TRUE(worker.IsRunning());
  worker.Submit(std::move(second));
  ASSERT_TRUE(poster_->WaitForPosts(1));
  EXPECT_EQ(poster_->QueuedGenerations(), std::vector<int32_t>{2});
  // Once the thread is joined nothing more can come: a wrongly posted second
  // result would be in the list by then.
  worker.Stop();
  EXPECT_EQ(poster_->PostedGenerations(), std::vector<int32_t>{2});
}

TEST_F(PageDivisionWorkerTest, CancelledRunIsNeverPostedAndTheWorkerCarriesOn) {
  PageDivisionWorker worker(poster_);
  worker.ReleaseCache();  // no thread yet: nothing to do
  EXPECT_FALSE(worker.IsRunning());
  worker.Submit(Request(4));
  worker.CancelPending();  // page division switched off mid-run
  worker.ReleaseCache();
  worker.Submit(Request(5, 3));
  ASSERT_TRUE(poster_->WaitForPosts(1));
  EXPECT_EQ(poster_->QueuedGenerations(), std::vector<int32_t>{5});
  worker.Stop();
  // Reads the full record because stopping has emptied the queue.
  EXPECT_EQ(poster_->PostedGenerations(), std::vector<int32_t>{5});
}

TEST_F(PageDivisionWorkerTest, StopDiscardsQueuedResultsAndLaterRequests) {
  auto worker = std::make_unique<PageDivisionWorker>(poster_);
  worker->Submit(Request(7, 3));
  ASSERT_TRUE(poster_->WaitForPosts(1));
  EXPECT_EQ(poster_->QueuedGenerations().size(), 1u);
  worker->Stop();
  EXPECT_FALSE(worker->IsRunning());
  EXPECT_TRUE(poster_->QueuedGenerations().empty()) << "a stopped worker's queued result is freed";
  worker->Submit(Request(8, 3));
  EXPECT_FALSE(worker->IsRunning());
  worker.reset();  // stops again: harmless
  EXPECT_EQ(poster_->Posted(), 1);
  // One discard from the explicit stop and one from the destructor.
  EXPECT_EQ(poster_->Discards(), 2);
}

TEST_F(PageDivisionWorkerTest, DeletingAWorkerMidRunPostsNothing) {
  {
    PageDivisionWorker worker(poster_);
    worker.Submit(Request(9));
  }
  EXPECT_EQ(poster_->Posted(), 0);
}

}  // namespace
}  // namespace blockview
