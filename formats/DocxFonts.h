// The fonts a DOCX file carries so that it looks the same on a computer
// without them: the faces it names, found among the shipped and installed
// fonts, cut down to the characters the document uses, and the obfuscation
// with which OOXML stores an embedded font.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "formats/DocxDocument.h"

namespace formats {

// The characters the document's text uses, with printable ASCII, Latin-1
// and the common typographic punctuation always among them (so that a
// reader can still make small corrections), ascending.
std::vector<uint32_t> DocxTextCodePoints(const DocxDocument& document);

// The fonts to embed for `document`: the body and chapter faces it names,
// each in the styles its family has, when the font found for the name is
// that family itself (a stand-in of another name would not be taken for it)
// and its licence lets it be embedded; subset to DocxTextCodePoints unless
// the licence forbids subsetting. Each face gets a fresh key.
std::vector<DocxEmbeddedFont> FindDocxEmbeddedFonts(const DocxDocument& document);

// A new font key: a random GUID in braces, upper case.
std::string NewDocxFontKey();

// The first 32 bytes XORed with the key's 16 bytes taken from its last hex
// pair to its first, as OOXML obfuscates an embedded font; the same call
// undoes it. A key that is not a GUID leaves the bytes as they are.
std::vector<uint8_t> ObfuscateDocxFont(std::vector<uint8_t> bytes, std::string_view fontKey);

}  // namespace formats
