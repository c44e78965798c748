// The canvas's two clipboards: object fragments (a small drawing of copied
// objects, carried with the pictures it shows) and rich text copied out of
// a text box (its binary form with plain text beside it). The system
// clipboard is reached through a port the window library installs, so the
// engine and its tests run without a display.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "drawing/Document.h"
#include "drawing/PannFormat.h"
#include "drawing/RichText.h"
#include "model/BookData.h"

namespace pictureeditor {

inline constexpr std::string_view kObjectFragmentFormat = "Quillfern.ObjectFragment.Binary.v1";
inline constexpr std::string_view kRichTextFragmentFormat = "TextLib.RichTextFragment.Binary.v1";
// Largest clipboard payload decoded; anything longer is refused unread.
inline constexpr size_t kMaxClipboardPayload = 64u << 20;

// The system clipboard as the canvas uses it. UI thread only.
class ClipboardPort {
 public:
  virtual ~ClipboardPort() = default;
  // Replaces the clipboard with `bytes` under `format` and, when not empty,
  // `text` as plain text; false when the clipboard refused.
  virtual bool Put(std::string_view format, std::span<const uint8_t> bytes, std::u16string_view text) = 0;
  virtual std::optional<std::vector<uint8_t>> Get(std::string_view format) = 0;
  virtual std::optional<std::u16string> GetText() = 0;
};

// The port in use (not owned); null means no clipboard, so nothing is
// written and nothing pasted.
void SetClipboardPort(ClipboardPort* port);
ClipboardPort* ActiveClipboardPort();

// A decoded object fragment: the drawing and the pictures that came with it.
struct ObjectFragment {
  pathlib::Document drawing;
  std::vector<pathlib::DrawingBundlePicture> pictures;
};

// The fragment's drawing with the pool pictures its image objects show;
// empty when the drawing cannot be encoded.
std::vector<uint8_t> EncodeObjectFragment(const pathlib::Document& fragment, const PicturePool* pool);
// Nothing for bytes longer than kMaxClipboardPayload or that do not decode.
std::optional<ObjectFragment> DecodeObjectFragment(std::span<const uint8_t> bytes);

// Puts the fragment on the clipboard and remembers it with the document
// generation it came from; false when there is no clipboard or it refused.
bool WriteObjectFragmentToClipboard(const pathlib::Document& fragment, uint64_t generation, const PicturePool* pool);
struct ClipboardFragment {
  ObjectFragment fragment;
  // The clipboard still holds what this process last wrote, from a
  // document of the same generation.
  bool ownCopy = false;
};
// The fragment the clipboard holds now; nothing when it holds none.
std::optional<ClipboardFragment> ReadObjectFragmentFromClipboard(uint64_t generation);

// Rich text: keeps the fragment as the last one copied, then writes the
// binary form and the plain text (line breaks as U+000A, inline objects as
// U+FFFC, nudges as nothing). Always true: a clipboard that takes nothing
// still leaves the copy to paste in this process.
bool WriteRichTextFragmentToClipboard(const textlib::RichTextFragment& fragment);
// The binary form when it decodes, else the plain text (CR dropped) in
// `style`, else the fragment this process copied last; nothing when none
// of them gives one.
std::optional<textlib::RichTextFragment> ReadRichTextFragmentFromClipboard(const textlib::TextStyle& style);

// UTF-16 to code points, stopping at the first NUL; a surrogate pair is one
// code point, any other unit is taken as it is.
std::u32string Utf16ToUtf32(std::u16string_view units);
// Code points from U+10000 as surrogate pairs, the others as one unit; one
// above U+10FFFF becomes U+FFFD.
std::u16string Utf32ToUtf16(std::u32string_view text);

}  // namespace pictureeditor
