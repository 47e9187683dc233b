/*
 * Fills the main window's command slots and the import, toolbox and device hosts with lambdas that
 * call back into frmMain, so those subsystems reach the window only through these callbacks. Every
 * lambda captures the window by reference, so the window must outlive whatever holds them.
 * WireImportExport and WireToolbox refresh the command states once their slots are filled.
 * WireSidebar is meant to run after WireToolbox, whose page callbacks look up the sidebar panels
 * only when they run. The settings handlers report failures in message boxes.
 */
#include "app/CommandWiring.h"

#include "export/ui/frmExport.h"
#include "formatter/Install.h"
#include "import/kz3ui/Kz3ImportCommand.h"
#include "import/midiui/MidiImportCommand.h"
#include "mainwindow/dialogs/frmHelp.h"
#include "mainwindow/frmMain.h"
#include "mainwindow/panels/ChordsManager.h"
#include "mainwindow/panels/LinkPanels.h"
#include "mainwindow/panels/install/Install.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/inputfile/InputFile.h"
#include "platform/settings/Settings.h"
#include "playback/widgets/SoundCardBox.h"
#include "toolbox/keyboard/KeyboardInstruments.h"
#include "toolbox/pages/ToolboxPages.h"
#include "toolbox/rhythm/Install.h"
#include "toolbox/shell/ToolboxCommands.h"
#include "toolbox/shell/frmToolbox.h"

#include "toolbox/tuner/TunerPage.h"
#include <QDir>
#include <QIcon>

#include <QLabel>

#include <memory>
#include <utility>

namespace {

// Puts the cursor and the view back at the start of the song, as a new document does.
void resetCursorAndScroll(frmMain& w) {
    // Unlike the MIDI import's resetCursor, this also goes back to the first track.
    w.view().CurrentTrack = 0;
    w.view().CurrentBar = 0;
    w.view().CurrentStrum = 0;
    // Both the value and the maximum go to 0, so no scroll range is left over from the old song.
    w.setScrollValue(0);
    w.setScrollMax(0);
}

}  // namespace

void WireDeviceFailure(frmMain& w) {
    // Any exception from the save offer is dropped here, so it never leaves the handler.
    playback::InstallMIDIDeviceFailureHandling([&w] {
        try {
            w.GiveLastOptionToSave();
        } catch (...) {
        }
    });
}

void WireImportExport(frmMain& w) {
    // A fresh host is built on each use, and its callbacks capture the window by reference.
    w.commands.showImportKZ3 = [&w] {
        kz3::ImportHost host;
        host.offerToSave = [&w] { return w.GiveOptionToSave(); };
        host.documentReplaced = [&w] {
            // The replaced document is no longer the file the dialog last named, so that name is
            // cleared.
            w.fileDialog().FileName.clear();
            resetCursorAndScroll(w);
            // The exports copy the tuning caption, so it must show the imported tuning.
            w.ShowTrackProperties();
        };
        host.mnuViewRefresh_Click = [&w] { w.mnuViewRefresh_Click(); };
        host.RefreshDrawing = [&w] { w.RefreshDrawing(); };
        host.RefreshTrackList = [&w] { w.RefreshTrackList(); };
        kz3::mnuFileImportKZ3_Click(&w, host);
    };
    // The MIDI host reads the current track before importing over it, and its resetCursor keeps
    // that track.
    w.commands.showImportMIDI = [&w] {
        midiimport::ImportHost host;
        host.currentTrack = [&w] { return int(w.view().CurrentTrack); };
        host.offerToSave = [&w] { return w.GiveOptionToSave(); };
        host.NewTab = [&w] { w.NewTab(false); };
        host.resetCursor = [&w] {
            w.view().CurrentBar = 0;
            w.view().CurrentStrum = 0;
            w.setScrollValue(0);
            w.setScrollMax(0);
            w.setCursorLeft(97);
            w.setCursorTop(165);
        };
        host.refreshKey = [&w] { w.picDocument_KeyDown(84, 0); };
        host.RefreshDrawing = [&w] { w.RefreshDrawing(); };
        host.RefreshTrackList = [&w] { w.RefreshTrackList(); };
        host.RefreshScrollBar = [&w] { w.RefreshScrollBar(); };
        midiimport::mnuFileImportMIDI_Click(&w, host);
    };
    w.commands.showExport = [&w] {
        // The tuning caption lives on the Track Properties panel, when there is one.
        QString tuning;
        // Without the panel, the tuning stays empty and the export gets an empty caption.
        if (auto* label = w.findChild<QLabel*>(QStringLiteral("LBLtUNING")))
            tuning = label->text();
        ShowExportDialog(&w, w.view().CurrentTrack, tuning);
    };
    // Runs after all three slots are set, so the command states account for the new handlers.
    w.updateCommandStates();
}

