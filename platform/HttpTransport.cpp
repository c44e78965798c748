// HTTP exchanges over libcurl's multi interface, polled in short waits so that
// a cancel flag and the phase time-outs are seen promptly.
#include "platform/HttpTransport.h"

#include <arpa/inet.h>
#include <curl/curl.h>

#include <algorithm>
#include <cstring>
#include <mutex>

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

// The longest single wait inside libcurl: bounds how late a cancel is seen.
constexpr std::chrono::milliseconds kPollSlice{20};

// Global initialisation has to come before other libcurl calls. Both ParseHttpUrl and Open come
// through here, and call_once makes concurrent first callers wait until it is done.
void InitCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Folds libcurl's results into the fewer numbers callers decide on. Several codes share one
// number, and a code not listed becomes kInternalError.
int MapCurlCode(CURLcode code) {
  switch (code) {
    case CURLE_OPERATION_TIMEDOUT: return http_error::kTimeout;
    case CURLE_UNSUPPORTED_PROTOCOL: return http_error::kUnrecognizedScheme;
    case CURLE_URL_MALFORMAT: return http_error::kInvalidUrl;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY: return http_error::kNameNotResolved;
    case CURLE_COULDNT_CONNECT: return http_error::kCannotConnect;
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_PARTIAL_FILE:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM: return http_error::kConnectionError;
    case CURLE_GOT_NOTHING:
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_BAD_CONTENT_ENCODING: return http_error::kInvalidServerResponse;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE: return http_error::kSecureFailure;
    case CURLE_ABORTED_BY_CALLBACK: return http_error::kOperationCancelled;
    case CURLE_OUT_OF_MEMORY: return http_error::kOutOfMemory;
    default: return http_error::kInternalError;
  }
}

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Reads one part of a parsed URL; empty when the part is absent.
std::string UrlPart(CURLU* url, CURLUPart part, unsigned flags = 0) {
  char* text = nullptr;
  if (curl_url_get(url, part, &text, flags) != CURLUE_OK || text == nullptr) return {};
  std::string value(text);
  // curl_url_get allocates the text, so it is copied into `value` and released with libcurl's own
  // function.
  curl_free(text);
  return value;
}

}  // namespace

std::optional<HttpUrl> ParseHttpUrl(std::string_view text) {
  InitCurlOnce();
  std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> url(curl_url(), &curl_url_cleanup);
  // The string_view need not end in a zero byte, so a string is built for libcurl. With flags 0 a
  // missing scheme is not filled in, and "host/x" does not parse.
  if (!url || curl_url_set(url.get(), CURLUPART_URL, std::string(text).c_str(), 0) != CURLUE_OK) return std::nullopt;
  HttpUrl parts;
  const std::string scheme = UrlPart(url.get(), CURLUPART_SCHEME);
  if (scheme != "http" && scheme != "https") return std::nullopt;
  parts.secure = scheme == "https";
  parts.host = UrlPart(url.get(), CURLUPART_HOST);
  if (parts.host.empty()) return std::nullopt;
  // With this flag libcurl supplies the scheme's port when the URL names none, such as 443 for
  // https.
  const std::string port = UrlPart(url.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT);
  unsigned value = 0;
  // Builds the number digit by digit: "8080" goes 8, 80, 808, 8080. The URL parser has already
  // refused non-digits and ports above 65535, so the cast below loses nothing.
  for (char c : port) value = value * 10 + static_cast<unsigned>(c - '0');
  parts.port = static_cast<std::uint16_t>(value);
  parts.pathAndQuery = UrlPart(url.get(), CURLUPART_PATH);
  const std::string query = UrlPart(url.get(), CURLUPART_QUERY);
  // The part comes without its question mark, which is put back here. The fragment is never asked
  // for and so does not appear in the result.
  if (!query.empty()) parts.pathAndQuery += "?" + query;
  if (parts.pathAndQuery.empty()) parts.pathAndQuery.push_back('/');
  return parts;
}

