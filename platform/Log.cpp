// Notices written to standard error or to a test's sink.
#include "platform/Log.h"

#include <cstdio>
#include <mutex>
#include <string>

namespace platform {
namespace {

// Both log calls end in Write, which holds one mutex while it hands the message to the sink or
// prints it, so SetLogSink cannot swap the sink mid-message. A sink therefore must not log or
// replace itself: the mutex is not recursive.
std::mutex& SinkMutex() {
  static std::mutex mutex;
  return mutex;
}

LogSink& Sink() {
  static LogSink sink;
  return sink;
}

void Write(std::string_view message, std::string_view prefix) {
  std::lock_guard guard(SinkMutex());
  if (Sink()) {
    Sink()(message);
    return;
  }
  std::string line(prefix);
  line += message;
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stderr);
}

}  // namespace

void LogNotice(std::string_view message) { Write(message, "quillfern: "); }

void LogLine(std::string_view line) { Write(line, {}); }

LogSink SetLogSink(LogSink sink) {
  std::lock_guard guard(SinkMutex());
  LogSink previous = std::move(Sink());
  Sink() = std::move(sink);
  return previous;
}

}  // namespace platform
