// House-style editing: presets, the Custom slot and the option rows.
#include "publish/HouseStyleEditing.h"

#include <algorithm>
#include <cmath>

#include "publish/SavedStyles.h"

namespace publish {

namespace {

using namespace model;

// Holds the state behind house-style editing: a copy of the export options, the saved styles, and
// a counter for the custom slot. A row is addressed by option number; OptionItems gives its
// choices, OptionSelection the current one, and SetOptionSelection writes a choice into the style,
// while scale rows go through ScaleField. StepOption serves both kinds. Whether the style is
// edited is worked out afresh from its base each time, and titles, labels and Reset depend on that
// answer. FollowCustomSlot copies an edited style into the custom slot, so it has to run before
// SelectPreset if the edits are to be kept.
struct MenuItem {
  const char16_t* label;
  uint8_t value;
};

// In this table and those for sinks, cases, numberings, scenes and heads, a row's position must
// equal its value: SetOptionSelection stores the index itself and OptionSelection returns the
// stored value as the index.
constexpr MenuItem kOpenings[] = {{u"Plain", kOpeningPlain},       {u"Classic", kOpeningClassic},
                                  {u"Classic, left", kOpeningClassicLeft}, {u"Numeral", kOpeningNumeral},
                                  {u"Inline", kOpeningInline},     {u"Right", kOpeningRight},
                                  {u"Framed", kOpeningFramed},     {u"Ruled", kOpeningRuled},
                                  {u"Display", kOpeningDisplay}};
constexpr MenuItem kSinks[] = {{u"None", 0}, {u"A sixth of the page", 1}, {u"A quarter of the page", 2},
                               {u"A third of the page", 3}, {u"Half the page", 4}};
constexpr MenuItem kCases[] = {{u"As typed", kCaseAsTyped}, {u"Small capitals", kCaseSmallCaps},
                               {u"Spaced capitals", kCaseAllCapsSpaced}};
constexpr MenuItem kNumberings[] = {{u"None", 0}, {u"3", 1}, {u"Chapter 3", 2}, {u"Chapter Three", 3}, {u"III", 4}};
// First-line and drop-cap rows are translated through their values, so here position and stored
// value may differ.
constexpr MenuItem kFirstLinesWithCaps[] = {{u"Plain", kParagraphNone},
                                            {u"Drop cap", kParagraphDropCap},
                                            {u"Lead-in (small capitals)", kParagraphLeadIn},
                                            {u"Short lead-in (3 words)", kParagraphShortLeadIn},
                                            {u"Drop cap and lead-in", kParagraphDropCapAndLeadIn},
                                            {u"Cap and short lead-in", kParagraphDropCapAndShortLeadIn}};
constexpr MenuItem kFirstLinesPlain[] = {{u"Plain", kParagraphNone},
                                         {u"Lead-in (small capitals)", kParagraphLeadIn},
                                         {u"Short lead-in (3 words)", kParagraphShortLeadIn}};
constexpr MenuItem kDropCaps[] = {{u"Plain", kDropCapPlain},       {u"Raised", kDropCapRaised},
                                  {u"Italic", kDropCapItalic},     {u"Flourish", kDropCapFlourish},
                                  {u"Inscriptional", kDropCapInscriptional}, {u"Ornamental", kDropCapOrnamental}};
constexpr MenuItem kEpubDropCaps[] = {{u"Ornamental", kDropCapOrnamental}};
constexpr MenuItem kScenes[] = {{u"Asterisks", 0}, {u"Blank line", 1}, {u"Dinkus", 2}, {u"Fleuron", 3},
                                {u"Short rule", 4}};
constexpr MenuItem kHeads[] = {{u"None", 0}, {u"Author", 1}, {u"Book title", 2}, {u"Chapter title", 3},
                               {u"Author \u2014 Title", 4}};
constexpr const char16_t* kLanguages[] = {u"en", u"en-GB", u"en-US", u"cs", u"de", u"es", u"fr", u"it", u"nl",
                                          u"pl", u"pt",  u"pt-BR", u"ru", u"sk", u"sv", u"ja", u"zh"};

// Scale options and unknown numbers give an empty span, which callers treat as a row without
// choices. The language row is built in OptionItems instead. The spans point at the constant
// tables and stay valid.
std::span<const MenuItem> MenuOf(int option, uint32_t family, int format) {
  switch (option) {
    case 1: return kOpenings;
    case 2: return kSinks;
    case 3: case 5: case 7: case 10: return kCases;
    case 9: return kNumberings;
    case 12: return FamilyAllowsDropCaps(family) ? std::span<const MenuItem>(kFirstLinesWithCaps)
                                                 : std::span<const MenuItem>(kFirstLinesPlain);
    case 13: return format == kExportEpub ? std::span<const MenuItem>(kEpubDropCaps) : std::span<const MenuItem>(kDropCaps);
    case 14: return kFirstLinesPlain;
    case 15: return kScenes;
    case 17: case 18: return kHeads;
    default: return {};
  }
}

int PositionOf(std::span<const MenuItem> items, int value) {
  for (size_t i = 0; i < items.size(); ++i) {
    if (items[i].value == value) return int(i);
  }
  return -1;
}

// Removes the drop cap and keeps the lead-in part, so that a value from the longer table can be
// found in kFirstLinesPlain.
uint8_t ReducedToPlain(uint8_t paragraph) {
  switch (paragraph) {
    case kParagraphDropCap: return kParagraphNone;
    case kParagraphDropCapAndLeadIn: return kParagraphLeadIn;
    case kParagraphDropCapAndShortLeadIn: return kParagraphShortLeadIn;
    default: return paragraph;
  }
}

std::u16string Decimal(long value) {
  std::u16string text;
  for (char c : std::to_string(value)) text += char16_t(c);
  return text;
}

// Rounding matters: 1.15 * 100 falls just below 115 in binary, and cutting it off would show 114%.
std::u16string Percent(double value) { return Decimal(std::lround(value * 100)) + u"%"; }

}  // namespace

bool FirstLineHasDropCap(uint8_t firstLine) {
  return firstLine == kParagraphDropCap || firstLine == kParagraphDropCapAndLeadIn ||
         firstLine == kParagraphDropCapAndShortLeadIn;
}

// These numbers must be the same ones ScaleField answers, because ScaleValue and StepOption use
// its pointer without a null test.
bool IsScaleOption(int option) {
  return option == 0 || option == 4 || option == 6 || option == 8 || option == 11 || option == 16;
}

std::vector<HousePresetEntry> BuiltInPresetEntries(int format) {
  std::vector<HousePresetEntry> entries;
  // Prose styles come before technical ones; within a family the order of BuiltInHouseStyles is
  // kept.
  for (uint32_t family : {kFamilyProse, kFamilyTechnical}) {
    for (const HouseStyle& style : BuiltInHouseStyles()) {
      if (style.family != family || !IsHouseStyleForFormat(style, format == kExportEpub)) continue;
      entries.push_back({style.id, HouseStyleNameFromId(style.id), int32_t(family), false, false});
    }
  }
  return entries;
}

std::vector<HousePresetEntry> SavedPresetEntries(const std::vector<SavedHouseStyle>& saved) {
  std::vector<HousePresetEntry> entries;
  int damaged = 0;
  for (const SavedHouseStyle& entry : saved) {
    if (entry.loaded) {
      entries.push_back({entry.style.id, entry.displayName, int32_t(entry.style.family), false, false});
    } else {
      // A style that did not load has no usable id, so it gets a numbered one that is unique in
      // the list: "damaged:0", then "damaged:1". It is listed under prose.
      entries.push_back({"damaged:" + std::to_string(damaged++), entry.displayName, kFamilyProse, true, false});
    }
  }
  return entries;
}

std::vector<std::string> AllPresetIds(int format, const std::vector<SavedHouseStyle>& saved) {
  std::vector<std::string> ids;
  for (const HousePresetEntry& entry : BuiltInPresetEntries(format)) ids.push_back(entry.id);
  // A damaged style leaves an empty string so that later ids keep their positions in the list.
  // SelectPreset refuses an empty id.
  for (const SavedHouseStyle& entry : saved) ids.push_back(entry.loaded ? entry.style.id : std::string());
  return ids;
}

HouseStyleEditing::HouseStyleEditing(int format, ExportOptions options, std::vector<SavedHouseStyle> saved)
    : format_(format), options_(std::move(options)) {
  SetSaved(std::move(saved));
}

void HouseStyleEditing::SetSaved(std::vector<SavedHouseStyle> saved) {
  saved_ = std::move(saved);
  // Reads saved_, not the parameter, which has just been moved from. The two lists must change
  // together: Modified compares against savedStyles_, while lookups by id use saved_.
  savedStyles_ = LoadedSavedStyles(saved_);
}

bool HouseStyleEditing::Modified() const { return Style().DiffersFromBase(savedStyles_, format_ != kExportEpub); }

std::u16string HouseStyleEditing::StyleName() const { return HouseStyleDisplayName(Style(), saved_); }

std::u16string HouseStyleEditing::StyleLabel() const { return Modified() ? u"Custom" : StyleName(); }

std::u16string HouseStyleEditing::CustomiseTitle() const {
  return u"Customise: " + (Modified() ? u"Custom (from " + StyleName() + u")" : StyleName());
}

// "custom" is the id that SelectPreset accepts for the custom slot and that NextThumbnailId tries
// first.
std::string HouseStyleEditing::GallerySelectedId() const { return Modified() ? "custom" : Style().id; }

std::u16string HouseStyleEditing::SaveAsDefaultName() const {
  return StyleName() + (Modified() ? u" (mine)" : u"");
}

// Replaces the current style whole. The custom slot is tried first, then saved styles, then
// built-in ones; on false the options are unchanged, for example when "custom" is asked for and
// the slot is empty.
bool HouseStyleEditing::SelectPreset(std::string_view id) {
  if (id == "custom") {
    if (!options_.customStyle) return false;
    options_.houseStyle = *options_.customStyle;
    return true;
  }
  if (id.empty()) return false;
  if (const SavedHouseStyle* saved = FindSavedHouseStyle(saved_, id)) {
    options_.houseStyle = saved->style;
    return true;
  }
  if (!IsBuiltInHouseStyle(id)) return false;
  options_.houseStyle = FindBuiltInHouseStyle(id);
  return true;
}

// The base must still exist: an edited style whose saved original is no longer in the list cannot
// be reset.
bool HouseStyleEditing::CanReset() const {
  return (IsBuiltInHouseStyle(Style().id) || FindSavedHouseStyle(saved_, Style().id)) && Modified();
}

bool HouseStyleEditing::Reset() {
  if (!CanReset()) return false;
  // A copy, since the style that owns the id is overwritten below.
  const std::string id = Style().id;
  if (const SavedHouseStyle* saved = FindSavedHouseStyle(saved_, id)) {
    options_.houseStyle = saved->style;
  } else {
    options_.houseStyle = FindBuiltInHouseStyle(id);
  }
  // Keeps the id that was looked up, whatever id the found style carries.
  options_.houseStyle.id = id;
  return true;
}

// Call after an edit. An unmodified style leaves the slot alone, so choosing a preset does not
// wipe the custom style. The counter goes up when the slot's content really changes, and not when
// an equal style is already there.
bool HouseStyleEditing::FollowCustomSlot() {
  if (!Modified()) return false;
  if (options_.customStyle && options_.customStyle->Equals(Style())) return false;
  options_.customStyle = Style();
  ++customGeneration_;
  return true;
}

// The new style is found by display name in saved_, so SetSaved must have received the fresh list
// first. `wasModified` has to be taken before the save, because once the id points to the saved
// style, Modified compares with that style instead. If no name matches, the id stays as it was.
bool HouseStyleEditing::AfterSave(std::u16string_view name, bool wasModified) {
  for (const SavedHouseStyle& entry : saved_) {
    if (entry.loaded && entry.displayName == name) {
      options_.houseStyle.id = entry.style.id;
      break;
    }
  }
  if (!wasModified) return false;
  // The slot is emptied after an edited style was saved; an unedited one returns above and leaves
  // the slot as it is.
  options_.customStyle.reset();
  ++customGeneration_;
  return true;
}

std::u16string HouseStyleEditing::CurrentLanguage() const {
  return options_.language.empty() ? u"en" : options_.language;
}

std::vector<std::u16string> HouseStyleEditing::OptionItems(int option) const {
  std::vector<std::u16string> items;
  if (option == kOptionLanguage) {
    const std::u16string current = CurrentLanguage();
    // A language outside the list is put first and moves the others down by one: with "fi" there
    // are 19 rows, "fi" at 0, "en" at 1 and "Other..." at 18. Row numbers therefore hold only
    // while the language stays the same.
    if (std::none_of(std::begin(kLanguages), std::end(kLanguages), [&](const char16_t* code) { return current == code; })) {
      items.push_back(current);
    }
    for (const char16_t* code : kLanguages) items.push_back(code);
    items.push_back(u"Other...");
    return items;
  }
  for (const MenuItem& item : MenuOf(option, Style().family, format_)) items.push_back(item.label);
  return items;
}

int HouseStyleEditing::OptionSelection(int option) const {
  const HouseStyle& s = Style();
  switch (option) {
    // An opening beyond the table has no row; OptionValueText shows it under a fixed name.
    case 1: return s.opening <= kOpeningDisplay ? s.opening : -1;
    case 2: return s.sink;
    case 3: return s.titleCase;
    case 5: return s.subtitleCase;
    case 7: return s.numberCase;
    case 9: return s.numbering;
    case 10: return s.headingCase;
    case 15: return s.sceneBreak;
    case 17: return s.verso;
    case 18: return s.recto;
    case 12: {
      // In a family without drop caps, a stored drop cap with lead-in is shown as "Lead-in (small
      // capitals)", row 1. A value found in no row falls back to row 0.
      const uint8_t value = FamilyAllowsDropCaps(s.family) ? s.firstLine : ReducedToPlain(s.firstLine);
      return std::max(0, PositionOf(MenuOf(12, s.family, format_), value));
    }
    case 13:
      // The EPUB menu has a single row, so other drop caps report no selection instead of posing
      // as ornamental.
      if (format_ == kExportEpub) return s.dropCap == kDropCapOrnamental ? 0 : -1;
      return std::max(0, PositionOf(kDropCaps, s.dropCap));
    case 14: return std::max(0, PositionOf(kFirstLinesPlain, ReducedToPlain(s.afterBreak)));
    case kOptionLanguage: {
      const std::vector<std::u16string> items = OptionItems(option);
      // The search stops before the last row, "Other...", which is a command and not a language.
      const auto found = std::find(items.begin(), items.end() - 1, CurrentLanguage());
      return found == items.end() - 1 ? 0 : int(found - items.begin());
    }
    default: return -1;
  }
}

// The index is checked against the same list the row shows, and that check is what keeps the table
// lookups below in bounds. Scale options have an empty list, so they always give kNothing here.
OptionOutcome HouseStyleEditing::SetOptionSelection(int option, int index) {
  HouseStyle& s = Style();
  const std::vector<std::u16string> items = OptionItems(option);
  if (index < 0 || index >= int(items.size())) return OptionOutcome::kNothing;
  const uint8_t value = uint8_t(index);
  switch (option) {
    case 1: s.opening = value; break;
    case 2: s.sink = value; break;
    case 3: s.titleCase = value; break;
    case 5: s.subtitleCase = value; break;
    case 7: s.numberCase = value; break;
    case 9: s.numbering = value; break;
    case 10: s.headingCase = value; break;
    case 15: s.sceneBreak = value; break;
    case 17: s.verso = index; break;
    case 18: s.recto = index; break;
    case 12:
      if (FamilyAllowsDropCaps(s.family)) {
        s.firstLine = kFirstLinesWithCaps[index].value;
      } else {
        // A family without drop caps keeps one the style already has.
        const uint8_t chosen = kFirstLinesPlain[index].value;
        // For example, with a drop cap and lead-in stored, choosing "Plain" stores
        // kParagraphDropCap: the row then reads "Plain", and the cap is there again if the family
        // changes to one that allows it.
        if (FirstLineHasDropCap(s.firstLine)) {
          s.firstLine = chosen == kParagraphNone ? kParagraphDropCap
                        : chosen == kParagraphLeadIn ? kParagraphDropCapAndLeadIn
                                                     : kParagraphDropCapAndShortLeadIn;
        } else {
          s.firstLine = chosen;
        }
      }
      break;
    case 13: s.dropCap = format_ == kExportEpub ? uint8_t(kDropCapOrnamental) : kDropCaps[index].value; break;
    case 14: s.afterBreak = index > 2 ? uint8_t(kParagraphNone) : kFirstLinesPlain[index].value; break;
    case kOptionLanguage:
      // Returns before storing anything; the caller has to ask for the language and set it.
      if (index == int(items.size()) - 1) return OptionOutcome::kAskLanguage;
      options_.language = items[index];
      break;
    default: return OptionOutcome::kNothing;
  }
  return OptionOutcome::kChanged;
}

// The pointer leads into the current style, so writing through it edits the style directly. Null
// for options that are not scales.
double* HouseStyleEditing::ScaleField(int option) {
  HouseStyle& s = Style();
  switch (option) {
    case 0: return &s.paragraphScale;
    case 4: return &s.titleScale;
    case 6: return &s.subtitleScale;
    case 8: return &s.numberScale;
    case 11: return &s.h2Scale;
    case 16: return &s.sceneScale;
    default: return nullptr;
  }
}

double HouseStyleEditing::ScaleValue(int option) const {
  // The cast lets the const method share ScaleField; nothing is written. `option` must be one that
  // IsScaleOption accepts.
  return *const_cast<HouseStyleEditing*>(this)->ScaleField(option);
}

bool HouseStyleEditing::DropCapOptionShown() const {
  return FamilyAllowsDropCaps(Style().family) && FirstLineHasDropCap(Style().firstLine);
}

// For scales just the sign of `delta` counts, and the value moves to the neighbouring preset. For
// menu rows `delta` is a number of rows.
OptionOutcome HouseStyleEditing::StepOption(int option, int delta) {
  if (IsScaleOption(option)) {
    double* field = ScaleField(option);
    const double v = *field;
    // NaN stands for "no preset in that direction", which is how the ends of the range answer
    // kNothing.
    double next = std::nan("");
    if (delta > 0) {
      for (double preset : kScalePresets) {
        // kScalePresets must be in ascending order: stepping up takes the first larger preset,
        // stepping down keeps the last smaller one. With presets 0.9 and 1.0, a value of 0.95 goes
        // up to 1.0 or down to 0.9. The tiny margin keeps a rounding difference from counting as a
        // step.
        if (preset > v + 0.000000001) {
          next = preset;
          break;
        }
      }
    } else {
      for (double preset : kScalePresets) {
        if (preset < v - 0.000000001) next = preset;
      }
    }
    if (std::isnan(next) || next == v) return OptionOutcome::kNothing;
    *field = next;
    // The h3 scale has no row of its own and follows h2.
    if (option == 11) Style().h3Scale = next;
    return OptionOutcome::kChanged;
  }
  // A hidden drop-cap row must not be changed by stepping.
  if (option == kOptionDropCap && !DropCapOptionShown()) return OptionOutcome::kNothing;
  const int n = int(OptionItems(option).size());
  if (n == 0) return OptionOutcome::kNothing;
  const int i = OptionSelection(option);
  int index = 0;
  if (option == kOptionLanguage) {
    index = std::max(i, 0) + delta;
    // Languages stop at both ends instead of wrapping. A step forward from the last code lands on
    // "Other..." and so returns kAskLanguage.
    if (index < 0 || index >= n) return OptionOutcome::kNothing;
  } else if (i >= 0) {
    // Wraps both ways; the added n is needed because % keeps the sign in C++. With 5 rows, a step
    // back from 0 gives -1, then 4.
    index = ((i + delta) % n + n) % n;
  } else {
    // With no current selection, a step forward starts at the first row and a step back at the
    // last.
    index = delta < 0 ? n - 1 : 0;
  }
  return SetOptionSelection(option, index);
}

std::u16string HouseStyleEditing::OptionValueText(int option) const {
  if (IsScaleOption(option)) return Percent(ScaleValue(option));
  const int selected = OptionSelection(option);
  const std::vector<std::u16string> items = OptionItems(option);
  if (selected >= 0 && selected < int(items.size())) return items[selected];
  // Reached when the selection is -1: an opening beyond the table, or in EPUB a drop cap other
  // than the ornamental one.
  if (option == 1) return u"Flourish";
  if (option == kOptionDropCap) return u"None in EPUB";
  return u"";
}

bool HouseStyleEditing::MinusEnabled(int option) const {
  // Menu rows keep both buttons enabled. For scales the limit sits just above 0.8, so a value that
  // misses 0.8 by a rounding error still counts as the lower end; PlusEnabled does the same at
  // 1.3.
  return !IsScaleOption(option) || ScaleValue(option) > 0.800000001;
}

bool HouseStyleEditing::PlusEnabled(int option) const {
  return !IsScaleOption(option) || ScaleValue(option) < 1.299999999;
}

std::u16string QuoteSummaryText(uint8_t quoteStyle, int toFix, int toCheck) {
  // Any style other than 1 or 2 reads as US.
  const std::u16string style = quoteStyle == 1 ? u"British" : quoteStyle == 2 ? u"Straight" : u"US";
  std::u16string text = u"Quotes: " + style + u" \u2014 change in House Style > Quotes";
  if (toFix + toCheck == 0) return text + u"\nNo quote problems";
  return text + u"\n" + Decimal(toFix) + u" to fix, " + Decimal(toCheck) + u" to check";
}

// Picks one id per call; an empty string means nothing is left to draw. The order is the custom
// style, then the current family's built-in and saved styles, then the other family's. The caller
// must make `hasThumbnail` or `failed` true for the returned id before calling again, or the same
// id comes back.
std::string NextThumbnailId(bool hasCustom, int family, const std::vector<HousePresetEntry>& builtIn,
                            const std::vector<HousePresetEntry>& saved,
                            const std::function<bool(const std::string&)>& hasThumbnail,
                            const std::function<bool(const std::string&)>& failed) {
  std::vector<std::string> candidates;
  if (hasCustom) candidates.push_back("custom");
  for (int pass = 0; pass < 2; ++pass) {
    // Relies on the two families being numbered 0 and 1.
    const int wanted = pass == 0 ? family : 1 - family;
    for (const HousePresetEntry& entry : builtIn) {
      if (entry.family == wanted) candidates.push_back(entry.id);
    }
    for (const HousePresetEntry& entry : saved) {
      if (!entry.damaged && entry.family == wanted) candidates.push_back(entry.id);
    }
  }
  for (const std::string& id : candidates) {
    // Skipping failed ids lets the rest of the list be reached instead of trying one bad style
    // again and again.
    if (!hasThumbnail(id) && !failed(id)) return id;
  }
  return {};
}

}  // namespace publish
