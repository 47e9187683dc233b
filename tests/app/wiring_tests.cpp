/*
 * Drives the assembled main window, import forms, sidebar, toolbox and MIDI output through their
 * wiring functions, and checks what a user would meet: the program icon, enabled file commands,
 * Track Properties after each song change, toolbox pages reached from sidebar links, keyboard
 * focus on link labels, the order of shutdown on close while a loop plays, and the end after a
 * sound-card failure. Most tests build a frmMain and call one or more of WireImportExport,
 * WireToolbox, WireSidebar and WireDeviceFailure on it before acting. Boxes and file dialogs are
 * answered ahead of time through platform::RecordingDialogs or a QtDialogs subclass. Globals such
 * as Document, the user-data and settings folders, toolbox::host(), the MIDI provider and the
 * timer service are set inside a test and cleared at its end. Modal forms are driven from QTimer
 * callbacks, which run inside the form's own event loop.
 */
#include "FocusLook.h"
#include "app/CommandWiring.h"
#include "document/FileManipulation.h"
#include "document/FileStructure.h"
#include "document/Kz4File.h"
#include "import/kz3ui/frmImport.h"
#include "import/midiui/frmMidiImport.h"
#include "mainwindow/frmMain.h"
#include "mainwindow/frmMisc.h"
#include "mainwindow/panels/ChordsManager.h"
#include "mainwindow/panels/install/Install.h"
#include "mainwindow/sidebar/SidebarFrame.h"
#include "platform/dialogs/QtDialogs.h"
#include "platform/dialogs/RecordingDialogs.h"
#include "platform/midifile/Smf.h"
#include "platform/settings/Settings.h"
#include "platform/userdata/UserData.h"
#include "toolbox/chordpage/ChordTypeManager.h"
#include "toolbox/shell/frmToolbox.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest/QTest>
#include <gtest/gtest.h>

// Without the image plugin or the resource every window shows the desktop's blank icon.
TEST(CommandWiring, TheProgramIconDraws) {
    // Renders the icon at 48 by 48 and reads it back; a null image means no pixmap came out at
    // all.
    const QImage icon = ProgramIcon().pixmap(48, 48).toImage();
    ASSERT_FALSE(icon.isNull());
    // Counts pixels with any opacity, so a blank or fully transparent icon leaves the count low.
    int drawn = 0;
    for (int y = 0; y < icon.height(); ++y)
        for (int x = 0; x < icon.width(); ++x)
            drawn += qAlpha(icon.pixel(x, y)) > 0;
    // 48 × 48 = 2304 pixels, so more than 576 of them must be drawn.
    EXPECT_GT(drawn, 48 * 48 / 4);
}

// A fresh window has the three file commands disabled, and only WireImportExport turns them on;
// the Import submenu's own action is checked too, since its items sit behind it.
TEST(CommandWiring, ImportAndExportCommandsBecomeAvailable) {
    frmMain w;
    const char* names[] = {"mnuFileExport", "mnuFileImportKZ3", "mnuFileImportMIDI"};
    for (const char* name : names) {
        // ASSERT, not EXPECT, because the next line dereferences the action.
        ASSERT_NE(w.action(name), nullptr) << name;
        EXPECT_FALSE(w.action(name)->isEnabled()) << name;
    }
    WireImportExport(w);
    for (const char* name : names)
        EXPECT_TRUE(w.action(name)->isEnabled()) << name;
    ASSERT_NE(w.menu("mnuFileImport"), nullptr);
    EXPECT_TRUE(w.menu("mnuFileImport")->menuAction()->isEnabled());
}

