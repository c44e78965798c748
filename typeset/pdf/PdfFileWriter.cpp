// The PDF file of a composed book: object numbering, catalog with page
// labels, page tree, Info, one or two PDF fonts per face with embedded glyf
// subsets, JPEG pictures with the colour profiles they embed, pages,
// cross-reference table and trailer, built in one buffer and written in one
// atomic replace of the target.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <new>
#include <stdexcept>
#include <string_view>
#include <system_error>

#include "platform/AtomicFile.h"
#include "platform/ColourProfile.h"
#include "platform/ImageCodec.h"
#include "platform/Numbers.h"
#include "platform/TextConvert.h"
#include "typeset/PdfPrimitives.h"
#include "typeset/Sfnt.h"
#include "typeset/SystemFonts.h"
#include "typeset/pages/BookPdfWriter.h"
#include "typeset/pdf/FontSubset.h"
#include "typeset/pdf/PageContent.h"

namespace typeset {
namespace {

constexpr uint32_t kGlyf = MakeTableTag('g', 'l', 'y', 'f');

std::string Ref(uint32_t number) { return std::to_string(number) + " 0 R"; }

// The width a viewer applies to a glyph, in 1/1000 em rounded half away from
// zero to two decimals: the composer positions glyphs with the same value.
double GlyphWidth(const FontFace& face, uint16_t glyph, double unitsPerEm) {
  return std::round(face.Advance(glyph) * 1000.0 / unitsPerEm * 100.0) / 100.0;
}

// What a JPEG's frame header says about its colours.
struct JpegLayout {
  int components = 0;
  bool adobe = false;  // an Adobe APP14 segment: four-component data is stored inverted
};

// Reads markers up to the start of scan; false without a frame header.
bool ReadJpegLayout(std::string_view jpeg, JpegLayout& layout) {
  auto byte = [&](size_t at) { return uint8_t(jpeg[at]); };
  if (jpeg.size() < 4 || byte(0) != 0xFF || byte(1) != 0xD8) return false;
  size_t at = 2;
  while (at + 4 <= jpeg.size()) {
    if (byte(at) != 0xFF) return false;
    const uint8_t marker = byte(at + 1);
    if (marker == 0xFF) {  // fill byte
      ++at;
      continue;
    }
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
      at += 2;
      continue;
    }
    if (marker == 0xD9 || marker == 0xDA) break;
    const size_t length = (size_t(byte(at + 2)) << 8) | byte(at + 3);
    if (length < 2 || at + 2 + length > jpeg.size()) return false;
    const std::string_view segment = jpeg.substr(at + 4, length - 2);
    const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frame && segment.size() >= 6) layout.components = uint8_t(segment[5]);
    if (marker == 0xEE && segment.substr(0, 5) == "Adobe") layout.adobe = true;
    at += 2 + length;
  }
  return layout.components > 0;
}

// The device colour space of a JPEG's components, or "" for a count a PDF
// cannot show.
std::string DeviceColourSpace(int components) {
  switch (components) {
    case 1: return "/DeviceGray";
    case 3: return "/DeviceRGB";
    case 4: return "/DeviceCMYK";
    default: return "";
  }
}

// The colour entries of an image dictionary for a JPEG, under the ICC
// profile object `profile` when it is not 0, or "" when a PDF cannot show
// it as it is.
std::string JpegColourEntries(const JpegLayout& layout, uint32_t profile) {
  const std::string device = DeviceColourSpace(layout.components);
  if (device.empty()) return "";
  const std::string space = profile ? "[/ICCBased " + Ref(profile) + "]" : device;
  return " /ColorSpace " + space + (layout.components == 4 && layout.adobe ? " /Decode [1 0 1 0 1 0 1 0]" : "");
}

struct FontNumbers {
  uint32_t type0 = 0, descendant = 0, descriptor = 0, file = 0, toUnicode = 0;
  uint32_t winAnsi = 0, winAnsiDescriptor = 0;
};

