// Drives a libFuzzer entry without libFuzzer, for compilers that lack it:
// runs every seed, then a fixed number of seeded random mutations of them.
//
//   <target> <iterations> <seed> <file or folder>...
//
// A ".txt" file of named script cases contributes each case's script.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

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
  while (std::getline(lines, line)) {
    if (line.starts_with("=== ")) {
      script = nullptr;
    } else if (line.starts_with("--- ")) {
      script = line == "--- script" ? &seeds.emplace_back() : nullptr;
    } else if (script) {
      *script += line + "\n";
    }
  }
}

const char* const kPieces[] = {
    "\n", " ", "(", ")", "[", "]", ",", ".", "=", "==", "<>", "+", "-", "*", "/", "&", "\"", "\"\"\"", "//", "\\",
    "let ", "print ", "if ", " then\n", "else\n", "endif\n", "while ", "wend\n", "for ", " in ", " to ", " step ",
    "next\n", "sub ", "end sub\n", "return ", "global ", "break\n", "continue\n", "stop\n", "not ", " and ", " or ",
    "x", "a", "f(", "0", "1", "2147483647", "0.5", "null", "true", "repeat(\"ab\", 999999)", "split(", "join(",
    "append(", "x[0] = x\n", "f()\n", "\xEF\xBB\xBF", "\xC3\xA9", "\xF0\x9F\x98\x80", "\xFF",
};

std::string Mutate(const std::vector<std::string>& seeds, std::mt19937& random) {
  std::string text = seeds[random() % seeds.size()];
  const int edits = 1 + static_cast<int>(random() % 8);
  for (int i = 0; i < edits; ++i) {
    const size_t at = text.empty() ? 0 : random() % (text.size() + 1);
    switch (random() % 5) {
      case 0: text.insert(at, kPieces[random() % std::size(kPieces)]); break;
      case 1: text.erase(at, random() % 16); break;
      case 2: {
        const size_t length = random() % 64;
        const std::string copy = text.substr(at, length);
        for (int n = static_cast<int>(random() % 300); n > 0; --n) text.insert(at, copy);
        break;
      }
      case 3: {
        const std::string& other = seeds[random() % seeds.size()];
        text = text.substr(0, at) + other.substr(other.empty() ? 0 : random() % other.size());
        break;
      }
      default:
        if (!text.empty()) text[at % text.size()] = static_cast<char>(random());
        break;
    }
    if (text.size() > 65536) text.resize(65536);
  }
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s <iterations> <seed> <file or folder>...\n", argv[0]);
    return 2;
  }
  const long iterations = std::stol(argv[1]);
  std::mt19937 random(static_cast<uint32_t>(std::stoul(argv[2])));
  std::vector<std::string> seeds;
  for (int i = 3; i < argc; ++i) {
    const std::filesystem::path path = argv[i];
    if (std::filesystem::is_directory(path)) {
      for (const auto& entry : std::filesystem::directory_iterator(path))
        if (entry.is_regular_file()) AddFile(entry.path(), seeds);
    } else {
      AddFile(path, seeds);
    }
  }
  if (seeds.empty()) seeds.emplace_back();
  for (const std::string& seed : seeds)
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(seed.data()), seed.size());
  for (long i = 0; i < iterations; ++i) {
    const std::string input = Mutate(seeds, random);
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(input.data()), input.size());
  }
  std::printf("%zu seeds and %ld mutations ran\n", seeds.size(), iterations);
  return 0;
}
