/*
 * Tests the sidebar's link panels: the shortcut key list, the common tasks, the right-click menu
 * items, and the internet tools with their list of saved websites. Each panel is built on the
 * PanelsFixture window and reports commands through the fixture's host into the calls log.
 * Addresses go to the recording shell and questions to the recording dialogs. Saved websites are
 * files in the user's "My Websites" folder whose first line is the address, and writeSite creates
 * them.
 */
#include "PanelsFixture.h"

#include "mainwindow/options/Options.h"
#include "mainwindow/panels/LinkPanels.h"
#include "mainwindow/panels/OpenAddress.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>

using namespace panels;

namespace {

// An ASSERT here only returns from the helper, and the file is closed when f goes out of scope.
void writeSite(const QString& name, const QByteArray& bytes) {
    const QString folder = platform::ensureUserDataFolder("My Websites");
    QFile f(QDir(folder).filePath(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

using LinkPanelsTest = PanelsFixture;

TEST_F(LinkPanelsTest, ShortcutKeysShowsSixteenLabels) {
    ShortcutKeys keys(new QWidget(&window));
    ASSERT_EQ(keys.lblShortCutKey.size(), 16u);
    EXPECT_EQ(keys.lblShortCutKey[0]->text(), "'R' - Repeat Last Chord");
    EXPECT_EQ(keys.lblShortCutKey[5]->text(), "'Shift+F1' Toggle Sidebar");
    EXPECT_EQ(keys.lblShortCutKey[15]->text(), "'J' Normal Length");
    for (int i = 0; i < 16; ++i) {
        // Labels stand 24 pixels apart from (8, 8), all in colour 0.
        EXPECT_EQ(keys.lblShortCutKey[static_cast<size_t>(i)]->pos(), QPoint(8, 8 + 24 * i)) << i;
        EXPECT_EQ(sidebar::foreColor(keys.lblShortCutKey[static_cast<size_t>(i)]), 0u);
    }
}

TEST_F(LinkPanelsTest, CommonTasksStartTheirCommands) {
    CommonTasks tasks(new QWidget(&window), host);
    // Index 4 is left out, as it opens the home page through the shell instead of calling the
    // host; row 7 also gives Text2 the focus.
    const std::pair<int, QStringList> rows[] = {
        {0, {"new"}},
        {1, {"open"}},
        {2, {"save"}},
        {3, {"play"}},
        {5, {"print"}},
        {6, {"panel 1"}},
        {7, {"panel 5", "Text2 focus"}},
        {8, {"options"}},
    };
    for (const auto& [index, expected] : rows) {
        calls.clear();
        tasks.lblCommonTask_Click(index);
        EXPECT_EQ(calls, expected) << index;
    }
    tasks.lblCommonTask_Click(4);
    ASSERT_EQ(shell.opened.size(), 1u);
    EXPECT_EQ(shell.opened[0], QUrl(options::kHomePage));
    EXPECT_EQ(tasks.lblCommonTask[4]->text(), "Visit " + makerSiteName());
    EXPECT_EQ(tasks.lblCommonTask[5]->pos(), QPoint(28, 80));

    // Moving onto row 6 after row 3 gives row 6 the hover colour and returns row 3 to 0.
    tasks.lblCommonTask_MouseMove(3);
    tasks.lblCommonTask_MouseMove(6);
    EXPECT_EQ(sidebar::foreColor(tasks.lblCommonTask[3]), 0u);
    EXPECT_EQ(sidebar::foreColor(tasks.lblCommonTask[6]), sidebar::kHoverColour);
}

TEST_F(LinkPanelsTest, ContextMenuItemsHideTheMenuAndStartTheirCommands) {
    QWidget doc(&window);
    auto* menu = new QWidget(&doc);
    auto* shadow = new QWidget(&doc);
    menu->resize(201, 201);
    RightMenuItems items(menu, shadow, host);
    const QStringList expected[8] = {{"panel 5"}, {"panel 2"}, {"panel 1"},         {"panel 3"},
                                     {"panel 4"}, {"panel 6"}, {"file properties"}, {"tempo prompt"}};
    // Menu and shadow are shown before each click so that the hiding can be seen.
    for (int i = 0; i < 8; ++i) {
        menu->show();
        shadow->show();
        calls.clear();
        items.lblRightMenu_Click(i);
        EXPECT_TRUE(menu->isHidden()) << i;
        EXPECT_TRUE(shadow->isHidden()) << i;
        EXPECT_EQ(calls, expected[i]) << i;
        // Items are 161 by 17 at x 32, 24 pixels apart from y 8.
        EXPECT_EQ(items.lblRightMenu[static_cast<size_t>(i)]->geometry(), QRect(32, 8 + 24 * i, 161, 17));
    }
    EXPECT_EQ(items.lblRightMenu[7]->text(), "Add Tempo Change Here...");
}

// In the sidebar's panel (137 x 225) the site link wraps; the links below it move down, so no two
// links touch and each keeps its icon beside its first line.
TEST_F(LinkPanelsTest, AWrappedInternetLinkPushesTheOthersDown) {
    auto* panel = new QWidget(&window);
    panel->resize(137, 225);
    InternetTools tools(panel, view, host, platform::userDataFolder("My Websites"));
    // The links checked, top to bottom; index 4 is not among them.
    const int order[] = {0, 1, 2, 3, 5};
    const QLabel* site = tools.lblInternetOptions[2];
    // A wrapped label is taller than one line plus 4 pixels; this guards that the test still
    // covers wrapping.
    EXPECT_GT(site->height(), site->fontMetrics().height() + 4) << "the site link no longer wraps here";
    for (size_t i = 0; i + 1 < std::size(order); ++i) {
        const QRect above = tools.lblInternetOptions[size_t(order[i])]->geometry();
        const QRect below = tools.lblInternetOptions[size_t(order[i + 1])]->geometry();
        // below.top() must exceed above.bottom() + 1, so at least one blank row lies between two
        // links.
        EXPECT_GT(below.top(), above.bottom() + 1) << order[i] << " touches " << order[i + 1];
        const auto* icon = panel->findChild<QLabel*>(QString("imgInternetOptions(%1)").arg(order[i + 1]));
        ASSERT_NE(icon, nullptr);
        // Each icon stands one pixel above the top of its link.
        EXPECT_EQ(icon->y(), below.top() - 1);
    }
    // The last link still ends inside the 225-pixel panel.
    EXPECT_LE(tools.lblInternetOptions[5]->geometry().bottom(), panel->height() - 1);
}

TEST_F(LinkPanelsTest, GoToAWebsiteAsksWithoutSitesAndTogglesWithSites) {
    InternetTools tools(new QWidget(&window), view, host, platform::userDataFolder("My Websites"));
    // The two answers serve the two clicks in order: after No nothing is called, and Yes brings
    // toolbox 4.
    dialogs.answerMsgBox(platform::vbNo);
    dialogs.answerMsgBox(platform::vbYes);
    tools.lblInternetOptions_Click(0);
    tools.lblInternetOptions_Click(0);
    ASSERT_EQ(dialogs.shown().size(), 2u);
    EXPECT_EQ(dialogs.shown()[0].title, "Websites");
    EXPECT_EQ(calls, QStringList({"toolbox 4"}));

    // Once a site exists, the same link shows and hides the list without asking.
    writeSite("Tabs", "https://tabs.example.com/\r\nA site for tabs\r\n");
    dialogs.clear();
    tools.lblInternetOptions_Click(0);
    EXPECT_FALSE(tools.lstSites->isHidden());
    tools.lblInternetOptions_Click(0);
    EXPECT_TRUE(tools.lstSites->isHidden());
    EXPECT_TRUE(dialogs.shown().empty());

    calls.clear();
    tools.lblInternetOptions_Click(1);
    tools.lblInternetOptions_Click(5);
    // Link 1 also goes to toolbox 4 and link 5 to technical support; link 3 opens the update page.
    EXPECT_EQ(calls, QStringList({"toolbox 4", "tech support"}));
    tools.lblInternetOptions_Click(3);
    ASSERT_EQ(shell.opened.size(), 1u);
    EXPECT_EQ(shell.opened[0], QUrl(options::kUpdatePage));
}

TEST_F(LinkPanelsTest, ASavedSiteOpensOnlyAWebOrMailAddress) {
    struct Row {
        QByteArray firstLine;
        bool opened;
        bool refused;
    };
    // Only http, https and mailto addresses open; a file URL, a bare path and a script are refused
    // with a message; an empty first line opens nothing and says nothing.
    const Row rows[] = {
        {"https://tabs.example.com/", true, false},
        {"http://tabs.example.com/x?y=1", true, false},
        {"mailto:band@example.com", true, false},
        {"file:///etc/passwd", false, true},
        {"/usr/bin/xterm", false, true},
        {"javascript:alert(1)", false, true},
        {"", false, false},
    };
    InternetTools tools(new QWidget(&window), view, host, platform::userDataFolder("My Websites"));
    for (const Row& r : rows) {
        writeSite("Site", r.firstLine + "\r\ndescription\r\n");
        // refreshSites reads the rewritten file so the list shows the new site.
        tools.refreshSites();
        shell.opened.clear();
        dialogs.clear();
        if (r.refused)
            dialogs.answerMsgBox(platform::vbOK);
        tools.lstSites->show();
        tools.lstSites->setCurrentRow(0);
        tools.lstSites_Click();
        EXPECT_EQ(shell.opened.size(), r.opened ? 1u : 0u) << r.firstLine.constData();
        // No site starts a program, whatever its first line.
        EXPECT_TRUE(shell.started.empty());
        EXPECT_EQ(dialogs.shown().size(), r.refused ? 1u : 0u) << r.firstLine.constData();
        if (r.refused)
            EXPECT_EQ(dialogs.shown()[0].prompt, addressRefusedText(QString::fromLatin1(r.firstLine)));
        // The list is hidden after each click, whether the site opened or was refused.
        EXPECT_TRUE(tools.lstSites->isHidden());
    }
    // Any editor's line ends; a file far too large or not text at all is damaged and says so,
    // with nothing of it in the message and nothing opened.
    const struct {
        QByteArray bytes;
        bool opened;
    } more[] = {{"https://lf.example.com/\ndescription\n", true},
                {"https://cr.example.com/\rdescription\r", true},
                {QByteArray(1 << 20, 'a'), false},
                {QByteArray("\x7f" "ELF\x02\x01", 6), false}};
    for (const auto& r : more) {
        writeSite("Site", r.bytes);
        tools.refreshSites();
        shell.opened.clear();
        dialogs.clear();
        // Each damaged file needs one OK answer for its message.
        if (!r.opened)
            dialogs.answerMsgBox(platform::vbOK);
        tools.lstSites->show();
        tools.lstSites->setCurrentRow(0);
        tools.lstSites_Click();
        ASSERT_EQ(shell.opened.size(), r.opened ? 1u : 0u);
        if (r.opened) {
            EXPECT_EQ(shell.opened[0].host(), QString::fromLatin1(r.bytes.mid(8, 14)));
        } else {
            ASSERT_EQ(dialogs.shown().size(), 1u);
            EXPECT_EQ(dialogs.shown()[0].prompt, "The website 'Site' is corrupt and cannot be opened.");
        }
    }
    // A site file deleted meanwhile opens nothing and still hides the list.
    QFile::remove(QDir(tools.sitesFolder()).filePath("Site"));
    shell.opened.clear();
    tools.lstSites->show();
    tools.lstSites_Click();
    EXPECT_TRUE(shell.opened.empty());
    EXPECT_TRUE(tools.lstSites->isHidden());
}

}  // namespace