TEST(CommandWiring, Kz3ImportShowsTheImportedTuningOnTheTrackProperties) {
    frmMain w;
    WireImportExport(w);
    panels::Install(w);
    // The label only exists once panels::Install has built the Track Properties panel.
    auto* tuning = w.findChild<QLabel*>(QStringLiteral("LBLtUNING"));
    ASSERT_NE(tuning, nullptr);

    // One track of two bars, every string two semitones down.
    QTemporaryDir dir;
    const QString path = dir.filePath("low.kz3");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Fixed text in the import format with CRLF line ends; the appended parts add six "11" lines
    // and then 31 × 6 = 186 empty lines.
    QByteArray text = "Low\r\nMe\r\nFalse\r\n280\r\n\r\n0\r\n1\r\n0\r\n0\r\n2\r\nLead\r\n0\r\nTrue\r\n24\r\n";
    text += QByteArray("11\r\n").repeated(6) + QByteArray("\r\n").repeated(31 * 6);
    file.write(text);
    file.close();

    // Answers are queued before the command runs: the first message box gets No and the first file
    // dialog gets the path.
    platform::RecordingDialogs dialogs;
    dialogs.answerMsgBox(platform::vbNo);  // the save prompt
    dialogs.answerFile(path);
    // A zero-delay timer fires once an event loop spins, which here is the import form's modal
    // loop started below; it presses Command1 and does nothing if some other widget is the modal
    // one.
    QTimer::singleShot(0, [] {
        if (auto* form = qobject_cast<frmImport*>(QApplication::activeModalWidget()))
            form->Command1->click();
    });
    // Returns after the import form has closed, so the checks below see the finished import.
    w.commands.showImportKZ3();
    ASSERT_EQ(Document.Title, "Low");
    // The label holds the tuning read from the file, showing the panel was refreshed after the
    // import.
    EXPECT_EQ(tuning->text(), "(B) -D -G -C -F -A -D");
}

