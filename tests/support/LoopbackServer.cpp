// The loopback test server: one connection at a time on a background thread.
#include "tests/support/LoopbackServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <charconv>
#include <stdexcept>

namespace testing_http {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Fixed once when ReadRequest starts, so a client that trickles bytes can't extend it.
constexpr auto kLongestRead = 10s;  // for the whole of a request

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return true;
}

std::string_view ReasonPhrase(int status) {
  switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Status";
  }
}

// Whether the client has closed its end of `fd` (or the connection failed),
// waiting up to `time` for it.
bool HungUp(int fd, std::chrono::milliseconds time) {
  // Only the peer's close is asked for, so unread data doesn't count as a hang-up; poll reports
  // errors and full hang-ups unasked.
  pollfd peer{fd, POLLRDHUP, 0};
  return ::poll(&peer, 1, static_cast<int>(time.count())) > 0;
}

std::string Decimal(size_t value) {
  char buffer[24];
  // to_chars writes no terminator, so the string's end comes from the returned pointer; 24
  // characters hold the 20 digits of the largest 64-bit size.
  return std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
}

}  // namespace

std::string RecordedRequest::Header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (SameNoCase(key, name)) return value;
  }
  return {};
}

bool RecordedRequest::HasHeader(std::string_view name) const {
  for (const auto& header : headers) {
    if (SameNoCase(header.first, name)) return true;
  }
  return false;
}

void Gate::Open(int count) {
  {
    std::lock_guard lock(mutex_);
    opened_ += count;
  }
  // Waiters may be waiting for different counts, so all of them wake and check their own.
  changed_.notify_all();
}

bool Gate::WaitOpened(int count, std::chrono::milliseconds limit) {
  std::unique_lock lock(mutex_);
  // Openings add up and waiting uses none of them: after Open(2), waits for 1 and for 2 both
  // return at once.
  return changed_.wait_for(lock, limit, [&] { return opened_ >= count; });
}

