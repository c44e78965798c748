// Pictures coming into the book through the picture gate, by Import MD with
// Images, Import DOCX and Import EPUB:
//  - books of photographs made here (never stored): 100 distinct photographs
//    of 12 megapixels (1 to 4 MB each), 20 of 50 megapixels, both mixed with
//    six pictures as real programs write them, and a PNG carrying 9 MiB of an
//    editor's notes. Goal: every picture a picture block; the 100 in wall
//    time at most a quarter of their processor time on 8 cores; at the peak
//    no more memory than the pictures the book stores and two decoded
//    pictures a core;
//  - hostile books, 200 pictures of one shape in one import, among them 200
//    files of their own (sparse) and 200 entries that each carry a chunk
//    besides their pixels just under the 16 MiB of a picture, or claim
//    4 GiB. Goal: under 10 s of processor time and 1 GB, or refused with a
//    notice that gives the true reason;
//  - the Markdown folders of hostile pictures the earlier work timed (500 of
//    a shape), which stay under 3 s and 400 MB;
//  - pictures that come in whole: a phone's 200-megapixel photograph (a
//    16320 x 12240 JPEG of about 40 MB) and a 150-megapixel PNG, each alone
//    in a book, at a peak of no more than the picture's file, what the book
//    stores and a band of rows a worker; a wide-gamut PNG with its profile,
//    EXIF and text stored byte for byte; a Markdown book in a folder of its
//    own whose pictures sit in ../images/ or are named by absolute paths,
//    every one a picture block; valid pictures of billions of pixels,
//    refused as too large before they are decoded; a photograph beside a
//    40 GB huge.png, which is refused alone.
// One photograph through the gate, beside ImageMagick and libjpeg alone, is
// PictureCodecBench.cpp's.
// Counters: processor seconds of the process and its children (the SVG
// drawing program), wall seconds, the resident peak of the import (its
// book already made) and how far it rose above what the process held as the
// import began, the bytes the book stores and the pictures' files, pictures
// in, PNG files stored byte for byte, and notices.
#include <benchmark/benchmark.h>
#include <minizip/zip.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <memory>
#include <string>
#include <vector>

#include "bench/ProcessCost.h"
#include "document/BrindlecastDoc.h"
#include "document/ImportCommands.h"
#include "formats/PictureGate.h"
#include "platform/ImageCodec.h"
#include "platform/TextConvert.h"
#include "tests/support/HostilePictures.h"
#include "tests/support/LargeJpeg.h"
#include "tests/support/Photographs.h"
#include "tests/support/TempFolder.h"

namespace {

namespace fs = std::filesystem;

std::string Text(const std::vector<uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

uLong Crc(const void* bytes, size_t size) {
  return crc32_z(0, static_cast<const Bytef*>(bytes), size);
}

// ---- The pictures ----

// One picture of a book: its name and bytes, and for the Markdown folder a
// sparse size past the bytes (the hostile files of hundreds of MB).
struct Picture {
  std::string name;
  std::shared_ptr<const std::string> bytes;
  uint64_t sparseSize = 0;  // 0: the bytes are the file
  // A file of its own even when another picture has the same bytes (else
  // a hard link: one file the import reads once).
  bool ownFile = false;
  // What the packages hold in its place (null: the bytes), for a file of
  // zeros, which a package could not hold below the zip bomb's ratio.
  std::shared_ptr<const std::string> packed;
  // The size the packages' directories claim for it (0: its own).
  uint64_t claimedSize = 0;
};

std::shared_ptr<const std::string> Shared(std::string bytes) {
  return std::make_shared<const std::string>(std::move(bytes));
}

std::string Photograph(int width, int height, uint32_t seed, bool progressive = false) {
  testsupport::PhotographShape shape;
  shape.width = width;
  shape.height = height;
  shape.seed = seed;
  shape.progressive = progressive;
  return Text(testsupport::PhotographJpeg(shape));
}

// A photograph as a PNG, written from its decoded pixels.
std::string PhotographPng(int width, int height, uint32_t seed) {
  const std::string jpeg = Photograph(width, height, seed);
  const auto decoded = platform::DecodeImage(std::vector<uint8_t>(jpeg.begin(), jpeg.end()));
  return Text(platform::EncodePng(decoded.image).bytes);
}

std::string PngChunk(const char* type, const std::string& data) {
  std::string chunk;
  testsupport::detail::PutPngChunk(chunk, type, data);
  return chunk;
}

// `png` with chunks inserted after its IHDR chunk.
std::string WithChunks(const std::string& png, const std::string& chunks) {
  return png.substr(0, 33) + chunks + png.substr(33);
}

std::string Random(size_t bytes, uint32_t seed) {
  std::string out(bytes, '\0');
  for (char& c : out) {
    seed = seed * 1664525u + 1013904223u;
    c = static_cast<char>(seed >> 24);
  }
  return out;
}

std::string Deflated(const std::string& bytes) {
  uLongf size = compressBound(static_cast<uLong>(bytes.size()));
  std::string out(size, '\0');
  compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(bytes.data()),
            static_cast<uLong>(bytes.size()), 6);
  out.resize(size);
  return out;
}

// An ICC profile's header (as libpng checks it) and `bytes` of tables.
std::string IccProfile(size_t bytes) {
  std::string profile(128, '\0');
  const auto put32 = [&profile](size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) profile[at + i] = static_cast<char>(value >> (24 - 8 * i));
  };
  put32(0, static_cast<uint32_t>(128 + 4 + bytes));
  profile.replace(4, 4, "none");
  put32(8, 0x02100000);
  profile.replace(12, 4, "mntr");
  profile.replace(16, 4, "RGB ");
  profile.replace(20, 4, "XYZ ");
  profile.replace(36, 4, "acsp");
  put32(68, 0x0000F6D6), put32(72, 0x00010000), put32(76, 0x0000D32D);  // the D50 white point
  profile += std::string(4, '\0');  // no tags
  return profile + Random(bytes, 7);
}

