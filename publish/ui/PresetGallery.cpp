// The preset gallery: layout, painting and input.
#include "publish/ui/PresetGallery.h"

#include <algorithm>
#include <cmath>

#include "publish/ui/PreviewPane.h"
#include "ui/Color.h"
#include "ui/DpiScale.h"
#include "ui/Drawing.h"
#include "ui/TextPainter.h"
#include "ui/ThemedButtonCtrl.h"
#include "ui/WxBridge.h"

namespace publish::ui {

namespace {

using ::ui::BlendColor;
using ::ui::Rect;

// Shows a strip of preset cards that scrolls sideways, with two buttons that choose the family.
// Entries, thumbnails and the selected id come from the owner; RebuildEntries joins the entry
// lists, Relayout filters them and computes the rectangles in layout_, and painting and hit
// testing both work from those. layout_ holds indexes into entries_, so a change to entries_ must
// be followed by Relayout before either is used. firstCard_ is the scroll position, counted in
// shown cards. A click only calls onSelect; the selection mark moves when SetSelectedId is called.
constexpr ::ui::ColorRef kOrange = ::ui::MakeColor(226, 150, 40);

// At least 2 pixels, otherwise 3 scaled. It is the room left of the first card for the selection
// frame, which is drawn outside the picture.
int Inset() { return ::ui::ScaleForDpi(3) < 3 ? 2 : ::ui::ScaleForDpi(3); }
// The distance from one card's left edge to the next: a card of 120 and a gap of 12, unscaled 132.
int Pitch() { return ::ui::ScaleForDpi(120) + ::ui::ScaleForDpi(12); }
// The cards start below the family buttons, which are 28 high, with a gap of 10.
int CardsTop() { return ::ui::ScaleForDpi(28) + ::ui::ScaleForDpi(10); }

// The tint behind the Custom slot's card.
::ui::ColorRef CustomCardBack(const ::ui::ThemePalette& palette) { return BlendColor(kOrange, palette.WindowBack, 0.22); }

}  // namespace

::ui::TextColors PresetCaptionColors(const ::ui::ThemePalette& palette, bool custom, bool damaged) {
  const ::ui::ColorRef back = custom ? CustomCardBack(palette) : palette.WindowBack;
  // Damaged wins over custom for the text, while the background depends on custom alone, so a
  // damaged custom entry has secondary text on the orange tint.
  const ::ui::ColorRef text = damaged ? palette.SecondaryText : custom ? kOrange : palette.Text;
  // The contrast is worked out against the background really painted behind the caption.
  return {::ui::WithContrast(text, back, ::ui::kBodyTextContrast), back};
}

// wxWANTS_CHARS lets the arrow keys reach this window instead of moving the focus in a dialog;
// wxCLIP_CHILDREN keeps its painting off the two buttons.
CPresetGalleryWnd::CPresetGalleryWnd(wxWindow* parent, wxWindowID id, const ::ui::ThemePalette& palette)
    : CairoWindow(parent, id, wxDefaultPosition, wxDefaultSize, wxWANTS_CHARS | wxCLIP_CHILDREN), palette_(palette) {
  SetCursor(wxCursor(wxCURSOR_ARROW));
  prose_ = new ::ui::CThemedButtonCtrl(this, kProseButton, "Prose", wxPoint(0, 0),
                                       wxSize(::ui::ScaleForDpi(110), ::ui::ScaleForDpi(28)));
  technical_ = new ::ui::CThemedButtonCtrl(this, kTechnicalButton, "Technical",
                                           wxPoint(::ui::ScaleForDpi(110) + ::ui::ScaleForDpi(4), 0),
                                           wxSize(::ui::ScaleForDpi(110), ::ui::ScaleForDpi(28)));
  prose_->SetFont(parent->GetFont());
  technical_->SetFont(parent->GetFont());
  ColorFamilyButtons();
  Bind(wxEVT_BUTTON, [this](wxCommandEvent& event) {
    const int family = event.GetId() == kTechnicalButton ? 1 : 0;
    // Button events travel up from child windows, so ids other than these two are passed on.
    if (event.GetId() != kProseButton && event.GetId() != kTechnicalButton) {
      event.Skip();
      return;
    }
    // The family changes before the callback, which therefore sees the new list. SetFamily called
    // from elsewhere does not fire the callback.
    SetFamily(family);
    if (onFamilyChanged) onFamilyChanged();
  });
  Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
    event.Skip();
    // The width decides how many cards fit and so how far the strip may scroll.
    Relayout();
  });
  Bind(wxEVT_LEFT_DOWN, &CPresetGalleryWnd::OnLeftDown, this);
  Bind(wxEVT_MOUSEWHEEL, &CPresetGalleryWnd::OnWheel, this);
  Bind(wxEVT_MOTION, [this](wxMouseEvent& event) {
    const int card = CardAt(event.GetPosition());
    // Repaints only when the pointer reaches another card, not on each movement.
    if (card != hoverCard_) {
      hoverCard_ = card;
      Refresh(false);
    }
  });
  Bind(wxEVT_LEAVE_WINDOW, [this](wxMouseEvent&) {
    if (hoverCard_ != -1) {
      hoverCard_ = -1;
      Refresh(false);
    }
  });
  Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& event) {
    event.Skip();
    focused_ = true;
    Refresh(false);
  });
  Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& event) {
    event.Skip();
    focused_ = false;
    Refresh(false);
  });
  // The arrow keys scroll by a whole view and leave the selection alone; ScrollTo stops at either
  // end.
  Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& event) {
    if (event.GetKeyCode() == WXK_LEFT) {
      ScrollTo(firstCard_ - CardsPerView());
    } else if (event.GetKeyCode() == WXK_RIGHT) {
      ScrollTo(firstCard_ + CardsPerView());
    } else {
      event.Skip();
    }
  });
}

