// The largest inputs the readers accept, each through the command as the
// program runs it: a DOCX of one paragraph at the limits of its text and of
// its XML, a text file at the text import's limit, a settings file of a million sections, a JSON
// file at its limit, and an exchange file whose 100,000 new picture blocks
// name missing files (read, planned with its target list, then previewed
// whole: every row's panes and the target list again).
// Goal for each: under 3 s and under 400 MB. Every allocation of this
// program is counted, so each benchmark reports its peak heap ("peak_MB");
// run one at a time under /usr/bin/time for the resident peak.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "NovelText.h"
#include "document/BrindlecastDoc.h"
#include "document/ExternalEditImport.h"
#include "document/ImportCommands.h"
#include "exchange/ExchangeFile.h"
#include "formats/DocxImport.h"
#include "formats/TextFileDecoding.h"
#include "formats/ZipWriter.h"
#include "platform/JsonFile.h"
#include "platform/SettingsStore.h"
#include "platform/TextConvert.h"
#include "tests/support/HeapCounter.h"
#include "tests/support/TempFolder.h"

namespace {

namespace fs = std::filesystem;

const testing_support::TempFolder& Scratch() {
  static const testing_support::TempFolder folder("quillfern-reader-bench");
  return folder;
}

// Runs `work` once per iteration and reports the peak heap above what was
// in use before it.
template <typename Work>
void MeasurePeak(benchmark::State& state, Work work) {
  size_t peak = 0;
  for (auto _ : state) {
    const size_t before = test::StartHeapPeak();
    work();
    peak = std::max(peak, test::HeapPeak() - before);
  }
  state.counters["peak_MB"] = static_cast<double>(peak) / (1 << 20);
}

// Prose of about `bytes` UTF-8 bytes, in sentences from a seeded vocabulary.
std::string Prose(size_t bytes, const char* between) {
  std::mt19937 random(1813);
  std::string text;
  while (text.size() < bytes) {
    text += platform::Utf16ToUtf8(bench::Paragraph(random, 12));
    text += between;
  }
  return text;
}

// A DOCX of one paragraph of runs, each a sentence in its own w:r, up to
// the first of two limits: `xmlBytes` of main document or `textBytes` of text.
// `runProperties` is the formatting every run carries, as Word writes it.
fs::path OneParagraphDocx(const char* name, uint64_t xmlBytes, uint64_t textBytes, std::string_view runProperties) {
  std::mt19937 random(1813);
  std::string xml = "<?xml version=\"1.0\"?><w:document xmlns:w=\"http://schemas.openxmlformats.org/"
                    "wordprocessingml/2006/main\"><w:body><w:p>";
  const std::string_view end = "</w:p></w:body></w:document>";
  uint64_t text = 0;
  for (;;) {
    const std::string sentence = platform::Utf16ToUtf8(bench::Paragraph(random, 12)) + " ";
    std::string run = "<w:r w:rsidR=\"00A1B2C3\">";
    run += runProperties;
    run += "<w:t xml:space=\"preserve\">" + sentence + "</w:t></w:r>";
    if (xml.size() + run.size() + end.size() > xmlBytes || text + sentence.size() > textBytes) break;
    xml += run;
    text += sentence.size();
  }
  xml += end;
  const fs::path file = Scratch() / name;
  formats::ZipWriter zip;
  zip.Open(file, nullptr);
  zip.AddEntry("word/document.xml", xml, false, nullptr);
  zip.Close(nullptr);
  return file;
}

// The two shapes at the DOCX import's limits: plain runs whose text fills the
// text limit, and runs in Word's usual dress whose XML fills the XML limit.
const fs::path& DocxAtTheLimit(int shape) {
  static const fs::path plain =
      OneParagraphDocx("plain-runs.docx", formats::kMaxBookXmlBytes, formats::kMaxTextImportBytes, "");
  static const fs::path dressed = OneParagraphDocx(
      "dressed-runs.docx", formats::kMaxBookXmlBytes, formats::kMaxTextImportBytes,
      "<w:rPr><w:rFonts w:ascii=\"Garamond\" w:hAnsi=\"Garamond\" w:cs=\"Times New Roman\"/>"
      "<w:sz w:val=\"24\"/><w:szCs w:val=\"24\"/><w:lang w:val=\"en-GB\"/></w:rPr>");
  return shape == 0 ? plain : dressed;
}

// The converter alone, to tell its share from the importer's.
void BM_ConvertDocxAtTheLimit(benchmark::State& state) {
  const fs::path& file = DocxAtTheLimit(static_cast<int>(state.range(0)));
  size_t markdown = 0;
  MeasurePeak(state, [&] { markdown = formats::ConvertDocxToMarkdown(file).markdown.size(); });
  state.counters["markdown_MB"] = static_cast<double>(markdown) / (1 << 20);
}
BENCHMARK(BM_ConvertDocxAtTheLimit)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ImportDocxAtTheLimit(benchmark::State& state) {
  const fs::path& file = DocxAtTheLimit(static_cast<int>(state.range(0)));
  size_t blocks = 0;
  // The document outlives the command, as in the program: freeing the
  // imported book is not part of the import.
  CBrindlecastDoc doc;
  MeasurePeak(state, [&] {
    const auto outcome = document::ImportDocxFiles(doc, {file});
    if (!outcome.changed) state.SkipWithError("the DOCX was not imported");
    blocks = doc.book.blocks.size();
  });
  state.counters["blocks"] = static_cast<double>(blocks);
  state.counters["file_MB"] = static_cast<double>(fs::file_size(file)) / (1 << 20);
}
BENCHMARK(BM_ImportDocxAtTheLimit)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->Iterations(1);

// A text file exactly at the text import's limit, of one of the shapes that
// cost the importer most: prose paragraphs, one line without a break, short
// paragraphs that merge, sentence lines ended by a lone CR, form feeds.
void BM_QuickImportAtTheLimit(benchmark::State& state) {
  const size_t limit = formats::kMaxTextImportBytes;
  std::string text;
  switch (state.range(0)) {
    case 0: text = Prose(limit, "\n\n"); break;
    case 1: text = Prose(limit, " "); break;
    case 2: while (text.size() < limit) text += "Hi.\n\n"; break;
    case 3: text = Prose(limit, ".\r"); break;
    default: text.assign(limit, '\f'); break;
  }
  text.resize(limit, '.');
  const fs::path file = Scratch().Write("at-the-limit.txt", text);
  text = {};
  size_t blocks = 0;
  bool refused = false;
  MeasurePeak(state, [&] {
    CBrindlecastDoc doc;
    const auto outcome = document::QuickImportFiles(doc, {file}, [] { return document::PictureAnswer::kNo; });
    refused = !outcome.changed;  // past the importer's limits
    blocks = doc.book.blocks.size();
  });
  state.counters["blocks"] = static_cast<double>(blocks);
  state.counters["refused"] = refused ? 1 : 0;
}
BENCHMARK(BM_QuickImportAtTheLimit)->DenseRange(0, 4)->Unit(benchmark::kMillisecond)->Iterations(1);

// "[s<n>]" and one value, a million times: 13.9 MB.
void BM_SettingsLoadMillionSections(benchmark::State& state) {
  const fs::path file = Scratch() / "Quillfern.ini";
  {
    std::ofstream out(file, std::ios::binary);
    for (int i = 0; i < 1'000'000; ++i) out << "[s" << i << "]\nk=1\n";
  }
  MeasurePeak(state, [&] {
    platform::SettingsStore store(file);
    if (!store.Load()) state.SkipWithError(store.LastError().c_str());
  });
  state.counters["file_MB"] = static_cast<double>(fs::file_size(file)) / (1 << 20);
}
BENCHMARK(BM_SettingsLoadMillionSections)->Unit(benchmark::kMillisecond)->Iterations(1);

// A JSON file of the program's (prompts, recipes, servers) at the limits,
// of the shapes that cost the parser most: one array of tiny numbers, and
// one of empty objects, each as long as the limit on values lets it be
// (0, 1); and refused: empty objects up to the limit on bytes, and brackets
// nested six million deep (2, 3).
void BM_JsonLoadAtTheLimit(benchmark::State& state) {
  const bool numbers = state.range(0) == 0;
  const bool refused = state.range(0) >= 2;
  const std::string item = numbers ? "0" : "{}";
  // Every opening bracket and comma counts as a value.
  const size_t count = numbers ? platform::kMaxJsonValues - 1 : platform::kMaxJsonValues / 2;
  std::string text = "[" + item;
  if (state.range(0) == 3) {
    text = std::string(6'000'000, '[') + std::string(6'000'000, ']');
  } else {
    for (size_t i = 1; refused ? text.size() + item.size() + 2 < platform::kMaxJsonFileBytes : i < count; ++i) {
      text += "," + item;
    }
    text += "]";
  }
  const fs::path file = Scratch().Write("at-the-limit.json", text);
  text = {};
  MeasurePeak(state, [&] {
    if ((platform::LoadJsonFile(file) == nullptr) != refused) state.SkipWithError("the file was not read as it should be");
  });
}
BENCHMARK(BM_JsonLoadAtTheLimit)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->Iterations(1);

// The exchange file of a short book with 100,000 new picture blocks added
// before its end, each naming a different file that is not there.
void BM_ExternalEditsWithManyMissingPictures(benchmark::State& state) {
  CBrindlecastDoc doc;
  doc.documentId = 0xB00C;
  for (const char16_t* text : {u"One.", u"Two.", u"Three."}) doc.book.blocks.push_back(doc.NewTextBlock(text, {}));
  exchange::ExchangeHeader header;
  header.docId = doc.documentId;
  header.exportId = 7;
  std::u16string text, error;
  exchange::ExportRecord record;
  exchange::ExchangeFileWriter(exchange::BuildExchangeItems(doc.book), header, text, record, error);
  doc.exportRecords.push_back(record);
  std::u16string pictures;
  for (int i = 0; i < state.range(0); ++i) {
    pictures += u"<!-- quillfern:block new -->\n![](missing/picture-" + platform::Utf8ToUtf16(std::to_string(i)) +
                u".png)\n\n";
  }
  text.insert(text.rfind(u"<!-- quillfern:end -->"), pictures);
  const fs::path file = Scratch().Write("book_exchange.md", platform::Utf16ToUtf8(text));
  text = pictures = {};
  size_t rows = 0;
  MeasurePeak(state, [&] {
    const document::ExternalEditReading reading = document::ReadExternalEdits(doc, file);
    if (!reading.review) return state.SkipWithError("the file was not read");
    const auto& review = *reading.review;
    rows = review.plan.rows.size();
    // The whole preview: every row's panes and the target list again.
    benchmark::DoNotOptimize(exchange::BuildImportPreview(review.items, review.parsed, review.plan, false,
                                                          review.pictures.missing));
  });
  state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_ExternalEditsWithManyMissingPictures)->Arg(100'000)->Arg(149'990)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

// One tick in the external-edit review of a large import, as the dialog's
// tick handler does it without the window: the Split rule, the ticks copied
// into the plan, the summary line and the selected row's two panes with
// their word diffs. The review: a book of about as many blocks as the plan
// has rows, where nearly every block was edited outside, some split in two,
// removed or restyled, new text and missing pictures added and two blocks
// swapped. Goal: under 100 ms.
#include "exchange/ExchangeFile.h"
#include "exchange/ReviewText.h"
#include "exchange/TextForms.h"
#include "text/WordDiff.h"

#include <map>

namespace {

struct LargeReview {
  std::vector<exchange::ExchangeItem> items;
  exchange::ParsedExchangeFile parsed;
  exchange::ExchangeImportPlan plan;
  std::vector<std::u16string> missing;
};

const LargeReview& LargeReviewOf(int64_t rows) {
  static std::map<int64_t, LargeReview> reviews;
  if (auto found = reviews.find(rows); found != reviews.end()) return found->second;
  LargeReview& review = reviews[rows];
  std::mt19937 random(1813);
  const auto blocks = static_cast<uint32_t>(rows * 100 / 102);
  for (uint32_t id = 1; id <= blocks; ++id) {
    exchange::ExchangeItem item;
    item.id = id;
    item.versionId = id + 1'000'000;
    item.versionCount = 1;
    item.text = bench::Paragraph(random, 40);
    review.items.push_back(std::move(item));
  }
  exchange::ExchangeHeader header;
  header.docId = 1;
  header.exportId = 2;
  std::u16string text, error;
  exchange::ExportRecord record;
  exchange::ExchangeFileWriter(review.items, header, text, record, error);
  review.parsed = exchange::ReadExchangeFile(text);
  std::vector<exchange::ExchangeEntry> entries;
  for (auto& entry : review.parsed.entries) {
    const uint32_t id = entry.id;
    if (id % 100 == 7) continue;  // removed outside
    if (id % 100 == 8) entry.text += u"\n\n" + bench::Paragraph(random, 20);  // split
    else if (id % 100 == 9) entry.hasStyle = true, entry.style = 2;             // restyled
    else entry.text += u" Edited.";
    entries.push_back(std::move(entry));
    if (id % 100 == 10 || id % 100 == 11) {
      exchange::ExchangeEntry added;
      added.isNew = true;
      if (id % 100 == 10) {
        added.text = bench::Paragraph(random, 30);
      } else {
        added.imagePath = u"missing/picture-" + exchange::DecimalString(id) + u".png";
        added.text = u"![](" + added.imagePath + u")";
        review.missing.push_back(added.imagePath);
      }
      entries.push_back(std::move(added));
    }
  }
  std::swap(entries[1], entries[2]);
  review.parsed.entries = std::move(entries);
  review.plan = exchange::PlanExchangeImport(review.items, review.parsed, &record);
  return review;
}

size_t FirstRowOfKind(const exchange::ExchangeImportPlan& plan, size_t from, int32_t kind) {
  while (from < plan.rows.size() && plan.rows[from].kind != kind) ++from;
  return from;
}

// Ticks and unticks an Edited row halfway down the list while the change
// shown is that row (second argument 0), a Style row (1) or the Order row
// (2), which lists the whole book after the import.
void BM_ReviewTick(benchmark::State& state) {
  const LargeReview& review = LargeReviewOf(state.range(0));
  exchange::ExchangeImportPlan plan = review.plan;
  const bool join = plan.allParagraphsWrapped;
  std::vector<bool> ticks;
  for (const auto& row : plan.rows) ticks.push_back(row.ticked);
  const size_t toggled = FirstRowOfKind(plan, plan.rows.size() / 2, exchange::kRowEdited);
  const int32_t shownKinds[] = {exchange::kRowEdited, exchange::kRowStyle, exchange::kRowOrder};
  const size_t shown = FirstRowOfKind(plan, state.range(1) == 0 ? toggled : 0, shownKinds[state.range(1)]);
  if (shown >= plan.rows.size()) return state.SkipWithError("the plan lacks the row to show");
  // The row is on show before the first tick, as the dialog selected it.
  exchange::OrderPreview orderPreview(review.items, review.parsed);
  exchange::BuildImportPreviewRow(review.items, review.parsed, plan, shown, join, review.missing, &orderPreview);
  for (auto _ : state) {
    ticks[toggled] = !ticks[toggled];
    exchange::EnforceSplitParents(plan, ticks);
    for (size_t i = 0; i < ticks.size(); ++i) plan.rows[i].ticked = ticks[i];
    const auto row = exchange::BuildImportPreviewRow(review.items, review.parsed, plan, shown, join, review.missing,
                                                   &orderPreview);
    const auto before = exchange::BuildReviewPane(row.before, false).text;
    const auto after = exchange::BuildReviewPane(row.after, false).text;
    if (!text::WordDiffTooLarge(before, after)) {
      benchmark::DoNotOptimize(text::ComputeWordDiff(before, after, true));
      benchmark::DoNotOptimize(text::ComputeWordDiff(after, before, true));
    }
    benchmark::DoNotOptimize(exchange::ReviewSummaryLine(plan));
  }
  state.counters["rows"] = static_cast<double>(plan.rows.size());
}
BENCHMARK(BM_ReviewTick)
    ->ArgsProduct({{100'000, 149'990}, {0, 1}})
    ->Args({100'000, 2})
    ->Unit(benchmark::kMillisecond);

// The target list Import builds from the final ticks.
void BM_ReviewImportTargets(benchmark::State& state) {
  const LargeReview& review = LargeReviewOf(state.range(0));
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        exchange::BuildExchangeTargets(review.items, review.parsed, review.plan, review.plan.allParagraphsWrapped));
  }
  state.counters["rows"] = static_cast<double>(review.plan.rows.size());
}
BENCHMARK(BM_ReviewImportTargets)->Arg(100'000)->Arg(149'990)->Unit(benchmark::kMillisecond);

}  // namespace
