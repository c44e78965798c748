// "scriptrunner": the script editor's lexer, the colouring rules of
// script/ScriptEditorStyles run over the editor's text from a line start,
// carrying a triple-quoted string on from the line before.
#pragma once

#include "script/ScriptEditorStyles.h"
#include "ui/ProseLexers.h"

namespace script::ui {

class CScriptRunnerLexer : public ::ui::ProseLexer {
 public:
  const char* GetName() const override { return "scriptrunner"; }

 protected:
  std::string Style(std::string_view bytes) const override { return StyleScriptEditorText(bytes, 0); }
  std::string StyleFrom(std::string_view bytes, int initialStyle) const override {
    return StyleScriptEditorText(bytes, initialStyle);
  }
};

}  // namespace script::ui
