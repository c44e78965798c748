// The drawings over picture blocks as the document handles them: reading a
// stored drawing into the drawing model and storing one back, the pictures
// a drawing shows, scaling a drawing with its picture, renumbering its
// pictures, and the old rectangle and arrow marks kept as edit steps.
#pragma once

#include <cstdint>
#include <map>
#include <optional>

#include "drawing/Document.h"
#include "model/BookData.h"

namespace document {

// The scene a stored drawing becomes on reading: none for bytes that hold
// no drawing, a version of 0 or a drawing that does not decode; a newer
// drawing kept as it came; otherwise the same bytes with the pictures they
// show listed.
model::SharedAnnotationScene ReadStoredScene(const model::SharedAnnotationScene& stored);

// Reads the scene's drawing; false for none, a held-back drawing or bytes
// that do not decode.
bool DecodeSceneDrawing(const model::SharedAnnotationScene& scene, pathlib::Document& drawing);

// A scene holding the drawing: none when the drawing holds only its root;
// nothing (nullopt) when it cannot be encoded.
std::optional<model::SharedAnnotationScene> MakeSceneFromDrawing(const pathlib::Document& drawing);

// True for no scene and for a readable drawing with only its root.
bool IsEmptyScene(const model::SharedAnnotationScene& scene);

// Scales the picture part's drawing from a x b to c x d pixels with its crop
// steps: a held-back drawing, one with only its root, or no real change of
// size leaves it alone.
void RescalePictureBlock(BlockPicture& picture, int32_t oldWidth, int32_t oldHeight, int32_t newWidth,
                         int32_t newHeight);

// A copy of the scene whose image objects show the mapped picture ids (0
// when an id is not in the map). A held-back or unreadable scene is
// returned unchanged.
model::SharedAnnotationScene RenumberScenePictures(const model::SharedAnnotationScene& scene,
                                                   const std::map<uint32_t, uint32_t>& newIds);

// Turns the rectangle (kind 5) and arrow (kind 7) edit steps of a picture
// part into drawing objects; false when there was nothing to convert or
// the drawing is held back.
bool ConvertLegacyPictureMarks(BlockPicture& picture);

}  // namespace document
