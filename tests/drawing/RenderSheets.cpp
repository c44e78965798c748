// Renders drawings and a composed picture block through the Cairo render
// sink into PNG pictures in the build's artifacts folder, and compares each
// with its small golden picture in tests/data/drawing/ within a tolerance.
// With QUILLFERN_UPDATE_GOLDEN=1 in the environment it rewrites the golden
// pictures instead.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>

#include "document/PictureThumbnail.h"
#include "drawing/DrawingTextServices.h"
#include "drawing/PannFormat.h"
#include "drawing/PictureCompositing.h"
#include "drawing/Render.h"

using namespace pathlib;
using platform::RasterImage;

namespace {

// A file that is missing or can't be opened gives an empty vector, because the iterator of a
// stream that failed to open equals the end iterator at once. Check depends on this and leaves it
// to the decoder's result to report the golden picture as absent.
std::vector<uint8_t> ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces the whole content of an existing file. An ofstream creates the file but not its folder,
// which is why main makes the artifacts folder before the first sheet.
bool WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return bool(out);
}

// Same size, at most 2 % of the pixels off by more than 48 in a channel and
// a mean channel difference of at most 4: antialiasing and font hinting may
// move edges a little, a wrong colour or a missing object may not.
bool CloseEnough(const RasterImage& a, const RasterImage& b, std::string& why) {
  if (a.width != b.width || a.height != b.height) {
    why = "size " + std::to_string(a.width) + "x" + std::to_string(a.height) + " against " +
          std::to_string(b.width) + "x" + std::to_string(b.height);
    return false;
  }
  // The sizes are equal from here on, so one index walks both pixel arrays, four bytes to a pixel.
  uint64_t off = 0, total = 0;
  for (size_t i = 0; i < a.pixels.size(); i += 4) {
    // A pixel counts once however many channels differ, by its largest difference, and alpha is
    // compared like a colour.
    int worst = 0;
    for (int c = 0; c < 4; ++c) {
      const int d = std::abs(int(a.pixels[i + c]) - int(b.pixels[i + c]));
      worst = std::max(worst, d);
      total += d;
    }
    if (worst > 48) ++off;
  }
  const double pixels = double(a.width) * a.height;
  const double mean = double(total) / (pixels * 4);
  // The two limits catch different faults. On the 500 x 140 text sheet up to 1400 of the 70000
  // pixels may be off. A picture shifted by 5 in each channel has no pixel off by more than 48,
  // yet fails on its mean of 5.
  if (off > 0.02 * pixels || mean > 4) {
    why = std::to_string(off) + " pixels off, mean difference " + std::to_string(mean);
    return false;
  }
  return true;
}

// Carries the folders and the mode from main through the sheets and counts the failures instead of
// stopping at the first, so one run reports on each sheet. main turns the count into the exit
// code.
struct Sheets {
  std::filesystem::path artifacts;
  std::filesystem::path golden;
  bool update = false;
  int failures = 0;

  void Check(const std::string& name, const RasterImage& image) {
    // Without a width there is nothing to encode or compare. This counts as a failure in update
    // mode too, and the golden picture stays as it was.
    if (image.width <= 0) {
      std::fprintf(stderr, "%s: nothing rendered\n", name.c_str());
      ++failures;
      return;
    }
    const std::vector<uint8_t> png = platform::EncodePng(image).bytes;
    // Written before the comparison, so a sheet that fails below still leaves its picture to look
    // at beside the golden one.
    WriteFile(artifacts / (name + ".png"), png);
    const std::filesystem::path goldenFile = golden / (name + ".png");
    if (update) {
      WriteFile(goldenFile, png);
      return;
    }
    const platform::DecodeResult expected = platform::DecodeImage(ReadFile(goldenFile));
    // Preset for the case where the golden picture doesn't decode: the || below then skips
    // CloseEnough and this text is printed. Otherwise CloseEnough replaces it with its own reason
    // when it returns false.
    std::string why = "no golden picture " + goldenFile.string();
    if (!expected.ok() || !CloseEnough(image, expected.image, why)) {
      std::fprintf(stderr, "%s: %s\n", name.c_str(), why.c_str());
      ++failures;
    }
  }
};

textlib::TextStyle Style(double size, uint32_t color = 0, bool underline = false) {
  textlib::TextStyle style;
  style.font = textlib::FontRegistry::Intern("DejaVu Sans");
  style.size = size;
  style.color = color;
  style.underline = underline;
  return style;
}

// Paints the interior alone; PaintSheet switches the stroke back on after calling this.
PathStyle Fill(Color c) {
  PathStyle style;
  style.fill = SolidPaint(c);
  style.stroked = false;
  return style;
}

// The 255 goes into the alpha bytes as well, so the picture is opaque. Widening w first keeps the
// product in size_t.
RasterImage White(int w, int h) {
  return {w, h, std::vector<uint8_t>(size_t(w) * h * 4, 255)};
}

