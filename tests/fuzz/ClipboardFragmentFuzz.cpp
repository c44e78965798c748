// libFuzzer entry for the picture editor's two clipboard formats, pasted as
// the canvas pastes them: object fragments (a drawing bundle and the
// pictures it carries) into a drawing, and rich-text fragments (their binary
// form, else the plain text beside it) into a text box being edited. Any
// payload either pastes, and then undoes and redoes, or pastes nothing.
// The first byte picks the format.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "drawing/RichTextBinary.h"
#include "pictureeditor/CanvasClipboard.h"
#include "pictureeditor/CanvasController.h"
#include "tests/fuzz/FuzzSeeds.h"
#include "tests/pictureeditor/FakeClipboard.h"

namespace {

using pictureeditor::CanvasController;

std::string Tagged(char tag, const std::vector<uint8_t>& bytes) {
  std::string out(1, tag);
  out.append(bytes.begin(), bytes.end());
  return out;
}

// A text box holding "ab", open for typing with the caret after "a".
void EditTextBox(CanvasController& c) {
  c.SetMode(pictureeditor::CanvasMode::Text);
  c.OnMouseDown({10, 10}, {});
  c.FinishDrag({10, 10}, {});
  c.TypeCharacter(U'a');
  c.TypeCharacter(U'b');
  c.OnKey("left", {});
}

}  // namespace

std::vector<std::string> QuillfernFuzzSeeds() {
  canvastest::FakeClipboard clipboard;
  std::vector<std::string> seeds;
  auto copied = [&](CanvasController& c, uint32_t id) {
    c.SelectOnly(id);
    if (c.CopySelection()) seeds.push_back(Tagged('\0', clipboard.data[std::string(pictureeditor::kObjectFragmentFormat)]));
  };
  {
    CanvasController c;
    pathlib::ShapeObject shape;
    shape.p0 = {10, 10};
    shape.p1 = {60, 40};
    copied(c, c.CreateShape(shape));
    copied(c, c.CreateTextBox(U"caf\u00E9 \U0001F600\nline", 5, 5, 24, 200, 15));
  }
  {
    PicturePool pool{{5, PictureAsset{{1, 2, 3, 4, 5}, 2, 3}}};
    CanvasController c;
    c.picturePool = &pool;
    pathlib::ImageObject image;
    image.pictureKey = 5;
    image.pixelWidth = 2;
    image.pixelHeight = 3;
    copied(c, c.drawing.AddImage(c.drawing.rootId, image));
  }
  textlib::RichTextFragment text;
  for (const char32_t cp : std::u32string(U"Ab\n\u00E9\U0001F600")) {
    textlib::TextElement e;
    e.kind = cp == U'\n' ? textlib::TextElementKind::LineBreak : textlib::TextElementKind::Character;
    e.codepoint = cp;
    e.style.size = 20 + static_cast<double>(cp % 7);
    text.elements.push_back(e);
  }
  text.paragraph_ranges.push_back({0, 2, {}});
  seeds.push_back(Tagged('\1', textlib::WriteTlrtbin(text)));
  // Plain text only, as UTF-16 code units.
  const std::u16string plain = u"x\r\ny\xD800z";
  seeds.push_back(std::string(1, '\3') + std::string(reinterpret_cast<const char*>(plain.data()), plain.size() * 2));
  return seeds;
}

std::vector<std::string> QuillfernFuzzPieces() { return {"PANN", "QFDB", std::string(8, '\xFF'), std::string(8, '\0')}; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  canvastest::FakeClipboard clipboard;
  const std::vector<uint8_t> payload(data + 1, data + size);
  PicturePool pool{{3, PictureAsset{{7, 7, 7}, 1, 1}}};
  CanvasController c;
  c.picturePool = &pool;
  if ((data[0] & 1) == 0) {
    clipboard.data[std::string(pictureeditor::kObjectFragmentFormat)] = payload;
    const size_t objects = c.drawing.Count();
    if (!c.PasteFragment()) {
      if (c.drawing.Count() != objects || pool.size() != 1) std::abort();
      return 0;
    }
    if (!c.Undo() || c.drawing.Count() != objects || pool.size() != 1 || !c.Redo()) std::abort();
    return 0;
  }
  // Bit 1 leaves the binary form out, so the plain text is pasted.
  if ((data[0] & 2) == 0) clipboard.data[std::string(pictureeditor::kRichTextFragmentFormat)] = payload;
  std::u16string text(payload.size() / 2, u'\0');
  if (!text.empty()) std::memcpy(text.data(), payload.data(), text.size() * 2);
  clipboard.text = std::move(text);
  EditTextBox(c);
  const uint32_t box = c.primaryId;
  if (c.PasteText()) {
    c.Undo();
    c.Redo();
  }
  c.OnKey("escape", {});
  if (!c.drawing.FindNode(box)) std::abort();
  return 0;
}
