// Saving and loading documents.
//  - A novel-sized document in memory: about 150,000 words in 3,000 text
//    blocks of two versions each, stored to and loaded from bytes.
//  - Books on disk, opened and saved as the program does it, each run in a
//    child process of its own beside the commands that read the same file's
//    bytes once (python3) and copy it (cp), run in the same iteration so
//    that both meet the same load:
//      * "photos": 40 distinct photographs of 12 megapixels, brought in by
//        Import MD with Images and stored as it stores them (a book of
//        about 600 MB);
//      * "corpus": the corpus novel (tests/data/pride-and-prejudice.txt)
//        brought in by Quick Import.
//    Goals: opening in at most 1.5 x the CPU of reading the bytes
//    ("x_python"), saving in at most 2 x the CPU of cp ("x_cp"), and at
//    the peak no more memory than the file's size plus 150 MB ("peak_MB"
//    is what the process held at the peak beyond what it held without a
//    book, the book already open included; "peak_over_file_MB" is that less
//    the file's size).
//  - The photo book's first screen of thumbnails, made once it is open (the
//    block pane makes them on a thread of its own as cards come on screen).
// The iteration time is our CPU time. Run with
// --benchmark_filter=Book to skip the in-memory ones; making the photo book
// takes about a minute.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "bench/NovelText.h"
#include "bench/ProcessCost.h"
#include "document/BrindlecastDoc.h"
#include "document/ImportCommands.h"
#include "platform/Archive.h"
#include "tests/support/Photographs.h"
#include "tests/support/SilentLifecycleHost.h"
#include "tests/support/TempFolder.h"

