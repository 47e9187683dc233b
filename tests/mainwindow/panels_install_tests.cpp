/*
 * Tests the sidebar panels installed into the main window. The fixture builds frmMain with a
 * dialog callback, installs the formatter and then the panels, and points settings and user data
 * at a temporary folder. The tests check where each panel sits, the context menu's position, the
 * chord types written on first start, and above all where the keyboard goes after a choice in a
 * list, drop-down or link. They also cover F6 and Tab rounds and the song's text through the
 * clipboard and undo. The helpers tabRound and settingsBytes record focus order and detect
 * settings changes.
 */
#include "document/FileManipulation.h"
#include "document/Kz4File.h"
#include "formatter/Install.h"
#include "formatter/MusicFormatter.h"
#include "mainwindow/ImageButton.h"
#include "mainwindow/PictureBox.h"
#include "mainwindow/frmFileProperties.h"
#include "mainwindow/frmMain.h"
#include "mainwindow/frmMisc.h"
#include "mainwindow/options/Options.h"
#include "mainwindow/panels/ChordsManager.h"
#include "mainwindow/panels/LinkPanels.h"
#include "mainwindow/panels/TrackProperties.h"
#include "mainwindow/panels/install/Install.h"
#include "mainwindow/sidebar/SidebarFrame.h"
#include "platform/controls/ChoiceList.h"
#include "platform/controls/DropDown.h"
#include "platform/controls/TextBox.h"
#include "platform/dialogs/RecordingDialogs.h"
#include "platform/settings/Settings.h"
#include "platform/shell/RecordingShell.h"
#include "platform/userdata/UserData.h"
#include "toolbox/ChordTypes/ChordTypes.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalBlocker>
#include <QTemporaryDir>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

class PanelsInstallTest : public ::testing::Test {
protected:
    // The settings and user-data roots are set before the options are cleared and the window is
    // built, so neither step touches real folders. Form_Resize runs after both installs, with the
    // window already sized.
    void SetUp() override {
        platform::setSettingsFolder(dir.filePath("config"));
        platform::setUserDataRoot(dir.filePath("data"));
        options::ClearOptions();
        FileManipulation::ResetDocument();
        // The window takes a callback for its modal dialogs; this one answers every dialog it is
        // given with 1.
        win = std::make_unique<frmMain>([](QDialog&) { return 1; });
        win->resize(1000, 800);
        formatter::Install(*win);
        installed = panels::Install(*win);
        win->Form_Resize();
    }
    // The window goes first, then frmMisc is unloaded and pending events are processed. The
    // folders are reset only after that.
    void TearDown() override {
        win.reset();
        frmMisc::Unload();
        QCoreApplication::processEvents();
        platform::setUserDataRoot({});
        platform::setSettingsFolder({});
    }
    // One temporary root holds both "config" for settings and "data" for user data.
    QTemporaryDir dir;
    platform::RecordingDialogs dialogs;
    // Records what the window asks the shell to open. The fret test checks its opened list at the
    // end.
    platform::RecordingShell shell;
    std::unique_ptr<frmMain> win;
    // Pointers to the panels that panels::Install returned, used to reach their widgets directly.
    panels::InstalledPanels installed;
};

TEST_F(PanelsInstallTest, PanelsSitInTheirSidebarPlaces) {
    sidebar::SidebarFrame& frame = *win->sidebarFrame;
    // Each panel's root widget must be the frame's widget for that panel's slot.
    EXPECT_EQ(installed.commonTasks->lblCommonTask[0]->parentWidget(), frame.panel(sidebar::CommonTasks));
    EXPECT_EQ(installed.chordsManager->picChordsManager, frame.panel(sidebar::ChordsManager));
    EXPECT_EQ(installed.trackProperties->picTrackProperties, frame.panel(sidebar::TrackProperties));
    EXPECT_EQ(installed.internetTools->picInternetAssistant, frame.panel(sidebar::InternetTools));
    EXPECT_EQ(installed.shortcutKeys->PicShortcuts, frame.panel(sidebar::ShortcutKeys));
    // The frame holds the panel's own label array for the track options, not a copy of it.
    EXPECT_EQ(frame.linkArray(sidebar::lblTrackOptions), installed.trackProperties->lblTrackOptions);

    // Context-menu item 1 reaches the Track Properties panel, as View, Sidebar does.
    installed.rightMenu->lblRightMenu_Click(1);
    EXPECT_EQ(frame.currentPanel(), sidebar::TrackProperties);

    // The window's fill and list hooks reach the panel.
    Document.Tracks[0].Name = "Lead";
    win->ShowTrackProperties();
    // One fill call must reach both the Track Name box and the first row of the track list.
    EXPECT_EQ(installed.trackProperties->Tr->text(), "Lead");
    EXPECT_EQ(installed.trackProperties->lstTracks->item(0)->text(), "Lead");
}

TEST_F(PanelsInstallTest, FirstStartWritesTheChordTypesAndShowsTheFirst) {
    win->commands.loadToolbox();
    // On an empty user-data folder, loadToolbox writes the chord type files, 33 of them.
    EXPECT_EQ(toolbox::listChordTypes(toolbox::chordTypesFolder()).size(), 33);
    win->chordTypesFolder = toolbox::chordTypesFolder();
    // The hook fills the type list from the folder and shows its first entry, with key A.
    win->hooks.lstTypeClick(*win);
    EXPECT_EQ(installed.chordsManager->lstType->count(), 33);
    EXPECT_EQ(installed.chordsManager->lblType->text(), installed.chordsManager->lstType->item(0)->text());
    EXPECT_EQ(installed.chordsManager->lblKey->text(), "A");
}

