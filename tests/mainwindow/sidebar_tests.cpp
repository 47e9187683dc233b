/*
 * Tests the sidebar frame's opening and collapsing, its choice of panel, the cycling of its title
 * and the hover highlighting of its links. The fixture puts the frame in a picture box inside a
 * shown window. It hands the frame a Host whose three callbacks count resizes, keep the last
 * checked menu index and count hides of the right-hand menu. The tests check those counters
 * together with widget sizes, texts and visibility. visiblePanels reads visibility relative to
 * picSidebar, so a collapsed frame reports no panel.
 */
#include "mainwindow/sidebar/SidebarFrame.h"

#include "platform/vb/Vb.h"

#include <QLabel>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>

using namespace sidebar;

namespace {

class Sidebar : public ::testing::Test {
protected:
    void SetUp() override {
        window = std::make_unique<QWidget>();
        auto* pic = new QWidget(window.get());
        // The picture box gets the open width before the frame is built; the first test expects
        // the frame to start open at 145 pixels.
        pic->resize(kOpenWidth, 600);
        SidebarFrame::Host host;
        host.sidebarResized = [this] { ++resized; };
        host.checkMenuItem = [this](int i) { checked = i; };
        host.hideRightMenu = [this] { ++menuHidden; };
        frame = new SidebarFrame(pic, host);
        window->show();
    }
    // The panels the frame shows, by index.
    std::vector<int> visiblePanels() const {
        std::vector<int> v;
        for (int i = 0; i < kPanelCount; ++i)
            if (frame->panel(i)->isVisibleTo(frame->picSidebar))
                v.push_back(i);
        return v;
    }

