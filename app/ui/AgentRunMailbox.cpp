// The agent run's mailbox: each report is a closure carried as the payload.
#include "app/ui/AgentRunMailbox.h"

#include <utility>

namespace appui {
namespace {

// Wraps a run's closures as mailbox payloads and hands out links that post one, run one and wait,
// or close the mailbox, the last through a pointer back to this object.
struct ReportPayload : platform::ui::MessagePayload {
  explicit ReportPayload(std::function<void()> run) : report(std::move(run)) {}
  std::function<void()> report;
};

constexpr int kAgentReport = 0x80C9;

}  // namespace

AgentRunMailbox::AgentRunMailbox()
    : mailbox_([](int, int64_t, std::unique_ptr<platform::ui::MessagePayload> payload) {
        // A payload of another type or an empty closure is skipped, since calling an empty
        // std::function throws.
        if (auto* report = dynamic_cast<ReportPayload*>(payload.get()); report && report->report) report->report();
      }) {}

agents::AgentRunLinks AgentRunMailbox::Links() {
  agents::AgentRunLinks links;
  const platform::ui::MailboxSender sender = mailbox_.Sender();
  links.post = [sender](std::function<void()> report) {
    return sender.Post(kAgentReport, 0, std::make_unique<ReportPayload>(std::move(report)));
  };
  links.runAndWait = [sender](const std::function<void()>& closure) { return sender.RunAndWait(closure); };
  links.close = [this] { mailbox_.Close(); };
  return links;
}

}  // namespace appui