TEST_F(PanelsInstallTest, ContextMenuOpensAwayFromTheViewsCorner) {
    QWidget* view = win->picDocument;
    // The view is given a fixed size so that both sides exceed 400 pixels, room enough for the
    // menu to open either way.
    view->setGeometry(145, 25, 855, 700);
    ASSERT_GT(view->width(), 400);
    ASSERT_GT(view->height(), 400);
    struct Row {
        float x, y;
        QPoint at;
    };
    // A click at (10, 10) opens the menu at the click. A click 20 pixels in from the bottom right,
    // e.g. (835, 680) on the 855 by 700 view, opens it 201 pixels up and left, at (634, 479).
    const Row rows[] = {
        {10, 10, {10, 10}},
        {float(view->width() - 20),
         float(view->height() - 20),
         {view->width() - 20 - 201, view->height() - 20 - 201}},
    };
    for (const Row& r : rows) {
        win->picDocument_MouseDown(2, 0, r.x, r.y);
        EXPECT_FALSE(win->picRightMenu->isHidden());
        EXPECT_EQ(win->picRightMenu->pos(), r.at);
        // The shadow always sits 2 pixels right of and below the menu.
        EXPECT_EQ(win->picRightShadow->pos(), r.at + QPoint(2, 2));
        // Item 5 must hide both the menu and the shadow before the next row opens them again.
        installed.rightMenu->lblRightMenu_Click(5);
        EXPECT_TRUE(win->picRightMenu->isHidden());
        EXPECT_TRUE(win->picRightShadow->isHidden());
    }
}

// The keyboard after a choice: a guitarist picks in the sidebar, then types a fret, and the fret
// must land in the tab, not in the list, the combo or the address box.
TEST_F(PanelsInstallTest, AfterEveryChoiceTheFretKeyWritesTheFret) {
    win->commands.loadToolbox();
    // One site file, a URL line ended by CR LF, gives the Internet Tools list a row to choose.
    // Choosing it is the single shell open checked at the end.
    QDir().mkpath(platform::userDataFolder("My Websites"));
    QFile site(platform::userDataFolder("My Websites") + "/Tabs");
    ASSERT_TRUE(site.open(QIODevice::WriteOnly));
    site.write("https://tabs.example.com/\r\n");
    site.close();
    win->chordTypesFolder = toolbox::chordTypesFolder();
    win->websitesFolder = platform::userDataFolder("My Websites");
    win->hooks.lstTypeClick(*win);
    win->show();
    // The window must be active for focus and key events to land in its widgets.
    QApplication::setActiveWindow(win.get());
    QCoreApplication::processEvents();

    // Clicks 2 pixels in from the top left, inside even a small label.
    auto click = [](QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(2, 2)); };
    // Clicks the centre of the row's rectangle in the list's viewport, where a pointer would.
    auto pickRow = [](QListWidget* list, int row) {
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(list->item(row)).center());
    };
    // A pointer's choice in the open list.
    auto step = [](QComboBox* box) {
        box->showPopup();
        const int row = box->currentIndex() + 1 < box->count() ? box->currentIndex() + 1 : 0;
        QAbstractItemView* list = box->view();
        const QPoint at = list->visualRect(list->model()->index(row, 0)).center();
        QTest::mouseMove(list->viewport(), at);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    };
    struct Row {
        int panel;
        const char* control;
        const char* opener;  // a label that shows a hidden list first
    };
    const Row rows[] = {
        {sidebar::ChordsManager, "lstKey", "lblKey"},
        {sidebar::ChordsManager, "lstType", "lblType"},
        {sidebar::ChordsManager, "Combo2", nullptr},
        {sidebar::TrackProperties, "lstInstrument", nullptr},
        {sidebar::TrackProperties, "lstTracks", nullptr},
        {sidebar::TrackProperties, "lblMIDIChannel", nullptr},
        {sidebar::TrackProperties, "lblVolumeBoost", nullptr},
        {sidebar::InternetTools, "lstSites", "lblInternetOptions(0)"},
        {sidebar::PercussionAssistant, "lstPercussion", nullptr},
        {sidebar::MusicFormatter, "lstNoteValue", nullptr},
        {sidebar::MusicFormatter, "lstNoteVolume", nullptr},
        {sidebar::MusicFormatter, "lstNoteTechnique", nullptr},
        {sidebar::MusicFormatter, "lstChordLength", nullptr},
        {sidebar::MusicFormatter, "lstChordTechnique", nullptr},
        {sidebar::MusicFormatter, "Combo3", nullptr},
        {sidebar::MusicFormatter, "Combo4", nullptr},
        {sidebar::MusicFormatter, "lstBarTime1", nullptr},
        {sidebar::MusicFormatter, "Combo1", nullptr},
        {sidebar::MusicFormatter, "chkRepeat(0)", nullptr},
        {sidebar::MusicFormatter, "lblPropertiesOptions(3)", nullptr},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.control);
        // The cursor is on string 2 of the first chord and its fret is cleared, so a key that
        // reaches the tab writes exactly "5".
        win->view().CurrentString = 2;
        Note& note = FileManipulation::chordAt(0, 0, 0).note(2);
        note.Fret.clear();
        win->mnuViewSidebarOption_Click(r.panel);
        if (r.opener)
            click(win->findChild<QLabel*>(r.opener));
        // The keyboard was last in a box that takes typing.
        win->txtWebAddress->setFocus();
        // The control is found by its class, tried in order: list, then combo box, then button,
        // then label.
        if (auto* list = win->findChild<QListWidget*>(r.control)) {
            ASSERT_TRUE(list->isVisible());
            // Picks row 2, or the last row when the list has fewer than three.
            pickRow(list, std::min(2, list->count() - 1));
        } else if (auto* box = win->findChild<QComboBox*>(r.control)) {
            step(box);
        } else if (auto* button = win->findChild<QAbstractButton*>(r.control)) {
            QTest::mouseClick(button, Qt::LeftButton);
        } else {
            auto* label = win->findChild<QLabel*>(r.control);
            ASSERT_NE(label, nullptr);
            click(label);
        }
        // The instrument is read after the choice, so the check below shows the digit did not also
        // change it through the combo.
        const int16_t instrument = Document.Tracks[0].Instrument;
        QWidget* keyboard = QApplication::focusWidget();
        // On failure, the message names the widget that has the keyboard, or "none".
        ASSERT_EQ(keyboard, win->picDocument) << (keyboard ? keyboard->objectName().toStdString() : "none");
        QTest::keyClick(keyboard, Qt::Key_5);
        EXPECT_EQ(FileManipulation::chordAt(0, 0, 0).note(2).Fret, "5");
        EXPECT_EQ(Document.Tracks[0].Instrument, instrument);
    }
    // A drop-down closed by Escape keeps the keyboard, as an arrow does, and chooses nothing: the
    // next digit is no fret.
    auto* instrument = win->findChild<QComboBox*>("lstInstrument");
    win->mnuViewSidebarOption_Click(sidebar::TrackProperties);
    const int16_t program = Document.Tracks[0].Instrument;
    FileManipulation::chordAt(0, 0, 0).note(2).Fret.clear();
    instrument->setFocus();
    // The box has the keyboard before its list opens, and Escape is sent to the open list itself.
    instrument->showPopup();
    QTest::keyClick(instrument->view(), Qt::Key_Escape);
    ASSERT_EQ(QApplication::focusWidget(), instrument) << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "none");
    QTest::keyClick(instrument, Qt::Key_4);
    // The digit goes to the closed box, yet the program stays as it was and no fret is written.
    EXPECT_EQ(Document.Tracks[0].Instrument, program);
    EXPECT_EQ(FileManipulation::chordAt(0, 0, 0).note(2).Fret, "");

    // Choosing a site opened it; nothing else reached the shell.
    EXPECT_EQ(shell.opened.size(), 1u);
}