namespace {

// A MIDI file of two tracks: the tempo, then "Melody" on program 40 with four quarter notes.
QString writeMelodyFile(const QTemporaryDir& dir) {
    // Format 1 holds several tracks played together, and a division of 96 gives 96 ticks per
    // quarter note, as the SMF standard defines.
    platform::SmfFile f;
    f.Format = 1;
    f.Division = 96;
    platform::MidiTrack tempo;
    // A meta event (status 0xFF) of type 81, the set-tempo type in the SMF standard, with a
    // three-byte payload.
    tempo.Events.push_back({0, 0xFF, 81, 0, QByteArray("\x07\xA1\x20", 3)});
    platform::MidiTrack melody;
    // Meta type 3 is the track name, which is how the import can show this track as "Melody".
    melody.Events.push_back({0, 0xFF, 3, 0, QByteArray("Melody")});
    // Program change on channel 0 to program 40.
    melody.Events.push_back({0, 0xC0, 40, 0, {}});
    for (int note : {64, 67, 69, 71}) {
        // Each note starts at delta 0 and stops 96 ticks later, one quarter note at this division,
        // so the four notes fill 384 ticks back to back.
        melody.Events.push_back({0, 0x90, uint8_t(note), 100, {}});
        melody.Events.push_back({96, 0x80, uint8_t(note), 64, {}});
    }
    f.Tracks = {tempo, melody};
    const QString path = dir.filePath("melody.mid");
    QFile out(path);
    if (out.open(QIODevice::WriteOnly))
        out.write(platform::encodeSmf(f));
    return path;
}

// Through the MIDI import's pages once it is up: the kind of import, the melody, its notes, go.
void runMidiImport(bool overCurrentTrack) {
    // Queued before the import command is called; once the command opens the form modally, the
    // timer finds it as the active modal widget.
    QTimer::singleShot(0, [overCurrentTrack] {
        auto* w = qobject_cast<frmMidiImport*>(QApplication::activeModalWidget());
        if (!w)
            return;
        (overCurrentTrack ? w->Option3 : w->Option4)->setChecked(true);
        w->Command3->click();
        // Row 1 is the list's second entry; the mouse release inside the viewport follows it as
        // the end of a user's click on that row.
        w->TrackList->setCurrentRow(1);
        QTest::mouseRelease(w->TrackList->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
        // The remaining buttons are pressed in page order, ending with cmdFinish.
        w->Command5->click();
        w->Command8->click();
        w->cmdFinish->click();
    });
}

}  // namespace

// Every way the song is replaced or its track rewritten ends with the Track Properties panel
// showing the current track: a stale name in the box would be written over the track's by the next
// key typed there.
TEST(CommandWiring, EveryOpenNewAndImportShowsTheCurrentTrackOnTrackProperties) {
    QTemporaryDir dir;
    const QString midi = writeMelodyFile(dir);
    const QString kz4 = dir.filePath("opened.kz4");
    // A .kz4 file whose track differs from the "Guitar"/30 each row starts from, so File, Open
    // visibly changes the track; an empty error string means the save worked.
    FileManipulation::ResetDocument();
    Document.Tracks[0].Name = "Opened";
    Document.Tracks[0].Instrument = 12;
    ASSERT_TRUE(document::saveTabFileToPath(kz4, Document).isEmpty());

    // Each row names a path and the steps that take it, with its answers queued first.
    struct Row {
        const char* path;
        std::function<void(frmMain&, platform::RecordingDialogs&)> run;
    } rows[] = {
        {"MIDI import over the current track",
         [&](frmMain& w, platform::RecordingDialogs& d) {
             d.answerFile(midi);
             runMidiImport(true);
             w.commands.showImportMIDI();
         }},
        {"MIDI import as a new song",
         [&](frmMain& w, platform::RecordingDialogs& d) {
             d.answerFile(midi);
             // A new song asks about saving the current one, so this row queues a No; the
             // over-track row queues none.
             d.answerMsgBox(platform::vbNo);  // the save prompt
             runMidiImport(false);
             w.commands.showImportMIDI();
         }},
        {"File, Open",
         [&](frmMain& w, platform::RecordingDialogs& d) {
             // No to the save prompt shown before opening, then the .kz4 path for the file dialog.
             d.answerMsgBox(platform::vbNo);
             d.answerFile(kz4);
             w.mnuFileOPen_Click();
         }},
        {"File, New", [&](frmMain& w, platform::RecordingDialogs& d) {
             d.answerMsgBox(platform::vbNo);
             w.mnuFileNew_Click();
         }},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.path);
        // Fresh dialogs and window per row, so no answer or widget carries over between rows.
        platform::RecordingDialogs dialogs;
        frmMain w([](QDialog&) { return 1; });
        WireImportExport(w);
        panels::Install(w);
        // Every row starts from the same one-track document, named "Guitar" with instrument 30.
        FileManipulation::ResetDocument();
        Document.Tracks[0].Name = "Guitar";
        Document.Tracks[0].Instrument = 30;
        // Shown before the path runs, so the name box holds "Guitar" and the test sees whether the
        // path refreshes it.
        w.ShowTrackProperties();
        auto* name = w.findChild<QLineEdit*>(QStringLiteral("Tr"));
        auto* instrument = w.findChild<QComboBox*>(QStringLiteral("lstInstrument"));
        ASSERT_TRUE(name && instrument);
        ASSERT_EQ(name->text(), "Guitar");

        r.run(w, dialogs);
        const Track& t = Document.Tracks.at(size_t(w.view().CurrentTrack));
        // Without this guard the checks below would pass trivially if the path left the track
        // untouched.
        ASSERT_NE(t.Name, "Guitar") << "the path changed nothing";
        EXPECT_EQ(name->text(), t.Name);
        // The combo's index is compared directly with the track's instrument number.
        EXPECT_EQ(instrument->currentIndex(), t.Instrument);
        const QString imported = t.Name;
        // Typing End then "2" must rewrite the current track's name, proving the box is bound to
        // the new track and not a stale one.
        QTest::keyClick(name, Qt::Key_End);
        QTest::keyClick(name, Qt::Key_2);
        EXPECT_EQ(Document.Tracks.at(size_t(w.view().CurrentTrack)).Name, imported + "2");
        // Every queued answer must be used; a leftover means a box the path should have shown
        // never came.
        EXPECT_EQ(dialogs.pending(), 0u);
    }
}

