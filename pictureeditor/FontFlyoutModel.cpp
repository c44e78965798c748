// The font picker's list, rows, scrolling, keys and type-ahead.
#include "pictureeditor/FontFlyoutModel.h"

#include <algorithm>

#include "platform/Unicode.h"

namespace pictureeditor {
namespace {

// Turns installed font families into the picker's rows and does the index and pixel arithmetic
// over them. BuildFontFlyoutRows keeps the order it is given, so the alphabetical list depends on
// SortFontList having run first. The lookup, key and type-ahead functions answer with an index
// into the rows and step over headers, so an index is good only for the row list it came from.
// FontTypeAhead alone carries state from one call to the next.
bool EqualIgnoringCase(std::u16string_view a, std::u16string_view b) {
  return a.size() == b.size() && platform::unicode::ToLower(a) == platform::unicode::ToLower(b);
}

bool FontRowAt(const std::vector<FontFlyoutRow>& rows, int i) {
  return i >= 0 && i < int(rows.size()) && !rows[size_t(i)].header;
}

}  // namespace

std::vector<FontListEntry> SortFontList(std::vector<FontListEntry> fonts) {
  std::erase_if(fonts, [](const FontListEntry& f) { return f.name.empty() || f.name[0] == u'@'; });
  std::vector<std::pair<std::u16string, FontListEntry>> keyed;
  keyed.reserve(fonts.size());
  // The lowered key is made before the entry is moved from: std::move is just a cast, and the move
  // happens inside emplace_back.
  for (FontListEntry& f : fonts) keyed.emplace_back(platform::unicode::ToLower(f.name), std::move(f));
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
    if (a.first != b.first) return a.first < b.first;
    // Ties go by code unit, so "Arial" comes before "arial" and is the spelling that survives the
    // merge below.
    return a.second.name < b.second.name;
  });
  std::vector<FontListEntry> out;
  std::u16string lastKey;
  for (auto& [key, entry] : keyed) {
    // Sorting has made equal keys neighbours, so comparing with the last key kept finds every
    // duplicate.
    if (!out.empty() && key == lastKey) {
      out.back().symbol = out.back().symbol || entry.symbol;
      continue;
    }
    lastKey = key;
    out.push_back(std::move(entry));
  }
  return out;
}

void AddRecentFontTo(std::vector<std::u16string>& recent, const std::u16string& name) {
  if (name.empty()) return;
  // Erasing first makes a repeated pick move to the front; with eight names held, it pushes none
  // out.
  std::erase_if(recent, [&](const std::u16string& r) { return EqualIgnoringCase(r, name); });
  recent.insert(recent.begin(), name);
  if (recent.size() > kMaxRecentFonts) recent.resize(kMaxRecentFonts);
}

std::vector<FontFlyoutRow> BuildFontFlyoutRows(const std::vector<FontListEntry>& fonts,
                                               const std::vector<std::u16string>& recent) {
  std::vector<FontFlyoutRow> rows;
  if (!recent.empty()) {
    rows.push_back({u"Recently used", true, false});
    for (const std::u16string& name : recent) {
      // Names no longer installed are skipped, but both headers stay even when no recent name is
      // found.
      const auto found = std::find_if(fonts.begin(), fonts.end(),
                                      [&](const FontListEntry& f) { return EqualIgnoringCase(f.name, name); });
      if (found != fonts.end()) rows.push_back({found->name, false, found->symbol});
    }
    rows.push_back({u"All fonts", true, false});
  }
  for (const FontListEntry& f : fonts) rows.push_back({f.name, false, f.symbol});
  return rows;
}

int FindFontRow(const std::vector<FontFlyoutRow>& rows, std::u16string_view face) {
  // A recent font has two rows, and this finds the upper one, under "Recently used".
  for (size_t i = 0; i < rows.size(); ++i) {
    if (!rows[i].header && EqualIgnoringCase(rows[i].name, face)) return int(i);
  }
  return -1;
}