// The Music Formatter's drop-downs and boxes: a time signature chosen in the open list keeps the
// keyboard in the box with its text ready to be typed over, so the next digit replaces it rather
// than making "32"; what is typed there is never taken, Return included, and the keyboard stays in
// the box; a panel that goes while Track Name holds the keyboard hands it to the tab, not to the
// address box.
TEST_F(PanelsInstallTest, FormatterDropDownsAndAGoingPanelLeaveTheKeyboardToTheTab) {
    win->show();
    QApplication::setActiveWindow(win.get());
    QCoreApplication::processEvents();
    // Reads the fret of string 2 in the first chord of the first bar.
    auto fret = [] { return FileManipulation::chordAt(0, 0, 0).note(2).Fret; };
    // Puts the cursor on bar 0, strum 0, string 2 and clears that fret. It then requires the tab
    // to have the keyboard before typing, so a failure shows where the keyboard went.
    auto typeFret = [&](Qt::Key key, const char* expected) {
        win->view().CurrentBar = 0;
        win->view().CurrentStrum = 0;
        win->view().CurrentString = 2;
        FileManipulation::chordAt(0, 0, 0).note(2).Fret.clear();
        QWidget* keyboard = QApplication::focusWidget();
        ASSERT_EQ(keyboard, win->picDocument) << (keyboard ? keyboard->objectName().toStdString() : "none");
        QTest::keyClick(keyboard, key);
        EXPECT_EQ(fret(), expected);
    };
    win->view().CurrentString = 2;
    win->mnuViewSidebarOption_Click(sidebar::MusicFormatter);

    // Upper and lower list: choose 3 (or 8) in the drop-down, then type 2 and Enter: nothing written.
    struct TimeRow {
        const char* list;
        const char* item;
        // A pointer to a member lets one loop check both Beats and BeatUnit.
        int16_t Bar::*field;
        int16_t stored;
    };
    const TimeRow times[] = {{"lstBarTime1", "3", &Bar::Beats, 3}, {"Combo1", "8", &Bar::BeatUnit, 8}};
    for (const TimeRow& r : times) {
        SCOPED_TRACE(r.list);
        auto* box = win->findChild<QComboBox*>(r.list);
        ASSERT_NE(box, nullptr);
        box->setFocus(Qt::TabFocusReason);
        // Alt+Down opens the box's list from the keyboard.
        QTest::keyClick(box, Qt::Key_Down, Qt::AltModifier);
        ASSERT_TRUE(box->view()->isVisible());
        const int item = box->findText(r.item);
        ASSERT_GE(item, 0);
        // The entry is made current in the open list, and Return chooses it. For the first row,
        // Beats becomes 3.
        box->view()->setCurrentIndex(box->model()->index(item, 0));
        QTest::keyClick(box->view(), Qt::Key_Return);
        EXPECT_EQ(FileManipulation::barAt(0, 0).*r.field, r.stored);
        ASSERT_EQ(QApplication::focusWidget(), box)
            << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "none");
        QTest::keyClick(box, Qt::Key_2);
        // The chosen text was ready to be typed over, so the box shows "2", not "32".
        EXPECT_EQ(box->currentText(), "2");
        QTest::keyClick(box, Qt::Key_Return);
        // Return in the box stores nothing: the field keeps the value chosen from the list.
        EXPECT_EQ(FileManipulation::barAt(0, 0).*r.field, r.stored);
        EXPECT_EQ(QApplication::focusWidget(), box);
        // The keyboard goes back to the tab by a mouse reason before the fret is typed.
        win->picDocument->setFocus(Qt::MouseFocusReason);
        typeFret(Qt::Key_5, "5");
    }

    // Track Name, then another panel by the menu or the sidebar's toggle.
    auto* trackName = win->findChild<QLineEdit*>("Tr");
    ASSERT_NE(trackName, nullptr);
    const QString address = win->txtWebAddress->text();
    // The first pass hides the panel by View, Sidebar; the second by the sidebar toggle.
    for (int how = 0; how < 2; ++how) {
        SCOPED_TRACE(how == 0 ? "View, Sidebar" : "toggle");
        win->mnuViewSidebarOption_Click(sidebar::TrackProperties);
        QTest::mouseClick(trackName, Qt::LeftButton);
        ASSERT_EQ(QApplication::focusWidget(), trackName);
        if (how == 0)
            win->mnuViewSidebarOption_Click(sidebar::CommonTasks);
        else
            win->mnuViewSidebarToggle_Click();
        // The address box must neither select its text nor change it while the panel goes.
        EXPECT_FALSE(win->txtWebAddress->hasSelectedText());
        typeFret(Qt::Key_7, "7");
        EXPECT_EQ(win->txtWebAddress->text(), address);
        // A second toggle undoes the first before the next pass.
        if (how == 1)
            win->mnuViewSidebarToggle_Click();
    }
}

