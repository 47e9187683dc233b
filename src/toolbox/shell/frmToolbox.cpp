/*
 * Builds and runs the toolbox window: one instance in a guarded pointer, a left-hand menu of eight
 * tool links, and eight stacked page panels of which one is shown. Page builders registered by
 * other areas fill the panels in the constructor. Form_Load then runs the initialiser slots in
 * InitStep order, and Unload hides the window, clears the drum grid, shows the main window and
 * schedules deletion. Label arrays are kept by name in m_labels; moves over the window or a panel
 * blacken every hover array, while moves over a link light it.
 */
#include "toolbox/shell/frmToolbox.h"

#include "mainwindow/options/Options.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/fonts/Fonts.h"
#include "platform/savefile/SaveFile.h"
#include "platform/settings/Settings.h"
#include "platform/vb/Vb.h"
#include "playback/MIDI_CMD.h"
#include "toolbox/shell/DrumGrid.h"

#include <QCloseEvent>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QShowEvent>
#include <QTimer>

#include <algorithm>

namespace toolbox {

// Function-local static: one host shared by every load of the window, filled once by the program's
// wiring.
ToolboxHost& host() {
    static ToolboxHost h;
    return h;
}

void showModal(QDialog& dialog) {
    if (host().showModal)
        host().showModal(dialog);
    else
        dialog.exec();
}

// Static storage, value-initialised to all false and held outside any window object; only
// ClearDrumGrid, run by Form_Unload, empties it.
DrumGridCells& DrumGrid() {
    static DrumGridCells cells{};
    return cells;
}

void ClearDrumGrid() {
    for (auto& step : DrumGrid())
        step.fill(false);
}

ToolPanel::ToolPanel(QWidget* parent, int index) : QWidget(parent) {
    setObjectName(QString("picTool(%1)").arg(index));
    setMouseTracking(true);
}

void ToolPanel::mouseMoveEvent(QMouseEvent*) { runHandler(onMouseMove); }

}  // namespace toolbox

using namespace toolbox;

namespace {

// QPointer becomes null by itself once the window is deleted, and Unload nulls it at once, so a
// Load right after an Unload builds a fresh window even before deleteLater runs.
QPointer<frmToolbox> g_instance;

// Builders by page index; a std::map makes the constructor build pages in ascending index order,
// and registering an index again keeps only the last builder.
std::map<int, frmToolbox::PageBuilder>& builders() {
    static std::map<int, frmToolbox::PageBuilder> b;
    return b;
}

}  // namespace

const std::array<const char*, kToolCount>& frmToolbox::toolCaptions() {
    static const std::array<const char*, kToolCount> c = {"Drum Machine",   "Guitar Lessons", "Band Manager",
                                                          "Chords Manager", "Site Manager",   "Scale Manager",
                                                          "Metronome",      "Guitar Tuner"};
    return c;
}

// Names that ClearHoverHighlights blackens; a name no page ever filled is simply not found and
// skipped.
const std::array<const char*, kLinkCount>& frmToolbox::hoverArrays() {
    static const std::array<const char*, kLinkCount> a = {"lblToolmenu",
                                                          "lblTuner",
                                                          "lblTrackInstrument",
                                                          "lblTrackVolume",
                                                          "lblDrumMachineOption",
                                                          "lblTunerOption",
                                                          "lblMetronomeOption",
                                                          "lblScaleOption",
                                                          "lblChordTypeOption",
                                                          "lblBandOption",
                                                          "nt_L",
                                                          "nt_A",
                                                          "nt_D",
                                                          "nt_G",
                                                          "nt_B",
                                                          "nt_E",
                                                          "lblLessonOption"};
    return a;
}

void frmToolbox::registerToolPage(int index, PageBuilder builder) { builders()[index] = std::move(builder); }

void frmToolbox::clearToolPages() { builders().clear(); }

frmToolbox* frmToolbox::instance() { return g_instance.data(); }

bool frmToolbox::isLoaded() { return !g_instance.isNull(); }

// While loaded this returns the existing window without running Form_Load again. g_instance is set
// before Form_Load so initialisers can reach the window through instance(); a failed load calls
// Unload, which nulls g_instance, so the return is nullptr.
frmToolbox* frmToolbox::Load() {
    if (g_instance)
        return g_instance;
    g_instance = new frmToolbox();
    g_instance->Form_Load();
    return g_instance.data();
}

// Order matters: g_instance is cleared first so isLoaded is false during Form_Unload, m_unloading
// makes closeEvent refuse a second unload, and deleteLater defers deletion so callers still on the
// stack keep a live object.
void frmToolbox::Unload() {
    if (!g_instance)
        return;
    frmToolbox* w = g_instance;
    g_instance = nullptr;
    w->m_unloading = true;
    w->hide();
    w->Form_Unload();
    w->deleteLater();
}

