/*
 * Builds and runs the editor's main window: menus, a toolbar, a sidebar and a document view on one
 * central widget, with most event paths wrapped in handler so exceptions stop there. The
 * constructor creates the parts, then the DocumentEditor and the playback windows that use them.
 * Form_Load resets the document, loads options and MIDI, shows the window and opens a file or a
 * new tab. Keys, clicks and wheel turns on the view go to the editor, resizes lay everything out
 * again through Form_Resize, and m_view's track, bar, string and row height are shared by drawing,
 * scrolling and the Shape1 cursor.
 */
#include "mainwindow/frmMain.h"

#include "document/FileManipulation.h"
#include "editor/DocumentEditor.h"
#include "editor/RightMenu.h"
#include "mainwindow/FileCommands.h"
#include "mainwindow/Icons.h"
#include "mainwindow/ImageButton.h"
#include "mainwindow/PictureBox.h"
#include "mainwindow/frmFileProperties.h"
#include "mainwindow/frmMisc.h"
#include "mainwindow/dialogs/AddressBox.h"
#include "mainwindow/dialogs/frmAbout.h"
#include "mainwindow/dialogs/frmHelp.h"
#include "mainwindow/dialogs/frmOptions.h"
#include "mainwindow/dialogs/frmSplash.h"
#include "mainwindow/panels/OpenAddress.h"
#include "mainwindow/sidebar/LinkLabels.h"
#include "mainwindow/sidebar/SidebarFrame.h"
#include "mainwindow/options/Options.h"
#include "platform/controls/ChoiceList.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/fonts/Fonts.h"
#include "platform/printer/PrinterSurface.h"
#include "platform/shell/Shell.h"
#include "platform/userdata/UserData.h"
#include "platform/vb/Vb.h"
#include "playback/ChordSounder.h"
#include "playback/MIDI_CMD.h"
#include "playback/MIDI_OUT.h"
#include "playback/PlayCommands.h"
#include "playback/ctlHiPreTimer.h"
#include "render/Drawing.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QMouseEvent>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QTimer>
#include <QUrl>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

using mainwindow::ImageButton;
using mainwindow::PictureBox;

namespace {

// Turns a colour packed in the vb helpers' layout into a QColor.
QColor colour(uint32_t bgr) { return QColor(vb::red(bgr), vb::green(bgr), vb::blue(bgr)); }

// The tooltip and design x of each toolbar button.
struct ToolbarButton {
    const char* tip;
    int x;
};
// There are sixteen buttons in index order. 0–7 are file, options and playback commands, 8–14
// carry the lengths 1 to 1/64 for selectChordLength, and 15 opens the Music Formatter panel.
// imgToolbar_Click switches on these indices.
constexpr ToolbarButton kToolbar[16] = {
    {"New", 5},   {"Open", 28}, {"Save", 52},  {"Print", 86},  {"Options", 112}, {"Play", 144},
    {"Play from here", 168},    {"Stop Sound", 192}, {"1", 224}, {"1/2", 248}, {"1/4", 272},
    {"1/8", 296}, {"1/16", 320}, {"1/32", 344}, {"1/64", 368}, {"Music Formatter", 392}};

const char* const kSidebarTitles[7] = {"Common Tasks",         "Chords Manager",  "Track Properties",
                                       "Internet Tools",       "Percussion Assistant",
                                       "Music Formatter",      "Shortcut Keys"};

// The key code the document view's handler expects: the platform's virtual-key numbering.
int16_t virtualKey(const QKeyEvent& e) {
    // Keypad keys are checked first because their digits and signs take their own codes. Keypad 5
    // gives 96 + 5 = 101, while main-row 5 keeps Qt's code, which is already its ASCII value.
    const int k = e.key();
    const bool keypad = e.modifiers() & Qt::KeypadModifier;
    if (keypad) {
        if (k >= Qt::Key_0 && k <= Qt::Key_9)
            return static_cast<int16_t>(96 + (k - Qt::Key_0));
        if (k == Qt::Key_Plus)
            return 107;
        if (k == Qt::Key_Minus)
            return 109;
    }
    // Qt's codes for A–Z and 0–9 equal their upper-case ASCII values, so they pass through
    // unchanged.
    if ((k >= Qt::Key_A && k <= Qt::Key_Z) || (k >= Qt::Key_0 && k <= Qt::Key_9))
        return static_cast<int16_t>(k);
    switch (k) {
    case Qt::Key_Left: return 37;
    case Qt::Key_Up: return 38;
    case Qt::Key_Right: return 39;
    case Qt::Key_Down: return 40;
    case Qt::Key_Delete: return 46;
    case Qt::Key_Insert: return 45;
    case Qt::Key_Return:
    case Qt::Key_Enter: return 13;
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Space: return 32;
    // Main-row plus and minus get codes apart from the keypad's 107 and 109.
    case Qt::Key_Plus: return 187;
    case Qt::Key_Minus: return 189;
    default:
        break;
    }
    // F1 to F12 become 112 to 123; any key not matched above gives 0.
    if (k >= Qt::Key_F1 && k <= Qt::Key_F12)
        return static_cast<int16_t>(112 + (k - Qt::Key_F1));
    return 0;
}

// Modifiers are packed as Shift 1, Ctrl 2 and Alt 4, so Ctrl+Shift gives 3.
int16_t shiftState(Qt::KeyboardModifiers m) {
    int16_t s = 0;
    if (m & Qt::ShiftModifier)
        s |= 1;
    if (m & Qt::ControlModifier)
        s |= 2;
    if (m & Qt::AltModifier)
        s |= 4;
    return s;
}

// Catches at the edge of an event handler: nothing reaches the event loop.
template <typename F>
void handler(F&& f) {
    try {
        f();
    } catch (...) {
    }
}

} // namespace

