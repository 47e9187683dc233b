/*
 * Tests the help window, a single loaded instance showing one of 23 pages at a time, with a topic
 * list on page 4 that opens pages, link labels that light up under the mouse, and a help icon that
 * leads back to the list. Tests reach the window through frmHelp::instance(), move the mouse and
 * click through synthetic mouse events, and read state back from the page widgets and label
 * colours. Closing the window unloads it, and the next instance() call builds a new one, which is
 * why TearDown unloads and flushes deferred deletions after each test.
 */
#include "mainwindow/dialogs/HelpPages.h"
#include "mainwindow/dialogs/frmHelp.h"
#include "mainwindow/options/Options.h"
#include "platform/shell/RecordingShell.h"

#include <QCoreApplication>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace {

class Help : public ::testing::Test {
protected:
    void TearDown() override {
        // Unload schedules deletion; flushing DeferredDelete events runs it now so the next test
        // gets a new window.
        frmHelp::Unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    static QStringList shownPages(const frmHelp& h) {
        // Gives the indices of visible pages, so showing one page must hide every other.
        QStringList out;
        for (size_t i = 0; i < h.picHelp.size(); ++i)
            if (!h.picHelp[i]->isHidden())
                out << QString::number(i);
        return out;
    }
    static QString titleOf(const frmHelp& h, int page) {
        // The first QLabel child of a page is taken to be its title.
        return h.picHelp.at(static_cast<size_t>(page))->findChildren<QLabel*>().value(0)->text();
    }
    static void move(QWidget* w) {
        // The event is sent at widget position (2, 2), which is inside any widget under test.
        QMouseEvent e(QEvent::MouseMove, QPointF(2, 2), w->mapToGlobal(QPointF(2, 2)), Qt::NoButton,
                      Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(w, &e);
    }
    static void click(QWidget* w) {
        // A left button release is sent on its own, without a press, so the handler must act on
        // release.
        QMouseEvent e(QEvent::MouseButtonRelease, QPointF(2, 2), w->mapToGlobal(QPointF(2, 2)),
                      Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(w, &e);
    }
};

TEST_F(Help, ShowHelpShowsExactlyThatPage) {
    const char* titles[] = {"How to use the Website Manager",
                            "How to use the Drum Machine",
                            "How to use the Metronome",
                            "Plectrona Help",
                            "Plectrona Help",
                            "How to use the Scale Manager",
                            "How to use the Guitar Lessons Tool",
                            "How to use the Band Correspondence Tool",
                            "How to use the Gig Manager",
                            "How to use the Chord Type Manager",
                            "Time Signatures",
                            "The Guitar Toolbox",
                            "Formatting Your Music with the Music Formatter",
                            "Plectrona's Music Notation Display",
                            "Adding Chords to your Tab Files",
                            "Note Techniques",
                            "Editing Tab Files",
                            "How to use the Tuning Manager",
                            "Chord Techniques",
                            "Managing Tablature Files",
                            "MIDI Playback",
                            "How to change the Tempo Mid-Song",
                            "Coming Next in Plectrona..."};
    frmHelp& h = frmHelp::instance();
    // A freshly loaded window shows no page at all.
    EXPECT_TRUE(shownPages(h).isEmpty());
    EXPECT_EQ(h.windowTitle(), "Plectrona Help");
    for (int16_t page = 0; page < 23; ++page) {
        h.ShowHelp(page);
        EXPECT_EQ(shownPages(h), QStringList({QString::number(page)}));
        EXPECT_EQ(titleOf(h, page), titles[page]);
        // The title must also be bold, not just match the text.
        EXPECT_TRUE(titleOf(h, page) == titles[page] &&
                    h.picHelp[page]->findChildren<QLabel*>()[0]->font().bold());
    }
    // Page 23 is one past the last page and throws out_of_range.
    EXPECT_THROW(h.ShowHelp(23), std::out_of_range);
}

TEST_F(Help, EveryTopicShowsItsPageAndTheIconLeadsBackToTheList) {
    // The page each topic row opens, by row; the list's own page 4 is not among them.
    const int pages[] = {3, 19, 16, 12, 15, 18, 14, 0, 2, 1, 17, 7, 6, 9, 5, 8, 10, 11, 13, 20, 21, 22};
    frmHelp& h = frmHelp::instance();
    ASSERT_EQ(h.lstHelp->count(), 22);
    EXPECT_EQ(h.lstHelp->item(0)->text(), "Welcome to Plectrona Help");
    EXPECT_EQ(h.lstHelp->item(21)->text(), "Coming Next...");
    EXPECT_EQ(h.lstHelp->parentWidget(), h.picHelp[4]);
    for (int row = 0; row < 22; ++row) {
        // The list lives on page 4, so that page is shown again before each row is chosen.
        h.ShowHelp(4);
        h.lstHelp->setCurrentRow(row);
        EXPECT_EQ(shownPages(h), QStringList({QString::number(pages[row])})) << row;
    }
    // Back to the list: hover the icon, then click the hover picture that now lies over it.
    EXPECT_TRUE(h.imgHelpIcon2->isHidden());
    move(h.imgHelpIcon);
    EXPECT_FALSE(h.imgHelpIcon2->isHidden());
    click(h.imgHelpIcon2);
    EXPECT_EQ(shownPages(h), QStringList({"4"}));
    // The topic keeps its selection while the window stays loaded.
    EXPECT_EQ(h.lstHelp->currentRow(), 21);
}

TEST_F(Help, LinksLightUpOneAtATimeAndTheBackgroundResetsThem) {
    frmHelp& h = frmHelp::instance();
    QLabel* more = h.lblHelp.at(frmHelp::kNeedMoreHelp);
    QLabel* tool = h.lblHelp.at(frmHelp::kNeedATool);
    EXPECT_EQ(more->text(), "Need more help? Click Here to Mail Tech Support.");
    EXPECT_EQ(tool->text(), "I need a tool, but cannot find it.");
    // The first link belongs to the window itself, while the second belongs to page 11 and needs
    // that page shown.
    EXPECT_EQ(more->parentWidget(), &h);  // visible with every page
    EXPECT_EQ(tool->parentWidget(), h.picHelp[11]);
    h.ShowHelp(11);

    struct Step {
        const char* what;
        QWidget* over;
        uint32_t more;
        uint32_t tool;
    };
    // Each step moves the mouse over one widget, then both link colours are checked: only one link
    // is orange at a time, a plain label leaves them as they are, and the page or window
    // background turns both blue.
    const Step steps[] = {
        {"onto link 5", more, frmHelp::kLinkOrange, frmHelp::kLinkBlue},
        {"onto link 63", tool, frmHelp::kLinkBlue, frmHelp::kLinkOrange},
        {"back onto 5", more, frmHelp::kLinkOrange, frmHelp::kLinkBlue},
        {"a plain label changes nothing", h.lblHelp.at(0), frmHelp::kLinkOrange, frmHelp::kLinkBlue},
        {"the page", h.picHelp[11], frmHelp::kLinkBlue, frmHelp::kLinkBlue},
        {"onto 63", tool, frmHelp::kLinkBlue, frmHelp::kLinkOrange},
        {"the window", &h, frmHelp::kLinkBlue, frmHelp::kLinkBlue},
    };
    for (const auto& s : steps) {
        move(s.over);
        EXPECT_EQ(frmHelp::labelColor(more), s.more) << s.what;
        EXPECT_EQ(frmHelp::labelColor(tool), s.tool) << s.what;
    }
    // Leaving the icon for the page background hides the hover picture again.
    move(h.imgHelpIcon);
    move(h.picHelp[11]);
    EXPECT_TRUE(h.imgHelpIcon2->isHidden());
}

TEST_F(Help, LinksMailTechSupport) {
    platform::RecordingShell shell;
    int contacted = 0;
    frmHelp& h = frmHelp::instance();
    // The tech support link does not open a mail itself; it emits this signal for the main window
    // to act on.
    QObject::connect(&h, &frmHelp::contactTechSupportRequested, [&contacted] { ++contacted; });
    click(h.lblHelp.at(frmHelp::kNeedATool));
    ASSERT_EQ(shell.opened.size(), 1u);
    // The tool link opens a mailto address with a fixed subject through the shell.
    const QUrl& url = shell.opened[0];
    EXPECT_EQ(url.scheme(), "mailto");
    EXPECT_EQ(url.path(), options::kSupportMail);
    EXPECT_EQ(QUrlQuery(url).queryItemValue("subject", QUrl::FullyDecoded), "I have an idea for a tool...");
    click(h.lblHelp.at(frmHelp::kNeedMoreHelp));
    EXPECT_EQ(contacted, 1);
    click(h.lblHelp.at(0));  // any other label does nothing
    EXPECT_EQ(shell.opened.size(), 1u);
    EXPECT_EQ(contacted, 1);
}

TEST_F(Help, ClosingUnloadsAndTheNextShowHelpLoadsAFreshWindow) {
    frmHelp& h = frmHelp::instance();
    h.ShowHelp(4);
    h.lstHelp->setCurrentRow(5);
    h.show();
    // Closing unloads the window at once, though its deletion waits for the deferred-delete flush
    // below.
    h.close();
    EXPECT_FALSE(frmHelp::isLoaded());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    frmHelp& again = frmHelp::instance();
    EXPECT_TRUE(shownPages(again).isEmpty());
    // The new window has no row chosen, no page shown and every link back to blue.
    EXPECT_EQ(again.lstHelp->currentRow(), -1);
    EXPECT_EQ(frmHelp::labelColor(again.lblHelp.at(frmHelp::kNeedMoreHelp)), frmHelp::kLinkBlue);
}

}  // namespace
