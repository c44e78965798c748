// SVG pictures drawn in a child process with a processor-time budget: what a
// document costs librsvg to draw cannot be told from its size or its
// structure (a path of 20,000 segments draws in a fifth of a second or in
// minutes, at any pixel size, depending on how often it crosses itself), so
// the drawing is measured as it goes and stopped, cleanly, when it runs over.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <span>

#include "platform/ImageCodec.h"

namespace platform {

struct SvgDrawLimits {
  std::uint64_t maxPixels = 16'000'000;             // drawn, as RasterizeSvg
  std::uint64_t maxStatedPixels = 100'000'000;      // stated, as RasterizeSvg
  std::uint64_t processorMicroseconds = 1'000'000;  // the child's user and system time
};

struct SvgDrawing {
  // As RasterizeSvg gives it; on failure `error` says why, for a drawing
  // stopped at its budget "the SVG picture took more than 1.0 s of processor
  // time to draw".
  DecodeResult result;
  bool outOfTime = false;  // stopped at its budget
  bool cancelled = false;  // stopped because `cancel` was set
  // The drawing program could not be started, or ended without an answer:
  // the fault lies with the program, not the document.
  bool programFailed = false;
};

// Draws SVG documents as RasterizeSvg does, one at a time, in a child
// process (the program quillfern-svg-draw beside this one) that ends once a
// drawing has used `limits.processorMicroseconds` of processor time; the
// child is also stopped within a twentieth of a second once `cancel` (may
// be null) is set, and after ten times its budget of waiting on a machine
// too busy to run it. The child is started for the first drawing and kept
// for the next, so that a book of many small SVG pictures starts it once;
// one that was stopped is started again. Draw blocks the calling thread;
// one drawer serves one thread at a time.
class SvgDrawer {
 public:
  // `program` is the drawing program to start; empty for the program's own
  // (beside the running executable, as installed, else where the build made
  // it), looked up when the child is first started.
  explicit SvgDrawer(std::filesystem::path program = {}) : program_(std::move(program)) {}
  ~SvgDrawer();
  SvgDrawer(const SvgDrawer&) = delete;
  SvgDrawer& operator=(const SvgDrawer&) = delete;
  SvgDrawing Draw(std::span<const std::uint8_t> bytes, const SvgDrawLimits& limits,
                  const std::atomic<bool>* cancel = nullptr);

 private:
  bool Start();
  void Stop();
  std::filesystem::path program_;
  int pid_ = -1;
  int socket_ = -1;
};

}  // namespace platform
