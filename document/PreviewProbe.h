// The publish preview's diagnostic probe, switched on by the environment
// variable QUILLFERN_PREVIEW_PROBE (a folder): when Publish to PDF starts it
// drives a preview builder of its own through six scripted steps over the
// book and the sample, measures each round trip, saves the rendered pages as
// PNG files and the composed book's dumps as text files, and appends a
// report to "probe.txt" in the folder.
#pragma once

#include <cstdint>

#include "document/PreviewPictures.h"
#include "model/BookData.h"

class CBrindlecastDoc;

namespace document {

// Runs the probe when QUILLFERN_PREVIEW_PROBE names a folder (1 to 259
// characters); otherwise does nothing. Best effort throughout: files that
// cannot be written are skipped. `widestFolioHint` is the main view's page
// count of this book (0 when it knows none).
void RunPreviewProbe(CBrindlecastDoc& doc, int32_t widestFolioHint);

}  // namespace document