Path Circle(Point centre, double r) {
  // Four cubic quarter arcs, clockwise from the left.
  const double k = 0.5523 * r;
  Path p;
  p.Append(kMoveTo, {centre.x - r, centre.y});
  // A row holds two control points and then the end point of its arc, which is where the next row
  // starts.
  const Point pts[4][3] = {{{centre.x - r, centre.y - k}, {centre.x - k, centre.y - r}, {centre.x, centre.y - r}},
                           {{centre.x + k, centre.y - r}, {centre.x + r, centre.y - k}, {centre.x + r, centre.y}},
                           {{centre.x + r, centre.y + k}, {centre.x + k, centre.y + r}, {centre.x, centre.y + r}},
                           {{centre.x - k, centre.y + r}, {centre.x - r, centre.y + k}, {centre.x - r, centre.y}}};
  for (const auto& q : pts) {
    p.Append(kCurve, q[0], 0, 0, 0, 0, 0);
    p.Append(kCurve, q[1], 0, 0, 0, 0, 0);
    p.Append(kCurve, q[2]);
  }
  // The last arc ends on the point the path began with, so closing it adds no visible edge.
  p.nodes.back().closes = 1;
  return p;
}

// Puts three kinds of text side by side so that none covers another: the wrapped box spans x from
// 10 to 190, the circle from 240 to 340 and the cage from 380 to 490.
RasterImage TextSheet() {
  Document d;
  // Wrapped, justified text with a coloured and an underlined word.
  TextBox wrapped = InitTextBox();
  wrapped.left = 10, wrapped.top = 10, wrapped.width = 180;
  wrapped.style = Fill(MakeColor(20, 20, 20));
  wrapped.text.InsertAtCaret(U"Quillfern sets justified text in boxes, with ", Style(14));
  wrapped.text.InsertAtCaret(U"red", Style(14, 0xffd01010));
  wrapped.text.InsertAtCaret(U" words and ", Style(14));
  wrapped.text.InsertAtCaret(U"underlined", Style(14, 0xff1040c0, true));
  wrapped.text.InsertAtCaret(U" ones, wrapped at the edge.", Style(14));
  textlib::ParagraphStyle justified;
  justified.alignment = 3;
  wrapped.text.SetParagraphStyle(0, justified);
  d.AddTextBox(0, wrapped);

  // Text on a circle.
  TextBox ring = InitTextBox();
  // Far wider than 23 characters of size 13 need, so the width doesn't break the line that goes
  // round the circle.
  ring.left = 0, ring.top = 0, ring.width = 1000;
  ring.boxMode = 1;
  ring.style = Fill(MakeColor(0, 100, 40));
  ring.text.InsertAtCaret(U"Around the circle we go", Style(13));
  ring.textPath = Circle({290, 70}, 50);
  d.AddTextBox(0, ring);

  // Caged text.
  TextBox caged = InitTextBox();
  caged.left = 0, caged.top = 0, caged.width = 200;
  caged.style = Fill(MakeColor(120, 0, 120));
  caged.text.InsertAtCaret(U"Caged", Style(40));
  // The corners run clockwise from the upper left. No two sides of this quadrilateral are
  // parallel, so an affine transform could not produce the same shape.
  caged.cage = Cage{0, 0, 120, 50, {380, 20}, {490, 40}, {480, 120}, {390, 100}};
  d.AddTextBox(0, caged);

  return RenderDrawingToBitmap(nullptr, d, 500, 140, {}, {}).image;
}

RasterImage PaintSheet() {
  Document d;
  // Nine squares, one for each paint kind from 0 to 8, start at x = 10, 70 and so on up to 490.
  // The last ends at 540, which leaves room for its outline in the 550 wide sheet.
  for (int kind = 0; kind <= 8; ++kind) {
    const double x = 10 + kind * 60;
    Path square;
    square.Append(kMoveTo, {x, 10});
    square.Append(kLineTo, {x + 50, 10});
    square.Append(kLineTo, {x + 50, 60});
    square.Append(kLineTo, {x, 60});
    square.nodes.back().closes = 1;
    PathStyle style = Fill(0);
    style.stroked = true;
    style.width = 3;
    style.outline = SolidPaint(MakeColor(30, 30, 30));
    style.fill.kind = uint8_t(kind);
    style.fill.colors[0] = MakeColor(230, 60, 20);
    style.fill.colors[1] = MakeColor(20, 90, 230);
    style.fill.colors[2] = MakeColor(40, 200, 60);
    style.fill.colors[3] = MakeColor(250, 220, 30);
    // The paint's geometry is in the drawing's coordinates, so it has to be fitted to each square
    // after x is known.
    style.fill.PlaceInBox(x, 10, x + 50, 60);
    // A transparency ramp over every square: opaque at the top, faint below.
    style.fillTransparency.kind = kPaintLinear;
    style.fillTransparency.p0 = {x, 10};
    style.fillTransparency.p1 = {x, 60};
    // A level is what is taken from the opacity: 0 at y = 10 is opaque, 100 halfway down leaves
    // about 155 of 255, and 200 at y = 60 leaves about 55.
    style.fillTransparency.levels[0] = 0;
    style.fillTransparency.levels[1] = 200;
    d.AddPath(0, square, style);
  }
  // Over a checker background, so the transparency shows.
  RasterImage checker = White(550, 70);
  for (int y = 0; y < 70; ++y) {
    for (int x = 0; x < 550; ++x) {
      // Fills three bytes and so leaves the alpha at 255. The cell at x = 10, y = 0 has the sum 1
      // and turns grey; the one at 0, 0 stays white.
      if ((x / 10 + y / 10) % 2) std::fill_n(&checker.pixels[(size_t(y) * 550 + x) * 4], 3, 190);
    }
  }
  return RenderDrawingToBitmap(&checker, d, 550, 70, {}, {}).image;
}