// The sidebar's drop-downs, found by class: opened by Alt+Down and closed by a key, with a choice
// or without, each leaves the keyboard in the box; the digit that follows is no fret, and the song
// stays byte for byte as it was.
TEST_F(PanelsInstallTest, AKeyInAnOpenDropDownKeepsTheKeyboardInTheBox) {
    // The panel shows the song's values, as after every open.
    installed.trackProperties->ShowTrackProperties();
    win->show();
    QApplication::setActiveWindow(win.get());
    QCoreApplication::processEvents();
    int checked = 0;
    // Every panel in turn, and in each every visible, enabled DropDown, is closed once by Return
    // and once by Escape.
    for (int panel = 0; panel < sidebar::kPanelCount; ++panel) {
        win->mnuViewSidebarOption_Click(panel);
        for (controls::DropDown* box : win->findChildren<controls::DropDown*>()) {
            if (!box->isVisible() || !box->isEnabled())
                continue;
            for (Qt::Key close : {Qt::Key_Return, Qt::Key_Escape}) {
                SCOPED_TRACE(box->objectName().toStdString() + (close == Qt::Key_Return ? " Return" : " Escape"));
                win->view().CurrentBar = 0;
                win->view().CurrentStrum = 0;
                win->view().CurrentString = 2;
                box->setFocus(Qt::TabFocusReason);
                const QString shown = box->currentText();
                // The song is written to bytes before the keys, so any change at all shows up in
                // the comparison.
                const QByteArray song = document::writeTabFile(Document);
                QTest::keyClick(box, Qt::Key_Down, Qt::AltModifier);
                ASSERT_TRUE(box->view()->isVisible());
                QTest::keyClick(box->view(), close);
                EXPECT_FALSE(box->view()->isVisible());
                QWidget* keyboard = QApplication::focusWidget();
                EXPECT_EQ(keyboard, box) << (keyboard ? keyboard->objectName().toStdString() : "none");
                QTest::keyClick(keyboard, Qt::Key_4);
                EXPECT_EQ(document::writeTabFile(Document), song);
                // The digit typed over a box's text goes, as leaving the box unchosen would.
                if (box->isEditable()) {
                    // Signals are blocked so that restoring the shown text fires no change
                    // handler.
                    const QSignalBlocker quiet(box);
                    box->setEditText(shown);
                }
                ++checked;
            }
        }
    }
    // At least 11 boxes, each closed by two keys.
    EXPECT_GE(checked, 2 * 11);
}

}  // namespace

#include "TabChain.h"