frmMain::frmMain(mainwindow::ModalRunner runModal, QWidget* parent)
    : Form(parent), m_runModal(std::move(runModal)) {
    setObjectName("frmMain");
    setWindowTitle("Plectrona 3.5 - plectrona.example.org");
    m_form = new QWidget(this);
    m_form->setObjectName("frmMainClient");
    setCentralWidget(m_form);
    m_form->setFont(platform::mapFont("Tahoma", 8.25));

    m_fileDialog.Filter = mainwindow::kFileFilter;
    m_fileDialog.DefaultExt = "kz4";

    // Order matters: the toolbar and sidebar exist before the document view, and
    // buildKeyboardParts lists all of them for F6.
    buildMenus();
    buildToolbar();
    buildSidebar();
    buildDocumentView();
    buildKeyboardParts();

    Dummytext = new QLineEdit(m_form);
    Dummytext->setObjectName("Dummytext");
    Dummytext->hide();

    // tmrStopSnd ticks every second once enabled, and each tick is handled by
    // playback::tmrStopSnd_Timer.
    tmrStopSnd = new QTimer(this);
    tmrStopSnd->setObjectName("tmrStopSnd");
    tmrStopSnd->setInterval(1000);
    connect(tmrStopSnd, &QTimer::timeout, this, [this] { handler([this] { tmrStopSnd_Timer(); }); });

    // The editor is created only after the timer and document panels it receives exist. Until
    // then, the handlers that check m_editor do nothing.
    m_editor = std::make_unique<editor::DocumentEditor>(
        *this, editor::EditorWidgets{tmrStopSnd, picDocument, picRightMenu, picRightShadow});

    // The resize filter goes on only after every part is built, so Form_Resize never runs against
    // missing widgets.
    m_form->installEventFilter(this);

    playbackWindows = std::make_unique<mainwindow::PlaybackWindows>(*this, *this);
    PlayTimer = &playbackWindows->PlayTimer();

    resize(1024, 740);
    // Greys out the commands and chord-length buttons whose hooks are not set.
    updateCommandStates();
}

frmMain::~frmMain() {
    // The children go after the members: their focus changes must not reach the parts.
    controls::silenceControls(*this);
    // Disconnecting here, in the body, ends the qApp focus watch before any member is destroyed.
    // Otherwise a focus change during child deletion could reach m_regions after it is gone.
    disconnect(m_focusWatch);
}

// ---------------------------------------------------------------------------------------------
// Building the window

QAction* frmMain::addCommand(QMenu* menu, const char* name, const QString& caption, const QKeySequence& key,
                             void (frmMain::*h)()) {
    // Every command is registered by name in m_actions for action(), and a repeated name replaces
    // the older entry. With no menu it becomes a bare menu-bar item; with no handler the caller
    // connects it itself.
    auto* a = new QAction(caption, this);
    a->setObjectName(name);
    if (!key.isEmpty())
        a->setShortcut(key);
    if (menu)
        menu->addAction(a);
    else
        menuBar()->addAction(a);
    if (h)
        connect(a, &QAction::triggered, this, [this, h] { handler([this, h] { (this->*h)(); }); });
    m_actions[QString::fromLatin1(name)] = a;
    return a;
}

void frmMain::buildMenus() {
    // A QMenu parent makes a submenu; any other parent, including null, puts the menu on the menu
    // bar.
    auto addMenu = [this](QWidget* parentMenu, const char* name, const QString& caption) {
        QMenu* m = nullptr;
        if (auto* pm = qobject_cast<QMenu*>(parentMenu))
            m = pm->addMenu(caption);
        else
            m = menuBar()->addMenu(caption);
        m->setObjectName(name);
        // The menu and its action share the name, and m_menus keeps the menu so that menu() can
        // find it.
        m->menuAction()->setObjectName(name);
        m_menus[QString::fromLatin1(name)] = m;
        return m;
    };
    auto separator = [this](QMenu* m, const char* name) {
        QAction* s = m->addSeparator();
        s->setObjectName(name);
        m_actions[QString::fromLatin1(name)] = s;
    };

    QMenu* file = addMenu(nullptr, "mnuFile", "&File");
    addCommand(file, "mnuFileNew", "&New", QKeySequence("Ctrl+N"), &frmMain::mnuFileNew_Click);
    addCommand(file, "mnuFileOPen", "&Open...", QKeySequence("Ctrl+O"), &frmMain::mnuFileOPen_Click);
    separator(file, "mnuBar1");
    addCommand(file, "mnuFileSave", "&Save", QKeySequence("Ctrl+S"), &frmMain::mnuFileSave_Click);
    separator(file, "mnuBar2");
    addCommand(file, "mnuFilePrint", "&Print", QKeySequence("Ctrl+P"), &frmMain::mnuFilePrint_Click);
    addCommand(file, "mnuFileExport", "&Export", QKeySequence("Ctrl+E"), &frmMain::mnuFileExport_Click);
    QMenu* import = addMenu(file, "mnuFileImport", "&Import");
    addCommand(import, "mnuFileImportKZ3", "&Plectrona 3.0 Music", {}, &frmMain::mnuFileImportKZ3_Click);
    addCommand(import, "mnuFileImportMIDI", "&MIDI File", {}, &frmMain::mnuFileImportMIDI_Click);
    separator(file, "mnuBar3");
    addCommand(file, "mnuFileProperties", "P&roperties", QKeySequence("F2"), &frmMain::mnuFileProperties_Click);
    separator(file, "mnuBar4");
    addCommand(file, "mnuFileExit", "E&xit", {}, &frmMain::mnuFileExit_Click);

    QMenu* edit = addMenu(nullptr, "mnuEdit", "&Edit");
    using editor::DocumentEditor;
    struct EditItem {
        const char* name;
        const char* caption;
        const char* key;
        void (DocumentEditor::*command)();
    };
    // Rows marked '-' with no command become unnamed separators. The others call straight into the
    // DocumentEditor's editing commands.
    const EditItem editItems[] = {
        {"mnuEditRemoveEndChord", "&Remove last chord", "", &DocumentEditor::mnuEditRemoveEndChord_Click},
        {"mnuEditRemoveChord", "R&emove this chord", "Shift+Del", &DocumentEditor::mnuEditRemoveChord_Click},
        {"mnuEditInsertSTrum", "&Insert chord", "Shift+Ins", &DocumentEditor::mnuEditInsertSTrum_Click},
        {"mnuEditClearChord", "&Clear this chord", "", &DocumentEditor::mnuEditClearChord_Click},
        {"-", "", "", nullptr},
        {"mnuEditRemoveBar", "Re&move this bar", "Ctrl+B", &DocumentEditor::mnuEditRemoveBar_Click},
        {"mnuEditInsertBar", "I&nsert bar", "Ctrl+I", &DocumentEditor::mnuEditInsertBar_Click},
        {"mnuEditClearBar", "C&lear this bar", "", &DocumentEditor::mnuEditClearBar_Click},
        {"-", "", "", nullptr},
        {"mnuEditCutBar", "C&ut this bar", "", &DocumentEditor::mnuEditCutBar_Click},
        {"mnuEditCopy", "C&opy this bar", "Ctrl+C", &DocumentEditor::mnuEditCopy_Click},
        {"mnuEditPasteB4", "&Paste", "Ctrl+V", &DocumentEditor::mnuEditPasteB4_Click}};
    for (const EditItem& e : editItems) {
        if (e.command == nullptr) {
            edit->addSeparator();
            continue;
        }
        QAction* a = addCommand(edit, e.name, e.caption, QKeySequence(e.key), nullptr);
        // The member pointer c is captured by value, so each action calls its own editor command
        // on whatever m_editor holds when it fires.
        connect(a, &QAction::triggered, this,
                [this, c = e.command] { handler([this, c] { (m_editor.get()->*c)(); }); });
    }

    QMenu* view = addMenu(nullptr, "mnuView", "&View");
    QMenu* sidebar = addMenu(view, "mnuViewSidebar", "&Sidebar");
    const char* const sidebarCaptions[7] = {"&Common Tasks",         "C&hords Manager",  "&Track Properties",
                                            "&Internet Tools",       "&Percussion Assistant",
                                            "&Music Formatter",      "&Shortcut Keys"};
    for (int i = 0; i < 7; ++i) {
        // Names such as mnuViewSidebarOption(3) are what checkMenuItem looks up; the QByteArray
        // keeps the Latin-1 name alive for the call.
        const QByteArray name = QString("mnuViewSidebarOption(%1)").arg(i).toLatin1();
        QAction* a = addCommand(sidebar, name.constData(), sidebarCaptions[i], {}, nullptr);
        a->setCheckable(true);
        // Common Tasks is the only option checked at start.
        a->setChecked(i == 0);
        connect(a, &QAction::triggered, this, [this, i] { handler([this, i] { mnuViewSidebarOption_Click(i); }); });
    }
    separator(sidebar, "mnuBar0");
    addCommand(sidebar, "mnuViewSidebarToggle", "T&oggle", QKeySequence("Shift+F1"),
               &frmMain::mnuViewSidebarToggle_Click);
    separator(view, "mnuBar6");
    addCommand(view, "mnuViewDisplayOptions", "&Display Options...", {}, &frmMain::mnuViewDisplayOptions_Click);
    separator(view, "mnuBar7");
    addCommand(view, "mnuViewRefresh", "&Refresh", {}, &frmMain::mnuViewRefresh_Click);

    // Tools has no menu: its two commands sit on the menu bar itself.
    addCommand(nullptr, "mnuToolsGuitarToolbox", "&Guitar Toolbox", {}, &frmMain::mnuToolsGuitarToolbox_Click);
    addCommand(nullptr, "mnuToolsOptions", "&Options", {}, &frmMain::mnuToolsOptions_Click);

    QMenu* help = addMenu(nullptr, "mnuHelp", "&Help");
    addCommand(help, "mnuHelpContents", "&Contents...", {}, &frmMain::mnuHelpContents_Click);
    addCommand(help, "mnuHelpOnTheWeb", "&On The Web...", {}, &frmMain::mnuHelpOnTheWeb_Click);
    addCommand(help, "mnuHelpContactTechSupport", "Contact &Technical Support", {},
               &frmMain::mnuHelpContactTechSupport_Click);
    addCommand(help, "mnuVersion", "Check for &updates", {}, &frmMain::mnuVersion_Click);
    separator(help, "mnuBar5");
    addCommand(help, "mnuHelpAbout", "&About", {}, &frmMain::mnuHelpAbout_Click);
}

