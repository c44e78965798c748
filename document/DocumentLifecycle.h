// The document's files on disk: the program services that new, open, save and
// recovery ask for, the crash-safe save with its rotating numbered backups,
// and the texts these steps show (the autosave names are in AutosaveFiles.h).
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "document/AutosaveFiles.h"
#include "formats/ImportChunk.h"
#include "platform/AtomicFile.h"
#include "platform/SettingsStore.h"

class CBrindlecastDoc;

namespace document {

// Files/BackupCount: numbered backups kept beside a saved document; 0 or
// less keeps none. Counts above kMaxBackupCount are cut to it.
inline constexpr std::u16string_view kBackupCountSection = u"Files";
inline constexpr std::u16string_view kBackupCountName = u"BackupCount";
inline constexpr int kBackupCountDefault = 3;
inline constexpr int kMaxBackupCount = 99;
// FileDialogs/DocumentFolder: written with the folder of every saved file.
inline constexpr std::u16string_view kDocumentFolderSection = u"FileDialogs";
inline constexpr std::u16string_view kDocumentFolderName = u"DocumentFolder";

// The section Chunking: the importer's options, which the program keeps and
// a document copies when the program makes it (Text Processing Settings
// changes both), and the quote style given to a book read from a file that
// stores none.
inline constexpr std::u16string_view kChunkingSection = u"Chunking";
inline constexpr std::u16string_view kOrphanMaxLengthName = u"OrphanMaxLength";
inline constexpr std::u16string_view kMaxBlockLengthName = u"MaxBlockLength";
inline constexpr std::u16string_view kMaxHeadingLengthName = u"MaxHeadingLength";
inline constexpr std::u16string_view kDetectChaptersName = u"DetectChapters";
inline constexpr std::u16string_view kQuoteNormalizationName = u"QuoteNormalization";
// The importer's options as stored, over their defaults: the lengths as
// unsigned 32-bit numbers, the chapter switch on when not 0.
formats::ImportChunkingOptions ReadChunkingSettings(const platform::ISettingsStore& settings);
// Chunking/QuoteNormalization: 0 detect, 1 straight (the default), 2 US; a
// value above 2 (as unsigned) reads as 0.
int32_t ReadQuoteNormalization(const platform::ISettingsStore& settings);

inline constexpr std::u16string_view kDefaultPromptFlowFile = u"default_prompt_flow_settings.json";
inline constexpr std::u16string_view kRecoveredDocumentTitle = u"Recovered Document";

enum class MessageIcon { kInformation, kWarning, kError, kNone };

// The answer to a Yes/No question: Escape or the close button answer
// neither.
enum class QuestionAnswer { kYes, kNo, kDismissed };

// What a save does about a file that changed on disk since the document
// read or last wrote it (another window or program saved it).
enum class ChangedFileAnswer { kOverwrite, kSaveElsewhere, kCancel };

// What tells one state of a file on disk from another without reading it:
// a save that renames a new file into place changes the inode, a write in
// place the size or the modification time.
struct FileStamp {
  uint64_t device = 0;
  uint64_t inode = 0;
  int64_t size = 0;
  int64_t modifiedSeconds = 0;
  int64_t modifiedNanoseconds = 0;
  // The inode's change time: a rewrite in place whose modification time was
  // put back (rsync --inplace -t) still moves it, and nothing can set it.
  int64_t changedSeconds = 0;
  int64_t changedNanoseconds = 0;
  friend bool operator==(const FileStamp&, const FileStamp&) = default;
};
// The stamp of the file at `path`; nullopt when nothing is there or it
// cannot be looked at.
std::optional<FileStamp> StampOfFile(const std::filesystem::path& path);
// A digest of a file's bytes (CRC-32 and Adler-32 side by side), taken as
// they pass: tells a change of content from one of metadata alone (a chmod,
// a hard link a backup tool made), which moves only the change time.
class ContentDigest {
 public:
  void Add(std::span<const std::uint8_t> bytes);
  uint64_t Value() const { return uint64_t{crc_} << 32 | adler_; }

