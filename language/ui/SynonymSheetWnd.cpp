// Painting, scrolling, keys and mouse of the synonym sheet.
#include "language/ui/SynonymSheetWnd.h"

#include <wx/menu.h>

#include <algorithm>
#include <cmath>

#include "language/ui/SynonymText.h"
#include "platform/TextConvert.h"
#include "platform/ui/WxText.h"
#include "ui/DpiScale.h"
#include "ui/Drawing.h"

namespace language::ui {
namespace {

// Draws a scrollable list of alternatives and turns mouse, wheel and key input into selection,
// scrolling, zoom and calls to the owner's handlers. SetData, SetZoom and a resize run Relayout,
// which fills layout_ with boxes in content coordinates, where 0 is the top of the whole list.
// Painting shifts those boxes up by scroll_ and hit tests add scroll_ to the pointer, so both must
// use the same offset. selection_ and hover_ index data_.rows and the layout's rowCells alike.
// Picking a word only reports it through onChosen; the rows stay as they were.
constexpr int kFirstDictionaryItem = 3000;
constexpr int kMaxDictionaryItems = 40;

::ui::ColorRef P(const ::ui::ThemePalette& palette, int index) { return ::ui::PaletteRole(palette, index); }

// p percent of b mixed into a, channel by channel.
::ui::ColorRef Blend(::ui::ColorRef a, ::ui::ColorRef b, int p) { return ::ui::MixWeighted(a, 100 - p, b, p); }

}  // namespace

SynonymSheetColours SynonymSheetColoursFor(::ui::ThemeIndex theme, const ::ui::ThemePalette& palette) {
  const bool dark = ::ui::IsDarkTheme(theme);
  SynonymSheetColours c;
  c.background = P(palette, 18);
  c.text = P(palette, 23);
  c.activeText = P(palette, 20);
  c.secondaryText = P(palette, 11);
  c.divider = P(palette, 19);
  c.selectionFill = P(palette, 2);
  // Antonyms and marked words use fixed colours instead of palette roles, with a lighter pair on
  // dark themes. The low byte is red (see SetColour in SynonymText.cpp), so 0x3A3A8A is a dark red
  // and not a blue.
  c.antonymText = dark ? 0x8A8AE0 : 0x3A3A8A;
  c.markedText = dark ? 0x78A0F0 : 0x2C5AC2;
  c.scrollTrack = P(palette, 12);
  c.scrollThumb = P(palette, 13);
  c.softFill = Blend(P(palette, 18), P(palette, 5), 12);
  c.buttonText = P(palette, 20);
  c.buttonOutline = Blend(P(palette, 19), P(palette, 5), 25);
  return c;
}

// wxWANTS_CHARS lets the arrows and Enter reach OnKey instead of being used up by dialog
// navigation. The Relayout at the end gives layout_ a usable state before the first size event or
// SetData.
CSynonymSheetWnd::CSynonymSheetWnd(wxWindow* parent, wxWindowID id)
    : platform::ui::CairoWindow(parent, id, wxDefaultPosition, wxDefaultSize, wxWANTS_CHARS) {
  Bind(wxEVT_MOTION, &CSynonymSheetWnd::OnMouse, this);
  Bind(wxEVT_LEFT_DOWN, &CSynonymSheetWnd::OnMouse, this);
  Bind(wxEVT_LEAVE_WINDOW, &CSynonymSheetWnd::OnMouse, this);
  Bind(wxEVT_MOUSEWHEEL, &CSynonymSheetWnd::OnWheel, this);
  Bind(wxEVT_KEY_DOWN, &CSynonymSheetWnd::OnKey, this);
  Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
    event.Skip();
    Relayout();
    Refresh();
  });
  Relayout();
}

// Scaling 960 rather than 1 keeps the fraction that integer scaling would drop: at 120 dpi 960
// becomes 1200, which gives 1.25.
float CSynonymSheetWnd::Scale() const { return static_cast<float>(::ui::ScaleForDpi(960)) / 960.0f; }

// The selection, hover and scroll offset belong to the old rows, so they are reset before the new
// layout is made. No handler is called.
bool CSynonymSheetWnd::SetData(SynonymSheetData data) {
  data_ = std::move(data);
  selection_ = hover_ = -1;
  scroll_ = 0;
  buttonHover_ = false;
  Relayout();
  Refresh();
  return !data_.rows.empty() || !data_.message.empty();
}

void CSynonymSheetWnd::SetColours(const SynonymSheetColours& colours) {
  colours_ = colours;
  Refresh();
}