void frmMain::buildToolbar() {
    picToolbar = new QWidget(m_form);
    picToolbar->setObjectName("picToolbar");
    picToolbar->setAutoFillBackground(true);
    picToolbar->setMouseTracking(true);

    shpToolbar = new QFrame(picToolbar);
    shpToolbar->setObjectName("shpToolbar");
    shpToolbar->setStyleSheet(
        QString("QFrame#shpToolbar { background:%1; border:1px solid %2; }")
            .arg(colour(0xEED2C1).name(), colour(0x9B4E24).name()));
    // The hover marker starts at x −200, out of sight, until the pointer first passes a button.
    shpToolbar->setGeometry(-200, 2, 21, 20);

    for (int i = 0; i < 16; ++i) {
        auto* b = new ImageButton(picToolbar);
        b->setObjectName(QString("imgToolbar(%1)").arg(i));
        b->setPixmap(mainwindow::toolbarIcon(i));
        b->setGeometry(kToolbar[i].x, 4, 16, 16);
        b->setToolTip(kToolbar[i].tip);
        // Each button's click, hover and keyboard-highlight callbacks carry its index i, the same
        // index the handlers switch on.
        b->onClick = [this, i] { handler([this, i] { imgToolbar_Click(i); }); };
        b->onMouseMove = [this, i] { handler([this, i] { imgToolbar_MouseMove(i); }); };
        b->onKeyboardLight = [this, i](bool on) { handler([this, i, on] { lightToolbarForKeyboard(i, on); }); };
        imgToolbar[static_cast<size_t>(i)] = b;
    }
    // Splitters fall between button groups: after Save (x 52), after Options (112) and after Stop
    // Sound (192).
    const int splitX[3] = {74, 136, 216};
    for (int i = 0; i < 3; ++i) {
        auto* s = new QFrame(picToolbar);
        s->setObjectName(QString("imgSplitter(%1)").arg(i));
        s->setFrameShape(QFrame::VLine);
        s->setFrameShadow(QFrame::Sunken);
        s->setGeometry(splitX[i], 2, 2, 22);
        imgSplitter[static_cast<size_t>(i)] = s;
    }

    lblGoTo = new QLabel("Go to:", picToolbar);
    lblGoTo->setObjectName("lblGoTo");
    lblGoTo->move(424, 5);
    lblGoTo->adjustSize();
    shpTextBox0 = new QFrame(picToolbar);
    shpTextBox0->setObjectName("shpTextBox(0)");
    shpTextBox0->setStyleSheet(QString("QFrame { background:white; border:1px solid %1; }").arg(colour(0x7A868A).name()));
    shpTextBox0->setGeometry(456, 3, 194, 18);
    txtWebAddress = new QLineEdit(options::kHomePage, picToolbar);
    txtWebAddress->setObjectName("txtWebAddress");
    txtWebAddress->setMaxLength(dialogs::kAddressBoxChars);
    txtWebAddress->setFrame(false);
    txtWebAddress->setGeometry(464, 4, 185, 16);
    imgGotoSite = new ImageButton(picToolbar);
    imgGotoSite->setObjectName("imgGotoSite");
    imgGotoSite->setPixmap(mainwindow::goIcon());
    // The Go button sits 7 px past the address frame's right edge, at 456 + 194 + 7 = 657.
    // Form_Resize keeps that rule as the frame widens.
    imgGotoSite->setGeometry(456 + 194 + 7, 2, 20, 20);
    imgGotoSite->onClick = [this] { handler([this] { imgGotoSite_Click(); }); };
    // The filter lets eventFilter see Return and Enter in the address box.
    txtWebAddress->installEventFilter(this);
}