frmToolbox::frmToolbox() : Form(nullptr, Qt::Window) {
    setObjectName("frmToolbox");
    setWindowTitle("Guitar Toolbox (Drum Machine)");
    // Every page is laid out in pixels for this face.
    setFont(platform::mapFont("Tahoma", 8.25));
    // The object is deleted only by Unload's deleteLater, never by a close.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setMouseTracking(true);
    // Pages sit at (kPageLeft, kPageTop) with an 8-pixel margin right and below: 160 + 440 + 8 =
    // 608 wide, 8 + 330 + 8 = 346 high.
    setFixedSize(kPageLeft + kPageWidth + 8, kPageTop + kPageHeight + 8);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, qtColour(0xFFFFFF));
    setPalette(pal);

    m_tmrSoundOff = new QTimer(this);
    m_tmrSoundOff->setObjectName("tmrSoundOff");
    m_tmrSoundOff->setInterval(1000);
    m_tmrSoundOff->setSingleShot(false);
    // The timer repeats, but tmrSoundOff_Timer stops it on its first tick, so each start fires
    // once.
    connect(m_tmrSoundOff, &QTimer::timeout, this, [this] { runHandler([this] { tmrSoundOff_Timer(); }); });

    // Every panel shares one rectangle, so only the shown one is visible; a move over any of them
    // clears the hover highlights.
    for (int i = 0; i < kToolCount; ++i) {
        auto* p = new ToolPanel(this, i);
        p->setGeometry(kPageLeft, kPageTop, kPageWidth, kPageHeight);
        p->onMouseMove = [this, i] { picTool_MouseMove(i); };
        p->hide();
        m_picTool[static_cast<size_t>(i)] = p;
    }
    buildMenu();
    // Builders with an index outside 0..kToolCount-1, or empty ones, are skipped.
    for (auto& [index, build] : builders()) {
        if (index >= 0 && index < kToolCount && build)
            build(*this, *m_picTool[static_cast<size_t>(index)]);
    }
    // The caption names the Drum Machine, so it is the page that shows first.
    m_picTool[DrumMachine]->show();
}

frmToolbox::~frmToolbox() = default;

void frmToolbox::buildMenu() {
    auto* heading = new QLabel("Guitar Tools", this);
    QFont f = heading->font();
    f.setBold(true);
    heading->setFont(f);
    heading->move(16, 12);
    heading->adjustSize();
    Labels& menu = labels("lblToolmenu");
    menu.assign(kToolCount, nullptr);
    for (int i = 0; i < kToolCount; ++i) {
        auto* icon = new QLabel(this);
        icon->setObjectName(QString("imgOption(%1)").arg(i));
        // Rows are 24 pixels apart: the dot starts at y 40 and the caption at y 38, so row 3 sits
        // at 112 and 110.
        icon->setGeometry(14, 40 + 24 * i, 12, 12);
        icon->setStyleSheet("background:#EB8405; border-radius:6px;");
        auto* l = new ToolLabel(toolCaptions()[static_cast<size_t>(i)], this, i);
        l->setObjectName(QString("lblToolmenu(%1)").arg(i));
        l->setCursor(Qt::PointingHandCursor);
        // Starts in button-text colour, not black, so lblToolmenu_MouseMove ignores it until a
        // move over the window or a page has turned it black.
        l->setForeColor(kButtonTextColour);
        l->move(32, 38 + 24 * i);
        l->adjustSize();
        l->onClick = [this, i] { lblToolmenu_Click(i); };
        l->onMouseMove = [this, i] { lblToolmenu_MouseMove(i); };
        // The keyboard lights the menu at once: it has no pointer to wake it.
        l->onFocusLight = [this, i] { HoverHighlight(labels("lblToolmenu"), i); };
        menu[static_cast<size_t>(i)] = l;
        // Kept twice: in the named array for hover handling, and in m_menu for lblToolmenu(index)
        // and the window title.
        m_menu[static_cast<size_t>(i)] = l;
    }
    // Stands outside every page but belongs to the Scale Manager's links.
    ToolLabel* help = addLink("lblScaleOption", 8, "Need more help using the toolbox?", this, 16,
                              kPageTop + kPageHeight - 24);
    help->setWordWrap(true);
    help->setFixedWidth(kPageLeft - 24);
    help->adjustSize();
    // Placed again after wrapping so its bottom edge sits on the pages' bottom edge, whatever
    // height the wrapped text takes.
    help->move(16, kPageTop + kPageHeight - help->height());
}

