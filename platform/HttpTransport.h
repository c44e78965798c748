// One HTTP or HTTPS exchange over libcurl's multi interface, driven step by
// step on the caller's thread: send and wait for the headers, then read the
// body piece by piece as it arrives, with phase time-outs and a cancel flag.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Failure numbers of an exchange. They keep the values of the Windows HTTP
// stack's errors, since callers decide on them (which failures are worth a
// resend) and show them in messages.
namespace http_error {
inline constexpr int kOutOfMemory = 8;
inline constexpr int kTimeout = 12002;
inline constexpr int kInternalError = 12004;
inline constexpr int kInvalidUrl = 12005;
inline constexpr int kUnrecognizedScheme = 12006;
inline constexpr int kNameNotResolved = 12007;
inline constexpr int kOperationCancelled = 12017;
inline constexpr int kCannotConnect = 12029;
inline constexpr int kConnectionError = 12030;
inline constexpr int kInvalidServerResponse = 12152;
inline constexpr int kSecureFailure = 12175;
}  // namespace http_error

// The parts of an http or https URL. Other schemes do not parse.
struct HttpUrl {
  bool secure = false;
  std::uint16_t port = 0;    // the URL's port, or 80 / 443
  std::string host;          // as written (letter case kept), IPv6 addresses in brackets
  std::string pathAndQuery;  // "/" when both are empty
};
std::optional<HttpUrl> ParseHttpUrl(std::string_view url);

// "localhost" (any letter case), 127.0.0.0/8, and "::1" with or without
// brackets: hosts that are never reached through a proxy.
bool IsLoopbackHost(std::string_view host);

// Phase time-outs of one exchange; there is no limit on the whole exchange.
struct HttpTimeouts {
  std::chrono::milliseconds connect{60000};  // name resolution, connection and TLS handshake
  std::chrono::milliseconds send{60000};     // sending the request without progress
  std::chrono::milliseconds receive{120000}; // waiting for the headers, and for each body read
};

struct HttpRequest {
  std::string method = "GET";
  std::string url;                   // absolute http or https URL
  std::vector<std::string> headers;  // "Name: value", without line ends
  std::string body;                  // sent when not empty
  HttpTimeouts timeouts;
  // Fixed addresses for host names, "host:port:address" (as libcurl's
  // resolve list), so a test can reach a local server under a service's
  // name. An exchange with such entries never uses a proxy.
  std::vector<std::string> resolve;
};

// What a step of an exchange came to.
enum class HttpStep {
  kReady,      // Start: the headers are in; Read: bytes were appended
  kEnd,        // Read: the body ended normally
  kTimedOut,   // Read: no byte within the receive time-out (not a failure)
  kFailed,     // see FailureStage and FailureCode
  kCancelled,  // the cancel flag was raised
};

// Where a failed exchange stopped.
enum class HttpStage { kConnecting, kSending, kReceivingHeaders, kReadingBody };

enum class HttpOpenResult { kOk, kNoSession, kBadRequest };

// One request and its reply. Not copyable; the connection closes with the
// object. Redirects are not followed, only http and https are spoken, and a
// loopback host is never sent through a proxy; other hosts use the proxy of
// the environment (http_proxy, https_proxy, no_proxy).
//
// Every blocking step checks `cancel` (may be null) at least every 20 ms and
// returns kCancelled once it is raised; the exchange is then over.
class HttpExchange {
 public:
  explicit HttpExchange(const std::atomic<bool>* cancel = nullptr);
  ~HttpExchange();
  HttpExchange(const HttpExchange&) = delete;
  HttpExchange& operator=(const HttpExchange&) = delete;

  // Prepares the request; nothing is sent yet.
  HttpOpenResult Open(const HttpRequest& request);
  // Connects, sends the request and waits for the status line and headers:
  // kReady, kFailed or kCancelled.
  HttpStep Start();
  // The HTTP status once Start returned kReady, else 0.
  int Status() const;
  // Appends the next body bytes to `out`, waiting at most the receive
  // time-out: kReady, kEnd, kTimedOut, kFailed or kCancelled.
  HttpStep Read(std::string& out);

  HttpStage FailureStage() const;
  int FailureCode() const;  // an http_error number

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace platform
