// The command ids of the main window's menus, toolbar and keyboard, written
// once.
#pragma once

#include "ui/MenuIds.h"

namespace appui {

enum CommandId : int {
  kCmdFileNew = 57600,
  kCmdFileOpen = 57601,
  kCmdFileClose = 57602,
  kCmdFileSave = 57603,
  kCmdFileSaveAs = 57604,
  kCmdFilePrintSetup = 57606,
  kCmdFilePrint = 57607,
  kCmdFileQuickPrint = 57608,
  kCmdFilePrintPreview = 57609,
  kCmdEditorsCopySetup = 32924,
  kCmdFileMru1 = 57616,  // to 57619, the four recent files
  kCmdAppExit = 57665,
  kCmdAppAbout = 57664,
  kCmdQuickImport = 32774,
  kCmdImportAndAppend = 32811,
  kCmdImportMarkdownWithImages = 32869,
  kCmdImportDocx = 32872,
  kCmdImportEpub = 32873,
  kCmdEditUndo = 57643,
  kCmdEditRedo = 57644,
  kCmdTextSelect = 32817,
  kCmdEditNote = 32776,
  kCmdRearrange = 32779,
  kCmdPromptScript = 32782,
  kCmdLlmSettings = 32784,
  kCmdFullDiff = 32794,
  kCmdH1 = 32801,
  kCmdH2 = 32802,
  kCmdH3 = 32803,
  kCmdNormalParagraph = 32804,
  kCmdInlineStyling = 32805,
  kCmdManualSplit = 32845,
  kCmdSelectDictionary = 32826,
  kCmdHeatMap = 32851,
  kCmdPreviousBlock = 32865,
  kCmdNextBlock = 32866,
  kCmdReadingMode = 32876,
  kCmdHouseStyle = 32880,
  kCmdJustify = 32897,
  kCmdAnimateVersions = 32901,
  kCmdReadingLayout = 32902,
  kCmdStartChapter = 32903,
  kCmdShowPageDivision = 32915,
  // The right-hand tabs, Ctrl+1 to Ctrl+6.
  kCmdTabWrite = 32863,
  kCmdTabRewrite = 32913,
  kCmdTabAgent = 32788,
  kCmdTabScript = 32789,
  kCmdTabChat = 32864,
  kCmdTabThesaurus = 32892,
  kCmdTabImage = 32914,
  kIndicatorWordCount = 32916,
};

// A command's menu item takes the id MenuId(command) (see ui/MenuIds.h).
using ::ui::MenuId;

}  // namespace appui
