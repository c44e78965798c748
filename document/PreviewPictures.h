// The pictures a publish preview of a document shows: each picture block's
// size after its crops, and a source that draws each picture as the book
// prints it (colour steps, drawing, crops, grey levels) the first time a
// preview build asks for it.
#pragma once

#include "model/BookData.h"
#include "publish/PublishPreview.h"

class CBrindlecastDoc;

namespace document {

// The pictures of `snapshot` (a typesetting snapshot of `doc`'s book) as
// `doc`'s own blocks show them. What the source draws from is copied now
// (the pool pictures, the blocks' edits and drawings, the e-ink setting), so
// preview builds on a worker never reach the document; each picture is
// drawn once for the source's life.
publish::PreviewPictures PreviewPicturesOf(const BookData& snapshot, const CBrindlecastDoc& doc);

}  // namespace document
