// The document's life on disk: new, open with autosave recovery, crash-safe
// save with rotating backups, autosave, close and start-up recovery.
#include "document/DocumentLifecycle.h"

#include <fcntl.h>
#include <libdeflate.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <system_error>
#include <utility>
#include <vector>

#include "document/BrindlecastDoc.h"
#include "exchange/DocumentId.h"
#include "model/HouseStyles.h"
#include "platform/Archive.h"
#include "platform/KeptFiles.h"
#include "platform/Log.h"
#include "platform/TextConvert.h"
#include "typeset/ExportMetadata.h"

namespace fs = std::filesystem;
using document::PathWithSuffix;

namespace {

// Documents hold their pictures, so they may be far larger than settings files.
constexpr size_t kMaxDocumentBytes = size_t{2} << 30;
constexpr size_t kMaxSuggestedNameUnits = 256;

constexpr std::u16string_view kRecoverAutosaveQuestion =
    u"An automatic backup of \"%s\" exists that is newer than the file.\nIt may contain unsaved changes from a "
    u"session that ended unexpectedly.\n\nRecover the automatic backup?\n\n(No opens the file as last saved and "
    u"deletes the automatic backup.)";
constexpr std::u16string_view kRecoverUntitledQuestion =
    u"Quillfern found an automatic backup of an unsaved document\nfrom a session that ended unexpectedly.\n\n"
    u"Recover it?\n\n(No deletes the automatic backup.)";
constexpr std::u16string_view kNewerVersionMessage =
    u"\"%s\" was saved by a newer version of Quillfern and cannot be opened by this one.\n\nUpdate Quillfern to "
    u"open it. The file has not been changed.";
constexpr std::u16string_view kNotADocumentMessage =
    u"\"%s\" is not a Quillfern document and cannot be opened.\n\nThe file has not been changed.";
constexpr std::u16string_view kNewerAnnotationsMessage =
    u"Some pictures in this document have annotations made by a newer version of Quillfern.\n\nThey are not shown "
    u"or editable here, but they are kept intact: saving writes them back unchanged. Editing a picture's "
    u"annotations will ask first, because that replaces them.";
constexpr std::u16string_view kChangedOnDiskQuestion =
    u"\"%s\" has changed on disk since this document was opened or last saved, perhaps by another Quillfern "
    u"window or another program.\n\nOverwrite it with this document?\n\nYes  -  overwrite the file; the changes "
    u"made to it elsewhere are lost\nNo  -  save this document under another name\nCancel  -  do not save";
constexpr std::u16string_view kChangedOnDiskRefusal =
    u"\"%s\" has changed on disk since this document was opened or last saved, so it was not overwritten. Save "
    u"the document under another name, or save it again to be asked.";
constexpr std::u16string_view kNameNotUtf8Message =
    u"\"%s\" cannot be opened: its path is not valid UTF-8. Rename the file or its folder and open it again.";
constexpr std::u16string_view kConvertedStatus =
    u"Converted from an older version of Quillfern: chapters, page breaks and scene breaks are now part of each "
    u"block; old labels that were notes stay as notes.";

std::u16string FormatWithName(std::u16string_view pattern, std::u16string_view name) {
  std::u16string text(pattern);
  const size_t at = text.find(u"%s");
  if (at != std::u16string::npos) text.replace(at, 2, name);
  return text;
}

std::u16string FileNameOf(const fs::path& path) { return platform::PathForDisplay(path.filename()); }

void RemoveQuietly(const fs::path& path) {
  if (path.empty()) return;
  std::error_code error;
  fs::remove(path, error);
}

[[noreturn]] void ThrowSaveError(const fs::path& target, const char* step, int error) {
  throw std::system_error(error, std::generic_category(),
                          "saving \"" + platform::PathForDisplayUtf8(target) + "\" failed while " + step);
}

// The name a backup rotation parks the oldest backup under until the save
// is done: one fixed name per document, so a killed save leaves at most one.
fs::path SetAsidePath(const fs::path& target) {
  std::string name = ".";
  name += target.filename().string();
  name += ".old";
  return target.parent_path() / name;
}

bool Exists(const fs::path& path) {
  struct stat info;
  return ::lstat(path.c_str(), &info) == 0;
}

// The new file beside the target (its one temporary name, locked while the
// save runs), written with what `produce` hands over; removed again unless
// it was moved into place.
class PendingFile {
 public:
  PendingFile(const fs::path& target, const platform::AtomicFileProducer& produce, const platform::AtomicFileOps& ops) {
    struct stat old;
    const bool keepMode = ::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode);
    if (const int error = file_.Open(target, 0644); error != 0) {
      ThrowSaveError(target, "creating the temporary file", error);
    }
    // On any failure the member's destructor removes the file.
    const int fd = file_.fd();
    if (keepMode && ::fchmod(fd, old.st_mode & 07777) != 0) {
      ThrowSaveError(target, "setting the file's permissions", errno);
    }
    platform::FlushBehind flushBehind(fd);
    produce([&](std::string_view piece) {
      if (const int error = platform::WriteAll(ops, fd, piece); error != 0) {
        ThrowSaveError(target, "writing the temporary file", error);
      }
      flushBehind.Written(piece.size());
    });
    const char* step = nullptr;
    if (const int error = file_.FlushAndClose(ops, step); error != 0) ThrowSaveError(target, step, error);
  }
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;
  const fs::path& Path() const { return file_.path(); }
  void Placed() { file_.MarkRenamed(); }

