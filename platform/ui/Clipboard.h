// The system clipboard for the program's private formats: a registered
// format holding raw bytes, with plain Unicode text beside it for other
// programs. UI thread only; the clipboard is opened and closed in each call.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ImageCodec.h"

namespace platform::ui {

// Replaces the clipboard's content with `bytes` under the format named
// `formatName` (registered once per process) and, when `text` is not empty,
// `text` as plain text. False when the clipboard could not be opened or
// refused the data.
bool PutClipboardData(std::string_view formatName, std::span<const std::uint8_t> bytes, std::u16string_view text);

// Replaces the clipboard's content with plain text alone; false when the
// clipboard could not be opened or refused it.
bool PutClipboardText(std::u16string_view text);

// True when the clipboard offers the named format.
bool ClipboardHasFormat(std::string_view formatName);

// The bytes under the named format; nothing when the clipboard does not
// hold it or cannot be read.
std::optional<std::vector<std::uint8_t>> GetClipboardData(std::string_view formatName);

// The format of a picture on the clipboard as a file (PNG), for reading
// its bytes with GetClipboardData: the form ClipboardHasPicture looks for.
inline constexpr std::string_view kClipboardPictureFormat = "image/png";

// True when the clipboard offers a picture.
bool ClipboardHasPicture();
// Puts a picture on the clipboard; false when the clipboard refused it.
bool PutClipboardPicture(const RasterImage& picture);

// Why the clipboard's plain text could not be had.
enum class ClipboardTextFailure { kNone, kNotOpened, kNoText, kNotRead };

// The clipboard's plain text; nothing when the clipboard cannot be opened,
// holds no text or its text cannot be read, the reason then in `failure`
// when one is given.
std::optional<std::u16string> GetClipboardText(ClipboardTextFailure* failure = nullptr);

// The text of the primary selection, the text last selected anywhere that a
// middle click pastes on X11 and Wayland desktops; nothing where there is no
// such selection or it holds no text.
std::optional<std::u16string> GetPrimarySelectionText();

}  // namespace platform::ui
