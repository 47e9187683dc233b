/*
 * Drives the setup wizard window, frmMain, page by page through its buttons and the keyboard, with
 * message and input boxes and program starts going to SetupFixture's recording doubles so each
 * answer is queued beforehand and each box shown can be checked afterwards. WizardTest builds a
 * fresh form for each test and counts, through the end handler, how often setup ends. expectOnPage
 * checks that a page is current in four ways at once: the form's page index, a single visible
 * panel, a single bold step label, and the Image2 marker level with that label. The last test runs
 * the installer's start from the gradient backdrop in a child process.
 */
#include "SetupFixture.h"

#include "setup/FolderList.h"
#include "setup/ShapeBox.h"
#include "setup/frmGradient.h"
#include "setup/frmMain.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <memory>
#include <sys/stat.h>
#include <unistd.h>

using namespace setup;
using platform::RecordingDialogs;

namespace {

class WizardTest : public setup_test::SetupFixture {
protected:
    void SetUp() override {
        SetupFixture::SetUp();
        // The form is built after the fixture's SetUp, so it picks up the fixture's desktop; the
        // first test relies on this when it expects both Dir2 and InstallFolder to be that
        // desktop.
        w = std::make_unique<frmMain>();
        w->setEndHandler([this] { ++ends; });
    }
    void TearDown() override {
        // The form goes before the fixture's TearDown, so it is destroyed while the fixture's
        // environment and dialog doubles still exist.
        w.reset();
        SetupFixture::TearDown();
    }
    // Returns the index of every bold step label, so expectOnPage can require exactly one bold
    // label, the current page's, and none left over from a page already passed.
    std::vector<int> boldSteps() const {
        std::vector<int> out;
        for (int i = 0; i < frmMain::kPages; ++i)
            if (w->lblInstall[i]->font().bold())
                out.push_back(i);
        return out;
    }
    // Counts the page panels that are not hidden; a correct move between pages hides the old
    // panel, so this should be 1.
    int visiblePages() const {
        int n = 0;
        for (QWidget* p : w->picInstall)
            n += !p->isHidden();
        return n;
    }
    void expectOnPage(int page) const {
        EXPECT_EQ(w->currentPage(), page);
        EXPECT_EQ(visiblePages(), 1);
        EXPECT_EQ(boldSteps(), std::vector<int>{page});
        // The Image2 marker must sit at the same height as the current step's label.
        EXPECT_EQ(w->Image2->y(), w->lblInstall[page]->y());
    }

    std::unique_ptr<frmMain> w;
    int ends = 0;
};

}  // namespace

TEST_F(WizardTest, StartsOnTheWelcomePageAtTheDesktop) {
    expectOnPage(0);
    EXPECT_EQ(w->windowTitle(), "Plectrona 3.5 Installation");
    EXPECT_EQ(w->Dir2->path(), desktop);
    EXPECT_EQ(InstallFolder, desktop);
    EXPECT_FALSE(w->cmdPrev[0]->isEnabled());
    // The install page has no Quit button shown, and the last page has none at all; its Previous
    // reads Yes and its Next reads No.
    EXPECT_TRUE(w->cmdQuit[3]->isHidden());
    EXPECT_EQ(w->cmdPrev[4]->text(), "Yes");
    EXPECT_EQ(w->cmdNext[4]->text(), "No");
    EXPECT_EQ(w->findChild<QPushButton*>("cmdQuit(4)"), nullptr);
    // At start the first three options are ticked and the fourth is not.
    const bool ticks[4] = {true, true, true, false};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(w->chkOption[i]->isChecked(), ticks[i]) << i;
    EXPECT_TRUE(w->Text1->isReadOnly());
}