 private:
  platform::TemporaryFile file_;
};

// The renames of a backup rotation, so a failed save can put every file back.
class RenameJournal {
 public:
  explicit RenameJournal(const platform::AtomicFileOps& ops) : ops_(ops) {}
  bool Rename(const fs::path& from, const fs::path& to) {
    if (ops_.rename(from.c_str(), to.c_str()) != 0) return false;
    done_.emplace_back(from, to);
    return true;
  }
  void Created(const fs::path& path) { created_ = path; }
  // Puts every file back where it was, newest step first.
  void Undo() {
    if (!created_.empty()) ::unlink(created_.c_str());
    created_.clear();
    for (auto it = done_.rbegin(); it != done_.rend(); ++it) ::rename(it->second.c_str(), it->first.c_str());
    done_.clear();
  }

 private:
  const platform::AtomicFileOps& ops_;
  std::vector<std::pair<fs::path, fs::path>> done_;
  fs::path created_;
};

// Hands the bytes of the plain file at `path` to `take` a block at a time;
// false when it is not a plain file or cannot be read to its end.
bool ReadFileInBlocks(const fs::path& path, const std::function<void(std::span<const uint8_t>)>& take) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat info {};
  bool whole = false;
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
    std::vector<uint8_t> block(size_t{1} << 20);
    for (;;) {
      const ssize_t got = ::read(fd, block.data(), block.size());
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) {
        whole = got == 0;
        break;
      }
      take({block.data(), static_cast<size_t>(got)});
    }
  }
  ::close(fd);
  return whole;
}

