// The publish preview's diagnostic probe, switched on by the environment
// variable QUILLFERN_PREVIEW_PROBE (a folder): when Publish to PDF starts it
// drives a preview builder of its own through six scripted steps over the
// book and the sample, measures each round trip, saves the rendered pages as
// PNG files and the composed book's dumps as text files, and appends a
// report to "probe.txt" in the folder. Also the picture data a preview
// request of a document needs.
#pragma once

#include <cstdint>

#include "model/BookData.h"
#include "publish/PublishPreview.h"

class CBrindlecastDoc;

namespace document {

// The pixel size of every picture block of `snapshot` (after its crops) and
// a shared copy of its encoded picture from the document's pool.
publish::PreviewPictures PreviewPicturesOf(const BookData& snapshot, const CBrindlecastDoc& doc);

// Runs the probe when QUILLFERN_PREVIEW_PROBE names a folder (1 to 259
// characters); otherwise does nothing. Best effort throughout: files that
// cannot be written are skipped. `widestFolioHint` is the main view's page
// count of this book (0 when it knows none).
void RunPreviewProbe(CBrindlecastDoc& doc, int32_t widestFolioHint);

}  // namespace document