 private:
  uint32_t crc_ = 0;
  uint32_t adler_ = 1;
};
// The digest of the plain file at `path`, read in blocks; nullopt when it is
// not a plain file or cannot be read.
std::optional<uint64_t> DigestOfFile(const std::filesystem::path& path);

// What a document file is being read or written for.
enum class FileWork { kOpening, kSaving, kAutosaving };

// The progress of one read or write of a document file, told on the UI
// thread as the bytes pass: often, so each call must be cheap.
class FileProgress {
 public:
  virtual ~FileProgress() = default;
  // `done` of about `total` bytes (a save knows its total only roughly:
  // `done` may pass it). False stops the work: an open then leaves the
  // document as it was, a save or autosave every file as it was and the
  // document unsaved.
  virtual bool Report(uint64_t done, uint64_t total) = 0;
};

// Application settings that shape a new book.
struct NewBookDefaults {
  bool technical = false;  // View/DefaultParagraphStyle not 0
  bool justify = true;     // View/DefaultJustifyText
};

// The program around the document's file operations. Every call comes on the
// UI thread; tests answer them without a person.
class ILifecycleHost {
 public:
  virtual ~ILifecycleHost() = default;
  virtual platform::ISettingsStore& Settings() = 0;
  // Yes and No with a question icon.
  virtual QuestionAnswer AskYesNoQuestion(std::u16string_view text) = 0;
  // Yes (overwrite), No (save under another name) and Cancel with a warning
  // icon, Cancel the default. A host without the three buttons asks Yes or
  // No, and No cancels.
  virtual ChangedFileAnswer AskAboutChangedFile(std::u16string_view text) {
    return AskYesNoQuestion(text) == QuestionAnswer::kYes ? ChangedFileAnswer::kOverwrite : ChangedFileAnswer::kCancel;
  }
  virtual void ShowMessage(std::u16string_view text, MessageIcon icon) = 0;
  // The save-file dialog (".qfk" filter, overwrite prompt) starting in the
  // document folder, created first, with `suggestedName` filled in; nullopt
  // when cancelled.
  virtual std::optional<std::filesystem::path> ChooseSavePath(std::u16string_view suggestedName) = 0;
  virtual void BeginWaitCursor() = 0;
  virtual void EndWaitCursor() = 0;
  virtual NewBookDefaults GetNewBookDefaults() = 0;
  // Resets the program's prompt-flow settings and loads `fileName` from the
  // user's "settings" folder.
  virtual void ReloadPromptFlowSettings(std::u16string_view fileName) = 0;
  // The document took `path` by a save: the recent-file list and the window
  // title follow.
  virtual void OnPathSaved(const std::filesystem::path& path) = 0;
  // A status text shown at once and once more after pending messages.
  virtual void ShowPendingStatus(std::u16string_view text) = 0;
  // The progress of reading or writing the document file `path`, kept for
  // as long as the work runs; null shows none.
  virtual std::unique_ptr<FileProgress> StartFileProgress(FileWork work, const std::filesystem::path& path) {
    (void)work;
    (void)path;
    return nullptr;
  }
  // The Markdown export's save dialog (".md" filter, overwrite prompt). It
  // proposes `suggested` when that file's folder exists, else `defaultName`
  // (without extension) in the remembered import and export folder, and
  // remembers the chosen folder. nullopt when cancelled; a host without the
  // dialog answers so.
  virtual std::optional<std::filesystem::path> ChooseMarkdownExportPath(std::u16string_view defaultName,
                                                                        const std::filesystem::path& suggested) {
    (void)defaultName;
    (void)suggested;
    return std::nullopt;
  }
};

// Writes the bytes `produce` hands to its sink, in order, as the file
// `target` so that a crash or failure at any point leaves either the old
// file or the new one there, never a torn one:
//   1. the bytes go to a new hidden file beside `target` and are flushed;
//   2. the backups rotate by renames only (".bakN" kept aside, ".bakK" to
//      ".bakK+1", then ".bak1" becomes a link to, or copy of, the old file);
//   3. the new file is renamed over `target` and the folder flushed;
//   4. the old ".bakN" kept aside is removed.
// A rotation that fails is undone and the save goes on without backups. When
// step 1 or 3 fails, every rename is undone, so `target` and its backups are
// as they were, and std::system_error names the file and the step; an
// exception from `produce` comes through with nothing changed too.
// `backupCount` 0 or less makes no backups. The new file keeps the old one's
// permission bits (0644 for a new file, less the umask).
void SaveFileWithBackups(const std::filesystem::path& target, const platform::AtomicFileProducer& produce,
                         int backupCount, const platform::AtomicFileOps* ops = nullptr);
void SaveFileWithBackups(const std::filesystem::path& target, std::span<const std::uint8_t> bytes,
                         int backupCount, const platform::AtomicFileOps* ops = nullptr);

// Files/BackupCount as the save uses it: the default when missing, cut to
// 0..kMaxBackupCount.
int ReadBackupCount(const platform::ISettingsStore& settings);

// `path` followed by `suffix` (".autosave", ".bak1"), as one file name.
std::filesystem::path PathWithSuffix(const std::filesystem::path& path, std::string_view suffix);

// The name the save dialog suggests: the path name when there is one; for an
// untitled document with `replace`, its title cut before the first ':', '/'
// or '\', shortened to 256 UTF-16 units, followed by ".qfk"; else empty.
std::u16string SaveDialogName(const std::filesystem::path& pathName, std::u16string_view title, bool replace);

}  // namespace document