namespace {

namespace fs = std::filesystem;
using bench::Cost;
using bench::Paragraph;

CBrindlecastDoc MakeNovel() {
  std::mt19937 random(1342);
  CBrindlecastDoc doc;
  uint32_t versionId = 1;
  for (uint32_t id = 1; id <= 3000; ++id) {
    BookBlock block;
    block.id = id;
    block.structure = id % 50 == 1 ? kStructureChapter : kStructureBody;
    for (int v = 0; v < 2; ++v) {
      BlockVersion version;
      version.id = versionId++;
      version.SetText(Paragraph(random, 50));
      block.versions.push_back(std::move(version));
    }
    doc.book.blocks.push_back(std::move(block));
  }
  doc.nextBlockId = 3001;
  doc.nextVersionId = versionId;
  return doc;
}

void BM_DocumentSave150kWords(benchmark::State& state) {
  CBrindlecastDoc doc = MakeNovel();
  size_t bytes = 0;
  for (auto _ : state) {
    auto archive = platform::Archive::ForStoring();
    doc.Serialize(archive);
    bytes = archive.Buffer().size();
    benchmark::DoNotOptimize(archive.Buffer().data());
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_DocumentSave150kWords)->Unit(benchmark::kMillisecond);

void BM_DocumentLoad150kWords(benchmark::State& state) {
  CBrindlecastDoc doc = MakeNovel();
  auto archive = platform::Archive::ForStoring();
  doc.Serialize(archive);
  const auto bytes = archive.TakeBuffer();
  for (auto _ : state) {
    CBrindlecastDoc loaded;
    auto reader = platform::Archive::ForLoading(bytes);
    loaded.Serialize(reader);
    benchmark::DoNotOptimize(loaded.book.blocks.data());
  }
}
BENCHMARK(BM_DocumentLoad150kWords)->Unit(benchmark::kMillisecond);

// ---- The books on disk ----

// Where the books are made: a fresh temporary folder, or the folder
// QUILLFERN_BENCH_BOOKS names, where books made by an earlier run are used
// again (so that runs compare over the same files).
const fs::path& Scratch() {
  static const testing_support::TempFolder temporary("quillfern-document-file-bench");
  static const fs::path folder = [] {
    const char* kept = std::getenv("QUILLFERN_BENCH_BOOKS");
    if (!kept || !*kept) return temporary.Path();
    fs::create_directories(kept);
    return fs::path(kept);
  }();
  return folder;
}

// The book `name`, made by `import` into an untitled document and saved,
// in a child process: this process stays small, so that what a measured
// child adds to it is what the operation took from the system.
fs::path SavedBook(const std::string& name, const std::function<void(CBrindlecastDoc&)>& import) {
  const fs::path file = Scratch() / name;
  if (fs::exists(file)) return file;
  const pid_t child = fork();
  if (child == 0) {
    try {
      testsupport::SilentLifecycleHost host(Scratch() / "Quillfern.ini");
      CBrindlecastDoc doc;
      doc.SetLifecycleHost(&host);
      doc.OnNewDocument();
      import(doc);
      _exit(doc.OnSaveDocument(file) ? 0 : 1);
    } catch (const std::exception&) {
      _exit(1);
    }
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    throw std::runtime_error("the book " + name + " was not made");
  }
  return file;
}

// 40 photographs of 4000 x 3000 pixels, each its own, as JPEG files beside a
// Markdown file that shows them between short paragraphs.
const fs::path& PhotoBook() {
  static const fs::path file = SavedBook("photos.qfk", [](CBrindlecastDoc& doc) {
    const fs::path folder = Scratch() / "photos";
    fs::create_directories(folder);
    std::string markdown = "# Forty photographs\n\n";
    for (uint32_t i = 1; i <= 40; ++i) {
      testsupport::PhotographShape shape;
      shape.seed = i;
      const std::vector<uint8_t> jpeg = testsupport::PhotographJpeg(shape);
      const std::string name = "photo-" + std::to_string(i) + ".jpg";
      std::ofstream(folder / name, std::ios::binary)
          .write(reinterpret_cast<const char*>(jpeg.data()), static_cast<std::streamsize>(jpeg.size()));
      markdown += "The photograph numbered " + std::to_string(i) + ".\n\n![](" + name + ")\n\n";
    }
    const fs::path md = folder / "photos.md";
    std::ofstream(md, std::ios::binary) << markdown;
    const document::ImportOutcome outcome = document::ImportMarkdownFilesWithImages(doc, {md});
    size_t pictures = 0;
    for (const auto& block : doc.book.blocks) pictures += block.IsPicture();
    if (!outcome.changed || pictures != 40) throw std::runtime_error("the photographs did not come in");
  });
  return file;
}

const fs::path& CorpusBook() {
  static const fs::path file = SavedBook("corpus.qfk", [](CBrindlecastDoc& doc) {
    const fs::path text = fs::path(QUILLFERN_SOURCE_DIR) / "tests" / "data" / "pride-and-prejudice.txt";
    const document::ImportOutcome outcome =
        document::QuickImportFiles(doc, {text}, [] { return document::PictureAnswer::kNo; });
    if (!outcome.changed) throw std::runtime_error("the corpus book did not come in");
  });
  return file;
}

const fs::path& Book(int64_t which) { return which == 0 ? PhotoBook() : CorpusBook(); }

// ---- Measuring ----

Cost PythonRead(const fs::path& file) {
  return bench::CommandCost({"python3", "-c", "import sys; open(sys.argv[1], 'rb').read()", file.string()});
}

Cost Copy(const fs::path& file, const fs::path& to) {
  const Cost cost = bench::CommandCost({"cp", file.string(), to.string()});
  fs::remove(to);
  return cost;
}

// Each iteration runs ours, then the reference; reports the means.
void RunBeside(benchmark::State& state, const fs::path& file, const std::function<Cost()>& ours,
               const std::function<Cost()>& reference, const std::string& name) {
  Cost sum, other;
  int runs = 0;
  for (auto _ : state) {
    const Cost cost = ours();
    const Cost beside = reference();
    if (!cost.ok || !beside.ok) {
      state.SkipWithError("a run failed");
      return;
    }
    state.SetIterationTime(cost.cpuSeconds);
    sum.cpuSeconds += cost.cpuSeconds;
    sum.wallSeconds += cost.wallSeconds;
    sum.peakMiB = std::max(sum.peakMiB, cost.peakMiB);
    other.cpuSeconds += beside.cpuSeconds;
    other.wallSeconds += beside.wallSeconds;
    ++runs;
  }
  const double fileMiB = static_cast<double>(fs::file_size(file)) / (1 << 20);
  state.counters["file_MB"] = fileMiB;
  state.counters["cpu_s"] = sum.cpuSeconds / runs;
  state.counters["wall_s"] = sum.wallSeconds / runs;
  state.counters["peak_MB"] = sum.peakMiB;
  state.counters["peak_over_file_MB"] = sum.peakMiB - fileMiB;
  state.counters[name + "_cpu_s"] = other.cpuSeconds / runs;
  state.counters[name + "_wall_s"] = other.wallSeconds / runs;
  state.counters["x_" + name] = sum.cpuSeconds / other.cpuSeconds;
}

const char* BookLabel(int64_t which) { return which == 0 ? "40 photographs of 12 MP" : "corpus novel"; }

// Opening the book into a document that holds nothing yet, and opening it
// again over itself, as from the recent list after Save As (the peak then
// leaves out the book already held).
void BM_OpenBook(benchmark::State& state) {
  const fs::path& file = Book(state.range(0));
  const bool again = state.range(1) == 1;
  state.SetLabel(std::string(BookLabel(state.range(0))) + (again ? ", opened again" : ""));
  testsupport::SilentLifecycleHost host(Scratch() / "Quillfern.ini");
  CBrindlecastDoc doc;
  doc.SetLifecycleHost(&host);
  const auto prepare = [&] {
    if (again && !doc.OnOpenDocument(file)) _exit(1);
  };
  const auto open = [&] { return bench::CostInChild(prepare, [&] { return doc.OnOpenDocument(file) ? 0L : -1L; }); };
  RunBeside(state, file, open, [&] { return PythonRead(file); }, "python");
}
BENCHMARK(BM_OpenBook)->ArgsProduct({{0, 1}, {0, 1}})->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// A copy of `from` at `to`, on disk and out of the page cache, as an old
// backup is.
void CopyAsOldFile(const fs::path& from, const fs::path& to) {
  fs::copy_file(from, to, fs::copy_options::overwrite_existing);
  const int fd = open(to.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
  close(fd);
}

// Save As to a new file, and Save over the book's own file with three
// backups to rotate, of the book just opened.
void BM_SaveBook(benchmark::State& state) {
  const fs::path& file = Book(state.range(0));
  const bool saveAs = state.range(1) == 0;
  state.SetLabel(std::string(BookLabel(state.range(0))) + (saveAs ? ", Save As" : ", Save with backups"));
  testsupport::SilentLifecycleHost host(Scratch() / "Quillfern.ini");
  const fs::path own = Scratch() / "own.qfk";
  const fs::path copy = Scratch() / "copy.qfk";
  CBrindlecastDoc doc;
  doc.SetLifecycleHost(&host);
  const auto prepare = [&] {
    if (!saveAs) {
      fs::copy_file(file, own, fs::copy_options::overwrite_existing);
      for (int k = 1; k <= 3; ++k) CopyAsOldFile(file, own.string() + ".bak" + std::to_string(k));
    }
    if (!doc.OnOpenDocument(saveAs ? file : own)) _exit(1);
  };
  const auto save = [&] {
    const Cost cost = bench::CostInChild(prepare, [&] { return doc.DoSave(saveAs ? copy : own, true) ? 0L : -1L; });
    fs::remove(copy);
    return cost;
  };
  RunBeside(state, file, save, [&] { return Copy(file, copy); }, "cp");
  for (const char* suffix : {"", ".bak1", ".bak2", ".bak3"}) fs::remove(own.string() + suffix);
}
BENCHMARK(BM_SaveBook)->ArgsProduct({{0, 1}, {0, 1}})->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// What the thumbnails of the photo book's first screen cost once it is open
// (three picture cards, as the block pane makes them on its thread): each
// decodes a photograph whole. "per_picture_s" is the CPU of one.
void BM_FirstScreenThumbnails(benchmark::State& state) {
  const fs::path& file = PhotoBook();
  testsupport::SilentLifecycleHost host(Scratch() / "Quillfern.ini");
  CBrindlecastDoc doc;
  doc.SetLifecycleHost(&host);
  const auto prepare = [&] {
    if (!doc.OnOpenDocument(file)) _exit(1);
  };
  const auto makeThree = [&] {
    size_t made = 0;
    for (const BookBlock& block : doc.book.blocks) {
      if (made == 3) break;
      std::optional<ThumbnailJob> job = doc.MakeThumbnailJob(block.id);
      if (!job) continue;
      RunThumbnailJob(*job);
      made += doc.TakeThumbnails(*job).size();
    }
    return made == 3 ? 0L : -1L;
  };
  const Cost total = bench::CostOfIterations(state, prepare, makeThree, "the thumbnails were not made");
  if (!total.ok) return;
  state.counters["per_picture_s"] = total.cpuSeconds / state.iterations() / 3;
  state.counters["peak_over_file_MB"] = total.peakMiB - static_cast<double>(fs::file_size(file)) / (1 << 20);
}
BENCHMARK(BM_FirstScreenThumbnails)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