CPresetGalleryWnd::~CPresetGalleryWnd() {
  // The map holds bare cairo pointers, so its own destruction would not release the surfaces.
  for (auto& [id, surface] : thumbnails_) cairo_surface_destroy(surface);
}

// Thumbnails are kept by id and survive this call, so an entry that returns with the same id keeps
// its picture.
void CPresetGalleryWnd::SetEntries(std::vector<model::HousePresetEntry> builtIn,
                                   std::vector<model::HousePresetEntry> saved) {
  builtIn_ = std::move(builtIn);
  saved_ = std::move(saved);
  RebuildEntries();
}

void CPresetGalleryWnd::RebuildEntries() {
  entries_.clear();
  if (customEntry_) entries_.push_back(*customEntry_);
  entries_.insert(entries_.end(), builtIn_.begin(), builtIn_.end());
  entries_.insert(entries_.end(), saved_.begin(), saved_.end());
  // The hover index refers to the old layout and would light up the wrong card.
  hoverCard_ = -1;
  Relayout();
}

// Converts first, so a failure returns false and leaves the previous picture in place. On success
// the map owns the new surface, and the one it replaces is destroyed. The new layout is needed
// because the picture's size follows the image's proportions.
bool CPresetGalleryWnd::SetThumbnail(const std::string& id, const typeset::PageImage& image) {
  cairo_surface_t* surface = RgbImageToSurface(image);
  if (!surface) return false;
  if (auto found = thumbnails_.find(id); found != thumbnails_.end()) cairo_surface_destroy(found->second);
  thumbnails_[id] = surface;
  Relayout();
  return true;
}

void CPresetGalleryWnd::RemoveThumbnail(const std::string& id) {
  if (auto found = thumbnails_.find(id); found != thumbnails_.end()) {
    // Destroy before erase: erasing drops only the pointer. The card then falls back to the "..."
    // placeholder.
    cairo_surface_destroy(found->second);
    thumbnails_.erase(found);
    Relayout();
  }
}

// Only repaints: it neither scrolls to the card, which is left to EnsureSelectedVisible, nor calls
// onSelect.
void CPresetGalleryWnd::SetSelectedId(std::string id) {
  if (id == selectedId_) return;
  selectedId_ = std::move(id);
  Refresh(false);
}

void CPresetGalleryWnd::SetFamily(int family) {
  // Only a real change of family returns to the start; setting the same one again keeps the scroll
  // position.
  if (family != family_) firstCard_ = 0;
  family_ = family;
  hoverCard_ = -1;
  ColorFamilyButtons();
  Relayout();
}

void CPresetGalleryWnd::SetThumbnailAspect(double aspect) {
  // The aspect is height divided by width. Zero, negative and NaN values fail this test too, which
  // matters because Relayout divides by it.
  if (aspect > 0.2 && aspect < 5.0 && aspect != thumbnailAspect_) {
    thumbnailAspect_ = aspect;
    Relayout();
  }
}

bool CPresetGalleryWnd::Shown(const model::HousePresetEntry& entry) const {
  // Damaged entries appear under both families, whatever family they carry.
  return entry.damaged || entry.family == family_;
}

