// Drawing SVG documents in quillfern-svg-draw: each document goes down a
// socket, its picture comes back, and the child is killed when it runs over
// its time, when the caller cancels, or when it answers with nonsense.
#include "platform/SvgDrawing.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <system_error>
#include <vector>

#include "platform/Folders.h"

// Keeps one child process behind a socket pair and puts documents through it one at a time. Draw
// starts the child if there is none, sends a fixed request and the document, then reads a header,
// a message and the pixels; each transfer goes through Move and WaitFor, which watch one deadline
// and one cancel flag. After a sound answer, be it a picture or a refusal, the child stays for the
// next call. After anything else the stream may stand in mid-message, so Draw closes the socket,
// reaps the child and forgets it, and the next call starts afresh.
extern char** environ;

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kCancelCheck = std::chrono::milliseconds(50);

std::string SecondsText(std::uint64_t microseconds) {
  // Adding half a tenth rounds to the nearest tenth: 1,250,000 gives 1,300,000 / 100,000 = 13,
  // shown as "1.3 s".
  const std::uint64_t tenths = (microseconds + 50'000) / 100'000;
  return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " s";
}

enum class Wait { kReady, kCancelled, kLate };

// Waits until the socket is ready for `events`, the caller cancels or the
// deadline passes.
Wait WaitFor(int fd, short events, Clock::time_point deadline, const std::atomic<bool>* cancel) {
  for (;;) {
    if (cancel && cancel->load()) return Wait::kCancelled;
    if (Clock::now() >= deadline) return Wait::kLate;
    pollfd poll{fd, events, 0};
    const int ready = ::poll(&poll, 1, static_cast<int>(kCancelCheck.count()));
    // A hang-up or socket error also counts as ready, since poll reports those unasked; the send
    // or recv that follows then returns the failure.
    if (ready > 0) return Wait::kReady;
    if (ready < 0 && errno != EINTR) return Wait::kReady;  // the read or write says what is wrong
  }
}

enum class Transfer { kDone, kCancelled, kLate, kBroken };

// Sends or receives all of `bytes`, as the socket allows.
Transfer Move(int fd, std::uint8_t* bytes, std::size_t size, bool sending, Clock::time_point deadline,
              const std::atomic<bool>* cancel) {
  for (std::size_t done = 0; done < size;) {
    switch (WaitFor(fd, sending ? POLLOUT : POLLIN, deadline, cancel)) {
      case Wait::kCancelled: return Transfer::kCancelled;
      case Wait::kLate: return Transfer::kLate;
      case Wait::kReady: break;
    }
    // MSG_NOSIGNAL turns a write to a dead child into an error; without it SIGPIPE would by
    // default end this whole process.
    const ssize_t moved = sending ? ::send(fd, bytes + done, size - done, MSG_NOSIGNAL)
                                  : ::recv(fd, bytes + done, size - done, 0);
    if (moved < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    if (moved <= 0) return Transfer::kBroken;  // the child has gone: its status tells why
    done += static_cast<std::size_t>(moved);
  }
  return Transfer::kDone;
}

// The drawing program: beside the running executable, as the program is
// installed, else where the build made it.
std::filesystem::path SvgDrawProgram() {
  std::error_code error;
  const std::filesystem::path beside = ExecutableFolder() / "quillfern-svg-draw";
  if (std::filesystem::is_regular_file(beside, error)) return beside;
  return QUILLFERN_SVG_DRAW_BUILT;
}

}  // namespace

SvgDrawer::~SvgDrawer() { Stop(); }

bool SvgDrawer::Start() {
  if (program_.empty()) program_ = SvgDrawProgram();
  int sockets[2];
  // Close-on-exec keeps the parent's end out of the child. The two dup2 copies below do not carry
  // the flag, so the child has its own end as standard input and output.
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, sockets[1], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, sockets[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  std::string program = program_.string();
  char* argv[] = {program.data(), nullptr};
  const int error = ::posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(sockets[1]);
  if (error != 0) {
    ::close(sockets[0]);
    // posix_spawn may leave anything here on failure, and a negative pid_ is what tells Draw and
    // Stop that no child exists.
    pid_ = -1;
    return false;
  }
  // Non-blocking, so that a send larger than the socket buffer returns after a part and Move gets
  // back to its cancel and deadline checks.
  socket_ = sockets[0];
  ::fcntl(socket_, F_SETFL, ::fcntl(socket_, F_GETFL) | O_NONBLOCK);
  return true;
}

void SvgDrawer::Stop() {
  if (socket_ >= 0) ::close(socket_);
  socket_ = -1;
  // The test matters: kill with -1 would signal every process this user may signal.
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  pid_ = -1;
}

SvgDrawing SvgDrawer::Draw(std::span<const std::uint8_t> bytes, const SvgDrawLimits& limits,
                           const std::atomic<bool>* cancel) {
  SvgDrawing drawing;
  const auto fail = [&drawing](std::string message) {
    drawing.result.error = std::move(message);
    return drawing;
  };
  if (pid_ < 0 && !Start()) {
    drawing.programFailed = true;
    return fail("the drawing program " + program_.string() + " could not be started");
  }
  // Processor time is the budget; the clock only stops a child that a busy
  // machine never lets run.
  const Clock::time_point deadline =
      Clock::now() + std::chrono::microseconds(limits.processorMicroseconds) * 10 + std::chrono::seconds(2);
  std::uint64_t request[4] = {limits.maxPixels, limits.maxStatedPixels, limits.processorMicroseconds, bytes.size()};
  std::uint32_t header[4] = {};
  Transfer transfer = Move(socket_, reinterpret_cast<std::uint8_t*>(request), sizeof request, true, deadline, cancel);
  if (transfer == Transfer::kDone)
    transfer = Move(socket_, const_cast<std::uint8_t*>(bytes.data()), bytes.size(), true, deadline, cancel);
  if (transfer == Transfer::kDone)
    transfer = Move(socket_, reinterpret_cast<std::uint8_t*>(header), sizeof header, false, deadline, cancel);
  const std::uint64_t pixels = std::uint64_t{header[1]} * header[2];
  // Checked before anything is sized from it: status 0 is a picture and 1 a refusal, the message
  // is at most 4096 bytes, and a picture has from 1 to maxPixels pixels. A header never filled is
  // all zeros and so fails for want of pixels.
  const bool sound = header[0] <= 1 && header[3] <= 4096 && pixels <= limits.maxPixels && (header[0] == 1 || pixels > 0);
  std::string message;
  if (transfer == Transfer::kDone && sound) {
    // Read for a picture too, since the pixels come after it in the stream.
    message.resize(header[3]);
    transfer = Move(socket_, reinterpret_cast<std::uint8_t*>(message.data()), message.size(), false, deadline, cancel);
  }
  if (transfer == Transfer::kDone && sound && header[0] == 0) {
    RasterImage& image = drawing.result.image;
    image.pixels.resize(static_cast<std::size_t>(pixels) * 4);
    transfer = Move(socket_, image.pixels.data(), image.pixels.size(), false, deadline, cancel);
    image.width = static_cast<int>(header[1]);
    image.height = static_cast<int>(header[2]);
  }
  if (transfer == Transfer::kDone && sound) {
    if (header[0] == 0) return drawing;
    return fail(message.empty() ? "the SVG picture could not be drawn" : std::move(message));
  }
  // Whatever went wrong, this child is done with.
  drawing.result.image = RasterImage{};
  const pid_t pid = pid_;
  // A child that broke off is not killed, so that waitpid reports its own end; SIGKILL could hide
  // the SIGPROF tested for below.
  if (transfer != Transfer::kBroken) ::kill(pid, SIGKILL);
  ::close(socket_);
  socket_ = -1;
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  pid_ = -1;
  if (transfer == Transfer::kCancelled) {
    drawing.cancelled = true;
    return fail("cancelled");
  }
  if (transfer == Transfer::kLate) {
    drawing.outOfTime = true;
    return fail("the SVG picture took too long to draw (the machine is too busy to draw it)");
  }
  if (WIFSIGNALED(status) && WTERMSIG(status) == SIGPROF) {
    drawing.outOfTime = true;
    return fail("the SVG picture took more than " + SecondsText(limits.processorMicroseconds) +
                " of processor time to draw");
  }
  // Also reached with a complete but unsound header, when the child was killed above.
  drawing.programFailed = true;
  return fail("the drawing program ended without a picture");
}

}  // namespace platform
