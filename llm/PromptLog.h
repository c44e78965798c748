// The process-wide record of the newest language-model requests and replies,
// kept in memory for the prompt log window.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "llm/LlmClient.h"

namespace llm {

struct PromptLogEntry {
  std::uint64_t id = 0;  // from 1, one number per entry, requests and replies alike
  bool isResponse = false;
  std::uint64_t requestId = 0;  // reply: the request it answers
  std::chrono::system_clock::time_point time;  // when appended; shown in local time
  std::u16string title;  // request: its title or "LLM"; reply: its request's title while that is kept
  std::u16string model;  // request
  bool stream = false;   // request
  std::uint64_t totalChars = 0;  // request: UTF-16 units of the system text and every message
  std::vector<std::pair<std::u16string, std::u16string>> messages;  // request: (role, content), system first
  std::u16string statusText;  // reply: the status line
  bool failed = false;        // reply
};

// Holds at most kMaxEntries entries, oldest first; one mutex guards the
// entries, the id counter and the notifier. Any thread may log.
class PromptLog {
 public:
  static constexpr std::size_t kMaxEntries = 200;

  // The log of the process, used by LlmClient::SendChat.
  static PromptLog& Get();

  // Records a request (never its server's key, which a request does not
  // hold) and returns the new entry's id.
  std::uint64_t LogRequest(const ChatRequest& request);
  void LogResponse(std::uint64_t requestId, std::u16string statusText, bool failed);
  // `notify` runs after every append, on the appending thread and outside the
  // lock; a window posts itself a message from it. An empty function clears.
  void SetNotifier(std::function<void()> notify);
  void Clear();

  std::vector<PromptLogEntry> Entries() const;
  // The entries with an id above `id`, for a window that copies only new ones.
  std::vector<PromptLogEntry> EntriesAfter(std::uint64_t id) const;

 private:
  std::uint64_t Append(PromptLogEntry entry, bool copyRequestTitle);

  mutable std::mutex mutex_;
  std::deque<PromptLogEntry> entries_;
  std::uint64_t nextId_ = 1;
  std::function<void()> notify_;
};

}  // namespace llm