// The program's wiring end to end: a sidebar link opens its toolbox page, and a chord type saved
// there shows at once in the sidebar's chord-type list.
TEST(ProgramWiring, SidebarLinksOpenToolboxPagesAndToolboxSavesReachTheSidebar) {
    QTemporaryDir dir;
    // User data and settings go into the temporary folder, and are reset below before it is
    // deleted.
    platform::setUserDataRoot(dir.filePath("data"));
    platform::setSettingsFolder(dir.filePath("config"));
    platform::RecordingDialogs dialogs;
    {
        // Inner scope so the window and its panels are destroyed before toolbox::host() and the
        // folders are cleared.
        frmMain w([](QDialog&) { return 1; });
        WireImportExport(w);
        WireToolbox(w);
        WireSidebar(w);
        w.show();
        // WireSidebar installs the Chords Manager panel; its pointer is read from
        // panels::installed().
        panels::ChordsManager* sidebarTypes = panels::installed().chordsManager;
        ASSERT_NE(sidebarTypes, nullptr);

        sidebarTypes->lblChordOptions_Click(3);  // "Edit Chord Types..."
        frmToolbox* toolbox = frmToolbox::instance();
        ASSERT_NE(toolbox, nullptr);
        EXPECT_EQ(toolbox->windowTitle(), "Guitar Toolbox (Chords Manager)");
        // The main window hides while the toolbox page is up.
        EXPECT_FALSE(w.isVisible());

        auto* page = toolbox->findChild<toolbox::chordpage::ChordTypeManager*>();
        ASSERT_NE(page, nullptr);
        page->txtChordTypeName()->setText("Wired Type");
        dialogs.answerMsgBox(platform::vbOK);  // saved
        // The OK answer above is for the box this save shows.
        page->lblChordTypeOption_Click(2);     // "Save the current Chord Type"
        // Exactly one entry, so the saved type reached the sidebar list once and at once.
        EXPECT_EQ(sidebarTypes->lstType->findItems("Wired Type", Qt::MatchExactly).size(), 1);
        EXPECT_EQ(dialogs.pending(), 0u);

        frmToolbox::Unload();
        frmMisc::Unload();
        // Runs pending deleteLater deletions so the unloaded forms are gone before the window and
        // globals go.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Cleared so later tests do not reach the destroyed toolbox host or the deleted folders.
    toolbox::host() = {};
    platform::setSettingsFolder({});
    platform::setUserDataRoot({});
}

// The main window hidden behind a toolbox page and shown again: the sidebar box the keyboard was
// on has it back, with its frame.
TEST(ProgramWiring, TheKeyboardsFrameComesBackWithTheWindowAfterTheToolbox) {
    QTemporaryDir dir;
    platform::setUserDataRoot(dir.filePath("data"));
    platform::setSettingsFolder(dir.filePath("config"));
    platform::RecordingDialogs dialogs;
    {
        frmMain w([](QDialog&) { return 1; });
        WireImportExport(w);
        WireToolbox(w);
        WireSidebar(w);
        // The window must really be active, or focus and its frame would not show.
        ASSERT_TRUE(focuslook::showActive(&w));
        w.mnuViewSidebarOption_Click(sidebar::ChordsManager);
        panels::ChordsManager* chords = panels::installed().chordsManager;
        ASSERT_NE(chords, nullptr);
        QComboBox* box = chords->Combo2;
        // The box has to be visible to take focus.
        ASSERT_TRUE(box && box->isVisible());
        // Where Tab put it.
        box->setFocus(Qt::TabFocusReason);
        // Sets Qt's flag that the focus arrived from the keyboard, the state in which the focus
        // frame is drawn.
        w.setAttribute(Qt::WA_KeyboardFocusChange);
        // The frame counts as drawn when the focus is flagged shown and the two leftmost pixels at
        // half height are the palette's Highlight colour; for a box 24 pixels high, those are (0,
        // 12) and (1, 12).
        auto framed = [box] {
            if (!focuslook::focusShown(box))
                return false;
            const QImage face = box->grab().toImage();
            const QColor frame = box->palette().color(QPalette::Highlight);
            const int y = face.height() / 2;
            return face.pixelColor(0, y) == frame && face.pixelColor(1, y) == frame;
        };
        ASSERT_TRUE(framed());

        // Opening the toolbox hides the window, and unloading the toolbox brings it back.
        chords->lblChordOptions_Click(3);  // "Edit Chord Types..."
        ASSERT_NE(frmToolbox::instance(), nullptr);
        ASSERT_FALSE(w.isVisible());
        frmToolbox::Unload();
        // Activation is what hands focus back to the box that had it.
        QApplication::setActiveWindow(&w);
        ASSERT_TRUE(w.isVisible());
        EXPECT_TRUE(box->hasFocus());
        EXPECT_TRUE(framed());

        frmMisc::Unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    toolbox::host() = {};
    platform::setSettingsFolder({});
    platform::setUserDataRoot({});
}

#include "mainwindow/ImageButton.h"
#include "mainwindow/sidebar/LinkLabels.h"
#include "toolbox/shell/ToolLabel.h"

#include <QtTest/QTest>

// The sidebar's links, the toolbox's and the toolbar's pictures answer the keyboard by one rule:
// Tab reaches them once they act, the click keys act once however long they are held, and the
// focus shows on them.
TEST(LinkKeys, EveryKindOfLinkTakesTheKeyboardAlike) {
    QWidget window;
    // A fixed place and size so all three labels are on screen and can be grabbed.
    window.setGeometry(300, 300, 200, 100);
    int clicks = 0;
    auto* side = new sidebar::Link("Side", &window);
    auto* tool = new toolbox::ToolLabel("Tool", &window);
    auto* picture = new mainwindow::ImageButton(&window);
    picture->setText("Picture");
    side->move(10, 10);
    tool->move(10, 40);
    picture->move(10, 70);
    // All three kinds share the controls::LinkLabel base, so one loop checks them alike.
    const std::vector<controls::LinkLabel*> links{side, tool, picture};
    window.show();
    QApplication::setActiveWindow(&window);
    for (controls::LinkLabel* l : links) {
        SCOPED_TRACE(l->text().toStdString());
        // Hiding and showing again must not give focus to a link that has no click handler yet.
        l->hide();
        l->show();
        EXPECT_EQ(l->focusPolicy(), Qt::NoFocus);
    }
    side->onClick = [&] { ++clicks; };
    tool->onClick = [&] { ++clicks; };
    picture->onClick = [&] { ++clicks; };
    // tabChain gives each link Tab focus now that it acts.
    controls::tabChain({side, tool, picture});
    for (controls::LinkLabel* l : links) {
        SCOPED_TRACE(l->text().toStdString());
        EXPECT_EQ(l->focusPolicy(), Qt::TabFocus);
        l->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(l->hasFocus());
        const QImage focused = l->grab().toImage();
        clicks = 0;
        // Return, Enter and Space each click once and A does not, so four keys give 3.
        for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space, Qt::Key_A})
            QTest::keyClick(l, key);
        // The last argument marks this press as auto-repeat; a held Space must add no click,
        // keeping the count at 3.
        QKeyEvent held(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QString(), true);
        QApplication::sendEvent(l, &held);
        EXPECT_EQ(clicks, 3);
        QTest::keyClick(l, Qt::Key_Tab);
        EXPECT_FALSE(l->hasFocus());
        // The look after focus left must differ from the focused look, so focus was drawn.
        EXPECT_NE(l->grab().toImage(), focused);
    }
    // A sidebar link lights as its array does under the pointer, and goes out with the keyboard.
    sidebar::LabelArray array{side};
    // The same highlight the pointer gives through the array is expected when the keyboard
    // arrives.
    side->onMouseMove = [&] { sidebar::HighlightLabel(array, 0); };
    tool->setFocus(Qt::TabFocusReason);
    // Focus starts on tool, so side shows colour 0.
    ASSERT_EQ(sidebar::foreColor(side), 0u);
    side->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(sidebar::foreColor(side), sidebar::kHoverColour);
    tool->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(sidebar::foreColor(side), 0u);
}

