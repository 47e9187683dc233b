#pragma once
// The main window: toolbar strip, sidebar area, document view, menus and the start-up and
// shut-down sequence. Work that belongs to other subsystems reaches it through MainView and the
// hooks; the form itself only owns widgets, geometry and the named handlers.

#include "mainwindow/FocusRegions.h"
#include "mainwindow/MainView.h"
#include "mainwindow/PlaybackWindows.h"
#include "mainwindow/WheelSteps.h"
#include "mainwindow/dialogs/AddressBox.h"
#include "mainwindow/dialogs/DialogHost.h"
#include "platform/controls/Form.h"
#include "platform/dialogs/CommonDialog.h"

#include <QMainWindow>
#include <QPointer>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class QAction;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QScrollBar;
class QTimer;
class QWheelEvent;
class frmFileProperties;
class frmHelp;

namespace editor {
class DocumentEditor;
}

namespace mainwindow {
class PictureBox;
class ImageButton;

// How the window shows its modal forms: the program runs each form's own loop (an empty runner);
// tests pass one that looks at the form and answers at once, so nothing blocks on a window.
using ModalRunner = std::function<int(QDialog&)>;
} // namespace mainwindow

namespace sidebar {
class SidebarFrame;
}

class frmMain : public controls::Form<QMainWindow>, public mainwindow::MainView, public dialogs::DialogHost {
    Q_OBJECT
public:
    explicit frmMain(mainwindow::ModalRunner runModal = {}, QWidget* parent = nullptr);
    ~frmMain() override;

    // ---- Start-up and shut-down ----
    // The start-up sequence; run it from the event loop (it opens modal windows).
    void Form_Load(const QString& commandLine);
    void loadMIDI();
    // True when the caller may go on (Yes with a finished save, or No).
    bool GiveOptionToSave();
    // The save prompt before an end the program cannot avoid (the sound card is gone): Yes and
    // No only, as nothing keeps it running. A Yes whose save does not happen (its dialog
    // cancelled, the write failed), or no answer at all, asks again; it returns once saved or on No.
    void GiveLastOptionToSave();
    void mnuFileExit_Click();

    // ---- Layout and refresh ----
    void Form_Resize();
    int16_t VisibleBarRows() const override;
    void RefreshScrollBar() override;
    void PlaceCursorAtChord() override;
    void FormatDisplay(uint32_t BacktColor, uint32_t CColor, int16_t cShape);
    void mnuViewRefresh_Click() override;
    void RefreshDrawing() override;
    void picDocument_KeyDown(int16_t KeyCode, int16_t Shift) override;
    void RefreshTrackList() override;
    void ShowTrackProperties() override;
    void SetMusicFormatter() override;

    // ---- Menus and toolbar ----
    void mnuFileNew_Click();
    void mnuFileOPen_Click();
    void mnuFileSave_Click();
    void mnuFilePrint_Click();
    void mnuFileExport_Click();
    void mnuFileImportKZ3_Click();
    void mnuFileImportMIDI_Click();
    void mnuFileProperties_Click() override;
    void mnuViewSidebarOption_Click(int Index);
    void mnuViewSidebarToggle_Click();
    void PicSideBarToggle_Click();
    void mnuViewDisplayOptions_Click();
    void mnuToolsGuitarToolbox_Click();
    void mnuToolsOptions_Click();
    void mnuHelpContents_Click();
    void mnuHelpOnTheWeb_Click();
    void mnuHelpContactTechSupport_Click();
    void mnuVersion_Click();
    void mnuHelpAbout_Click();
    void imgToolbar_Click(int Index);
    void imgToolbar_MouseMove(int Index);
    // The hover marker for the keyboard: on the focused button, and back where the pointer left it.
    void lightToolbarForKeyboard(int Index, bool on);
    void PrintTab();
    // Stops playback and brings the window back.
    void StopTab();
    void tmrStopSnd_Timer();
    void picDocument_MouseDown(int16_t Button, int16_t Shift, float X, float Y);
    // The wheel over the document view or its scroll bar: one row a notch, as the bar's own arrows.
    void scrollByWheel(QWheelEvent& event);
    // The tablature editor of the document view.
    editor::DocumentEditor& editor() { return *m_editor; }

    // ---- File commands ----
    void OpenTabFile(bool ShowDialog);
    void SaveTabFile();
    void NewTab(bool DoProps) override;
    void OpenCommandLineFile(QString& CommandLine);

    // ---- MainView ----
    mainwindow::ViewState& view() override { return m_view; }
    int scrollValue() const override;
    void setScrollValue(int value) override;
    int scrollMax() const override;
    void setScrollMax(int value) override;
    int cursorLeft() const override;
    int cursorTop() const override;
    void setCursorLeft(int x) override;
    void setCursorTop(int y) override;
    void setCursorWidth(int w) override;
    void focusDocument() override;
    frmMisc& statusWindow() override;
    platform::CommonDialog& fileDialog() override { return m_fileDialog; }
    frmFileProperties& loadFileProperties() override;
    QWidget* ownerWindow() override { return this; }

