// Picture drawings in the document: reading and storing them through the
// drawing format, scaling and renumbering them, and converting old marks.
#include "document/PictureDrawings.h"

#include <algorithm>
#include <cmath>

#include "drawing/PannFormat.h"

namespace document {
namespace {

// Moves picture drawings between the bytes stored in a scene and the drawing model: decode,
// change, encode into a new scene. SceneOf builds each new scene, pairing the bytes with the
// pictures they show, and a block's scene is replaced rather than changed in place, because others
// may share it. Held-back scenes are never decoded or rewritten here. MakeSceneFromDrawing turns a
// drawing with only its root into a null scene, so callers must tell that apart from a failed
// encoding.
static_assert(model::kNewestDrawingFormatVersion == pathlib::kPannVersion);

constexpr uint32_t kLegacyRectangleStep = 5;
constexpr uint32_t kLegacyArrowStep = 7;

// `bytes` must be the encoding of `drawing`: the picture list comes from the drawing alone, and
// pictureIdsKnown later lets ReadStoredScene skip decoding.
std::shared_ptr<model::ImageAnnotationScene> SceneOf(std::vector<uint8_t> bytes, const pathlib::Document& drawing) {
  auto scene = std::make_shared<model::ImageAnnotationScene>();
  scene->rawBytes = std::move(bytes);
  scene->pictureIds = pathlib::CollectImagePictureKeys(drawing);
  scene->pictureIdsKnown = true;
  return scene;
}

// A slot read as a number; what is not finite counts as 0, so that no mark
// can put a value into the drawing that would not read back.
double SlotNumber(const PictureEditStep& step, int slot) {
  const double v = step.SlotFloat(slot);
  return std::isfinite(v) ? v : 0;
}

uint8_t SlotColor(const PictureEditStep& step, int slot) {
  // Clamped as a double before the cast, since converting an out-of-range double to uint8_t is
  // undefined: 300.7 gives 255, -3 gives 0, 12.9 gives 12.
  return static_cast<uint8_t>(std::clamp(std::trunc(SlotNumber(step, slot)), 0.0, 255.0));
}

bool IsLegacyMark(const PictureEditStep& step) {
  return step.kind == kLegacyRectangleStep || step.kind == kLegacyArrowStep;
}

}  // namespace

model::SharedAnnotationScene ReadStoredScene(const model::SharedAnnotationScene& stored) {
  if (!stored) return nullptr;
  const uint16_t version = stored->FormatVersion();
  if (version == 0) return nullptr;
  // Tested before decoding, so that a newer format is kept instead of being dropped as
  // undecodable.
  if (stored->IsHeldBackRaw()) return stored;
  if (stored->pictureIdsKnown) return stored;
  pathlib::Document drawing;
  if (!pathlib::DecodePann(stored->rawBytes.data(), stored->rawBytes.size(), drawing)) return nullptr;
  return SceneOf(stored->rawBytes, drawing);
}

bool DecodeSceneDrawing(const model::SharedAnnotationScene& scene, pathlib::Document& drawing) {
  if (!scene || scene->IsHeldBackRaw() || scene->FormatVersion() == 0) return false;
  return pathlib::DecodePann(scene->rawBytes.data(), scene->rawBytes.size(), drawing);
}

std::optional<model::SharedAnnotationScene> MakeSceneFromDrawing(const pathlib::Document& drawing) {
  // Success with a null scene, unlike the nullopt below.
  if (drawing.Count() < 2) return model::SharedAnnotationScene{};
  std::vector<uint8_t> bytes = pathlib::EncodePann(drawing);
  if (bytes.empty()) return std::nullopt;
  return SceneOf(std::move(bytes), drawing);
}

bool IsEmptyScene(const model::SharedAnnotationScene& scene) {
  if (!scene) return true;
  if (scene->IsHeldBackRaw()) return false;
  pathlib::Document drawing;
  // Bytes that do not decode count as not empty, so they are not mistaken for a missing drawing.
  return DecodeSceneDrawing(scene, drawing) && drawing.Count() < 2;
}

void RescalePictureBlock(BlockPicture& picture, int32_t oldWidth, int32_t oldHeight, int32_t newWidth,
                         int32_t newHeight) {
  picture.RescaleForNewSize(oldWidth, oldHeight, newWidth, newHeight);
  // A size of 0 comes from a block whose old picture is not in the pool; no ratio can be formed
  // from it.
  if (oldWidth <= 0 || oldHeight <= 0 || newWidth <= 0 || newHeight <= 0) return;
  if (oldWidth == newWidth && oldHeight == newHeight) return;
  pathlib::Document drawing;
  if (!DecodeSceneDrawing(picture.annotations, drawing) || drawing.Count() < 2) return;
  // The axes scale separately: from 400 x 300 to 800 x 300, sx is 2 and sy is 1.
  const double sx = static_cast<double>(newWidth) / oldWidth;
  const double sy = static_cast<double>(newHeight) / oldHeight;
  if (!drawing.TransformAll(pathlib::AffineMatrix2D::Scaling(sx, sy))) return;
  // A scaled drawing that could not be stored keeps its old size rather
  // than being lost.
  if (auto scene = MakeSceneFromDrawing(drawing)) picture.annotations = std::move(*scene);
}

model::SharedAnnotationScene RenumberScenePictures(const model::SharedAnnotationScene& scene,
                                                   const std::map<uint32_t, uint32_t>& newIds) {
  pathlib::Document drawing;
  if (!DecodeSceneDrawing(scene, drawing)) return scene;
  drawing.ForEach(drawing.rootId, [&](uint32_t id, const pathlib::AffineMatrix2D&) {
    if (auto* image = std::get_if<pathlib::ImageObject>(&drawing.GetNode(id).payload)) {
      const auto mapped = newIds.find(static_cast<uint32_t>(image->pictureKey));
      // An old id kept without a mapping could name a different picture in the new numbering.
      image->pictureKey = mapped == newIds.end() ? 0 : mapped->second;
    }
  });
  auto renumbered = MakeSceneFromDrawing(drawing);
  return renumbered ? *renumbered : scene;
}

bool ConvertLegacyPictureMarks(BlockPicture& picture) {
  auto& steps = picture.editSteps;
  if (std::none_of(steps.begin(), steps.end(), IsLegacyMark)) return false;
  // The marks stay edit steps here, because adding them would mean rewriting a drawing that cannot
  // be read.
  if (picture.annotations && picture.annotations->IsHeldBackRaw()) return false;
  pathlib::Document drawing;
  DecodeSceneDrawing(picture.annotations, drawing);  // an unreadable drawing starts empty
  for (const PictureEditStep& step : steps) {
    const auto n = [&](int slot) { return SlotNumber(step, slot); };
    const auto c = [&](int slot) { return SlotColor(step, slot); };
    // The slot layouts differ: a rectangle has its colour bytes in slots 4 to 6 and a last number
    // in 7, an arrow has numbers in 0 to 4 and colour bytes in 5 to 7.
    if (step.kind == kLegacyRectangleStep) {
      pathlib::AddLegacyRectangleAnnotation(drawing, n(0), n(1), n(2), n(3), c(4), c(5), c(6), n(7));
    } else if (step.kind == kLegacyArrowStep) {
      pathlib::AddLegacyArrowAnnotation(drawing, n(0), n(1), n(2), n(3), n(4), c(5), c(6), c(7));
    }
  }
  std::erase_if(steps, IsLegacyMark);
  auto scene = MakeSceneFromDrawing(drawing);
  if (scene) picture.annotations = std::move(*scene);
  return true;
}

}  // namespace document
