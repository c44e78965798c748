// The program-wide settings: every value's section, name and default in one
// table, read once at start-up and written back at exit or by the command
// that changes it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "app/SecretStore.h"
#include "platform/SettingsStore.h"

namespace app {

struct SettingKey {
  std::u16string_view section;
  std::u16string_view name;
};

// Values read where they are used rather than held in AppSettings.
namespace settingkeys {
inline constexpr SettingKey kDocumentFolder{u"FileDialogs", u"DocumentFolder"};          // string, default ""
inline constexpr SettingKey kImportExportFolder{u"FileDialogs", u"ImportExportFolder"};  // string, default ""
inline constexpr SettingKey kFactoryVersion{u"Onboarding", u"FactoryVersion"};           // integer, default 0
inline constexpr SettingKey kAutosaveMinutes{u"Files", u"AutosaveMinutes"};              // minutes, 0 or less: off
inline constexpr int kAutosaveMinutesDefault = 3;
inline constexpr SettingKey kEditorDlgWidth{u"EditorDlg", u"Width"};    // pixels
inline constexpr SettingKey kEditorDlgHeight{u"EditorDlg", u"Height"};  // pixels
inline constexpr SettingKey kAddSummaryPointsPrefix{u"Tools", u"AddSummaryPointsPrefix"};  // string, never empty
inline constexpr std::u16string_view kAddSummaryPointsPrefixDefault = u"Chapter";
inline constexpr int kEditorDlgWidthDefault = 520;
inline constexpr int kEditorDlgHeightDefault = 420;
}  // namespace settingkeys

// The keyring account of the active connection's API key.
inline constexpr std::string_view kActiveApiKeyAccount = "OpenAI/ApiKey";

// The settings the application object holds, with their built-in defaults.
// The comment of each names its value in the settings store.
struct AppSettings {
  std::u16string baseUrl = u"http://127.0.0.1:1234";  // OpenAI/BaseUrl
  std::u16string apiKey;                              // OpenAI/ApiKey, or the keyring
  std::u16string defaultModel = u"unsloth/qwen3.5-4b";  // OpenAI/DefaultModel; never empty after reading
  bool includeModel = false;                          // OpenAI/IncludeModel
  bool syncLiveWithEdit = false;                      // View/AutoSelectVariation (stored default 1)
  bool rightPaneFirstCheck = true;                    // not stored: initial states of two
  bool rightPaneSecondCheck = false;                  //   check boxes of the right pane
  bool leftPaneTextSelectMode = false;                // View/LeftPaneTextSelectMode
  bool manualSplitMode = false;                       // not stored
  bool showRightPaneLineNumbers = false;              // View/ShowRightPaneLineNumbers
  bool showWhitespace = false;                        // View/ShowWhitespace
  bool liveScriptAnalysis = true;                     // Script/LiveAnalysis
  int32_t defaultBookKind = 0;                        // View/DefaultParagraphStyle: 0 prose, 1 technical
  bool justifyText = true;                            // View/DefaultJustifyText
  bool readerReflow = false;                          // View/ReaderReflow
  bool showPageDivision = true;                       // View/ShowPageDivision
  bool showQuoteMarks = true;                         // View/ShowQuoteMarks
  bool openPdfAfterExport = true;                     // Publish/OpenPdfAfterExport
  uint32_t orphanMaxLength = 200;                     // Chunking/OrphanMaxLength, UTF-16 units
  uint32_t maxBlockLength = 1200;                     // Chunking/MaxBlockLength, UTF-16 units
  uint32_t maxHeadingLength = 200;                    // Chunking/MaxHeadingLength, UTF-16 units
  bool detectChapters = true;                         // Chunking/DetectChapters
  int32_t legacyQuoteStyle = 1;                       // Chunking/QuoteNormalization: 0 detect, 1 straight, 2 US
  std::u16string dictAff = u"en_US.aff";              // Spell/DictAff; an empty stored name keeps the default
  std::u16string dictDic = u"en_US.dic";              // Spell/DictDic; likewise
};

// The stored values, one per AppSettings member that has one.
enum class AppSetting {
  kBaseUrl, kApiKey, kDefaultModel, kIncludeModel, kSyncLiveWithEdit, kLeftPaneTextSelectMode,
  kShowRightPaneLineNumbers, kShowWhitespace, kLiveScriptAnalysis, kOrphanMaxLength, kMaxBlockLength,
  kMaxHeadingLength, kDetectChapters, kLegacyQuoteStyle, kDefaultBookKind, kJustifyText, kReaderReflow,
  kShowPageDivision, kShowQuoteMarks, kOpenPdfAfterExport, kDictAff, kDictDic,
};

SettingKey KeyOf(AppSetting setting);

// Reads every value over the built-in defaults. A missing or unreadable value
// keeps its default; booleans are true when non-zero; lengths are the value
// as an unsigned 32-bit number; a book kind other than 0 or 1 and a quote
// style above 2 (as unsigned) read as 0; an empty model name reads as the
// default. With a keyring (`secrets` non-null and available) the API key
// comes from it, and a key still found in `settings` is moved into it (the
// stored value then becomes empty; the caller saves `settings`).
AppSettings ReadAppSettings(platform::ISettingsStore& settings, ISecretStore* secrets);

// Writes one value as it stands now: booleans as 0 or 1, lengths as their 32
// bits, strings unchanged. The API key goes into the keyring when one
// answers (the stored value is then emptied) and into `settings` otherwise.
void WriteAppSetting(platform::ISettingsStore& settings, const AppSettings& values, AppSetting setting,
                     ISecretStore* secrets);

// The values written at exit, in this order: Spell/DictAff, Spell/DictDic,
// the four OpenAI values, Script/LiveAnalysis, and the Chunking lengths and
// DetectChapters. Every other value is written only by the command that
// changes it, at once.
void WriteExitSettings(platform::ISettingsStore& settings, const AppSettings& values, ISecretStore* secrets);

// The program's end: writes the exit values as the store holds them, each
// over what the file holds by then even where the program did not change it,
// and saves. Every other line of the file stays as it is. False, with the
// store's LastError(), when the file could not be written.
bool SaveExitSettings(platform::SettingsStore& store);

// Start-up, before anything is written to the settings file: keeps the file
// beside itself, as it was read, when the exit would write over a value there
// that the program cannot read ("IncludeModel=yes", a length of "1200.5"), so
// that the user is told while the window is up; the exit then finds it kept.
// False when it could not be kept.
bool KeepUnreadableExitSettings(const platform::SettingsStore& store);

// Files/AutosaveMinutes, read at each autosave tick.
int ReadAutosaveMinutes(const platform::ISettingsStore& settings);

}  // namespace app
