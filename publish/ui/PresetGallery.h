// The strip of house-style presets in the Publish dialog: a card per preset
// with a thumbnail of a sample page and its name, the Prose and Technical
// buttons above, round arrows and a fade when more cards lie outside the
// view. It knows nothing of house styles: its owner gives it the entries,
// the selection and the thumbnails, and decides what a click means.
#pragma once

#include <cairo.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "model/HouseStyles.h"
#include "platform/ui/CairoWindow.h"
#include "typeset/preview/PageRaster.h"
#include "ui/Geometry.h"
#include "ui/Theme.h"

namespace ui {
class CThemedButtonCtrl;
}

namespace publish::ui {

// The caption under a preset's picture and what lies behind it: the theme's
// text on the gallery, grey for a damaged file, orange on the orange-tinted
// card of the Custom slot; each reads at ::ui::kBodyTextContrast.
::ui::TextColors PresetCaptionColors(const ::ui::ThemePalette& palette, bool custom, bool damaged);

class CPresetGalleryWnd : public platform::ui::CairoWindow {
 public:
  enum : int { kProseButton = 2101, kTechnicalButton = 2102 };

  CPresetGalleryWnd(wxWindow* parent, wxWindowID id, const ::ui::ThemePalette& palette);
  ~CPresetGalleryWnd() override;

  void SetEntries(std::vector<model::HousePresetEntry> builtIn, std::vector<model::HousePresetEntry> saved);
  void SetCustomEntry(std::optional<model::HousePresetEntry> entry) { customEntry_ = std::move(entry); }
  void RebuildEntries();
  // False (and the old thumbnail kept) when the image is malformed.
  bool SetThumbnail(const std::string& id, const typeset::PageImage& image);
  void RemoveThumbnail(const std::string& id);
  bool HasThumbnail(const std::string& id) const { return thumbnails_.contains(id); }
  void SetSelectedId(std::string id);
  const std::string& SelectedId() const { return selectedId_; }
  // Shows `family` (0 Prose, 1 Technical); the view returns to the first
  // card when the family changes.
  void SetFamily(int family);
  int Family() const { return family_; }
  void SetThumbnailAspect(double aspect);
  void ScrollTo(int first);
  void EnsureSelectedVisible();
  int SelectedVisibleIndex() const;
  int PreferredHeight() const;
  // Height of the name line under the cards, for the gallery's font.
  int CaptionHeight() const;
  int CardsPerView() const;
  int FirstCard() const { return firstCard_; }
  int ShownCount() const;
  // The card under a point, -1 on an arrow or nowhere.
  int CardAt(wxPoint point) const;
  // Clicks the card of `id` as a person would; false when it is not shown.
  bool ClickCard(const std::string& id);
  const std::vector<model::HousePresetEntry>& Entries() const { return entries_; }
  bool AcceptsFocus() const override { return true; }

  std::function<void(const std::string&)> onSelect;
  // Called after the family buttons changed the family.
  std::function<void()> onFamilyChanged;

 protected:
  void Draw(cairo_t* cr, int width, int height) override;

 private:
  struct Card {
    size_t entry = 0;
    ::ui::Rect card, thumbnail, picture;
  };
  void Relayout();
  void ColorFamilyButtons();
  int LastFirstCard() const;
  bool Shown(const model::HousePresetEntry& entry) const;
  bool ArrowHit(wxPoint point, bool right) const;
  void OnLeftDown(wxMouseEvent& event);
  void OnWheel(wxMouseEvent& event);

  std::vector<model::HousePresetEntry> entries_, builtIn_, saved_;
  std::optional<model::HousePresetEntry> customEntry_;
  std::vector<Card> layout_;
  std::map<std::string, cairo_surface_t*> thumbnails_;
  std::string selectedId_;
  int hoverCard_ = -1;
  int firstCard_ = 0;
  int wheelRemainder_ = 0;
  int family_ = 0;
  bool focused_ = false;
  double thumbnailAspect_ = 1.5;
  ::ui::ThemePalette palette_;
  ::ui::CThemedButtonCtrl* prose_ = nullptr;
  ::ui::CThemedButtonCtrl* technical_ = nullptr;
};

}  // namespace publish::ui