// An animation of `frames` frames, each its own colour.
std::string AnimatedGif(int frames) {
  const std::string first = Text(testsupport::GifOfOneColour(640, 480));
  std::string gif = first.substr(0, 13 + 6);
  const std::string frame = first.substr(13 + 6, first.size() - 13 - 6 - 1);  // descriptor and data, no trailer
  for (int i = 0; i < frames; ++i) gif += std::string("\x21\xF9\x04\x04\x0A\x00\x00\x00", 8) + frame;
  return gif + "\x3B";
}

// A 16-bit RGB PNG of a gradient with a little noise, written a row at a time.
std::string Png16(uint32_t width, uint32_t height) {
  uint32_t noise = 1;
  return testsupport::PngByRows(
      width, height, testsupport::PngRowFormat::kRgb16,
      [&](uint32_t y, std::string& row) {
        for (uint32_t x = 0; x < width; ++x) {
          for (int c = 0; c < 3; ++c) {
            noise = noise * 1664525u + 1013904223u;
            const uint32_t value =
                (c == 0 ? x * 65535 / width : c == 1 ? y * 65535 / height : 30000) + (noise >> 28);
            row[1 + x * 6 + c * 2] = static_cast<char>(value >> 8);
            row[2 + x * 6 + c * 2] = static_cast<char>(value);
          }
        }
      },
      1);
}

// The six pictures as real programs write them.
std::vector<Picture> RealPictures() {
  const std::string photoPng = PhotographPng(1200, 900, 99);
  return {
      {"comment.gif", Shared(Text(testsupport::GifWithComment(testsupport::GifOfOneColour(640, 480), 1 << 20)))},
      {"animated.gif", Shared(AnimatedGif(200))},
      {"profile.png", Shared(WithChunks(photoPng, PngChunk("iCCP", std::string("camera\0\0", 8) +
                                                                             Deflated(IccProfile(3 << 20)))))},
      {"exif.png", Shared(WithChunks(photoPng, PngChunk("eXIf", Random(2 << 20, 3)) +
                                                 PngChunk("iTXt", std::string("XML:com.adobe.xmp\0\0\0\0\0", 22) +
                                                                      testsupport::EditorNotes(1 << 20))))},
      {"deep.png", Shared(Png16(6000, 4000))},
      {"progressive.jpg", Shared(Photograph(8000, 6000, 98, true))},
  };
}

std::vector<Picture> Photographs(int count, int width, int height, uint32_t firstSeed) {
  std::vector<Picture> pictures;
  for (int i = 0; i < count; ++i) {
    pictures.push_back({"photo" + std::to_string(firstSeed + i) + ".jpg",
                        Shared(Photograph(width, height, firstSeed + static_cast<uint32_t>(i)))});
  }
  return pictures;
}