    // ---- Dialogs and the address box ----
    int showModal(QDialog& dialog) override;
    bool& PlayChordsRealTime() override { return m_view.PlayChordsRealTime; }
    // The help window, loaded on first use over owner (this window when none), its tech-support
    // link connected here.
    frmHelp& helpWindow(QWidget* owner = nullptr);
    void imgGotoSite_Click();
    void txtWebAddress_KeyDown(int16_t KeyCode, int16_t Shift);
    dialogs::AddressCommands addressCommands();

    // Slots other subsystems fill; see MainView.h.
    mainwindow::MainViewHooks hooks;
    // Commands of subsystems built on this window (imports, export, toolbox); the program's wiring
    // fills them, and a command without one stays disabled.
    struct Commands {
        std::function<void()> loadToolbox;    // load and unload frmToolbox once
        std::function<void()> showToolbox;    // frmToolbox modeless
        std::function<void()> stopToolLoops;  // the toolbox's loops, their ticks returned
        std::function<void()> showExport, showImportKZ3, showImportMIDI;
        std::function<void()> showDrumKit, showPiano;  // frmSecDrum, frmsecPiano modal
    } commands;
    // Re-reads which commands have a handler and enables their menu items and buttons.
    void updateCommandStates();

    // ---- Playback ----
    void PlayTab();
    void PlayFromCursor();
    void StartPlayTimer(int32_t& interval);
    // One 1/64-note tick of every track.
    void PlayTimer_Timer();
    ctlHiPreTimer* PlayTimer = nullptr;
    // The sequencer and the windows it plays on.
    std::unique_ptr<mainwindow::PlaybackWindows> playbackWindows;

    // Folders the Chords Manager and Internet Tools lists read.
    QString chordTypesFolder;
    QString websitesFolder;

    QAction* action(const QString& name) const;
    QMenu* menu(const QString& name) const;

    mainwindow::PictureBox* picDocument = nullptr;
    QScrollBar* VScroll1 = nullptr;
    QFrame* Shape1 = nullptr;
    QWidget* picToolbar = nullptr;
    QWidget* picSidebar = nullptr;
    QWidget* PicSideBarToggle = nullptr;
    QLabel* Label12 = nullptr;
    QWidget* picPercussion = nullptr;
    QListWidget* lstPercussion = nullptr;
    // The sidebar's frame: title, toggle and the seven panel places.
    sidebar::SidebarFrame* sidebarFrame = nullptr;
    std::array<mainwindow::ImageButton*, 16> imgToolbar{};
    std::array<QFrame*, 3> imgSplitter{};
    QFrame* shpToolbar = nullptr;
    QLabel* lblGoTo = nullptr;
    QFrame* shpTextBox0 = nullptr;
    QLineEdit* txtWebAddress = nullptr;
    mainwindow::ImageButton* imgGotoSite = nullptr;
    QLineEdit* Dummytext = nullptr;
    QTimer* tmrStopSnd = nullptr;
    QWidget* picRightMenu = nullptr;
    QWidget* picRightShadow = nullptr;

    static constexpr int kToolbarHeight = 25;
    static constexpr int kSidebarOpen = 145;
    static constexpr int kSidebarClosed = 20;

signals:
    // Closing was accepted and the devices are shut: whoever started the program ends it.
    void programEnding();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    // The whole of the screen the window is on, as a maximised window has it.
    void takeScreenSize();
    void buildMenus();
    void buildToolbar();
    void buildSidebar();
    void buildDocumentView();
    void buildKeyboardParts();
    QAction* addCommand(QMenu* menu, const char* name, const QString& caption, const QKeySequence& key,
                        void (frmMain::*handler)());
    void drawDocument(int track, int first, int end);
    void VScroll1_Change();
    void openPage(const QString& address);
    int innerWidth() const;
    int innerHeight() const;

    mainwindow::ModalRunner m_runModal;
    mainwindow::ViewState m_view;
    std::unique_ptr<editor::DocumentEditor> m_editor;
    platform::CommonDialog m_fileDialog;
    QPointer<frmFileProperties> m_fileProperties;
    QWidget* m_form = nullptr;
    std::map<QString, QAction*> m_actions;
    std::map<QString, QMenu*> m_menus;
    uint32_t m_cursorColour = 0x9B4E24;
    int16_t m_cursorShape = 0;
    bool m_closing = false;
    // Where the pointer left the toolbar's hover marker: outside the strip until it passes a button.
    int m_pointerMarkerX = -200;
    mainwindow::FocusRegions m_regions;
    mainwindow::WheelSteps m_wheel;
    QMetaObject::Connection m_focusWatch;
};
