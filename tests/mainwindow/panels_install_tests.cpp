#include "document/FileManipulation.h"
#include "formatter/Install.h"
#include "mainwindow/Forms.h"
#include "mainwindow/PictureBox.h"
#include "mainwindow/frmMain.h"
#include "mainwindow/frmMisc.h"
#include "mainwindow/options/Options.h"
#include "mainwindow/panels/ChordsManager.h"
#include "mainwindow/panels/LinkPanels.h"
#include "mainwindow/panels/TrackProperties.h"
#include "mainwindow/panels/install/Install.h"
#include "mainwindow/sidebar/SidebarFrame.h"
#include "platform/dialogs/RecordingDialogs.h"
#include "platform/settings/Settings.h"
#include "platform/shell/RecordingShell.h"
#include "platform/userdata/UserData.h"
#include "toolbox/ChordTypes/ChordTypes.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

class PanelsInstallTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::setSettingsFolder(dir.filePath("config"));
        platform::setUserDataRoot(dir.filePath("data"));
        options::ClearOptions();
        mainwindow::setModalRunner([](QDialog&) { return 1; });
        FileManipulation::ResetDocument();
        win = std::make_unique<frmMain>();
        win->resize(1000, 800);
        formatter::Install(*win);
        installed = panels::Install(*win);
        win->Form_Resize();
    }
    void TearDown() override {
        win.reset();
        frmMisc::Unload();
        QCoreApplication::processEvents();
        mainwindow::setModalRunner(nullptr);
        platform::setUserDataRoot({});
        platform::setSettingsFolder({});
    }
    QTemporaryDir dir;
    platform::RecordingDialogs dialogs;
    platform::RecordingShell shell;
    std::unique_ptr<frmMain> win;
    panels::InstalledPanels installed;
};

TEST_F(PanelsInstallTest, PanelsSitInTheirSidebarPlaces) {
    sidebar::SidebarFrame& frame = *win->sidebarFrame;
    EXPECT_EQ(installed.commonTasks->lblCommonTask[0]->parentWidget(), frame.panel(sidebar::CommonTasks));
    EXPECT_EQ(installed.chordsManager->picChordsManager, frame.panel(sidebar::ChordsManager));
    EXPECT_EQ(installed.trackProperties->picTrackProperties, frame.panel(sidebar::TrackProperties));
    EXPECT_EQ(installed.internetTools->picInternetAssistant, frame.panel(sidebar::InternetTools));
    EXPECT_EQ(installed.shortcutKeys->PicShortcuts, frame.panel(sidebar::ShortcutKeys));
    EXPECT_EQ(frame.linkArray(sidebar::lblTrackOptions), installed.trackProperties->lblTrackOptions);

    // Context-menu item 1 reaches the Track Properties panel, as View, Sidebar does.
    installed.rightMenu->lblRightMenu_Click(1);
    EXPECT_EQ(frame.currentPanel(), sidebar::TrackProperties);

    // The window's fill and list hooks reach the panel.
    Document.Tracks[0].Name = "Lead";
    win->ShowTrackProperties();
    EXPECT_EQ(installed.trackProperties->Tr->text(), "Lead");
    EXPECT_EQ(installed.trackProperties->lstTracks->item(0)->text(), "Lead");
}

TEST_F(PanelsInstallTest, FirstStartWritesTheChordTypesAndShowsTheFirst) {
    win->commands.loadToolbox();
    EXPECT_EQ(toolbox::listChordTypes(toolbox::chordTypesFolder()).size(), 33);
    win->chordTypesFolder = toolbox::chordTypesFolder();
    win->hooks.lstTypeClick(*win);
    EXPECT_EQ(installed.chordsManager->lstType->count(), 33);
    EXPECT_EQ(installed.chordsManager->lblType->text(), installed.chordsManager->lstType->item(0)->text());
    EXPECT_EQ(installed.chordsManager->lblKey->text(), "A");
}

