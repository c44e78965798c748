// Chapter files of an EPUB: where a chapter is split into files and the
// XHTML of each, with headings, title pages, breaks, pictures, drop caps and
// lead-ins following the e-book's book style.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "typeset/book/MarkdownItem.h"
#include "typeset/style/BookStyle.h"

namespace formats {

namespace de2dava {
// Makes the image of a drop-cap letter; false when it cannot.
class IDropCapProvider {
 public:
  virtual ~IDropCapProvider() = default;
  virtual bool GetDropCap(char16_t letter, std::string& href, std::string& className) = 0;
};
}  // namespace de2dava

enum EpubItemKind : int {
  kEpubText = 0,
  kEpubFigure = 1,
  kEpubTitlePage = 2,
  kEpubBlankBreak = 3,
  kEpubOrnamentBreak = 4,
  kEpubRuleBreak = 5,
  kEpubPageBreak = 6,
  kEpubChapterHeading = 7,
};

// One unit of chapter content; which fields count depends on the kind.
struct EpubItem {
  int kind = kEpubText;
  std::vector<typeset::MarkdownItem> elements;  // text
  std::string figureName;                       // figure: the picture's file name
  std::string figureAlt;                        // figure: its text alternative, or empty
  std::u16string titlePageText;                 // title page
  int titlePageStyle = 0;
  std::string label;  // chapter heading (UTF-8)
  std::string title;
  std::vector<std::string> subtitles;
  bool labelIsHeading = false;
  std::string numberWords;
  bool isSceneBreak = false;  // breaks: made by a scene-break block
};

struct EpubStyleContext {
  typeset::BookStyle bookStyle;
  std::string language = "en";  // every chapter file's xml:lang and lang; empty counts as "en"
  std::string stylesheetHref = "quillfern.css";
  de2dava::IDropCapProvider* dropCapProvider = nullptr;  // not owned; none: no drop caps
};

// The items cut into files: a leading title page stands alone (the page
// breaks right after it are dropped); everything else is one file.
std::vector<std::vector<EpubItem>> SplitEpubChapters(const std::vector<EpubItem>& items);

// The XHTML of one chapter file (UTF-8, each line ending in a line feed).
std::string WriteChapterXhtml(const std::vector<EpubItem>& items, const std::string& headTitle,
                              const EpubStyleContext& context);

}  // namespace formats
