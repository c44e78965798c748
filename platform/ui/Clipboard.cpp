// The system clipboard through wxWidgets: a custom data format for the
// private bytes, composed with a text object for other programs.
#include "platform/ui/Clipboard.h"

#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/image.h>

#include <map>

#include "platform/ui/WxText.h"

namespace platform::ui {
namespace {

// Formats are registered once per process and kept.
const wxDataFormat& FormatNamed(std::string_view name) {
  // Map nodes never move, so the returned references stay valid as more formats are added;
  // std::less<> allows lookup by string_view without building a string.
  static std::map<std::string, wxDataFormat, std::less<>> formats;
  auto found = formats.find(name);
  if (found == formats.end()) found = formats.emplace(std::string(name), wxDataFormat(Utf8ToWx(name))).first;
  return found->second;
}

}  // namespace

bool PutClipboardData(std::string_view formatName, std::span<const std::uint8_t> bytes, std::u16string_view text) {
  wxClipboardLocker locker;
  if (!locker) return false;
  // Both forms travel in one object because SetData replaces the clipboard's contents: a second
  // call would discard the first form.
  auto* composite = new wxDataObjectComposite;
  auto* custom = new wxCustomDataObject(FormatNamed(formatName));
  // The object copies the bytes, so the caller's span need not outlive this call.
  custom->SetData(bytes.size(), bytes.data());
  composite->Add(custom, true);
  if (!text.empty()) composite->Add(new wxTextDataObject(ToWx(text)));
  // The clipboard owns the data object from here, also when it refuses it.
  return wxTheClipboard->SetData(composite);
}

bool PutClipboardText(std::u16string_view text) {
  wxClipboardLocker locker;
  // The && stops before the allocation when the clipboard cannot be opened, so no data object is
  // left without an owner.
  return !!locker && wxTheClipboard->SetData(new wxTextDataObject(ToWx(text)));
}

bool ClipboardHasPicture() {
  wxClipboardLocker locker;
  return !!locker && wxTheClipboard->IsSupported(wxDF_BITMAP);
}

bool PutClipboardPicture(const RasterImage& picture) {
  // Requires exactly four bytes per pixel, so 2 x 3 needs 24; widening before multiplying keeps
  // large sides from overflowing int.
  if (picture.width <= 0 || picture.height <= 0 ||
      picture.pixels.size() != static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height) * 4)
    return false;
  wxImage image(picture.width, picture.height);
  // wxImage keeps alpha in a plane apart from the RGB bytes. The plane must exist before SetAlpha,
  // and the interleaved pixels have to be split one by one.
  image.InitAlpha();
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      const std::uint8_t* p = &picture.pixels[(static_cast<size_t>(y) * picture.width + x) * 4];
      image.SetRGB(x, y, p[0], p[1], p[2]);
      image.SetAlpha(x, y, p[3]);
    }
  }
  // Opened only after the conversion, so the clipboard is not held during the pixel loop.
  wxClipboardLocker locker;
  return !!locker && wxTheClipboard->SetData(new wxBitmapDataObject(wxBitmap(image)));
}

bool ClipboardHasFormat(std::string_view formatName) {
  wxClipboardLocker locker;
  return !!locker && wxTheClipboard->IsSupported(FormatNamed(formatName));
}

std::optional<std::vector<std::uint8_t>> GetClipboardData(std::string_view formatName) {
  wxClipboardLocker locker;
  if (!locker) return std::nullopt;
  const wxDataFormat& format = FormatNamed(formatName);
  if (!wxTheClipboard->IsSupported(format)) return std::nullopt;
  wxCustomDataObject data(format);
  if (!wxTheClipboard->GetData(data)) return std::nullopt;
  const auto* begin = static_cast<const std::uint8_t*>(data.GetData());
  // The format was present but held no bytes: an empty vector, as distinct from nullopt for a
  // clipboard that could not be opened or read, or lacks the format.
  if (!begin) return std::vector<std::uint8_t>{};
  return std::vector<std::uint8_t>(begin, begin + data.GetSize());
}

std::optional<std::u16string> GetClipboardText(ClipboardTextFailure* failure) {
  // Records the reason when the caller asked for one and yields the empty result, so each early
  // exit below is a single return.
  const auto fail = [failure](ClipboardTextFailure why) {
    if (failure) *failure = why;
    return std::nullopt;
  };
  wxClipboardLocker locker;
  if (!locker) return fail(ClipboardTextFailure::kNotOpened);
  if (!wxTheClipboard->IsSupported(wxDF_UNICODETEXT)) return fail(ClipboardTextFailure::kNoText);
  wxTextDataObject data;
  if (!wxTheClipboard->GetData(data)) return fail(ClipboardTextFailure::kNotRead);
  if (failure) *failure = ClipboardTextFailure::kNone;
  return FromWx(data.GetText());
}

std::optional<std::u16string> GetPrimarySelectionText() {
#ifdef __WXGTK__
  // This switch is a mode of the one shared clipboard object, so it must be set back after the
  // read, or later calls here would go on using the primary selection. GetClipboardText opens and
  // closes the clipboard in between, and its failure reason is dropped.
  wxTheClipboard->UsePrimarySelection(true);
  std::optional<std::u16string> text = GetClipboardText();
  wxTheClipboard->UsePrimarySelection(false);
  return text;
#else
  return std::nullopt;
#endif
}

}  // namespace platform::ui