// A picture block: a coloured picture with a brightness and a crop step
// and a drawing of a rectangle mark and an arrow.
BlockPicture PictureBlock(const RasterImage& picture) {
  Document d;
  AddLegacyRectangleAnnotation(d, 60, 40, 120, 80, 220, 20, 20, 6);
  AddLegacyArrowAnnotation(d, 220, 150, 90, 30, -30, 20, 20, 200);
  BlockPicture block;
  // Has to match the key under which main puts the picture into the pool.
  block.pictureId = 1;
  PictureEditStep brighter;
  brighter.kind = 3;
  // Adds 0.15 of the full scale, about 38 of 255, to the colour channels.
  brighter.SetSlotFloat(0, 0.15f);
  // Cuts the 340 x 230 landscape to 300 x 200. The drawing's coordinates still count in the
  // uncropped picture, since crops are applied after it is drawn.
  block.editSteps = {brighter, PictureEditStep::MakeCrop(20, 10, 300, 200)};
  auto scene = std::make_shared<model::ImageAnnotationScene>();
  scene->rawBytes = EncodePann(d);
  block.annotations = scene;
  (void)picture;
  return block;
}

RasterImage Landscape() {
  RasterImage image = White(340, 230);
  for (int y = 0; y < 230; ++y) {
    for (int x = 0; x < 340; ++x) {
      uint8_t* p = &image.pixels[(size_t(y) * 340 + x) * 4];
      // Red runs from 40 to 209, green from 80 to 194 and blue from 200 down to 86. Even with the
      // 38 added by the block's brightness step no channel reaches 255, so the gradients stay
      // intact.
      p[0] = uint8_t(40 + x / 2);
      p[1] = uint8_t(80 + y / 2);
      p[2] = uint8_t(200 - y / 2);
    }
  }
  return image;
}

}  // namespace

// Exits with 2 on missing arguments, 1 when a sheet failed and 0 otherwise. With golden pictures
// being rewritten, an empty render is what still counts as a failure.
int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: drawing_render_sheets <artifacts folder> <golden folder>\n");
    return 2;
  }
  Sheets sheets;
  sheets.artifacts = argv[1];
  sheets.golden = argv[2];
  const char* update = std::getenv("QUILLFERN_UPDATE_GOLDEN");
  // getenv gives null for an unset variable, so that is tested first. A value other than exactly
  // "1" leaves the comparison on.
  sheets.update = update && std::string(update) == "1";
  std::error_code ec;
  std::filesystem::create_directories(sheets.artifacts, ec);
  textlib::CreateDrawingTextServices();

  sheets.Check("render-text", TextSheet());
  sheets.Check("render-paints", PaintSheet());

  const RasterImage landscape = Landscape();
  const std::vector<uint8_t> pictureBytes = platform::EncodePng(landscape).bytes;
  BlockPicture block = PictureBlock(landscape);
  // Keyed by the block's pictureId. The thumbnail call below gets the pool by address, so it must
  // still exist then.
  const PicturePool pool{{1, PictureAsset{pictureBytes, landscape.width, landscape.height}}};
  // As the exports get it, and as the block view's thumbnail in e-ink grey.
  sheets.Check("render-picture-export",
               platform::DecodeImage(RenderPictureToPng(pictureBytes, block, pool, {})).image);
  // Writes its result into the block, from which the next line decodes it. Mode 1 stands for
  // sixteen grey levels.
  RebuildPictureThumbnail(block, pool.at(1), {}, {&pool, EinkOutputSetting{true, 1}});
  sheets.Check("render-picture-thumbnail", platform::DecodeImage(block.thumbnail).image);
  return sheets.failures == 0 ? 0 : 1;
}