// Does not call onZoom; only the wheel does. With the early return for an unchanged step, this
// lets the owner mirror the zoom between this window and an editor without an endless exchange.
void CSynonymSheetWnd::SetZoom(int step) {
  step = std::clamp(step, -10, 20);
  if (step == zoom_) return;
  const int oldHeight = layout_.contentHeight;
  zoom_ = step;
  Relayout();
  // The view keeps its relative place in the content.
  if (oldHeight > 0 && layout_.contentHeight != oldHeight) {
    // For example, offset 300 in content 1000 high becomes 360 when the content grows to 1200. The
    // product is formed in 64 bits because offset times height can exceed an int.
    scroll_ = static_cast<int>(static_cast<long long>(scroll_) * layout_.contentHeight / oldHeight);
  }
  ScrollTo(scroll_);
}

// Measures the text again and pulls scroll_ back into range, but does not repaint; callers do
// that. A window without a width yet is laid out as 700 wide. The inner max keeps the upper bound
// of the clamp from going below 0 when the content is shorter than the view.
void CSynonymSheetWnd::Relayout() {
  const int width = GetClientSize().x > 0 ? GetClientSize().x : 700;
  layout_ = LayoutSynonymSheet(KitSynonymMeasurer(Scale()), data_, width, zoom_, Scale());
  scroll_ = std::clamp(scroll_, 0, std::max(0, layout_.contentHeight - GetClientSize().y));
}

void CSynonymSheetWnd::ScrollTo(int offset) {
  scroll_ = std::clamp(offset, 0, std::max(0, layout_.contentHeight - GetClientSize().y));
  Refresh();
}

// Enter with nothing selected arrives here as -1 and is refused. The string handed to onChosen is
// a reference into data_, valid only until SetData replaces the rows.
bool CSynonymSheetWnd::ChooseRow(int index) {
  if (index < 0 || static_cast<size_t>(index) >= data_.rows.size()) return false;
  selection_ = index;
  Refresh();
  if (onChosen) onChosen(data_.rows[static_cast<size_t>(index)].text);
  return true;
}

// Clears hover_ so that the next mouse move over a row counts as a change and repaints. The view
// moves only when the new cell, with a margin of 8 pixels, is not fully inside it.
void CSynonymSheetWnd::MoveSelection(PopupKey key) {
  const int next = layout_.NextCell(selection_, key);
  if (next == selection_) return;
  selection_ = next;
  hover_ = -1;
  if (next >= 0 && static_cast<size_t>(next) < layout_.rowCells.size()) {
    const PopupRect& cell = layout_.rowCells[static_cast<size_t>(next)];
    const int view = GetClientSize().y;
    if (cell.y - 8 < scroll_) {
      scroll_ = cell.y - 8;
    } else if (cell.y + cell.height + 8 > scroll_ + view) {
      // With a view 400 high, a cell at 600 that is 20 high gives 600 + 20 + 8 - 400 = 228, so its
      // lower edge ends 8 pixels above the bottom. A result out of range, such as cell.y - 8 below
      // 0, is corrected by ScrollTo.
      scroll_ = cell.y + cell.height + 8 - view;
    }
  }
  ScrollTo(scroll_);
}

// Item ids run from kFirstDictionaryItem upwards in list order, so the id less that base is the
// index of the dictionary.
void CSynonymSheetWnd::ShowDictionaryMenu() {
  if (layout_.dictionaryButton.width <= 0 || data_.dictionaries.empty()) return;
  wxMenu menu;
  for (size_t i = 0; i < data_.dictionaries.size() && i < kMaxDictionaryItems; ++i) {
    const std::string name = DictionaryMenuName(data_.dictionaries[i]);
    menu.AppendCheckItem(kFirstDictionaryItem + static_cast<int>(i), platform::ui::Utf8ToWx(name))
        ->Check(name == data_.dictionaryName);
  }
  const PopupRect& b = layout_.dictionaryButton;
  // The button's box is in content coordinates; taking off scroll_ puts the menu 2 pixels below
  // the button as it appears on screen.
  const int chosen = GetPopupMenuSelectionFromUser(menu, wxPoint(b.x, b.y + b.height + 2 - scroll_));
  buttonHover_ = false;
  Refresh();
  // A dismissed menu returns a negative id, so the index is negative too and nothing is reported.
  const int index = chosen - kFirstDictionaryItem;
  if (index >= 0 && static_cast<size_t>(index) < data_.dictionaries.size() && onRetarget) {
    onRetarget(data_.dictionaries[static_cast<size_t>(index)]);
  }
}

