#include "document/FileManipulation.h"
#include "formatter/Install.h"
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

#include <QCoreApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

class PanelsInstallTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::setSettingsFolder(dir.filePath("config"));
        platform::setUserDataRoot(dir.filePath("data"));
        options::ClearOptions();
        FileManipulation::ResetDocument();
        win = std::make_unique<frmMain>([](QDialog&) { return 1; });
        win->resize(1000, 800);
        formatter::Install(*win);
        installed = panels::Install(*win);
        win->Form_Resize();
    }
    void TearDown() override {
        win.reset();
        frmMisc::Unload();
        QCoreApplication::processEvents();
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

}  // namespace