void frmMain::buildSidebar() {
    picSidebar = new QWidget(m_form);
    picSidebar->setObjectName("picSidebar");
    picSidebar->resize(kSidebarOpen, 400);
    sidebar::SidebarFrame::Host host;
    host.sidebarResized = [this] {
        // When the sidebar changes width, the document view takes the rest of the inner width, and
        // then the whole layout is redone.
        picDocument->resize(innerWidth() - picSidebar->width(), picDocument->height());
        Form_Resize();
        picDocument_KeyDown(84, 0);
    };
    host.checkMenuItem = [this](int Index) {
        // Only the option at Index is checked and the other six are cleared, so the menu acts as a
        // radio group; an Index outside 0..6 leaves all of them unchecked.
        for (int i = 0; i < 7; ++i)
            if (QAction* a = action(QString("mnuViewSidebarOption(%1)").arg(i)))
                a->setChecked(i == Index);
    };
    // This checks m_editor because the sidebar is built before the editor exists.
    host.hideRightMenu = [this] {
        if (m_editor)
            m_editor->HideRightMenu();
    };
    host.focusDocument = [this] { focusDocument(); };
    sidebarFrame = new sidebar::SidebarFrame(picSidebar, std::move(host));
    PicSideBarToggle = sidebarFrame->PicSideBarToggle;
    Label12 = sidebarFrame->Label12;

    // The Percussion Assistant's panel; its heights follow the window.
    picPercussion = sidebarFrame->panel(sidebar::PercussionAssistant);
    // The height is set again on every resize, to the window height minus 60, so 300 holds only
    // until the first Form_Resize.
    lstPercussion = new controls::ChoiceList(picPercussion);
    lstPercussion->setObjectName("lstPercussion");
    lstPercussion->setGeometry(4, 8, 137, 300);
}

void frmMain::buildDocumentView() {
    picDocument = new PictureBox(m_form);
    picDocument->setObjectName("picDocument");
    // Keys are turned into the virtual-key code and Shift bits that the editor's handler takes.
    picDocument->onKeyDown = [this](QKeyEvent* e) {
        handler([this, e] { picDocument_KeyDown(virtualKey(*e), shiftState(e->modifiers())); });
    };
    VScroll1 = new QScrollBar(Qt::Vertical, picDocument);
    VScroll1->setObjectName("VScroll1");
    VScroll1->setRange(0, 0);
    // NoFocus keeps the keyboard on the document view when the bar is clicked.
    VScroll1->setFocusPolicy(Qt::NoFocus);
    // Left to itself the bar would take three rows a notch: most of the view.
    VScroll1->installEventFilter(this);
    picDocument->onWheel = [this](QWheelEvent* e) { handler([this, e] { scrollByWheel(*e); }); };
    connect(VScroll1, &QScrollBar::valueChanged, this, [this] { handler([this] { VScroll1_Change(); }); });
    Shape1 = new QFrame(picDocument);
    Shape1->setObjectName("Shape1");
    // Clicks on the cursor frame pass through to picDocument, so the editor sees them at their
    // true position.
    Shape1->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The point 97, 165 is where the cursor lands for strum 0 of the first visible bar on string
    // 1, by the formulas in PlaceCursorAtChord and Form_Resize.
    Shape1->setGeometry(97, 165, 11, 12);
    // Shape code 0 gives square corners on a white view.
    FormatDisplay(0xFFFFFF, 0x9B4E24, 0);
    const editor::RightMenuPanels panels = editor::createRightMenuPanels(picDocument);
    picRightMenu = panels.picRightMenu;
    picRightShadow = panels.picRightShadow;
    picDocument->onMouseDown = [this](QMouseEvent* e) {
        handler([this, e] {
            picDocument_MouseDown(int16_t(sidebar::vbButton(e->button())), shiftState(e->modifiers()),
                                  static_cast<float>(e->position().x()),
                                  static_cast<float>(e->position().y()));
        });
    };
}

void frmMain::buildKeyboardParts() {
    // F6 goes the way the parts are listed here.
    m_regions.add(std::vector<QWidget*>{picDocument});
    // The sixteen toolbar buttons form one part, the sidebar panel is one widget, and the address
    // box and Go button share the last part.
    m_regions.add(std::vector<QWidget*>(imgToolbar.begin(), imgToolbar.end()));
    m_regions.add(picSidebar);
    m_regions.add(std::vector<QWidget*>{txtWebAddress, imgGotoSite});
    // Focus is watched application-wide, but only widgets in this window are passed to
    // m_regions.noteFocus.
    m_focusWatch = connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now && now->window() == this)
            m_regions.noteFocus(now);
    });
    // F6 moves forward through the parts and Shift+F6 moves back.
    auto* next = new QShortcut(QKeySequence(Qt::Key_F6), this);
    connect(next, &QShortcut::activated, this, [this] { handler([this] { m_regions.cycle(true); }); });
    auto* back = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F6), this);
    connect(back, &QShortcut::activated, this, [this] { handler([this] { m_regions.cycle(false); }); });
}

bool frmMain::focusNextPrevChild(bool next) {
    // Tab goes round the part that has the keyboard; the document keeps it for the editor.
    bool moved = false;
    // If the region list throws or declines, moved stays false and Qt's own Tab order applies.
    handler([&] { moved = m_regions.tab(next); });
    return moved || QMainWindow::focusNextPrevChild(next);
}

QAction* frmMain::action(const QString& name) const {
    auto it = m_actions.find(name);
    return it == m_actions.end() ? nullptr : it->second;
}

QMenu* frmMain::menu(const QString& name) const {
    auto it = m_menus.find(name);
    return it == m_menus.end() ? nullptr : it->second;
}

void frmMain::updateCommandStates() {
    auto enable = [this](const char* name, bool on) {
        if (QAction* a = action(name))
            a->setEnabled(on);
    };
    // A command whose hook is unset is greyed. The Import submenu stays usable while either import
    // exists.
    enable("mnuFileExport", bool(commands.showExport));
    enable("mnuFileImportKZ3", bool(commands.showImportKZ3));
    enable("mnuFileImportMIDI", bool(commands.showImportMIDI));
    if (QMenu* m = menu("mnuFileImport"))
        m->menuAction()->setEnabled(commands.showImportKZ3 || commands.showImportMIDI);
    enable("mnuToolsGuitarToolbox", bool(commands.showToolbox));
    // Buttons 8 to 14, the chord lengths, depend on the selectChordLength hook.
    for (int i = 8; i <= 14; ++i)
        imgToolbar[static_cast<size_t>(i)]->setEnabled(bool(hooks.selectChordLength));
}

