// Cairo painting of the annotation canvas and its editing overlay.
#include "pictureeditor/CanvasPainter.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "drawing/AutoShapeHosts.h"
#include "platform/TextConvert.h"

namespace pictureeditor {

using pathlib::AffineMatrix2D;
using pathlib::Rect;

namespace {

// Colours here are packed as alpha, red, green, blue from the top byte down, the order SetArgb
// unpacks: 0xFF1E90FF is opaque with red 30, green 144 and blue 255.
constexpr uint32_t kAccent = 0xFF1E90FF;
constexpr uint32_t kHandleFill = 0xFFFFFFFF;
constexpr uint32_t kHandleLine = 0xFF141414;
constexpr uint32_t kShapeHandleFill = 0xFF96DBFD;
constexpr uint32_t kShapeHandleLine = 0xFF51B2E7;
constexpr uint32_t kControlLine = 0xFF969696;

void SetArgb(cairo_t* cr, uint32_t argb) {
  cairo_set_source_rgba(cr, ((argb >> 16) & 255) / 255.0, ((argb >> 8) & 255) / 255.0, (argb & 255) / 255.0,
                        (argb >> 24) / 255.0);
}

void SetRgba(cairo_t* cr, int r, int g, int b, int a) { cairo_set_source_rgba(cr, r / 255.0, g / 255.0, b / 255.0, a / 255.0); }

void SetColor(cairo_t* cr, pathlib::Color c) {
  SetRgba(cr, pathlib::ColorRed(c), pathlib::ColorGreen(c), pathlib::ColorBlue(c), pathlib::ColorAlpha(c));
}

// A client point rounded half away from zero, placed on the pixel centre so
// one-pixel lines stay crisp.
struct Px {
  double x, y;
};
// Returns whole pixels; the half pixel is added later, by Line and StrokeRect or by the caller of
// Handle. With left 10 and scale 1.5, x = 3 gives 14.5, rounded to 15, and Line then draws at
// 15.5.
Px ToPx(const CanvasView& v, Point p) {
  return {double(std::lround(v.left + p.x * v.scale)), double(std::lround(v.top + p.y * v.scale))};
}

// A dash count of 0 makes cairo draw solid lines again. Helpers that switch dashes on call this
// with false after stroking, since the setting would otherwise stay in the shared context.
void Dashed(cairo_t* cr, bool on) {
  static const double dash[] = {4, 3};
  cairo_set_dash(cr, dash, on ? 2 : 0, 0);
}

void StrokeRect(cairo_t* cr, double x, double y, double w, double h, uint32_t argb, double width, bool dashed) {
  // The half pixel centres a one-pixel stroke on a row of pixels; on whole coordinates it would
  // cover two rows at half strength.
  cairo_rectangle(cr, x + 0.5, y + 0.5, w, h);
  SetArgb(cr, argb);
  cairo_set_line_width(cr, width);
  Dashed(cr, dashed);
  cairo_stroke(cr);
  Dashed(cr, false);
}

enum class Figure { Square, Circle, Diamond };

// `c` is the centre of the figure. The diamond has a fixed reach of 6 pixels and ignores `size`.
// The path is kept after filling so that the outline follows the same shape.
void Handle(cairo_t* cr, Px c, double size, Figure figure, uint32_t fill, uint32_t line, double width) {
  const double h = size / 2;
  if (figure == Figure::Circle) {
    // cairo_arc joins the arc to a current point if there is one, so the path is emptied first to
    // avoid a stray line.
    cairo_new_path(cr);
    cairo_arc(cr, c.x, c.y, h, 0, 2 * M_PI);
  } else if (figure == Figure::Diamond) {
    cairo_move_to(cr, c.x, c.y - 6);
    cairo_line_to(cr, c.x + 6, c.y);
    cairo_line_to(cr, c.x, c.y + 6);
    cairo_line_to(cr, c.x - 6, c.y);
    cairo_close_path(cr);
  } else {
    cairo_rectangle(cr, c.x - h, c.y - h, size, size);
  }
  SetArgb(cr, fill);
  cairo_fill_preserve(cr);
  SetArgb(cr, line);
  cairo_set_line_width(cr, width);
  cairo_stroke(cr);
}

void Line(cairo_t* cr, Px a, Px b, uint32_t argb, double width, bool dashed) {
  cairo_move_to(cr, a.x + 0.5, a.y + 0.5);
  cairo_line_to(cr, b.x + 0.5, b.y + 0.5);
  SetArgb(cr, argb);
  cairo_set_line_width(cr, width);
  Dashed(cr, dashed);
  cairo_stroke(cr);
  Dashed(cr, false);
}

// `y` is the baseline of the text, not its top.
void Text(cairo_t* cr, const std::string& utf8, double x, double y, double size) {
  cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, size);
  cairo_move_to(cr, x, y);
  cairo_show_text(cr, utf8.c_str());
}

// Has to use the same face and size as Text, because centring and wrapping rely on this width. The
// advance is used rather than the ink width, so spaces at the end of a line count too.
double TextWidth(cairo_t* cr, const std::string& utf8, double size) {
  cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, size);
  cairo_text_extents_t e;
  cairo_text_extents(cr, utf8.c_str(), &e);
  return e.x_advance;
}

void CentredLines(cairo_t* cr, const std::vector<std::string>& lines, double cx, double top, double size) {
  // Baselines are 1.3 times the size apart, and the first one lies that far below `top`.
  for (size_t i = 0; i < lines.size(); ++i)
    Text(cr, lines[i], cx - TextWidth(cr, lines[i], size) / 2, top + size * 1.3 * double(i + 1), size);
}

// Lines of UTF-8 text cut at '\n'.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  // Empty text gives one empty line, and a newline at the end gives an empty last line. On the
  // last piece `end` is npos, and substr cuts the oversized length to what remains.
  for (size_t start = 0;;) {
    const size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end - start));
    if (end == std::string::npos) return lines;
    start = end + 1;
  }
}

// The lines of `text` wrapped at word breaks to `limit` pixels wide; a word
// longer than that is cut between characters.
std::vector<std::string> WrappedLines(cairo_t* cr, const std::string& text, double limit, double size) {
  std::vector<std::string> out;
  auto fits = [&](const std::string& line) { return TextWidth(cr, line, size) <= limit; };
  for (const std::string& paragraph : Lines(text)) {
    std::string line;
    size_t start = 0;
    // The body runs at least once, so an empty paragraph still yields an empty line and blank
    // lines in the text survive.
    do {
      size_t end = paragraph.find(' ', start);
      if (end == std::string::npos) end = paragraph.size();
      const std::string word = paragraph.substr(start, end - start);
      start = end + 1;
      // Words are added to the line as long as it fits; the first word has no space before it.
      if (fits(line.empty() ? word : line + ' ' + word)) {
        line = line.empty() ? word : line + ' ' + word;
        continue;
      }
      // After the move the string's content is unspecified, so it is cleared before being used
      // again.
      if (!line.empty()) out.push_back(std::move(line));
      line.clear();
      // The word starts a new line and is added character by character. One that fits ends up
      // whole and stays open for the next words; one that is too long is cut wherever the next
      // character would pass the limit.
      for (size_t i = 0; i < word.size();) {
        // Bytes of the form 10xxxxxx continue a UTF-8 character, so `next` moves past them and a
        // cut cannot fall inside a character.
        size_t next = i + 1;
        while (next < word.size() && (static_cast<unsigned char>(word[next]) & 0xC0) == 0x80) ++next;
        const std::string piece = word.substr(i, next - i);
        // The test for an empty line lets a single character wider than the limit stand alone
        // instead of pushing out an empty line before it.
        if (!line.empty() && !fits(line + piece)) out.push_back(std::move(line)), line.clear();
        line += piece;
        i = next;
      }
    } while (start <= paragraph.size());
    out.push_back(std::move(line));
  }
  return out;
}

