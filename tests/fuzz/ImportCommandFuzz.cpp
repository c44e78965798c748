// libFuzzer entry for the Import DOCX and Import EPUB commands as the program
// runs them: conversion, blocks, quote fixes, pictures decoded into the
// picture pool and the post-passes, into a fresh document. Any package is
// imported or refused with a message, and a refused one leaves the book as
// it was. The input is a package as ZipPackageInput.h reads it; which
// command runs is decided by its first byte, so both share one corpus.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "document/BrindlecastDoc.h"
#include "document/ImportCommands.h"
#include "tests/fuzz/FuzzSeeds.h"
#include "tests/fuzz/ImportFuzzPackages.h"

std::vector<std::string> QuillfernFuzzSeeds() {
  std::vector<std::string> seeds;
  for (std::string& package : fuzz_support::DocxSeedPackages()) seeds.push_back("D" + package);
  for (std::string& package : fuzz_support::EpubSeedPackages()) seeds.push_back("E" + package);
  return seeds;
}

std::vector<std::string> QuillfernFuzzPieces() {
  std::vector<std::string> pieces = fuzz_support::DocxPieces();
  for (std::string& piece : fuzz_support::EpubPieces()) pieces.push_back(std::move(piece));
  return pieces;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const bool epub = data[0] == 'E';
  static const fuzz_support::TempFile docxFile("fuzz.docx");
  static const fuzz_support::TempFile epubFile("fuzz.epub");
  std::filesystem::path path;
  const std::string_view package(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (!fuzz_support::WritePackage(package, epub ? epubFile : docxFile, path)) return 0;
  CBrindlecastDoc doc;
  const uint32_t before = doc.nextBlockId;
  const document::ImportOutcome outcome =
      epub ? document::ImportEpubFiles(doc, {path}) : document::ImportDocxFiles(doc, {path});
  // A refused file changes nothing; an imported one leaves a book of blocks.
  if (!outcome.changed && (doc.nextBlockId != before || !doc.book.blocks.empty())) std::abort();
  if (outcome.changed && doc.book.blocks.empty()) std::abort();
  return 0;
}