void frmToolbox::focusPage(int index) {
    // A box or list of the page, not one of its links, which would light up as if pointed at,
    // nor a picture whose cell cursor would have Space change the beat before the user looked.
    ToolPanel* panel = m_picTool.at(static_cast<size_t>(index));
    const auto takesKeys = [&](QWidget* w) {
        return panel->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(this) &&
               w->isEnabled() && !qobject_cast<ToolLabel*>(w);
    };
    const auto isBoxOrList = [](QWidget* w) {
        return qobject_cast<QLineEdit*>(w) || qobject_cast<QAbstractSpinBox*>(w) ||
               qobject_cast<QComboBox*>(w) || qobject_cast<QAbstractScrollArea*>(w);
    };
    QWidget* first = nullptr;
    // One pass over the focus chain keeps the first eligible widget but stops at the first box or
    // list, so a button followed by a line edit gives the line edit; with nothing eligible the
    // focus stays where it was.
    for (QWidget* w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain())
        if (takesKeys(w)) {
            if (isBoxOrList(w)) {
                first = w;
                break;
            }
            if (!first)
                first = w;
        }
    if (first)
        first->setFocus(Qt::OtherFocusReason);
}

void frmToolbox::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // The window opens with the keyboard on its page; Tab goes round to the menu from there.
    if (e->spontaneous() || focusWidget())
        return;
    for (int i = 0; i < kToolCount; ++i)
        if (m_picTool[static_cast<size_t>(i)]->isVisibleTo(this)) {
            focusPage(i);
            return;
        }
}

ToolLabel* frmToolbox::addLink(const QString& name, int index, const QString& caption, QWidget* parent, int x,
                               int y, bool hover) {
    auto* l = new ToolLabel(caption, parent, index);
    l->setObjectName(QString("%1(%2)").arg(name).arg(index));
    l->setCursor(Qt::PointingHandCursor);
    l->move(x, y);
    l->adjustSize();
    Labels& a = labels(name);
    // The array grows with null entries up to index, so arrays may be sparse, and a later addLink
    // at a used index replaces the pointer.
    if (static_cast<int>(a.size()) <= index)
        a.resize(static_cast<size_t>(index) + 1, nullptr);
    a[static_cast<size_t>(index)] = l;
    // Each move over the label lights it and blackens the rest of its array, through
    // HoverHighlight's range check.
    if (hover)
        l->onMouseMove = [this, name, index] { HoverHighlight(labels(name), index); };
    return l;
}

void frmToolbox::setInitialiser(InitStep step, std::function<void()> init) {
    m_init[static_cast<size_t>(step)] = std::move(init);
}

// ---------------------------------------------------------------------------------------------

void frmToolbox::Form_Load() {
    // Filled here, after every page builder ran, so it replaces anything a page set for the
    // MemberNames step.
    m_init[static_cast<size_t>(InitStep::MemberNames)] = [this] { LoadMemberNames(); };
    auto runAll = [this] {
        for (const auto& init : m_init)
            if (init)
                init();
    };
    // With the check off, a failure of an initialiser passes out to Load's caller, and the window
    // stays loaded.
    if (!CheckToolInitErrors) {
        runAll();
        return;
    }
    // With it on, any failure stops the remaining initialisers, shows one message (with a write
    // error's reason when there is one), and unloads the window.
    QString reason;
    try {
        runAll();
        return;
    } catch (const platform::WriteError& e) {
        reason = e.reason();  // a file the tools need could not be written: the user can mend that
    } catch (...) {
    }
    vb::guarded([&] {
        QString text = QStringLiteral("One or more of the Guitar Tools failed to initialize correctly. If this "
                                      "problem persists, please contact Tech Support.");
        if (!reason.isEmpty())
            text += QStringLiteral("\n\n") + reason;
        platform::MsgBox(text, platform::vbCritical, "Initialization Failed");
    });
    vb::guarded([] { Unload(); });
}

void frmToolbox::Form_Unload() {
    // Runs after the window is hidden; the unloaded signal goes out last, once the main window is
    // back.
    ClearDrumGrid();
    if (host().showMainWindow)
        host().showMainWindow();
    emit unloaded();
}

void frmToolbox::closeEvent(QCloseEvent* e) {
    // A close is never accepted as such: it becomes an Unload of the current instance, and a close
    // of a window already unloading or replaced does nothing.
    e->ignore();
    if (!m_unloading && g_instance == this)
        runHandler([] { Unload(); });
}

void frmToolbox::mouseMoveEvent(QMouseEvent*) {
    runHandler([this] { Form_MouseMove(); });
}