// The advice to make a picture, or, when the host holds one that cannot be
// shown, why it cannot.
void PaintEmptyState(cairo_t* cr, int w, int h, uint32_t colour, const std::u16string& unshownPicture) {
  if (w < 40 || h < 40) return;
  SetArgb(cr, colour);
  const double title = 16, body = 12.7;  // 12 pt and 9.5 pt at 96 dpi
  const bool unshown = !unshownPicture.empty();
  const std::vector<std::string> bodyLines =
      unshown ? Lines(platform::Utf16ToUtf8(unshownPicture))
              : std::vector<std::string>{"Click New for a blank canvas, Import a picture file,",
                                         "or Paste one from the clipboard (Ctrl+V).",
                                         "You can also drop an image file here."};
  // The heights of the title and the body; with the gap of 6 they are centred as one block. For
  // three body lines a is 20.8 and b about 49.5, so a client height of 300 gives top = 111.
  const double a = title * 1.3, b = body * 1.3 * double(bodyLines.size());
  const double top = std::floor((h - a - b - 6) / 2);
  // Taking off 0.3 of the size cancels part of the 1.3 that CentredLines adds, so the first
  // baseline lies one text size below the top: 111 + 16 = 127 for the title in that case.
  CentredLines(cr, {unshown ? kUnshownPictureTitle : "No picture yet"}, w / 2.0, top - title * 0.3, title);
  CentredLines(cr, bodyLines, w / 2.0, top + a + 6 - body * 0.3, body);
}

// Previews show a paint with several colours flat, in its first one.
pathlib::Color FirstColour(const pathlib::Paint& paint) { return paint.colors[0]; }

// ---- the text tool overlay, in picture units through the box's frame ----

void PaintTextToolOverlay(cairo_t* cr, const CanvasView& view, CanvasController& c) {
  // Unlike ToPx this does not round, so the frame, selection and caret of a rotated box keep their
  // exact angles.
  auto toClient = [&](Point p) { return Point{view.left + p.x * view.scale, view.top + p.y * view.scale}; };
  if (c.DragKind() == kDragTextCreation) {
    Point s = c.TextCreateStart(), e = c.TextCreateCurrent();
    // Without Ctrl the preview is levelled at the height of the press, as FinishTextCreation will
    // place the box, and vertical movement is ignored.
    if (!c.TextCreateCtrl()) {
      const double x0 = std::min(s.x, e.x), x1 = std::max(s.x, e.x);
      s = {x0, s.y};
      e = {x1, s.y};
    }
    const Point a = toClient(s), b = toClient(e);
    const double len = pathlib::Distance(s, e);
    // Drags longer than 8 picture units also show a band 30 units deep. The normal is the drag
    // turned by a quarter: from (0, 0) to (60, 0) it is (0, 60) * 0.5 = (0, 30), which lies below
    // the line as y grows downwards.
    if (len > 8) {
      const Point n = Point{-(e.y - s.y), e.x - s.x} * (30 / len);
      const Point a2 = toClient(s + n), b2 = toClient(e + n);
      cairo_move_to(cr, a.x, a.y);
      cairo_line_to(cr, b.x, b.y);
      cairo_line_to(cr, b2.x, b2.y);
      cairo_line_to(cr, a2.x, a2.y);
      cairo_close_path(cr);
      SetRgba(cr, 102, 160, 208, 40);
      cairo_fill(cr);
    }
    cairo_move_to(cr, a.x, a.y);
    cairo_line_to(cr, b.x, b.y);
    SetRgba(cr, 102, 160, 208, 255);
    cairo_set_line_width(cr, 1.5 * view.scale);
    cairo_stroke(cr);
  }
  InlineTextEditor* editor = c.TextEditor();
  pathlib::TextBox* box = editor ? editor->Box() : nullptr;
  if (!box) return;
  // The content bounds, element boxes and caret read below come from the layout, so it has to be
  // current first.
  box->EnsureLayout();
  auto map = [&](Point p) { return toClient(box->MapThroughCage(box->transform.Map(p))); };
  if (box->boxMode == 0) {
    const Rect r = box->ContentBounds();
    const Point corners[4] = {{r.x0, r.y0}, {r.x1, r.y0}, {r.x1, r.y1}, {r.x0, r.y1}};
    // The dashes are cut in the box's own units, 4 on and 3 off, and both ends of each are mapped,
    // so the frame follows a side that the cage bends. A side 10 long gets dashes from 0 to 4 and
    // from 7 to 10.
    for (int e = 0; e < 4; ++e) {
      const Point from = corners[e], to = corners[(e + 1) % 4];
      const double len = pathlib::Distance(from, to);
      // A side without length has no direction, and the steps below divide by len.
      if (len < 1e-6) continue;
      for (double t = 0; t < len; t += 7) {
        const Point p = map(from + (to - from) * (t / len)), q = map(from + (to - from) * (std::min(t + 4, len) / len));
        cairo_move_to(cr, p.x, p.y);
        cairo_line_to(cr, q.x, q.y);
      }
    }
    SetRgba(cr, 225, 90, 90, 255);
    cairo_set_line_width(cr, std::max(1.0, view.scale));
    cairo_stroke(cr);
    const double my = (r.y0 + r.y1) / 2;
    // The corners and the middles of the left and right sides get squares. The half size is scaled
    // by the view, so they grow with the zoom, and they are filled with the colour still set from
    // the frame.
    for (Point h : {corners[0], corners[1], corners[2], corners[3], Point{r.x0, my}, Point{r.x1, my}}) {
      const Point q = map(h);
      const double s = 2.5 * view.scale;
      cairo_rectangle(cr, q.x - s, q.y - s, 2 * s, 2 * s);
    }
    cairo_fill(cr);
  }
  const textlib::RichText& text = box->text;
  if (text.anchor != text.focus) {
    // The focus may lie before the anchor, so the two are ordered first. The range excludes its
    // end: anchor 5 and focus 2 tint elements 2, 3 and 4.
    const uint64_t a = std::min(text.anchor, text.focus), b = std::max(text.anchor, text.focus);
    for (const textlib::ElementBox& e : box->layout.element_boxes) {
      if (e.index < a || e.index >= b) continue;
      const Point p[4] = {map({e.x0, e.top}), map({e.x1, e.top}), map({e.x1, e.bottom}), map({e.x0, e.bottom})};
      cairo_move_to(cr, p[0].x, p[0].y);
      for (int i = 1; i < 4; ++i) cairo_line_to(cr, p[i].x, p[i].y);
      cairo_close_path(cr);
    }
    SetRgba(cr, 102, 160, 208, 90);
    cairo_fill(cr);
  }
  const textlib::LayoutRect& k = box->layout.caret;
  // A caret rectangle equal to the default one means that there is no caret to draw.
  if (!(k == textlib::LayoutRect{})) {
    const Point p[4] = {map({k.x0, k.top}), map({k.x1, k.top}), map({k.x1, k.bottom}), map({k.x0, k.bottom})};
    cairo_move_to(cr, p[0].x, p[0].y);
    for (int i = 1; i < 4; ++i) cairo_line_to(cr, p[i].x, p[i].y);
    cairo_close_path(cr);
    SetRgba(cr, 212, 72, 47, 255);
    // A caret thinner than a pixel is widened so it always shows.
    cairo_set_line_width(cr, 1);
    cairo_fill_preserve(cr);
    cairo_stroke(cr);
  }
}

