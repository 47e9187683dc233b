/*
 * Checks the main window's wiring to its dialogs: what start-up loads and shows, what words and
 * addresses typed into the web address box do, and how Help, Contents opens. The fixture builds
 * frmMain with a show callback that logs each dialog it is asked to show by object name and closes
 * frmOptions at once, so that showing returns. MIDI goes to the recording provider and settings go
 * to a temporary folder.
 */
#include "document/FileManipulation.h"
#include "mainwindow/dialogs/frmHelp.h"
#include "mainwindow/dialogs/frmOptions.h"
#include "mainwindow/frmMain.h"
#include "mainwindow/frmMisc.h"
#include "mainwindow/options/Options.h"
#include "platform/dialogs/RecordingDialogs.h"
#include "platform/midi/MidiOut.h"
#include "platform/midi/recording/RecordingMidi.h"
#include "platform/settings/Settings.h"
#include "platform/shell/RecordingShell.h"

#include <QCoreApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <memory>

namespace {

class DialogsInMainWindow : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        platform::setSettingsFolder(dir.path());
        platform::midi::setProvider(&platform::midi::RecordingMidi::instance());
        platform::midi::RecordingMidi::instance().reset();
        options::ClearOptions();
        win = std::make_unique<frmMain>([this](QDialog& d) {
            shown << d.objectName();
            if (d.objectName() == "frmOptions")
                d.close();
            return 0;
        });
        win->resize(1000, 800);
    }
    // The options and help dialogs are unloaded before the main window is destroyed, and frmMisc
    // after it; the flush then deletes whatever was deferred.
    void TearDown() override {
        frmOptions::Unload();
        frmHelp::Unload();
        win.reset();
        frmMisc::Unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        platform::midi::setProvider(nullptr);
        platform::setSettingsFolder({});
    }

    QTemporaryDir dir;
    platform::RecordingDialogs boxes;
    platform::RecordingShell shell;
    std::unique_ptr<frmMain> win;
    QStringList shown;
};

TEST_F(DialogsInMainWindow, StartUpLoadsTheOptionsDialogHiddenAndShowsTheSplash) {
    win->Form_Load("");
    ASSERT_TRUE(frmOptions::isLoaded());
    frmOptions& f = frmOptions::instance(*win);
    EXPECT_FALSE(f.isVisible());
    // Only a lower bound is checked, as this fixture does not set the provider's port list.
    EXPECT_GE(f.lstDevices->count(), 1);
    EXPECT_EQ(f.selectedDevice(), -1);
    // The splash is shown first, then the file properties dialog.
    EXPECT_EQ(shown.value(0), "frmSplash");
    EXPECT_EQ(shown.value(1), "frmFileProperties");
}

TEST_F(DialogsInMainWindow, AddressBoxRunsItsWordsAndOpensAddresses) {
    QLineEdit* box = win->txtWebAddress;
    ASSERT_TRUE(box->isEnabled());
    box->setText("shortcut.OPTIONS");
    // Return and Shift+Enter both run the word, and the box keeps its text afterwards.
    QTest::keyClick(box, Qt::Key_Return);
    QTest::keyClick(box, Qt::Key_Enter, Qt::ShiftModifier);
    EXPECT_EQ(shown, QStringList({"frmOptions", "frmOptions"}));
    EXPECT_EQ(box->text(), "shortcut.OPTIONS");

    shown.clear();
    boxes.answerMsgBox(platform::vbCancel); // the save prompt of File, Open
    box->setText("File.Open");
    win->imgGotoSite_Click();
    // Cancelling the save prompt stops File, Open before any file dialog appears.
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_TRUE(boxes.shown(platform::RecordingDialogs::Kind::Open).empty());

    // Text that is not a known word is opened through the shell as an address.
    box->setText("https://example.org/tabs");
    QTest::keyClick(box, Qt::Key_Return);
    ASSERT_EQ(shell.opened.size(), 1u);
    EXPECT_EQ(shell.opened[0].toString(), "https://example.org/tabs");
    // The drum kit and the piano are not there yet: nothing happens.
    for (const char* word : {"HIDDEN.TOMTOMS", "HIDDEN.ORGAN", "SHORTCUT.TOOLS"}) {
        box->setText(word);
        win->imgGotoSite_Click();
    }
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_EQ(shell.opened.size(), 1u);

    // A long address with a blank before it stays whole in the box and is refused, not cut and opened.
    const QString longAddress = " https://example.org/" + QString(40000 - 20, 'a');
    box->setText(longAddress);
    EXPECT_EQ(box->text(), longAddress);
    boxes.clear();
    boxes.answerMsgBox(platform::vbOK);
    // Return opens nothing, and a single message calls the address too long.
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_EQ(shell.opened.size(), 1u);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_TRUE(boxes.shown()[0].prompt.contains("too long")) << boxes.shown()[0].prompt.toStdString();
}

TEST_F(DialogsInMainWindow, HelpContentsShowsTheWelcomePageModeless) {
    // Help opens modeless: it is visible at once, parented to the main window, and never passes
    // through the show callback.
    win->mnuHelpContents_Click();
    ASSERT_TRUE(frmHelp::isLoaded());
    frmHelp& h = frmHelp::instance();
    EXPECT_TRUE(h.isVisible());
    EXPECT_EQ(h.visiblePage(), 3);
    EXPECT_EQ(h.parentWidget(), win.get());
    EXPECT_TRUE(shown.isEmpty());
    // A button release on the label is what opens the mail; the subject travels as a query item of
    // the mailto address.
    QMouseEvent click(QEvent::MouseButtonRelease, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(h.lblHelp.at(frmHelp::kNeedMoreHelp), &click);
    ASSERT_EQ(shell.opened.size(), 1u);
    EXPECT_EQ(shell.opened[0].scheme(), "mailto");
    EXPECT_EQ(shell.opened[0].path(), options::kSupportMail);
    EXPECT_EQ(QUrlQuery(shell.opened[0]).queryItemValue("Subject", QUrl::FullyDecoded), "Technical Enquiry");
}

} // namespace
