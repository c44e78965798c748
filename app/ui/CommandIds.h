// The command ids of the main window's menus, toolbar and keyboard, written
// once.
#pragma once

#include "ui/MenuIds.h"

namespace appui {

// Numbers the main window's commands and groups the theme and Markdown toolbar ids into constants.
// The enumeration is unscoped, so its names convert to int wherever Command, MenuEntry and
// CommandTable take an id. Zero stays unused, because a menu entry reads it as a separator or
// submenu and CommandOfAlsoKey returns it for no match. Two names with one number still compile;
// CommandTable::Add rejects the second when the table is built.
enum CommandId : int {
  kCmdFileNew = 57600,
  kCmdFileOpen = 57601,
  kCmdFileClose = 57602,
  kCmdFileSave = 57603,
  kCmdFileSaveAs = 57604,
  kCmdFilePrintSetup = 57606,
  kCmdFilePrint = 57607,
  // No entry of MainMenuBar uses this id or kCmdFileClose.
  kCmdFileQuickPrint = 57608,
  kCmdFilePrintPreview = 57609,
  kCmdEditorsCopySetup = 32924,
  // Keep 57617 to 57619 free: they belong to the other recent files although no name here shows
  // it.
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
  // The House Style menu in MainMenuBar is only a title and does not use this id. Likewise its
  // Reading Layout submenu has command 0, not kCmdReadingLayout.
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
  // Fifth in this group and Ctrl+5 in its menu text, but the tab ids are not consecutive, so a
  // tab's position cannot be worked out from its number.
  kCmdTabChat = 32864,
  kCmdTabThesaurus = 32892,
  // The Ai Agent menu lists the six tabs above but not this one.
  kCmdTabImage = 32914,
  // Shares the number space with the commands, so no command may take 32916. It is separate from
  // kCmdWordCount, 32875.
  kIndicatorWordCount = 32916,
  // Edit
  kCmdEditCut = 57635,
  kCmdEditCopy = 57634,
  kCmdEditPaste = 57637,
  kCmdEditSelectAll = 57642,
  kCmdEditFind = 57636,
  kCmdFindNext = 32820,
  kCmdEditReplace = 57641,
  kCmdShowWhitespace = 32853,
  kCmdRightPaneLineNumbers = 32818,
  // The right pane's Markdown toolbar; no menu carries these.
  kCmdMarkdownBold = 33001,
  kCmdMarkdownItalic = 33002,
  kCmdMarkdownH1 = 33003,
  kCmdMarkdownH2 = 33004,
  kCmdMarkdownH3 = 33005,
  kCmdMarkdownInlineCode = 33006,
  kCmdMarkdownCodeBlock = 33007,
  // The two zoom ids lie inside the run 33001 to 33011, so a test against the toolbar bounds
  // counts them too.
  kCmdProseZoomIn = 33008,
  kCmdProseZoomOut = 33009,
  kCmdMarkdownTable = 33010,
  // kLastToolbarCommand names this id. A toolbar command added as 33012 falls outside the bounds
  // until that constant is moved.
  kCmdMarkdownStrikethrough = 33011,
  // Themes
  kCmdThemeWhite = 32771,
  kCmdThemeCream = 32772,
  kCmdThemeDarkSteel = 32773,
  kCmdThemeMidnightUmeda = 32813,
  kCmdThemeNightVision = 32844,
  kCmdThemeSolar = 32797,
  kCmdThemePaperInk = 32846,
  kCmdThemeMidnightBlue = 32847,
  kCmdThemeForestStudy = 32850,
  kCmdThemeRevisionCrimson = 32849,
  // Blocks and chapters
  kCmdAddSummary = 32777,
  kCmdAddLore = 32778,
  kCmdAddOutline = 32814,
  kCmdAddNotes = 32852,
  kCmdAddText = 32841,
  kCmdAddImageBlock = 32840,
  kCmdAddTitlePage = 32881,
  kCmdRemoveAllNotes = 32854,
  kCmdFontIncrease = 32856,
  kCmdFontDecrease = 32857,
  kCmdNumberedChapter = 32907,
  kCmdSetChapters = 32906,
  kCmdInsertPageBreak = 32904,
  kCmdInsertSceneBreak = 32905,
  kCmdDeleteBlock = 32792,
  kCmdInsertEmpty = 32793,
  kCmdSplit = 32815,
  kCmdSyncLiveWithEdit = 32796,
  // House style and view switches
  kCmdHyphenation = 32920,
  kCmdPrepareEink = 32888,
  kCmdEinkSixteenGreys = 32889,
  kCmdEinkThreeGreys = 32891,
  kCmdQuotesUs = 32926,
  kCmdQuotesBritish = 32927,
  kCmdQuotesStraight = 32928,
  kCmdConvertQuotes = 32929,
  kCmdReviewQuotes = 32930,
  kCmdShowQuoteMarks = 32931,
  kCmdApostropheWords = 32932,
  kCmdPageSetup = 32900,
  kCmdStickyChapterLine = 32917,
  kCmdReaderReflowPdf = 32898,
  kCmdReaderReflowEpub = 32899,
  // Block tools and settings
  kCmdWordCount = 32875,
  kCmdAutoSplit = 32785,
  kCmdReplaceMarkdownHeadings = 32837,
  kCmdCollapse = 32786,
  kCmdSetLiveVariations = 32787,
  kCmdAddSummaryPoints = 32791,
  kCmdTextProcessingSettings = 32862,
  kCmdSafetySettings = 32868,
  kCmdResetProjectDictionary = 32839,
};

// The theme commands, each theme's number its index here.
// The commands only the right pane's Markdown toolbar sends.
inline constexpr int kFirstToolbarCommand = kCmdMarkdownBold, kLastToolbarCommand = kCmdMarkdownStrikethrough;

// Append new themes at the end, since inserting one renumbers those after it. kCmdThemePaperInk is
// theme 6 here although the Theme menu lists it first. A theme also needs a place in
// kThemeMenuOrder to appear in that menu.
inline constexpr int kThemeCommands[] = {kCmdThemeWhite,     kCmdThemeCream,           kCmdThemeDarkSteel,
                                         kCmdThemeMidnightUmeda, kCmdThemeNightVision, kCmdThemeSolar,
                                         kCmdThemePaperInk,  kCmdThemeMidnightBlue,    kCmdThemeForestStudy,
                                         kCmdThemeRevisionCrimson};
// The Theme menu's order.
inline constexpr int kThemeMenuOrder[] = {kCmdThemePaperInk,      kCmdThemeWhite,       kCmdThemeCream,
                                          kCmdThemeSolar,         kCmdThemeDarkSteel,   kCmdThemeMidnightUmeda,
                                          kCmdThemeNightVision,   kCmdThemeMidnightBlue, kCmdThemeForestStudy,
                                          kCmdThemeRevisionCrimson};

// A command's menu item takes the id MenuId(command) (see ui/MenuIds.h).
using ::ui::MenuId;

}  // namespace appui
