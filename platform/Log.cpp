// Notices written to standard error or to a test's sink.
#include "platform/Log.h"

#include <cstdio>
#include <mutex>
#include <string>

namespace platform {
namespace {

std::mutex& SinkMutex() {
  static std::mutex mutex;
  return mutex;
}

LogSink& Sink() {
  static LogSink sink;
  return sink;
}

}  // namespace

void LogNotice(std::string_view message) {
  std::lock_guard guard(SinkMutex());
  if (Sink()) {
    Sink()(message);
    return;
  }
  std::string line = "quillfern: ";
  line += message;
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stderr);
}

LogSink SetLogSink(LogSink sink) {
  std::lock_guard guard(SinkMutex());
  LogSink previous = std::move(Sink());
  Sink() = std::move(sink);
  return previous;
}

}  // namespace platform
