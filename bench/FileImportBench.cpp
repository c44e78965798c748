// Importing the public-domain novel (about 122,000 words) from the files
// pandoc and LibreOffice made of it: the DOCX or EPUB reader to Markdown,
// then the Markdown importer to block chunks. Target: 150 ms a file.
#include <benchmark/benchmark.h>

#include <string>

#include "document/BrindlecastDoc.h"
#include "document/ImportCommands.h"
#include "formats/DocxImport.h"
#include "formats/EpubImport.h"
#include "formats/MarkdownBlockImporter.h"
#include "formats/TextFileDecoding.h"

namespace {

const std::string kData = std::string(QUILLFERN_SOURCE_DIR) + "/tests/data/";

template <typename Convert>
void ImportFile(benchmark::State& state, const std::string& name, Convert convert) {
  size_t chunks = 0, bytes = 0;
  for (auto _ : state) {
    const std::string markdown = convert(kData + name);
    const auto result = formats::MarkdownBlockImporter::Import({}, formats::DecodeUtf8Lenient(markdown), false);
    chunks = result.size();
    bytes = markdown.size();
    benchmark::DoNotOptimize(result.data());
  }
  state.counters["chunks"] = static_cast<double>(chunks);
  state.counters["markdownBytes"] = static_cast<double>(bytes);
}

void BM_ImportPandocDocx(benchmark::State& state) {
  ImportFile(state, "pride-and-prejudice.pandoc.docx",
             [](const std::string& path) { return formats::ConvertDocxToMarkdown(path).markdown; });
}
void BM_ImportLibreOfficeDocx(benchmark::State& state) {
  ImportFile(state, "pride-and-prejudice.libreoffice.docx",
             [](const std::string& path) { return formats::ConvertDocxToMarkdown(path).markdown; });
}
void BM_ImportPandocEpub(benchmark::State& state) {
  ImportFile(state, "pride-and-prejudice.pandoc.epub",
             [](const std::string& path) { return formats::ConvertEpubToMarkdown(path).markdown; });
}
BENCHMARK(BM_ImportPandocDocx)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportLibreOfficeDocx)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportPandocEpub)->Unit(benchmark::kMillisecond);

// The readers alone, to see what the conversion costs beside the importer.
void BM_ConvertPandocDocxToMarkdown(benchmark::State& state) {
  for (auto _ : state)
    benchmark::DoNotOptimize(formats::ConvertDocxToMarkdown(kData + "pride-and-prejudice.pandoc.docx").markdown.size());
}
void BM_ConvertPandocEpubToMarkdown(benchmark::State& state) {
  for (auto _ : state)
    benchmark::DoNotOptimize(formats::ConvertEpubToMarkdown(kData + "pride-and-prejudice.pandoc.epub").markdown.size());
}
BENCHMARK(BM_ConvertPandocDocxToMarkdown)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvertPandocEpubToMarkdown)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// A body of n short paragraphs, no tables, and one list run: time should grow
// with n, not n squared (the body walk remembers the next table, and list
// items never re-read the block they join).
void BM_DocxBodyParagraphs(benchmark::State& state) {
  std::string xml = "<w:document><w:body>";
  for (int64_t i = 0; i < state.range(0); ++i)
    xml += i % 2 ? "<w:p><w:r><w:t>- an item of the list</w:t></w:r></w:p>"
                 : "<w:p><w:pPr><w:pStyle w:val=\"Normal\"/></w:pPr><w:r><w:rPr><w:i/></w:rPr><w:t>- Some words "
                   "in a paragraph.</w:t></w:r></w:p>";
  xml += "</w:body></w:document>";
  for (auto _ : state) {
    formats::docx::ConvertContext context;
    benchmark::DoNotOptimize(formats::docx::ConvertDocxBody(xml, context).size());
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_DocxBodyParagraphs)->Arg(25000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace

namespace {

// The whole command without its windows: conversion, blocks, quote fixes,
// post-passes, into a document.
void ImportIntoDocument(benchmark::State& state, const char* name) {
  const std::filesystem::path path = kData + name;
  const bool epub = std::string_view(name).ends_with(".epub");
  size_t blocks = 0;
  for (auto _ : state) {
    CBrindlecastDoc doc;
    const auto outcome = epub ? document::ImportEpubFiles(doc, {path}) : document::ImportDocxFiles(doc, {path});
    blocks = doc.book.blocks.size();
    benchmark::DoNotOptimize(outcome.changed);
  }
  state.counters["blocks"] = static_cast<double>(blocks);
}
void BM_ImportCommandPandocDocx(benchmark::State& state) { ImportIntoDocument(state, "pride-and-prejudice.pandoc.docx"); }
void BM_ImportCommandLibreOfficeDocx(benchmark::State& state) {
  ImportIntoDocument(state, "pride-and-prejudice.libreoffice.docx");
}
void BM_ImportCommandPandocEpub(benchmark::State& state) { ImportIntoDocument(state, "pride-and-prejudice.pandoc.epub"); }
BENCHMARK(BM_ImportCommandPandocDocx)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportCommandLibreOfficeDocx)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportCommandPandocEpub)->Unit(benchmark::kMillisecond);

}  // namespace
