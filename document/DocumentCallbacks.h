// The small function objects the document's commands hand to the routines
// they call: picture loaders for the Markdown importers, id generators and a
// picture adder for rebuilding blocks from an external edit.
//
// Each captures one or two pointers (the document, or a table the calling
// command owns), runs on the UI thread inside the call that received it, and
// must not outlive what it points to.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "exchange/ExchangePictures.h"

class CBrindlecastDoc;

namespace document {

// Fills the encoded bytes and pixel size of the picture a Markdown image
// reference names; false when the picture cannot be had.
using PictureLoader =
    std::function<bool(const std::u16string& reference, std::vector<uint8_t>& bytes, int32_t& width, int32_t& height)>;
// The next id of one of the document's counters; the counter advances by one.
using IdGenerator = std::function<uint32_t()>;
// Stores an encoded picture in the document's pool; its new picture id.
using PictureAdder = std::function<uint32_t(std::vector<uint8_t> bytes, int32_t width, int32_t height)>;

// Pictures taken out of a converted publication, by reference.
using PublicationPictures = std::map<std::u16string, std::vector<uint8_t>>;

// Decodes encoded picture bytes for their pixel size; `keepPng` keeps the
// bytes as they are, otherwise the picture is re-encoded as PNG. False when
// the bytes are empty or cannot be decoded or encoded.
bool PreparePictureBytes(std::vector<uint8_t> data, bool keepPng, std::vector<uint8_t>& bytes, int32_t& width,
                         int32_t& height);
// Reads a picture file of 1 byte to 512 MiB and prepares it; a ".png" file
// (in any case) keeps its bytes.
bool LoadPictureFile(const std::filesystem::path& path, std::vector<uint8_t>& bytes, int32_t& width,
                     int32_t& height);

// Import Markdown with images: a reference that is not an absolute path is
// taken from the Markdown file's folder.
PictureLoader MakeFilePictureLoader(std::filesystem::path markdownFolder);
// Import DOCX and EPUB: the publication's pictures, prepared as files are.
PictureLoader MakePublicationPictureLoader(const PublicationPictures* pictures);
// Import External Edits: an entry that was loaded and holds bytes.
PictureLoader MakeExternalEditPictureLoader(const exchange::ExchangePictures* pictures);

IdGenerator MakeNextBlockId(CBrindlecastDoc* doc);
IdGenerator MakeNextVersionId(CBrindlecastDoc* doc);
PictureAdder MakePictureAdder(CBrindlecastDoc* doc);

}  // namespace document
