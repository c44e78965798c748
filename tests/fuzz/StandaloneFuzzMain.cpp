// Drives a libFuzzer entry without libFuzzer, as a short regression run of
// the test build: every seed, then a fixed number of seeded random mutations
// of them. The same input always gives the same run.
//
//   <target> <iterations> <seed> [<file or folder>...]
//   <target> --write-seeds <folder> [<file or folder>...]
//
// The second writes every seed the first would run, as files: the starting
// corpus of a long libFuzzer run (scripts/fuzz.sh).
//
// With QUILLFERN_FUZZ_CRASH set to a file name, an input that ends the run
// with abort() (a target's own check, or a sanitizer with abort_on_error=1)
// is written to that file, to be run again or kept as a seed.
//
// A ".txt" file of named script cases contributes each case's script; a
// folder contributes its files, not its subfolders. Seeds also come from the
// target's QuillfernFuzzSeeds, when it defines one.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tests/fuzz/FuzzSeeds.h"
#include "tests/support/ProgramHome.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

// Defined by the targets that have them; null otherwise.
__attribute__((weak)) std::vector<std::string> QuillfernFuzzSeeds();
__attribute__((weak)) std::vector<std::string> QuillfernFuzzPieces();

namespace {

// Inputs never grow past this, as a libFuzzer run with -max_len.
constexpr size_t kMaxInput = 1 << 17;

void AddFile(const std::filesystem::path& path, std::vector<std::string>& seeds) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  const std::string text = bytes.str();
  if (path.extension() != ".txt") {
    seeds.push_back(text);
    return;
  }
  std::istringstream lines(text);
  std::string line;
  std::string* script = nullptr;
  bool cases = false;
  while (std::getline(lines, line)) {
    if (line.starts_with("=== ")) {
      script = nullptr;
      cases = true;
    } else if (line.starts_with("--- ")) {
      script = line == "--- script" ? &seeds.emplace_back() : nullptr;
    } else if (script) {
      *script += line + "\n";
    }
  }
  if (!cases) seeds.push_back(text);
}

// Pieces every format meets: blanks, quotes, brackets, numbers at their
// edges, odd UTF-8, and counts that are huge in either byte order.
const std::string kCommonPieces[] = {
    "\n", "\r\n", " ", "\t", "\"", "'", "\\", "(", ")", "[", "]", "{", "}", "<", ">", "/", "=", ",", ":", ";", "#",
    "0", "1", "-1", "2147483647", "-2147483648", "4294967296", "1e308", "1e400", "-1e400", "nan", "0.5",
    "\xEF\xBB\xBF", "\xC3\xA9", "\xF0\x9F\x98\x80", "\xFF", "\xC3", "\xED\xA0\x80",
    std::string(4, '\0'), "\xFF\xFF\xFF\xFF", "\x7F\xFF\xFF\xFF",
};

// The input being run, for the abort handler.
const std::string* g_input = nullptr;
const char* g_crashFile = nullptr;

extern "C" void SaveInputAndAbort(int) {
  if (g_input && g_crashFile) {
    const int fd = ::open(g_crashFile, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0) {
      for (size_t done = 0; done < g_input->size();) {
        const ssize_t n = ::write(fd, g_input->data() + done, g_input->size() - done);
        if (n <= 0) break;
        done += static_cast<size_t>(n);
      }
      ::close(fd);
    }
  }
  std::signal(SIGABRT, SIG_DFL);
  std::raise(SIGABRT);
}

void Run(const std::string& input) {
  g_input = &input;
  LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(input.data()), input.size());
  g_input = nullptr;
}