TEST_F(PanelsInstallTest, ContextMenuOpensAwayFromTheViewsCorner) {
    QWidget* view = win->picDocument;
    view->setGeometry(145, 25, 855, 700);
    ASSERT_GT(view->width(), 400);
    ASSERT_GT(view->height(), 400);
    struct Row {
        float x, y;
        QPoint at;
    };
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
        EXPECT_EQ(win->picRightShadow->pos(), r.at + QPoint(2, 2));
        installed.rightMenu->lblRightMenu_Click(5);
        EXPECT_TRUE(win->picRightMenu->isHidden());
        EXPECT_TRUE(win->picRightShadow->isHidden());
    }
}

// The keyboard after a choice: a guitarist picks in the sidebar, then types a fret, and the fret
// must land in the tab, not in the list, the combo or the address box.
TEST_F(PanelsInstallTest, AfterEveryChoiceTheFretKeyWritesTheFret) {
    win->commands.loadToolbox();
    QDir().mkpath(platform::userDataFolder("My Websites"));
    QFile site(platform::userDataFolder("My Websites") + "/Tabs");
    ASSERT_TRUE(site.open(QIODevice::WriteOnly));
    site.write("https://tabs.example.com/\r\n");
    site.close();
    win->chordTypesFolder = toolbox::chordTypesFolder();
    win->websitesFolder = platform::userDataFolder("My Websites");
    win->hooks.lstTypeClick(*win);
    win->show();
    QApplication::setActiveWindow(win.get());
    QCoreApplication::processEvents();

    auto click = [](QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(2, 2)); };
    auto pickRow = [](QListWidget* list, int row) {
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(list->item(row)).center());
    };
    auto step = [](QComboBox* box) {
        box->setFocus();
        QTest::keyClick(box, box->currentIndex() + 1 < box->count() ? Qt::Key_Down : Qt::Key_Up);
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
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.control);
        win->view().CurrentString = 2;
        Note& note = FileManipulation::chordAt(0, 0, 0).note(2);
        note.Fret.clear();
        win->mnuViewSidebarOption_Click(r.panel);
        if (r.opener)
            click(win->findChild<QLabel*>(r.opener));
        // The keyboard was last in a box that takes typing.
        win->txtWebAddress->setFocus();
        if (auto* list = win->findChild<QListWidget*>(r.control)) {
            ASSERT_TRUE(list->isVisible());
            pickRow(list, std::min(2, list->count() - 1));
        } else if (auto* box = win->findChild<QComboBox*>(r.control)) {
            step(box);
        } else {
            auto* label = win->findChild<QLabel*>(r.control);
            ASSERT_NE(label, nullptr);
            click(label);
        }
        const int16_t instrument = Document.Tracks[0].Instrument;
        QWidget* keyboard = QApplication::focusWidget();
        ASSERT_EQ(keyboard, win->picDocument) << (keyboard ? keyboard->objectName().toStdString() : "none");
        QTest::keyClick(keyboard, Qt::Key_5);
        EXPECT_EQ(FileManipulation::chordAt(0, 0, 0).note(2).Fret, "5");
        EXPECT_EQ(Document.Tracks[0].Instrument, instrument);
    }
    // A drop-down closed without a choice hands the keyboard back too, and chooses nothing.
    auto* instrument = win->findChild<QComboBox*>("lstInstrument");
    win->mnuViewSidebarOption_Click(sidebar::TrackProperties);
    const int16_t program = Document.Tracks[0].Instrument;
    instrument->setFocus();
    instrument->showPopup();
    QTest::keyClick(instrument->view(), Qt::Key_Escape);
    ASSERT_EQ(QApplication::focusWidget(), win->picDocument);
    QTest::keyClick(win->picDocument, Qt::Key_5);
    EXPECT_EQ(Document.Tracks[0].Instrument, program);
    EXPECT_EQ(FileManipulation::chordAt(0, 0, 0).note(2).Fret, "5");

    // Choosing a site opened it; nothing else reached the shell.
    EXPECT_EQ(shell.opened.size(), 1u);
}

}  // namespace