void PaintNodeEditing(cairo_t* cr, const CanvasView& view, CanvasController& c) {
  const pathlib::Path* path = c.NodeEditor() ? c.NodeEditor()->EditedPath() : nullptr;
  if (!path) return;
  const AffineMatrix2D world = c.drawing.WorldTransform(c.primaryId);
  const std::vector<bool> shown = pathlib::NodeHandleSet(*path);
  auto at = [&](size_t i) { return ToPx(view, world.Map(path->nodes[i].Position())); };
  // The connecting lines are drawn in a pass of their own before the nodes, so that the handles
  // cover the line ends.
  for (size_t i = 0; i < path->nodes.size(); ++i) {
    if (!shown[i] || path->nodes[i].onCurve) continue;
    // A control point belongs to the next node when that is on-curve, else
    // to the nearest on-curve node before it.
    std::optional<size_t> anchor;
    // With on-curve nodes 0 and 3 and controls 1 and 2 between them, control 2 is joined to node 3
    // and control 1 to node 0.
    if (i + 1 < path->nodes.size() && path->nodes[i + 1].onCurve) {
      anchor = i + 1;
    } else {
      anchor = path->PreviousOnCurve(i);
    }
    if (anchor) Line(cr, at(*anchor), at(i), kControlLine, 1, false);
  }
  for (size_t i = 0; i < path->nodes.size(); ++i) {
    if (!shown[i]) continue;
    const auto twin = path->TwinNode(i);
    // A node also shows as selected when its twin is, so the pair looks the same whichever of them
    // carries the flag.
    const bool selected = path->nodes[i].selected || (twin && path->nodes[*twin].selected);
    const uint32_t fill = selected ? kShapeHandleLine : kShapeHandleFill;
    if (!path->nodes[i].onCurve) {
      Handle(cr, at(i), 6, Figure::Circle, fill, kShapeHandleLine, 1.5);
      continue;
    }
    // The look follows ClassifyHandles: 1 gives a circle, 2 a diamond and other results a square.
    const int look = path->ClassifyHandles(i);
    Handle(cr, at(i), 8, look == 1 ? Figure::Circle : look == 2 ? Figure::Diamond : Figure::Square, fill,
           kShapeHandleLine, 1.5);
  }
}

}  // namespace

// The radius has to measure more than 10 pixels on screen: a radius of 8 shows its handles at
// scale 1.5 (12 pixels) but not at scale 1. A true result also guarantees that HandleTool() is not
// null, which PaintHandles relies on.
bool ShowsCornerRadiusHandles(const CanvasView& view, CanvasController& c) {
  if (!c.HandleTool() || !c.TransformTool()) return false;
  const pathlib::Node* node = c.drawing.FindNode(c.primaryId);
  if (!node || node->Kind() != pathlib::kShape) return false;
  const auto& shape = std::get<pathlib::ShapeObject>(node->payload);
  return shape.shapeKind == pathlib::ShapeKind::Rectangle && shape.cornerRadius * view.scale > 10;
}

void PaintHoverLabel(cairo_t* cr, int clientWidth, int clientHeight, double px, double py, const std::string& utf8) {
  if (utf8.empty()) return;
  const double size = 12, pitch = std::ceil(size * 1.3);
  // The wrap width follows the window between 60 and 220 pixels: a client 100 wide gives 86, one
  // 400 wide gives 220 and one 50 wide gives 60.
  const double limit = std::max(std::min(clientWidth - 14.0, 220.0), 60.0);
  const std::vector<std::string> lines = WrappedLines(cr, utf8, limit, size);
  double w = 0;
  for (const std::string& line : lines) w = std::max(w, std::ceil(TextWidth(cr, line, size)));
  const double h = pitch * double(lines.size());
  double x = px + 14;
  // The box goes to the left of the point when it would pass the right edge. With a client 200
  // wide, px 150 and text 80 wide, 254 exceeds 200, so x = 150 - 90 - 14 = 46.
  if (clientWidth < px + w + 24) x = px - (w + 10) - 14;
  // The lower bound of 0 is applied last, so a box wider than the window keeps its left edge, and
  // the start of its text, in view.
  x = std::max(std::min(x, clientWidth - (w + 10)), 0.0);
  double y = py + 12;
  // The same flip upwards: for one line (h = 16) at py = 80 in a client 100 high, y becomes 42,
  // and the box, 26 high, ends 12 pixels above the point.
  if (clientHeight < py + h + 22) y = py - h - 22;
  y = std::max(std::min(y, clientHeight - (h + 10)), 0.0);
  cairo_rectangle(cr, x + 0.5, y + 0.5, w + 10, h + 10);
  SetArgb(cr, 0xF5F2F2F2);
  cairo_fill_preserve(cr);
  SetArgb(cr, 0xFF767676);
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
  SetArgb(cr, 0xFF000000);
  for (size_t i = 0; i < lines.size(); ++i) Text(cr, lines[i], x + 5, y + 5 + size + pitch * double(i), size);
}

