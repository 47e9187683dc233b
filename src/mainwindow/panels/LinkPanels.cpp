/*
 * Builds four sidebar panels: Common Tasks, Internet Tools, Shortcut Keys and the document context
 * menu. Each constructor places its links or labels at fixed pixel positions and keeps them in a
 * vector indexed by handler case number. Each link is wired so that clicking or hovering calls the
 * panel's one click or move handler with that link's index. Click handlers call optional PanelHost
 * callbacks, switch the sidebar to another option, or open a web address. Internet Tools also
 * keeps a pop-up list of site files, read from a user-data folder whenever the folder changes or
 * the list is about to open.
 */
#include "mainwindow/panels/LinkPanels.h"

#include "mainwindow/options/Options.h"
#include "mainwindow/panels/Choice.h"
#include "mainwindow/panels/Links.h"
#include "mainwindow/panels/OpenAddress.h"
#include "platform/controls/ChoiceList.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/userdata/UserData.h"
#include "platform/vb/Vb.h"
#include "toolbox/websites/SiteFiles.h"

#include <QDir>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QListWidget>
#include <QUrl>
#include <QWidget>

#include <algorithm>

namespace panels {

namespace {

// Runs a host callback only when one is set, so an action whose callback was never assigned does
// nothing.
void call(const std::function<void()>& f) {
    if (f)
        f();
}

// Switching the sidebar is likewise skipped when the host has not supplied showSidebarOption.
void showPanel(PanelHost& host, int index) {
    if (host.showSidebarOption)
        host.showSidebarOption(index);
}

// Each lambda stores its own index and member pointers, so one click handler and one move handler
// serve all links of a panel, told apart by index.
template <class Panel>
void wire(sidebar::Link* link, Panel* panel, int index, void (Panel::*click)(int), void (Panel::*move)(int)) {
    link->onClick = [panel, index, click] { atEdge([&] { (panel->*click)(index); }); };
    link->onMouseMove = [panel, index, move] { atEdge([&] { (panel->*move)(index); }); };
}

}  // namespace

// Only the host part of the home page address is used, for the "Visit …" and "Go to …" captions.
QString makerSiteName() { return QUrl(options::kHomePage).host(); }

// ---------------------------------------------------------------------------------------------
// Common Tasks

CommonTasks::CommonTasks(QWidget* panel, PanelHost& host)
    : QObject(panel), picCommonTasks(panel), m_host(host) {
    // Index is the handler's case number, not the screen order: "Print this Tab" has index 5 but
    // is drawn fourth, at y 80.
    struct Item {
        int index;
        int y;
        QString caption;
    };
    const Item items[] = {
        {0, 8, "Start a New Tab"},     {1, 32, "Open a Saved Tab"},    {2, 56, "Save this Tab"},
        {5, 80, "Print this Tab"},     {3, 104, "Hear this Tab"},      {6, 144, "Add a Chord"},
        {7, 168, "Format this Music"}, {8, 192, "Change Preferences"}, {4, 232, "Visit " + makerSiteName()},
    };
    // Nine slots filled by index, so lblCommonTask[i] is the link that runs case i of the click
    // handler.
    lblCommonTask.assign(9, nullptr);
    for (const Item& it : items) {
        // Links with index 5 and up get their icon at x 6; the others get it at x 8.
        const int iconX = it.index >= 5 ? 6 : 8;
        sidebar::Link* l = makeLink(panel, QString("lblCommonTask(%1)").arg(it.index), it.caption, 28, it.y,
                                    iconX, it.y - 1);
        wire(l, this, it.index, &CommonTasks::lblCommonTask_Click, &CommonTasks::lblCommonTask_MouseMove);
        lblCommonTask[static_cast<size_t>(it.index)] = l;
    }
}

// Cases 6 and 7 switch the sidebar instead of calling a file action. Case 7 shows option 5 first
// and only then moves focus to the chord text.
void CommonTasks::lblCommonTask_Click(int Index) {
    switch (Index) {
    case 0:
        call(m_host.fileNew);
        break;
    case 1:
        call(m_host.fileOpen);
        break;
    case 2:
        call(m_host.fileSave);
        break;
    case 3:
        call(m_host.playTab);
        break;
    case 4:
        OpenAddress(options::kHomePage);
        break;
    case 5:
        call(m_host.printTab);
        break;
    case 6:
        showPanel(m_host, 1);
        break;
    case 7:
        showPanel(m_host, 5);
        call(m_host.focusChordText);
        break;
    case 8:
        call(m_host.toolsOptions);
        break;
    default:
        break;
    }
}

void CommonTasks::lblCommonTask_MouseMove(int Index) { sidebar::HighlightLabel(lblCommonTask, Index); }

// ---------------------------------------------------------------------------------------------
// Internet Tools

InternetTools::InternetTools(QWidget* panel, mainwindow::MainView& view, PanelHost& host, QString sitesFolder)
    : QObject(panel), picInternetAssistant(panel), m_host(host), m_folder(std::move(sitesFolder)) {
    makeLabel(panel, "Websites", 8, 8, true);
    makeLabel(panel, "Plectrona Online", 8, 96, true);
    struct Item {
        int index;
        int y;
        QString caption;
    };
    const Item items[] = {{0, 32, "Go to a Website"},
                          {1, 56, "Websites..."},
                          {2, 120, "Go to " + makerSiteName()},
                          {3, 144, "Check for Updates"},
                          {5, 168, "Mail Tech Support"}};
    // Six slots for five links: no item uses index 4, so slot 4 stays null.
    lblInternetOptions.assign(6, nullptr);
    // A caption wrapped onto more lines moves the links below it down by those lines.
    int below = 0;
    for (const Item& it : items) {
        const int y = it.y + below;
        sidebar::Link* l =
            makeLink(panel, QString("lblInternetOptions(%1)").arg(it.index), it.caption, 30, y, 8, y - 1);
        below += std::max(0, l->height() - l->linePitch());
        // Once any wrapping has happened, the panel grows when a link's bottom comes within 4 px
        // of its lower edge. It is resized to that bottom plus 5.
        if (below > 0 && l->geometry().bottom() + 4 >= panel->height())
            panel->resize(panel->width(), l->geometry().bottom() + 5);
        wire(l, this, it.index, &InternetTools::lblInternetOptions_Click,
             &InternetTools::lblInternetOptions_MouseMove);
        lblInternetOptions[static_cast<size_t>(it.index)] = l;
    }
    // The site list starts hidden at x 32, y 48, next to "Go to a Website" (y 32), and is shown by
    // that link's handler.
    auto* sites = new controls::ChoiceList(panel);
    lstSites = sites;
    lstSites->setObjectName("lstSites");
    lstSites->setFont(tahoma(8.25));
    lstSites->setGeometry(32, 48, 105, 67);
    // "Go to a Website" pops it up: an arrow must not open a site.
    sites->setPopUp(true);
    lstSites->hide();
    // Choosing a site runs lstSites_Click, which opens the site and hides the list again.
    onChoice(sites, view, [this] { lstSites_Click(); });
    refreshSites();
}

void InternetTools::setSitesFolder(const QString& folder) {
    m_folder = folder;
    refreshSites();
}

// Without a folder the list stays empty, which makes "Go to a Website" offer to add sites.
void InternetTools::refreshSites() {
    lstSites->clear();
    if (m_folder.isEmpty())
        return;
    lstSites->addItems(platform::listUserDataFiles(m_folder));
}

// Case 0 toggles the site list. If the list is empty, it asks whether to add sites and, on Yes,
// opens toolbox page 4, the same page case 1 opens directly.
void InternetTools::lblInternetOptions_Click(int Index) {
    switch (Index) {
    case 0:
        // The folder may have changed since the list was last read.
        if (lstSites->isHidden())
            refreshSites();
        // The list's own hidden state decides the toggle: a second click on the link closes it.
        if (lstSites->count() > 0) {
            lstSites->setVisible(lstSites->isHidden());
        } else if (platform::MsgBox(
                       "You haven't yet added any websites to your Go To list. Would you like to do "
                       "this now?",
                       platform::vbQuestion + platform::vbYesNo, "Websites") == platform::vbYes) {
            if (m_host.showToolboxPage)
                m_host.showToolboxPage(4);
        }
        break;
    case 1:
        if (m_host.showToolboxPage)
            m_host.showToolboxPage(4);
        break;
    case 2:
        OpenAddress(options::kHomePage);
        break;
    case 3:
        OpenAddress(options::kUpdatePage);
        break;
    case 5:
        call(m_host.contactTechSupport);
        break;
    default:
        break;
    }
}

void InternetTools::lblInternetOptions_MouseMove(int Index) {
    sidebar::HighlightLabel(lblInternetOptions, Index);
}

// Reading and opening run in separate guarded blocks. If no item is current or the name is
// refused, address stays empty and is still handed to OpenAddress.
void InternetTools::lstSites_Click() {
    QString address;
    vb::guarded([&] {
        const QListWidgetItem* item = lstSites->currentItem();
        if (!item || !platform::isSafeFileName(item->text()))
            return;
        toolbox::websites::SiteRead status = toolbox::websites::SiteRead::Ok;
        const auto site = toolbox::websites::readSiteFile(QDir(m_folder).filePath(item->text()), &status);
        // A damaged file shows an error, but whatever url the read returned is still used.
        if (status == toolbox::websites::SiteRead::Damaged)
            platform::MsgBox(toolbox::websites::damagedSiteText(item->text()), platform::vbCritical, "Error");
        address = site.url;
    });
    vb::guarded([&] { OpenAddress(address); });
    // The list is hidden after every choice, whether or not an address was found.
    lstSites->hide();
}

// ---------------------------------------------------------------------------------------------
// Shortcut Keys

const std::array<const char*, 16>& ShortcutKeys::captions() {
    // Sixteen captions, one per label, in screen order.
    static const std::array<const char*, 16> c{
        "'R' - Repeat Last Chord",    "'X' - Dead Note",           "'0 > 9' Note Pitch",
        "'+' Increase Chord Length",  "'-' Decrease Chord Length", "'Shift+F1' Toggle Sidebar",
        "'h' Hammer on / Pull off",   "'Shift+Del' Delete Chord",  "'Shift+Ins' Insert Chord",
        "'Ctrl+B' Remove Bar",        "'Ctrl+I' Insert Bar",       "'Z' Copy Previous Stroke",
        "'A' Invert Previous Stroke", "'D' Dotted Note",           "'M' Triplet",
        "'J' Normal Length"};
    return c;
}

// Labels are 24 px apart from y 8, so the last, index 15, sits at y 368.
ShortcutKeys::ShortcutKeys(QWidget* panel) : QObject(panel), PicShortcuts(panel) {
    for (int i = 0; i < 16; ++i) {
        QLabel* l = makeLabel(panel, captions()[static_cast<size_t>(i)], 8, 8 + 24 * i);
        l->setObjectName(QString("lblShortCutKey(%1)").arg(i));
        sidebar::setForeColor(l, 0);
        lblShortCutKey[static_cast<size_t>(i)] = l;
    }
}

// ---------------------------------------------------------------------------------------------
// Document context menu

RightMenuItems::RightMenuItems(QWidget* menu, QWidget* shadow, PanelHost& host)
    : QObject(menu), picRightMenu(menu), picRightShadow(shadow), m_host(host) {
    // The menu body takes the Base colour, while the 25 px strip on its left takes the Button
    // colour.
    QPalette pal = menu->palette();
    pal.setColor(QPalette::Window, pal.color(QPalette::Base));
    menu->setPalette(pal);
    menu->setAutoFillBackground(true);

    auto* strip = new QWidget(menu);
    strip->setObjectName("picRightMenuStrip");
    strip->setAutoFillBackground(true);
    QPalette sp = strip->palette();
    sp.setColor(QPalette::Window, sp.color(QPalette::Button));
    strip->setPalette(sp);
    strip->setGeometry(0, 0, 25, menu->height());

    auto* separator = new QFrame(menu);
    separator->setObjectName("linRightMenu");
    separator->setFrameShape(QFrame::HLine);
    separator->setFrameShadow(QFrame::Sunken);
    // The separator at y 148 falls between item 5 (y 128) and item 6 (y 152), setting the file and
    // tempo items apart from the panel items.
    separator->setGeometry(28, 148, menu->width() - 32, 3);

    const char* const captions[8] = {"Bar / Chord / Note Properties...",
                                     "Track Properties...",
                                     "Add a Chord...",
                                     "Internet Tools...",
                                     "Add Percussion...",
                                     "Shortcut Keys...",
                                     "File Properties...",
                                     "Add Tempo Change Here..."};
    lblRightMenu.assign(8, nullptr);
    for (int i = 0; i < 8; ++i) {
        const int y = 8 + 24 * i;
        // Links use the same 24 px pitch as the Common Tasks links, with the icon at x 5 inside
        // the strip.
        sidebar::Link* l = makeLink(menu, QString("lblRightMenu(%1)").arg(i), captions[i], 32, y, 5, y - 1);
        l->resize(161, 17);  // fixed size, not fitted to the text
        wire(l, this, i, &RightMenuItems::lblRightMenu_Click, &RightMenuItems::lblRightMenu_MouseMove);
        lblRightMenu[static_cast<size_t>(i)] = l;
    }

    // The frame in the dark-shadow colour, over everything else.
    auto* frame = new QFrame(menu);
    frame->setObjectName("shpRightMenuFrame");
    // The frame covers the whole menu, so it must let mouse events through or no link under it
    // could be clicked or highlighted.
    frame->setAttribute(Qt::WA_TransparentForMouseEvents);
    frame->setFrameShape(QFrame::Box);
    frame->setLineWidth(1);
    QPalette fp = frame->palette();
    fp.setColor(QPalette::WindowText, fp.color(QPalette::Shadow));
    frame->setPalette(fp);
    frame->setGeometry(0, 0, menu->width(), menu->height());
    frame->raise();
}

// The menu is hidden before acting, and the shadow follows the menu's now hidden state.
void RightMenuItems::lblRightMenu_Click(int Index) {
    picRightMenu->hide();
    picRightShadow->setVisible(picRightMenu->isVisible());
    // Items 0 to 5 map to sidebar options. "Add a Chord..." (item 2) shows option 1, the same
    // option as Common Tasks "Add a Chord". Item 0 shows option 5, as "Format this Music" does.
    static const int kPanelOfItem[6] = {5, 2, 1, 3, 4, 6};
    // Indexes outside 0 to 7 do nothing beyond closing the menu.
    if (Index >= 0 && Index <= 5) {
        showPanel(m_host, kPanelOfItem[Index]);
    } else if (Index == 6) {
        call(m_host.fileProperties);
    } else if (Index == 7) {
        call(m_host.showTempoPrompt);
    }
}

// Hovering highlights only the link under the mouse among the eight menu items.
void RightMenuItems::lblRightMenu_MouseMove(int Index) { sidebar::HighlightLabel(lblRightMenu, Index); }

}  // namespace panels
