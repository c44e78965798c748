// The agent run's way to the UI thread: a mailbox whose reports run there in
// the order posted, and whose waits answer false once it closes. The agent
// pane owns one for its runs and gives its links to the run session.
#pragma once

#include "agents/AgentRunSession.h"
#include "platform/ui/UiMailbox.h"

namespace appui {

class AgentRunMailbox {
 public:
  AgentRunMailbox();
  // Post, wait and close over this mailbox; valid while it lives.
  agents::AgentRunLinks Links();

 private:
  platform::ui::UiMailbox mailbox_;
};

}  // namespace appui
