// Arming, committing, stopping and composing the frames of the version
// animation, and its log and picture dumps.
#include "blockview/VersionAnimation.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "blockview/BlockRenderer.h"
#include "platform/Environment.h"

namespace blockview {

namespace {

// Does not own the object. SetHost points it at the instance that was given a host last;
// SetHost(nullptr) and the destructor clear it.
VersionAnimation* g_instance = nullptr;

// Frame dumps are written once as the clock first passes each of these.
constexpr double kDumpMoments[] = {0, 50, 120, 225, 450, 950};

// The sign is not counted in the width: -5 at width 3 gives "-005". Longer numbers are not cut.
std::string Padded(int64_t value, int width) {
  std::string digits = std::to_string(value < 0 ? -value : value);
  if (int(digits.size()) < width) digits.insert(0, size_t(width) - digits.size(), '0');
  return value < 0 ? "-" + digits : digits;
}

// Writes the low 24 bits from the last digit backwards; the top byte is ignored.
std::string Hex6(uint32_t value) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out(6, '0');
  for (int k = 5; k >= 0; --k) {
    out[size_t(k)] = kDigits[value & 0xF];
    value >>= 4;
  }
  return out;
}

std::string N(int64_t value) { return std::to_string(value); }

// The weights add up to 1000, so the result stays within 0 to 255: 0x78D796 gives 179185 / 1000 =
// 179.
int32_t Luma(uint32_t pixel) {
  const int32_t r = int32_t((pixel >> 16) & 0xFF), g = int32_t((pixel >> 8) & 0xFF), b = int32_t(pixel & 0xFF);
  return (299 * r + 587 * g + 114 * b) / 1000;
}

// Blends the three low bytes separately and leaves the top byte 0. A channel going from 100 to 200
// at 0.25 becomes 125.
uint32_t MixColour(uint32_t from, uint32_t to, double amount) {
  uint32_t out = 0;
  for (int c = 0; c < 3; ++c) {
    const double a = double((from >> (8 * c)) & 0xFF), b = double((to >> (8 * c)) & 0xFF);
    out |= uint32_t(std::clamp<long>(std::lround(a + (b - a) * amount), 0, 255)) << (8 * c);
  }
  return out;
}

// Two masks of equal size match when their mean difference per entry is below 6: for 100 entries a
// total of 599 matches and 600 does not. Two empty masks match, while a sprite not in mask mode
// never does.
bool SameMask(const WordSprite& a, const WordSprite& b) {
  if (!a.maskMode || !b.maskMode || a.maskWidth != b.maskWidth || a.maskHeight != b.maskHeight) return false;
  if (a.mask.size() != b.mask.size() || a.mask.empty()) return a.mask.size() == b.mask.size();
  uint64_t total = 0;
  for (size_t k = 0; k < a.mask.size(); ++k) total += uint64_t(std::abs(int(a.mask[k]) - int(b.mask[k])));
  return double(total) / double(a.mask.size()) < 6;
}

}  // namespace

VersionAnimation* CurrentVersionAnimation() { return g_instance; }

void CommitPendingVersionAnimation() {
  if (g_instance) g_instance->Commit();
}

VersionAnimation::~VersionAnimation() {
  // Another instance may have taken the pointer since, so it is cleared only if it is still this
  // one.
  if (g_instance == this) g_instance = nullptr;
}

void VersionAnimation::SetHost(IVersionAnimationHost* newHost) {
  if (!newHost) {
    // Stop has to run while `host` is still the old one, because it stops that host's timer and
    // asks it to repaint. It keeps the before picture of a pending arming, which DeletePictures
    // then removes.
    Stop();
    armedBlockId = 0;
    DeletePictures();
  }
  host = newHost;
  if (newHost) g_instance = this;
  else if (g_instance == this) g_instance = nullptr;
}

// Switching off also drops a pending arming, so a Commit that follows does nothing.
void VersionAnimation::SetEnabled(bool on) {
  enabled = on;
  if (!on) {
    Stop();
    armedBlockId = 0;
    DeletePictures();
  }
}

