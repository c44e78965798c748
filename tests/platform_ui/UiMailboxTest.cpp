#include "platform/ui/UiMailbox.h"

#include <gtest/gtest.h>
#include <wx/app.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/ui/MessageBox.h"
#include "tests/support/DialogGuards.h"
#include "tests/support/WxTestSupport.h"

using platform::ui::MailboxSender;
using platform::ui::MessagePayload;
using platform::ui::UiMailbox;

namespace {

struct TextPayload : MessagePayload {
  explicit TextPayload(std::string t, std::atomic<int>* destroyed = nullptr) : text(std::move(t)), destroyed(destroyed) {}
  ~TextPayload() override {
    if (destroyed) ++*destroyed;
  }
  std::string text;
  std::atomic<int>* destroyed;
};

}  // namespace

TEST(UiMailbox, WorkerResultsArriveInOrderWithTheirPayloads) {
  std::vector<std::pair<int, std::string>> received;
  UiMailbox mailbox([&](int id, int64_t, std::unique_ptr<MessagePayload> payload) {
    received.emplace_back(id, static_cast<TextPayload&>(*payload).text);
  });
  std::thread worker([sender = mailbox.Sender()] {
    for (int i = 0; i < 3; ++i) sender.Post(0x8065, 0, std::make_unique<TextPayload>("chunk" + std::to_string(i)));
  });
  worker.join();
  ASSERT_TRUE(testsupport::WaitUntil("the three results arrive", [&] { return received.size() == 3; }));
  EXPECT_EQ(received[0], std::make_pair(0x8065, std::string("chunk0")));
  EXPECT_EQ(received[2].second, "chunk2");
}

TEST(UiMailbox, ResultsForAClosedMailboxAreDroppedAndFreed) {
  std::atomic<int> destroyed = 0;
  int delivered = 0;
  std::optional<MailboxSender> sender;
  {
    UiMailbox mailbox([&](int, int64_t, std::unique_ptr<MessagePayload>) { ++delivered; });
    sender = mailbox.Sender();
    sender->Post(1, 0, std::make_unique<TextPayload>("queued", &destroyed));
  }  // closed with one message still queued
  EXPECT_FALSE(sender->Post(2, 0, std::make_unique<TextPayload>("late", &destroyed)));
  ASSERT_TRUE(testsupport::PumpUntilIdle());
  EXPECT_EQ(delivered, 0);
  EXPECT_EQ(destroyed, 2);
}

TEST(UiMailbox, DiscardPendingDropsOnlyQueuedResults) {
  std::vector<int> received;
  UiMailbox mailbox([&](int id, int64_t, std::unique_ptr<MessagePayload>) { received.push_back(id); });
  mailbox.Sender().Post(1);
  mailbox.Sender().Post(2);
  mailbox.DiscardPending();
  mailbox.Sender().Post(3);
  ASSERT_TRUE(testsupport::PumpUntilIdle());
  EXPECT_EQ(received, std::vector<int>{3});
}

TEST(UiMailbox, RunAndWaitRunsOnTheUiThreadAndAnswersFalseOnceClosed) {
  auto mailbox = std::make_unique<UiMailbox>([](int, int64_t, std::unique_ptr<MessagePayload>) {});
  const auto uiThread = std::this_thread::get_id();
  std::thread::id ranOn;
  std::atomic<int> answer = -1;
  std::thread worker([&, sender = mailbox->Sender()] { answer = sender.RunAndWait([&] { ranOn = std::this_thread::get_id(); }); });
  const bool answered = testsupport::WaitUntil("the worker's closure runs on the UI thread",
                                               [&] { return answer != -1; });
  if (!answered) mailbox.reset();  // releases the worker, which is joined next
  worker.join();
  ASSERT_TRUE(answered);
  EXPECT_EQ(answer, 1);
  EXPECT_EQ(ranOn, uiThread);

  // A worker already waiting when the mailbox closes is released with false
  // and its closure never runs.
  std::atomic<bool> ran = false;
  std::atomic<int> late = -1;
  wxTheApp->ProcessPendingEvents();
  ASSERT_FALSE(wxTheApp->HasPendingEvents());
  std::thread waiter([&, sender = mailbox->Sender()] { late = sender.RunAndWait([&] { ran = true; }); });
  // The worker queues its closure while holding the mailbox's lock and only
  // lets go of the lock inside its wait, so once the closure is queued,
  // closing (which takes the lock) finds the worker waiting.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!wxTheApp->HasPendingEvents() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_TRUE(wxTheApp->HasPendingEvents());  // not ASSERT: the waiter must still be joined
  mailbox.reset();
  waiter.join();
  EXPECT_EQ(late, 0);
  wxTheApp->ProcessPendingEvents();  // whatever is still queued runs now
  EXPECT_FALSE(ran);
}

TEST(MessageBox, TestsAnswerWithoutAPerson) {
  std::vector<platform::ui::MessageBoxRequest> asked;
  platform::ui::MessageAnswer answer = platform::ui::MessageAnswer::kOk;
  {
    // The responder points at this test's locals: it is put back before
    // anything can end the test.
    const testing_support::MessageBoxGuard responder([&](const platform::ui::MessageBoxRequest& request) {
      asked.push_back(request);
      return platform::ui::MessageAnswer::kNo;
    });
    answer = platform::ui::ShowMessageBox(
        nullptr, {u"Recover it?", u"", platform::ui::MessageButtons::kYesNo, platform::ui::MessageIcon::kQuestion});
  }
  EXPECT_EQ(answer, platform::ui::MessageAnswer::kNo);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].caption, u"Quillfern");
  EXPECT_EQ(asked[0].text, u"Recover it?");
}