namespace {

// The names Tab meets inside the part holding first, going round once.
QStringList tabRound(QWidget* first) {
    // The name list starts with first and stops at the first Tab that comes back to it.
    first->setFocus(Qt::TabFocusReason);
    QStringList names{tabchain::nameOf(QApplication::focusWidget())};
    // The round is capped at 60 Tabs, so a chain that never returns to first still ends.
    for (int i = 0; i < 60; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        if (QApplication::focusWidget() == first)
            break;
        names << tabchain::nameOf(QApplication::focusWidget());
    }
    return names;
}

// F6 and Shift+F6 go round the window's parts and back to where the keyboard was in each; Tab goes
// round the part it is in, each panel's links in reading order, and stays in the document there.
TEST_F(PanelsInstallTest, F6GoesRoundThePartsAndTabRoundEachPart) {
    win->show();
    QApplication::setActiveWindow(win.get());
    win->picDocument->setFocus();
    auto focus = [] { return tabchain::nameOf(QApplication::focusWidget()); };
    auto f6 = [](bool back) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F6, back ? Qt::ShiftModifier : Qt::NoModifier);
    };
    QStringList round;
    // From the document, F6 visits the toolbar, the sidebar panel and the address box, then comes
    // back to the document.
    for (int i = 0; i < 4; ++i) {
        f6(false);
        round << focus();
    }
    EXPECT_EQ(round, QStringList({"imgToolbar(0)", "lblCommonTask(0)", "txtWebAddress", "picDocument"}));
    QStringList back;
    // Shift+F6 visits the same four parts in reverse order.
    for (int i = 0; i < 4; ++i) {
        f6(true);
        back << focus();
    }
    EXPECT_EQ(back, QStringList({"txtWebAddress", "lblCommonTask(0)", "imgToolbar(0)", "picDocument"}));

    // The document keeps Tab for the editor.
    QTest::keyClick(win->picDocument, Qt::Key_Tab);
    EXPECT_EQ(focus(), "picDocument");

    // Each part keeps the control last used: back in the toolbar on its Play.
    f6(false);
    // Two Tabs in the toolbar move to a later button. Four F6 presses go round all four parts back
    // to the toolbar, which must return to that button.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    const QString inToolbar = focus();
    f6(false);
    f6(false);
    f6(false);
    f6(false);
    EXPECT_EQ(focus(), inToolbar);

    QStringList toolbar;
    // The toolbar's round is its 16 buttons in index order.
    for (int i = 0; i < 16; ++i)
        toolbar << QString("imgToolbar(%1)").arg(i);
    EXPECT_EQ(tabRound(win->imgToolbar[0]), toolbar);
    // The address part holds only the box and its go button.
    EXPECT_EQ(tabRound(win->txtWebAddress), QStringList({"txtWebAddress", "imgGotoSite"}));

    // Each panel's stops are in reading order, not index order: Common Tasks visits 5 between 2
    // and 3, and 4 last.
    const struct {
        int panel;
        QStringList stops;
    } panels[] = {
        {sidebar::CommonTasks,
         {"lblCommonTask(0)", "lblCommonTask(1)", "lblCommonTask(2)", "lblCommonTask(5)", "lblCommonTask(3)",
          "lblCommonTask(6)", "lblCommonTask(7)", "lblCommonTask(8)", "lblCommonTask(4)"}},
        {sidebar::ChordsManager,
         {"lblKey", "lblType", "Combo2", "lblChordOptions(2)", "lblChordOptions(0)", "lblChordOptions(1)",
          "lblChordOptions(3)", "lblChordOptions(4)"}},
        {sidebar::TrackProperties,
         {"Tr", "lstInstrument", "LBLtUNING", "lblTrackStrings", "lblMIDIChannel", "lblVolumeBoost", "lstTracks",
          "lblTrackOptions(0)", "lblTrackOptions(1)"}},
        {sidebar::InternetTools,
         {"lblInternetOptions(0)", "lblInternetOptions(1)", "lblInternetOptions(2)", "lblInternetOptions(3)",
          "lblInternetOptions(5)"}},
        {sidebar::PercussionAssistant, {"lstPercussion"}},
    };
    for (const auto& p : panels) {
        SCOPED_TRACE(p.panel);
        win->mnuViewSidebarOption_Click(p.panel);
        win->picDocument->setFocus();
        // Two F6 presses from the document pass the toolbar and land on the panel's first stop.
        f6(false);
        f6(false);
        EXPECT_EQ(focus(), p.stops.front());
        EXPECT_EQ(tabRound(QApplication::focusWidget()), p.stops);
    }
    win->mnuViewSidebarOption_Click(sidebar::MusicFormatter);
    win->picDocument->setFocus();
    f6(false);
    f6(false);
    // The Music Formatter's round mixes drop-downs, an apply button, a text box, a check box and
    // links.
    EXPECT_EQ(tabRound(QApplication::focusWidget()),
              QStringList({"lstNoteValue", "lstNoteVolume", "imgApplyToChord(0)", "lstNoteTechnique",
                           "lstChordLength", "lstChordTechnique", "Combo3", "Text2", "Combo4", "lstBarTime1",
                           "Combo1", "chkRepeat(0)", "lblPropertiesOptions(3)", "lblPropertiesOptions(0)",
                           "lblPropertiesOptions(1)", "lblPropertiesOptions(2)"}));
    // Shortcut Keys has nothing to act on: F6 passes it by.
    win->mnuViewSidebarOption_Click(sidebar::ShortcutKeys);
    win->picDocument->setFocus();
    f6(false);
    f6(false);
    EXPECT_EQ(focus(), "txtWebAddress");
}

// A sidebar link acts on Return and Space as on a click, lit while it has the keyboard, which a
// value link keeps so that the next key steps on; the strings go back to the tab as they always do.
TEST_F(PanelsInstallTest, TrackPropertiesChangeByTheKeyboardAlone) {
    win->show();
    QApplication::setActiveWindow(win.get());
    win->mnuViewSidebarOption_Click(sidebar::TrackProperties);
    auto* channel = win->findChild<QLabel*>("lblMIDIChannel");
    auto* boost = win->findChild<QLabel*>("lblVolumeBoost");
    auto* strings = win->findChild<QLabel*>("lblTrackStrings");
    ASSERT_TRUE(channel && boost && strings);
    channel->setFocus(Qt::TabFocusReason);
    // Return, Space and Enter each act as a click on the link, which leaves the channel at 3 and
    // keeps the keyboard on the link.
    QTest::keyClick(channel, Qt::Key_Return);
    QTest::keyClick(channel, Qt::Key_Space);
    QTest::keyClick(channel, Qt::Key_Enter);
    EXPECT_EQ(Document.Tracks[0].MIDIChannel, 3);
    EXPECT_TRUE(channel->hasFocus());
    // Tab from the channel link reaches the volume link next in the panel's order.
    QTest::keyClick(channel, Qt::Key_Tab);
    ASSERT_TRUE(boost->hasFocus());
    QTest::keyClick(boost, Qt::Key_Space);
    EXPECT_EQ(Document.Tracks[0].VolumeBoost, 1);
    // Two Shift+Tabs from the volume link pass the channel link and reach the strings link.
    QTest::keyClick(boost, Qt::Key_Tab, Qt::ShiftModifier);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
    ASSERT_TRUE(strings->hasFocus());
    // Return on the strings link sets seven strings (code 3), and the keyboard goes back to the
    // tab.
    QTest::keyClick(strings, Qt::Key_Return);
    EXPECT_EQ(Document.Tracks[0].StringsCode, 3);  // seven strings
    EXPECT_EQ(QApplication::focusWidget(), win->picDocument);
    // F6 twice finds the strings again.
    QTest::keyClick(win->picDocument, Qt::Key_F6);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F6);
    EXPECT_TRUE(strings->hasFocus());
}