// Counts nanoseconds on a clock that never runs backwards. When `clock` is set it supplies the
// time instead, for the arming intervals as well as the frames.
int64_t VersionAnimation::Now() const {
  if (clock) return clock();
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void VersionAnimation::Log(const std::string& line) const {
  if (dumpFolder.empty()) return;
  // The file is opened for appending and closed again for each line, so earlier lines are already
  // written out if the program ends abruptly.
  std::ofstream out(dumpFolder / "anim.log", std::ios::binary | std::ios::app);
  if (out) out << line << "\r\n";
}

void VersionAnimation::DeletePictures() {
  beforePicture.Delete();
  afterPicture.Delete();
  barePicture.Delete();
  framePicture.Delete();
}

// Paints the host's content into `picture`, with the host told which block is being animated; 0
// means none. That setting goes back to 0 on success and failure alike, so later painting is
// normal.
bool VersionAnimation::TakePicture(FramePicture& picture, const Rect& client, uint32_t animatedBlock) {
  if (!picture.Make(client.Width(), client.Height())) return false;
  cairo_t* cr = cairo_create(picture.Surface());
  const bool created = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
  host->SetAnimatedBlock(animatedBlock);
  if (created) {
    // Whatever the host leaves unpainted reads as opaque black, never as
    // the transparent pixels of a fresh surface.
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_paint(cr);
    host->PaintContentTo(cr);
  }
  host->SetAnimatedBlock(0);
  const bool ok = created && cairo_status(cr) == CAIRO_STATUS_SUCCESS;
  cairo_destroy(cr);
  // Pixel rows are read directly afterwards, so cairo's pending drawing has to reach memory first.
  picture.Flush();
  return ok;
}

// Both Arm and Commit ask this, because the change between them can remove, collapse or replace
// the block. The result points to the renderer's own layout and is not kept beyond the call.
const BlockLayout* VersionAnimation::AnimatableLayout(uint32_t blockId) const {
  const BlockLayout* layout = host ? host->GetRenderer().FindLayout(blockId) : nullptr;
  if (!layout || layout->kind == kBlockPicture) return nullptr;
  const bool planning = layout->kind == kBlockSummary || layout->kind == kBlockLore ||
                        layout->kind == kBlockOutline || layout->kind == kBlockNotes;
  if (planning && !layout->expanded) return nullptr;
  return layout;
}

// ---- Arm ---------------------------------------------------------------------

void VersionAnimation::Arm(uint32_t blockId) {
  // Cleared before Stop, which then also deletes the before picture of an earlier arming.
  armedBlockId = 0;
  Stop();
  if (!enabled || !host || blockId == 0 || !host->GetHostWindow()) return;

  const int64_t now = Now();
  int32_t newLevel = 2;
  if (armedBefore) {
    const double t = ElapsedMilliseconds(lastArmTicks, now);
    // The pace of changes picks the level: under 150 ms gives none, under 400 ms the quick one,
    // otherwise the full one. Requests at 0, 100, 300 and 800 ms get levels 2, 0, 1 and 2. The
    // time is stored even for a request refused below, so a held key keeps being refused.
    newLevel = t < 150 ? 0 : t < 400 ? 1 : 2;
  }
  armedBefore = true;
  lastArmTicks = now;

  // Looked up at each arming and before the first Log below, which writes only when dumpFolder is
  // set.
  const std::optional<std::string> folder = platform::GetVariable("QUILLFERN_DUMP_VERSION_ANIM");
  dumpFolder.clear();
  if (folder && !folder->empty() && folder->size() <= 259) dumpFolder = *folder;

  if (newLevel == 0) return Log("arm: too soon after the previous change (key repeat)");
  if (!host->CanAnimate()) return Log("arm: the pane's mode rules it out (reading mode, selection, split, pending reflow)");
  if (!host->DesktopAnimationsEnabled()) return Log("arm: the desktop's animations are off");
  const BlockLayout* layout = AnimatableLayout(blockId);
  if (!layout) return Log("arm: this block is shown plainly (an image or a collapsed support block)");
  const Rect client = host->GetClientRect();
  const int32_t scroll = host->GetScrollY();
  // The card is in scrolled content coordinates, so the scroll comes off before comparing with the
  // window. A card that merely touches an edge counts as off screen.
  if (layout->card.bottom - scroll <= client.top || layout->card.top - scroll >= client.bottom)
    return Log("arm: the block is off screen");

  // The words and the card rectangle are copied now, since the layout will describe the new
  // version by the time Commit runs.
  oldWords = CollectWordBoxes(*layout, oldTextBottom);
  oldCardRect = layout->card;

  if (!TakePicture(beforePicture, client, 0)) {
    Log("arm: could not draw the before picture");
    DeletePictures();
    return;
  }
  // Set only after the picture succeeded, so Commit never finds an arming without its before
  // picture.
  armedBlockId = blockId;
  level = newLevel;
  armClientRect = client;
  armScrollY = scroll;
}

// ---- Commit --------------------------------------------------------------------

void VersionAnimation::FindBand() {
  // Looks for the longest stretch of identical pixel rows inside the new card. ComposeBackground
  // lengthens or shortens the card there, where repeating a row does not show. The range is
  // half-open, and -1 means none was found.
  runStart = runEnd = -1;
  const int32_t from = std::max(0, newTop), to = std::min(barePicture.Height(), newBottom);
  const size_t bytes = size_t(textWidth) * 4;
  // Starting at 1 means a single row is no run. With rows A B B B C C from y = 10, the run becomes
  // 11..13, then 11..14, and the two C rows do not replace it.
  int32_t best = 1, groupStart = from;
  for (int32_t y = from + 1; y < to; ++y) {
    if (std::memcmp(barePicture.Row(y), barePicture.Row(y - 1), bytes) != 0) {
      groupStart = y;
      continue;
    }
    // Rows groupStart..y are identical; only a longer group replaces the
    // best, so the first of equal groups wins.
    if (y + 1 - groupStart > best) {
      best = y + 1 - groupStart;
      runStart = groupStart;
      runEnd = y + 1;
    }
  }
}

void VersionAnimation::Commit() {
  const uint32_t blockId = armedBlockId;
  // Taken and cleared at once, so a second Commit for the same arming does nothing, whatever
  // happens below.
  armedBlockId = 0;
  if (blockId == 0 || !host) return;
  auto fail = [&](const char* reason) {
    Log(reason);
    DeletePictures();
  };

  const Rect client = host->GetClientRect();
  const int32_t s = host->GetScrollY();
  // The before picture and the new ones are combined pixel by pixel, which works only at the same
  // scroll position and window rectangle.
  if (s != armScrollY || !(client == armClientRect) || !host->CanAnimate())
    return fail("commit: the view scrolled or changed mode under the change");
  const BlockLayout* layout = AnimatableLayout(blockId);
  // The card's top has to stay put; only its bottom may move, as the frames glide nothing but the
  // bottom edge.
  if (!layout || layout->card.top != oldCardRect.top)
    return fail("commit: the block moved, vanished or can no longer animate");

  int32_t newTextBottom = 0;
  std::vector<WordBox> words = CollectWordBoxes(*layout, newTextBottom);
  const WordAlignment alignment = AlignWords(oldWords, words);
  if (!dumpFolder.empty()) {
    std::string line = "commit: block " + N(blockId) + ": ";
    if (alignment.ok)
      line += "words " + N(alignment.oldCount) + "->" + N(alignment.newCount) + " kept " + N(alignment.kept) +
              " left " + N(alignment.removed) + " arrived " + N(alignment.inserted) + " hunks " +
              N(alignment.hunks) + " one-for-one " + N(alignment.oneForOne) + " (max edit " + N(alignment.maxEdit) +
              ") moved " + N(alignment.moved);
    else
      line += "too large to align";
    Log(line);
  }
  // Words that merely changed their look do not start an animation; at least one must have come or
  // gone.
  if (!alignment.ok || (alignment.inserted == 0 && alignment.removed == 0))
    return fail("commit: not animated (no word added or removed)");

  // The bare picture is painted with this block marked as animated. It serves as the background on
  // which RenderFrame draws the words.
  if (!TakePicture(afterPicture, client, 0) || !TakePicture(barePicture, client, blockId))
    return fail("commit: could not draw the pictures");

  const Rect newCard = layout->card;
  animBlockId = blockId;
  commitScrollY = s;
  clientRect = client;
  // Limited to the picture's width, because rows are compared and copied by this many pixels.
  textWidth = std::clamp(host->GetTextWidth(), 0, afterPicture.Width());
  newTop = newCard.top - s;
  oldBottom = oldCardRect.bottom - s;
  newBottom = newCard.bottom - s;
  // The space between the old text's end and the card's bottom. ComposeBackground uses it to find
  // the rows it may take from the before picture.
  oldEdge = std::max(0, oldCardRect.bottom - oldTextBottom);

  FindBand();
  const int32_t run = runStart >= 0 ? runEnd - runStart : 0;
  // The bottom glides only if it moves and there is a run to stretch. Growth also needs a run at
  // least as long: going from 300 to 340 starts with 40 rows taken out of the run, so a shorter
  // run makes the card jump to its new height.
  glide = !(newBottom == oldBottom || run < 1 || (newBottom > oldBottom && run < newBottom - oldBottom));

  const int32_t H = barePicture.Height();
  const int32_t fillX = std::clamp((newCard.left + newCard.right) / 2, 0, barePicture.Width() - 1);
  // The card's fill is sampled in the uniform run, or halfway down the visible card when there is
  // none.
  const int32_t afterY = runStart >= 0 ? runStart : (newTop + std::min(H, newBottom)) / 2;
  const uint32_t afterFill = barePicture.Pixel(fillX, std::clamp(afterY, 0, H - 1)) & 0xFFFFFFu;
  int32_t highestWordTop = oldCardRect.top;
  if (!oldWords.empty()) {
    highestWordTop = oldWords.front().top;
    for (const WordBox& word : oldWords) highestWordTop = std::min(highestWordTop, word.top);
  }
  // Halfway between the old card's top and its highest word, so the sample lies above the text.
  const int32_t beforeY = ((oldCardRect.top - s) + (highestWordTop - s)) / 2;
  const uint32_t beforeFill =
      beforePicture.Pixel(fillX, std::clamp(beforeY, 0, beforePicture.Height() - 1)) & 0xFFFFFFu;
  highlightColour = Luma(afterFill) < 128 ? 0x78D796u : 0x168C46u;  // RGB(120, 215, 150) or RGB(22, 140, 70)

  oldSprites.assign(oldWords.size(), WordSprite{});
  newSprites.assign(words.size(), WordSprite{});
  changedBits.assign(alignment.ops.size(), false);
  // Sprites share the index of their words. Removed words are cut from the before picture, new
  // ones from the after picture, and kept words from both.
  for (size_t k = 0; k < alignment.ops.size(); ++k) {
    const AlignOp& op = alignment.ops[k];
    if (op.kind != kAlignInsert)
      oldSprites[size_t(op.oldIndex)] = MakeWordSprite(beforePicture, oldWords[size_t(op.oldIndex)], beforeFill, s);
    if (op.kind != kAlignRemove)
      newSprites[size_t(op.newIndex)] = MakeWordSprite(afterPicture, words[size_t(op.newIndex)], afterFill, s);
    if (op.kind == kAlignKeep) {
      const WordBox& a = oldWords[size_t(op.oldIndex)];
      const WordBox& b = words[size_t(op.newIndex)];
      // A kept word is drawn once only if neither side is marked and both text and mask agree;
      // otherwise RenderFrame cross-fades its two sprites.
      const bool same = !a.marked && !b.marked && a.text == b.text &&
                        SameMask(oldSprites[size_t(op.oldIndex)], newSprites[size_t(op.newIndex)]);
      changedBits[k] = !same;
    }
  }
  // Moved only now, because the loop above still reads `words`.
  newWords = std::move(words);
  ops = alignment.ops;

  timeline = level == 1 ? AnimationTimeline{120, 80, 40, 120, 0} : AnimationTimeline{450, 200, 180, 450, 1450};

  if (!framePicture.Make(afterPicture.Width(), afterPicture.Height()))
    return fail("commit: could not allocate the frame");

  if (!dumpFolder.empty()) {
    ++animationNumber;
    dumpedFrames = 0;
    const std::string prefix = Padded(animationNumber, 3) + "_";
    WriteDumpBitmap(dumpFolder / (prefix + "0before.bmp"), beforePicture.Row(0), beforePicture.Width(),
                    beforePicture.Height());
    WriteDumpBitmap(dumpFolder / (prefix + "0after.bmp"), afterPicture.Row(0), afterPicture.Width(),
                    afterPicture.Height());
    WriteDumpBitmap(dumpFolder / (prefix + "0bare.bmp"), barePicture.Row(0), barePicture.Width(),
                    barePicture.Height());
    Log("start " + Padded(animationNumber, 3) + ": mode " + (level == 1 ? "quick" : "full") + ", card top " +
        N(newTop) + " bottom " + N(oldBottom) + " -> " + N(newBottom) + ", run " + N(runStart) + ".." + N(runEnd) +
        ", glide " + (glide ? "yes" : "no") + ", old edge " + N(oldEdge) + ", fills before " + Hex6(beforeFill) +
        " after " + Hex6(afterFill));
  }

  // Set after all pictures, sprites and the timeline are ready, since PaintFrame and OnFrameTimer
  // act on this flag.
  running = true;
  startTicks = Now();
  host->StartFrameTimer(kFramePeriodMs);
  host->InvalidateWindow();
}

// ---- Stop and frames -----------------------------------------------------------

void VersionAnimation::Stop() {
  // Remembered because the flag is cleared first. Stop is also called when nothing runs, and then
  // the window needs no repaint.
  const bool wasRunning = running;
  if (running && !dumpFolder.empty()) Log("stop " + Padded(animationNumber, 3));
  running = false;
  ops.clear();
  changedBits.clear();
  oldSprites.clear();
  newSprites.clear();
  // An arming keeps its before picture: the views are updated, and so stop
  // the animation, between the arming and the commit of every change.
  afterPicture.Delete();
  barePicture.Delete();
  framePicture.Delete();
  if (armedBlockId == 0) beforePicture.Delete();
  if (host && host->GetHostWindow()) host->StopFrameTimer();
  if (wasRunning && host) host->InvalidateWindow();
}

void VersionAnimation::OnFrameTimer() {
  // A tick can still arrive with no animation running; it only makes sure the timer is off.
  if (!running) {
    if (host) host->StopFrameTimer();
    return;
  }
  // The timer draws nothing itself: it asks for a repaint, and PaintFrame composes the frame for
  // the time at which it runs. Past the end, Stop requests the last repaint, for which PaintFrame
  // returns false.
  if (EvaluateTimeline(timeline, ElapsedMilliseconds(startTicks, Now())).finished) Stop();
  else if (host) host->InvalidateWindow();
}

bool VersionAnimation::PaintFrame(cairo_t* cr) {
  if (!running || !host) return false;
  // The stored pictures fit one scroll position and window rectangle only. False tells the caller
  // that no frame was painted.
  if (!(host->GetClientRect() == clientRect) || host->GetScrollY() != commitScrollY) {
    Stop();
    return false;
  }
  RenderFrame();
  cairo_save(cr);
  // Replaces the target's pixels, alpha included, instead of blending over what is there.
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_surface(cr, framePicture.Surface(), clientRect.left, clientRect.top);
  cairo_paint(cr);
  cairo_restore(cr);
  return true;
}

void VersionAnimation::ComposeBackground(int32_t C) {
  const int32_t W = framePicture.Width(), H = framePicture.Height();
  const int32_t T = std::min(textWidth, W);
  const bool band = glide && C != newBottom && runStart >= 0 && runEnd > runStart;
  // How far the bottom edge still is from its final place. With run 200..260, new bottom 340 and C
  // = 320 this is -20: rows 200 to 239 repeat row 200, and row 240 takes bare row 260, so row 319
  // shows 339, the card's last row.
  const int32_t delta = C - newBottom;
  for (int32_t y = 0; y < H; ++y) {
    const uint32_t* source = barePicture.Row(y);
    if (band && y >= runStart) {
      if (y < runEnd + delta) {
        source = barePicture.Row(runStart);
      } else if (const uint32_t* shifted = barePicture.Row(y - delta)) {
        source = shifted;
      } else {
        // Below the bare picture's bottom: what lay under the old card.
        const uint32_t* before = y >= C - oldEdge ? beforePicture.Row(oldBottom + y - C) : nullptr;
        source = before ? before : barePicture.Row(runStart);
      }
    }
    uint32_t* row = framePicture.Row(y);
    if (source) std::memcpy(row, source, size_t(T) * 4);
    // Right of the text column the after picture is shown at once, without animation.
    if (const uint32_t* after = afterPicture.Row(y); after && W > T)
      std::memcpy(row + T, after + T, size_t(W - T) * 4);
  }
}

void VersionAnimation::RenderFrame() {
  if (!running || framePicture.IsEmpty() || barePicture.IsEmpty() || afterPicture.IsEmpty()) return;
  const double t = ElapsedMilliseconds(startTicks, Now());
  const TimelineValues v = EvaluateTimeline(timeline, t);
  const int32_t H = framePicture.Height();
  // Going from 300 to 340 with move at 0.5 puts the edge at 320. Without a glide the card has its
  // final height from the first frame.
  const int32_t C = glide ? oldBottom + int32_t(std::lround((newBottom - oldBottom) * v.move)) : newBottom;

  // The rows below are written directly into memory, so pending cairo work must be finished first;
  // MarkDirty at the end tells cairo that the pixels changed.
  framePicture.Flush();
  ComposeBackground(C);

  // Words are cut at the card's current bottom, so those further down appear only as the card
  // grows to reach them.
  const Rect clip{0, std::max(0, newTop), textWidth, std::min(C, H)};
  const int32_t s = commitScrollY;
  for (size_t k = 0; k < ops.size(); ++k) {
    const AlignOp& op = ops[k];
    if (op.kind == kAlignRemove) {
      const WordBox& w = oldWords[size_t(op.oldIndex)];
      const WordSprite& sprite = oldSprites[size_t(op.oldIndex)];
      DrawWordSprite(framePicture, sprite, std::max(0, w.left), std::max(0, w.top - s), sprite.ink, v.fadeOut, clip);
    } else if (op.kind == kAlignInsert) {
      const WordBox& w = newWords[size_t(op.newIndex)];
      const WordSprite& sprite = newSprites[size_t(op.newIndex)];
      // A new word starts out tinted with the highlight colour and nears its own ink as
      // v.highlight falls to 0.
      const uint32_t colour = MixColour(sprite.ink, highlightColour, std::clamp(v.highlight, 0.0, 1.0));
      DrawWordSprite(framePicture, sprite, std::max(0, w.left), std::max(0, w.top - s), colour, v.fadeIn, clip);
    } else {
      const WordBox& a = oldWords[size_t(op.oldIndex)];
      const WordBox& b = newWords[size_t(op.newIndex)];
      const int32_t L = std::max(0, a.left);
      const int32_t x = L + int32_t(std::lround((std::max(0, b.left) - L) * v.move));
      // Word tops are in content coordinates; the scroll is taken off the starting point only,
      // since it cancels out in the distance travelled.
      const int32_t y = std::max(0, (a.top - s) + int32_t(std::lround((b.top - a.top) * v.move)));
      const WordSprite& before = oldSprites[size_t(op.oldIndex)];
      const WordSprite& after = newSprites[size_t(op.newIndex)];
      // Both sprites travel along the same path with opacities that add up to 1, so the old look
      // gives way to the new one in place.
      if (changedBits[k]) {
        DrawWordSprite(framePicture, before, x, y, before.ink, 1 - v.crossFade, clip);
        DrawWordSprite(framePicture, after, x, y, after.ink, v.crossFade, clip);
      } else {
        DrawWordSprite(framePicture, after, x, y, after.ink, 1, clip);
      }
    }
  }
  framePicture.MarkDirty();
  if (!dumpFolder.empty()) DumpFrame(t);
}

void VersionAnimation::DumpFrame(double t) {
  bool due = false;
  for (size_t k = 0; k < std::size(kDumpMoments); ++k) {
    // A late frame can pass several moments at once: a first frame at 130 ms marks 0, 50 and 120
    // as done and writes a single file.
    if (t >= kDumpMoments[k] && !(dumpedFrames & (1u << k))) {
      dumpedFrames |= 1u << k;
      due = true;
    }
  }
  if (!due) return;
  // Named after the actual time, not the moment passed: animation 2 at 130.4 ms gives
  // "002_frame_0130ms.bmp".
  const std::string name =
      Padded(animationNumber, 3) + "_frame_" + Padded(std::lround(std::max(0.0, t)), 4) + "ms.bmp";
  WriteDumpBitmap(dumpFolder / name, framePicture.Row(0), framePicture.Width(), framePicture.Height());
}

}  // namespace blockview