// Return, Return goes on through setup, never into the question that cancels it.
TEST_F(WizardTest, OpensWithTheKeyboardOnNext) {
    // Focus only lands on a widget once the window is shown and active, so the test waits for
    // activation before reading focus.
    w->show();
    QApplication::setActiveWindow(w.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    EXPECT_TRUE(w->cmdNext[0]->hasFocus());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(w->currentPage(), 1);
}

// Each page opens with the keyboard on its way forward, by Next or Previous. Return, Tab, Return
// never reaches the question that cancels setup: Tab from Next reaches the page's content first,
// and Return there goes on as Next does.
TEST_F(WizardTest, EveryPageOpensWithTheKeyboardOnNext) {
    w->show();
    QApplication::setActiveWindow(w.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    // From page 0 the rows go 1, 2, back to 1 and 0, then 1, and finally Tab then Return reaches
    // 2. "Previous" clicks the button rather than pressing keys.
    const struct {
        const char* keys;  // what the user does on the page shown
        int page;          // the page then
    } steps[] = {
        {"Return", 1}, {"Return", 2}, {"Previous", 1}, {"Previous", 0}, {"Return", 1}, {"Tab Return", 2},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.keys);
        const int from = w->currentPage();
        if (QString(s.keys) == "Previous") {
            w->cmdPrev[from]->click();
        } else {
            if (QString(s.keys).startsWith("Tab")) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                EXPECT_EQ(QApplication::focusWidget(), w->Text1);
            }
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        }
        expectOnPage(s.page);
        EXPECT_EQ(QApplication::focusWidget(), w->cmdNext[s.page]);
    }
    // None of these moves showed a box or ended setup.
    EXPECT_TRUE(dialogs.shown().empty());
    EXPECT_EQ(ends, 0);

    // The options page's Next disabled by a drive that is not ready: the drive list has the keyboard.
    w->cmdPrev[2]->click();
    w->cmdNext[2]->setEnabled(false);
    // Reaching page 2 while its Next is disabled puts focus on the drive list instead.
    w->cmdNext[1]->click();
    EXPECT_EQ(QApplication::focusWidget(), w->Drive2);
}

TEST_F(WizardTest, NextAndPreviousMoveOnePageAndTheStepListFollows) {
    struct Row {
        // The fifth row traces page 0 to 1 to 2, back to 1 and 0, then forward to 1.
        std::vector<std::pair<char, int>> clicks;  // 'n' Next, 'p' Previous, with the page index
        int page;
    } rows[] = {
        {{{'n', 0}}, 1},
        {{{'n', 0}, {'n', 1}}, 2},
        {{{'n', 0}, {'n', 1}, {'p', 2}}, 1},
        {{{'n', 0}, {'p', 1}}, 0},
        {{{'n', 0}, {'n', 1}, {'p', 2}, {'p', 1}, {'n', 0}}, 1},
    };
    for (const Row& r : rows) {
        // A new form for each row, so every row starts on page 0. The end handler is not set here
        // because this test never counts ends.
        w = std::make_unique<frmMain>();
        for (auto [kind, i] : r.clicks)
            (kind == 'n' ? w->cmdNext : w->cmdPrev)[i]->click();
        expectOnPage(r.page);
    }
    EXPECT_TRUE(dialogs.shown().empty());
}

TEST_F(WizardTest, EveryWayOutButNoAsksFirst) {
    struct Row {
        int page;
        bool closeBox;  // else the Quit button
        int answer;
    } rows[] = {
        {0, false, platform::vbNo}, {0, false, platform::vbYes}, {2, false, platform::vbYes},
        {1, true, platform::vbNo},  {4, true, platform::vbNo},   {4, true, platform::vbYes},
    };
    for (const Row& r : rows) {
        w = std::make_unique<frmMain>();
        ends = 0;
        w->setEndHandler([this] { ++ends; });
        w->show();
        // Hiding every panel and showing one makes that page current without going through Next.
        w->HideAllPages();
        w->picInstall[r.page]->setVisible(true);
        dialogs.clear();
        // The queued answer is what the recorded confirmation box returns when the close or Quit
        // asks.
        dialogs.answerMsgBox(r.answer);
        if (r.closeBox)
            w->close();
        else
            w->cmdQuit[r.page]->click();
        ASSERT_EQ(dialogs.shown().size(), 1u);
        const auto& box = dialogs.shown()[0];
        EXPECT_EQ(box.prompt, "Are you sure you want to cancel setup?");
        EXPECT_EQ(box.title, "Confirmation Required");
        EXPECT_EQ(box.buttons(), platform::vbYesNo);
        EXPECT_EQ(box.icon(), platform::vbQuestion);
        const bool yes = r.answer == platform::vbYes;
        EXPECT_EQ(ends, yes ? 1 : 0) << r.page;
        // Only the close box with Yes hides the window. For example, row {4, close box, Yes} ends
        // once and is hidden, while row {0, Quit, Yes} ends once but stays visible.
        EXPECT_EQ(w->isVisible(), !yes || !r.closeBox) << r.page;
        EXPECT_EQ(w->currentPage(), r.page);
    }
}