void WireToolbox(frmMain& w) {
    toolbox::rhythm::install();
    toolbox::tuner::install();
    // The main window's panels are put in after the toolbox, so they are looked up when needed.
    toolbox::pages::install({[] {
                                 if (panels::ChordsManager* c = panels::installed().chordsManager)
                                     c->refreshTypes();
                             },
                             [] {
                                 if (panels::InternetTools* t = panels::installed().internetTools)
                                     t->refreshSites();
                             }});
    toolbox::ToolboxHost& h = toolbox::host();
    h.mainView = &w;
    // Hiding a window forgets that the keyboard got around it; it comes back with the window, so
    // the control it returns to shows its frame.
    auto keyboardShown = std::make_shared<bool>(false);
    h.showMainWindow = [&w, keyboardShown] {
        if (!w.isVisible())
            w.showMaximized();
        // std::exchange reads and clears the flag in one step, so the attribute is restored only
        // on the first show after a hide.
        if (std::exchange(*keyboardShown, false))
            w.setAttribute(Qt::WA_KeyboardFocusChange);
    };
    h.hideMainWindow = [&w, keyboardShown] {
        // Only a visible window records its state, so hiding an already hidden window keeps the
        // earlier value instead of overwriting it with false.
        if (w.isVisible())
            *keyboardShown = w.testAttribute(Qt::WA_KeyboardFocusChange);
        w.hide();
    };
    // The Track Properties panel's refill redraws its tuning read-out.
    h.setTuningLabel = [&w] { w.ShowTrackProperties(); };
    // The topic is set before the help window is shown modally over its owner.
    h.showHelp = [&w](int16_t topic, QWidget* owner) {
        frmHelp& help = w.helpWindow(owner);
        help.ShowHelp(topic);
        toolbox::showModal(help);
    };
    w.commands.loadToolbox = [] { toolbox::LoadAndUnloadToolbox(); };
    w.commands.showToolbox = [] { toolbox::ShowToolbox(); };
    w.commands.stopToolLoops = [] { toolbox::StopToolLoops(); };
    w.commands.showDrumKit = [&w] { toolbox::ShowDrumKit(&w); };
    w.commands.showPiano = [&w] { toolbox::ShowPiano(&w); };
    w.updateCommandStates();
}

void WireSidebar(frmMain& w) {
    formatter::Install(w);
    // The panels' page links open toolbox pages through ShowToolboxPage.
    panels::Install(w, toolbox::ShowToolboxPage);
}

QIcon ProgramIcon() { return QIcon(QStringLiteral(":/icons/plectrona.svg")); }

void WireSettingsFailures() {
    // The save failure puts its reason after a fixed sentence. The read failure adds the settings
    // path, in native separators, after a blank line.
    platform::setSettingsFailureHandler([](const QString& reason) {
        platform::MsgBox("Plectrona could not save its settings. " + reason, platform::vbCritical, "Error");
    });
    platform::setSettingsReadFailureHandler([](const QString& path, const QString& reason) {
        platform::MsgBox(platform::withReason("Plectrona could not read its settings.", reason) +
                             " It goes on with its default settings, and changes to them are not saved, so "
                             "that the settings file stays as it is.\n\n" +
                             QDir::toNativeSeparators(path),
                         platform::vbExclamation, "Error");
    });
}
