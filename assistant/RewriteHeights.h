// How the right pane's rewrite layout shares its height between the prose
// editor, the prompt row (the prompt editor with Run beside it) and the result
// editor when the pane is lower than their wishes: the gaps between rows
// narrow and the editors give way, so Run keeps a usable height on a small
// screen.
#pragma once

namespace assistant {

struct RewriteHeights {
  int gap = 0;        // between the pane's rows this pass
  int prose = 0;      // the prose editor's height this pass
  int promptRow = 0;  // the prompt row's height this pass
  int editorMin = 0;  // the least height each editor may take this pass
};

// What a layout pass asks for. Pixels.
struct RewriteHeightRequest {
  int space = 0;         // the pane's height less its fixed rows, gaps not taken
  int gapCount = 0;      // gaps between the pane's rows
  int gap = 0;           // a roomy pane's gap
  int minGap = 0;        // the narrowest gap
  int proseWanted = 0;   // the splitters' heights
  int promptWanted = 0;
  int editorMin = 0;     // the least heights a roomy pane keeps
  int promptMin = 0;
};

// The gaps narrow (not below `minGap`) before the editors fall below
// `editorMin`. The prompt row gives up what it has above `promptMin` only
// when the editors would fall below `editorMin`, and never goes below
// `promptMin` itself; the prose editor gives way before the result editor,
// and when even that is not enough both go below `editorMin` alike.
RewriteHeights FitRewriteHeights(const RewriteHeightRequest& request);

}  // namespace assistant