// Every text box of the song, each over a short text, one over its typing limit and one too long to
// edit in place: a cut and a paste of it, deleting it and undoing, a paste past the limit and
// undoing, and a copy of it, with the main window's own edit keys (copy and paste of bars) about,
// leave the song as it was and the whole text on the clipboard; the saved song holds the text.
TEST_F(PanelsInstallTest, EveryTextBoxKeepsTheSongsTextThroughTheClipboardAndUndo) {
    win->show();
    QApplication::setActiveWindow(win.get());
    std::unique_ptr<frmFileProperties> props;
    // Builds an opener that makes a new properties dialog, shows and activates it, and returns the
    // chosen box. props outlives the opener so the dialog stays open for the keys.
    const auto inProperties = [&](controls::TextBox* frmFileProperties::*box) {
        return [&props, box]() {
            props = std::make_unique<frmFileProperties>(nullptr);
            props->show();
            QApplication::setActiveWindow(props.get());
            return props.get()->*box;
        };
    };
    // These reach a header field of a song through a member pointer: one reads any song, the other
    // writes the global Document.
    const auto header = [](QString TabFile::*field) {
        return [field](TabFile& f) -> QString { return f.*field; };
    };
    const auto setHeader = [](QString TabFile::*field) {
        return [field](const QString& text) { Document.*field = text; };
    };
    struct Owner {
        const char* name;
        // The box's typing limit. A limit of 0 makes the check below expect the whole paste.
        int limit;
        std::function<QString(TabFile&)> get;
        std::function<void(const QString&)> set;
        std::function<controls::TextBox*()> open;  // the box showing the song's text, with the keyboard
    };
    const Owner owners[] = {
        {"Title", 50, header(&TabFile::Title), setHeader(&TabFile::Title),
         inProperties(&frmFileProperties::txtTitle)},
        {"Artist", 50, header(&TabFile::Artist), setHeader(&TabFile::Artist),
         inProperties(&frmFileProperties::txtArtist)},
        {"Album", 50, header(&TabFile::Album), setHeader(&TabFile::Album),
         inProperties(&frmFileProperties::txtAlbum)},
        {"Author", 50, header(&TabFile::Author), setHeader(&TabFile::Author),
         inProperties(&frmFileProperties::txtAuthor)},
        {"Copyright", 80, header(&TabFile::Copyright), setHeader(&TabFile::Copyright),
         inProperties(&frmFileProperties::Text2)},
        {"Lyrics", 0, header(&TabFile::Lyrics), setHeader(&TabFile::Lyrics),
         inProperties(&frmFileProperties::txtLyrics)},
        {"track name", 50, [](TabFile& f) { return f.Tracks[0].Name; },
         [](const QString& text) { Document.Tracks[0].Name = text; },
         [&] {
             win->mnuViewSidebarOption_Click(sidebar::TrackProperties);
             win->ShowTrackProperties();
             return installed.trackProperties->Tr;
         }},
        {"chord text", 0, [](TabFile& f) -> QString { return f.Tracks[0].Bars[0].Chords[0].Text; },
         [](const QString& text) { FileManipulation::chordAt(0, 0, 0).Text = text; },
         [&] {
             win->mnuViewSidebarOption_Click(sidebar::MusicFormatter);
             formatter::installed().musicFormatter->SetMusicFormatter();
             return formatter::installed().musicFormatter->Text2;
         }},
    };
    // The long text is 100000 letters cycling A to Z. The 90-letter slice is over the 50 and 80
    // limits; the whole is too long to edit in place.
    QString huge;
    for (qsizetype i = 0; i < 100000; ++i)
        huge += QChar(char16_t(u'A' + i % 26));
    const QString texts[] = {QStringLiteral("Rhythm"), huge.left(90), huge};
    using Keys = std::vector<std::pair<Qt::Key, Qt::KeyboardModifiers>>;
    constexpr auto ctrl = Qt::ControlModifier;
    struct Sequence {
        const char* what;
        Keys keys;
        bool pastesPastTheLimit;  // the clipboard holds a text longer than the box may take first
        bool copies;
    };
    const Sequence sequences[] = {
        {"Ctrl+A Ctrl+X Ctrl+V", {{Qt::Key_A, ctrl}, {Qt::Key_X, ctrl}, {Qt::Key_V, ctrl}}, false, true},
        {"Ctrl+A Delete Ctrl+Z", {{Qt::Key_A, ctrl}, {Qt::Key_Delete, {}}, {Qt::Key_Z, ctrl}}, false, false},
        {"Ctrl+A, a paste past the limit, Ctrl+Z",
         {{Qt::Key_A, ctrl}, {Qt::Key_V, ctrl}, {Qt::Key_Z, ctrl}},
         true,
         false},
        {"Ctrl+A Ctrl+C", {{Qt::Key_A, ctrl}, {Qt::Key_C, ctrl}}, false, true},
    };
    QTemporaryDir files;
    ASSERT_TRUE(files.isValid());
    const QString path = files.filePath("texts.kz4");
    for (const Owner& owner : owners) {
        for (const QString& text : texts) {
            for (const Sequence& seq : sequences) {
                SCOPED_TRACE(testing::Message()
                             << owner.name << ", " << text.size() << " characters, " << seq.what);
                FileManipulation::ResetDocument();
                owner.set(text);
                controls::TextBox* box = owner.open();
                ASSERT_EQ(box->text(), text);
                box->setFocus();
                const TabFile before = Document;
                // For the over-limit paste, the clipboard holds a run of 'p' 10 longer than both
                // the limit and the text. Otherwise it holds "elsewhere", so a copy that did
                // nothing fails the clipboard check.
                QGuiApplication::clipboard()->setText(
                    seq.pastesPastTheLimit ? QString(std::max<qsizetype>(owner.limit, text.size()) + 10, u'p')
                                           : QStringLiteral("elsewhere"));
                for (const auto& [key, mods] : seq.keys) {
                    // Just before Ctrl+Z, the pasted text must already be in the song. Title with
                    // 90 letters: 100 'p' on the clipboard, 90 kept, since max(50, 90) is 90. With
                    // "Rhythm", 50 are kept. Lyrics, with no limit, keep all 16.
                    if (key == Qt::Key_Z && seq.pastesPastTheLimit) {
                        if (owner.limit > 0)  // what fits was pasted, and reached the song
                            EXPECT_EQ(owner.get(Document),
                                      QString(std::max<qsizetype>(owner.limit, text.size()), u'p'));
                        else
                            EXPECT_EQ(owner.get(Document).size(), text.size() + 10);
                    }
                    QTest::keyClick(box, key, mods);
                }
                EXPECT_EQ(box->text(), text);
                // The copy made before the keys must match the song's content after them.
                EXPECT_TRUE(Document.sameContent(before));
                if (seq.copies)
                    EXPECT_EQ(QGuiApplication::clipboard()->text(), text);
                // The properties dialog is closed by Command1_Click and released, so the next row
                // opens a new one.
                if (props) {
                    props->Command1_Click();
                    props.reset();
                }
                // An empty string means the save succeeded. Reading the file back shows that even
                // the 100000-letter text survives the file.
                ASSERT_EQ(document::saveTabFileToPath(path, Document), QString());
                document::ReadResult read = document::readTabFileFromPath(path);
                ASSERT_TRUE(read.ok());
                EXPECT_EQ(owner.get(read.file), text);
            }
        }
    }
}

}  // namespace