namespace {

void PaintAutoShapeHandles(cairo_t* cr, const CanvasView& view, CanvasController& c, const CanvasOverlayState& o);

// The centre cross comes first. After it one set of handles is drawn: path nodes, auto shape
// handles or shape handles each return, and otherwise the transform frame follows.
void PaintHandles(cairo_t* cr, const CanvasView& view, CanvasController& c, const CanvasOverlayState& o) {
  if (const auto centre = c.CentreHandle()) {
    const Px p = ToPx(view, *centre);
    // The cross is drawn twice, wide in white and then thin in a dark colour, so it stands out on
    // light and dark pictures alike.
    for (auto [colour, width] : {std::pair{0xFFFFFFFFu, 3.0}, std::pair{kHandleLine, 1.0}}) {
      cairo_move_to(cr, p.x - 4, p.y - 4);
      cairo_line_to(cr, p.x + 4, p.y + 4);
      cairo_move_to(cr, p.x - 4, p.y + 4);
      cairo_line_to(cr, p.x + 4, p.y - 4);
      SetArgb(cr, colour);
      cairo_set_line_width(cr, width);
      cairo_stroke(cr);
    }
  }
  const pathlib::Node* primary = c.drawing.FindNode(c.primaryId);
  const bool creation = IsCreationTool(o.tool);
  if (c.NodeEditor() && primary && primary->Kind() == pathlib::kPath) {
    PaintNodeEditing(cr, view, c);
    return;
  }
  if (c.AutoShapeEditor() && primary && primary->Kind() == pathlib::kAutoShape) {
    PaintAutoShapeHandles(cr, view, c, o);
    return;
  }
  HandleDragTool* ht = c.HandleTool();
  // Arrows show their own handles whenever the tool exists, other shapes only while EditMode() is
  // 1. While a creation tool is active neither does, and the code goes on to the plain frame.
  if (!creation && ht && primary && primary->Kind() == pathlib::kShape &&
      (std::get<pathlib::ShapeObject>(primary->payload).shapeKind == pathlib::ShapeKind::Arrow || ht->EditMode() == 1)) {
    const std::vector<CanvasHandle> handles = ht->ComputeHandles(c.pick.shapeHandlePick);
    // Both pointers refer to elements of `handles`, which is const and outlives their use. The
    // dashed line needs both ends and is drawn before the handles so that they lie on top.
    const CanvasHandle* tail = nullptr;
    const CanvasHandle* tip = nullptr;
    for (const CanvasHandle& h : handles) {
      if (h.kind == 3) tail = &h;
      if (h.kind == 4) tip = &h;
    }
    if (tail && tip) Line(cr, ToPx(view, tail->position), ToPx(view, tip->position), kAccent, 1, true);
    for (const CanvasHandle& h : handles) {
      if (h.kind == 1) continue;
      const bool round = h.kind == 2 || (h.kind >= 5 && h.kind <= 7) || (h.kind >= 12 && h.kind <= 14);
      Handle(cr, ToPx(view, h.position), 8, round ? Figure::Circle : Figure::Square, kShapeHandleFill,
             kShapeHandleLine, 1.5);
    }
    for (const CanvasHandle& h : handles) {
      // The label waits until hoverTipShown is set and stays away while the pointer is down, so it
      // does not cover a drag.
      if (int(h.kind) != o.hoverShapeHandle || !o.hoverTipShown || c.PointerDown()) continue;
      std::string label;
      for (char16_t ch : ShapeHandleLabel(int(h.kind))) label.push_back(char(ch));  // the labels are ASCII
      const Px p = ToPx(view, h.position);
      // The label is kept inside the size of the target itself, so `cr` has to draw on an image
      // surface; for other surfaces these calls return 0.
      cairo_surface_t* target = cairo_get_target(cr);
      PaintHoverLabel(cr, cairo_image_surface_get_width(target), cairo_image_surface_get_height(target), p.x, p.y,
                      label);
    }
    return;
  }
  SelectionTransformTool* tt = c.TransformTool();
  if (!tt || tt->Ids().empty()) return;
  if (!creation && ShowsCornerRadiusHandles(view, c)) {
    for (const CanvasHandle& h : ht->ComputeHandles(c.pick.shapeHandlePick))
      if (h.kind == 2) Handle(cr, ToPx(view, h.position), 8, Figure::Square, kShapeHandleFill, kShapeHandleLine, 1.5);
  }
  const Rect b = tt->Bounds();
  const Px p0 = ToPx(view, {b.x0, b.y0}), p1 = ToPx(view, {b.x1, b.y1});
  // A selection without width or height still gets a frame one pixel across. It is dashed in the
  // accent colour, and while a creation tool is active it is the last thing drawn here.
  StrokeRect(cr, p0.x, p0.y, std::max(1.0, p1.x - p0.x), std::max(1.0, p1.y - p0.y), kAccent, 1, true);
  if (creation) return;
  for (const CanvasHandle& h : tt->ComputeHandles(c.pick.rotateOffset)) {
    // These two kinds have no square of their own in the frame.
    if (h.kind == 10 || h.kind == 11) continue;
    const Px p = ToPx(view, h.position);
    // This handle stands away from the frame, at the distance given by rotateOffset, so a line
    // ties it to the middle of the top side.
    if (h.kind == 9) {
      Line(cr, {std::floor((p0.x + p1.x) / 2), p0.y}, p, kAccent, 1, false);
      Handle(cr, {p.x + 0.5, p.y + 0.5}, 8, Figure::Circle, kHandleFill, kHandleLine, 1);
    } else {
      Handle(cr, {p.x + 0.5, p.y + 0.5}, 8, Figure::Square, kHandleFill, kHandleLine, 1);
    }
  }
}

// The Skew/Distort frame: its four sides dashed, round corners, square
// edge middles, and the centre mark, a red circle with its cross.
void PaintCageFrame(cairo_t* cr, const CanvasView& view, CanvasController& c) {
  pathlib::CageEdit* cage = c.CageEditor();
  // A cage the editor has refused draws no frame, so no handles appear that could not be dragged.
  if (!cage || cage->refused) return;
  const std::vector<pathlib::CageHandle> handles = cage->Handles();
  if (handles.empty()) return;
  // The modulo joins the fourth corner back to the first and closes the frame.
  for (int i = 0; i < 4; ++i) Line(cr, ToPx(view, cage->corners[i]), ToPx(view, cage->corners[(i + 1) % 4]), kAccent, 1, true);
  for (const pathlib::CageHandle& h : handles) {
    const Px p = ToPx(view, h.point);
    if (h.id == pathlib::kCagePivotHandle) {
      constexpr uint32_t kCentreMark = 0xFFC83C28;
      // The fill is fully transparent, so the picture shows through the centre mark.
      Handle(cr, {p.x + 0.5, p.y + 0.5}, 10, Figure::Circle, 0x00000000u, kCentreMark, 1.5);
      Line(cr, {p.x - 8, p.y}, {p.x + 8, p.y}, kCentreMark, 1.5, false);
      Line(cr, {p.x, p.y - 8}, {p.x, p.y + 8}, kCentreMark, 1.5, false);
    } else {
      // Odd ids are the corners and even ids the edge middles.
      Handle(cr, {p.x + 0.5, p.y + 0.5}, 8, h.id % 2 == 1 ? Figure::Circle : Figure::Square, kShapeHandleFill,
             kShapeHandleLine, 1.5);
    }
  }
}

// The paint editor's nodes: a dashed frame round every target, the lines
// between each target's geometry points as its kind joins them, and every
// node in its own colour (the origin round, the others square), ringed
// orange when selected.
void PaintGradientHandles(cairo_t* cr, const CanvasView& view, CanvasController& c) {
  pathlib::PaintManipulator* paint = c.PaintEditor();
  if (!paint) return;
  const std::vector<pathlib::PaintTarget> targets = paint->CollectTargets();
  for (const pathlib::PaintTarget& t : targets) {
    const pathlib::Node* node = c.drawing.FindNode(t.nodeId);
    if (!node) continue;
    // These bounds are in the parent's coordinates, which is why the parent's world transform is
    // applied below and not the node's own. A rectangle of zeros is taken as nothing to frame.
    Rect r = c.drawing.VisibleBounds(t.nodeId);
    if (r.x0 == 0 && r.y0 == 0 && r.x1 == 0 && r.y1 == 0) continue;
    if (node->parent) r = r.Transformed(c.drawing.WorldTransform(node->parent));
    const Px a = ToPx(view, {r.x0, r.y0}), b = ToPx(view, {r.x1, r.y1});
    StrokeRect(cr, a.x - 3, a.y - 3, b.x - a.x + 6, b.y - a.y + 6, 0x5A1E64DC, 1, true);
  }
  const std::vector<pathlib::PaintHandle> handles = paint->CollectHandles();
  for (const pathlib::PaintTarget& t : targets) {
    // Points are stored by handle index, since CollectHandles returns the handles of all targets
    // in one list. Indices above 3 are skipped, which keeps the writes inside the array.
    std::optional<Px> points[4];
    int highest = -1;
    for (const pathlib::PaintHandle& h : handles) {
      if (!(h.ref.target == t) || h.ref.handleIndex > 3) continue;
      points[h.ref.handleIndex] = ToPx(view, h.world);
      highest = std::max(highest, int(h.ref.handleIndex));
    }
    const pathlib::PathStyle style = t.EffectiveStyle(c.drawing);
    const bool outline = t.channel == 1;
    // The kind comes from the channel being edited, outline for channel 1 and fill otherwise, and
    // from its transparency instead of its colour in transparency mode.
    const uint8_t kind = paint->transparencyMode ? (outline ? style.outlineTransparency : style.fillTransparency).kind
                                                 : (outline ? style.outline : style.fill).kind;
    // Three colours form a triangle. Four colours are joined in the order 0, 1, 3, 2 and back to
    // 0. Other kinds run lines from point 0 to the rest: with a highest index of 2 these are 0-1
    // and 0-2, and with point 0 alone there are none.
    std::vector<std::pair<int, int>> pairs;
    if (kind == pathlib::kPaintThreeColor) {
      pairs = {{0, 1}, {1, 2}, {2, 0}};
    } else if (kind == pathlib::kPaintFourColor) {
      pairs = {{0, 1}, {1, 3}, {3, 2}, {2, 0}};
    } else {
      for (int i = 1; i <= highest; ++i) pairs.push_back({0, i});
    }
    for (auto [i, j] : pairs) {
      // A target may lack some of the points, so a line is drawn only when both of its ends were
      // found.
      if (points[i] && points[j]) Line(cr, *points[i], *points[j], 0xE61E64DC, 1.5, false);
    }
  }
  for (const pathlib::PaintHandle& h : handles) {
    const Px p = ToPx(view, h.world);
    // Repacks the colour into the alpha-first order that Handle and SetArgb expect.
    const uint32_t argb = uint32_t(pathlib::ColorAlpha(h.color)) << 24 | uint32_t(pathlib::ColorRed(h.color)) << 16 |
                          uint32_t(pathlib::ColorGreen(h.color)) << 8 | uint32_t(pathlib::ColorBlue(h.color));
    Handle(cr, {p.x + 0.5, p.y + 0.5}, 10, h.ref.handleIndex == 0 ? Figure::Circle : Figure::Square, argb,
           h.selected ? 0xFFFF7800u : 0xFF14283Cu, h.selected ? 2.5 : 1);
  }
}

// The chosen segment of the selected auto shape: its paths traced in a
// wide translucent blue over their own strokes, its labels' boxes tinted.
void PaintAutoShapeSegment(cairo_t* cr, const CanvasView& view, const pathlib::Document& drawing, uint32_t id,
                           const pathlib::AutoShape& shape) {
  const AffineMatrix2D world = drawing.WorldTransform(id);
  // A point passes through the shape's transform, then its cage, then the drawing, then the view.
  // The cage has to come after the transform, because it bends the already placed shape.
  const auto toClient = [&](Point q) {
    Point local = shape.transform.Map(q);
    if (shape.cage) local = shape.cage->MapPoint(local);
    const Point w = world.Map(local);
    return Point{view.left + w.x * view.scale, view.top + w.y * view.scale};
  };
  const AffineMatrix2D whole = world * shape.transform;
  // Client pixels per path unit, leaving out the cage. The lower bound keeps the division 0.5 / k
  // finite when the shape is scaled to nothing.
  const double k = std::max(std::hypot(whole.a, whole.c) * view.scale, 1e-9);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  for (const pathlib::AutoShapePath& path : shape.paths) {
    if (path.segment != shape.activeSegment || path.path.Empty()) continue;
    // Half a client pixel expressed in path units: at k = 2 this passes 0.25. Flattening comes
    // before mapping, so a cage can bend the pieces of a straight line only at their ends.
    for (const pathlib::FlatPoint& f : path.path.Flatten(0.5 / k)) {
      const Point q = toClient({f.x, f.y});
      if (f.startsContour) {
        cairo_move_to(cr, q.x, q.y);
      } else {
        cairo_line_to(cr, q.x, q.y);
      }
      if (f.closesContour) cairo_close_path(cr);
    }
    SetRgba(cr, 40, 120, 230, 90);
    // The highlight is 6 pixels wider than the path's own stroke: a width of 2 at k = 1.5 gives 9
    // pixels.
    cairo_set_line_width(cr, 6 + path.style.width * k);
    cairo_stroke(cr);
  }
  for (const pathlib::AutoShapeText& text : shape.texts) {
    if (text.name != shape.activeSegment) continue;
    // The four corners are mapped one by one, so the tint follows a label box that is rotated or
    // bent by the cage.
    const Point corners[] = {toClient({text.box.x0, text.box.y0}), toClient({text.box.x1, text.box.y0}),
                             toClient({text.box.x1, text.box.y1}), toClient({text.box.x0, text.box.y1})};
    cairo_move_to(cr, corners[0].x, corners[0].y);
    for (int i = 1; i < 4; ++i) cairo_line_to(cr, corners[i].x, corners[i].y);
    cairo_close_path(cr);
    SetRgba(cr, 40, 120, 230, 38);
    cairo_fill_preserve(cr);
    SetRgba(cr, 40, 120, 230, 170);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
  }
}

// The script handles of the auto shape the controller edits, after its
// chosen segment: each in its own colour when it names one (outlined in that
// colour darkened to 11/20), a square for a click handle, a circle for the
// others; the hovered one's label after the hover delay.
void PaintAutoShapeHandles(cairo_t* cr, const CanvasView& view, CanvasController& c, const CanvasOverlayState& o) {
  // Not tested for null here: PaintHandles calls this only after finding an AutoShapeEditor. The
  // node has to hold an AutoShape, otherwise std::get throws.
  const pathlib::AutoShapeHandles* handles = c.AutoShapeEditor();
  const auto& shape = std::get<pathlib::AutoShape>(c.drawing.GetNode(handles->nodeId).payload);
  if (!shape.activeSegment.empty()) PaintAutoShapeSegment(cr, view, c.drawing, handles->nodeId, shape);
  const std::vector<pathlib::AutoShapeHandleView> views = handles->Handles();
  for (const pathlib::AutoShapeHandleView& h : views) {
    uint32_t fill = kShapeHandleFill, line = kShapeHandleLine;
    // If the text names no colour, the default fill and line stay. Otherwise each colour channel
    // is darkened in integer arithmetic, 200 becoming 110, and alpha is kept.
    if (uint32_t argb = 0; autoshapes::ParseHandleColour(h.extra, argb)) {
      fill = argb;
      line = (argb & 0xFF000000u) | ((argb >> 16 & 0xFF) * 11 / 20) << 16 | ((argb >> 8 & 0xFF) * 11 / 20) << 8 |
             (argb & 0xFF) * 11 / 20;
    }
    const Px p = ToPx(view, {h.x, h.y});
    Handle(cr, {p.x + 0.5, p.y + 0.5}, 8, h.action == u"click" ? Figure::Square : Figure::Circle, fill, line, 1.5);
  }
  // Labels are drawn in a second pass so that handles later in the list cannot cover them.
  for (const pathlib::AutoShapeHandleView& h : views) {
    if (int64_t(h.index) != o.hoverAutoShapeHandle || !o.hoverTipShown || c.PointerDown()) continue;
    const Px p = ToPx(view, {h.x, h.y});
    cairo_surface_t* target = cairo_get_target(cr);
    // The handle's name stands in when it has no info text.
    PaintHoverLabel(cr, cairo_image_surface_get_width(target), cairo_image_surface_get_height(target), p.x, p.y,
                    platform::Utf16ToUtf8(h.info.empty() ? h.name : h.info));
  }
}

void PaintCreationPreview(cairo_t* cr, const CanvasView& view, const CanvasOverlayState& o) {
  if (o.tool == HostTool::AutoShape && o.autoShapePreview) return;  // the shape itself shows
  const Px a = ToPx(view, o.dragStart), b = ToPx(view, o.dragCurrent);
  // These tools are defined by their two end points, so the preview is the line between them
  // rather than a box.
  if (o.tool == HostTool::Arrow || o.tool == HostTool::Line || (o.tool == HostTool::AutoShape && o.autoShapeUsesDrag)) {
    Line(cr, a, b, kAccent, 1, true);
    return;
  }
  const double x = std::min(a.x, b.x), y = std::min(a.y, b.y), w = std::fabs(a.x - b.x), h = std::fabs(a.y - b.y);
  if (o.tool == HostTool::Ellipse) {
    // A zero side would make the scale below singular, which puts a cairo context into an error
    // state and stops its later drawing.
    if (w > 0 && h > 0) {
      cairo_save(cr);
      cairo_translate(cr, x + w / 2, y + h / 2);
      cairo_scale(cr, w / 2, h / 2);
      cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
      // The scale is undone before stroking: the path keeps its ellipse shape, while the line
      // width and dashes stay in plain pixels instead of being stretched.
      cairo_restore(cr);
      SetArgb(cr, kAccent);
      cairo_set_line_width(cr, 1);
      Dashed(cr, true);
      cairo_stroke(cr);
      Dashed(cr, false);
    }
    return;
  }
  StrokeRect(cr, x, y, w, h, kAccent, 1, true);
}

void PaintFreehandPreview(cairo_t* cr, const CanvasView& view, const CanvasOverlayState& o,
                          const pathlib::PathStyle& controllerStyle) {
  // A single point has no line to show.
  if (o.freehandPoints.size() < 2) return;
  cairo_move_to(cr, ToPx(view, o.freehandPoints[0]).x, ToPx(view, o.freehandPoints[0]).y);
  for (size_t i = 1; i < o.freehandPoints.size(); ++i) {
    const Px p = ToPx(view, o.freehandPoints[i]);
    cairo_line_to(cr, p.x, p.y);
  }
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  // A stroke that will become a closed shape is previewed with the shape style from the overlay
  // state, an open one with the style passed in by the caller.
  if (FreehandClosesShape(o.freehandPoints, view.scale)) {
    const pathlib::PathStyle& s = o.shapeStyle;
    // A style with neither outline nor fill is still drawn with its outline colour, so the preview
    // does not vanish.
    const bool stroked = s.stroked || !s.filled;
    cairo_close_path(cr);
    if (s.filled) {
      SetColor(cr, FirstColour(s.fill));
      cairo_fill_preserve(cr);
    }
    SetColor(cr, stroked ? FirstColour(s.outline) : FirstColour(s.fill));
    // A missing or zero width falls back to 2 picture units, and the result is at least one pixel:
    // 2 units at scale 0.25 would be 0.5 and become 1.
    cairo_set_line_width(cr, std::max(1.0, ((s.stroked && s.width > 0) ? s.width : 2) * view.scale));
    cairo_stroke(cr);
    return;
  }
  const pathlib::PathStyle& s = controllerStyle;
  double width = 2;
  // The colour is taken from the outline, then from the fill, then black, so an open line always
  // has one.
  if (s.stroked) {
    SetColor(cr, FirstColour(s.outline));
    width = s.width > 0 ? s.width : 2;
  } else if (s.filled) {
    SetColor(cr, FirstColour(s.fill));
  } else {
    SetArgb(cr, 0xFF000000);
  }
  cairo_set_line_width(cr, std::max(1.0, width * view.scale));
  cairo_stroke(cr);
}

}  // namespace

