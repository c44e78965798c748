// Shared by the agent tests: a document with a recording view and host, a
// lifecycle host that answers nothing, server replies in the OpenAI form,
// and a stand-in for the pane's UI thread.
#pragma once

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "agents/AgentRunSession.h"
#include "document/DocumentLifecycle.h"
#include "platform/SettingsStore.h"
#include "platform/TextConvert.h"
#include "tests/document/DocumentTestSupport.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/SilentLifecycleHost.h"

namespace agenttest {

namespace fs = std::filesystem;

// A whole chat reply carrying `text`.
inline testing_http::ScriptedReply Reply(const std::string& text) {
  nlohmann::json body = {{"choices", {{{"message", {{"content", text}}}, {"finish_reason", "stop"}}}}};
  return testing_http::ScriptedReply::Whole(200, body.dump());
}

// The lines the language-model client writes about one request, which a run
// forwards among its own.
inline bool IsClientLine(std::u16string_view line) {
  if (line.starts_with(u"[info] ")) line.remove_prefix(7);
  for (std::u16string_view start : {u"Chat completion ", u"Request uses auth header", u"Request includes model field",
                                    u"Streaming enabled", u"HTTP request sent", u"HTTP response received",
                                    u"HTTP status: ", u"Response body read completed", u"Request completed successfully"}) {
    if (line.starts_with(start)) return true;
  }
  return false;
}

using testsupport::SilentLifecycleHost;

// The pane's UI thread as a queue the test drains. Posts wait in the queue;
// runAndWait calls the closure directly on the worker (the test leaves the
// document alone while a run goes), or, with `queueWaits`, queues it and
// waits until the test drains it or closes the queue.
class FakeUiThread {
 public:
  bool queueWaits = false;

  agents::AgentRunLinks Links() {
    agents::AgentRunLinks links;
    links.post = [this](std::function<void()> closure) {
      std::lock_guard lock(mutex_);
      if (closed_) return false;
      queue_.push_back(std::move(closure));
      changed_.notify_all();
      return true;
    };
    links.runAndWait = [this](const std::function<void()>& closure) {
      if (!queueWaits) {
        closure();
        return true;
      }
      std::unique_lock lock(mutex_);
      if (closed_) return false;
      auto done = std::make_shared<std::optional<bool>>();
      queue_.push_back([this, closure, done] {
        {
          std::lock_guard inner(mutex_);
          --waiting_;
        }
        closure();
        std::lock_guard inner(mutex_);
        *done = true;
      });
      ++waiting_;
      changed_.notify_all();
      changed_.wait(lock, [&] { return done->has_value() || closed_; });
      return done->value_or(false);
    };
    links.close = [this] {
      std::lock_guard lock(mutex_);
      closed_ = true;
      queue_.clear();
      waiting_ = 0;
      changed_.notify_all();
    };
    return links;
  }

  // Runs queued closures until `until` holds (looked at after each one and
  // every few milliseconds); false after 30 s, a bound only a loaded machine
  // comes near.
  bool PumpUntil(const std::function<bool()>& until) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!until()) {
      if (std::chrono::steady_clock::now() > limit) return false;
      std::function<void()> next;
      {
        std::unique_lock lock(mutex_);
        if (!changed_.wait_for(lock, std::chrono::milliseconds(5), [&] { return !queue_.empty(); })) continue;
        next = std::move(queue_.front());
        queue_.pop_front();
      }
      next();
      std::lock_guard lock(mutex_);
      changed_.notify_all();
    }
    return true;
  }

  // True once a worker waits in runAndWait for a closure not yet run.
  bool WaitForWaiter() {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(30), [&] { return waiting_ > 0; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::function<void()>> queue_;
  bool closed_ = false;
  int waiting_ = 0;  // queued closures whose worker waits
};

}  // namespace agenttest