// ---------------------------------------------------------------------------------------------
// Start-up and shut-down

void frmMain::Form_Load(const QString& commandLine) {
    // The document is reset and drawn before options load, so the view has a page to paint while
    // the rest starts up.
    vb::guarded([] { FileManipulation::ResetDocument(); });
    vb::guarded([this] {
        m_view.YSpace = 230;
        m_view.CurrentString = 1;
    });
    vb::guarded([this] { drawDocument(0, 0, VisibleBarRows()); });
    vb::guarded([] { options::LoadOptions(); });
    // Unloading the toolbox shows the window: at its final size it is laid out and drawn once.
    vb::guarded([this] { takeScreenSize(); });
    vb::guarded([this] {
        if (commands.loadToolbox)
            commands.loadToolbox();
        else
            showMaximized();  // unloading the toolbox shows the window
    });
    vb::guarded([this] {
        chordTypesFolder = platform::userDataFolder("My Chord Types");
        websitesFolder = platform::userDataFolder("My Websites");
    });
    vb::guarded([this] { loadMIDI(); });
    vb::guarded([this] {
        takeScreenSize();
        showMaximized();
    });
    vb::guarded([this, &commandLine] {
        // The splash only greets a plain start; opening a file from the command line skips it.
        if (ShowSplashScreen && commandLine.isEmpty())
            frmSplash::Show(*this);
    });
    vb::guarded([this] {
        if (!ShowSidebar)
            mnuViewSidebarToggle_Click();
    });
    vb::guarded([this] {
        if (hooks.lstTypeClick)
            hooks.lstTypeClick(*this);
    });
    vb::guarded([this] {
        if (LaunchSiteAtStart)
            platform::openUrl(options::kHomePage);
    });
    vb::guarded([this] {
        if (CheckForUpdates)
            platform::openUrl(options::kUpdatePage);
    });
    vb::guarded([this] {
        if (LaunchAddressAtStart)
            panels::OpenAddress(LaunchAddress);
    });
    vb::guarded([this, &commandLine] {
        if (!commandLine.isEmpty()) {
            // The string is copied because OpenCommandLineFile takes a non-const reference and
            // commandLine is const.
            QString cl = commandLine;
            OpenCommandLineFile(cl);
        } else {
            NewTab(true);
        }
    });
    // Row height and string are reset once the file or new tab is in place, so the first drawing
    // starts from row height 230 and string 1.
    vb::guarded([this] {
        m_view.YSpace = 230;
        m_view.CurrentString = 1;
    });
    vb::guarded([this] { drawDocument(0, 0, VisibleBarRows()); });
    vb::guarded([this] { ShowTrackProperties(); });
}

void frmMain::takeScreenSize() {
    // Without a window manager "maximised" means nothing; take the screen's size instead.
    if (QScreen* s = screen())
        setGeometry(s->availableGeometry());
}

void frmMain::loadMIDI() {
    // From the close to the open, playing ticks wait for the device rather than take it for lost.
    const MIDIOutReopening reopening;
    CloseMIDIOut();
    // Taking the options dialog's list loads the dialog, whose own load runs this once more first.
    MIDIDeviceList& devices = frmOptions::instance(*this).deviceList();
    FillMIDIDeviceList(devices);
    dialogs::OpenChosenMIDIDevice(devices);
    ProgramChange(0, BankSelectValue, 24);
    UseSongPrograms(Document);
}

bool frmMain::GiveOptionToSave() {
    // A song never saved is named Untitled in the prompt.
    const QString name = m_fileDialog.FileName.isEmpty() ? QStringLiteral("Untitled") : m_fileDialog.FileName;
    const int answer = platform::MsgBox("Save changes to " + name + "?",
                                        platform::vbYesNoCancel | platform::vbQuestion, "Confirmation Required");
    // Yes goes on only if the save succeeds, and No goes on. Cancel, or any other answer, returns
    // false so the caller stops.
    if (answer == platform::vbYes)
        return mainwindow::SaveTabFile(*this);  // a cancelled or failed save keeps the document open
    return answer == platform::vbNo;
}

void frmMain::GiveLastOptionToSave() {
    for (;;) {
        const QString name = m_fileDialog.FileName.isEmpty() ? QStringLiteral("Untitled") : m_fileDialog.FileName;
        const int answer = platform::MsgBox("Save changes to " + name + "?", platform::vbYesNo | platform::vbQuestion,
                                            "Confirmation Required");
        // A box that went unanswered (the window it belonged to went) asks again: only No drops
        // the edits.
        if (answer == platform::vbNo || (answer == platform::vbYes && mainwindow::SaveTabFile(*this)))
            return;
    }
}

void frmMain::closeEvent(QCloseEvent* event) {
    bool go = false;
    try {
        // A failure inside the prompt counts as Cancel, so the window stays open.
        go = GiveOptionToSave();
    } catch (...) {
        go = false;
    }
    if (!go) {
        event->ignore();
        return;
    }
    // The song's tick and the toolbox's loops send on threads of their own: playback and every
    // loop end, and their last ticks (also one that ended the song itself) have returned, before
    // the output is silenced and closed under them.
    handler([this] {
        // StopTab runs only while the sequencer is playing; the play timer is disabled after it
        // either way.
        if (playbackWindows->sequencer().isPlaying())
            StopTab();
    });
    handler([this] { playbackWindows->PlayTimer().setEnabled(false); });
    handler([this] {
        if (commands.stopToolLoops)
            commands.stopToolLoops();
    });
    // All channels are silenced, then song channels above 8 on their own, and only then is the
    // output closed.
    handler([] { SilenceAllChannels(); });
    handler([] { playback::SilenceSongChannelsAbove8(); });
    handler([] { CloseMIDIOut(); });
    // The close is accepted only after playback, loops and output are shut. m_closing then marks
    // the window as closing, and programEnding is emitted.
    event->accept();
    m_closing = true;
    emit programEnding();
}

// Exit takes the same path as closing the window, so unsaved work is offered for saving.
void frmMain::mnuFileExit_Click() { close(); }

// ---------------------------------------------------------------------------------------------
// Layout and refresh

int frmMain::innerWidth() const { return m_form->width(); }
int frmMain::innerHeight() const { return m_form->height(); }