CanvasPicture::~CanvasPicture() { Clear(); }

// The object owns the full surface and the halves. Resetting the members afterwards lets the
// destructor or another Set call this again without destroying a surface twice.
void CanvasPicture::Clear() {
  if (full_) cairo_surface_destroy(full_);
  for (cairo_surface_t* s : halves_) cairo_surface_destroy(s);
  halves_.clear();
  full_ = nullptr;
  width_ = height_ = 0;
}

bool CanvasPicture::Set(const platform::RasterImage& image, int width, int height) {
  // The old picture is released first, so after a false result there is none, not the previous
  // one.
  Clear();
  if (width <= 0 || height <= 0) return false;
  try {
    full_ = pathlib::SurfaceFromImage(image);
  } catch (const pathlib::RenderError&) {
    return false;
  }
  width_ = width;
  height_ = height;
  cairo_surface_t* from = full_;
  // Each copy is made from the one before it, which has about a quarter of the pixels to read. An
  // image of 1000 by 600 gives 500 by 300, 250 by 150 and so on down to 7 by 4; the loop stops
  // once a side is 8 or less.
  for (int w = image.width, h = image.height; w > 8 && h > 8;) {
    const int hw = std::max(1, w / 2), hh = std::max(1, h / 2);
    cairo_surface_t* half = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, hw, hh);
    cairo_t* cr = cairo_create(half);
    // The scale uses the rounded sizes, so an odd side still fills its copy: 125 is reduced by 62
    // / 125, not by one half.
    cairo_scale(cr, double(hw) / w, double(hh) / h);
    cairo_set_source_surface(cr, from, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_paint(cr);
    cairo_destroy(cr);
    // halves_ takes ownership here, and `from` merely borrows the surface for the next round.
    halves_.push_back(half);
    from = half;
    w = hw;
    h = hh;
  }
  return true;
}