#include "platform/midi/MidiOut.h"
#include "platform/midi/recording/RecordingMidi.h"
#include "platform/timer/HiResTimer.h"
#include "platform/timer/ManualTimerService.h"
#include "playback/MIDI_CMD.h"
#include "playback/MIDI_OUT.h"
#include "playback/ctlHiPreTimer.h"
#include "toolbox/rhythm/DrumMachinePage.h"
#include "toolbox/rhythm/MetronomePage.h"
#include "toolbox/scales/ScaleManager.h"
#include "toolbox/shell/DrumGrid.h"
#include "toolbox/tuner/TunerPage.h"

#include <QCheckBox>
#include <QListWidget>

#include <stdexcept>

namespace {

// The timer device's double, whose stops are written down among the MIDI calls, in their order.
class LoopStopsRecorded : public platform::timer::ManualTimerService {
public:
    // Holds the recorder by reference, so the recorder must outlive this service.
    explicit LoopStopsRecorded(platform::midi::RecordingMidi& rec) : m_rec(rec) {}
    void killEvent(uint32_t id) override {
        // Logged before the base stops the timer, so the stop takes its place in order among the
        // MIDI calls.
        m_rec.calls << QStringLiteral("timer stopped");
        ManualTimerService::killEvent(id);
    }

private:
    platform::midi::RecordingMidi& m_rec;
};

}  // namespace