bool frmMain::eventFilter(QObject* watched, QEvent* event) {
    // Only Return and Enter are acted on; other keys in the address box are left alone.
    if (watched == txtWebAddress && event->type() == QEvent::KeyPress) {
        // The key goes on to the box either way.
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            handler([this, key] { txtWebAddress_KeyDown(13, shiftState(key->modifiers())); });
    }
    if (watched == VScroll1 && event->type() == QEvent::Wheel) {
        handler([this, event] { scrollByWheel(*static_cast<QWheelEvent*>(event)); });
        // Returning true keeps the wheel from the scroll bar, so scrollByWheel's row rule applies
        // instead of the bar's own step.
        return true;
    }
    if (watched == m_form && event->type() == QEvent::Resize) {
        // The resize is not consumed, so the central widget still handles its own resize.
        handler([this] { Form_Resize(); });
    }
    return QMainWindow::eventFilter(watched, event);
}

void frmMain::Form_Resize() {
    // The toolbar spans the top, the sidebar keeps its width and fills below, and the document
    // view takes what is left to the right.
    picToolbar->setGeometry(0, 0, innerWidth(), kToolbarHeight);
    picSidebar->setGeometry(0, kToolbarHeight, picSidebar->width(), innerHeight() - kToolbarHeight);
    vb::guarded([this] {
        picDocument->setGeometry(picSidebar->width(), kToolbarHeight, innerWidth() - picSidebar->width(),
                                 innerHeight() - kToolbarHeight);
    });
    vb::guarded([this] {
        // The address frame fills to 30 px short of the right edge, at least 100. At inner width
        // 1024 and box x 464 the frame is 530 wide, the box 510, and Go moves to 456 + 530 + 7 =
        // 993.
        int w = static_cast<int>(std::lround(innerWidth() - (txtWebAddress->x() + 30.0)));
        if (w < 100)
            w = 100;
        txtWebAddress->resize(w - 20, txtWebAddress->height());
        shpTextBox0->resize(w, shpTextBox0->height());
        imgGotoSite->move(shpTextBox0->x() + shpTextBox0->width() + 7, imgGotoSite->y());
    });
    // The drawing and the scroll range are both redone, since both depend on the view's new
    // height.
    vb::guarded([this] { RefreshDrawing(); });
    vb::guarded([this] { RefreshScrollBar(); });
    vb::guarded([this] {
        // The percussion panel takes the full inner height, and its list takes 60 px less.
        picPercussion->resize(picPercussion->width(), innerHeight());
        lstPercussion->resize(lstPercussion->width(), innerHeight() - 60);
    });
    // The cursor is placed again for the new layout, and any open right-click menu is hidden.
    vb::guarded([this] { PlaceCursorAtChord(); });
    vb::guarded([this] {
        if (m_editor)
            m_editor->HideRightMenu();
    });
    vb::guarded([this] {
        // If the current bar has fallen below the last visible row, it is pulled up to that row.
        // With first 10 and 3 rows, bar 15 becomes 12, and the cursor top becomes 2 × 230 + 165 +
        // (string − 1) × 10.
        const int16_t rows = VisibleBarRows();
        const int first = VScroll1->value();
        if (m_view.CurrentBar < first + rows)
            return;
        m_view.CurrentBar = vb::checked16(first + rows - 1);
        PlaceCursorAtChord();
        setCursorTop((m_view.CurrentBar - first) * m_view.YSpace + 165 + (m_view.CurrentString - 1) * 10);
        RefreshScrollBar();
        RefreshDrawing();
        picDocument_KeyDown(84, 0);
    });
}

int16_t frmMain::VisibleBarRows() const {
    // Counts the whole rows of YSpace that fit, never fewer than one, treating a YSpace below 1 as
    // 1. A 700 px view at 230 gives 3.
    const int rows = picDocument->height() / std::max<int>(1, m_view.YSpace);
    return static_cast<int16_t>(rows < 1 ? 1 : rows);
}

void frmMain::RefreshScrollBar() {
    // The bar is 17 px wide along the view's right edge and as tall as the client area below the
    // document view's top.
    VScroll1->setGeometry(picDocument->width() - 17, 0, 17, innerHeight() - picDocument->y());
    const int32_t last = FileManipulation::LastBarIndex(m_view.CurrentTrack);
    const int16_t rows = VisibleBarRows();
    // The maximum is the first bar of the last full page. Last index 9 with 3 rows gives 7, which
    // shows bars 7 to 9; a song that fits gives 0.
    setScrollMax(last >= rows ? last - rows + 1 : 0);
}

void frmMain::PlaceCursorAtChord() {
    // readBar takes the current track and bar from m_view; the editor, if it exists, then
    // reformats the cursor.
    const Bar& bar = FileManipulation::readBar(m_view.CurrentTrack, m_view.CurrentBar);
    // The left edge is ChordSpacing × CurrentStrum + 97, the same 97 the cursor starts at.
    setCursorLeft(vb::add16(vb::mul16(bar.ChordSpacing, m_view.CurrentStrum), 97));
    if (m_editor)
        m_editor->FormatCursor();
}

void frmMain::FormatDisplay(uint32_t BacktColor, uint32_t CColor, int16_t cShape) {
    m_cursorShape = cShape;
    m_cursorColour = CColor;
    // Shape codes: 0 rectangle, 1 square, 2 oval, 3 circle, 4 rounded rectangle, 5 rounded square.
    const int radius = (cShape == 2 || cShape == 3) ? 6 : (cShape == 4 || cShape == 5) ? 3 : 0;
    Shape1->setStyleSheet(QString("QFrame#Shape1 { background: transparent; border: 1px solid %1; border-radius: %2px; }")
                              .arg(colour(CColor).name())
                              .arg(radius));
    picDocument->setBackColor(BacktColor);
}

void frmMain::mnuViewRefresh_Click() {
    vb::guarded([this] { RefreshDrawing(); });
    vb::guarded([this] { RefreshScrollBar(); });
    vb::guarded([this] { picDocument_KeyDown(84, 0); });
    vb::guarded([this] { focusDocument(); });
    vb::guarded([this] { RefreshTrackList(); });
}

// track, first and end pick what DrawDocumentPage renders; Form_Load passes track 0 and first 0.
void frmMain::drawDocument(int track, int first, int end) {
    render::PageView pv;
    pv.YSpace = m_view.YSpace;
    pv.ShowHeaderInfo = ShowHeaderInfo;
    pv.BorderColor = 0x7A868A;
    int firstBar = first;
    // The page is drawn on the view's own surface with the offsets 20 and −30 that PrintTab also
    // uses; update() then schedules the repaint.
    render::DrawDocumentPage(picDocument->surface(), track, 20, -30, firstBar, end, pv);
    picDocument->update();
}

