#include "document/FileManipulation.h"
#include "formatter/Install.h"
#include "formatter/MusicFormatter.h"
#include "mainwindow/frmMain.h"
#include "mainwindow/sidebar/SidebarFrame.h"

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <gtest/gtest.h>

// The panels in the real window: toolbar length buttons, the sidebar's choice and the refill
// through the window's refresh.
TEST(FormatterInWindow, ToolbarAndSidebarReachThePanels) {
    FileManipulation::ResetDocument();
    frmMain w;
    w.resize(1000, 800);
    const formatter::Installed made = formatter::Install(w);
    ASSERT_NE(made.musicFormatter, nullptr);
    Chord& c = Document.Tracks[0].Bars[0].Chords[0];

    struct Row {
        int button;
        int16_t code;
    };
    for (Row r : {Row{8, 6}, Row{9, 5}, Row{10, 4}, Row{11, 3}, Row{12, 2}, Row{13, 1}, Row{14, 0}}) {
        w.imgToolbar_Click(r.button);
        EXPECT_EQ(c.Length, r.code) << r.button;
    }
    // Even with the sidebar collapsed the buttons change the chord.
    w.mnuViewSidebarToggle_Click();
    w.imgToolbar_Click(8);
    EXPECT_EQ(c.Length, 6);

    w.imgToolbar_Click(15);
    EXPECT_EQ(w.sidebarFrame->lblSideBarTitle->text(), "Music Formatter");
    EXPECT_TRUE(w.sidebarFrame->panel(sidebar::MusicFormatter)->isVisibleTo(w.picSidebar));

    w.mnuViewSidebarOption_Click(sidebar::PercussionAssistant);
    EXPECT_TRUE(w.picPercussion->isVisibleTo(w.picSidebar));
    EXPECT_EQ(w.lstPercussion->count(), 46);

    c.LengthMod = 2;
    w.picDocument_KeyDown(84, 0);
    EXPECT_EQ(made.musicFormatter->Combo4->currentText(), "Dotted");
    EXPECT_EQ(made.musicFormatter->lstChordLength->currentText(), "1/1 Note");
}