namespace {

// Joins every file under the folder: each file's path, a newline, then its bytes. Two calls
// compare equal only if no settings file was added, removed or changed. Files that fail to open
// are skipped.
QByteArray settingsBytes(const QString& folder) {
    QByteArray all;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    QStringList files;
    while (it.hasNext())
        files << it.next();
    // Sorting the paths makes the result independent of the order the iterator finds the files in.
    files.sort();
    for (const QString& f : files) {
        QFile file(f);
        if (file.open(QIODevice::ReadOnly))
            all += f.toUtf8() + '\n' + file.readAll();
    }
    return all;
}

}  // namespace

// Every list that moves before it chooses and every drop-down of every sidebar panel, found by
// its class: Down, Down, Escape in a list changes nothing, Down and Return choose the next entry;
// a drop-down steps twice on two arrows and keeps the keyboard.
TEST_F(PanelsInstallTest, EveryListAndDropDownOfThePanelsAnswersItsKeys) {
    win->commands.loadToolbox();
    win->chordTypesFolder = toolbox::chordTypesFolder();
    win->hooks.lstTypeClick(*win);
    win->show();
    QApplication::setActiveWindow(win.get());
    QCoreApplication::processEvents();
    QDir().mkpath(platform::userDataFolder("My Websites"));
    // Two site files give the sites list at least two rows to step through.
    for (const char* name : {"Tabs", "Chords"}) {
        QFile site(platform::userDataFolder("My Websites") + "/" + name);
        ASSERT_TRUE(site.open(QIODevice::WriteOnly));
        site.write("https://tabs.example.com/\r\n");
    }
    win->websitesFolder = platform::userDataFolder("My Websites");
    // The Internet Tools panel is told the folder so its list reads the two files.
    installed.internetTools->setSitesFolder(win->websitesFolder);
    int boxes = 0;
    QStringList lists;
    for (int panel = 0; panel < sidebar::kPanelCount; ++panel) {
        win->mnuViewSidebarOption_Click(panel);
        QWidget* page = win->sidebarFrame->panel(panel);
        for (QComboBox* box : page->findChildren<QComboBox*>()) {
            SCOPED_TRACE(box->objectName().toStdString());
            // Every combo box on a panel must be a DropDown.
            EXPECT_NE(qobject_cast<controls::DropDown*>(box), nullptr);
            // Hidden boxes and boxes with fewer than 3 entries are skipped, since two Downs from
            // entry 0 need entry 2.
            if (!box->isVisible() || box->count() < 3)
                continue;
            ++boxes;
            box->setCurrentIndex(0);
            box->setFocus(Qt::TabFocusReason);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
            EXPECT_EQ(box->currentIndex(), 2);
            EXPECT_TRUE(box->hasFocus());
        }
        for (auto* list : page->findChildren<controls::ChoiceList*>()) {
            // Only lists that confirm by key and have two or more rows are checked. The names of
            // those found are collected for the check at the end.
            if (!list->confirmsByKey() || list->count() < 2)
                continue;
            SCOPED_TRACE(list->objectName().toStdString());
            lists << list->objectName();
            // Shows the list, gives it the keyboard and moves it to row 0 with signals blocked, so
            // the reset itself counts as no choice.
            auto open = [&] {
                list->show();
                list->setFocus(Qt::TabFocusReason);
                const QSignalBlocker quiet(list);
                list->setCurrentRow(0);
            };
            open();
            const QByteArray song = document::writeTabFile(Document);
            const QByteArray settings = settingsBytes(dir.filePath("config"));
            // Down, Down, Escape must leave the choice count, the song bytes and the settings
            // files as they were.
            const int choices = list->choiceCount();
            for (Qt::Key k : {Qt::Key_Down, Qt::Key_Down, Qt::Key_Escape})
                QTest::keyClick(list, k);
            EXPECT_EQ(list->choiceCount(), choices);
            EXPECT_EQ(document::writeTabFile(Document), song);
            EXPECT_EQ(settingsBytes(dir.filePath("config")), settings);
            open();
            QTest::keyClick(list, Qt::Key_Down);
            QTest::keyClick(list, Qt::Key_Return);
            // Down then Return makes exactly one more choice, of row 1.
            EXPECT_EQ(list->choiceCount(), choices + 1);
            EXPECT_EQ(list->currentRow(), 1);
        }
    }
    EXPECT_GE(boxes, 11);
    lists.sort();
    // Exactly these four lists confirm their choices by key.
    EXPECT_EQ(lists, (QStringList{"lstKey", "lstPercussion", "lstSites", "lstType"}));
}

