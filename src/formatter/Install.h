#pragma once
// Puts the Music Formatter and the Percussion Assistant into the main window's sidebar and
// connects the window's refill, toolbar length buttons and panel links to them.

class frmMain;

namespace formatter {

class MusicFormatter;
class PercussionAssistant;

struct Installed {
    MusicFormatter* musicFormatter = nullptr;
    PercussionAssistant* percussion = nullptr;
};

// Once per window, after it is built and before Form_Load.
Installed Install(frmMain& window);
// What Install made for the one main window (empty before it ran); the context menu's "Add Tempo
// Change Here..." calls musicFormatter->ShowTempoPrompt().
const Installed& installed();

}  // namespace formatter
