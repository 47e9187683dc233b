/*
 * Builds and drives the collapsible sidebar at the left of the window. The constructor creates the
 * title strip, the title label, the toggle box with its arrow label, and seven panel boxes from
 * kPanels, with only Common Tasks shown. State is read back from the widgets: the arrow's text
 * says open or closed, and the title's text names the current panel. Switching panels therefore
 * means hiding all of them, setting the title, and showing the panel whose title matches. Mouse
 * input arrives through eventFilter, which calls the VB-style handlers and drops their exceptions,
 * while the Host callbacks let the window react to resizes, menu checks, the context menu and
 * focus.
 */
#include "mainwindow/sidebar/SidebarFrame.h"

#include "platform/fonts/Fonts.h"
#include "platform/vb/Vb.h"

#include <QApplication>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QWidget>

namespace sidebar {

namespace {

// The arrow label's text is the open or closed state: isOpen and PicSideBarToggle_Click both
// compare it with kClosedArrow.
const QString kOpenArrow = QString(QChar(0x00AB));    // «
const QString kClosedArrow = QString(QChar(0x00BB));  // »

struct PanelDesign {
    const char* title;
    const char* name;
    int x, y, w, h;
};
// Indexed by the Panel enum, so the order must match it. Titles must stay distinct, because
// currentPanel and ShowSidebarPanel find a panel by its title.
constexpr PanelDesign kPanels[kPanelCount] = {
    {"Common Tasks", "picCommonTasks", 0, 32, 137, 249},
    {"Chords Manager", "picChordsManager", 0, 24, 137, 321},
    {"Track Properties", "picTrackProperties", 0, 32, 137, 425},
    {"Internet Tools", "picInternetAssistant", 0, 32, 137, 225},
    {"Percussion Assistant", "picPercussion", 0, 24, 145, 385},
    {"Music Formatter", "picMusicFormatter", 0, 32, 145, 481},
    {"Shortcut Keys", "PicShortcuts", 0, 32, 137, 393},
};

template <typename F> void quietly(F&& f) {
    try {
        f();
    } catch (...) {
    }
}

QFont tahoma(double points, bool bold) { return platform::mapFont("Tahoma", points, bold); }

}  // namespace

// Throws RangeError outside 0..6 instead of reading past the table; panelName does the same.
const char* panelTitle(int index) {
    if (index < 0 || index >= kPanelCount)
        throw vb::RangeError();
    return kPanels[index].title;
}

const char* panelName(int index) {
    if (index < 0 || index >= kPanelCount)
        throw vb::RangeError();
    return kPanels[index].name;
}

SidebarFrame::SidebarFrame(QWidget* sidebar, Host host)
    : QObject(sidebar), picSidebar(sidebar), m_host(std::move(host)) {
    picSidebar->setAutoFillBackground(true);
    // Starts open at kOpenWidth, matching the open arrow given to Label12 below.
    picSidebar->resize(kOpenWidth, picSidebar->height());

    shpSidebarTitle = new QFrame(picSidebar);
    shpSidebarTitle->setObjectName("shpSidebarTitle");
    shpSidebarTitle->setGeometry(0, 0, 169, 25);
    shpSidebarTitle->setAutoFillBackground(true);
    QPalette sp = shpSidebarTitle->palette();
    sp.setColor(QPalette::Window, inactiveTitleBar());
    shpSidebarTitle->setPalette(sp);

    // The caption text uses the inactive highlighted-text colour, which pairs with the inactive
    // highlight used as the strip's background.
    const QColor captionText = picSidebar->palette().color(QPalette::Inactive, QPalette::HighlightedText);

    lblSideBarTitle = new QLabel(panelTitle(CommonTasks), picSidebar);
    lblSideBarTitle->setObjectName("lblSideBarTitle");
    lblSideBarTitle->setFont(tahoma(8.25, true));
    lblSideBarTitle->setCursor(Qt::PointingHandCursor);
    lblSideBarTitle->setGeometry(8, 4, 115, 17);
    QPalette tp = lblSideBarTitle->palette();
    tp.setColor(QPalette::WindowText, captionText);
    lblSideBarTitle->setPalette(tp);
    // Presses and releases on the title, the arrow and the toggle box are all handled by this
    // object's eventFilter.
    lblSideBarTitle->installEventFilter(this);

    PicSideBarToggle = new QWidget(picSidebar);
    PicSideBarToggle->setObjectName("PicSideBarToggle");
    PicSideBarToggle->setGeometry(125, 4, 16, 16);
    PicSideBarToggle->setCursor(Qt::PointingHandCursor);
    PicSideBarToggle->setAutoFillBackground(true);
    QPalette bp = PicSideBarToggle->palette();
    bp.setColor(QPalette::Window, inactiveTitleBar());
    PicSideBarToggle->setPalette(bp);
    PicSideBarToggle->installEventFilter(this);

    Label12 = new QLabel(kOpenArrow, PicSideBarToggle);
    Label12->setObjectName("Label12");
    Label12->setFont(tahoma(11.25, true));
    Label12->setGeometry(0, -3, 16, 20);
    Label12->setAlignment(Qt::AlignCenter);
    Label12->setCursor(Qt::PointingHandCursor);
    QPalette lp = Label12->palette();
    lp.setColor(QPalette::WindowText, captionText);
    Label12->setPalette(lp);
    Label12->installEventFilter(this);

    for (int i = 0; i < kPanelCount; ++i) {
        const PanelDesign& d = kPanels[i];
        auto* p = new QWidget(picSidebar);
        p->setObjectName(d.name);
        p->setGeometry(d.x, d.y, d.w, d.h);
        // Only Common Tasks starts visible, which matches the title given to lblSideBarTitle
        // above.
        p->setVisible(i == CommonTasks);
        m_panels[static_cast<size_t>(i)] = p;
    }
    // Only these three panels clear the hover when the mouse crosses their background.
    for (int i : {ChordsManager, TrackProperties, MusicFormatter}) {
        // Mouse tracking makes move events arrive without a button held, so eventFilter sees the
        // mouse crossing these backgrounds.
        m_panels[static_cast<size_t>(i)]->setMouseTracking(true);
        m_panels[static_cast<size_t>(i)]->installEventFilter(this);
    }
    setBackColour(buttonFace());
}

QColor SidebarFrame::inactiveTitleBar() const {
    return picSidebar->palette().color(QPalette::Inactive, QPalette::Highlight);
}

QColor SidebarFrame::buttonFace() const { return picSidebar->palette().color(QPalette::Button); }

void SidebarFrame::setBackColour(const QColor& c) {
    QPalette pal = picSidebar->palette();
    pal.setColor(QPalette::Window, c);
    picSidebar->setPalette(pal);
}

QWidget* SidebarFrame::panel(int index) const {
    if (index < 0 || index >= kPanelCount)
        throw vb::RangeError();
    return m_panels[static_cast<size_t>(index)];
}

void SidebarFrame::setLinkArray(LinkArray which, LabelArray labels) {
    // at() throws std::out_of_range for a value outside the five arrays. The new labels replace
    // any array set earlier.
    m_links.at(static_cast<size_t>(which)) = std::move(labels);
}

const LabelArray& SidebarFrame::linkArray(LinkArray which) const {
    return m_links.at(static_cast<size_t>(which));
}

// Any arrow text other than the closed arrow counts as open.
bool SidebarFrame::isOpen() const { return Label12->text() != kClosedArrow; }

// Finds the panel by comparing the title caption with each title in kPanels in index order.
int SidebarFrame::currentPanel() const {
    for (int i = 0; i < kPanelCount; ++i)
        if (lblSideBarTitle->text() == QLatin1String(kPanels[i].title))
            return i;
    return -1;
}

// Opening restores the width, arrow, toggle position and background, then shows the panel the
// title names. Closing hides every panel and the title label. The host is told after either
// change.
void SidebarFrame::PicSideBarToggle_Click() {
    if (Label12->text() == kClosedArrow) {
        picSidebar->resize(kOpenWidth, picSidebar->height());
        Label12->setText(kOpenArrow);
        PicSideBarToggle->move(125, PicSideBarToggle->y());
        setBackColour(buttonFace());
        ShowSidebarPanel();
    } else {
        picSidebar->resize(kClosedWidth, picSidebar->height());
        // Collapsed, the toggle moves to x 0, so it sits inside the 20-pixel strip that is left.
        PicSideBarToggle->move(0, PicSideBarToggle->y());
        setBackColour(inactiveTitleBar());
        Label12->setText(kClosedArrow);
        HideSidebarPanels();
    }
    if (m_host.sidebarResized)
        m_host.sidebarResized();
}

void SidebarFrame::mnuViewSidebarOption_Click(int Index) {
    const char* title = panelTitle(Index);  // callers pass 0..6; anything else fails here, first
    // A collapsed sidebar is opened first. That toggle shows the old panel again, which
    // HideSidebarPanels below then removes before the new title is shown.
    if (picSidebar->width() != kOpenWidth)
        mnuViewSidebarToggle_Click();
    ResetSidebarHover();
    if (m_host.checkMenuItem)
        m_host.checkMenuItem(Index);
    HideSidebarPanels();
    lblSideBarTitle->setText(title);
    ShowSidebarPanel();
}

void SidebarFrame::lblSideBarTitle_MouseDown(int Button) {
    // Both tables wrap around: a left click (button 1) on panel 6 goes to panel 0, and any other
    // button on panel 0 goes to panel 6.
    static constexpr int kNext[kPanelCount] = {1, 2, 3, 4, 5, 6, 0};
    static constexpr int kPrevious[kPanelCount] = {6, 0, 1, 2, 3, 4, 5};
    // With no panel visible, index stays 0 and Common Tasks is shown. If several were visible, the
    // last one in index order decides.
    int index = 0;
    for (int i = 0; i < kPanelCount; ++i)
        if (m_panels[static_cast<size_t>(i)]->isVisibleTo(picSidebar))
            index = Button == 1 ? kNext[i] : kPrevious[i];
    mnuViewSidebarOption_Click(index);
}

void SidebarFrame::HideSidebarPanels() {
    // The document gets the keyboard only when focus is inside the sidebar; focus elsewhere is
    // left where it is.
    const QWidget* keyboard = QApplication::focusWidget();
    if (keyboard && picSidebar->isAncestorOf(keyboard) && m_host.focusDocument)
        m_host.focusDocument();
    // The order the form hides them in.
    for (int i : std::initializer_list<int>{ShortcutKeys, -1, TrackProperties, CommonTasks, ChordsManager,
                                            InternetTools, MusicFormatter, PercussionAssistant}) {
        // The -1 in the list above stands for the title label, which is hidden between Shortcut
        // Keys and Track Properties.
        if (i < 0)
            lblSideBarTitle->hide();
        else
            m_panels[static_cast<size_t>(i)]->hide();
    }
}

void SidebarFrame::ShowSidebarPanel() {
    lblSideBarTitle->show();
    const QString title = lblSideBarTitle->text();
    // Shows every panel whose title equals the caption; a caption that names none leaves all
    // panels hidden.
    for (int i : {CommonTasks, ChordsManager, InternetTools, MusicFormatter, TrackProperties,
                  PercussionAssistant, ShortcutKeys})
        if (title == QLatin1String(kPanels[i].title))
            m_panels[static_cast<size_t>(i)]->show();
}

void SidebarFrame::ResetSidebarHover() {
    if (m_host.hideRightMenu)
        m_host.hideRightMenu();
    // Clears every registered array; arrays never set are empty, so clearing them does nothing.
    for (const LabelArray& links : m_links)
        ClearLabelHighlights(links);
}

bool SidebarFrame::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type t = event->type();
    // The title reacts on press, not release, and passes the VB button number, so a left press
    // steps forward and any other button steps back.
    if (watched == lblSideBarTitle && t == QEvent::MouseButtonPress) {
        const int button = vbButton(static_cast<QMouseEvent*>(event)->button());
        quietly([&] { lblSideBarTitle_MouseDown(button); });
        // Returning true consumes the event, so the watched widget does not also handle it.
        return true;
    }
    if (watched == Label12 && t == QEvent::MouseButtonRelease) {
        quietly([&] { Label12_Click(); });
        return true;
    }
    if (watched == PicSideBarToggle && t == QEvent::MouseButtonRelease) {
        quietly([&] { PicSideBarToggle_Click(); });
        return true;
    }
    // Only move events delivered to the panel box itself count here; a Link accepts its own move
    // events, so they do not reach this filter.
    if (t == QEvent::MouseMove) {
        for (int i : {ChordsManager, TrackProperties, MusicFormatter})
            if (watched == m_panels[static_cast<size_t>(i)]) {
                quietly([&] { ResetSidebarHover(); });
                break;
            }
    }
    // Move events are not consumed, so the panels still receive them.
    return QObject::eventFilter(watched, event);
}

}  // namespace sidebar