// ---- The books ----

// A deflated entry made once for many entries of the same bytes.
struct Packed {
  std::string deflated;
  uLong crc = 0;
  uint64_t size = 0;
};

Packed Pack(const std::string& bytes) {
  Packed packed;
  packed.size = bytes.size();
  packed.crc = crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size()));
  z_stream zip{};
  deflateInit2(&zip, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  packed.deflated.resize(deflateBound(&zip, static_cast<uLong>(bytes.size())));
  zip.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  zip.avail_in = static_cast<uInt>(bytes.size());
  zip.next_out = reinterpret_cast<Bytef*>(packed.deflated.data());
  zip.avail_out = static_cast<uInt>(packed.deflated.size());
  deflate(&zip, Z_FINISH);
  packed.deflated.resize(zip.total_out);
  deflateEnd(&zip);
  return packed;
}

class ZipOut {
 public:
  explicit ZipOut(const fs::path& path) : zip_(zipOpen64(path.c_str(), APPEND_STATUS_CREATE)) {}
  ~ZipOut() { zipClose(zip_, nullptr); }
  void Add(const std::string& name, const std::string& bytes) { Add(name, Pack(bytes)); }
  // `claimedSize` (when not 0) is the size the directory gives the entry.
  void Add(const std::string& name, const Packed& packed, uint64_t claimedSize = 0) {
    zip_fileinfo info{};
    zipOpenNewFileInZip2_64(zip_, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 6, 1, 1);
    zipWriteInFileInZip(zip_, packed.deflated.data(), static_cast<unsigned>(packed.deflated.size()));
    zipCloseFileInZipRaw64(zip_, claimedSize ? claimedSize : packed.size, packed.crc);
  }

 private:
  zipFile zip_;
};

// A book whose text is a paragraph before, each picture, and a paragraph
// after: as a Markdown file with its pictures beside it, a DOCX and an EPUB.
// Pictures of the same bytes are one file on disk and one packed entry.
struct Book {
  testing_support::TempFolder folder{"quillfern-picture-bench"};
  fs::path markdown, docx, epub;
  uint64_t pictureBytes = 0;  // the pictures' files in all
  // The PNG files' sizes and CRCs, to tell the pictures the book stores as
  // they are.
  std::set<std::pair<uint64_t, uLong>> pngFiles;
};

// Writes `bytes` with every 4 KiB block of zeros left a hole, then sizes
// the file to `size`: a file of zeros costs no disk.
void WriteSparse(const fs::path& path, const std::string& bytes, uint64_t size) {
  constexpr size_t kBlock = 4096;
  {
    std::ofstream out(path, std::ios::binary);
    for (size_t at = 0; at < bytes.size(); at += kBlock) {
      const size_t count = std::min(kBlock, bytes.size() - at);
      if (bytes.find_first_not_of('\0', at) >= at + count) continue;
      out.seekp(static_cast<std::streamoff>(at));
      out.write(bytes.data() + at, static_cast<std::streamsize>(count));
    }
  }
  fs::resize_file(path, std::max<uint64_t>(size, bytes.size()));
}