// Serves motion, left button and leave events. The button is tested before the rows, so a point on
// it never counts as a row.
void CSynonymSheetWnd::OnMouse(wxMouseEvent& event) {
  event.Skip();
  const int x = event.GetX();
  const int y = event.GetY() + scroll_;
  if (event.Leaving()) {
    if (hover_ != -1 || buttonHover_) {
      hover_ = -1;
      buttonHover_ = false;
      Refresh();
    }
    return;
  }
  const bool onButton = layout_.dictionaryButton.Contains(x, y);
  const int row = onButton ? -1 : layout_.RowAtPoint(x, y);
  if (event.LeftDown()) {
    SetFocus();
    if (onButton) {
      ShowDictionaryMenu();
    } else if (row >= 0) {
      ChooseRow(row);
    }
    return;
  }
  // The selection follows the pointer but is kept when the pointer moves off the rows or leaves
  // the window, so Enter still picks the last row pointed at.
  if (row >= 0) selection_ = row;
  if (row != hover_ || onButton != buttonHover_) {
    hover_ = row;
    buttonHover_ = onButton;
    Refresh();
  }
}

void CSynonymSheetWnd::OnWheel(wxMouseEvent& event) {
  if (event.ControlDown()) {
    const int before = zoom_;
    SetZoom(zoom_ + (event.GetWheelRotation() > 0 ? 1 : -1));
    if (zoom_ != before && onZoom) onZoom(zoom_);
    return;
  }
  // One wheel notch is 120 and scrolls 48 pixels; a positive rotation goes towards the top.
  ScrollTo(scroll_ - event.GetWheelRotation() / 120 * 48);
}

void CSynonymSheetWnd::OnKey(wxKeyEvent& event) {
  // A page is 32 pixels less than the view, so some of the old content stays visible after a page
  // jump. End passes the full content height and relies on the clamp in ScrollTo.
  const int page = std::max(0, GetClientSize().y - 32);
  switch (event.GetKeyCode()) {
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER: ChooseRow(selection_); break;
    case WXK_ESCAPE:
      if (onDone) onDone();
      break;
    case WXK_PAGEUP: ScrollTo(scroll_ - page); break;
    case WXK_PAGEDOWN: ScrollTo(scroll_ + page); break;
    case WXK_HOME: ScrollTo(0); break;
    case WXK_END: ScrollTo(layout_.contentHeight); break;
    case WXK_LEFT: MoveSelection(PopupKey::kLeft); break;
    case WXK_RIGHT: MoveSelection(PopupKey::kRight); break;
    case WXK_UP: MoveSelection(PopupKey::kUp); break;
    case WXK_DOWN: MoveSelection(PopupKey::kDown); break;
    default: event.Skip(); break;
  }
}