TEST_F(WizardTest, LastPageYesStartsTheInstalledProgramAndNoJustEnds) {
    InstallFolder = tmp() + "/x/Plectrona 3.5";
    // On the last page Next is "No": it ends setup and starts nothing.
    w->cmdNext[4]->click();
    EXPECT_EQ(ends, 1);
    EXPECT_TRUE(shell.started.empty());
    EXPECT_TRUE(dialogs.shown().empty());

    w = std::make_unique<frmMain>();
    ends = 0;
    w->setEndHandler([this] { ++ends; });
    InstallFolder = tmp() + "/x/Plectrona 3.5";
    // With the shell double reporting a failed start, Yes still ends setup once, with no error
    // box.
    shell.result = false;  // a failed start is not reported
    w->cmdPrev[4]->click();
    EXPECT_EQ(ends, 1);
    ASSERT_EQ(shell.started.size(), 1u);
    // The program started is InstallFolder + "/kz350", given no arguments.
    EXPECT_EQ(shell.started[0].program, tmp() + "/x/Plectrona 3.5/kz350");
    EXPECT_TRUE(shell.started[0].args.isEmpty());
    EXPECT_TRUE(dialogs.shown().empty());
}

TEST_F(WizardTest, RegisterDependenciesAsksForTheSystemFolderOnlyWhenTicked) {
    QCheckBox* box = w->chkOption[3];
    // Cancelled: unticked again.
    dialogs.cancelInput();
    // The queued cancel makes the ask return nothing, so the box unticks itself and SystemFolder
    // stays empty.
    box->click();
    EXPECT_FALSE(box->isChecked());
    EXPECT_EQ(SystemFolder, "");
    // Typed: stays ticked.
    dialogs.answerInput(home + "/sys");
    box->click();
    EXPECT_TRUE(box->isChecked());
    EXPECT_EQ(SystemFolder, home + "/sys");
    // Unticked by hand: the folder is kept, nothing asked.
    box->click();
    EXPECT_FALSE(box->isChecked());
    EXPECT_EQ(SystemFolder, home + "/sys");
    // Ticked again: asked again with an empty default; an empty answer unticks.
    dialogs.answerInput("");
    box->click();
    EXPECT_FALSE(box->isChecked());
    EXPECT_EQ(SystemFolder, "");
    // The other boxes never ask.
    for (int i = 0; i < 3; ++i)
        w->chkOption[i]->click();

    // Three asks in all: the cancel, the typed path and the empty answer. Unticking by hand and
    // the other three boxes add none, which the total of 3 shown confirms.
    const auto asked = dialogs.shown(RecordingDialogs::Kind::InputBox);
    ASSERT_EQ(asked.size(), 3u);
    for (const auto& a : asked) {
        EXPECT_EQ(a.prompt,
                  "Please type the path of your Windows System Folder, usually C:\\Windows\\System or "
                  "C:\\Windows\\System32 :");
        EXPECT_EQ(a.title, "Plectrona 3.5 Setup");
        EXPECT_EQ(a.def, "");
    }
    EXPECT_EQ(dialogs.shown().size(), 3u);
}