// A link whose action is on the mouse button does by its keys what the clicks do: Return as the
// left, the context-menu key, Shift+F10 and "-" as the right; lowering seven strings to six keeps
// every note on string 6.
TEST_F(PanelsInstallTest, ValueLinksStepByKeysAsByClicks) {
    win->show();
    QApplication::setActiveWindow(win.get());
    QCoreApplication::processEvents();
    struct Link {
        int panel;
        const char* name;
        std::function<QString()> value;
    };
    // Each link comes with a reader of the value it changes.
    const Link links[] = {
        {sidebar::TrackProperties, "lblTrackStrings",
         [] { return QString::number(Document.Tracks[0].StringsCode); }},
        {sidebar::MusicFormatter, "lblPropertiesOptions(3)",
         [] { return QString::number(FileManipulation::barAt(0, 0).RepeatCount); }},
    };
    struct Way {
        const char* name;
        std::function<void(QLabel*)> act;
    };
    // The left-button ways: a click, Return and Space. The right-button ways are a right click,
    // the menu key, Shift+F10 and minus.
    const Way left[] = {{"click", [](QLabel* l) { QTest::mouseClick(l, Qt::LeftButton); }},
                        {"Return", [](QLabel* l) { QTest::keyClick(l, Qt::Key_Return); }},
                        {"Space", [](QLabel* l) { QTest::keyClick(l, Qt::Key_Space); }}};
    const Way right[] = {{"right click", [](QLabel* l) { QTest::mouseClick(l, Qt::RightButton); }},
                         {"menu key", [](QLabel* l) { QTest::keyClick(l, Qt::Key_Menu); }},
                         {"Shift+F10", [](QLabel* l) { QTest::keyClick(l, Qt::Key_F10, Qt::ShiftModifier); }},
                         {"minus", [](QLabel* l) { QTest::keyClick(l, Qt::Key_Minus); }}};
    for (const Link& link : links) {
        SCOPED_TRACE(link.name);
        // The ways are compared within each group: the first way's result becomes the expected
        // value, and every other way in the group must give the same.
        for (const auto& ways : {std::vector<Way>(std::begin(left), std::end(left)),
                                 std::vector<Way>(std::begin(right), std::end(right))}) {
            QString expected;
            for (const Way& way : ways) {
                SCOPED_TRACE(way.name);
                // Each way starts from a new document with the cursor on string 1, so all ways act
                // on the same state.
                FileManipulation::ResetDocument();
                win->view().CurrentString = 1;
                win->ShowTrackProperties();
                win->mnuViewSidebarOption_Click(link.panel);
                win->picDocument_KeyDown(84, 0);
                auto* label = win->findChild<QLabel*>(link.name);
                ASSERT_NE(label, nullptr);
                label->setFocus(Qt::TabFocusReason);
                // A Yes answer is queued for any message box the action raises, then cleared so it
                // cannot answer a later one.
                dialogs.answerMsgBox(platform::vbYes);
                way.act(label);
                dialogs.clear();
                if (expected.isEmpty())
                    expected = link.value();
                EXPECT_EQ(link.value(), expected);
            }
        }
    }

    // Seven strings, a note on each, then the second key: six strings, string 6 kept.
    FileManipulation::ResetDocument();
    win->ShowTrackProperties();
    win->mnuViewSidebarOption_Click(sidebar::TrackProperties);
    win->view().CurrentString = 1;
    auto* strings = win->findChild<QLabel*>("lblTrackStrings");
    strings->setFocus(Qt::TabFocusReason);
    // Return on the strings link raises the track to seven strings.
    QTest::keyClick(strings, Qt::Key_Return);
    ASSERT_EQ(strings->text(), "7");
    // String s gets fret s, so a note moved to another string would show up.
    for (int s = 1; s <= 7; ++s)
        FileManipulation::chordAt(0, 0, 0).note(s).Fret = QString::number(s);
    strings->setFocus(Qt::TabFocusReason);
    dialogs.answerMsgBox(platform::vbYes);
    // The menu key lowers the track to six strings. The queued Yes answers the confirmation.
    QTest::keyClick(strings, Qt::Key_Menu);
    EXPECT_EQ(strings->text(), "6");
    for (int s = 1; s <= 6; ++s)
        EXPECT_EQ(FileManipulation::chordAt(0, 0, 0).note(s).Fret, QString::number(s)) << s;
    EXPECT_EQ(FileManipulation::chordAt(0, 0, 0).note(7).Fret, "");
}