// `ox` and `oy` are the client position of the target's top left pixel, and subtracting them turns
// client coordinates into target coordinates.
void CanvasPicture::PaintInto(cairo_t* cr, const CanvasView& view, int ox, int oy) {
  if (!full_) return;
  cairo_save(cr);
  cairo_rectangle(cr, view.left - ox, view.top - oy, view.width, view.height);
  cairo_clip(cr);
  // The smallest copy still at least as large as the view.
  cairo_surface_t* source = full_;
  // The copies are ordered from large to small, so the search can stop at the first one that is
  // too small. For a picture 1000 by 600 shown at 300 by 180, the 500 by 300 copy is used, since
  // 250 by 150 falls short.
  for (cairo_surface_t* half : halves_) {
    if (cairo_image_surface_get_width(half) < view.width || cairo_image_surface_get_height(half) < view.height) break;
    source = half;
  }
  const int sw = cairo_image_surface_get_width(source), sh = cairo_image_surface_get_height(source);
  cairo_translate(cr, view.left - ox, view.top - oy);
  cairo_scale(cr, double(view.width) / sw, double(view.height) / sh);
  cairo_set_source_surface(cr, source, 0, 0);
  // From a copy at most twice the size shown, bilinear sampling skips no
  // source pixel, so it reduces cleanly at the cost of the pixels shown.
  cairo_pattern_set_filter(cairo_get_source(cr), sw == view.width && sh == view.height ? CAIRO_FILTER_NEAREST
                                                 : sw > view.width                       ? CAIRO_FILTER_BILINEAR
                                                                                         : CAIRO_FILTER_GOOD);
  // Samples beyond the edge repeat the border pixels; otherwise the filter would mix in
  // transparency and leave a soft edge around the picture.
  cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
  cairo_paint(cr);
  cairo_restore(cr);
}