std::unique_ptr<Book> WriteBook(const std::vector<Picture>& pictures) {
  auto book = std::make_unique<Book>();
  const fs::path md = book->folder / "md";
  fs::create_directories(md);
  std::string markdown = "# Pictures\n\nBefore.\n\n", body, rels, chapter = "<h1>Pictures</h1><p>Before.</p>";
  std::map<const std::string*, std::pair<fs::path, std::shared_ptr<Packed>>> written;
  ZipOut docx(book->folder / "book.docx"), epub(book->folder / "book.epub");
  epub.Add("META-INF/container.xml", "<container><rootfiles><rootfile full-path=\"content.opf\"/></rootfiles></container>");
  for (size_t i = 0; i < pictures.size(); ++i) {
    const Picture& picture = pictures[i];
    const fs::path file = md / picture.name;
    auto& [first, packed] = written[picture.bytes.get()];
    if (first.empty() || picture.ownFile) {
      if (first.empty()) packed = std::make_shared<Packed>(Pack(picture.packed ? *picture.packed : *picture.bytes));
      first = file;
      WriteSparse(file, *picture.bytes, picture.sparseSize);
    } else {
      fs::create_hard_link(first, file);
    }
    book->pictureBytes += std::max<uint64_t>(picture.bytes->size(), picture.sparseSize);
    if (picture.name.ends_with(".png") && picture.sparseSize == 0)
      book->pngFiles.insert({picture.bytes->size(), Crc(picture.bytes->data(), picture.bytes->size())});
    markdown += "![](" + picture.name + ")\n\n";
    const std::string id = "r" + std::to_string(i);
    body += "<w:p><w:r><w:drawing><a:blip r:embed=\"" + id + "\"/></w:drawing></w:r></w:p>";
    rels += "<Relationship Id=\"" + id + "\" Target=\"media/" + picture.name + "\"/>";
    docx.Add("word/media/" + picture.name, *packed, picture.claimedSize);
    chapter += "<img src=\"" + picture.name + "\"/>";
    epub.Add(picture.name, *packed, picture.claimedSize);
  }
  std::ofstream(book->markdown = md / "book.md", std::ios::binary) << markdown << "After.\n";
  docx.Add("word/document.xml", "<w:document><w:body><w:p><w:r><w:t>Before.</w:t></w:r></w:p>" + body +
                                    "<w:p><w:r><w:t>After.</w:t></w:r></w:p></w:body></w:document>");
  docx.Add("word/_rels/document.xml.rels", "<Relationships>" + rels + "</Relationships>");
  epub.Add("content.opf", "<package><manifest><item id=\"c\" href=\"c.xhtml\" media-type=\"application/xhtml+xml\"/>"
                          "</manifest><spine><itemref idref=\"c\"/></spine></package>");
  epub.Add("c.xhtml", chapter + "<p>After.</p>");
  book->docx = book->folder / "book.docx";
  book->epub = book->folder / "book.epub";
  return book;
}

// ---- Measuring ----

double ProcessorSeconds() {
  double seconds = 0;
  for (int who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
    rusage usage{};
    ::getrusage(who, &usage);
    seconds += usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  }
  return seconds;
}

// The resident peak of the process since ResetPeak (Linux keeps it as
// VmHWM), so that an import's peak leaves out the making of its book;
// ResetPeak gives what the process holds then.
double ResetPeak() {
  std::ofstream("/proc/self/clear_refs") << "5";
  return bench::StatusKiB("VmRSS:") / 1024.0;
}
double PeakMiB() { return bench::StatusKiB("VmHWM:") / 1024.0; }

enum Import { kMarkdown, kDocx, kEpub };

void ImportBook(benchmark::State& state, const Book& book) {
  const auto import = static_cast<Import>(state.range(1));
  double cpu = 0, wall = 0, peak = 0, start = 0;
  size_t pictures = 0, stored = 0, notices = 0, kept = 0;
  std::string notice;
  for (auto _ : state) {
    CBrindlecastDoc doc;
    start = ResetPeak();
    const double cpuBefore = ProcessorSeconds();
    const auto started = std::chrono::steady_clock::now();
    const document::ImportOutcome outcome = import == kMarkdown ? document::ImportMarkdownFilesWithImages(doc, {book.markdown})
                                            : import == kDocx   ? document::ImportDocxFiles(doc, {book.docx})
                                                                : document::ImportEpubFiles(doc, {book.epub});
    wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    cpu = ProcessorSeconds() - cpuBefore;
    peak = PeakMiB();
    pictures = 0;
    for (const auto& block : doc.book.blocks) pictures += block.IsPicture();
    stored = 0;
    kept = 0;
    for (const auto& [id, asset] : doc.pictures) {
      stored += asset.bytes.size();
      kept += book.pngFiles.count({asset.bytes.size(), Crc(asset.bytes.data(), asset.bytes.size())});
    }
    notices = outcome.messages.size();
    notice = notices ? platform::Utf16ToUtf8(outcome.messages[0].text) : "";
  }
  state.counters["cpu_s"] = cpu;
  state.counters["wall_s"] = wall;
  state.counters["cpu_per_wall"] = wall > 0 ? cpu / wall : 0;
  state.counters["peak_MB"] = peak;
  state.counters["added_MB"] = peak - start;  // the peak above what the process held at the start
  state.counters["stored_MB"] = static_cast<double>(stored) / (1 << 20);
  state.counters["files_MB"] = static_cast<double>(book.pictureBytes) / (1 << 20);
  state.counters["pictures"] = static_cast<double>(pictures);
  state.counters["notices"] = static_cast<double>(notices);
  state.counters["kept_png"] = static_cast<double>(kept);
  // The notice's first lines: the reasons it gives.
  state.SetLabel(notice.substr(0, 300));
}