void CSynonymSheetWnd::Draw(cairo_t* cr, int width, int height) {
  const float s = Scale();
  const auto px = [s](double n) { return static_cast<int>(std::lround(n * s)); };
  ::ui::FillRect(cr, ::ui::Rect{0, 0, width, height}, colours_.background);
  cairo_save(cr);
  // From here to cairo_restore everything is drawn in content coordinates, the header included, so
  // the header scrolls away with the rows.
  cairo_translate(cr, 0, -scroll_);
  const int z = layout_.zoom;
  // The header: word, "via" word, sense labels, total, dictionary button.
  DrawSynonymText(cr, SynonymFont::kSheetHeading, z, s, data_.word, px(20), px(16), colours_.text);
  const KitSynonymMeasurer measure(s);
  double x = px(20) + std::lround(measure.TextWidth(SynonymFont::kSheetHeading, SynonymFontPoints(SynonymFont::kSheetHeading, z), data_.word)) + px(16);
  // Steps x past a piece of header text: its width plus 2.5, cut to a whole number, and a scaled
  // gap of 18. Empty pieces are skipped together with their gap.
  const auto advance = [&](SynonymFont font, const std::string& text) {
    return static_cast<int>(measure.TextWidth(font, SynonymFontPoints(font, z), text) + 2.5) + px(18);
  };
  if (!data_.viaWord.empty()) {
    const std::string via = "via " + data_.viaWord;
    DrawSynonymText(cr, SynonymFont::kMessage, z, s, via, x, px(16) + px(7), colours_.secondaryText);
    x += advance(SynonymFont::kMessage, via);
  }
  if (!data_.tabSummary.empty()) {
    DrawSynonymText(cr, SynonymFont::kSheetSummary, z, s, data_.tabSummary, x, px(16) + px(8), colours_.secondaryText);
    x += advance(SynonymFont::kSheetSummary, data_.tabSummary);
  }
  DrawSynonymText(cr, SynonymFont::kRow, z, s, std::to_string(data_.totalCount) + " words", x, px(16) + px(7),
                  colours_.secondaryText);
  if (const PopupRect& b = layout_.dictionaryButton; b.width > 0) {
    FillRoundedRect(cr, b.x, b.y, b.width, b.height, px(3), buttonHover_ ? colours_.selectionFill : colours_.softFill);
    // StrokeRoundedRect shifts its path by half a pixel, so a size one less than the fill keeps
    // the outline inside the button.
    StrokeRoundedRect(cr, b.x, b.y, b.width - 1, b.height - 1, px(3), colours_.buttonOutline);
    DrawSynonymText(cr, SynonymFont::kSheetButton, z, s, data_.dictionaryName + "  \xE2\x96\xBE", b.x + px(8),
                    CenteredTextTop(SynonymFontSpec(SynonymFont::kSheetButton, z, s), b.y, b.height), colours_.buttonText);
  }
  ::ui::DrawLine(cr, px(20), layout_.dividerY + 0.5, layout_.width - px(20), layout_.dividerY + 0.5, colours_.divider);
  for (size_t i = 0; i < data_.sections.size() && i < layout_.sectionNames.size(); ++i) {
    const PopupRect& name = layout_.sectionNames[i];
    DrawSynonymText(cr, SynonymFont::kSheetSection, z, s, data_.sections[i].name, name.x, name.y, colours_.activeText);
    // Indexed with the bound of sectionNames, so the layout must hold one count box for each
    // section name.
    const PopupRect& count = layout_.counts[i];
    DrawSynonymText(cr, SynonymFont::kRow, z, s, "(" + std::to_string(data_.sections[i].totalCount) + ")", count.x,
                    count.y, colours_.secondaryText);
  }
  if (layout_.messageBox.width > 0 && !data_.message.empty()) {
    DrawSynonymText(cr, SynonymFont::kMessage, z, s, data_.message, layout_.messageBox.x, layout_.messageBox.y,
                    colours_.secondaryText, layout_.messageBox.width, layout_.messageBox.height + px(4));
  }
  const int highlighted = selection_ >= 0 ? selection_ : hover_;
  for (size_t i = 0; i < layout_.rowCells.size() && i < data_.rows.size(); ++i) {
    const PopupRect& cell = layout_.rowCells[i];
    // The translation does not change these comparisons: cells and scroll_ are both in content
    // coordinates. Rows outside the view are skipped to save drawing text nobody sees.
    if (cell.width <= 0 || cell.y + cell.height < scroll_ || cell.y > scroll_ + height) continue;
    if (static_cast<int>(i) == highlighted) {
      FillRoundedRect(cr, cell.x - px(3), cell.y - px(1), cell.width + px(6), cell.height, px(3), colours_.selectionFill);
    }
    const SynonymSheetRow& row = data_.rows[i];
    const ::ui::ColorRef colour = row.antonym ? colours_.antonymText : row.marked ? colours_.markedText : colours_.text;
    DrawSynonymText(cr, SynonymFont::kRow, z, s, SheetRowText(row), cell.x, cell.y, colour);
  }
  // The scrollbar stands still while the content moves, so it is drawn after the translation is
  // undone.
  cairo_restore(cr);
  // The scrollbar is drawn only; it takes no clicks.
  if (layout_.contentHeight > height && height > 0) {
    const int track = width - static_cast<int>(std::lround(2 * s)) - px(6);
    ::ui::FillRect(cr, ::ui::Rect{track, 0, track + px(6), height}, colours_.scrollTrack);
    // The thumb is to the track as the view is to the content, but never below a scaled 24. A view
    // of 400 over 1600 gives 100; at offset 600 of at most 1200 its top is 300 * 600 / 1200 = 150.
    const int thumb = std::max(px(24), static_cast<int>(static_cast<long long>(height) * height / layout_.contentHeight));
    const int top = (height - thumb) * scroll_ / std::max(1, layout_.contentHeight - height);
    ::ui::FillRect(cr, ::ui::Rect{track, top, track + px(6), top + thumb}, colours_.scrollThumb);
  }
}

}  // namespace language::ui