// The result is in client pixels. With left -500, width 2000, a client 800 wide and a margin of 2,
// it runs from -2 to 802. A view outside the window gives an empty rectangle, which the caller has
// to check for.
PixelRect VisiblePart(const CanvasView& view, int clientWidth, int clientHeight, int margin) {
  PixelRect r{std::max(view.left, -margin), std::max(view.top, -margin),
              std::min(view.left + view.width, clientWidth + margin),
              std::min(view.top + view.height, clientHeight + margin)};
  // An oversized part is cut at its right and bottom, so its origin stays valid for placing the
  // picture.
  if (r.x1 - r.x0 > kMaxPaintSide) r.x1 = r.x0 + kMaxPaintSide;
  if (r.y1 - r.y0 > kMaxPaintSide) r.y1 = r.y0 + kMaxPaintSide;
  return r;
}

void PaintEditingOverlay(cairo_t* cr, const CanvasView& view, int clientWidth, int clientHeight,
                         CanvasController& c, const CanvasOverlayState& o) {
  (void)clientWidth;
  (void)clientHeight;
  cairo_save(cr);
  // The text overlay is clipped to the picture, and the clip is removed again for the handles
  // below, which may reach beyond its edge.
  if (o.tool == HostTool::Text) {
    cairo_save(cr);
    cairo_rectangle(cr, view.left, view.top, view.width, view.height);
    cairo_clip(cr);
    PaintTextToolOverlay(cr, view, c);
    cairo_restore(cr);
  }
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
  if (c.CageMode()) {
    PaintCageFrame(cr, view, c);
  } else if (c.PaintMode()) {
    PaintGradientHandles(cr, view, c);
  } else {
    PaintHandles(cr, view, c, o);
  }
  if (o.shapeDragActive) PaintCreationPreview(cr, view, o);
  if (o.freehandActive) PaintFreehandPreview(cr, view, o, c.shapeStyle);
  // The same comparison as in FinishMarquee, so a rectangle appears only once the release would
  // select by area rather than count as a click.
  if (c.DragKind() == kDragMarquee && pathlib::Distance(c.MarqueeStart(), c.MarqueeCurrent()) >= c.pick.dragThreshold) {
    const Px a = ToPx(view, c.MarqueeStart()), b = ToPx(view, c.MarqueeCurrent());
    StrokeRect(cr, std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(a.x - b.x), std::fabs(a.y - b.y), kAccent, 1,
               true);
  }
  cairo_restore(cr);
}

namespace {

// The auto shape being placed: its generated paths in their own styles,
// then its labels, under its placement and the view, inside the picture.
void PaintAutoShapePreview(cairo_t* cr, const CanvasView& view, const pathlib::AutoShape& shape) {
  try {
    // The sink draws on the surface itself and not through `cr`, so the clip and the transform of
    // the view are given to it separately.
    pathlib::CairoRenderSink sink(cairo_get_target(cr), {});
    sink.pushClip({double(view.left), double(view.top), double(view.left + view.width), double(view.top + view.height)});
    // The shape's own placement applies first and the view's scale and offset after it.
    sink.setTransform(AffineMatrix2D{view.scale, 0, 0, view.scale, double(view.left), double(view.top)} *
                      shape.transform);
    for (const pathlib::AutoShapePath& path : shape.paths)
      if (!path.path.Empty()) sink.drawPath(path.path, path.style);
    for (const pathlib::AutoShapeText& label : shape.texts) sink.drawLabel(label);
    sink.popClip();
  } catch (const std::exception&) {
    // A placement that cannot be drawn shows nothing until the next move.
  }
}

}  // namespace