bool IsLoopbackHost(std::string_view host) {
  std::string name;
  for (char c : host) name.push_back(AsciiLower(c));
  if (name == "localhost") return true;
  // inet_pton does not accept the brackets a URL puts around an IPv6 address.
  if (name.size() >= 2 && name.front() == '[' && name.back() == ']') name = name.substr(1, name.size() - 2);
  unsigned char address[16] = {};
  // The bytes are in network order, so the first one alone decides for the whole 127 block.
  if (inet_pton(AF_INET, name.c_str(), address) == 1) return address[0] == 127;
  if (inet_pton(AF_INET6, name.c_str(), address) == 1) {
    static const unsigned char kLoopback6[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    // Comparing the parsed bytes also matches longer spellings, such as "0:0:0:0:0:0:0:1".
    return std::memcmp(address, kLoopback6, 16) == 0;
  }
  return false;
}

// Holds what the steps and the libcurl callbacks share. The callbacks run inside Pump on the
// caller's thread, so the fields need no lock. The phase moves forward through them: OnPrereq
// starts sending, OnProgress starts the wait for headers, and OnHeader starts the body. libcurl
// keeps this object's address as callback data, so it must not move while the easy handle exists.
struct HttpExchange::State {
  enum class Phase { kConnecting, kSending, kWaitingHeaders, kBody };

  const std::atomic<bool>* cancel = nullptr;
  CURLM* multi = nullptr;
  CURL* easy = nullptr;
  curl_slist* headers = nullptr;
  curl_slist* resolve = nullptr;
  HttpTimeouts timeouts;
  // libcurl reads the POST data from this string without copying it, so it must stay unchanged
  // until the transfer ends.
  std::string body;
  curl_off_t bodySize = 0;

  Phase phase = Phase::kConnecting;
  Clock::time_point phaseStart = Clock::now();  // of the send phase's last progress, or of the headers wait
  // The highest upload count seen so far; only a rise above it counts as progress.
  curl_off_t sent = 0;
  int status = 0;
  std::string pending;  // body bytes received but not yet handed out
  // Set when libcurl reports the transfer done, with or without an error; an error sets `over` as
  // well.
  bool finished = false;
  bool over = false;  // failed or cancelled: no further step does anything

  HttpStage failureStage = HttpStage::kConnecting;
  // Stays 0 after a cancel, which is how Read tells a cancelled exchange from a failed one.
  int failureCode = 0;

  ~State() {
    // The easy handle leaves the multi handle before either is cleaned up, and the lists go last
    // because the easy handle refers to them.
    if (multi && easy) curl_multi_remove_handle(multi, easy);
    if (easy) curl_easy_cleanup(easy);
    if (multi) curl_multi_cleanup(multi);
    curl_slist_free_all(headers);
    curl_slist_free_all(resolve);
  }

  HttpStage CurrentStage() const {
    switch (phase) {
      case Phase::kConnecting: return HttpStage::kConnecting;
      case Phase::kSending: return HttpStage::kSending;
      case Phase::kWaitingHeaders: return HttpStage::kReceivingHeaders;
      case Phase::kBody: return HttpStage::kReadingBody;
    }
    return HttpStage::kConnecting;
  }

  HttpStep Fail(int code) {
    over = true;
    // Taken from the phase at the moment of failure, so Fail must run before anything changes the
    // phase.
    failureStage = CurrentStage();
    failureCode = code;
    return HttpStep::kFailed;
  }

  bool Cancelled() const { return cancel != nullptr && cancel->load(); }

  // The time-out of the phase the exchange is in, as a deadline; none while
  // connecting (libcurl enforces that one) or reading the body (Read does).
  std::optional<Clock::time_point> PhaseDeadline() const {
    // OnProgress moves phaseStart forward whenever more bytes go out, so this limits a stall and
    // not the whole upload.
    if (phase == Phase::kSending) return phaseStart + timeouts.send;
    if (phase == Phase::kWaitingHeaders) return phaseStart + timeouts.receive;
    return std::nullopt;
  }

  // One slice of libcurl work: waits for socket activity at most until
  // `deadline` (and never longer than a poll slice), then transfers.
  void Pump(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    // With 500 ms left the wait is 20 ms, with 7 ms left it is 7 ms, and a deadline already past
    // gives 0, so the transfer below still gets a turn.
    const auto wait = std::clamp(left, std::chrono::milliseconds{0}, kPollSlice);
    curl_multi_poll(multi, nullptr, 0, static_cast<int>(wait.count()), nullptr);
    int running = 0;
    curl_multi_perform(multi, &running);
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
      if (message->msg != CURLMSG_DONE) continue;
      finished = true;
      const CURLcode code = message->data.result;
      // Bytes in `pending` are kept, and a failure after the headers leaves the phase at kBody, so
      // Read can still hand them out.
      if (code != CURLE_OK) Fail(MapCurlCode(code));
    }
  }

  // libcurl calls this once the connection is ready, TLS included, and just before the request
  // goes out. It therefore marks the end of the part that the connect time-out covers.
  static int OnPrereq(void* self, char*, char*, int, int) {
    auto* state = static_cast<State*>(self);
    state->phase = Phase::kSending;
    state->phaseStart = Clock::now();
    return CURL_PREREQFUNC_OK;
  }

  static int OnProgress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t uploaded) {
    auto* state = static_cast<State*>(self);
    if (state->phase != Phase::kSending) return 0;
    if (uploaded > state->sent) {
      state->sent = uploaded;
      state->phaseStart = Clock::now();
    }
    // Without a body bodySize is 0, so the first call in the sending phase already moves on to
    // waiting for the headers.
    if (uploaded >= state->bodySize) {
      state->phase = Phase::kWaitingHeaders;
      state->phaseStart = Clock::now();
    }
    // Any other value would make libcurl abort the transfer.
    return 0;
  }

  static size_t OnHeader(char* data, size_t size, size_t count, void* self) {
    auto* state = static_cast<State*>(self);
    const std::string_view line(data, size * count);
    // libcurl passes one header line per call, and the blank line marks the end of a header block.
    if (line == "\r\n" || line == "\n") {
      long code = 0;
      curl_easy_getinfo(state->easy, CURLINFO_RESPONSE_CODE, &code);
      // Interim 1xx replies are followed by the real one.
      if (code >= 200) {
        state->status = static_cast<int>(code);
        state->phase = Phase::kBody;
      }
    }
    // Returning fewer bytes than were given would make libcurl fail the transfer; the same holds
    // for OnBody.
    return size * count;
  }

  static size_t OnBody(char* data, size_t size, size_t count, void* self) {
    // Only buffers. Body bytes that arrive in the same Pump as the headers wait here until the
    // first Read.
    static_cast<State*>(self)->pending.append(data, size * count);
    return size * count;
  }
};