void frmMain::RefreshDrawing() {
    const int first = VScroll1->value();
    // Draws from the scroll position through one page of rows, so value 4 with 3 rows passes 4 and
    // 7.
    drawDocument(m_view.CurrentTrack, first, first + VisibleBarRows());
}

void frmMain::picDocument_KeyDown(int16_t KeyCode, int16_t Shift) {
    // The sidebar can ask for a refresh while the window is still being built.
    if (m_editor)
        m_editor->picDocument_KeyDown(KeyCode, Shift);
}

void frmMain::RefreshTrackList() {
    if (hooks.refreshTrackList)
        hooks.refreshTrackList(*this);
    // Every open, new document and import ends here: the panel of the current track is refilled
    // with the list, or it keeps the name and instrument of a track that is gone, and the next key
    // in its name box writes that name over the new track's. Its failure is not the list's.
    vb::guarded([this] { ShowTrackProperties(); });
}

void frmMain::ShowTrackProperties() {
    if (hooks.showTrackProperties)
        hooks.showTrackProperties(*this);
}

void frmMain::SetMusicFormatter() {
    if (hooks.setMusicFormatter)
        hooks.setMusicFormatter(*this);
}

void frmMain::VScroll1_Change() {
    if (m_editor)
        m_editor->VScroll1_Change();
}

void frmMain::picDocument_MouseDown(int16_t Button, int16_t Shift, float X, float Y) {
    // m_editor already exists by the time the view can be clicked, as the constructor builds it
    // before returning.
    m_editor->picDocument_MouseDown(Button, Shift, X, Y);
}

void frmMain::scrollByWheel(QWheelEvent& event) {
    event.accept();
    // m_wheel.take gives whole rows from the wheel turn at this row height; with none yet the call
    // ends here.
    const int rows = m_wheel.take(event, m_view.YSpace);
    if (rows == 0)
        return;
    // The value moves by rows times the bar's single step, held within its range. At 5 of a
    // maximum of 6, two rows down gives 6.
    const int value = std::clamp(VScroll1->value() + rows * VScroll1->singleStep(), VScroll1->minimum(),
                                 VScroll1->maximum());
    // At the end a spin stores nothing up to undo on the way back.
    if (value == VScroll1->value())
        m_wheel.reset();
    else
        VScroll1->setValue(value);
}

// ---------------------------------------------------------------------------------------------
// MainView

int frmMain::scrollValue() const { return VScroll1->value(); }
void frmMain::setScrollValue(int value) { VScroll1->setValue(value); }
int frmMain::scrollMax() const { return VScroll1->maximum(); }
// Negative maxima are clamped to 0, so a song shorter than the view cannot scroll.
void frmMain::setScrollMax(int value) { VScroll1->setMaximum(std::max(0, value)); }
int frmMain::cursorLeft() const { return Shape1->x(); }
int frmMain::cursorTop() const { return Shape1->y(); }
// The cursor's geometry is Shape1's own, so moving the frame moves the cursor.
void frmMain::setCursorLeft(int x) { Shape1->move(x, Shape1->y()); }
void frmMain::setCursorTop(int y) { Shape1->move(Shape1->x(), y); }
void frmMain::setCursorWidth(int w) { Shape1->resize(w, Shape1->height()); }
void frmMain::focusDocument() { picDocument->setFocus(); }
frmMisc& frmMain::statusWindow() { return frmMisc::instance(this); }

frmFileProperties& frmMain::loadFileProperties() {
    // A new dialog is created for each show and connected to unloaded, so closing it redraws the
    // document.
    if (!m_fileProperties) {
        m_fileProperties = new frmFileProperties(this);
        connect(m_fileProperties, &frmFileProperties::unloaded, this,
                [this] { handler([this] { RefreshDrawing(); }); });
    }
    return *m_fileProperties;
}

// ---------------------------------------------------------------------------------------------
// Menus and toolbar

void frmMain::mnuFileNew_Click() {
    // New and Open go ahead only when the save prompt returns true, so Cancel or a failed save
    // keeps the current song.
    if (GiveOptionToSave())
        NewTab(true);
}

void frmMain::mnuFileOPen_Click() {
    if (GiveOptionToSave())
        OpenTabFile(true);
}

void frmMain::mnuFileSave_Click() { SaveTabFile(); }

void frmMain::mnuFilePrint_Click() { PrintTab(); }

void frmMain::PrintTab() {
    try {
        platform::printer::PrinterSurface printer;
        int first = VScroll1->value();
        render::PageView pv;
        pv.YSpace = m_view.YSpace;
        pv.ShowHeaderInfo = ShowHeaderInfo;
        // Prints from the top visible bar through the last bar of the current track.
        const int pages = render::PrintDocumentPages(printer, m_view.CurrentTrack, 20, -30, first,
                                                     FileManipulation::LastBarIndex(m_view.CurrentTrack) + 1, pv);
        printer.EndDoc();
        // The user is told where the output went, with its page count, only when it went to a PDF
        // file.
        if (printer.toPdf())
            platform::MsgBox("No printer is installed. The tab was printed to the file " + printer.pdfFile() +
                                 (pages == 1 ? QStringLiteral(". The printout has 1 page.")
                                             : QStringLiteral(". The printout has %1 pages.").arg(pages)),
                             platform::vbInformation, "Done");
    } catch (const std::exception& e) {
        platform::MsgBox(QString("The tab could not be printed. ") + QString::fromUtf8(e.what()),
                         platform::vbCritical, "Printing Error");
    }
}

void frmMain::mnuFileExport_Click() {
    // Export, the imports and the toolbox are optional commands: without one the menu item is
    // greyed and a click does nothing.
    if (commands.showExport)
        commands.showExport();
}

void frmMain::mnuFileImportKZ3_Click() {
    if (commands.showImportKZ3)
        commands.showImportKZ3();
}

void frmMain::mnuFileImportMIDI_Click() {
    vb::guarded([this] {
        if (commands.showImportMIDI)
            commands.showImportMIDI();
    });
}

void frmMain::mnuFileProperties_Click() {
    frmFileProperties& dlg = loadFileProperties();
    showModal(dlg);
    // Unloaded on close: the next show loads fresh values from the document.
    if (m_fileProperties)
        m_fileProperties->deleteLater();
    m_fileProperties = nullptr;
}

void frmMain::mnuViewSidebarOption_Click(int Index) {
    // The sidebar switches panels first, and then the hook, if set, runs for the same Index.
    sidebarFrame->mnuViewSidebarOption_Click(Index);
    if (hooks.showSidebarPanel)
        hooks.showSidebarPanel(*this, Index);
}

void frmMain::mnuViewSidebarToggle_Click() { PicSideBarToggle_Click(); }