// The font file stream of a face's Type0 font; false with the reason when
// the face's program cannot be embedded.
bool EmbeddedFontFile(const FontFace& face, const std::string& name, const std::vector<uint16_t>& glyphs,
                      bool compress, std::string& object, std::string& error) {
  const FontBytes* file = face.FontFileBytes();
  const uint16_t fsType = face.Metrics().fsType;
  if (!file || file->empty()) {
    error = "The font " + name + " has no font program to embed; its text cannot be shown in the PDF.";
    return false;
  }
  if (!EmbeddingPermitted(fsType)) {
    error = "The font " + name + " does not permit embedding; its text cannot be shown in the PDF.";
    return false;
  }
  std::vector<FontTable> tables;
  if (!SfntFile::Parse(*file, tables) || !FindFontTable(tables, kGlyf)) {
    error = "The font " + name +
            " has no TrueType outlines (only glyf fonts are embedded); its text cannot be shown in the PDF.";
    return false;
  }
  FontBytes subset;
  const FontBytes* program = file;
  if (SubsettingPermitted(fsType) && SubsetGlyfFont(tables, glyphs, subset)) program = &subset;
  const std::string_view bytes(reinterpret_cast<const char*>(program->data()), program->size());
  object = WritePdfStream(bytes, compress, "/Length1 " + std::to_string(program->size()));
  return true;
}

// The notice for Type0 glyphs of a face whose other text is shown by name.
std::string SubsetNotice(const FontResource& font, const std::string& name) {
  std::string list;
  size_t listed = 0;
  bool more = false;
  for (const auto& [glyph, text] : font.glyphText) {
    if (text.empty()) continue;
    if (listed == 8) {
      more = true;
      break;
    }
    if (listed++ > 0) list += ' ';
    list += EncodeUtf8(text);
  }
  if (listed == 0) list = "some glyphs";
  if (more) list += " ...";
  return "Fonts are not embedded, but " + list + " can only be shown by embedding them: a small subset of " + name +
         " is embedded for them.";
}

}  // namespace

StreamSpool::~StreamSpool() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  jobQueued_.notify_all();
  for (std::thread& worker : workers_) worker.join();
}

bool StreamSpool::Open() {
  file_.reset(std::tmpfile());
  end_ = 0;
  if (!file_) return false;
  // Writing and compressing a page's stream takes about as long as setting
  // the page: one worker alone holds the composer back where the cores are
  // there for two.
  const size_t workers = std::thread::hardware_concurrency() >= 6 ? 2 : 1;
  try {
    while (workers_.size() < workers) workers_.emplace_back([this] { Work(); });
  } catch (const std::system_error&) {
    // Fewer workers; without any, Park makes each stream itself.
  }
  return true;
}

// Pages queued at most before Park waits for the worker.
constexpr size_t kQueuedPages = 16;
// Pages queued before a sleeping worker is woken: a wake-up costs about what
// compressing a small page does, so a worker wakes for several at a time.
constexpr size_t kWakeBatch = 4;
// Glyphs of a page small enough to be made by the caller: the running heads
// and folios that finishing adds to every page are a few dozen.
constexpr size_t kSmallPageGlyphs = 200;

namespace {

size_t GlyphCount(const std::vector<PageOp>& ops) {
  size_t count = 0;
  for (const PageOp& op : ops) {
    if (const auto* run = std::get_if<TextRunOp>(&op)) count += run->glyphs.size();
  }
  return count;
}

}  // namespace

size_t StreamSpool::Park(std::vector<PageOp> ops, PageFontNames fonts, bool compress) {
  // The page's text is written here, where its ops were just made and are
  // still in this processor's cache; a worker compresses and stores it.
  const bool small = GlyphCount(ops) < kSmallPageGlyphs;
  std::string content = WritePageContent(fonts, ops);
  std::vector<PageOp>().swap(ops);
  std::unique_lock<std::mutex> lock(mutex_);
  const size_t entry = entries_.size();
  entries_.emplace_back();
  if (workers_.empty() || small) {
    lock.unlock();
    Store(entry, WritePdfStream(content, compress, ""));
    return entry;
  }
  jobTaken_.wait(lock, [&] { return jobs_.size() < kQueuedPages; });
  jobs_.push_back({entry, std::move(content), compress});
  const bool wake = jobs_.size() >= kWakeBatch;
  lock.unlock();
  if (wake) jobQueued_.notify_one();
  return entry;
}

