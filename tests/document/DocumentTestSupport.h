// Fakes and helpers shared by the document operation tests: a view that
// records hints, a host with scripted answers, an in-memory clipboard, and
// an exact fingerprint of the book.
#pragma once

#include <bit>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "document/BlockClipboard.h"
#include "document/BrindlecastDoc.h"
#include "document/ImportCommands.h"
#include "platform/Archive.h"
#include "platform/ImageCodec.h"
#include "tests/support/SilentLifecycleHost.h"

namespace docsupport {

using Hint = std::pair<DocumentUpdateHint, uint32_t>;

class RecordingView : public document::IDocumentView {
 public:
  std::vector<Hint> hints;
  std::vector<BlockStructureUpdateHint> structures;
  void OnDocumentUpdate(DocumentUpdateHint hint, uint32_t blockId, const BlockStructureUpdateHint* structure) override {
    hints.emplace_back(hint, blockId);
    if (structure) structures.push_back(*structure);
  }
};

class FakeHost : public document::IDocumentHost {
 public:
  bool autoSelect = true;
  bool answerYes = false;
  int waitBegins = 0;
  int waitEnds = 0;
  std::vector<std::u16string> statuses;
  std::vector<std::u16string> questions;
  bool AutoSelectVariation() const override { return autoSelect; }
  void BeginWaitCursor() override { ++waitBegins; }
  void EndWaitCursor() override { ++waitEnds; }
  void ShowStatus(std::u16string_view text) override { statuses.emplace_back(text); }
  bool AskYesNoWarning(std::u16string_view text) override {
    questions.emplace_back(text);
    return answerYes;
  }
};

class FakeClipboard : public document::IBlockClipboard {
 public:
  bool refuse = false;
  std::optional<std::vector<uint8_t>> payload;
  std::u16string text;
  bool PutBlocks(std::vector<uint8_t> bytes, std::u16string_view plainText) override {
    if (refuse) return false;
    payload = std::move(bytes);
    text = plainText;
    return true;
  }
  std::optional<std::vector<uint8_t>> GetBlocks() override { return payload; }
};

// A document whose blocks hold the given texts (one version each), with a
// recording view and a host attached; nothing recorded, not modified.
struct TestDoc {
  CBrindlecastDoc doc;
  RecordingView view;
  FakeHost host;

  explicit TestDoc(const std::vector<std::u16string>& texts = {}) {
    for (const auto& text : texts) doc.book.blocks.push_back(doc.NewTextBlock(text, {}));
    doc.AddView(&view);
    doc.SetHost(&host);
  }
  TestDoc(const TestDoc&) = delete;
  BookBlock& Block(size_t index) { return doc.book.blocks.at(index); }
  uint32_t Id(size_t index) const { return doc.book.blocks.at(index).id; }
};

// Every stored member of the book, as the file would hold it.
inline std::vector<uint8_t> Fingerprint(const BookData& book) {
  BookData copy = book;
  auto archive = platform::Archive::ForStoring();
  copy.Serialize(archive);
  return archive.TakeBuffer();
}

inline std::vector<std::u16string> LiveTexts(const BookData& book) {
  std::vector<std::u16string> texts;
  for (const auto& block : book.blocks) {
    const auto* live = block.LiveVersion();
    texts.push_back(live ? live->text.str() : u"<picture>");
  }
  return texts;
}

// A PNG of the given size in one opaque colour.
inline std::vector<uint8_t> SolidPng(int width, int height, uint8_t red = 200) {
  platform::RasterImage image;
  image.width = width;
  image.height = height;
  image.pixels.assign(size_t(width) * height * 4, 255);
  for (size_t i = 0; i < image.pixels.size(); i += 4) image.pixels[i] = red;
  return platform::EncodePng(image).bytes;
}

inline PictureEditStep Crop(float x, float y, float width, float height) {
  PictureEditStep step;
  step.kind = 1;
  // x, y, width and height sit in the first four slots, the rest stay 0.
  const float values[] = {x, y, width, height};
  for (int i = 0; i < 4; ++i) step.slots[i] = std::bit_cast<uint32_t>(values[i]);
  return step;
}

// Slot i (counted from 0) of a step read as a float.
inline float SlotAsFloat(const PictureEditStep& step, int i) { return std::bit_cast<float>(step.slots[i]); }

// Makes `doc` the book File > New makes (the new book's house style and
// chapter numbering, one empty block), which the program's imports replace,
// in a program whose settings are those of `host`: the document takes its
// chunking from them as the program makes it.
inline void StartNewBook(CBrindlecastDoc& doc, document::ILifecycleHost& host) {
  doc.SetLifecycleHost(&host);
  doc.OnNewDocument();
}
// The same with the settings' defaults.
inline void StartNewBook(CBrindlecastDoc& doc) {
  static testsupport::SilentLifecycleHost host("quillfern-unsaved-settings.ini");
  StartNewBook(doc, host);
}

// A converted document of Markdown alone, without pictures.
inline document::ConvertedDocument MarkdownOnly(std::u16string markdown) {
  document::ConvertedDocument converted;
  converted.markdown = std::move(markdown);
  return converted;
}

}  // namespace docsupport