// Closing the main window while a toolbox loop plays: the loop's timer is stopped (its thread
// joined, so no tick is left running) before the output is silenced and closed; no tick sends to
// a closed output, so no "Sound Card Unavailable" box comes.
TEST(ProgramWiring, ClosingTheWindowStopsAToolboxLoopBeforeTheOutputIsSilencedAndClosed) {
    struct Row {
        const char* name;
        std::function<void(frmToolbox&)> start;
    } rows[] = {
        {"metronome",
         [](frmToolbox& t) {
             // The infinite option is set first so the metronome loops until stopped.
             auto* page = t.findChild<toolbox::rhythm::MetronomePage*>("MetronomePage");
             page->chkInfiniteMetronome->setChecked(true);
             page->lblMetronomeOption_Click(1);
         }},
        {"drum machine",
         [](frmToolbox& t) {
             // One cell set in the shared grid gives the beat something to play; the grid is
             // cleared after each row.
             toolbox::DrumGrid()[0][0] = true;
             t.findChild<toolbox::rhythm::DrumMachinePage*>("DrumMachinePage")->PlayDrumBeat();
         }},
        {"scale loop",
         [](frmToolbox& t) {
             auto* page = t.findChild<toolbox::scales::ScaleManager*>();
             // Fills two note labels on each of six strings, twelve in all, so the loop has notes.
             for (int s = 0; s < 6; ++s)
                 for (int i = 0; i < 2; ++i)
                     page->noteLabel(s, i)->setText(QString::number(s + 2));
             page->StartScaleLoop();
         }},
        {"tuning loop",
         [](frmToolbox& t) {
             auto* page = t.findChild<toolbox::tuner::TunerPage*>("TunerPage");
             page->List1()->setCurrentRow(1);
             page->List1_Click();
             page->lblTunerOption_Click(3);
         }},
    };
    QTemporaryDir dir;
    platform::setUserDataRoot(dir.filePath("data"));
    platform::setSettingsFolder(dir.filePath("config"));
    auto& rec = platform::midi::RecordingMidi::instance();
    // All MIDI output goes to the recorder, whose calls list gives the order of events.
    platform::midi::setProvider(&rec);
    LoopStopsRecorded timers(rec);
    // A manual service: timers tick only when fire() is called, so the test decides when the loop
    // plays.
    platform::timer::setTimerService(&timers);
    QStringList boxes;
    // Titles of any MIDI error boxes are collected instead of shown; the list must stay empty.
    SetMIDIOutErrorBox([&boxes](const QString&, const QString& title) { boxes << title; });
    // Throwing turns a path that would end the program into a test failure instead of an exit.
    SetMIDIOutBeforeEnd([] { throw std::runtime_error("the program would end"); });
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        rec.reset();
        platform::RecordingDialogs dialogs;
        {
            frmMain w([](QDialog&) { return 1; });
            WireToolbox(w);
            // The loops' stop panels modeless, as the user leaves them while the loop plays.
            toolbox::host().showModal = [](QDialog& d) { d.show(); };
            w.show();
            OpenMIDIOut(-1);
            // A zero handle would mean no output is open, and close would have nothing to close.
            ASSERT_NE(MIDIOutHandle, 0);
            w.commands.showToolbox();
            frmToolbox* toolbox = frmToolbox::instance();
            ASSERT_NE(toolbox, nullptr);
            r.start(*toolbox);
            // The loop's timer is the only live one; one manual tick must send something.
            const uint32_t loop = timers.liveId();
            ASSERT_NE(loop, 0u);
            ASSERT_TRUE(timers.fire(loop));
            ASSERT_FALSE(rec.messages.empty()) << "the loop sounds";
            // Device checking is on during the close, so a send to a closed output would reach the
            // error box hook.
            MIDIDeviceCheck = true;
            // Only calls from the close onward are kept, so the first one must be the timer stop.
            rec.clearRecord();
            dialogs.answerMsgBox(platform::vbNo);  // the save prompt
            w.close();
            EXPECT_FALSE(timers.isLive(loop));
            const QStringList calls = rec.calls;
            ASSERT_FALSE(calls.isEmpty());
            // First the timer stops, the controller message silences, and close comes last.
            EXPECT_EQ(calls.first().toStdString(), "timer stopped") << calls.join(", ").toStdString();
            EXPECT_EQ(calls.last().toStdString(), "close") << calls.join(", ").toStdString();
            EXPECT_TRUE(calls.contains("B0 78 00")) << "silenced";
            // Lets queued events run while checking is still on, so any late send would still be
            // caught.
            QCoreApplication::processEvents();
            MIDIDeviceCheck = false;
            frmToolbox::Unload();
            frmMisc::Unload();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        EXPECT_TRUE(boxes.isEmpty()) << boxes.join(", ").toStdString();
        toolbox::ClearDrumGrid();
    }
    SetMIDIOutErrorBox({});
    SetMIDIOutBeforeEnd({});
    platform::timer::setTimerService(nullptr);
    platform::midi::setProvider(nullptr);
    toolbox::host() = {};
    platform::setSettingsFolder({});
    platform::setUserDataRoot({});
}

