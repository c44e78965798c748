// The settings table and its read and write rules.
#include "app/AppSettings.h"

#include <array>
#include <variant>

#include "document/DocumentLifecycle.h"
#include "platform/TextConvert.h"

namespace app {
namespace {

// Moves settings between the store and AppSettings by way of one constant table, so that reading
// and writing share a single description of each value. Every row joins a key, a rule and a
// pointer to member; the pointer's type picks the branch in ReadRow and WriteAppSetting, and the
// rule then refines it. The API key is the exception: it goes through the keyring when one answers
// and through the settings otherwise. The exit functions start from the store's own contents
// rather than the running AppSettings, write the kExitSettings subset back, and then either flush
// or test a copy.
enum class Rule {
  kString,         // replaces the member
  kNonEmpty,       // replaces the member only when not empty
  kModelName,      // replaces the member; empty becomes the built-in model
  kApiKey,         // kString, kept in the keyring when one answers
  kBool,           // non-zero is true
  kLength,         // the 32 bits as unsigned
  kBookKind,       // 0 or 1, anything else 0
  kQuoteStyle,     // 0 to 2 as unsigned, anything else 0
};

using Member = std::variant<std::u16string AppSettings::*, bool AppSettings::*, uint32_t AppSettings::*,
                            int32_t AppSettings::*>;

// storedDefault is what a missing integer value reads as, and it can differ from the member's
// initializer. AppSettings starts syncLiveWithEdit as false, but its row has 1 here, so a store
// without View/AutoSelectVariation reads as true.
struct Row {
  AppSetting setting;
  SettingKey key;
  Rule rule;
  int storedDefault;  // integer values only; strings default to the member's built-in value
  Member member;
};

// In the order start-up reads them.
constexpr std::array kRows = {
    Row{AppSetting::kBaseUrl, {u"OpenAI", u"BaseUrl"}, Rule::kString, 0, &AppSettings::baseUrl},
    Row{AppSetting::kApiKey, {u"OpenAI", u"ApiKey"}, Rule::kApiKey, 0, &AppSettings::apiKey},
    Row{AppSetting::kDefaultModel, {u"OpenAI", u"DefaultModel"}, Rule::kModelName, 0, &AppSettings::defaultModel},
    Row{AppSetting::kIncludeModel, {u"OpenAI", u"IncludeModel"}, Rule::kBool, 0, &AppSettings::includeModel},
    Row{AppSetting::kSyncLiveWithEdit, {u"View", u"AutoSelectVariation"}, Rule::kBool, 1,
        &AppSettings::syncLiveWithEdit},
    Row{AppSetting::kLeftPaneTextSelectMode, {u"View", u"LeftPaneTextSelectMode"}, Rule::kBool, 0,
        &AppSettings::leftPaneTextSelectMode},
    Row{AppSetting::kShowRightPaneLineNumbers, {u"View", u"ShowRightPaneLineNumbers"}, Rule::kBool, 0,
        &AppSettings::showRightPaneLineNumbers},
    Row{AppSetting::kShowWhitespace, {u"View", u"ShowWhitespace"}, Rule::kBool, 0, &AppSettings::showWhitespace},
    Row{AppSetting::kLiveScriptAnalysis, {u"Script", u"LiveAnalysis"}, Rule::kBool, 1,
        &AppSettings::liveScriptAnalysis},
    Row{AppSetting::kOrphanMaxLength, {document::kChunkingSection, document::kOrphanMaxLengthName}, Rule::kLength,
        200, &AppSettings::orphanMaxLength},
    Row{AppSetting::kMaxBlockLength, {document::kChunkingSection, document::kMaxBlockLengthName}, Rule::kLength,
        1200, &AppSettings::maxBlockLength},
    Row{AppSetting::kMaxHeadingLength, {document::kChunkingSection, document::kMaxHeadingLengthName}, Rule::kLength,
        200, &AppSettings::maxHeadingLength},
    Row{AppSetting::kDetectChapters, {document::kChunkingSection, document::kDetectChaptersName}, Rule::kBool, 1,
        &AppSettings::detectChapters},
    Row{AppSetting::kLegacyQuoteStyle, {document::kChunkingSection, document::kQuoteNormalizationName},
        Rule::kQuoteStyle, 1, &AppSettings::legacyQuoteStyle},
    Row{AppSetting::kDefaultBookKind, {u"View", u"DefaultParagraphStyle"}, Rule::kBookKind, 0,
        &AppSettings::defaultBookKind},
    Row{AppSetting::kJustifyText, {u"View", u"DefaultJustifyText"}, Rule::kBool, 1, &AppSettings::justifyText},
    Row{AppSetting::kReaderReflow, {u"View", u"ReaderReflow"}, Rule::kBool, 0, &AppSettings::readerReflow},
    Row{AppSetting::kShowPageDivision, {u"View", u"ShowPageDivision"}, Rule::kBool, 1,
        &AppSettings::showPageDivision},
    Row{AppSetting::kShowQuoteMarks, {u"View", u"ShowQuoteMarks"}, Rule::kBool, 1, &AppSettings::showQuoteMarks},
    Row{AppSetting::kOpenPdfAfterExport, {u"Publish", u"OpenPdfAfterExport"}, Rule::kBool, 1,
        &AppSettings::openPdfAfterExport},
    Row{AppSetting::kDictAff, {u"Spell", u"DictAff"}, Rule::kNonEmpty, 0, &AppSettings::dictAff},
    Row{AppSetting::kDictDic, {u"Spell", u"DictDic"}, Rule::kNonEmpty, 0, &AppSettings::dictDic},
};

// WriteExitSettings and MarkExitSettings both walk this list, so an entry added here is both
// written and marked for resaving.
constexpr std::array kExitSettings = {
    AppSetting::kDictAff,        AppSetting::kDictDic,         AppSetting::kBaseUrl,
    AppSetting::kApiKey,         AppSetting::kDefaultModel,    AppSetting::kIncludeModel,
    AppSetting::kLiveScriptAnalysis, AppSetting::kOrphanMaxLength, AppSetting::kMaxBlockLength,
    AppSetting::kMaxHeadingLength,   AppSetting::kDetectChapters,
};

// The reference points into the constant table, so it stays valid after the call. An enumerator
// without a row would silently get the base URL's row, so a new AppSetting needs its row in kRows.
const Row& RowOf(AppSetting setting) {
  for (const Row& row : kRows) {
    if (row.setting == setting) return row;
  }
  return kRows.front();  // every enumerator has a row; the table test holds that
}

// The null test comes first, so callers may pass no secret store at all, as MarkExitSettings does.
bool KeyringAnswers(ISecretStore* secrets) { return secrets != nullptr && secrets->IsAvailable(); }

// The key from the keyring, moving one still kept in the settings file into
// it. When the keyring cannot take it the key stays where it was.
std::u16string ReadApiKey(platform::ISettingsStore& settings, const SettingKey& key, ISecretStore* secrets) {
  // The settings file is looked at before the keyring, so a key found there wins over one the
  // keyring already holds.
  std::u16string stored = settings.GetString(key.section, key.name, u"");
  if (!KeyringAnswers(secrets)) return stored;
  if (!stored.empty()) {
    // The stored copy is emptied only after the keyring has accepted the key. In the other order a
    // refused Store would lose it.
    if (secrets->Store(kActiveApiKeyAccount, platform::Utf16ToUtf8(stored))) {
      settings.WriteString(key.section, key.name, u"");
    }
    return stored;
  }
  // No entry in the keyring reads as an empty key, the same as a key that was never set.
  const std::optional<std::string> kept = secrets->Lookup(kActiveApiKeyAccount);
  return kept ? platform::Utf8ToUtf16(*kept) : std::u16string();
}

void WriteApiKey(platform::ISettingsStore& settings, const SettingKey& key, const std::u16string& apiKey,
                 ISecretStore* secrets) {
  // An empty key removes the keyring entry instead of storing an empty secret. Once the keyring
  // has taken the change, the copy in the settings must be emptied too, or the next ReadApiKey
  // would find the old key there and move it back over the new one.
  if (KeyringAnswers(secrets)) {
    const bool kept = apiKey.empty() ? secrets->Remove(kActiveApiKeyAccount)
                                     : secrets->Store(kActiveApiKeyAccount, platform::Utf16ToUtf8(apiKey));
    if (kept) {
      settings.WriteString(key.section, key.name, u"");
      return;
    }
  }
  // Reached without a keyring, or when the keyring refused the change. A non-empty key written
  // here is found first by the next ReadApiKey, which tries the keyring again.
  settings.WriteString(key.section, key.name, apiKey);
}

void ReadRow(const Row& row, platform::ISettingsStore& settings, AppSettings& values, ISecretStore* secrets) {
  const SettingKey& key = row.key;
  // get_if gives a pointer to the row's pointer to member, so `values.**text` first fetches that
  // member pointer and then applies it to values.
  if (const auto* text = std::get_if<std::u16string AppSettings::*>(&row.member)) {
    std::u16string& member = values.**text;
    switch (row.rule) {
      case Rule::kApiKey: member = ReadApiKey(settings, key, secrets); break;
      case Rule::kNonEmpty: {
        // The member still holds its built-in value here, because ReadAppSettings starts from a
        // fresh AppSettings; it serves as the fallback for a missing key. A key that is present
        // but empty is dropped by the next test.
        std::u16string stored = settings.GetString(key.section, key.name, member);
        if (!stored.empty()) member = std::move(stored);
        break;
      }
      case Rule::kModelName:
        member = settings.GetString(key.section, key.name, member);
        // The line above has already overwritten the member, so the built-in name has to come from
        // a new AppSettings.
        if (member.empty()) member = AppSettings{}.defaultModel;
        break;
      default: member = settings.GetString(key.section, key.name, member); break;
    }
    return;
  }
  const int stored = settings.GetInt(key.section, key.name, row.storedDefault);
  if (const auto* flag = std::get_if<bool AppSettings::*>(&row.member)) {
    values.**flag = stored != 0;
  } else if (const auto* length = std::get_if<uint32_t AppSettings::*>(&row.member)) {
    // There is no clamping: a stored -1 becomes 4294967295.
    values.**length = static_cast<uint32_t>(stored);
  } else if (const auto* number = std::get_if<int32_t AppSettings::*>(&row.member)) {
    // The cast turns negative numbers into large ones, so one comparison rejects both ends: -1
    // becomes 4294967295 and reads as 0. A missing quote style reads as its stored default 1,
    // while an invalid one such as 7 reads as 0. An int32_t row with a rule other than kBookKind
    // gets the 0 to 2 test.
    const bool valid = row.rule == Rule::kBookKind ? (stored == 0 || stored == 1) : static_cast<uint32_t>(stored) <= 2;
    values.**number = valid ? stored : 0;
  }
}

// Marks the exit values for saving in their stored form (a flag as 0 or 1,
// an empty dictionary name as the default), each over whatever the file
// holds then.
void MarkExitSettings(platform::SettingsStore& store) {
  // Passing no secret store keeps the keyring out of this: the API key is read from the settings
  // and written back there as it was. That matters for KeepUnreadableExitSettings, whose copy of
  // the store would not shield the keyring from changes.
  WriteExitSettings(store, ReadAppSettings(store, nullptr), nullptr);
  for (AppSetting setting : kExitSettings) store.Resave(RowOf(setting).key.section, RowOf(setting).key.name);
}

}  // namespace

SettingKey KeyOf(AppSetting setting) { return RowOf(setting).key; }

// Can write as well as read, since ReadApiKey may empty the stored key. Members without a row,
// such as manualSplitMode, keep their initializers.
AppSettings ReadAppSettings(platform::ISettingsStore& settings, ISecretStore* secrets) {
  AppSettings values;
  for (const Row& row : kRows) ReadRow(row, settings, values, secrets);
  return values;
}

void WriteAppSetting(platform::ISettingsStore& settings, const AppSettings& values, AppSetting setting,
                     ISecretStore* secrets) {
  // Values go out unchecked, and the limits are applied when they are next read: a book kind of 5
  // is written as 5 and reads back as 0, and an empty model name is written empty and reads back
  // as the default.
  const Row& row = RowOf(setting);
  const SettingKey& key = row.key;
  if (const auto* text = std::get_if<std::u16string AppSettings::*>(&row.member)) {
    if (row.rule == Rule::kApiKey) {
      WriteApiKey(settings, key, values.**text, secrets);
    } else {
      settings.WriteString(key.section, key.name, values.**text);
    }
  } else if (const auto* flag = std::get_if<bool AppSettings::*>(&row.member)) {
    settings.WriteInt(key.section, key.name, values.**flag ? 1 : 0);
  } else if (const auto* length = std::get_if<uint32_t AppSettings::*>(&row.member)) {
    // The cast undoes the one in ReadRow, so 4294967295 is stored as -1 and comes back unchanged.
    settings.WriteInt(key.section, key.name, static_cast<int>(values.**length));
  } else if (const auto* number = std::get_if<int32_t AppSettings::*>(&row.member)) {
    settings.WriteInt(key.section, key.name, values.**number);
  }
}

void WriteExitSettings(platform::ISettingsStore& settings, const AppSettings& values, ISecretStore* secrets) {
  for (AppSetting setting : kExitSettings) WriteAppSetting(settings, values, setting, secrets);
}

// Takes no AppSettings: a value changed only in memory is not saved unless WriteAppSetting or
// WriteExitSettings has put it into the store first.
bool SaveExitSettings(platform::SettingsStore& store) {
  MarkExitSettings(store);
  return store.Flush();
}

bool KeepUnreadableExitSettings(const platform::SettingsStore& store) {
  // A copy marks the values as the exit will; nothing is written.
  platform::SettingsStore atExit = store;
  MarkExitSettings(atExit);
  return atExit.KeepIfWritingOverUnreadable();
}

// The number is returned as stored, 3 when missing; ShouldAutosave treats 0 and negative values as
// off.
int ReadAutosaveMinutes(const platform::ISettingsStore& settings) {
  return settings.GetInt(settingkeys::kAutosaveMinutes.section, settingkeys::kAutosaveMinutes.name,
                         settingkeys::kAutosaveMinutesDefault);
}

}  // namespace app