std::string Mutate(const std::vector<std::string>& seeds, const std::vector<std::string>& pieces, std::mt19937& random) {
  std::string text = seeds[random() % seeds.size()];
  const int edits = 1 + static_cast<int>(random() % 8);
  for (int i = 0; i < edits; ++i) {
    const size_t at = text.empty() ? 0 : random() % (text.size() + 1);
    switch (random() % 9) {
      case 0:
      case 1: text.insert(at, pieces[random() % pieces.size()]); break;
      case 2: text.erase(at, random() % 16); break;
      case 3: {  // a stretch repeated many times: nesting and long runs
        const size_t length = random() % 64;
        const std::string copy = text.substr(at, length);
        for (int n = static_cast<int>(random() % 300); n > 0; --n) text.insert(at, copy);
        break;
      }
      case 4: {  // the front of this seed and the back of another
        const std::string& other = seeds[random() % seeds.size()];
        text = text.substr(0, at) + other.substr(other.empty() ? 0 : random() % other.size());
        break;
      }
      case 5:
        if (!text.empty()) text[at % text.size()] ^= static_cast<char>(1u << (random() % 8));
        break;
      case 6: text.resize(at); break;
      case 7:  // four bytes of a count or an offset set to an edge value
        if (text.size() >= 4) {
          static const uint32_t kEdges[] = {0, 1, 0x7F, 0x80, 0xFF, 0xFFFF, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF};
          const uint32_t value = kEdges[random() % std::size(kEdges)];
          const size_t where = at % (text.size() - 3);
          for (int b = 0; b < 4; ++b) text[where + b] = static_cast<char>(value >> (8 * b));
        }
        break;
      default:
        if (!text.empty()) text[at % text.size()] = static_cast<char>(random());
        break;
    }
    if (text.size() > kMaxInput) text.resize(kMaxInput);
  }
  return text;
}

// The seeds of the files and folders named from `first` on.
void AddSeeds(char** paths, int first, int count, std::vector<std::string>& seeds) {
  for (int i = first; i < count; ++i) {
    const std::filesystem::path path = paths[i];
    std::error_code error;
    if (std::filesystem::is_directory(path, error)) {
      std::vector<std::filesystem::path> files;  // sorted, so every run is the same
      for (const auto& entry : std::filesystem::directory_iterator(path))
        if (entry.is_regular_file()) files.push_back(entry.path());
      std::sort(files.begin(), files.end());
      for (const auto& file : files) AddFile(file, seeds);
    } else if (std::filesystem::is_regular_file(path, error)) {
      AddFile(path, seeds);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  // What the targets write reaches neither the home nor the temporary folder
  // of whoever runs them.
  static const testing_support::ProgramHome home("quillfern-fuzz-home");
  std::vector<std::string> seeds;
  if (QuillfernFuzzSeeds) seeds = QuillfernFuzzSeeds();
  if (argc >= 3 && std::string(argv[1]) == "--write-seeds") {
    AddSeeds(argv, 3, argc, seeds);
    const std::filesystem::path folder = argv[2];
    std::filesystem::create_directories(folder);
    for (size_t i = 0; i < seeds.size(); ++i) {
      std::ofstream(folder / ("seed-" + std::to_string(i)), std::ios::binary) << seeds[i];
    }
    std::printf("%zu seeds written\n", seeds.size());
    return 0;
  }
  if (argc < 3) {
    std::fprintf(stderr,
                 "usage: %s <iterations> <seed> [<file or folder>...]\n"
                 "       %s --write-seeds <folder> [<file or folder>...]\n",
                 argv[0], argv[0]);
    return 2;
  }
  const long iterations = std::stol(argv[1]);
  std::mt19937 random(static_cast<uint32_t>(std::stoul(argv[2])));
  AddSeeds(argv, 3, argc, seeds);
  if (seeds.empty()) seeds.emplace_back();
  std::vector<std::string> pieces(std::begin(kCommonPieces), std::end(kCommonPieces));
  if (QuillfernFuzzPieces)
    for (std::string& piece : QuillfernFuzzPieces()) pieces.push_back(std::move(piece));
  g_crashFile = std::getenv("QUILLFERN_FUZZ_CRASH");
  if (g_crashFile) std::signal(SIGABRT, SaveInputAndAbort);
  for (const std::string& seed : seeds) Run(seed);
  for (long i = 0; i < iterations; ++i) Run(Mutate(seeds, pieces, random));
  std::printf("%zu seeds and %ld mutations ran\n", seeds.size(), iterations);
  return 0;
}