// After "Sound Card Unavailable" the program ends, as the box says, whatever the save prompt is
// answered; the file holds what the answer said. The prompt's own answers are tested with the
// main window.
TEST(DeviceFailureDeathTest, TheSavePromptAfterTheBoxEndsTheProgramAsAnswered) {
    // The threadsafe style re-runs the test binary for the child, so the child starts this test
    // again from the top.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The folder the child writes into: the parent's, handed down to the child it starts again.
    QTemporaryDir own;
    const char* const kFolder = "PLECTRONA_TEST_LAST_SAVE";
    // The parent finds the variable unset and sets it to its own folder; the child inherits it and
    // writes there, where the parent later looks.
    const bool parent = qEnvironmentVariableIsEmpty(kFolder);
    if (parent)
        qputenv(kFolder, QFile::encodeName(own.path()));
    const QString folder = qEnvironmentVariable(kFolder);
    struct Row {
        const char* name;
        bool saves;
    } rows[] = {{"yes, a name", true}, {"yes, the save dialog cancelled, then no", false}};
    int n = 0;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // Files are row-1.kz4 and row-2.kz4, one per row, in the parent's folder.
        const QString path = folder + QStringLiteral("/row-%1.kz4").arg(++n);
        // The child must exit with EXIT_FAILURE; its output is not checked.
        EXPECT_EXIT(
            {
                auto& rec = platform::midi::RecordingMidi::instance();
                platform::midi::setProvider(&rec);
                rec.reset();
                platform::RecordingDialogs dialogs;
                dialogs.answerMsgBox(platform::vbOK);   // the box
                dialogs.answerMsgBox(platform::vbYes);  // the save prompt
                if (r.saves) {
                    dialogs.answerFile(path);
                } else {
                    dialogs.cancelFile();
                    dialogs.answerMsgBox(platform::vbNo);  // the prompt again
                }
                frmMain w([](QDialog&) { return 1; });
                WireDeviceFailure(w);
                FileManipulation::ResetDocument();
                Document.Title = "Kept";
                MIDIDeviceCheck = true;
                MIDIOutHandle = 0;
                NoteOn(0, 60, 100);  // fails: nothing is open
            },
            ::testing::ExitedWithCode(EXIT_FAILURE), "");
        // The file exists only when the answers said save.
        EXPECT_EQ(QFile::exists(path), r.saves);
        if (r.saves) {
            const document::ReadResult read = document::readTabFileFromPath(path);
            ASSERT_TRUE(read.ok());
            EXPECT_EQ(read.file.Title, "Kept");
        }
    }
    // Only the parent set the variable, so only it removes it.
    if (parent)
        qunsetenv(kFolder);
}

