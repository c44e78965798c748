// Another running instance as far as a lock file tells: a child process that
// holds an exclusive flock on the file at a path (made when missing) until it
// is ended, as a crash ends it (the lock goes, the file stays).
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace testing_support {

class LockHoldingProcess {
 public:
  explicit LockHoldingProcess(const std::filesystem::path& lock) {
    int ready[2];
    if (::pipe(ready) != 0) return;
    const std::string path = lock.string();
    pid_ = ::fork();
    if (pid_ == 0) {
      // Only async-signal-safe calls here. The parent's descriptors are
      // closed, so that no lock of the parent's lives on in this process.
      ::close_range(3, ready[1] - 1, 0);
      ::close_range(ready[1] + 1, ~0U, 0);
      const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
      if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0) ::_exit(1);
      if (::write(ready[1], "1", 1) != 1) ::_exit(1);
      for (;;) ::pause();
    }
    ::close(ready[1]);
    char byte = 0;
    held_ = pid_ > 0 && ::read(ready[0], &byte, 1) == 1;
    ::close(ready[0]);
  }
  ~LockHoldingProcess() { End(); }
  LockHoldingProcess(const LockHoldingProcess&) = delete;
  LockHoldingProcess& operator=(const LockHoldingProcess&) = delete;

  // True once the child holds the lock; false when another held it.
  bool Held() const { return held_; }
  void End() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    held_ = false;
  }

 private:
  pid_t pid_ = -1;
  bool held_ = false;
};

}  // namespace testing_support
