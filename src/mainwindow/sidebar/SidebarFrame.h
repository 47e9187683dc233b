#pragma once
// The sidebar at the left of the main window: a title strip, a toggle box and seven panel boxes,
// one shown at a time. Each panel's own contents are built by its subsystem into panel(index).
//
// The state lives where the form keeps it: open or collapsed in the toggle's caption and the
// sidebar's width, the current panel in the title's caption, the hover in the links' colours.

#include "mainwindow/sidebar/LinkLabels.h"

#include <QObject>

#include <array>
#include <functional>

class QFrame;
class QLabel;
class QWidget;

namespace sidebar {

enum Panel : int {
    CommonTasks = 0,
    ChordsManager = 1,
    TrackProperties = 2,
    InternetTools = 3,
    PercussionAssistant = 4,
    MusicFormatter = 5,
    ShortcutKeys = 6,
};
constexpr int kPanelCount = 7;

// The link-label arrays ResetSidebarHover clears, in the order it clears them.
enum LinkArray : int {
    lblCommonTask = 0,
    lblChordOptions = 1,
    lblInternetOptions = 2,
    lblPropertiesOptions = 3,
    lblTrackOptions = 4,
};
constexpr int kLinkArrayCount = 5;

constexpr int kOpenWidth = 145;
constexpr int kClosedWidth = 20;

// Title caption of each panel.
const char* panelTitle(int index);
// Control name of each panel box ("picCommonTasks" ...).
const char* panelName(int index);

class SidebarFrame : public QObject {
    Q_OBJECT
public:
    struct Host {
        // After the width changed: the document view's width, the window's resize handler and
        // the refresh key.
        std::function<void()> sidebarResized;
        // Check marks of the View, Sidebar items: only item Index checked.
        std::function<void(int Index)> checkMenuItem;
        // Hides the document context menu and its shadow.
        std::function<void()> hideRightMenu;
        // Gives the keyboard to the document view: a panel that goes while it holds the keyboard
        // would otherwise pass it to the next box along, the address box.
        std::function<void()> focusDocument;
    };

    // Builds the frame's controls inside picSidebar (which the window places and sizes).
    SidebarFrame(QWidget* picSidebar, Host host);

    QWidget* panel(int index) const;
    // A panel's link labels, so the hover reset reaches them.
    void setLinkArray(LinkArray which, LabelArray labels);
    const LabelArray& linkArray(LinkArray which) const;

    void mnuViewSidebarOption_Click(int Index);
    void mnuViewSidebarToggle_Click() { PicSideBarToggle_Click(); }
    void Label12_Click() { PicSideBarToggle_Click(); }
    void PicSideBarToggle_Click();
    void lblSideBarTitle_MouseDown(int Button);
    void HideSidebarPanels();
    void ShowSidebarPanel();
    void ResetSidebarHover();

    bool isOpen() const;
    // The panel whose title the title strip shows; -1 when it names none.
    int currentPanel() const;

    QWidget* picSidebar = nullptr;
    QFrame* shpSidebarTitle = nullptr;
    QLabel* lblSideBarTitle = nullptr;
    QWidget* PicSideBarToggle = nullptr;
    QLabel* Label12 = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setBackColour(const QColor& c);
    QColor inactiveTitleBar() const;
    QColor buttonFace() const;

    Host m_host;
    std::array<QWidget*, kPanelCount> m_panels{};
    std::array<LabelArray, kLinkArrayCount> m_links;
};

}  // namespace sidebar