void StreamSpool::Work() {
  for (;;) {
    Job job;
    {
      // A worker takes whatever is queued; one that finds the queue empty
      // sleeps until a batch is queued, pages are read or the spool ends.
      std::unique_lock<std::mutex> lock(mutex_);
      if (jobs_.empty()) {
        jobQueued_.wait(lock, [&] {
          return stopping_ || jobs_.size() >= kWakeBatch || (reading_ && !jobs_.empty());
        });
      }
      if (jobs_.empty()) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    jobTaken_.notify_one();
    std::string stream;
    try {
      stream = WritePdfStream(job.content, job.compress, "");
    } catch (const std::bad_alloc&) {
      stream.clear();  // read back as a failure
    }
    std::string().swap(job.content);
    Store(job.entry, std::move(stream));
  }
}

namespace {

// Positioned file access needs no seek, so the workers write their streams
// at once, each at the place it reserved.
bool WriteAt(int fd, std::string_view bytes, uint64_t offset) {
  while (!bytes.empty()) {
    const ssize_t written = ::pwrite(fd, bytes.data(), bytes.size(), off_t(offset));
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes.remove_prefix(size_t(written));
    offset += uint64_t(written);
  }
  return true;
}

bool ReadAt(int fd, char* to, size_t size, uint64_t offset) {
  while (size > 0) {
    const ssize_t read = ::pread(fd, to, size, off_t(offset));
    if (read < 0 && errno == EINTR) continue;
    if (read <= 0) return false;
    to += read;
    size -= size_t(read);
    offset += uint64_t(read);
  }
  return true;
}

}  // namespace

void StreamSpool::Store(size_t entry, std::string stream) {
  // The place is reserved under the lock and written outside it, so that
  // the composer handing over a page never waits for the disk.
  uint64_t offset = 0;
  const bool reserved = !stream.empty() && file_;
  if (reserved) {
    std::lock_guard<std::mutex> lock(mutex_);
    offset = end_;
    end_ += stream.size();
  }
  const bool written = reserved && WriteAt(fileno(file_.get()), stream, offset);
  std::lock_guard<std::mutex> lock(mutex_);
  Entry& e = entries_[entry];
  if (written) {
    e.offset = offset;
    e.size = stream.size();
  } else {
    e.inMemory = true;
    e.bytes = std::move(stream);
  }
  e.done = true;
  entryDone_.notify_all();
}

bool StreamSpool::Read(size_t entry, std::string& bytes) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (entry >= entries_.size()) return false;
  if (!entries_[entry].done && !reading_) {
    // From the first read on, no page waits for a batch.
    reading_ = true;
    jobQueued_.notify_all();
  }
  entryDone_.wait(lock, [&] { return entries_[entry].done; });
  const Entry& e = entries_[entry];
  if (e.inMemory) {
    bytes = e.bytes;
    return !bytes.empty();
  }
  const uint64_t offset = e.offset;
  bytes.resize(e.size);
  lock.unlock();
  return file_ && ReadAt(fileno(file_.get()), bytes.data(), bytes.size(), offset);
}

bool BookPdfWriter::SealOps(size_t index, std::optional<size_t>& into) {
  if (spoolFailed) return false;
  if (!spool) {
    spool = std::make_unique<StreamSpool>();
    if (!spool->Open()) {
      spoolFailed = true;
      return false;
    }
  }
  BookPage& page = pages[index];
  into = spool->Park(std::move(page.ops), FontNamesOf(*this), compressStreams);
  std::vector<PageOp>().swap(page.ops);
  return true;
}

void BookPdfWriter::SealFinishedPages() {
  if (!pdfOnly || finished || pages.empty()) return;
  size_t open = pages.size() - 1;
  if (keepGroup) open = std::min(open, keepGroup->pageCount - 1);
  for (; sealedPageCount < open; ++sealedPageCount) {
    if (!SealOps(sealedPageCount, pages[sealedPageCount].sealedBody)) return;
  }
}

namespace {
struct WriteCancelled {};
}  // namespace