// Uses the same test as Relayout, so the scroll limit agrees with the cards laid out.
int CPresetGalleryWnd::ShownCount() const {
  return int(std::count_if(entries_.begin(), entries_.end(), [this](const auto& e) { return Shown(e); }));
}

int CPresetGalleryWnd::CardsPerView() const {
  const int pitch = std::max(2, Pitch());
  // The last card needs no gap after it, so one gap is added to the width before dividing.
  // Unscaled, with a width of 800 and an inset of 3, (800 + 12 - 6) / 132 gives 6 cards. At least
  // 1 is returned, so a very narrow strip can still scroll.
  return std::max(1, (GetClientSize().x + ::ui::ScaleForDpi(12) - 2 * Inset()) / pitch);
}

// Ten shown cards with six in view give 4; when all of them fit the result is 0 and both arrows
// vanish.
int CPresetGalleryWnd::LastFirstCard() const { return std::max(0, ShownCount() - CardsPerView()); }

int CPresetGalleryWnd::CaptionHeight() const {
  // The name under a card: its whole line, descenders included.
  const int line = ::ui::DefaultTextMeasurer().TextHeight(::ui::FontSpecFromWx(GetFont()));
  // The caption has a minimum height and grows with the font: unscaled, a line of 24 gives 24 + 3
  // + 2 = 29.
  return std::max(::ui::ScaleForDpi(22), line + ::ui::ScaleForDpi(3) + ::ui::ScaleForDpi(2));
}

// Also limits the height of the focus frame in Draw.
int CPresetGalleryWnd::PreferredHeight() const {
  return CardsTop() + ::ui::ScaleForDpi(4) + Inset() + CaptionHeight() + ::ui::ScaleForDpi(170);
}

void CPresetGalleryWnd::Relayout() {
  // Entries, family or window size may have changed since the last layout, so the scroll position
  // is brought back into range before it is used.
  firstCard_ = std::clamp(firstCard_, 0, LastFirstCard());
  layout_.clear();
  const int e = Inset();
  const int cardWidth = ::ui::ScaleForDpi(120);
  const int thumbHeight = ::ui::ScaleForDpi(170);
  const int top = CardsTop();
  int shown = 0;
  for (size_t i = 0; i < entries_.size(); ++i) {
    if (!Shown(entries_[i])) continue;
    // Cards scrolled off the left are laid out as well, at negative positions: unscaled, with
    // firstCard_ 2 and an inset of 3, shown card 0 is at 3 - 264 = -261 and card 2 at 3.
    const int left = e + Pitch() * (shown++ - firstCard_);
    Card card;
    card.entry = i;
    card.thumbnail = {left, top, left + cardWidth, top + thumbHeight};
    card.card = {left, top, left + cardWidth, top + thumbHeight + CaptionHeight()};
    int w = 0, h = 0;
    const auto thumb = thumbnails_.find(entries_[i].id);
    if (entries_[i].damaged || thumb == thumbnails_.end()) {
      // Without a usable picture the placeholder takes the expected page shape. Unscaled, an
      // aspect of 1.5 gives a width of min(113.3, 120), so 113 by 170.
      const double s = std::min(thumbHeight / thumbnailAspect_, double(cardWidth));
      w = std::max(1, int(std::lround(s)));
      h = std::max(1, int(std::lround(s * thumbnailAspect_)));
    } else {
      const int tw = cairo_image_surface_get_width(thumb->second);
      const int th = cairo_image_surface_get_height(thumb->second);
      // The smaller scale fits the image both ways and keeps its proportions: 300 by 340 gives
      // min(0.5, 0.4), so 120 by 136. The minimum of 1 pixel below keeps Draw from scaling by
      // zero.
      const double s = std::min(double(thumbHeight) / th, double(cardWidth) / tw);
      w = std::max(1, int(std::lround(s * tw)));
      h = std::max(1, int(std::lround(s * th)));
    }
    // Centres the picture in the thumbnail area; one 136 high in 170 starts 17 below the top.
    const int px = left + (cardWidth - w) / 2;
    const int py = top + (thumbHeight - h) / 2;
    card.picture = {px, py, px + w, py + h};
    layout_.push_back(card);
  }
  Refresh(false);
}

// Callers may pass positions beyond either end, since the value is clamped here. A position that
// does not change costs no layout or repaint.
void CPresetGalleryWnd::ScrollTo(int first) {
  first = std::clamp(first, 0, LastFirstCard());
  if (first == firstCard_) return;
  firstCard_ = first;
  hoverCard_ = -1;
  Relayout();
  // Paints at once instead of waiting for the event loop, so fast scrolling shows its steps.
  Update();
}