    std::unique_ptr<QWidget> window;
    SidebarFrame* frame = nullptr;
    int resized = 0;
    // -1 means no menu item has been checked yet, so a test can tell whether a check came.
    int checked = -1;
    int menuHidden = 0;
};

TEST_F(Sidebar, StartsOpenOnCommonTasks) {
    EXPECT_TRUE(frame->isOpen());
    EXPECT_EQ(frame->picSidebar->width(), 145);
    // While open, the toggle label shows U+00AB, a left-pointing double angle mark.
    EXPECT_EQ(frame->Label12->text(), QString(QChar(0x00AB)));
    EXPECT_EQ(frame->lblSideBarTitle->text(), "Common Tasks");
    EXPECT_EQ(visiblePanels(), std::vector<int>{CommonTasks});
    for (int i = 0; i < kPanelCount; ++i)
        EXPECT_EQ(frame->panel(i)->objectName(), panelName(i));
}

TEST_F(Sidebar, ChoosingWhileCollapsedOpensOnTheChosenPanelOnly) {
    frame->mnuViewSidebarOption_Click(TrackProperties);
    frame->PicSideBarToggle_Click();
    EXPECT_FALSE(frame->isOpen());
    // Collapsed, the box shrinks to 20 pixels with the toggle at its left edge. The title is
    // hidden but still holds the text of the last chosen panel.
    EXPECT_EQ(frame->picSidebar->width(), 20);
    EXPECT_EQ(frame->PicSideBarToggle->x(), 0);
    EXPECT_TRUE(visiblePanels().empty());
    EXPECT_FALSE(frame->lblSideBarTitle->isVisibleTo(frame->picSidebar));
    EXPECT_EQ(frame->lblSideBarTitle->text(), "Track Properties");

    // The count is cleared so only the reopening below is counted.
    resized = 0;
    frame->mnuViewSidebarOption_Click(MusicFormatter);
    EXPECT_TRUE(frame->isOpen());
    EXPECT_EQ(frame->picSidebar->width(), 145);
    EXPECT_EQ(resized, 1);
    EXPECT_EQ(checked, MusicFormatter);
    EXPECT_EQ(visiblePanels(), std::vector<int>{MusicFormatter});
    EXPECT_EQ(frame->lblSideBarTitle->text(), "Music Formatter");
}

TEST_F(Sidebar, ToggleTwiceKeepsPanelAndCheckMarks) {
    frame->mnuViewSidebarOption_Click(PercussionAssistant);
    // Cleared so the test proves that toggling never checks a menu item again.
    checked = -1;
    frame->mnuViewSidebarToggle_Click();
    frame->Label12_Click();
    EXPECT_EQ(visiblePanels(), std::vector<int>{PercussionAssistant});
    EXPECT_EQ(checked, -1);
    // The total is 2 because choosing a panel while already open fires no resize, which leaves one
    // resize for each toggle.
    EXPECT_EQ(resized, 2);
}

TEST_F(Sidebar, TitleCyclesForwardWithTheLeftButtonAndBackOtherwise) {
    // For example, button 1 on panel 6 wraps to panel 0, and any other button on panel 0 wraps
    // back to panel 6.
    const int next[kPanelCount] = {1, 2, 3, 4, 5, 6, 0};
    const int previous[kPanelCount] = {6, 0, 1, 2, 3, 4, 5};
    for (int p = 0; p < kPanelCount; ++p) {
        for (int button : {1, 2, 4}) {
            frame->mnuViewSidebarOption_Click(p);
            frame->lblSideBarTitle_MouseDown(button);
            const int want = button == 1 ? next[p] : previous[p];
            EXPECT_EQ(visiblePanels(), std::vector<int>{want}) << p << " button " << button;
            EXPECT_EQ(frame->lblSideBarTitle->text(), panelTitle(want));
            EXPECT_EQ(checked, want);
        }
    }
    // With nothing shown (collapsed) the cycle starts from the first panel.
    frame->PicSideBarToggle_Click();
    // After collapsing, panelless cycling forward lands on panel 0.
    frame->lblSideBarTitle_MouseDown(1);
    EXPECT_EQ(visiblePanels(), std::vector<int>{CommonTasks});
}

TEST_F(Sidebar, HoverHighlightAndItsReset) {
    // The LabelArrays hold plain pointers, so the labels are kept alive here.
    std::vector<std::unique_ptr<QLabel>> owned;
    auto makeArray = [&owned](int n) {
        LabelArray a;
        for (int i = 0; i < n; ++i) {
            owned.push_back(std::make_unique<QLabel>());
            a.push_back(owned.back().get());
        }
        return a;
    };
    const LabelArray tasks = makeArray(3);
    const LabelArray props = makeArray(4);
    const LabelArray menu = makeArray(2);
    frame->setLinkArray(lblCommonTask, tasks);
    // The menu array is never registered, so the reset below leaves its label orange.
    frame->setLinkArray(lblPropertiesOptions, props);

    HighlightLabel(tasks, 0);
    // Highlighting index 2 returns index 0 to colour 0.
    HighlightLabel(tasks, 2);
    EXPECT_EQ(foreColor(tasks[0]), 0u);
    EXPECT_EQ(foreColor(tasks[2]), kHoverColour);
    // Hovering an orange link again changes nothing, even if another was turned orange by hand.
    setForeColor(tasks[1], kHoverColour);
    HighlightLabel(tasks, 2);
    EXPECT_EQ(foreColor(tasks[1]), kHoverColour);
    // Two arrays keep one orange link each.
    HighlightLabel(props, 3);
    HighlightLabel(menu, 1);
    EXPECT_EQ(foreColor(tasks[2]), kHoverColour);
    EXPECT_EQ(foreColor(props[3]), kHoverColour);

    frame->ResetSidebarHover();
    for (QLabel* l : tasks)
        EXPECT_EQ(foreColor(l), 0u);
    EXPECT_EQ(foreColor(props[3]), 0u);
    EXPECT_EQ(foreColor(menu[1]), kHoverColour);  // the context menu's own labels keep theirs
    // The reset also asks the host once to hide the right-hand menu.
    EXPECT_EQ(menuHidden, 1);

    // Choosing a panel clears the highlights too.
    HighlightLabel(props, 1);
    frame->mnuViewSidebarOption_Click(CommonTasks);
    EXPECT_EQ(foreColor(props[1]), 0u);
    // props has four labels, so index 4 is out of range and throws vb::RangeError.
    EXPECT_THROW(HighlightLabel(props, 4), vb::RangeError);
}

}  // namespace