// Moves over the window, a page or the band picture blacken every hover array, which also re-arms
// the menu for lblToolmenu_MouseMove.
void frmToolbox::Form_MouseMove() { ClearHoverHighlights(); }

void frmToolbox::picTool_MouseMove(int) { ClearHoverHighlights(); }

void frmToolbox::picBandManager_MouseMove() { ClearHoverHighlights(); }

void frmToolbox::imgOption_MouseMove(int) {}

void frmToolbox::lblChordTypeOption_MouseMove(int Index) {
    HoverHighlight(labels("lblChordTypeOption"), Index);
}

void frmToolbox::lblScaleOption_MouseMove(int Index) { HoverHighlight(labels("lblScaleOption"), Index); }

void frmToolbox::lblTunerOption_MouseMove(int Index) { HoverHighlight(labels("lblTunerOption"), Index); }

void frmToolbox::lblToolmenu_Click(int Index) {
    // Focus is read before hiding, since hiding the page that holds it moves the focus elsewhere.
    QWidget* focus = focusWidget();
    const bool focusInPage = focus && std::any_of(m_picTool.begin(), m_picTool.end(),
                                                  [focus](ToolPanel* p) { return p->isAncestorOf(focus); });
    vb::guarded([this] { HideAllTools(); });
    // An out-of-range index still leaves every page hidden and the title unchanged.
    if (Index < 0 || Index >= kToolCount)
        return;
    vb::guarded([&] { m_picTool[static_cast<size_t>(Index)]->show(); });
    // The keyboard that was on the page left follows to the page shown; on the menu it stays.
    if (focusInPage)
        vb::guarded([&] { focusPage(Index); });
    vb::guarded([&] {
        // The title takes the menu caption; index 6, for example, gives "Guitar Toolbox
        // (Metronome)".
        setWindowTitle(QString("Guitar Toolbox (%1)").arg(m_menu[static_cast<size_t>(Index)]->text()));
    });
}

void frmToolbox::lblToolmenu_MouseMove(int Index) {
    Labels& menu = labels("lblToolmenu");
    // An index without a label is ignored here, unlike HoverHighlight, which throws for it.
    if (Index < 0 || Index >= static_cast<int>(menu.size()) || !menu[static_cast<size_t>(Index)])
        return;
    // The menu wakes only once the pointer has crossed a page or the window, which turn it black.
    if (menu[static_cast<size_t>(Index)]->ForeColor() != kBlack)
        return;
    ResetLabelColors(menu);
    HoverHighlight(menu, Index);
}

// Silences every channel about a second after the last restart, then stops until restartSoundOff
// or a preview starts it again.
void frmToolbox::tmrSoundOff_Timer() {
    SilenceAllChannels();
    m_tmrSoundOff->stop();
}

void frmToolbox::restartSoundOff() {
    // Stopping first makes a running count start over with the full second.
    m_tmrSoundOff->stop();
    m_tmrSoundOff->start();
}

void frmToolbox::ShowToolHelp(int16_t topic) {
    if (host().showHelp)
        host().showHelp(topic, this);
}

void frmToolbox::HideAllTools() {
    for (ToolPanel* p : m_picTool)
        vb::guarded([p] { p->hide(); });
}

void frmToolbox::ResetLabelColors(Labels& labels) { resetLabelColours(labels); }

void frmToolbox::HoverHighlight(Labels& labels, int Index) {
    // Throws vb::RangeError for an index outside the array or naming a missing member, before any
    // colour changes.
    if (Index < 0 || Index >= static_cast<int>(labels.size()) || !labels[static_cast<size_t>(Index)])
        throw vb::RangeError();
    hoverHighlight(labels, static_cast<size_t>(Index));
}

void frmToolbox::ClearHoverHighlights() {
    for (const char* name : hoverArrays()) {
        // A find rather than labels(), so a reset never adds empty arrays to m_labels.
        auto it = m_labels.find(QString::fromLatin1(name));
        if (it != m_labels.end())
            ResetLabelColors(it->second);
    }
}

void frmToolbox::LoadMemberNames() {
    // The band page owns the list; without it there is nothing to fill.
    auto* lstMembers = findChild<QComboBox*>("lstMembers");
    if (!lstMembers)
        return;
    // Clearing first keeps a reload from doubling the list. The six entries come from member1name
    // to member6name, each falling back to "Member k" when unset.
    lstMembers->clear();
    for (int k = 1; k <= 6; ++k)
        lstMembers->addItem(platform::GetSetting(kBandApp, kBandSection, QString("member%1name").arg(k),
                                                 QString("Member %1").arg(k)));
}
