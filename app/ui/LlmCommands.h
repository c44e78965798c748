// The language-model commands' bodies that other windows call too.
#pragma once

namespace appui {

class CMainFrame;

// LLM Server Settings: the dialog over the frame; on OK the four connection
// values are written at once (the key to the keyring when one answers).
// True on OK.
bool RunLlmServerSettings(CMainFrame& frame);
// The prompt library as sectioned text in the prompt editor pane (right-pane
// mode 2); Save reads it back and writes prompt_library.json. The right
// pane's prompt Edit button opens it.
void EditPromptLibrary(CMainFrame& frame);

}  // namespace appui