HttpExchange::HttpExchange(const std::atomic<bool>* cancel) : state_(std::make_unique<State>()) {
  // Only the pointer is kept, so the flag must outlive the exchange.
  state_->cancel = cancel;
}

HttpExchange::~HttpExchange() = default;

HttpOpenResult HttpExchange::Open(const HttpRequest& request) {
  InitCurlOnce();
  State& s = *state_;
  s.multi = curl_multi_init();
  s.easy = curl_easy_init();
  // An early return frees nothing here; the destructor of State releases whatever was made.
  if (!s.multi || !s.easy) return HttpOpenResult::kNoSession;
  const std::optional<HttpUrl> url = ParseHttpUrl(request.url);
  if (!url) return HttpOpenResult::kBadRequest;

  s.timeouts = request.timeouts;
  s.body = request.body;
  s.bodySize = static_cast<curl_off_t>(s.body.size());
  // libcurl adds "Accept: */*" and, for larger bodies, "Expect: 100-continue"
  // by itself; an empty value removes a header the caller did not ask for.
  bool hasAccept = false;
  for (const std::string& line : request.headers) {
    s.headers = curl_slist_append(s.headers, line.c_str());
    if (line.size() >= 7 && std::equal(line.begin(), line.begin() + 7, "accept:",
                                       [](char a, char b) { return AsciiLower(a) == b; }))
      hasAccept = true;
  }
  if (!hasAccept) s.headers = curl_slist_append(s.headers, "Accept:");
  s.headers = curl_slist_append(s.headers, "Expect:");

  CURL* e = s.easy;
  bool ok = curl_easy_setopt(e, CURLOPT_URL, request.url.c_str()) == CURLE_OK;
  ok = ok && curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK;
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
  // Keeps libcurl from using signals for its time-outs, which would disturb a program with several
  // threads.
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_USERAGENT, "Quillfern/1.0");
  curl_easy_setopt(e, CURLOPT_HTTPHEADER, s.headers);
  curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(s.timeouts.connect.count()));
  for (const std::string& entry : request.resolve) s.resolve = curl_slist_append(s.resolve, entry.c_str());
  if (s.resolve) curl_easy_setopt(e, CURLOPT_RESOLVE, s.resolve);
  // An empty string turns proxies off even when the environment names one. A proxy would resolve
  // the host name itself and so bypass the fixed addresses.
  if (s.resolve || IsLoopbackHost(url->host)) curl_easy_setopt(e, CURLOPT_PROXY, "");
  if (request.method == "POST" || !s.body.empty()) {
    curl_easy_setopt(e, CURLOPT_POST, 1L);
    // With the size given, a body containing zero bytes is sent whole instead of being measured as
    // a C string.
    curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, s.bodySize);
    curl_easy_setopt(e, CURLOPT_POSTFIELDS, s.body.c_str());
  }
  // This replaces only the method word; a PUT with a body still sends it through the POST options
  // above.
  if (request.method != "GET" && request.method != "POST")
    curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, request.method.c_str());
  curl_easy_setopt(e, CURLOPT_PREREQFUNCTION, &State::OnPrereq);
  curl_easy_setopt(e, CURLOPT_PREREQDATA, &s);
  // OnProgress is called only while this is 0. Without it the wait for the headers would still be
  // timed as sending.
  curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, &State::OnProgress);
  curl_easy_setopt(e, CURLOPT_XFERINFODATA, &s);
  curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &State::OnHeader);
  curl_easy_setopt(e, CURLOPT_HEADERDATA, &s);
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &State::OnBody);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, &s);
  if (!ok) return HttpOpenResult::kBadRequest;
  if (curl_multi_add_handle(s.multi, e) != CURLM_OK) return HttpOpenResult::kNoSession;
  return HttpOpenResult::kOk;
}

