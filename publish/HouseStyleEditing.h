// The house-style editing behind the Publish dialog's controls, without
// windows: the preset lists, choosing a preset, the Custom slot that follows
// every change, the twenty option rows (their items, selections, steps and
// value texts), Reset and the name offered by "Save as preset...".
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "model/HouseStyles.h"
#include "model/SavedHouseStyle.h"
#include "publish/ExportOptions.h"

namespace publish {

inline constexpr int kOptionCount = 20;
inline constexpr int kOptionDropCap = 13;
inline constexpr int kOptionLanguage = 19;
inline constexpr double kScalePresets[] = {0.8, 0.9, 1.0, 1.15, 1.3};

// Built-in styles offered for the format, Prose first, then Technical.
std::vector<model::HousePresetEntry> BuiltInPresetEntries(int format);
// One entry per saved style in list order; damaged ones as "damaged:<n>".
std::vector<model::HousePresetEntry> SavedPresetEntries(const std::vector<model::SavedHouseStyle>& saved);
// The built-in ids, then per saved style its id (empty when damaged).
std::vector<std::string> AllPresetIds(int format, const std::vector<model::SavedHouseStyle>& saved);

bool IsScaleOption(int option);
// Option 12's or 14's item values and 13's, for tests and the menus.
bool FirstLineHasDropCap(uint8_t firstLine);

// What a step or an item choice asks of the dialog.
enum class OptionOutcome { kNothing, kChanged, kAskLanguage };

class HouseStyleEditing {
 public:
  HouseStyleEditing(int format, ExportOptions options, std::vector<model::SavedHouseStyle> saved);

  int Format() const { return format_; }
  ExportOptions& Options() { return options_; }
  const ExportOptions& Options() const { return options_; }
  HouseStyle& Style() { return options_.houseStyle; }
  const HouseStyle& Style() const { return options_.houseStyle; }
  const std::vector<model::SavedHouseStyle>& Saved() const { return saved_; }
  void SetSaved(std::vector<model::SavedHouseStyle> saved);
  // Incremented whenever the Custom slot changes.
  int CustomGeneration() const { return customGeneration_; }

  // The edited style differs from its built-in or saved base (fonts count
  // except for EPUB).
  bool Modified() const;
  std::u16string StyleName() const;            // HouseStyleDisplayName
  std::u16string StyleLabel() const;           // "Custom" when modified, else the name
  std::u16string CustomiseTitle() const;       // "Customise: ..."
  std::string GallerySelectedId() const;       // "custom" when modified
  std::u16string SaveAsDefaultName() const;    // the name, plus " (mine)" when modified

  // False (nothing changed) for an unknown id, the empty id, or "custom"
  // with an empty slot.
  bool SelectPreset(std::string_view id);
  bool CanReset() const;
  bool Reset();
  // The Custom slot follows the edited style when it differs from its base;
  // true when the slot changed (the gallery then redraws the Custom card).
  bool FollowCustomSlot();
  // After a successful save under `name`: the style takes the saved id;
  // when it had been modified the Custom slot is emptied (true then).
  bool AfterSave(std::u16string_view name, bool wasModified);

  std::vector<std::u16string> OptionItems(int option) const;
  int OptionSelection(int option) const;
  OptionOutcome SetOptionSelection(int option, int index);
  OptionOutcome StepOption(int option, int delta);
  // "%d%%" for scales; the selected item's label, "Flourish", "None in
  // EPUB" or empty for menus.
  std::u16string OptionValueText(int option) const;
  bool MinusEnabled(int option) const;
  bool PlusEnabled(int option) const;
  // Option 13's controls are shown: the family allows drop caps and the
  // first line has one.
  bool DropCapOptionShown() const;
  std::u16string CurrentLanguage() const;

 private:
  double* ScaleField(int option);
  double ScaleValue(int option) const;

  int format_;
  ExportOptions options_;
  std::vector<model::SavedHouseStyle> saved_;
  std::vector<HouseStyle> savedStyles_;
  int customGeneration_ = 0;
};

// "Quotes: US — change in House Style > Quotes" and the findings line.
std::u16string QuoteSummaryText(uint8_t quoteStyle, int toFix, int toCheck);

// Which preset's thumbnail to make next: "custom" when there is a Custom
// preset, the built-in then saved presets of `family`, then those of the
// other family; the first without a thumbnail and not failed; empty when
// every one is done.
std::string NextThumbnailId(bool hasCustom, int family, const std::vector<model::HousePresetEntry>& builtIn,
                            const std::vector<model::HousePresetEntry>& saved,
                            const std::function<bool(const std::string&)>& hasThumbnail,
                            const std::function<bool(const std::string&)>& failed);

}  // namespace publish