// Counts shown cards only, the same unit as firstCard_. Gives -1 when nothing is selected or the
// selected entry belongs to the other family.
int CPresetGalleryWnd::SelectedVisibleIndex() const {
  int shown = 0;
  for (const auto& entry : entries_) {
    if (!Shown(entry)) continue;
    if (!entry.damaged && entry.id == selectedId_) return shown;
    ++shown;
  }
  return -1;
}

void CPresetGalleryWnd::EnsureSelectedVisible() {
  const int index = SelectedVisibleIndex();
  if (index < 0) return;
  if (index < firstCard_) {
    ScrollTo(index);
  } else if (index >= firstCard_ + CardsPerView()) {
    // Scrolls just far enough to make the card the last in view: index 9 with six cards per view
    // gives 4.
    ScrollTo(index - CardsPerView() + 1);
  }
}

// Tests the round button that Draw paints, with one pixel of tolerance, so the size and position
// here must match those in Draw. An arrow that is not drawn is not hit, which leaves the card
// below it clickable.
bool CPresetGalleryWnd::ArrowHit(wxPoint point, bool right) const {
  const int d = ::ui::ScaleForDpi(34);
  const int top = CardsTop() + ::ui::ScaleForDpi(170) / 2 - d / 2;
  const int left = right ? GetClientSize().x - d - 2 : 2;
  if (right ? firstCard_ >= LastFirstCard() : firstCard_ <= 0) return false;
  const double dx = point.x - (left + d / 2.0);
  const double dy = point.y - (top + d / 2.0);
  return std::hypot(dx, dy) <= d / 2.0 + 1;
}

int CPresetGalleryWnd::CardAt(wxPoint point) const {
  // The arrows lie over the cards, so they are tested first.
  if (ArrowHit(point, false) || ArrowHit(point, true)) return -1;
  const int width = GetClientSize().x;
  for (size_t i = 0; i < layout_.size(); ++i) {
    Rect r = layout_[i].card;
    r.left = std::max(r.left, 0);
    r.right = std::min(r.right, width);
    // The result indexes layout_, not entries_; callers go through the card's entry field.
    if (r.Contains({point.x, point.y})) return int(i);
  }
  return -1;
}

void CPresetGalleryWnd::OnLeftDown(wxMouseEvent& event) {
  // Taking the focus on a click makes the arrow keys work afterwards.
  SetFocus();
  const wxPoint point = event.GetPosition();
  if (ArrowHit(point, false)) {
    ScrollTo(firstCard_ - CardsPerView());
    return;
  }
  if (ArrowHit(point, true)) {
    ScrollTo(firstCard_ + CardsPerView());
    return;
  }
  const int card = CardAt(point);
  if (card < 0) return;
  const auto& entry = entries_[layout_[card].entry];
  if (!entry.damaged && onSelect) onSelect(entry.id);
}

// Also finds cards scrolled out of view, since layout_ holds them. False when the id is unknown,
// damaged or hidden by the family; true even if no callback is set.
bool CPresetGalleryWnd::ClickCard(const std::string& id) {
  for (const Card& card : layout_) {
    const auto& entry = entries_[card.entry];
    if (entry.id != id || entry.damaged) continue;
    if (onSelect) onSelect(entry.id);
    return true;
  }
  return false;
}

void CPresetGalleryWnd::OnWheel(wxMouseEvent& event) {
  // Small rotations add up until they make a step of 120: three events of 50 give sums of 50, 100
  // and 150, and the third scrolls one card and keeps 30.
  const int sum = wheelRemainder_ + event.GetWheelRotation();
  const int steps = sum / 120;
  wheelRemainder_ = sum % 120;
  if (event.GetWheelAxis() == wxMOUSE_WHEEL_HORIZONTAL) {
    ScrollTo(firstCard_ + steps);
  } else {
    // Turning the wheel up gives a positive rotation and moves back towards the first card.
    ScrollTo(firstCard_ - steps);
  }
}

void CPresetGalleryWnd::ColorFamilyButtons() {
  for (::ui::CThemedButtonCtrl* button : {prose_, technical_}) {
    // True for Technical when family_ is 1 and for Prose with any other value, so exactly one
    // button is marked.
    const bool current = (button == technical_) == (family_ == 1);
    button->borderColor = current ? palette_.Accent : palette_.Border;
    button->fillColor = current ? palette_.SelectionBack : BlendColor(palette_.PanelBack, palette_.WindowBack, 0.5);
    button->textColor = palette_.Text;
    button->hoverColor = palette_.SelectionBack;
    button->pressedColor = BlendColor(palette_.Text, palette_.SelectionBack, 0.15);
    button->Refresh(false);
  }
}

