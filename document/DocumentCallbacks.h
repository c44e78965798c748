// The small function objects the document's commands hand to the routines
// they call: the picture loader of the external-edit import, id generators
// and a picture adder for rebuilding blocks from an external edit, and the
// drawing visitors that collect the pictures drawings show, and the pictures
// every export of the book draws from. (The Markdown
// importers' file and converted-publication loaders are
// formats::FileImageLoader and formats::ConvertedImageLoader.)
//
// Each captures one or two pointers (the document, or a table or set the
// calling command owns), runs on the UI thread inside the call that received
// it, and must not outlive what it points to.
#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <unordered_set>
#include <vector>

#include "drawing/Document.h"
#include "exchange/ExchangePictures.h"
#include "formats/ExportPictures.h"
#include "formats/TextFileDecoding.h"

class CBrindlecastDoc;

namespace document {

// The next id of one of the document's counters; the counter advances by one.
using IdGenerator = std::function<uint32_t()>;
// Stores an encoded picture in the document's pool; its new picture id.
using PictureAdder = std::function<uint32_t(std::vector<uint8_t> bytes, int32_t width, int32_t height)>;
using DrawingNodeVisitor = pathlib::Document::Visitor;

// Import External Edits: an entry of the import's table that was loaded and
// holds bytes.
formats::PictureLoader MakeExternalEditPictureLoader(const exchange::ExchangePictures* pictures);

IdGenerator MakeNextBlockId(CBrindlecastDoc* doc);
IdGenerator MakeNextVersionId(CBrindlecastDoc* doc);
PictureAdder MakePictureAdder(CBrindlecastDoc* doc);

// The pictures of an export of `doc`'s book (Markdown, EPUB, DOCX): its
// picture pool, and the renderer that draws a picture block as the book
// shows it: colour steps, drawing, crops, and grey levels of the book's
// e-ink type when the export asks for e-ink.
formats::ExportPictures MakeExportPictures(const CBrindlecastDoc* doc);

// For Document::ForEach over `drawing`: the picture id of every image object
// with a non-zero picture key goes into `ids`.
DrawingNodeVisitor MakePictureIdsInUseVisitor(const pathlib::Document* drawing, std::unordered_set<uint32_t>* ids);
// For Document::ForEachVisible over `drawing`: the same, into an ordered set.
DrawingNodeVisitor MakePlacedPicturesVisitor(const pathlib::Document* drawing, std::set<uint32_t>* ids);

}  // namespace document
