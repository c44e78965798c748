// A clipboard port over memory for the canvas tests.
#pragma once

#include <map>
#include <string>

#include "pictureeditor/CanvasClipboard.h"

namespace canvastest {

// Stands in for the system clipboard by keeping contents in memory, and is the canvas's clipboard
// port from its construction to its destruction. The destructor sets the port to null rather than
// to an earlier one, so two lifetimes must not overlap.
class FakeClipboard : public pictureeditor::ClipboardPort {
 public:
  FakeClipboard() { pictureeditor::SetClipboardPort(this); }
  ~FakeClipboard() override { pictureeditor::SetClipboardPort(nullptr); }

  std::map<std::string, std::vector<uint8_t>> data;
  std::optional<std::u16string> text;

  bool Put(std::string_view format, std::span<const uint8_t> bytes, std::u16string_view t) override {
    data.clear();
    text.reset();
    data[std::string(format)] = {bytes.begin(), bytes.end()};
    // Empty text is stored as none, so GetText then gives nullopt, not an empty string.
    if (!t.empty()) text = std::u16string(t);
    return true;
  }
  std::optional<std::vector<uint8_t>> Get(std::string_view format) override {
    const auto it = data.find(std::string(format));
    if (it == data.end()) return std::nullopt;
    return it->second;
  }
  std::optional<std::u16string> GetText() override { return text; }
  // Another program takes the clipboard.
  void TakenByOthers(std::u16string t) {
    data.clear();
    text = std::move(t);
  }
};

}  // namespace canvastest