// ---- Real books ----

enum RealBook { kHundredPhotographs, kTwentyLargePhotographs, kMixed, kNotedPng };

const Book& RealBookOf(RealBook kind) {
  static std::map<RealBook, std::unique_ptr<Book>> books;
  auto& book = books[kind];
  if (!book) {
    std::vector<Picture> pictures;
    const auto add = [&pictures](std::vector<Picture> more) { pictures.insert(pictures.end(), more.begin(), more.end()); };
    if (kind == kHundredPhotographs || kind == kMixed) add(Photographs(100, 4000, 3000, 1));
    if (kind == kTwentyLargePhotographs || kind == kMixed) add(Photographs(20, 8660, 5774, 1001));
    if (kind == kMixed) add(RealPictures());
    if (kind == kNotedPng) {
      const std::string png = PhotographPng(2000, 1500, 77);
      add({{"noted.png", Shared(WithChunks(png, PngChunk("iTXt", std::string("XML:com.adobe.xmp\0\0\0\0\0", 22) +
                                                                     testsupport::EditorNotes(9 << 20))))}});
    }
    book = WriteBook(pictures);
  }
  return *book;
}

void BM_ImportRealBook(benchmark::State& state) {
  ImportBook(state, RealBookOf(static_cast<RealBook>(state.range(0))));
}
BENCHMARK(BM_ImportRealBook)
    ->ArgNames({"book", "import"})
    ->ArgsProduct({{kHundredPhotographs, kTwentyLargePhotographs, kMixed, kNotedPng}, {kMarkdown, kDocx, kEpub}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

// ---- Pictures that come in whole ----

// Besides those, valid pictures of billions of pixels: a one-colour
// baseline JPEG of 65,500 x 65,500 (the most JPEG allows; about 67 MB) and
// a grey PNG of 60,000 x 60,000; and a Markdown book naming a photograph
// and a 40 GB file (sparse) named huge.png.
enum WholeBook {
  kPhone200Mp,
  kPng150Mp,
  kWideGamutPng,
  kPicturesOutsideTheFolder,
  kEnormousJpeg,
  kEnormousGreyPng,
  kHugeFileBesideAPhotograph,
};

// A PNG as a camera's raw converter writes one for a wide-gamut screen: its
// colour profile, its EXIF and text notes around the pixels.
std::string WideGamutPng() {
  return WithChunks(PhotographPng(3000, 2000, 55),
                    PngChunk("iCCP", std::string("Display P3\0\0", 12) + Deflated(IccProfile(600 << 10))) +
                        PngChunk("eXIf", Random(64 << 10, 5)) +
                        PngChunk("tEXt", std::string("Software") + '\0' + "raw converter 5.2"));
}

// A Markdown book in a folder of its own, whose pictures sit in ../images/
// (the odd ones) or are named by their absolute paths (the even ones).
std::unique_ptr<Book> WriteBookBesideImages(int photographs) {
  auto book = std::make_unique<Book>();
  const fs::path text = book->folder / "book" / "text", images = book->folder / "book" / "images";
  fs::create_directories(text);
  fs::create_directories(images);
  std::string markdown = "# Pictures\n\nBefore.\n\n";
  for (int i = 0; i < photographs; ++i) {
    const std::string name = "photo" + std::to_string(i) + ".jpg", bytes = Photograph(2000, 1500, 300 + i);
    std::ofstream(images / name, std::ios::binary) << bytes;
    book->pictureBytes += bytes.size();
    markdown += "![](" + (i % 2 ? "../images/" + name : (images / name).string()) + ")\n\n";
  }
  std::ofstream(book->markdown = text / "book.md", std::ios::binary) << markdown << "After.\n";
  return book;
}

const Book& WholeBookOf(WholeBook kind) {
  static std::map<WholeBook, std::unique_ptr<Book>> books;
  auto& book = books[kind];
  if (!book) {
    switch (kind) {
      case kPhone200Mp:
        book = WriteBook({{"phone.jpg", Shared(Photograph(16320, 12240, 200))}});
        break;
      case kPng150Mp: {
        // Written from a photograph's JPEG as it is decoded, never held whole.
        const std::string jpeg = Photograph(15000, 10000, 150);
        platform::DecodeLimits limits;
        limits.maxPixels = 150'000'000;
        book = WriteBook({{"scan.png", Shared(Text(platform::ConvertToPng(
                                           std::vector<uint8_t>(jpeg.begin(), jpeg.end()), limits).bytes))}});
        break;
      }
      case kWideGamutPng: book = WriteBook({{"wide-gamut.png", Shared(WideGamutPng())}}); break;
      case kPicturesOutsideTheFolder: book = WriteBookBesideImages(12); break;
      case kEnormousJpeg: {
        const auto jpeg = testsupport::JpegByRows(65'500, 65'500, 75, false, [](int, uint8_t* row) {
          std::fill(row, row + 65'500 * 3, uint8_t{90});
        });
        book = WriteBook({{"enormous.jpg", Shared(Text(jpeg))}});
        break;
      }
      case kEnormousGreyPng: {
        // Grey with a speck every 128 pixels: about a byte of data for 64
        // pixels, so that the allowance for pictures that declare more than
        // 128 pixels a byte does not refuse it first.
        uint32_t noise = 1;
        book = WriteBook({{"enormous.png", Shared(testsupport::PngByRows(
                                               60'000, 60'000, testsupport::PngRowFormat::kGrey8,
                                               [&noise](uint32_t, std::string& row) {
                                                 std::fill(row.begin() + 1, row.end(), '\x80');
                                                 for (size_t x = 1; x < row.size(); x += 128) {
                                                   noise = noise * 1664525u + 1013904223u;
                                                   row[x] = static_cast<char>(noise >> 24);
                                                 }
                                               },
                                               1))}});
        break;
      }
      case kHugeFileBesideAPhotograph:
        book = WriteBook({{"photo.jpg", Shared(Photograph(4000, 3000, 40))},
                          {"huge.png", Shared(Text(platform::EncodePng({2, 2, std::vector<uint8_t>(16, 200)}).bytes)),
                           uint64_t{40} << 30}});
        break;
    }
  }
  return *book;
}

void BM_ImportWholePictures(benchmark::State& state) {
  ImportBook(state, WholeBookOf(static_cast<WholeBook>(state.range(0))));
}
BENCHMARK(BM_ImportWholePictures)
    ->ArgNames({"book", "import"})
    ->ArgsProduct({{kPhone200Mp, kPng150Mp, kWideGamutPng, kEnormousJpeg, kEnormousGreyPng}, {kMarkdown, kDocx, kEpub}})
    ->Args({kPicturesOutsideTheFolder, kMarkdown})
    ->Args({kHugeFileBesideAPhotograph, kMarkdown})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

// ---- Hostile books: 200 of a shape in one import ----

enum Hostile {
  kGifFailingAtFirstCode,
  kGifFailingAt90,
  kGifOfOneColour,
  kDamagedSvg,
  kCrossingSvg,
  kPngWithHugeText,
  kPngWithHugeProfile,
  kPngWithHugePalette,
  kPngsWithNineMiBOfText,
  // 200 files of their own (sparse: no disk) and 200 entries, each a 1 x 1
  // PNG with one chunk besides its pixels just under the 16 MiB a picture
  // may carry: a private chunk, compressed text, international text, a
  // colour profile; and each with 9 MiB of text.
  kPrivateChunkEach,
  kCompressedTextEach,
  kInternationalTextEach,
  kProfileEach,
  kNineMiBOfTextEach,
  // 200 PNGs whose files (sparse) and package entries claim 4 GiB each.
  kClaimingFourGiBEach,
};

// A 1 x 1 PNG with a chunk of `type` and `length` zeros after its IHDR;
// with `marked`, a byte of 1 every 16 KiB, so that a package packs it no
// more than 900 times (more is a zip bomb's ratio).
std::string PngWithZeros(const char* type, uint32_t length, bool marked = false) {
  const std::string png = Text(platform::EncodePng({1, 1, {10, 20, 30, 255}}).bytes);
  std::string chunk;
  testsupport::detail::PutPng32(chunk, length);
  chunk += type;
  chunk += std::string(length + 4, '\0');  // the data and a CRC of zeros
  if (marked) {
    for (size_t at = 8; at < 8 + size_t{length}; at += 16 << 10) chunk[at] = 1;
  }
  return WithChunks(png, chunk);
}

// 200 files of a chunk each, as kPrivateChunkEach and the others.
std::vector<Picture> ChunkEach(const char* type, uint32_t length) {
  const auto zeros = Shared(PngWithZeros(type, length)), marked = Shared(PngWithZeros(type, length, true));
  std::vector<Picture> pictures;
  for (int i = 0; i < 200; ++i) pictures.push_back({"p" + std::to_string(i) + ".png", zeros, 0, true, marked});
  return pictures;
}

const Book& HostileBookOf(Hostile kind) {
  static std::map<Hostile, std::unique_ptr<Book>> books;
  auto& book = books[kind];
  if (!book) {
    std::shared_ptr<const std::string> bytes;
    std::string extension = ".png";
    switch (kind) {
      case kGifFailingAtFirstCode:
        bytes = Shared(Text(testsupport::GifOfCodesThatMeanNothing(10'000, 10'000, 16 << 10)));
        extension = ".gif";
        break;
      case kGifFailingAt90:
        bytes = Shared(Text(testsupport::GifFailingPartway(10'000, 10'000, 0.9)));
        extension = ".gif";
        break;
      case kGifOfOneColour:
        bytes = Shared(Text(testsupport::GifOfOneColour(10'000, 10'000)));
        extension = ".gif";
        break;
      case kDamagedSvg:
        bytes = Shared(testsupport::SvgOfNestedReferences(7, 10));
        extension = ".svg";
        break;
      case kCrossingSvg:
        bytes = Shared(testsupport::SvgOfCrossingPath(20'000, 4000));
        extension = ".svg";
        break;
      case kPngWithHugeText: bytes = Shared(PngWithZeros("tEXt", 200u << 20)); break;
      case kPngWithHugeProfile: bytes = Shared(PngWithZeros("iCCP", 200u << 20)); break;
      case kPngWithHugePalette: bytes = Shared(PngWithZeros("PLTE", 200u << 20)); break;
      case kPngsWithNineMiBOfText: bytes = Shared(PngWithZeros("tEXt", 9u << 20)); break;
      default: break;
    }
    std::vector<Picture> pictures;
    switch (kind) {
      case kPrivateChunkEach: pictures = ChunkEach("prIv", 16'000'000); break;
      case kCompressedTextEach: pictures = ChunkEach("zTXt", 15'600'000); break;
      case kInternationalTextEach: pictures = ChunkEach("iTXt", 15'600'000); break;
      case kProfileEach: pictures = ChunkEach("iCCP", 15'600'000); break;
      case kNineMiBOfTextEach: pictures = ChunkEach("tEXt", 9u << 20); break;
      case kClaimingFourGiBEach: {
        const auto png = Shared(Text(platform::EncodePng({2, 2, std::vector<uint8_t>(16, 200)}).bytes));
        for (int i = 0; i < 200; ++i)
          pictures.push_back({"p" + std::to_string(i) + ".png", png, uint64_t{4} << 30, true, nullptr, uint64_t{4} << 30});
        break;
      }
      default:
        for (int i = 0; i < 200; ++i) pictures.push_back({"p" + std::to_string(i) + extension, bytes});
        break;
    }
    book = WriteBook(pictures);
  }
  return *book;
}

void BM_ImportHostileBook(benchmark::State& state) {
  ImportBook(state, HostileBookOf(static_cast<Hostile>(state.range(0))));
}
BENCHMARK(BM_ImportHostileBook)
    ->ArgNames({"shape", "import"})
    ->ArgsProduct({{kGifFailingAtFirstCode, kGifFailingAt90, kGifOfOneColour, kDamagedSvg, kCrossingSvg,
                    kPngWithHugeText, kPngWithHugeProfile, kPngWithHugePalette, kPngsWithNineMiBOfText,
                    kPrivateChunkEach, kCompressedTextEach, kInternationalTextEach, kProfileEach, kNineMiBOfTextEach,
                    kClaimingFourGiBEach},
                   {kMarkdown, kDocx, kEpub}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

// ---- The Markdown folders of the earlier work: 500 of a shape ----

constexpr int kPictures = 500;

// A grey RGB PNG of 10,000 x 10,000 pixels: about 380 KB.
std::string GreyPngAtTheCap() {
  return testsupport::PngByRows(10'000, 10'000, testsupport::PngRowFormat::kRgb8,
                                [](uint32_t, std::string& row) { std::fill(row.begin(), row.end(), '\xc8'); });
}

enum Folder {
  kHugeSvg,
  kPngAtTheCap,
  kPngSignatureThenJunk,
  kJpegMarkersThenJunk,
  kMissing,
  kGifWithoutPixels,
  kGifFailingOnceDecoded,
  kPngWithHugeTextFile,
  kPngWithHugeProfileFile,
  kPngWithHugePaletteFile,
};

// A folder of pictures of one kind and a Markdown file naming them.
fs::path MakeFolder(Folder kind) {
  char pattern[] = "/tmp/quillfern-picture-bench-XXXXXX";
  const fs::path folder = ::mkdtemp(pattern);
  const auto write = [](const fs::path& path, const std::string& bytes, uint64_t size) {
    std::ofstream(path, std::ios::binary) << bytes;
    if (size > bytes.size()) fs::resize_file(path, size);  // sparse: junk that costs no disk
  };
  // Hard links: one file on disk, 500 paths to read.
  const auto once = [&folder](int i, const fs::path& path, const std::function<void(const fs::path&)>& make) {
    if (i == 0) make(path);
    else fs::create_hard_link(folder / ("p0" + path.extension().string()), path);
  };
  const auto gifOf = [&write](std::vector<uint8_t> bytes) {
    return [&write, bytes](const fs::path& path) { write(path, std::string(bytes.begin(), bytes.end()), 0); };
  };
  const auto pngWith = [](const char* chunk) {
    return [chunk](const fs::path& path) { testsupport::WritePngWithChunk(path, chunk, 500u << 20); };  // sparse
  };
  std::string markdown = "# Pictures\n\n";
  const int lines = kind == kMissing ? 100'000 : kPictures;
  const bool gif = kind == kGifWithoutPixels || kind == kGifFailingOnceDecoded;
  for (int i = 0; i < lines; ++i) {
    const std::string name = "p" + std::to_string(i) + (kind == kHugeSvg ? ".svg" : gif ? ".gif" : ".png");
    markdown += "![](" + name + ")\n\n";
    const fs::path path = folder / name;
    switch (kind) {
      case kHugeSvg:
        write(path, "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100000\" height=\"100000\"><rect "
                    "width=\"100%\" height=\"100%\"/></svg>", 0);
        break;
      case kPngAtTheCap:
        once(i, path, [&write](const fs::path& first) { write(first, GreyPngAtTheCap(), 0); });
        break;
      case kPngSignatureThenJunk: write(path, "\x89PNG\r\n\x1a\n", uint64_t{512} << 20); break;
      case kJpegMarkersThenJunk: write(path, "\xff\xd8\xff\xe0", uint64_t{512} << 20); break;
      case kMissing: break;
      case kGifWithoutPixels: once(i, path, gifOf(testsupport::GifWithoutPixels(10'000, 10'000))); break;
      case kGifFailingOnceDecoded:
        once(i, path, gifOf(testsupport::GifOfCodesThatMeanNothing(10'000, 10'000, 16 << 10)));
        break;
      case kPngWithHugeTextFile: once(i, path, pngWith("tEXt")); break;
      case kPngWithHugeProfileFile: once(i, path, pngWith("iCCP")); break;
      case kPngWithHugePaletteFile: once(i, path, pngWith("PLTE")); break;
    }
  }
  write(folder / "book.md", markdown, 0);
  return folder;
}

void BM_ImportHostilePictures(benchmark::State& state) {
  const fs::path folder = MakeFolder(static_cast<Folder>(state.range(0)));
  size_t pictures = 0, messages = 0;
  double cpu = 0;
  for (auto _ : state) {
    CBrindlecastDoc doc;
    ResetPeak();
    const double before = ProcessorSeconds();
    const document::ImportOutcome outcome = document::ImportMarkdownFilesWithImages(doc, {folder / "book.md"});
    cpu = ProcessorSeconds() - before;
    pictures = doc.pictures.size();
    messages = outcome.messages.size();
    benchmark::DoNotOptimize(doc.book.blocks.data());
  }
  state.counters["pictures"] = static_cast<double>(pictures);
  state.counters["messages"] = static_cast<double>(messages);
  state.counters["cpu_s"] = cpu;
  state.counters["peak_MB"] = PeakMiB();
  fs::remove_all(folder);
}
BENCHMARK(BM_ImportHostilePictures)
    ->ArgName("folder")
    ->DenseRange(kHugeSvg, kPngWithHugePaletteFile)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

}  // namespace
