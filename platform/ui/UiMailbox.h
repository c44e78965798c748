// How workers hand results to a window. A window owns one mailbox per worker;
// the worker keeps the mailbox's sender. Messages are delivered on the UI
// thread in the order posted; a message for a mailbox that is gone is
// dropped with its payload, and a worker waiting on the UI thread is released
// with false when the mailbox closes, so nothing deadlocks at shut-down.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

class wxEvtHandler;

namespace platform::ui {

// Base of every heap record a worker posts; the receiver owns it.
struct MessagePayload {
  virtual ~MessagePayload() = default;
};

struct MailboxState;

// The worker's side: a cheap thread-safe handle that may outlive the mailbox.
class MailboxSender {
 public:
  explicit MailboxSender(std::shared_ptr<MailboxState> state) : state_(std::move(state)) {}

  // Queues a message; false (and the payload destroyed) when the mailbox is
  // closed.
  bool Post(int messageId, int64_t wParam = 0, std::unique_ptr<MessagePayload> payload = {}) const;

  // Runs `closure` on the UI thread and waits for it to finish. False when
  // the mailbox closed before the closure ran; the closure then never runs.
  // Must not be called on the UI thread.
  bool RunAndWait(std::function<void()> closure) const;

 private:
  std::shared_ptr<MailboxState> state_;
};

class UiMailbox {
 public:
  using Handler = std::function<void(int messageId, int64_t wParam, std::unique_ptr<MessagePayload> payload)>;

  // Created and destroyed on the UI thread; `handler` runs there for each
  // message.
  explicit UiMailbox(Handler handler);
  ~UiMailbox();
  UiMailbox(const UiMailbox&) = delete;
  UiMailbox& operator=(const UiMailbox&) = delete;

  MailboxSender Sender() const { return MailboxSender(state_); }

  // Drops every message posted so far and not yet delivered (a pane that
  // stops its worker discards its stale results). Later posts arrive as usual.
  void DiscardPending();

  // Closes the mailbox early: later posts are dropped and waits answer false.
  void Close();

 private:
  std::shared_ptr<MailboxState> state_;
  std::unique_ptr<wxEvtHandler> events_;
};

}  // namespace platform::ui