void PaintCropOverlay(cairo_t* cr, const CanvasView& view, const CropBox& crop, bool editing) {
  const CropBox c = CropClientBox(view, crop);
  const int vl = view.left, vt = view.top, vr = view.left + view.width, vb = view.top + view.height;
  // Empty bands are left out, as when the crop touches an edge of the picture.
  auto shade = [&](int x0, int y0, int x1, int y1) {
    if (x1 > x0 && y1 > y0) cairo_rectangle(cr, x0, y0, x1 - x0, y1 - y0);
  };
  // The top and bottom bands span the full width and the side bands only the height between them,
  // so no pixel is shaded twice. The bands are collected in one path and filled together.
  shade(vl, vt, vr, c.top);
  shade(vl, c.bottom, vr, vb);
  shade(vl, c.top, c.left, c.bottom);
  shade(c.right, c.top, vr, c.bottom);
  SetArgb(cr, editing ? 0x96000000 : 0x6E000000);
  cairo_fill(cr);
  const int w = c.right - c.left, h = c.bottom - c.top;
  StrokeRect(cr, c.left, c.top, w, h, 0xFFFFFFFF, editing ? 1.5 : 1, !editing);
  if (!editing) return;
  // The guides stand at thirds in whole pixels: a width of 100 puts them at 33 and 66. A crop less
  // than 3 pixels wide has no room for them.
  if (w / 3 > 0) {
    for (int x : {c.left + w / 3, c.left + 2 * (w / 3)}) Line(cr, {double(x), double(c.top)}, {double(x), double(c.bottom)}, 0x50FFFFFF, 1, false);
  }
  if (h / 3 > 0) {
    for (int y : {c.top + h / 3, c.top + 2 * (h / 3)}) Line(cr, {double(c.left), double(y)}, {double(c.right), double(y)}, 0x50FFFFFF, 1, false);
  }
  for (int i = 0; i < 8; ++i) {
    const CropBox r = CropHandleRect(view, crop, i);
    cairo_rectangle(cr, r.left + 0.5, r.top + 0.5, 10, 10);
    SetArgb(cr, 0xFFFFFFFF);
    cairo_fill_preserve(cr);
    SetArgb(cr, 0xFF000000);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
  }
}

// Paints from back to front: background, picture with its objects, zoom label, then the overlays
// for the current mode. The result is false only when the off-screen surface cannot be created; an
// empty canvas or a picture scrolled out of view returns true.
bool PaintCanvas(cairo_t* cr, int clientWidth, int clientHeight, const CanvasPaintInput& in) {
  SetArgb(cr, in.backgroundColour);
  cairo_paint(cr);
  if (!in.view.hasPicture || !in.picture || !in.picture->Present()) {
    PaintEmptyState(cr, clientWidth, clientHeight, in.emptyTextColour, in.unshownPicture);
    return true;
  }
  const CanvasView view = in.view.GetView();
  if (view.width <= 0 || view.height <= 0) return true;
  // Only the part of the picture that shows is rendered, with a two-pixel
  // margin for the filters at its edges.
  const PixelRect part = VisiblePart(view, clientWidth, clientHeight, 2);
  if (part.Empty()) return true;
  const int w = part.x1 - part.x0, h = part.y1 - part.y0;
  // Picture and objects are combined off screen, so the grey levels below affect both of them but
  // not the background or the handles.
  cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  if (cairo_surface_status(target) != CAIRO_STATUS_SUCCESS) {
    // On failure cairo returns an error surface rather than null, and it is destroyed like any
    // other.
    cairo_surface_destroy(target);
    SetRgba(cr, 180, 40, 40, 255);
    const std::string text = "Unable to render the current image.";
    Text(cr, text, (clientWidth - TextWidth(cr, text, 12)) / 2, clientHeight / 2.0, 12);
    return false;
  }
  {
    cairo_t* t = cairo_create(target);
    in.picture->PaintInto(t, view, part.x0, part.y0);
    cairo_destroy(t);
  }
  if (in.controller) {
    // Objects are placed relative to the visible part: with view.left -500 and part.x0 -2, the
    // picture's left edge is at -498 in the target.
    const AffineMatrix2D m{view.scale, 0, 0, view.scale, double(view.left - part.x0), double(view.top - part.y0)};
    pathlib::Document& drawing = in.controller->drawing;
    // The visible objects are listed before the first one is drawn, so the walk over the drawing
    // is complete by then.
    std::vector<std::pair<uint32_t, AffineMatrix2D>> visible;
    drawing.ForEachVisible(drawing.rootId,
                           [&](uint32_t id, const AffineMatrix2D& world) { visible.emplace_back(id, world); });
    pathlib::CairoRenderSink sink(target, in.images);
    for (const auto& [id, world] : visible) {
      try {
        pathlib::DrawObjectToSink(drawing, id, world, m, sink);
      } catch (const std::exception&) {
        // An object that cannot be drawn is left out of this paint.
      }
    }
  }
  if (in.greyLevels.mode != 0) {
    // The sink went out of scope above, so its drawing is finished before the pixels are read. The
    // adjusted image gets a new surface, and the old one is released first.
    platform::RasterImage pixels = pathlib::ImageFromSurface(target);
    pathlib::ApplyPictureGreyLevels(pixels, in.greyLevels);
    cairo_surface_destroy(target);
    target = pathlib::SurfaceFromImage(pixels);
  }
  cairo_set_source_surface(cr, target, part.x0, part.y0);
  cairo_paint(cr);
  cairo_surface_destroy(target);
  if (!in.view.fitToWindow) {
    // The percentage is rounded to a whole number, so a scale of 0.333 shows 33%. The dark copy,
    // one pixel down and to the right, keeps the light text readable on bright pictures.
    const std::string label = std::to_string(std::lround(view.scale * 100)) + "%";
    SetArgb(cr, 0xA0000000);
    Text(cr, label, 8 + 1, clientHeight - 24 + 12 + 1, 12);
    SetArgb(cr, 0xE6FFFFFF);
    Text(cr, label, 8, clientHeight - 24 + 12, 12);
  }
  if (in.overlay.shapeDragActive && in.overlay.autoShapePreview) {
    // The preview's sink writes to the surface behind `cr`, so pending drawing is flushed before
    // it, and cairo is told afterwards that the pixels have changed.
    cairo_surface_flush(cairo_get_target(cr));
    PaintAutoShapePreview(cr, view, *in.overlay.autoShapePreview);
    cairo_surface_mark_dirty(cairo_get_target(cr));
  }
  // Cropping returns here, so the editing handles do not appear together with the crop handles.
  if (in.cropMode) {
    PaintCropOverlay(cr, view, in.cropBox, true);
    return true;
  }
  if (in.cropFrameShown) PaintCropOverlay(cr, view, in.cropFrame, false);
  // Preview mode also leaves out the editing overlay and shows at most a notice at the given
  // point.
  if (in.previewMode) {
    if (in.previewNoticeShown) {
      PaintHoverLabel(cr, clientWidth, clientHeight, in.previewNoticePoint.x, in.previewNoticePoint.y, kPreviewNotice);
    }
    return true;
  }
  if (in.controller) PaintEditingOverlay(cr, view, clientWidth, clientHeight, *in.controller, in.overlay);
  return true;
}

}  // namespace pictureeditor