HttpStep HttpExchange::Start() {
  State& s = *state_;
  if (s.over || !s.easy) return HttpStep::kFailed;
  while (s.phase != State::Phase::kBody) {
    if (s.Cancelled()) {
      s.over = true;
      return HttpStep::kCancelled;
    }
    const std::optional<Clock::time_point> deadline = s.PhaseDeadline();
    if (deadline && Clock::now() >= *deadline)
      return s.Fail(http_error::kTimeout);
    // While connecting there is no deadline here, so each turn lasts at most one slice and the
    // cancel flag is checked again.
    s.Pump(deadline.value_or(Clock::now() + kPollSlice));
    // Headers followed at once by a failure: Read reports the failure after
    // handing out any bytes that came before it.
    if (s.phase == State::Phase::kBody) break;
    if (s.over) return HttpStep::kFailed;
    // The transfer ended without an error but also without a final header block, so there is no
    // reply to report.
    if (s.finished && s.phase != State::Phase::kBody)
      return s.Fail(http_error::kInvalidServerResponse);
  }
  return HttpStep::kReady;
}

int HttpExchange::Status() const { return state_->status; }

HttpStep HttpExchange::Read(std::string& out) {
  State& s = *state_;
  if (s.phase != State::Phase::kBody) return HttpStep::kFailed;
  // Counted afresh for each call, so a slow body may take any total time as long as each read gets
  // some bytes.
  const Clock::time_point deadline = Clock::now() + s.timeouts.receive;
  for (;;) {
    // Bytes that arrived before a failure are handed out first.
    if (!s.pending.empty()) {
      out += s.pending;
      s.pending.clear();
      return HttpStep::kReady;
    }
    // Reached only with `pending` empty, and it gives the same answer on every later call.
    if (s.over) return s.failureCode ? HttpStep::kFailed : HttpStep::kCancelled;
    if (s.finished) return HttpStep::kEnd;
    if (s.Cancelled()) {
      s.over = true;
      return HttpStep::kCancelled;
    }
    // Neither `over` nor the phase changes, so the caller may call Read again and go on with the
    // same body.
    if (Clock::now() >= deadline) return HttpStep::kTimedOut;
    s.Pump(deadline);
  }
}

HttpStage HttpExchange::FailureStage() const { return state_->failureStage; }
int HttpExchange::FailureCode() const { return state_->failureCode; }

}  // namespace platform
