// Drawing an SVG document in quillfern-svg-draw: the document goes down a
// socket, the picture comes back, and the child is killed when it runs over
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

extern char** environ;

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kCancelCheck = std::chrono::milliseconds(50);

std::string SecondsText(std::uint64_t microseconds) {
  const std::uint64_t tenths = (microseconds + 50'000) / 100'000;
  return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " s";
}

// The child, killed and reaped whatever happens on the way.
class Child {
 public:
  ~Child() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      Reap();
    }
  }
  bool Start(const std::filesystem::path& program, const std::vector<std::string>& arguments, int channel) {
    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0) return false;
    posix_spawn_file_actions_adddup2(&actions, channel, STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, channel, STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> copies = arguments;
    copies.insert(copies.begin(), program.string());
    std::vector<char*> argv;
    for (std::string& argument : copies) argv.push_back(argument.data());
    argv.push_back(nullptr);
    const int error = ::posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) pid_ = -1;
    return error == 0;
  }
  void Kill() { ::kill(pid_, SIGKILL); }
  // The wait status once the child has ended.
  int Reap() {
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    return status;
  }

 private:
  pid_t pid_ = -1;
};

struct Descriptor {
  int fd = -1;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

enum class Wait { kReady, kCancelled, kLate };

// Waits until the socket is ready for `events`, the caller cancels or the
// deadline passes.
Wait WaitFor(int fd, short events, Clock::time_point deadline, const std::atomic<bool>* cancel) {
  for (;;) {
    if (cancel && cancel->load()) return Wait::kCancelled;
    if (Clock::now() >= deadline) return Wait::kLate;
    pollfd poll{fd, events, 0};
    const int ready = ::poll(&poll, 1, static_cast<int>(kCancelCheck.count()));
    if (ready > 0) return Wait::kReady;
    if (ready < 0 && errno != EINTR) return Wait::kReady;  // the read or write says what is wrong
  }
}

}  // namespace

std::filesystem::path SvgDrawProgram() {
  std::error_code error;
  const std::filesystem::path beside = ExecutableFolder() / "quillfern-svg-draw";
  if (std::filesystem::is_regular_file(beside, error)) return beside;
  return QUILLFERN_SVG_DRAW_BUILT;
}

SvgDrawing DrawSvgInChild(std::span<const std::uint8_t> bytes, const SvgDrawLimits& limits,
                          const std::atomic<bool>* cancel) {
  SvgDrawing drawing;
  const auto fail = [&drawing](std::string message) {
    drawing.result.error = std::move(message);
    return drawing;
  };
  int sockets[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0) {
    return fail("cannot draw the SVG picture: " + std::string(std::strerror(errno)));
  }
  Descriptor ours{sockets[0]}, theirs{sockets[1]};
  Child child;
  if (!child.Start(SvgDrawProgram(),
                   {std::to_string(limits.maxPixels), std::to_string(limits.maxStatedPixels),
                    std::to_string(limits.processorMicroseconds)},
                   theirs.fd)) {
    return fail("cannot draw the SVG picture: " + SvgDrawProgram().string() + " could not be started");
  }
  ::close(theirs.fd);
  theirs.fd = -1;
  ::fcntl(ours.fd, F_SETFL, ::fcntl(ours.fd, F_GETFL) | O_NONBLOCK);
  // Processor time is the budget; the clock only stops a child that a busy
  // machine never lets run.
  const Clock::time_point deadline =
      Clock::now() + std::chrono::microseconds(limits.processorMicroseconds) * 10 + std::chrono::seconds(2);
  const auto stop = [&](Wait why) {
    child.Kill();
    child.Reap();
    drawing.cancelled = why == Wait::kCancelled;
    drawing.outOfTime = why == Wait::kLate;
    return fail(why == Wait::kCancelled ? "cancelled"
                                        : "the SVG picture took too long to draw (the machine is too busy to draw it)");
  };

  for (size_t sent = 0; sent < bytes.size();) {
    if (const Wait wait = WaitFor(ours.fd, POLLOUT, deadline, cancel); wait != Wait::kReady) return stop(wait);
    const ssize_t written = ::send(ours.fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (written < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    if (written <= 0) break;  // the child has gone: its status tells why
    sent += static_cast<size_t>(written);
  }
  ::shutdown(ours.fd, SHUT_WR);

  // The header, then the message, then the pixels, read as they come.
  std::uint32_t header[4] = {};
  std::vector<std::uint8_t> answer;
  size_t expected = sizeof header;
  bool headerRead = false;
  for (;;) {
    if (const Wait wait = WaitFor(ours.fd, POLLIN, deadline, cancel); wait != Wait::kReady) return stop(wait);
    std::uint8_t chunk[1 << 16];
    const ssize_t got = ::recv(ours.fd, chunk, std::min(sizeof chunk, expected - answer.size()), 0);
    if (got < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    if (got <= 0) break;
    answer.insert(answer.end(), chunk, chunk + got);
    if (!headerRead && answer.size() == sizeof header) {
      std::memcpy(header, answer.data(), sizeof header);
      const std::uint64_t pixels = std::uint64_t{header[1]} * header[2];
      if (header[0] > 1 || header[3] > 4096 || pixels > limits.maxPixels || (header[0] == 0 && pixels == 0)) break;
      headerRead = true;
      expected = sizeof header + header[3] + (header[0] == 0 ? pixels * 4 : 0);
      answer.reserve(expected);
    }
    if (answer.size() == expected && headerRead) break;
  }
  const bool complete = headerRead && answer.size() == expected;
  if (!complete) child.Kill();
  const int status = child.Reap();
  if (WIFSIGNALED(status) && (WTERMSIG(status) == SIGPROF || WTERMSIG(status) == SIGXCPU)) {
    drawing.outOfTime = true;
    return fail("the SVG picture took more than " + SecondsText(limits.processorMicroseconds) +
                " of processor time to draw");
  }
  if (!complete) return fail("the SVG picture could not be drawn (the drawing program ended without a picture)");
  std::string message(reinterpret_cast<const char*>(answer.data() + sizeof header), header[3]);
  if (header[0] == 1) return fail(message.empty() ? "the SVG picture could not be drawn" : std::move(message));
  answer.erase(answer.begin(), answer.begin() + static_cast<std::ptrdiff_t>(sizeof header + header[3]));
  RasterImage& image = drawing.result.image;
  image.width = static_cast<int>(header[1]);
  image.height = static_cast<int>(header[2]);
  image.pixels = std::move(answer);
  return drawing;
}

}  // namespace platform