TEST_F(WizardTest, ADriveThatIsNotReadyDisablesNextUntilAReadyOneIsChosen) {
    const QString before = w->Dir2->path();
    // Each drive entry carries a folder path as item data. "gone" names a folder that does not
    // exist, so choosing it counts as a device that is not ready.
    w->Drive2->addItem("gone", tmp() + "/no medium");
    w->Drive2->addItem("here", tmp());
    dialogs.answerMsgBox(platform::vbOK);
    // count() - 2 is the "gone" entry just added.
    w->Drive2->setCurrentIndex(w->Drive2->count() - 2);
    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_EQ(dialogs.shown()[0].prompt, "The device is not ready.");
    EXPECT_EQ(dialogs.shown()[0].title, "Plectrona 3.5 Setup");
    EXPECT_EQ(dialogs.shown()[0].icon(), platform::vbCritical);
    EXPECT_FALSE(w->cmdNext[2]->isEnabled());
    // A failed drive choice leaves the folder view where it was.
    EXPECT_EQ(w->Dir2->path(), before);

    w->Drive2->setCurrentIndex(w->Drive2->count() - 1);
    EXPECT_TRUE(w->cmdNext[2]->isEnabled());
    EXPECT_EQ(w->Dir2->path(), tmp());
    // Choosing the ready drive brings no second box.
    EXPECT_EQ(dialogs.shown().size(), 1u);
}

TEST_F(WizardTest, ProgressFillsItsShareOfTheFrame) {
    const int frame = w->Shape2->width();
    struct Row {
        short step;
        int width;
    } rows[] = {{85, frame}, {0, 0}, {1, qRound(frame / 85.0)}, {38, qRound(frame * 38 / 85.0)}};
    for (const Row& r : rows) {
        w->SetProgress(r.step, "Getting Ready");
        EXPECT_EQ(w->Shape3->width(), r.width) << r.step;
        EXPECT_EQ(w->Shape3->x(), w->Shape2->x());
    }
    // The status caption is the text passed in with "..." added.
    EXPECT_EQ(w->lblStatus->text(), "Getting Ready...");
}

TEST_F(WizardTest, NextWithNoFolderChosenStaysOnTheOptionsPage) {
    w->cmdNext[0]->click();
    w->cmdNext[1]->click();
    w->Dir2->setPath(QString());
    dialogs.answerMsgBox(platform::vbOK);
    // With no folder chosen, Next shows the error box and stays on page 2.
    w->cmdNext[2]->click();
    expectOnPage(2);
    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_EQ(dialogs.shown()[0].prompt, "Please specify a directory to install to.");
    EXPECT_EQ(dialogs.shown()[0].title, "Error");
    EXPECT_EQ(dialogs.shown()[0].icon(), platform::vbExclamation);
    // InstallFolder keeps its earlier value, and nothing was written to the desktop.
    EXPECT_EQ(InstallFolder, desktop);
    EXPECT_EQ(QDir(desktop).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

// The installer as it starts, with the user's user-dirs.dirs a pipe nobody writes to: its window
// comes. In a child process that an alarm ends should the start hang.
TEST_F(WizardTest, TheInstallerStartsWhenTheUsersXdgSettingsAreAPipe) {
    // The "threadsafe" death test style runs the child by re-executing the test binary, not by a
    // bare fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    qunsetenv("XDG_DESKTOP_DIR");
    QDir().mkpath(home + "/.config");
    // Any earlier settings file is removed and replaced by a FIFO. Opening a FIFO for reading
    // blocks until a writer opens it, and here nothing ever does.
    const QByteArray settings = QFile::encodeName(home + "/.config/user-dirs.dirs");
    ::unlink(settings.constData());
    ASSERT_EQ(::mkfifo(settings.constData(), 0644), 0);
    // The form SetUp made is destroyed, so the only modal window left to find is the one the
    // backdrop opens.
    w.reset();
    EXPECT_EXIT(
        {
            ::alarm(60);
            setup::frmGradient backdrop;
            QTimer::singleShot(0, [] {
                // The zero-delay timer runs only once an event loop is turning inside Form_Load.
                // Exit 0 means the wizard is up and showing its title, and 3 means it is not. Exit
                // 4 means Form_Load returned without the timer firing, and the alarm ends a child
                // that hangs.
                QWidget* wizard = QApplication::activeModalWidget();
                std::_Exit(wizard && wizard->isVisible() &&
                                   wizard->windowTitle() == "Plectrona 3.5 Installation"
                               ? 0
                               : 3);
            });
            backdrop.Form_Load();
            std::_Exit(4);
        },
        ::testing::ExitedWithCode(0), "");
}
