// The check a JSON file of the program's passes before it is read and
// written over (platform::KeepJsonFileBeforeWriting: a member named twice,
// what the reader would not write back), on the shapes within the files'
// limits that cost it most, beside a plain parse of the same text. All of
// the file's value is written back, so the check walks all of it. Each
// benchmark reports both processor times (the least of its runs) and their
// ratio; goal: a ratio under 2.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "bench/ProcessCost.h"
#include "platform/JsonFile.h"
#include "tests/support/TempFolder.h"

namespace {

double CpuSeconds(const std::function<void()>& work) {
  const double start = bench::ProcessCpuSeconds();
  work();
  return bench::ProcessCpuSeconds() - start;
}

// A name of `length` bytes that ends in `number`, so that names differ only
// at their ends.
std::string Name(std::size_t length, std::size_t number) {
  std::string digits = std::to_string(number);
  return std::string(length - std::min(length, digits.size()), 'n') + digits;
}

// Every opening bracket and comma counts as a value (platform::kMaxJsonValues).
std::string JsonShape(int64_t shape) {
  constexpr std::size_t kValues = platform::kMaxJsonValues;
  constexpr std::size_t kBytes = platform::kMaxJsonFileBytes - 64;
  // The deepest object chain inside an array: the array is one level.
  constexpr std::size_t kChain = platform::kMaxJsonDepth - 1;
  std::string text;
  switch (shape) {
    case 0:  // a prompt library of empty items
      text = R"({"items":[{})";
      for (std::size_t values = 3; values + 2 <= kValues; values += 2) text += ",{}";
      return text + "]}";
    case 1:  // an object of empty objects
      text = "{";
      for (std::size_t i = 0; 2 * (i + 1) <= kValues; ++i) text += (i ? ",\"" : "\"") + Name(7, i) + "\":{}";
      return text + "}";
    case 2:  // an array of object chains as deep as the limit lets them be
      text = "[";
      for (std::size_t values = 1; values + kChain + 1 <= kValues; values += kChain + 1) {
        if (values > 1) text += ",";
        for (std::size_t level = 0; level + 1 < kChain; ++level) text += R"({"a":)";
        text += "{}" + std::string(kChain - 1, '}');
      }
      return text + "]";
    case 3: {  // one object chain as deep as the limit, of names as long as the bytes let them be
      constexpr std::size_t kDepth = platform::kMaxJsonDepth;
      const std::string name = Name(kBytes / kDepth - 8, 0);
      for (std::size_t level = 0; level + 1 < kDepth; ++level) text += "{\"" + name + "\":";
      return text + "{}" + std::string(kDepth - 1, '}');
    }
    default: {  // an object of long names that differ only at their ends
      text = "{";
      for (std::size_t i = 0; text.size() + 4096 + 8 < kBytes; ++i) text += (i ? ",\"" : "\"") + Name(4096, i) + "\":0";
      return text + "}";
    }
  }
}

void BM_JsonKeepCheck(benchmark::State& state) {
  const testing_support::TempFolder folder("quillfern-json-bench");
  const std::string text = JsonShape(state.range(0));
  const std::filesystem::path file = folder.Write("file.json", text);
  // The write-back hands over an equal value made beforehand, so that the
  // check's time holds no copy of the file's value.
  std::vector<platform::JsonValue> prepared;
  const platform::JsonWriteBack handOver = [&prepared](const platform::JsonValue&) {
    std::optional<platform::JsonValue> written = std::move(prepared.back());
    prepared.pop_back();
    return written;
  };
  const auto check = [&] {
    if (!platform::KeepJsonFileBeforeWriting(file, "the file", handOver)) state.SkipWithError("the check failed");
  };
  const auto plain = [&] { benchmark::DoNotOptimize(platform::JsonValue::parse(text).size()); };
  double keep = std::numeric_limits<double>::max();
  double parse = std::numeric_limits<double>::max();
  for (auto _ : state) {
    // Each is timed right after the same work, on the heap that work left,
    // so that neither pays for growing the heap while the other need not.
    plain();
    parse = std::min(parse, CpuSeconds(plain));
    prepared.assign(2, platform::JsonValue::parse(text));
    check();
    keep = std::min(keep, CpuSeconds(check));
  }
  // A file that could not be read, or held a repeat, would have been kept.
  if (std::distance(std::filesystem::directory_iterator(folder.Path()), {}) != 1) {
    state.SkipWithError("the file was kept");
  }
  state.counters["bytes"] = static_cast<double>(text.size());
  state.counters["keep_ms"] = keep * 1000;
  state.counters["parse_ms"] = parse * 1000;
  state.counters["ratio"] = keep / parse;
}
BENCHMARK(BM_JsonKeepCheck)->DenseRange(0, 4)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
