// The document type declaration at the head of an XHTML document, read so
// that the scan can pass it over whole and use the entities it declares.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace formats::detail {

struct DocumentType {
  size_t end = 0;  // where the document's content begins: 0 without a declaration
  // The general entities the internal subset declares with a value, name to
  // value as written (references in it not yet read). Parameter entities and
  // external ones (SYSTEM or PUBLIC, never fetched) are left out; the first
  // declaration of a name holds.
  std::map<std::string, std::string, std::less<>> entities;
};

// Reads the declaration where it may stand: after a byte-order mark, the XML
// declaration, processing instructions, comments and white space. Its
// internal subset runs to its "]" with quoted text and comments passed over;
// a declaration left open there ends at its first ">", as any tag does, and
// declares nothing.
DocumentType ReadDocumentType(std::string_view document);

}  // namespace formats::detail
