// Mailboxes over a private wxEvtHandler per worker, so that one worker's
// queued events can be deleted without touching any other window's.
#include "platform/ui/UiMailbox.h"

#include <wx/app.h>
#include <wx/event.h>

namespace platform::ui {

struct MailboxState {
  std::mutex mutex;
  std::condition_variable changed;
  wxEvtHandler* events = nullptr;  // null once closed
  UiMailbox::Handler handler;
  uint64_t closeCount = 0;          // lets waiters see a close that already happened
};

namespace {

// One per wait, so a waiter knows its own closure ran.
struct WaitTicket {
  bool done = false;
};

}  // namespace

bool MailboxSender::Post(int messageId, int64_t wParam, std::unique_ptr<MessagePayload> payload) const {
  // wx copies queued functors, so the payload travels in a shared box and
  // moves out of it exactly once, to the handler.
  auto box = std::make_shared<std::unique_ptr<MessagePayload>>(std::move(payload));
  std::lock_guard lock(state_->mutex);
  if (!state_->events) return false;
  std::weak_ptr<MailboxState> weak = state_;
  state_->events->CallAfter([weak, messageId, wParam, box]() {
    auto state = weak.lock();
    if (!state || !state->handler) return;
    auto handler = state->handler;  // the handler may close the mailbox
    handler(messageId, wParam, std::move(*box));
  });
  return true;
}

bool MailboxSender::RunAndWait(std::function<void()> closure) const {
  auto ticket = std::make_shared<WaitTicket>();
  std::unique_lock lock(state_->mutex);
  if (!state_->events) return false;
  const uint64_t closeCount = state_->closeCount;
  std::weak_ptr<MailboxState> weak = state_;
  state_->events->CallAfter([weak, ticket, closure = std::move(closure)]() {
    auto state = weak.lock();
    if (!state) return;
    closure();
    std::lock_guard done(state->mutex);
    ticket->done = true;
    state->changed.notify_all();
  });
  state_->changed.wait(lock, [&] { return ticket->done || state_->closeCount != closeCount; });
  return ticket->done;
}

UiMailbox::UiMailbox(Handler handler) : state_(std::make_shared<MailboxState>()), events_(std::make_unique<wxEvtHandler>()) {
  state_->handler = std::move(handler);
  state_->events = events_.get();
}

UiMailbox::~UiMailbox() { Close(); }

namespace {

// The application keeps a list of handlers with queued events and asserts
// that each still has some, so the handler leaves that list with its events.
void DropQueuedEvents(wxEvtHandler& events) {
  if (wxTheApp) wxTheApp->RemovePendingEventHandler(&events);
  events.DeletePendingEvents();
}

}  // namespace

void UiMailbox::DiscardPending() {
  std::lock_guard lock(state_->mutex);
  if (state_->events) DropQueuedEvents(*state_->events);
}

void UiMailbox::Close() {
  {
    std::lock_guard lock(state_->mutex);
    if (!state_->events) return;
    DropQueuedEvents(*state_->events);
    state_->events = nullptr;
    state_->handler = nullptr;
    ++state_->closeCount;
    state_->changed.notify_all();
  }
  // The handler may be closing its own mailbox from inside a delivery, so the
  // event handler is deleted later, never under its own feet.
  if (wxTheApp) {
    wxTheApp->ScheduleForDestruction(events_.release());
  } else {
    events_.reset();
  }
}

}  // namespace platform::ui