int ClampFontScroll(int scroll, int content, int client) {
  // Content shorter than the client gives an upper limit of 0, not a negative one.
  return std::clamp(scroll, 0, std::max(0, content - client));
}

int ScrollRowIntoView(int scroll, int row, int rowHeight, int client) {
  const int top = row * rowHeight, bottom = top + rowHeight;
  if (top < scroll) return top;
  // With 20-pixel rows, a 100-pixel client and scroll 0, row 10 ends at 220, so the answer is 120.
  if (bottom > scroll + client) return bottom - client;
  return scroll;
}

FontFlyoutThumb FontScrollThumb(int scroll, int content, int client, int minimumThumb) {
  FontFlyoutThumb t;
  if (content <= 0) return t;
  const int track = client;
  // The product is taken in 64 bits so that it cannot overflow int. A client of 300 over content
  // of 1200 gives a thumb of 75; at scroll 900 its top is 225, the end of the track.
  t.height = std::max(minimumThumb, int(int64_t(client) * track / content));
  t.height = std::min(t.height, track);
  const int range = std::max(1, content - client);
  t.top = int(double(scroll) / range * (track - t.height));
  return t;
}

int FontScrollFromThumb(int thumbTop, int content, int client, int thumbHeight) {
  const int travel = std::max(1, client - thumbHeight);
  // Reverses FontScrollThumb: a thumb top of 225 out of 225 gives 900. The clamp takes care of
  // drags past either end and of content shorter than the client.
  const int position = int(double(thumbTop) / travel * (content - client));
  return ClampFontScroll(position, content, client);
}

int NextFontRow(const std::vector<FontFlyoutRow>& rows, int selected, int step) {
  if (selected < 0) return FirstFontRow(rows);
  // Running off either end keeps the selection; there is no wrap-around.
  for (int i = selected + step; i >= 0 && i < int(rows.size()); i += step) {
    if (FontRowAt(rows, i)) return i;
  }
  return selected;
}

int PageFontRow(const std::vector<FontFlyoutRow>& rows, int selected, int wholeRowsInView, bool down) {
  if (rows.empty()) return -1;
  if (selected < 0) return FirstFontRow(rows);
  // One row of the old page stays in view: ten whole rows move the selection by nine.
  const int step = std::max(1, wholeRowsInView - 1);
  int target = std::clamp(selected + (down ? step : -step), 0, int(rows.size()) - 1);
  // Past headers in the direction of travel, else back towards the start.
  for (int i = target; i >= 0 && i < int(rows.size()); i += down ? 1 : -1) {
    if (FontRowAt(rows, i)) return i;
  }
  // Paging up can land on the header at row 0, where the first loop runs out; this one then walks
  // forward to row 1.
  for (int i = target; i >= 0 && i < int(rows.size()); i += down ? -1 : 1) {
    if (FontRowAt(rows, i)) return i;
  }
  return selected;
}

int FirstFontRow(const std::vector<FontFlyoutRow>& rows) {
  for (size_t i = 0; i < rows.size(); ++i) {
    if (!rows[i].header) return int(i);
  }
  return -1;
}

int FontTypeAhead::Type(const std::vector<FontFlyoutRow>& rows, char16_t c, int64_t nowMs) {
  if (c < 32) return -1;
  if (nowMs - lastMs > 900) text.clear();
  lastMs = nowMs;
  text.push_back(c);
  const std::u16string wanted = platform::unicode::ToLower(text);
  for (size_t i = 0; i < rows.size(); ++i) {
    if (!rows[i].header && platform::unicode::ToLower(rows[i].name).starts_with(wanted)) return int(i);
  }
  // The new character is not searched for until the next key: after a miss on "arx" the text is
  // "x", and "y" then looks for "xy".
  text.assign(1, c);
  return -1;
}

}  // namespace pictureeditor
