// What a piece of work costs, measured in a process of its own: CPU time,
// wall time and resident peak, for our code run in a child and for an
// outside command run beside it under the same load.
#pragma once

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace bench {

struct Cost {
  double cpuSeconds = 0;
  double wallSeconds = 0;
  // Resident memory at the peak: beyond what the child held at its start
  // for CostInChild, the command's whole peak for CommandCost.
  double peakMiB = 0;
  double outputMiB = 0;  // what the work made, where it says
  bool ok = false;
};

inline double ProcessCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// A field of /proc/self/status in KiB.
inline long StatusKiB(const char* field) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind(field, 0) == 0) return std::stol(line.substr(line.find(':') + 1));
  }
  return 0;
}

// Runs `prepare` and then `work` in a child process: the CPU and wall time
// of `work` alone, and the resident peak while it ran over what the child
// held before `prepare` (so that a save's peak counts the book it saves).
// `work` gives the bytes it made, or -1 when it failed.
inline Cost CostInChild(const std::function<void()>& prepare, const std::function<long()>& work) {
  int channel[2];
  if (pipe(channel) != 0) return {};
  const pid_t child = fork();
  if (child == 0) {
    close(channel[0]);
    const long start = StatusKiB("VmRSS:");
    if (prepare) prepare();
    // The high-water mark starts again at what the child holds now.
    std::ofstream("/proc/self/clear_refs") << "5";
    const double cpu = ProcessCpuSeconds();
    const auto wall = std::chrono::steady_clock::now();
    const long made = work();
    Cost cost;
    cost.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall).count();
    cost.cpuSeconds = ProcessCpuSeconds() - cpu;
    cost.peakMiB = static_cast<double>(StatusKiB("VmHWM:") - start) / 1024;
    cost.outputMiB = static_cast<double>(made) / (1 << 20);
    cost.ok = made >= 0;
    [[maybe_unused]] const ssize_t written = write(channel[1], &cost, sizeof cost);
    _exit(0);
  }
  close(channel[1]);
  Cost cost;
  if (child < 0 || read(channel[0], &cost, sizeof cost) != sizeof cost) cost = {};
  close(channel[0]);
  int status = 0;
  if (child > 0) waitpid(child, &status, 0);
  return cost;
}

// Runs `prepare` and `work` in a child process (CostInChild) for each
// iteration of `state`, whose time is then the child's CPU time (for
// UseManualTime). Gives the times summed over the iterations, the highest
// peak and the last output; when a run fails, skips the benchmark with
// `failure` and gives a cost that is not ok.
inline Cost CostOfIterations(benchmark::State& state, const std::function<void()>& prepare,
                             const std::function<long()>& work, const char* failure) {
  Cost total;
  for (auto _ : state) {
    const Cost cost = CostInChild(prepare, work);
    if (!cost.ok) {
      state.SkipWithError(failure);
      return {};
    }
    state.SetIterationTime(cost.cpuSeconds);
    total.cpuSeconds += cost.cpuSeconds;
    total.wallSeconds += cost.wallSeconds;
    total.peakMiB = std::max(total.peakMiB, cost.peakMiB);
    total.outputMiB = cost.outputMiB;
  }
  total.ok = true;
  return total;
}

// A command's CPU time (user and system, over all its threads), wall time
// and resident peak; not ok unless it ran and exited with 0.
inline Cost CommandCost(const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  const auto wall = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child == 0) {
    execvp(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  Cost cost;
  if (child < 0 || wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    return cost;
  }
  cost.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall).count();
  cost.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                    static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
  cost.peakMiB = static_cast<double>(usage.ru_maxrss) / 1024;
  cost.ok = true;
  return cost;
}

}  // namespace bench
