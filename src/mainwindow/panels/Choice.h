#pragma once
// The sidebar's focus rule, kept here once: a choice in a panel's list that needs no typing hands
// the keyboard back to the document view, so the next fret key edits the tab. A link acted on by
// the keyboard, or a list that moves before it chooses and was chosen from by it, keeps the
// keyboard in the panel. A drop-down keeps it after every key (DropDown decides); the pointer's
// choice hands it to the tab.

#include <functional>

class QComboBox;

namespace controls {
class ChoiceList;
}
namespace sidebar {
class Link;
}
namespace mainwindow {
class MainView;
}

namespace panels {

// Runs handler on each user choice, after the document view has taken the focus: a list that
// hides itself then has no focus to pass on to the next control (the address box).
void onChoice(controls::ChoiceList* list, mainwindow::MainView& view, std::function<void()> handler);
void onChoice(QComboBox* box, mainwindow::MainView& view, std::function<void()> handler);
// A value label that steps on each click.
void onChoice(sidebar::Link* link, mainwindow::MainView& view, std::function<void()> handler);

}  // namespace panels