void frmMain::PicSideBarToggle_Click() { sidebarFrame->PicSideBarToggle_Click(); }

void frmMain::mnuViewDisplayOptions_Click() { frmOptions::Show(*this); }

void frmMain::mnuToolsGuitarToolbox_Click() {
    if (!commands.showToolbox)
        return;
    vb::guarded([this] { hide(); });
    vb::guarded([this] { commands.showToolbox(); });
}

void frmMain::mnuToolsOptions_Click() { frmOptions::Show(*this); }

void frmMain::mnuHelpContents_Click() {
    frmHelp& help = helpWindow();
    help.ShowHelp(3);
    help.show();
}

void frmMain::openPage(const QString& address) { platform::openUrl(address); }

void frmMain::mnuHelpOnTheWeb_Click() { openPage(options::kDownloadPage); }

void frmMain::mnuHelpContactTechSupport_Click() {
    // Encoded: the shell layer takes only strict URLs, and a blank would make this one invalid.
    openPage("mailto:" + options::kSupportMail + "?Subject=Technical%20Enquiry");
}

void frmMain::mnuVersion_Click() { openPage(options::kUpdatePage); }

void frmMain::mnuHelpAbout_Click() { frmAbout::Show(*this); }

void frmMain::imgToolbar_Click(int Index) {
    // Disabled buttons, such as the chord lengths when no hook is set, do nothing even when
    // reached by keyboard. at() throws for a bad Index, which the click lambda's handler catches.
    if (!imgToolbar.at(static_cast<size_t>(Index))->isEnabled())
        return;
    switch (Index) {
    case 0: mnuFileNew_Click(); break;
    case 1: mnuFileOPen_Click(); break;
    case 2: SaveTabFile(); break;
    case 3: mnuFilePrint_Click(); break;
    case 4: mnuToolsOptions_Click(); break;
    case 5:
    case 6:
        // The toolbar is no place of work: played from it by keys, the keyboard comes back to the
        // document at the stop, as after a click, which never takes it from there.
        if (imgToolbar[static_cast<size_t>(Index)]->hasFocus())
            focusDocument();
        // Index 5 plays the whole tab, and 6 plays from the cursor.
        Index == 5 ? PlayTab() : PlayFromCursor();
        break;
    case 7: SilenceAllChannels(); break;
    case 15: mnuViewSidebarOption_Click(5); break;
    default:
        // Buttons 8 to 14 pass 0 to 6 to the hook, so button 10 (1/4) gives 2.
        if (Index >= 8 && Index <= 14 && hooks.selectChordLength)
            hooks.selectChordLength(*this, Index - 8);
        break;
    }
}

void frmMain::imgToolbar_MouseMove(int Index) {
    // The 21 px marker sits 3 px left of the 16 px button so that it frames it. The position is
    // kept for lightToolbarForKeyboard to return to.
    const int target = imgToolbar.at(static_cast<size_t>(Index))->x() - 3;
    m_pointerMarkerX = target;
    if (shpToolbar->x() != target)
        shpToolbar->move(target, shpToolbar->y());
}

void frmMain::lightToolbarForKeyboard(int Index, bool on) {
    // The marker frames the button with the keyboard; when the keyboard leaves, it goes back to
    // the last button the pointer passed over (or out of sight), where the pointer's rule keeps it.
    const int target = on ? imgToolbar.at(static_cast<size_t>(Index))->x() - 3 : m_pointerMarkerX;
    if (shpToolbar->x() != target)
        shpToolbar->move(target, shpToolbar->y());
}

void frmMain::StopTab() { playbackWindows->sequencer().StopTab(); }

void frmMain::tmrStopSnd_Timer() { playback::tmrStopSnd_Timer(*tmrStopSnd); }

void frmMain::PlayTab() { playbackWindows->sequencer().PlayTab(); }

void frmMain::PlayFromCursor() { playbackWindows->sequencer().PlayFromCursor(); }

void frmMain::StartPlayTimer(int32_t& interval) { playbackWindows->sequencer().StartPlayTimer(interval); }

void frmMain::PlayTimer_Timer() { playbackWindows->sequencer().PlayTimer_Timer(); }

// ---------------------------------------------------------------------------------------------
// File commands

void frmMain::OpenTabFile(bool ShowDialog) { mainwindow::OpenTabFile(*this, ShowDialog); }
void frmMain::SaveTabFile() { mainwindow::SaveTabFile(*this); }
void frmMain::NewTab(bool DoProps) {
    // The song being played is going: its playback ends with it (play from here keeps this window usable).
    if (playbackWindows && playbackWindows->sequencer().isPlaying())
        StopTab();
    mainwindow::NewTab(*this, DoProps);
}
void frmMain::OpenCommandLineFile(QString& CommandLine) { mainwindow::OpenCommandLineFile(*this, CommandLine); }

// ---------------------------------------------------------------------------------------------
// Dialogs and the address box

int frmMain::showModal(QDialog& dialog) { return m_runModal ? m_runModal(dialog) : dialog.exec(); }

frmHelp& frmMain::helpWindow(QWidget* owner) {
    // Passes owner to frmHelp::instance, or this when none is given.
    frmHelp& help = frmHelp::instance(owner ? owner : this);
    // UniqueConnection keeps repeated calls from connecting the help window's request more than
    // once.
    connect(&help, &frmHelp::contactTechSupportRequested, this, &frmMain::mnuHelpContactTechSupport_Click,
            Qt::UniqueConnection);
    return help;
}

dialogs::AddressCommands frmMain::addressCommands() {
    // Built fresh on each call, so it carries whatever drum-kit and piano commands are set at that
    // moment.
    dialogs::AddressCommands c;
    c.options = [this] { mnuToolsOptions_Click(); };
    c.toolbox = [this] { mnuToolsGuitarToolbox_Click(); };
    c.drumKit = commands.showDrumKit;
    c.piano = commands.showPiano;
    // File, Exit's way out, with its save prompt: a typed word never drops unsaved work.
    c.exit = [this] { mnuFileExit_Click(); };
    c.fileOpen = [this] { mnuFileOPen_Click(); };
    c.fileSave = [this] { mnuFileSave_Click(); };
    c.filePrint = [this] { mnuFilePrint_Click(); };
    return c;
}

void frmMain::imgGotoSite_Click() { dialogs::imgGotoSite_Click(txtWebAddress->text(), addressCommands()); }

void frmMain::txtWebAddress_KeyDown(int16_t KeyCode, int16_t Shift) {
    dialogs::txtWebAddress_KeyDown(KeyCode, Shift, txtWebAddress->text(), addressCommands());
}