bool BookPdfWriter::WriteFile(const std::filesystem::path& path, std::string* error,
                              const std::atomic<bool>* cancel) {
  auto fail = [&](std::string text) {
    if (error) *error = std::move(text);
    return false;
  };
  if (pages.empty()) return fail("No pages to write.");
  notices.clear();
  // Families the font set left out because a PDF could not embed them.
  if (fontSet) notices = fontSet->notices;
  Finish();

  // Object numbers.
  uint32_t next = 4;
  std::vector<FontNumbers> fontNumbers(fonts.size());
  for (size_t k = 0; k < fonts.size(); ++k) {
    FontNumbers& n = fontNumbers[k];
    if (!fonts[k].glyphText.empty()) {
      n.type0 = next++;
      n.descendant = next++;
      n.descriptor = next++;
      n.file = next++;
      n.toUnicode = next++;
    }
    if (!fonts[k].winAnsiGlyphs.empty()) {
      n.winAnsi = next++;
      n.winAnsiDescriptor = next++;
    }
  }
  const uint32_t firstImage = next;
  next += uint32_t(images.size());
  const uint32_t firstPage = next;
  next += uint32_t(2 * pages.size());
  // A sealed page's heads and folios go in a second content stream.
  std::vector<uint32_t> furnitureNumbers(pages.size(), 0);
  for (size_t p = 0; p < pages.size(); ++p) {
    if (pages[p].sealedBody && (pages[p].sealedFurniture || !pages[p].ops.empty())) furnitureNumbers[p] = next++;
  }
  // The ICC profiles the pictures embed, one stream for each distinct one;
  // a picture without a sound profile keeps its device colour space.
  std::vector<std::vector<uint8_t>> profiles;
  std::vector<uint32_t> profileNumbers(images.size(), 0);
  const uint32_t firstProfile = next;
  bool version4Profile = false;
  for (size_t i = 0; i < images.size(); ++i) {
    const auto* data = reinterpret_cast<const uint8_t*>(images[i].bytes.data());
    std::vector<uint8_t> profile = platform::JpegColourProfile(std::span<const uint8_t>(data, images[i].bytes.size()));
    if (profile.empty()) continue;
    auto found = std::find(profiles.begin(), profiles.end(), profile);
    if (found == profiles.end()) {
      version4Profile |= platform::ColourProfileMajorVersion(profile) >= 4;
      found = profiles.insert(profiles.end(), std::move(profile));
      ++next;
    }
    profileNumbers[i] = firstProfile + uint32_t(found - profiles.begin());
  }
  const uint32_t size = next;

  std::vector<std::string> objects(size);  // index = object number; 0 unused

  // Version 4 profiles came into PDF with 1.5.
  std::string catalog = version4Profile ? "<< /Type /Catalog /Version /1.5 /Pages 2 0 R" : "<< /Type /Catalog /Pages 2 0 R";
  if (setup.pageNumber != kFolioNone) {
    if (const std::optional<size_t> body = FirstBodyPage(); body && *body > 0 && *body < pages.size()) {
      catalog += " /PageLabels << /Nums [ 0 << /S /r >> " + std::to_string(*body) + " << /S /D /St 1 >> ] >>";
    }
  }
  objects[1] = catalog + " >>";

  std::string tree = "<< /Type /Pages /Kids [";
  for (size_t p = 0; p < pages.size(); ++p) tree += Ref(firstPage + 2 * uint32_t(p) + 1) + " ";
  objects[2] = tree + "] /Count " + std::to_string(pages.size()) + " >>";

  std::string info = "<< ";
  for (const auto& [key, value] : {std::pair{"/Title ", &title}, {"/Author ", &author}, {"/Subject ", &subject}}) {
    if (!value->empty()) info += key + PdfHexTextString(*value) + " ";
  }
  objects[3] = info + "/Creator " + PdfHexTextString(creator) + " /Producer (Quillfern) >>";

  for (size_t k = 0; k < fonts.size(); ++k) {
    const FontResource& font = fonts[k];
    const FontFace& face = font.face ? *font.face : EmptyFace::Instance();
    const FaceMetrics& metrics = face.Metrics();
    const double unitsPerEm = metrics.unitsPerEm > 0 ? metrics.unitsPerEm : 1000;
    const std::string name = PdfNameToken(metrics.postScriptName, "Font" + std::to_string(k + 1));
    const PdfFontDescriptorValues descriptor = MakePdfFontDescriptorValues(metrics);
    const FontNumbers& n = fontNumbers[k];
    auto width = [&](uint16_t glyph) { return FormatPdfNumber(GlyphWidth(face, glyph, unitsPerEm), 2); };

    if (!font.winAnsiGlyphs.empty()) {
      const int first = font.winAnsiGlyphs.begin()->first;
      const int last = font.winAnsiGlyphs.rbegin()->first;
      std::string widths;
      for (int code = first; code <= last; ++code) {
        uint16_t glyph = 0;
        if (auto it = font.winAnsiGlyphs.find(uint8_t(code)); it != font.winAnsiGlyphs.end() && it->second != 0) {
          glyph = it->second;
        } else if (const int unicode = WinAnsiToUnicode(code); unicode != 0) {
          glyph = face.GlyphIndex(uint32_t(unicode));
        }
        if (code > first) widths += ' ';
        widths += glyph ? width(glyph) : "0";
      }
      objects[n.winAnsi] = "<< /Type /Font /Subtype /TrueType /BaseFont /" + name + " /FirstChar " +
                           std::to_string(first) + " /LastChar " + std::to_string(last) + " /Widths [" + widths +
                           "] /Encoding /WinAnsiEncoding /FontDescriptor " + Ref(n.winAnsiDescriptor) + " >>";
      objects[n.winAnsiDescriptor] = WritePdfFontDescriptor(descriptor, name, 0);
    }

    if (font.glyphText.empty()) continue;
    std::vector<uint16_t> glyphs;
    for (const auto& entry : font.glyphText) glyphs.push_back(entry.first);
    const std::string tagged = PdfSubsetTag(name, glyphs) + "+" + name;
    if (!cidFontsOnly && !face.loadedFromFile) notices.push_back(SubsetNotice(font, name));
    // A Type0 font without its program would show nothing; such a PDF is
    // never reported as written.
    std::string embedError;
    if (!EmbeddedFontFile(face, name, glyphs, compressStreams, objects[n.file], embedError)) {
      return fail(embedError);
    }
    std::string w = "[";
    for (size_t i = 0; i < glyphs.size();) {
      size_t end = i + 1;
      while (end < glyphs.size() && glyphs[end] == glyphs[end - 1] + 1) ++end;
      w += std::to_string(glyphs[i]) + " [";
      for (size_t j = i; j < end; ++j) w += (j > i ? " " : "") + width(glyphs[j]);
      w += "] ";
      i = end;
    }
    w += "]";
    objects[n.descriptor] = WritePdfFontDescriptor(descriptor, tagged, n.file);
    objects[n.descendant] = "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /" + tagged +
                            " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >>"
                            " /FontDescriptor " + Ref(n.descriptor) + " /DW 1000 /W " + w + " /CIDToGIDMap /Identity >>";
    objects[n.type0] = "<< /Type /Font /Subtype /Type0 /BaseFont /" + tagged + " /Encoding /Identity-H /DescendantFonts [" +
                       Ref(n.descendant) + "] /ToUnicode " + Ref(n.toUnicode) + " >>";
    objects[n.toUnicode] = WritePdfStream(MakeToUnicodeCMap(font.glyphText), compressStreams, "");
  }

  // Pictures: a JPEG goes in as it is, under the colour space of its own
  // components; DeviceRGB for every JPEG would show grey and CMYK pictures
  // as noise. One with an ICC profile is shown in the profile's colours,
  // with the device space as the alternate for readers that cannot use it.
  // The picture's bytes are written straight from `images` below; the
  // object holds its dictionary.
  for (size_t i = 0; i < images.size(); ++i) {
    const PdfImage& image = images[i];
    JpegLayout layout;
    const std::string colour = ReadJpegLayout(image.bytes, layout) ? JpegColourEntries(layout, profileNumbers[i]) : "";
    if (colour.empty()) {
      return fail("Picture " + std::to_string(i + 1) + " is not a JPEG image a PDF can show.");
    }
    objects[firstImage + i] = "<< /Type /XObject /Subtype /Image /Width " + std::to_string(image.pixelWidth) +
                              " /Height " + std::to_string(image.pixelHeight) + colour +
                              " /BitsPerComponent 8 /Filter /DCTDecode /Length " + std::to_string(image.bytes.size()) +
                              " >>\nstream\n";
    if (const uint32_t number = profileNumbers[i]; number && objects[number].empty()) {
      const std::vector<uint8_t>& profile = profiles[number - firstProfile];
      objects[number] = WritePdfStream(std::string_view(reinterpret_cast<const char*>(profile.data()), profile.size()),
                                       compressStreams,
                                       "/N " + std::to_string(layout.components) + " /Alternate " +
                                           DeviceColourSpace(layout.components));
    }
  }

  std::string fontResources;
  for (size_t k = 0; k < fonts.size(); ++k) {
    if (fontNumbers[k].type0) fontResources += " /" + fonts[k].name + " " + Ref(fontNumbers[k].type0);
    if (fontNumbers[k].winAnsi) fontResources += " /" + fonts[k].winAnsiName + " " + Ref(fontNumbers[k].winAnsi);
  }
  const std::string mediaBox = "/MediaBox [0 0 " + FormatPdfNumber(pageWidth, 2) + " " + FormatPdfNumber(pageHeight, 2) + "] ";
  // Page objects and their content streams are made as the file is
  // written, one at a time.
  const auto pageObject = [&](size_t p) {
    const uint32_t content = firstPage + 2 * uint32_t(p);
    std::string page = "<< /Type /Page /Parent 2 0 R " + mediaBox + "/Resources << /Font <<" + fontResources + " >>";
    if (!pages[p].imageNumbers.empty()) {
      page += " /XObject <<";
      for (uint32_t number : pages[p].imageNumbers) {
        page += " /Img" + std::to_string(number) + " " + Ref(firstImage + number - 1);
      }
      page += " >>";
    }
    const std::string contents = furnitureNumbers[p] ? "[" + Ref(content) + " " + Ref(furnitureNumbers[p]) + "]"
                                                     : Ref(content);
    return page + " >> /Contents " + contents + " >>";
  };
  std::vector<size_t> furnitureOfObject(size, 0);  // page index + 1
  for (size_t p = 0; p < pages.size(); ++p) {
    if (furnitureNumbers[p]) furnitureOfObject[furnitureNumbers[p]] = p + 1;
  }

  // The file is written piece by piece into the temporary file that
  // replaces the old one only once it is complete: a failed write leaves the
  // previous PDF and no temporary file behind.
  std::string spooled;
  const auto sealedStream = [&](size_t entry) -> const std::string& {
    if (!spool || !spool->Read(entry, spooled)) throw std::runtime_error("the finished pages could not be read back");
    return spooled;
  };
  const auto produce = [&](const platform::AtomicFileSink& write) {
    size_t written = 0;
    const auto put = [&](std::string_view piece) {
      if (cancel && cancel->load(std::memory_order_relaxed)) throw WriteCancelled();
      write(piece);
      written += piece.size();
    };
    put("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
    std::vector<size_t> offsets(size, 0);
    for (uint32_t number = 1; number < size; ++number) {
      offsets[number] = written;
      put(std::to_string(number) + " 0 obj\n");
      const bool pageNumber = number >= firstPage && number < firstPage + 2 * pages.size();
      if (pageNumber && (number - firstPage) % 2 == 0) {
        const BookPage& page = pages[(number - firstPage) / 2];
        if (page.sealedBody) put(sealedStream(*page.sealedBody));
        else put(WritePdfStream(WritePageContent(*this, page.ops), compressStreams, ""));
      } else if (pageNumber) {
        put(pageObject((number - firstPage) / 2));
      } else if (const size_t f = furnitureOfObject[number]; f > 0) {
        const BookPage& page = pages[f - 1];
        if (page.sealedFurniture) put(sealedStream(*page.sealedFurniture));
        else put(WritePdfStream(WritePageContent(*this, page.ops), compressStreams, ""));
      } else {
        put(objects[number]);
        if (number >= firstImage && number < firstImage + images.size()) {
          put(images[number - firstImage].bytes);
          put("\nendstream");
        }
      }
      put("\nendobj\n");
    }
    const size_t xref = written;
    std::string table = "xref\n0 " + std::to_string(size) + "\n0000000000 65535 f \n";
    for (uint32_t number = 1; number < size; ++number) {
      // The offset as ten digits with leading zeros.
      char digits[20];
      char* end = platform::WriteChars(digits, digits + sizeof digits, offsets[number]);
      table.append(size_t(std::max<ptrdiff_t>(10 - (end - digits), 0)), '0');
      table.append(digits, end);
      table += " 00000 n \n";
    }
    table += "trailer\n<< /Size " + std::to_string(size) + " /Root 1 0 R /Info 3 0 R >>\nstartxref\n" +
             std::to_string(xref) + "\n%%EOF\n";
    put(table);
  };
  try {
    platform::WriteFileAtomically(path, produce);
  } catch (const WriteCancelled&) {
    return fail("Cancelled.");
  } catch (const std::runtime_error& e) {
    const std::string what = e.what();
    if (what.find("creating the temporary file") != std::string::npos) {
      return fail("Unable to create output file: " + platform::PathForDisplayUtf8(path));
    }
    return fail("Failed to write PDF data: " + platform::PathForDisplayUtf8(path));
  }
  return true;
}

}  // namespace typeset
