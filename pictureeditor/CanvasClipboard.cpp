// Object-fragment and rich-text clipboards over the clipboard port.
#include "pictureeditor/CanvasClipboard.h"

#include "drawing/RichTextBinary.h"
#include "platform/TextConvert.h"

namespace pictureeditor {

namespace {

ClipboardPort* g_port = nullptr;

// What this process last put on the clipboard as an object fragment.
struct LastFragment {
  // Kept whole, so that a later read can tell by comparison whether the clipboard still holds this
  // copy.
  std::vector<uint8_t> bytes;
  uint64_t generation = 0;
  bool present = false;
};
LastFragment& Last() {
  static LastFragment last;
  return last;
}

// The rich text this process last copied: a paste falls back to it when
// the clipboard holds neither form of text.
std::optional<textlib::RichTextFragment>& LastCopiedRichText() {
  static std::optional<textlib::RichTextFragment> last;
  return last;
}

}  // namespace

// Stores the bare pointer, so the owner must set null or another port before destroying this one.
void SetClipboardPort(ClipboardPort* port) { g_port = port; }
ClipboardPort* ActiveClipboardPort() { return g_port; }

std::vector<uint8_t> EncodeObjectFragment(const pathlib::Document& fragment, const PicturePool* pool) {
  std::vector<uint8_t> pann = pathlib::EncodePann(fragment);
  if (pann.empty()) return {};
  std::vector<pathlib::DrawingBundlePicture> pictures;
  if (pool) {
    for (uint32_t key : pathlib::CollectImagePictureKeys(fragment)) {
      const auto asset = pool->find(key);
      // A picture that is absent from the pool or has no bytes is left out, and the drawing is
      // still written without it.
      if (asset == pool->end() || asset->second.bytes.empty()) continue;
      pictures.push_back({key, uint32_t(asset->second.width), uint32_t(asset->second.height), asset->second.bytes});
    }
  }
  return pathlib::WriteDrawingBundle(pann, pictures);
}

std::optional<ObjectFragment> DecodeObjectFragment(std::span<const uint8_t> bytes) {
  if (bytes.empty() || bytes.size() > kMaxClipboardPayload) return std::nullopt;
  std::vector<uint8_t> pann;
  ObjectFragment out;
  bool isBundle = false;
  // The isBundle answer is not consulted: the drawing bytes are decoded the same way whichever it
  // is.
  if (!pathlib::ReadDrawingBundle(bytes.data(), bytes.size(), pann, out.pictures, isBundle)) return std::nullopt;
  if (!pathlib::DecodePann(pann.data(), pann.size(), out.drawing)) return std::nullopt;
  return out;
}

bool WriteObjectFragmentToClipboard(const pathlib::Document& fragment, uint64_t generation, const PicturePool* pool) {
  LastFragment& last = Last();
  // Forgotten before the attempt, so after a failed write no later read can report an earlier
  // fragment as its own copy.
  last = {};
  std::vector<uint8_t> bytes = EncodeObjectFragment(fragment, pool);
  if (bytes.empty() || !g_port || !g_port->Put(kObjectFragmentFormat, bytes, {})) return false;
  last = {std::move(bytes), generation, true};
  return true;
}

std::optional<ClipboardFragment> ReadObjectFragmentFromClipboard(uint64_t generation) {
  if (!g_port) return std::nullopt;
  const std::optional<std::vector<uint8_t>> bytes = g_port->Get(kObjectFragmentFormat);
  if (!bytes) return std::nullopt;
  std::optional<ObjectFragment> fragment = DecodeObjectFragment(*bytes);
  if (!fragment) return std::nullopt;
  const LastFragment& last = Last();
  // All three conditions must hold. A fragment copied at generation 5 and read at generation 6 is
  // still returned, but with ownCopy false, even if the bytes match.
  return ClipboardFragment{std::move(*fragment), last.present && last.generation == generation && last.bytes == *bytes};
}

std::u32string Utf16ToUtf32(std::u16string_view units) {
  units = units.substr(0, units.find(u'\0'));
  std::u32string out;
  // DecodeUtf16At moves i on by the units it reads, which is why the loop has no increment: D83D
  // DE00 0041 takes two passes and gives two code points.
  for (size_t i = 0; i < units.size();) out.push_back(platform::DecodeUtf16At(units, i));
  return out;
}

std::u16string Utf32ToUtf16(std::u32string_view text) {
  std::u16string out;
  for (const char32_t cp : text) platform::AppendUtf16(out, cp);
  return out;
}

bool WriteRichTextFragmentToClipboard(const textlib::RichTextFragment& fragment) {
  // Stored before the port is tried, so the result of Put can be ignored.
  LastCopiedRichText() = fragment;
  if (g_port) {
    const std::vector<uint8_t> bytes = textlib::WriteTlrtbin(fragment);
    g_port->Put(kRichTextFragmentFormat, bytes, Utf32ToUtf16(textlib::RichText::Codepoints(fragment)));
  }
  return true;
}

std::optional<textlib::RichTextFragment> ReadRichTextFragmentFromClipboard(const textlib::TextStyle& style) {
  if (g_port) {
    if (const auto bytes = g_port->Get(kRichTextFragmentFormat);
        bytes && !bytes->empty() && bytes->size() <= kMaxClipboardPayload) {
      // Bytes that do not decode are not an error; the search goes on to the plain text.
      if (auto fragment = textlib::ReadTlrtbinNoThrow(bytes->data(), bytes->size())) return fragment;
    }
    // The limit is in bytes and a UTF-16 unit takes two, so at most 33,554,432 units are accepted.
    if (const std::optional<std::u16string> text = g_port->GetText();
        text && text->size() <= kMaxClipboardPayload / 2) {
      textlib::RichTextFragment out;
      out.kerning = true;
      for (char32_t cp : Utf16ToUtf32(*text)) {
        // Line breaks are kept as U+000A alone: "a", CR, LF, "b" becomes three elements.
        if (cp == U'\r') continue;
        textlib::TextElement e;
        e.codepoint = cp;
        e.style = style;
        out.elements.push_back(std::move(e));
      }
      // Text that is empty or only CRs yields no elements and falls through to the last copy.
      if (!out.elements.empty()) return out;
    }
  }
  // The only source when no port is set. It is returned as a copy, so the same fragment can be
  // pasted repeatedly.
  return LastCopiedRichText();
}

}  // namespace pictureeditor
