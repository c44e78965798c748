// A small HTTP/1.1 server on 127.0.0.1 for tests: records every request and
// answers each with the next scripted reply, step by step, so a test can
// shape streams, drops and stalls. It stops by itself when destroyed.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace testing_http {

struct RecordedRequest {
  std::string method;
  std::string target;
  std::vector<std::pair<std::string, std::string>> headers;  // in the order sent
  std::string body;

  // The value of the first header of that name (any case); empty when absent.
  std::string Header(std::string_view name) const;
  bool HasHeader(std::string_view name) const;
};

// Something a test opens to let a waiting reply go on.
class Gate {
 public:
  void Open(int count = 1);
  // True once opened at least `count` times; false after `limit`.
  bool WaitOpened(int count, std::chrono::milliseconds limit);

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int opened_ = 0;
};

class ScriptedReply {
 public:
  // A whole reply with a Content-Length.
  static ScriptedReply Whole(int status, std::string body, std::string contentType = "application/json");
  // A chunked event stream: one chunk per piece, a short pause between them.
  static ScriptedReply Stream(int status, const std::vector<std::string>& pieces);

  // Status line and headers; the body is chunked or runs to the close.
  ScriptedReply& Head(int status, std::string_view contentType, bool chunked);
  ScriptedReply& Raw(std::string bytes);
  ScriptedReply& Chunk(std::string_view bytes);
  ScriptedReply& EndChunks();
  ScriptedReply& Pause(std::chrono::milliseconds time);
  // Waits until the gate has been opened `count` times or the server stops.
  ScriptedReply& WaitFor(std::shared_ptr<Gate> gate, int count);
  // Keeps the connection open without sending until the server stops or
  // the client hangs up, however long that takes.
  ScriptedReply& Stall();

 private:
  friend class LoopbackServer;
  struct Step {
    enum Kind { kSend, kPause, kWait, kStall } kind;
    std::string bytes;
    std::chrono::milliseconds time{0};
    std::shared_ptr<Gate> gate;
    int count = 0;
  };
  std::vector<Step> steps_;
};

class LoopbackServer {
 public:
  LoopbackServer();
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  // "http://127.0.0.1:<port>"
  std::u16string BaseUrl() const;
  int Port() const { return port_; }
  // Replies are used in order, one per request; a request with none left
  // gets a 500 reply.
  void Enqueue(ScriptedReply reply);
  std::vector<RecordedRequest> Requests() const;

 private:
  void Run();
  void Serve(int fd);
  bool ReadRequest(int fd, RecordedRequest& request);
  void Play(int fd, const ScriptedReply& reply);
  bool Stopping() const;

  int listenFd_ = -1;
  int port_ = 0;
  mutable std::mutex mutex_;
  bool stop_ = false;
  std::deque<ScriptedReply> replies_;
  std::vector<RecordedRequest> requests_;
  std::thread thread_;
};

}  // namespace testing_http
