// Reading a document type declaration and the entities of its internal subset.
#include "formats/detail/DocumentType.h"

#include "formats/ZipReader.h"
#include "formats/detail/XmlText.h"

namespace formats::detail {
namespace {

constexpr size_t npos = std::string_view::npos;

// The ">" that closes the declaration going on at `at`, quoted text passed
// over; npos when there is none.
size_t DeclarationEnd(std::string_view doc, size_t at) {
  for (size_t i = at; i < doc.size(); ++i) {
    if (doc[i] == '>') return i;
    if (doc[i] == '"' || doc[i] == '\'') {
      i = doc.find(doc[i], i + 1);
      if (i == npos) return i;
    }
  }
  return npos;
}

// `<!ENTITY name "value">`: an entity with its value; "%" (a parameter
// entity) and SYSTEM or PUBLIC (an external one) declare nothing here.
void ReadEntityDeclaration(std::string_view declaration, DocumentType& type) {
  size_t i = std::string_view("<!ENTITY").size();
  while (i < declaration.size() && IsXmlSpace(declaration[i])) ++i;
  const size_t start = i;
  while (i < declaration.size() && !IsXmlSpace(declaration[i]) && declaration[i] != '>') ++i;
  const std::string_view name = declaration.substr(start, i - start);
  if (name.empty() || name[0] == '%') return;
  while (i < declaration.size() && IsXmlSpace(declaration[i])) ++i;
  if (i >= declaration.size() || (declaration[i] != '"' && declaration[i] != '\'')) return;
  const size_t close = declaration.find(declaration[i], i + 1);
  if (close == npos) return;
  type.entities.emplace(std::string(name), std::string(declaration.substr(i + 1, close - i - 1)));
}

// The position `length` bytes after `found`, or npos when nothing was found.
size_t After(size_t found, size_t length) { return found == npos ? npos : found + length; }

// The internal subset from `at` (after its "["); the position after its "]",
// or npos when it does not close or holds what no subset holds (text, a
// tag): then it is no subset, and the document's content is not taken for one.
size_t ReadInternalSubset(std::string_view doc, size_t at, DocumentType& type) {
  size_t i = at;
  while (i < doc.size()) {
    const std::string_view rest = doc.substr(i);
    if (IsXmlSpace(doc[i])) {
      ++i;
    } else if (doc[i] == ']') {
      return i + 1;
    } else if (doc[i] == '%') {  // a parameter entity's reference
      i = After(doc.find(';', i), 1);
    } else if (rest.starts_with("<!--")) {
      i = After(doc.find("-->", i + 4), 3);
    } else if (rest.starts_with("<?")) {
      i = After(doc.find("?>", i + 2), 2);
    } else if (rest.starts_with("<!")) {
      const size_t end = After(DeclarationEnd(doc, i + 2), 1);
      if (end != npos && rest.starts_with("<!ENTITY")) ReadEntityDeclaration(doc.substr(i, end - i), type);
      i = end;
    } else {
      return npos;
    }
  }
  return npos;
}

}  // namespace

DocumentType ReadDocumentType(std::string_view doc) {
  size_t pos = doc.starts_with("\xEF\xBB\xBF") ? 3 : 0;
  for (;;) {
    while (pos < doc.size() && IsXmlSpace(doc[pos])) ++pos;
    const std::string_view rest = doc.substr(pos);
    if (rest.starts_with("<?")) pos = After(doc.find("?>", pos + 2), 2);
    else if (rest.starts_with("<!--")) pos = After(doc.find("-->", pos + 4), 3);
    else break;
    if (pos == npos) return {};
  }
  if (AsciiLower(doc.substr(pos, 9)) != "<!doctype") return {};
  DocumentType type;
  for (size_t i = pos + 9; i < doc.size();) {
    if (doc[i] == '>') {
      type.end = i + 1;
      return type;
    }
    if (doc[i] == '[') {
      i = ReadInternalSubset(doc, i + 1, type);
    } else if (doc[i] == '"' || doc[i] == '\'') {
      i = After(doc.find(doc[i], i + 1), 1);
    } else {
      ++i;
    }
  }
  const size_t end = doc.find('>', pos);
  return {end == npos ? 0 : end + 1, {}};
}

}  // namespace formats::detail