// The same on the screen's boxes, keys and all: Escape leaves the save prompt up (the child notes
// that it saw it stay), and the program ends only once it is answered.
TEST(DeviceFailureDeathTest, OnTheScreenTheProgramEndsOnlyAfterTheSavePromptIsAnswered) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    QTemporaryDir own;
    const char* const kFolder = "PLECTRONA_TEST_LAST_SAVE_SHOWN";
    const bool parent = qEnvironmentVariableIsEmpty(kFolder);
    if (parent)
        qputenv(kFolder, QFile::encodeName(own.path()));
    const QString folder = qEnvironmentVariable(kFolder);
    // The boxes are Qt's own; the save dialog gives the row's name.
    class ScreenBoxes : public platform::QtDialogs {
    public:
        QString name;
        // Every file dialog is answered with the row's path and 1.
        std::optional<platform::FileDialogAnswer> fileDialog(const platform::FileDialogRequest&) override {
            return platform::FileDialogAnswer{name, 1};
        }
    };
    struct Row {
        const char* name;
        Qt::Key then;  // after Escape
        bool saves;
    } rows[] = {{"Escape, then Return", Qt::Key_Return, true}, {"Escape, then No", Qt::Key_N, false}};
    int n = 0;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const QString path = folder + QStringLiteral("/shown-%1.kz4").arg(++n);
        // The child writes this marker only if the prompt was still up after Escape.
        const QString stayed = path + QStringLiteral(".stayed");
        EXPECT_EXIT(
            {
                auto& rec = platform::midi::RecordingMidi::instance();
                platform::midi::setProvider(&rec);
                rec.reset();
                ScreenBoxes boxes;
                boxes.name = path;
                platform::setDialogs(&boxes);
                QTimer driver;
                QPointer<QMessageBox> seen;
                QObject::connect(&driver, &QTimer::timeout, [&] {
                    // Called every 10 ms; it acts on a modal message box only.
                    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                    // seen is a QPointer, so it goes null once a handled box is deleted, and each
                    // box is handled once.
                    if (!box || box == seen.data())
                        return;
                    seen = box;
                    // Keys go to the box's focused button when it has one.
                    QWidget* keys = box->focusWidget() ? box->focusWidget() : box;
                    // The failure box is accepted with Return; the save prompt is handled below.
                    if (box->windowTitle() == QLatin1String("Sound Card Unavailable")) {
                        QTest::keyClick(keys, Qt::Key_Return);
                        return;
                    }
                    // Escape must not close the prompt; if it did, no marker is written and the
                    // parent's check fails.
                    QTest::keyClick(keys, Qt::Key_Escape);
                    if (!box->isVisible())
                        return;
                    QFile mark(stayed);
                    (void)mark.open(QIODevice::WriteOnly);
                    // No is clicked as a button; Return goes to the focused button like a user's
                    // key.
                    if (r.then == Qt::Key_N)
                        box->button(QMessageBox::No)->click();
                    else
                        QTest::keyClick(box->focusWidget() ? box->focusWidget() : box, r.then);
                });
                driver.start(10);
                frmMain w([](QDialog&) { return 1; });
                WireDeviceFailure(w);
                FileManipulation::ResetDocument();
                Document.Title = "Kept";
                MIDIDeviceCheck = true;
                MIDIOutHandle = 0;
                NoteOn(0, 60, 100);  // fails: nothing is open
            },
            ::testing::ExitedWithCode(EXIT_FAILURE), "");
        // The marker proves Escape left the prompt up, and the exit proves the program ended after
        // the answer.
        EXPECT_TRUE(QFile::exists(stayed)) << "the prompt stayed up after Escape";
        EXPECT_EQ(QFile::exists(path), r.saves);
        if (r.saves) {
            const document::ReadResult read = document::readTabFileFromPath(path);
            ASSERT_TRUE(read.ok());
            EXPECT_EQ(read.file.Title, "Kept");
        }
    }
    if (parent)
        qunsetenv(kFolder);
}