ScriptedReply ScriptedReply::Whole(int status, std::string body, std::string contentType) {
  ScriptedReply reply;
  reply.Raw("HTTP/1.1 " + Decimal(status) + " " + std::string(ReasonPhrase(status)) + "\r\nContent-Type: " + contentType +
            "\r\nContent-Length: " + Decimal(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
  return reply;
}

ScriptedReply ScriptedReply::Stream(int status, const std::vector<std::string>& pieces) {
  ScriptedReply reply;
  reply.Head(status, "text/event-stream", true);
  // The pause follows the last piece too, so the closing chunk arrives apart from it.
  for (const std::string& piece : pieces) reply.Chunk(piece).Pause(5ms);
  reply.EndChunks();
  return reply;
}

ScriptedReply& ScriptedReply::Head(int status, std::string_view contentType, bool chunked) {
  return Raw("HTTP/1.1 " + Decimal(status) + " " + std::string(ReasonPhrase(status)) +
             "\r\nContent-Type: " + std::string(contentType) + "\r\nConnection: close\r\n" +
             (chunked ? "Transfer-Encoding: chunked\r\n" : "") + "\r\n");
}

ScriptedReply& ScriptedReply::Raw(std::string bytes) {
  steps_.push_back({Step::kSend, std::move(bytes), {}, nullptr, 0});
  return *this;
}

// The size line is in hexadecimal, so 26 bytes go out as "1a", CRLF, the bytes, CRLF. The bytes
// must not be empty: a zero size is what ends a chunked body.
ScriptedReply& ScriptedReply::Chunk(std::string_view bytes) {
  char size[16];
  const auto end = std::to_chars(size, size + sizeof size, bytes.size(), 16).ptr;
  return Raw(std::string(size, end) + "\r\n" + std::string(bytes) + "\r\n");
}

ScriptedReply& ScriptedReply::EndChunks() { return Raw("0\r\n\r\n"); }

ScriptedReply& ScriptedReply::Pause(std::chrono::milliseconds time) {
  steps_.push_back({Step::kPause, {}, time, nullptr, 0});
  return *this;
}

ScriptedReply& ScriptedReply::WaitFor(std::shared_ptr<Gate> gate, int count) {
  steps_.push_back({Step::kWait, {}, {}, std::move(gate), count});
  return *this;
}

ScriptedReply& ScriptedReply::Stall() {
  steps_.push_back({Step::kStall, {}, {}, nullptr, 0});
  return *this;
}

LoopbackServer::LoopbackServer() {
  listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  // The port is left at zero, so the system picks a free one and getsockname tells which.
  if (listenFd_ < 0 || ::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listenFd_, 8) != 0 || ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    throw std::runtime_error("loopback server: cannot listen");
  port_ = ntohs(address.sin_port);
  // Started last, since Run uses the listening socket at once.
  thread_ = std::thread([this] { Run(); });
}

LoopbackServer::~LoopbackServer() {
  {
    // The lock must be released before the join: the thread takes the same mutex in Stopping and
    // would never finish. The socket is closed only after the join, when nothing polls it any
    // more.
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  thread_.join();
  ::close(listenFd_);
}

std::u16string LoopbackServer::BaseUrl() const {
  const std::string text = "http://127.0.0.1:" + Decimal(static_cast<size_t>(port_));
  return std::u16string(text.begin(), text.end());
}

void LoopbackServer::Enqueue(ScriptedReply reply) {
  std::lock_guard lock(mutex_);
  replies_.push_back(std::move(reply));
}

std::vector<RecordedRequest> LoopbackServer::Requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

bool LoopbackServer::Stopping() const {
  std::lock_guard lock(mutex_);
  return stop_;
}

void LoopbackServer::Run() {
  while (!Stopping()) {
    pollfd waiting{listenFd_, POLLIN, 0};
    // The short timeout lets the loop notice a stop within about 20 ms when no client comes.
    if (::poll(&waiting, 1, 20) <= 0) continue;
    const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    // Without this, small chunks could be held back and merged, which would blur the timing a
    // script sets.
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    Serve(fd);
    ::shutdown(fd, SHUT_RDWR);
    ::close(fd);
  }
}

void LoopbackServer::Serve(int fd) {
  RecordedRequest request;
  // A request that never arrives whole is not recorded and uses up no scripted reply.
  if (!ReadRequest(fd, request)) return;
  ScriptedReply reply = ScriptedReply::Whole(500, "{\"error\":\"no scripted reply\"}");
  {
    std::lock_guard lock(mutex_);
    // Recorded before any of the reply is sent, so a test that has received its reply finds the
    // request in Requests().
    requests_.push_back(std::move(request));
    if (!replies_.empty()) {
      reply = std::move(replies_.front());
      replies_.pop_front();
    }
  }
  // Played without the lock, so a test can call Enqueue or Requests while a reply waits, and Play
  // itself can call Stopping.
  Play(fd, reply);
}

bool LoopbackServer::ReadRequest(int fd, RecordedRequest& request) {
  std::string data;
  size_t headEnd = std::string::npos;
  size_t bodyLength = 0;
  const auto deadline = Clock::now() + kLongestRead;
  while (Clock::now() < deadline && !Stopping()) {
    // The 4 is the blank line's CRLF CRLF: with headEnd at 100 and a body of 20 bytes, the request
    // is whole at 124.
    if (headEnd != std::string::npos && data.size() >= headEnd + 4 + bodyLength) break;
    pollfd waiting{fd, POLLIN, 0};
    if (::poll(&waiting, 1, 20) <= 0) continue;
    char buffer[4096];
    const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
    if (got <= 0) return false;
    data.append(buffer, static_cast<size_t>(got));
    // Searches everything received so far, as the blank line may be split between two reads; the
    // head is parsed once, when it is first found.
    if (headEnd == std::string::npos && (headEnd = data.find("\r\n\r\n")) != std::string::npos) {
      size_t lineStart = data.find("\r\n") + 2;
      const std::string requestLine = data.substr(0, lineStart - 2);
      const size_t space = requestLine.find(' ');
      request.method = requestLine.substr(0, space);
      // For "POST /v1 HTTP/1.1" the spaces are at 4 and 8, so the target is the 3 characters from
      // 5.
      request.target = requestLine.substr(space + 1, requestLine.rfind(' ') - space - 1);
      while (lineStart < headEnd) {
        const size_t lineEnd = data.find("\r\n", lineStart);
        const std::string line = data.substr(lineStart, lineEnd - lineStart);
        const size_t colon = line.find(':');
        std::string value = line.substr(colon + 1);
        while (!value.empty() && value.front() == ' ') value.erase(0, 1);
        request.headers.emplace_back(line.substr(0, colon), value);
        lineStart = lineEnd + 2;
      }
      const std::string length = request.Header("Content-Length");
      // With no Content-Length, or one that isn't a number, the length stays 0 and the body is
      // empty.
      std::from_chars(length.data(), length.data() + length.size(), bodyLength);
    }
  }
  // The loop also ends at the deadline or on a stop, perhaps with only part of the request.
  if (headEnd == std::string::npos || data.size() < headEnd + 4 + bodyLength) return false;
  request.body = data.substr(headEnd + 4, bodyLength);
  return true;
}

// Returning early abandons the remaining steps; either way Run then closes the connection, which
// ends a body sent without a length.
void LoopbackServer::Play(int fd, const ScriptedReply& reply) {
  for (const ScriptedReply::Step& step : reply.steps_) {
    switch (step.kind) {
      case ScriptedReply::Step::kSend:
        // MSG_NOSIGNAL makes a send to a closed connection fail here instead of raising SIGPIPE,
        // which would by default end the whole test process.
        if (::send(fd, step.bytes.data(), step.bytes.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(step.bytes.size())) return;
        break;
      case ScriptedReply::Step::kPause:
        // Not cut short by a stop, so the server's destructor waits out a pause under way.
        std::this_thread::sleep_for(step.time);
        break;
      case ScriptedReply::Step::kWait:
        // However long a test takes to open it; a client that gave up
        // frees the server for the next request.
        while (!step.gate->WaitOpened(step.count, 20ms)) {
          // No extra wait here, as WaitOpened has already spent 20 ms.
          if (Stopping() || HungUp(fd, 0ms)) return;
        }
        break;
      case ScriptedReply::Step::kStall:
        // Silent for as long as a test waits: over when the server stops or
        // the client hangs up, never by the clock.
        while (!Stopping() && !HungUp(fd, 20ms)) {
        }
        return;
    }
  }
}

}  // namespace testing_http