void CPresetGalleryWnd::Draw(cairo_t* cr, int width, int height) {
  ::ui::FillRect(cr, {0, 0, width, height}, palette_.WindowBack);
  const ::ui::FontSpec font = ::ui::FontSpecFromWx(GetFont());
  const int e = Inset();
  for (size_t i = 0; i < layout_.size(); ++i) {
    const Card& card = layout_[i];
    // The margin of 8 covers what is painted outside a card: the tint reaches 5 pixels beyond it
    // and the caption 6.
    if (card.card.right < -8 || card.card.left > width + 8) continue;
    const auto& entry = entries_[card.entry];
    const bool selected = !entry.damaged && entry.id == selectedId_;
    const bool hover = int(i) == hoverCard_ && !entry.damaged;
    // The tint goes down first, so that picture, frame and caption lie on top of it.
    if (entry.custom) {
      ::ui::FillRect(cr, {card.card.left - 5, card.card.top - 5, card.card.right + 5, card.card.bottom},
                     CustomCardBack(palette_));
    }
    const Rect& pic = card.picture;
    if (entry.damaged) {
      ::ui::FillRect(cr, pic, BlendColor(palette_.Text, palette_.WindowBack, 0.08));
      const int cx = (pic.left + pic.right) / 2, cy = (pic.top + pic.bottom) / 2;
      cairo_move_to(cr, cx, cy - 18);
      cairo_line_to(cr, cx - 18, cy + 18 * 3 / 4);
      cairo_line_to(cr, cx + 18, cy + 18 * 3 / 4);
      cairo_close_path(cr);
      ::ui::SetSourceColor(cr, ::ui::MakeColor(255, 215, 102));
      // Keeps the path, so the outline below follows the same triangle.
      cairo_fill_preserve(cr);
      ::ui::SetSourceColor(cr, ::ui::MakeColor(196, 120, 0));
      cairo_set_line_width(cr, 2);
      cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
      cairo_stroke(cr);
      ::ui::DrawTextInRect(cr, font, u"!", {cx - 18, cy - 9, cx + 18, cy + 18 * 3 / 4}, ::ui::MakeColor(90, 50, 0),
                           ::ui::kTextCenter | ::ui::kTextVCenter);
    } else if (auto thumb = thumbnails_.find(entry.id); thumb != thumbnails_.end()) {
      ::ui::FillRect(cr, pic, 0xFFFFFF);
      const int tw = cairo_image_surface_get_width(thumb->second);
      const int th = cairo_image_surface_get_height(thumb->second);
      // Confines the clip and the scaling to this picture; the frame and caption that follow need
      // plain window coordinates.
      cairo_save(cr);
      cairo_rectangle(cr, pic.left, pic.top, pic.Width(), pic.Height());
      cairo_clip(cr);
      cairo_translate(cr, pic.left, pic.top);
      cairo_scale(cr, double(pic.Width()) / tw, double(pic.Height()) / th);
      // Set after the translation and scaling, because cairo fixes a source to the coordinates in
      // force at this call. The filter comes later still, as it belongs to the pattern created
      // here.
      cairo_set_source_surface(cr, thumb->second, 0, 0);
      cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
      cairo_paint(cr);
      cairo_restore(cr);
    } else {
      ::ui::FillRect(cr, pic, 0xFFFFFF);
      ::ui::DrawTextInRect(cr, font, u"...", pic, ::ui::MakeColor(160, 160, 160),
                           ::ui::kTextCenter | ::ui::kTextVCenter);
    }
    int thickness = 1;
    ::ui::ColorRef frame = palette_.Border;
    if (entry.custom) {
      frame = kOrange;
      // A custom card keeps its orange frame at all times, so selection shows in the thickness
      // alone: with an inset of 3, it is 3 pixels against 1.
      thickness = selected ? std::max(2, e) : std::max(1, e / 2);
    } else if (selected) {
      frame = palette_.Accent;
      thickness = std::max(2, e);
    } else if (hover) {
      frame = ::ui::MixColor(palette_.Border, 1, palette_.Accent, 1);
    }
    // The frame grows outwards one pixel at a time and covers none of the picture.
    for (int t = 1; t <= thickness; ++t) {
      ::ui::FrameRect(cr, {pic.left - t, pic.top - t, pic.right + t, pic.bottom + t}, frame);
    }
    ::ui::DrawTextInRect(cr, font, entry.displayName,
                         {card.card.left - 6, card.thumbnail.bottom + 3, card.card.right + 6, card.card.bottom},
                         PresetCaptionColors(palette_, entry.custom, entry.damaged).text,
                         ::ui::kTextCenter | ::ui::kTextEndEllipsis);
  }
  if (layout_.empty()) {
    ::ui::DrawTextInRect(cr, font, u"No presets in this list.", {0, CardsTop(), width, height},
                         palette_.SecondaryText, 0);
  }
  const int d = ::ui::ScaleForDpi(34);
  const int arrowTop = CardsTop() + ::ui::ScaleForDpi(170) / 2 - d / 2;
  for (bool right : {false, true}) {
    // The same condition as in ArrowHit, so an arrow is drawn exactly when it can be clicked.
    if (right ? firstCard_ >= LastFirstCard() : firstCard_ <= 0) continue;
    if (right) {
      // The fade is kept to the space right of the last full card. Unscaled, with an inset of 3, a
      // width of 860 leaves 860 - 792 - 3 = 65 and the fade is 48 wide; a width of 800 leaves 5.
      // With nothing left over there is no fade.
      const int fade = std::min({::ui::ScaleForDpi(48), width / 3, width - Pitch() * CardsPerView() - e});
      if (fade > 0) {
        cairo_pattern_t* gradient = cairo_pattern_create_linear(width - fade, 0, width, 0);
        const double r = ::ui::RedOf(palette_.WindowBack) / 255.0, g = ::ui::GreenOf(palette_.WindowBack) / 255.0,
                     b = ::ui::BlueOf(palette_.WindowBack) / 255.0;
        cairo_pattern_add_color_stop_rgba(gradient, 0, r, g, b, 0);
        cairo_pattern_add_color_stop_rgba(gradient, 0.5, r, g, b, 0.7 * 235 / 255.0);
        cairo_pattern_add_color_stop_rgba(gradient, 1, r, g, b, 235 / 255.0);
        cairo_rectangle(cr, width - fade, CardsTop() - e - 1, fade, height);
        cairo_set_source(cr, gradient);
        cairo_fill(cr);
        // The context holds its own reference to the pattern, so this one has to be released here.
        cairo_pattern_destroy(gradient);
      }
    }
    const double cx = (right ? width - d - 2 : 2) + d / 2.0;
    const double cy = arrowTop + d / 2.0;
    const double radius = d / 2.0;
    cairo_arc(cr, cx, cy, radius, 0, 2 * M_PI);
    cairo_set_source_rgba(cr, ::ui::RedOf(palette_.WindowBack) / 255.0, ::ui::GreenOf(palette_.WindowBack) / 255.0,
                          ::ui::BlueOf(palette_.WindowBack) / 255.0, 217 / 255.0);
    cairo_fill_preserve(cr);
    ::ui::SetSourceColor(cr, BlendColor(palette_.Text, palette_.WindowBack, 0.3));
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    // The sign turns the arrow head: for the right arrow the tip lies right of the centre and the
    // two ends left of it.
    const double o = (right ? -0.22 : 0.22) * radius;
    cairo_move_to(cr, cx + o, cy - 0.38 * radius);
    cairo_line_to(cr, cx - o, cy);
    cairo_line_to(cr, cx + o, cy + 0.38 * radius);
    ::ui::SetSourceColor(cr, palette_.Text);
    cairo_set_line_width(cr, std::max(2, ::ui::ScaleForDpi(2)) + 0.5);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke(cr);
  }
  if (focused_) {
    // A dotted frame round the cards while the strip has the keyboard.
    const double dash[] = {1.0, 1.0};
    cairo_save(cr);
    cairo_set_dash(cr, dash, 2, 0);
    cairo_set_line_width(cr, 1);
    ::ui::SetSourceColor(cr, palette_.Text);
    const int top = CardsTop() - e - 1;
    // The half-pixel offset centres the thin line on whole pixels and keeps it sharp. The bottom
    // edge stops at the preferred height or the window's, whichever is smaller.
    cairo_rectangle(cr, 0.5, top + 0.5, width - 1, std::min(PreferredHeight(), height) - top - 1);
    cairo_stroke(cr);
    cairo_restore(cr);
  }
}

}  // namespace publish::ui
