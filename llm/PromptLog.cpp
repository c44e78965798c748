// Appending to, trimming and copying the prompt log.
#include "llm/PromptLog.h"

#include "platform/TextConvert.h"

namespace llm {

// Keeps a bounded in-memory list of chat requests and replies for the whole process. LogRequest
// and LogResponse build their entry without the lock and pass it to Append, which numbers, stamps
// and stores it under the mutex and then calls the notifier. The id returned by LogRequest is what
// ties a later LogResponse to its request. Readers receive copies made under the same mutex.
PromptLog& PromptLog::Get() {
  static PromptLog log;
  return log;
}

std::uint64_t PromptLog::LogRequest(const ChatRequest& request) {
  PromptLogEntry entry;
  entry.title = request.title.empty() ? std::u16string(u"LLM") : request.title;
  entry.model = platform::Utf8ToUtf16(request.model);
  entry.stream = request.stream;
  auto add = [&entry](std::u16string role, std::u16string content) {
    // Must come before the line below, which moves the content away.
    entry.totalChars += content.size();
    entry.messages.emplace_back(std::move(role), std::move(content));
  };
  if (!request.systemPrompt.empty()) add(u"system", platform::Utf8ToUtf16(request.systemPrompt));
  for (const ChatMessage& message : request.messages)
    add(platform::Utf8ToUtf16(message.role), platform::Utf8ToUtf16(message.content));

  return Append(std::move(entry), false);
}

void PromptLog::LogResponse(std::uint64_t requestId, std::u16string statusText, bool failed) {
  PromptLogEntry entry;
  entry.isResponse = true;
  entry.requestId = requestId;
  entry.statusText = std::move(statusText);
  entry.failed = failed;
  Append(std::move(entry), true);
}

std::uint64_t PromptLog::Append(PromptLogEntry entry, bool copyRequestTitle) {
  std::function<void()> notify;
  std::uint64_t id = 0;
  {
    std::lock_guard lock(mutex_);
    if (copyRequestTitle) {
      // Searches from the newest entry backwards. If the request has already been trimmed, the
      // reply's title stays empty.
      for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
        if (it->id == entry.requestId) {
          entry.title = it->title;
          break;
        }
      }
    }
    // Numbering and storing share one lock, so ids rise in list order even when several threads
    // log at once.
    id = entry.id = nextId_++;
    entry.time = std::chrono::system_clock::now();
    entries_.push_back(std::move(entry));
    while (entries_.size() > kMaxEntries) entries_.pop_front();
    // Copied here and called after the lock is released; a notifier that reads the log would
    // otherwise lock this non-recursive mutex twice.
    notify = notify_;
  }
  if (notify) notify();
  return id;
}

void PromptLog::SetNotifier(std::function<void()> notify) {
  std::lock_guard lock(mutex_);
  notify_ = std::move(notify);
}

void PromptLog::Clear() {
  std::lock_guard lock(mutex_);
  // The id counter is left alone, so a window that remembers its last id still gets new entries
  // from EntriesAfter.
  entries_.clear();
}

// Ids start at 1, so 0 selects every entry.
std::vector<PromptLogEntry> PromptLog::Entries() const { return EntriesAfter(0); }

std::vector<PromptLogEntry> PromptLog::EntriesAfter(std::uint64_t id) const {
  std::lock_guard lock(mutex_);
  std::vector<PromptLogEntry> copy;
  for (const PromptLogEntry& entry : entries_) {
    if (entry.id > id) copy.push_back(entry);
  }
  return copy;
}

}  // namespace llm