// `target` as ".bak1": a hard link to the current file, or a flushed copy
// where the file system has no links.
bool LinkOrCopy(const fs::path& target, const fs::path& backup, RenameJournal& journal) {
  if (::link(target.c_str(), backup.c_str()) == 0) {
    journal.Created(backup);
    return true;
  }
  try {
    PendingFile copy(
        backup,
        [&](const platform::AtomicFileSink& write) {
          const auto piece = [&](std::span<const uint8_t> bytes) {
            write({reinterpret_cast<const char*>(bytes.data()), bytes.size()});
          };
          if (!ReadFileInBlocks(target, piece)) throw std::runtime_error("the file could not be read");
        },
        platform::SystemFileOps());
    if (::rename(copy.Path().c_str(), backup.c_str()) != 0) return false;
    copy.Placed();
    journal.Created(backup);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// Moves ".bakN" aside (into `setAside`), shifts the others up by one and
// makes ".bak1" from the current file.
bool RotateBackups(const fs::path& target, int count, RenameJournal& journal, fs::path& setAside) {
  const auto backup = [&](int k) { return PathWithSuffix(target, ".bak" + std::to_string(k)); };
  if (Exists(backup(count))) {
    setAside = SetAsidePath(target);
    if (!journal.Rename(backup(count), setAside)) return false;
  }
  for (int k = count - 1; k >= 1; --k) {
    if (Exists(backup(k)) && !journal.Rename(backup(k), backup(k + 1))) return false;
  }
  return LinkOrCopy(target, backup(1), journal);
}

void SyncFolder(const fs::path& target) {
  fs::path folder = target.parent_path();
  if (folder.empty()) folder = ".";
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

namespace document {

std::filesystem::path PathWithSuffix(const fs::path& path, std::string_view suffix) {
  fs::path result = path;
  result += suffix;
  return result;
}

int ReadBackupCount(const platform::ISettingsStore& settings) {
  const int count = settings.GetInt(kBackupCountSection, kBackupCountName, kBackupCountDefault);
  return std::clamp(count, 0, kMaxBackupCount);
}

formats::ImportChunkingOptions ReadChunkingSettings(const platform::ISettingsStore& settings) {
  formats::ImportChunkingOptions options;
  const auto length = [&](std::u16string_view name, uint64_t fallback) -> uint64_t {
    return static_cast<uint32_t>(settings.GetInt(kChunkingSection, name, static_cast<int>(fallback)));
  };
  options.orphanMaxLength = length(kOrphanMaxLengthName, options.orphanMaxLength);
  options.maxBlockLength = length(kMaxBlockLengthName, options.maxBlockLength);
  options.maxHeadingLength = length(kMaxHeadingLengthName, options.maxHeadingLength);
  options.detectChapters = settings.GetInt(kChunkingSection, kDetectChaptersName, 1) != 0;
  return options;
}

int32_t ReadQuoteNormalization(const platform::ISettingsStore& settings) {
  const int stored = settings.GetInt(kChunkingSection, kQuoteNormalizationName, 1);
  return static_cast<uint32_t>(stored) <= 2 ? stored : 0;
}

void SaveFileWithBackups(const fs::path& requested, const platform::AtomicFileProducer& produce, int backupCount,
                         const platform::AtomicFileOps* ops) {
  const platform::AtomicFileOps& calls = ops ? *ops : platform::SystemFileOps();
  // A document that is a symbolic link (often to a synced copy) is saved
  // where the link leads, with its backups beside it.
  const fs::path target = platform::ResolveWriteTarget(requested);
  PendingFile pending(target, produce, calls);
  RenameJournal journal(calls);
  // A set-aside file is only left by a save that was killed mid-rotation; it
  // holds the oldest backup, which that save was dropping anyway.
  ::unlink(SetAsidePath(target).c_str());
  fs::path setAside;
  if (backupCount > 0 && Exists(target) && !RotateBackups(target, backupCount, journal, setAside)) {
    journal.Undo();
    setAside.clear();
  }
  if (calls.rename(pending.Path().c_str(), target.c_str()) != 0) {
    const int error = errno;
    journal.Undo();
    ThrowSaveError(target, "moving the new file into place", error);
  }
  pending.Placed();
  SyncFolder(target);
  if (!setAside.empty()) ::unlink(setAside.c_str());
}

void SaveFileWithBackups(const fs::path& target, std::span<const uint8_t> bytes, int backupCount,
                         const platform::AtomicFileOps* ops) {
  SaveFileWithBackups(
      target,
      [&](const platform::AtomicFileSink& write) {
        write({reinterpret_cast<const char*>(bytes.data()), bytes.size()});
      },
      backupCount, ops);
}

std::u16string SaveDialogName(const fs::path& pathName, std::u16string_view title, bool replace) {
  if (!pathName.empty()) return pathName.u16string();
  if (!replace) return {};
  std::u16string name(title.substr(0, title.find_first_of(u":/\\")));
  if (name.size() > kMaxSuggestedNameUnits) {
    // Never leave half of a surrogate pair at the end.
    size_t cut = kMaxSuggestedNameUnits;
    if (name[cut - 1] >= 0xD800 && name[cut - 1] <= 0xDBFF) --cut;
    name.resize(cut);
  }
  return name + u".qfk";
}

}  // namespace document

using document::ILifecycleHost;
using document::MessageIcon;
using document::QuestionAnswer;

namespace {

// Runs the host's wait cursor around a scope.
class WaitCursor {
 public:
  explicit WaitCursor(ILifecycleHost& host) : host_(host) { host_.BeginWaitCursor(); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;
  ~WaitCursor() { host_.EndWaitCursor(); }

 private:
  ILifecycleHost& host_;
};

// Thrown from inside a read or write of the document's file when its
// progress asks it to stop.
struct FileWorkCancelled : std::runtime_error {
  FileWorkCancelled() : std::runtime_error("stopped by the user") {}
};

bool HasHeldBackAnnotations(const BookData& book) {
  return std::any_of(book.blocks.begin(), book.blocks.end(), [](const BookBlock& block) {
    return block.IsPicture() && block.picture.annotations && block.picture.annotations->IsHeldBackRaw();
  });
}

// Whether the file at `path` reads whole as a document; `why` says why not.
bool ReadsAsDocument(const fs::path& path, std::string* why = nullptr) {
  try {
    CBrindlecastDoc scratch;
    platform::Archive archive = platform::Archive::ForLoadingFile(path, kMaxDocumentBytes);
    scratch.Serialize(archive);
    return true;
  } catch (const std::exception& error) {
    if (why) *why = error.what();
    return false;
  }
}

// Of the backups left (newest first), the one a recovery question offers:
// the newest that reads as a document, else the newest, which the failed
// read then keeps. A single one is not read twice.
fs::path BackupToOffer(const std::vector<fs::path>& newestFirst) {
  if (newestFirst.size() > 1) {
    for (const fs::path& backup : newestFirst) {
      if (ReadsAsDocument(backup)) return backup;
    }
  }
  return newestFirst.front();
}

// Moves the last-write time of `backup` past that of `file`, so that the
// next open of the file still finds the backup newer and offers it. Two
// seconds: the coarsest time step of common file systems.
void KeepNewerThan(const fs::path& backup, const fs::path& file) {
  constexpr std::chrono::seconds kAhead{2};
  std::error_code error;
  const fs::file_time_type fileTime = fs::last_write_time(file, error);
  if (error) return;
  const fs::file_time_type backupTime = fs::last_write_time(backup, error);
  if (error || backupTime >= fileTime + kAhead) return;
  fs::last_write_time(backup, fileTime + kAhead, error);
  if (error) {
    platform::LogNotice("the automatic backup \"" + platform::PathForDisplayUtf8(backup) +
                        "\" could not be kept newer than its book: " + error.message());
  }
}

}  // namespace

namespace document {

std::optional<FileStamp> StampOfFile(const fs::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  return FileStamp{static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino),
                   static_cast<int64_t>(info.st_size), static_cast<int64_t>(info.st_mtim.tv_sec),
                   static_cast<int64_t>(info.st_mtim.tv_nsec), static_cast<int64_t>(info.st_ctim.tv_sec),
                   static_cast<int64_t>(info.st_ctim.tv_nsec)};
}

void ContentDigest::Add(std::span<const uint8_t> bytes) {
  crc_ = libdeflate_crc32(crc_, bytes.data(), bytes.size());
  adler_ = libdeflate_adler32(adler_, bytes.data(), bytes.size());
}

std::optional<uint64_t> DigestOfFile(const fs::path& path) {
  ContentDigest digest;
  if (!ReadFileInBlocks(path, [&](std::span<const uint8_t> bytes) { digest.Add(bytes); })) return std::nullopt;
  return digest.Value();
}

}  // namespace document

void CBrindlecastDoc::RememberDiskStamp() {
  diskStamp_ = pathName.empty() ? std::nullopt : document::StampOfFile(pathName);
  diskDigest_ = diskStamp_ ? document::DigestOfFile(pathName) : std::nullopt;
}

void CBrindlecastDoc::RememberWorkedFile() {
  if (!knownFile_ || knownFile_->path != pathName) {
    RememberDiskStamp();
    return;
  }
  diskStamp_ = knownFile_->stamp;
  diskDigest_ = knownFile_->digest;
}

// A file that is gone, or was never looked at, has nothing to lose. When
// only the change time moved, the bytes decide: a chmod or a new hard link
// changes nothing the save would lose.
bool CBrindlecastDoc::ChangedOnDisk() const {
  if (pathName.empty() || !diskStamp_) return false;
  const std::optional<document::FileStamp> now = document::StampOfFile(pathName);
  if (!now || *now == *diskStamp_) return false;
  document::FileStamp metadataOnly = *now;
  metadataOnly.changedSeconds = diskStamp_->changedSeconds;
  metadataOnly.changedNanoseconds = diskStamp_->changedNanoseconds;
  if (metadataOnly != *diskStamp_ || !diskDigest_) return true;
  return document::DigestOfFile(pathName) != diskDigest_;
}

void CBrindlecastDoc::SetLifecycleHost(ILifecycleHost* host) {
  lifecycleHost_ = host;
  if (!host) return;
  chunking = document::ReadChunkingSettings(host->Settings());
  legacyQuoteNormalization = document::ReadQuoteNormalization(host->Settings());
}

ILifecycleHost& CBrindlecastDoc::LifecycleHost() const {
  if (!lifecycleHost_) throw std::logic_error("The document's file operations need a lifecycle host.");
  return *lifecycleHost_;
}

void CBrindlecastDoc::DeleteContents() {
  ClearUndoHistory();
  DiscardEditBatches();
  lastPdfPageCount = 0;
  ignoredQuoteFindings.clear();
  primeFamilyTested_.clear();
  primeFamilyHasPrimes_ = true;
  book.blocks.clear();
  book.selectedBlockId = 0;
  book.promptFlowFile = document::kDefaultPromptFlowFile;
  ++contentGeneration;
  nextBlockId = 1;
  nextVersionId = 1;
  documentId = exchange::NewDocumentId();
  exportRecords.clear();
}

void CBrindlecastDoc::ResetForNewBook() {
  // Nothing of the previous book (metadata, chat, prompts, pictures) carries
  // over into a new one.
  book = BookData{};
  pictures.clear();
  pictureCache.clear();
  nextPictureId = 1;
  convertedOnLoad = false;
  pageLayoutReset = false;
  const document::NewBookDefaults defaults = LifecycleHost().GetNewBookDefaults();
  book.printStyle = model::FindBuiltInHouseStyle(defaults.technical ? "technical.standard" : "prose.classic");
  book.epubStyle = DeriveEpubHouseStyle(book.printStyle);
  book.printAltStyle.reset();
  book.epubAltStyle.reset();
  book.justify = defaults.justify;
  book.hyphenate = true;
  book.quoteStyle = typeset::IsBritishEnglishLocale() ? 1 : 0;
  book.apostropheWords.clear();
  book.pageLayout = PageLayout{};
  PageGeometry page;
  if (typeset::IsMetricLocale()) {
    constexpr double kMillimetres25 = 70.86614173228347;
    page = {595.2755905511812, 841.8897637795276, 1, kMillimetres25, kMillimetres25, kMillimetres25, kMillimetres25};
  } else {
    page = {612, 792, 1, 72, 72, 72, 72};
  }
  book.docxPage = page;
  book.docxPageNumbers = true;
  book.thesaurusDictionary.clear();
}

bool CBrindlecastDoc::OnNewDocument() {
  ILifecycleHost& host = LifecycleHost();
  const std::filesystem::path leaving = lastAutosaveTick != 0 ? UsualAutosavePath() : std::filesystem::path{};
  const std::filesystem::path leftBook = pathName.empty() ? pathName : PathWithSuffix(pathName, ".autosave");
  DeleteContents();
  SetPathName({});
  title = u"Untitled";
  RemoveAutosave(leaving);
  LeaveAutosave(leftBook);
  lastAutosaveTick = 0;
  ResetForNewBook();
  host.ReloadPromptFlowSettings(book.promptFlowFile);
  if (book.blocks.empty()) {
    book.blocks.push_back(NewTextBlock(u"", u""));
    book.selectedBlockId = book.blocks.back().id;
  }
  SetModifiedFlag(false);
  dirtySinceAutosave = false;
  UpdateAllViews(HintDocumentReloaded);
  return true;
}

bool CBrindlecastDoc::ReadDocumentFile(const std::filesystem::path& path) {
  const FileWorkScope work(*this);
  try {
    // Taken before the read: a change made while it runs then shows.
    const std::optional<document::FileStamp> stamp = document::StampOfFile(path);
    // Read as the records go, so that a damaged one stops the read where it
    // is instead of after the rest of a possibly huge file.
    platform::Archive archive = platform::Archive::ForLoadingFile(path, kMaxDocumentBytes);
    const uint64_t total = archive.BytesLeft();
    const std::unique_ptr<document::FileProgress> progress =
        LifecycleHost().StartFileProgress(document::FileWork::kOpening, path);
    document::ContentDigest digest;
    uint64_t done = 0;
    archive.SetReadObserver([&](std::span<const uint8_t> bytes) {
      digest.Add(bytes);
      done += bytes.size();
      if (progress && !progress->Report(done, total)) throw FileWorkCancelled();
    });
    // Replaces the content only when the whole record was read.
    Serialize(archive);
    knownFile_.reset();
    if (stamp && archive.BytesLeft() == 0) knownFile_ = KnownFile{path, *stamp, digest.Value()};
    return true;
  } catch (const FileWorkCancelled&) {
    fileWorkCancelled_ = true;
    readFailure_ = "its reading was stopped";
    return false;
  } catch (const std::exception& error) {
    readFailure_ = error.what();
    ReportSaveLoadException(path, error, false);
    return false;
  }
}

void CBrindlecastDoc::KeepUnreadAutosave(const std::filesystem::path& backup, const std::filesystem::path& usual,
                                         std::string_view why) {
  if (platform::KeepFileBeside(backup, platform::KeepReason::kUnreadable, "the automatic backup",
                               why.empty() ? std::string_view("it could not be opened") : why)) {
    ReleaseHeldAutosave(backup);
    // Its bytes are in the kept copy. The usual name is the document's own
    // to write again; a spare is not, and nothing else would remove it.
    if (backup != usual) RemoveQuietly(backup);
  } else {
    HoldAutosave(backup, usual);
  }
}

void CBrindlecastDoc::HoldAutosave(const std::filesystem::path& backup, const std::filesystem::path& usual) {
  heldAutosaves_.insert(backup);
  // A spare left behind needs nothing more: spares are taken only where no
  // file is. The document's own name needs a spare for its autosaves.
  if (backup != usual) return;
  auto spare = spareAutosaves_.find(usual);
  if (spare == spareAutosaves_.end()) {
    int error = 0;
    std::optional<document::SpareAutosave> taken = document::TakeFreeSpareAutosave(usual, error);
    if (!taken) {
      const std::string why = error != 0 ? std::strerror(error) : "every spare name is taken";
      platform::LogNotice("no spare name beside \"" + platform::PathForDisplayUtf8(usual) + "\" can be used (" + why +
                          "): the document has no automatic backup");
      // Over a book, the untitled document's name fails when a new untitled
      // document first autosaves.
      if (IsUntitledNameOverABook(usual)) return;
      platform::QueueFileNotice(error != 0
                                    ? u"New backups cannot be written beside it (" + platform::Utf8ToUtf16(why) + u")."
                                    : u"No name beside it is free for new backups.");
      return;
    }
    spare = spareAutosaves_.emplace(usual, std::move(*taken)).first;
  }
  AnnounceSpare(usual, spare->second);
}

bool CBrindlecastDoc::IsUntitledNameOverABook(const std::filesystem::path& usual) const {
  return !pathName.empty() && usual == document::GetUntitledAutosavePath();
}

void CBrindlecastDoc::AnnounceSpare(const std::filesystem::path& usual, document::SpareAutosave& spare) {
  // The untitled backup held at start while a book is open: its spare is
  // named once a new untitled document writes to it, not over the book.
  if (IsUntitledNameOverABook(usual)) return;
  spare.announced = true;
  platform::LogNotice("automatic backups go to \"" + platform::PathForDisplayUtf8(spare.path) + "\" while \"" +
                      platform::PathForDisplayUtf8(usual) + "\" is held");
  platform::QueueFileNotice(u"New backups go to \"" + FileNameOf(spare.path) + u"\".");
}

void CBrindlecastDoc::ReleaseHeldAutosave(const std::filesystem::path& backup) { heldAutosaves_.erase(backup); }

void CBrindlecastDoc::RemoveAutosave(const std::filesystem::path& usual) const {
  if (const auto spare = spareAutosaves_.find(usual); spare != spareAutosaves_.end()) RemoveQuietly(spare->second.path);
  if (!heldAutosaves_.contains(usual)) RemoveQuietly(usual);
}

void CBrindlecastDoc::LeaveAutosave(const std::filesystem::path& usual) {
  // What lies under the name is decided again when the book opens again.
  heldAutosaves_.erase(usual);
  for (int number = 1; number <= document::kSpareAutosaveNames; ++number) {
    heldAutosaves_.erase(document::SpareAutosaveName(usual, number));
  }
  spareAutosaves_.erase(usual);
}

void CBrindlecastDoc::KeepHeldAutosaveThroughSave(const std::filesystem::path& usual,
                                                  const std::filesystem::path& saved) {
  if (!heldAutosaves_.contains(usual)) return;
  if (usual == PathWithSuffix(saved, ".autosave")) KeepNewerThan(usual, saved);
  // The save emptied the spare: it is named again once it holds a backup.
  if (const auto spare = spareAutosaves_.find(usual); spare != spareAutosaves_.end()) spare->second.announced = false;
  platform::QueueFileNotice(u"\"" + FileNameOf(saved) + u"\" is saved; the automatic backup \"" + FileNameOf(usual) +
                            u"\" is still kept as it was.");
}

bool CBrindlecastDoc::OfferBackupBeside(const std::filesystem::path& path, const std::filesystem::path& autosave,
                                        bool& restored) {
  ILifecycleHost& host = LifecycleHost();
  std::error_code fileError;
  const auto fileTime = std::filesystem::last_write_time(path, fileError);
  std::vector<std::filesystem::path> newer;
  for (const document::LeftAutosave& left : document::FindLeftAutosaves(autosave)) {
    if (left.time && (fileError || fileTime < *left.time)) {
      newer.push_back(left.path);
      continue;
    }
    // An older backup is the file's past, unless it cannot be read: then
    // nothing says so, and it is kept.
    std::string why;
    if (ReadsAsDocument(left.path, &why)) {
      ReleaseHeldAutosave(left.path);
      RemoveQuietly(left.path);
    } else {
      KeepUnreadAutosave(left.path, autosave, why);
    }
  }
  if (newer.empty()) return true;
  const std::filesystem::path offered = BackupToOffer(newer);
  switch (host.AskYesNoQuestion(FormatWithName(kRecoverAutosaveQuestion, FileNameOf(path)))) {
    case QuestionAnswer::kYes:
      // A backup that fails to read falls back to the file as saved, kept
      // first: this document's autosaves and its close would replace it.
      // One whose reading the user stopped stops the open.
      restored = ReadDocumentFile(offered);
      if (!restored && fileWorkCancelled_) return false;
      if (!restored) {
        KeepUnreadAutosave(offered, autosave, readFailure_);
        break;
      }
      ReleaseHeldAutosave(offered);
      // A spare the book came back from is the document's own backup now,
      // removed with its autosave.
      if (offered != autosave) {
        if (std::optional<document::SpareAutosave> spare = document::TakeSpareAutosave(offered)) {
          spareAutosaves_.insert_or_assign(autosave, std::move(*spare));
        }
      }
      break;
    case QuestionAnswer::kNo:
      ReleaseHeldAutosave(offered);
      RemoveQuietly(offered);
      break;
    case QuestionAnswer::kDismissed:
      platform::LogNotice("the automatic backup \"" + platform::PathForDisplayUtf8(offered) +
                          "\" is kept: the question about it was dismissed");
      platform::QueueFileNotice(u"The automatic backup \"" + FileNameOf(offered) +
                                u"\" is kept and offered again the next time \"" + FileNameOf(path) + u"\" opens.");
      HoldAutosave(offered, autosave);
      break;
  }
  HoldOtherBackups(newer, offered, autosave);
  return true;
}

void CBrindlecastDoc::HoldOtherBackups(const std::vector<std::filesystem::path>& left,
                                       const std::filesystem::path& offered, const std::filesystem::path& usual) {
  for (const std::filesystem::path& other : left) {
    if (other == offered) continue;
    platform::LogNotice("the automatic backup \"" + platform::PathForDisplayUtf8(other) +
                        "\" is kept to be offered later");
    HoldAutosave(other, usual);
  }
}

bool CBrindlecastDoc::OnOpenDocument(const std::filesystem::path& path) {
  ILifecycleHost& host = LifecycleHost();
  readFailure_.clear();
  // The document's title, its messages and its later saves all need the name
  // as text, so a name that is not UTF-8 is refused before anything changes.
  if (!platform::IsValidUtf8(path.native())) {
    const std::u16string text = FormatWithName(kNameNotUtf8Message, platform::PathForDisplay(path));
    const std::runtime_error refused(platform::Utf16ToUtf8(text));
    ReportSaveLoadException(path, refused, false);
    return false;
  }
  std::filesystem::path leaving;
  if (lastAutosaveTick != 0 && path != pathName) leaving = UsualAutosavePath();

  const std::filesystem::path autosave = PathWithSuffix(path, ".autosave");
  bool restored = false;
  if (!OfferBackupBeside(path, autosave, restored)) return false;
  if (!restored && !ReadDocumentFile(path)) {
    if (path != pathName) LeaveAutosave(autosave);
    return false;
  }

  RemoveAutosave(leaving);
  if (!pathName.empty() && path != pathName) LeaveAutosave(PathWithSuffix(pathName, ".autosave"));
  lastAutosaveTick = 0;
  dirtySinceAutosave = false;
  host.ReloadPromptFlowSettings(book.promptFlowFile.empty() ? document::kDefaultPromptFlowFile
                                                            : std::u16string_view(book.promptFlowFile));
  SetPathName(path);
  // A restored document keeps the file's path, so Save writes the file.
  SetModifiedFlag(restored);
  if (HasHeldBackAnnotations(book)) host.ShowMessage(kNewerAnnotationsMessage, MessageIcon::kInformation);
  UpdateAllViews(HintDocumentReloaded);
  if (convertedOnLoad) host.ShowPendingStatus(kConvertedStatus);
  return true;
}

uint64_t CBrindlecastDoc::ApproximateFileBytes() const {
  // Pictures are stored as they are; text as UTF-16, each string and record
  // with a few bytes around it.
  uint64_t bytes = 4096;
  for (const auto& [id, asset] : pictures) bytes += asset.bytes.size() + 16;
  for (const BookBlock& block : book.blocks) {
    bytes += 64 + 2 * block.note.size() + 36 * block.picture.editSteps.size();
    if (block.picture.annotations) bytes += block.picture.annotations->rawBytes.size();
    for (const BlockVersion& version : block.versions) bytes += 24 + 2 * version.text.size();
  }
  for (const KeyedText& message : book.chatMessages) bytes += 16 + 2 * message.text.size();
  return bytes;
}

void CBrindlecastDoc::StoreTo(document::FileWork work, const std::filesystem::path& path,
                              const platform::AtomicFileSink& write, document::ContentDigest* digest) {
  const std::unique_ptr<document::FileProgress> progress =
      lifecycleHost_ ? lifecycleHost_->StartFileProgress(work, path) : nullptr;
  const uint64_t total = ApproximateFileBytes();
  uint64_t done = 0;
  platform::Archive archive = platform::Archive::ForStoringTo([&](std::span<const uint8_t> bytes) {
    // A picture goes a piece at a time, each digested while the processor's
    // cache still holds it from writing.
    constexpr size_t kPieceBytes = 256 * 1024;
    for (size_t at = 0; at < bytes.size(); at += kPieceBytes) {
      const std::span<const uint8_t> piece = bytes.subspan(at, std::min(kPieceBytes, bytes.size() - at));
      write({reinterpret_cast<const char*>(piece.data()), piece.size()});
      if (digest) digest->Add(piece);
      done += piece.size();
      if (progress && !progress->Report(done, total)) throw FileWorkCancelled();
    }
  });
  Serialize(archive);
  archive.Flush();
}

bool CBrindlecastDoc::OnSaveDocument(const std::filesystem::path& path) {
  ILifecycleHost& host = LifecycleHost();
  const FileWorkScope work(*this);
  const bool ownFile = !pathName.empty() && path == pathName;
  document::ContentDigest digest;
  try {
    if (ownFile && ChangedOnDisk()) {
      throw std::runtime_error(platform::Utf16ToUtf8(FormatWithName(kChangedOnDiskRefusal, FileNameOf(path))));
    }
    // Written as it is stored, so that the file's bytes are never held whole.
    document::SaveFileWithBackups(
        path,
        [&](const platform::AtomicFileSink& write) { StoreTo(document::FileWork::kSaving, path, write, &digest); },
        document::ReadBackupCount(host.Settings()), fileOps);
  } catch (const FileWorkCancelled&) {
    fileWorkCancelled_ = true;
    return false;
  } catch (const std::exception& error) {
    ReportSaveLoadException(path, error, true);
    return false;
  }
  knownFile_.reset();
  if (const auto stamp = document::StampOfFile(path)) knownFile_ = KnownFile{path, *stamp, digest.Value()};
  if (ownFile) RememberWorkedFile();
  const std::filesystem::path own = PathWithSuffix(path, ".autosave");
  RemoveAutosave(own);
  KeepHeldAutosaveThroughSave(own, path);
  if (pathName.empty()) {
    const std::filesystem::path untitled = document::GetUntitledAutosavePath();
    RemoveAutosave(untitled);
    KeepHeldAutosaveThroughSave(untitled, path);
  }
  SetModifiedFlag(false);
  dirtySinceAutosave = false;
  return true;
}

void CBrindlecastDoc::OnCloseDocument() {
  RemoveAutosave(UsualAutosavePath());
  if (!pathName.empty()) LeaveAutosave(PathWithSuffix(pathName, ".autosave"));
}

bool CBrindlecastDoc::DoSave(const std::filesystem::path& path, bool replace) {
  ILifecycleHost& host = LifecycleHost();
  std::filesystem::path target = path;
  // Save As: the file dialog itself asks before an existing file is replaced,
  // the document's own included.
  const auto choosePath = [&] {
    std::optional<std::filesystem::path> chosen =
        host.ChooseSavePath(document::SaveDialogName(pathName, title, replace));
    if (!chosen || chosen->empty()) return false;
    target = std::move(*chosen);
    if (target == pathName) RememberDiskStamp();
    return true;
  };
  if (target.empty()) {
    if (!choosePath()) return false;
  } else if (target == pathName && ChangedOnDisk()) {
    switch (host.AskAboutChangedFile(FormatWithName(kChangedOnDiskQuestion, FileNameOf(target)))) {
      case document::ChangedFileAnswer::kOverwrite:
        RememberDiskStamp();  // what is there now is what the user chose to replace
        break;
      case document::ChangedFileAnswer::kSaveElsewhere:
        if (!choosePath()) return false;
        break;
      case document::ChangedFileAnswer::kCancel: return false;
    }
  }
  const bool wasModified = IsModified();
  const bool wasDirty = dirtySinceAutosave;
  bool saved;
  {
    WaitCursor wait(host);
    saved = OnSaveDocument(target);
  }
  // A failed save leaves whatever was at the target as it was, so there is
  // nothing to delete.
  if (!saved) return false;
  if (!replace) {
    // A copy saved elsewhere leaves the document's own file out of date.
    SetModifiedFlag(wasModified);
    dirtySinceAutosave = wasDirty;
  }
  const std::filesystem::path folder = target.parent_path();
  if (!folder.empty()) {
    host.Settings().WriteString(document::kDocumentFolderSection, document::kDocumentFolderName, folder.u16string());
  }
  if (replace) {
    // The autosave of the name the document leaves is its own, and what it
    // held is now in the new file: left behind, reopening the old file
    // would offer it as that file's unsaved changes.
    if (!pathName.empty() && target != pathName) {
      RemoveAutosave(PathWithSuffix(pathName, ".autosave"));
      LeaveAutosave(PathWithSuffix(pathName, ".autosave"));
    }
    SetPathName(target);
    host.OnPathSaved(target);
  }
  return true;
}

void CBrindlecastDoc::SetPathName(const std::filesystem::path& path) {
  pathName = path;
  RememberWorkedFile();
  if (!path.empty()) title = FileNameOf(path);
}

void CBrindlecastDoc::ReportSaveLoadException(const std::filesystem::path& path, const std::exception& error,
                                              bool saving) {
  ILifecycleHost& host = LifecycleHost();
  using Cause = platform::ArchiveException::Cause;
  const auto* archiveError = dynamic_cast<const platform::ArchiveException*>(&error);
  const Cause cause = !saving && archiveError ? archiveError->cause() : Cause::kGeneric;
  if (cause == Cause::kNewerVersion) {
    host.ShowMessage(FormatNewerVersionMessage(path), MessageIcon::kWarning);
    return;
  }
  if (cause == Cause::kForeignData) {
    host.ShowMessage(FormatWithName(kNotADocumentMessage, FileNameOf(path)), MessageIcon::kWarning);
    return;
  }
  std::u16string text = saving ? u"Failed to save document." : u"Failed to open document.";
  text += u"\n\n";
  text += platform::Utf8ToUtf16(error.what());
  host.ShowMessage(text, MessageIcon::kError);
}

std::filesystem::path CBrindlecastDoc::UsualAutosavePath() const {
  return pathName.empty() ? document::GetUntitledAutosavePath() : PathWithSuffix(pathName, ".autosave");
}

std::filesystem::path CBrindlecastDoc::GetAutosavePath() const {
  const std::filesystem::path usual = UsualAutosavePath();
  const auto spare = spareAutosaves_.find(usual);
  return spare != spareAutosaves_.end() && heldAutosaves_.contains(usual) ? spare->second.path : usual;
}

bool CBrindlecastDoc::WriteAutosave(const std::filesystem::path& target) {
  // Never while the document's file is read or written: a timer may come
  // while that work lets its progress window take input.
  if (fileWorkRunning_) return false;
  if (target.empty()) {
    TellAutosaveFailure(u"No automatic backup could be written: the autosave folder cannot be used.",
                        "no automatic backup could be written: the autosave folder cannot be used");
    return false;
  }
  if (heldAutosaves_.contains(target)) {
    TellAutosaveFailure(u"No automatic backup could be written: \"" + FileNameOf(target) +
                            u"\" is kept as it was, and no name beside it can be used.",
                        "no automatic backup could be written: \"" + platform::PathForDisplayUtf8(target) +
                            "\" is held and no spare name beside it can be used");
    return false;
  }
  const FileWorkScope work(*this);
  try {
    // Unsaved text is the user's alone, whatever the document's permissions
    // or whatever sits at the autosave's name (a link is replaced, not
    // followed).
    platform::AtomicWriteOptions options = platform::kPrivateFileOptions;
    options.ops = fileOps;
    platform::WriteFileAtomically(
        target,
        [&](const platform::AtomicFileSink& write) { StoreTo(document::FileWork::kAutosaving, target, write, nullptr); },
        options);
  } catch (const FileWorkCancelled&) {
    fileWorkCancelled_ = true;
    return false;
  } catch (const std::exception& error) {
    const auto* systemError = dynamic_cast<const std::system_error*>(&error);
    const std::string reason = systemError ? systemError->code().message() : std::string(error.what());
    TellAutosaveFailure(u"The automatic backup could not be written to \"" + FileNameOf(target) + u"\" (" +
                            platform::Utf8ToUtf16(reason) + u").",
                        "the automatic backup \"" + platform::PathForDisplayUtf8(target) +
                            "\" could not be written: " + error.what());
    return false;
  }
  autosaveFailure_.clear();
  for (auto& [usual, spare] : spareAutosaves_) {
    if (spare.path == target && !spare.announced) AnnounceSpare(usual, spare);
  }
  return true;
}

void CBrindlecastDoc::TellAutosaveFailure(std::u16string sentence, std::string_view logLine) {
  // Said once, not at every tick, until an autosave is written again.
  if (sentence == autosaveFailure_) return;
  autosaveFailure_ = sentence;
  platform::LogNotice(logLine);
  platform::QueueFileNotice(std::move(sentence));
}

std::u16string CBrindlecastDoc::FormatNewerVersionMessage(const std::filesystem::path& path) {
  return FormatWithName(kNewerVersionMessage, FileNameOf(path));
}

bool CBrindlecastDoc::RecoverUntitledAutosave() {
  ILifecycleHost& host = LifecycleHost();
  const std::filesystem::path usual = document::GetUntitledAutosavePath();
  if (usual.empty()) return false;
  std::vector<std::filesystem::path> left;
  for (const document::LeftAutosave& backup : document::FindLeftAutosaves(usual)) left.push_back(backup.path);
  if (left.empty()) return false;
  const std::filesystem::path offered = BackupToOffer(left);
  switch (host.AskYesNoQuestion(kRecoverUntitledQuestion)) {
    case QuestionAnswer::kYes: break;
    case QuestionAnswer::kNo:
      ReleaseHeldAutosave(offered);
      RemoveQuietly(offered);
      HoldOtherBackups(left, offered, usual);
      return false;
    case QuestionAnswer::kDismissed:
      platform::LogNotice("the automatic backup \"" + platform::PathForDisplayUtf8(offered) +
                          "\" is kept: the question about it was dismissed");
      platform::QueueFileNotice(u"The automatic backup is kept and offered again at the next start.");
      HoldAutosave(offered, usual);
      HoldOtherBackups(left, offered, usual);
      return false;
  }
  // A backup that cannot be read is kept for another attempt: the untitled
  // document's own autosaves go to the same name.
  if (!OnOpenDocument(offered)) {
    KeepUnreadAutosave(offered, usual, readFailure_);
    HoldOtherBackups(left, offered, usual);
    return false;
  }
  pathName.clear();
  title = document::kRecoveredDocumentTitle;
  SetModifiedFlag(true);
  ReleaseHeldAutosave(offered);
  RemoveQuietly(offered);
  HoldOtherBackups(left, offered, usual);
  return true;
}
