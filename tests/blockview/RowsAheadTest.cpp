// The queue of compositions made ahead on worker threads.
#include "blockview/detail/RowsAhead.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>

namespace blockview::detail {
namespace {

// Drives a queue whose worker threads run composing functions, and takes the results back by key
// and font set. Each result is a single atom whose x is a marker number, which tells a test which
// function made it. Timing is pinned by Wait, by promises or by having no workers, so no test
// relies on sleeping.
std::shared_ptr<const RowsAhead::Rows> RowsOfOneAtom(double x) {
  auto rows = std::make_shared<RowsAhead::Rows>();
  rows->atoms.push_back({});
  rows->atoms.front().x = x;
  // An end is one past the row's last atom, so 1 closes a row holding atom 0.
  rows->rowEnds.push_back(1);
  return rows;
}

TEST(RowsAhead, TakesWhatWasComposedForTheKeyAndFontSetOnce) {
  RowsAhead ahead(2);
  ASSERT_TRUE(ahead.HasWorkers());
  // Equal values at different addresses: the font set is matched by address, not by what it points
  // to.
  const int setA = 0, setB = 0;
  ahead.Queue(u"first", &setA, [] { return RowsOfOneAtom(1); });
  ahead.Queue(u"second", &setA, [] { return RowsOfOneAtom(2); });
  ahead.Queue(u"other set", &setA, [] { return RowsOfOneAtom(3); });
  // Without this, Take could drop an entry still in the queue and return null.
  ahead.Wait();

  const auto second = ahead.Take(u"second", &setA);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->Row(0).front().x, 2);
  const auto first = ahead.Take(u"first", &setA);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->Row(0).front().x, 1);
  EXPECT_FALSE(ahead.Take(u"first", &setA));  // taken already
  EXPECT_FALSE(ahead.Take(u"never queued", &setA));
  EXPECT_FALSE(ahead.Take(u"other set", &setB));  // composed with another font set
  // The take with the wrong set has already used up the entry, so the right set finds nothing
  // either.
  EXPECT_FALSE(ahead.Take(u"other set", &setA));
}

// Taking a composition that is being made waits for it; one still waiting
// in the queue is dropped (the caller composes it) and never made.
TEST(RowsAhead, TakeWaitsForARunningCompositionAndDropsAQueuedOne) {
  RowsAhead ahead(1);
  const int set = 0;
  std::promise<void> started, release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<int> queuedMade{0};
  ahead.Queue(u"running", &set, [&] {
    started.set_value();
    released.wait();
    return RowsOfOneAtom(1);
  });
  ahead.Queue(u"queued", &set, [&] {
    ++queuedMade;
    return RowsOfOneAtom(2);
  });
  // The only worker is now held inside "running", so "queued" is certain to be still waiting.
  started.get_future().wait();
  EXPECT_FALSE(ahead.Take(u"queued", &set));
  // Take may block until the release below, so it runs on another thread; calling it here would
  // deadlock.
  auto taking = std::async(std::launch::async, [&] { return ahead.Take(u"running", &set); });
  release.set_value();
  const auto rows = taking.get();
  ASSERT_TRUE(rows);
  EXPECT_EQ(rows->Row(0).front().x, 1);
  ahead.Wait();
  // Had the entry stayed in the queue, Wait would have let it run and the count would be 1.
  EXPECT_EQ(queuedMade.load(), 0);
}

TEST(RowsAhead, AKeyIsComposedOnceAndWithoutWorkersNothingIsQueued) {
  std::atomic<int> composed{0};
  const int set = 0;
  {
    RowsAhead ahead(1);
    for (int i = 0; i < 3; ++i)
      ahead.Queue(u"same", &set, [&] {
        ++composed;
        return RowsOfOneAtom(1);
      });
    ahead.Wait();
    EXPECT_TRUE(ahead.Take(u"same", &set));
  }
  EXPECT_EQ(composed.load(), 1);

  RowsAhead none(0);
  EXPECT_FALSE(none.HasWorkers());
  // With no workers the function is neither kept nor run on the calling thread.
  none.Queue(u"key", &set, [&] {
    ++composed;
    return RowsOfOneAtom(1);
  });
  EXPECT_FALSE(none.Take(u"key", &set));
  EXPECT_EQ(composed.load(), 1);
}

}  // namespace
}  // namespace blockview::detail
