/*
 * Drives frmMain through its pages as a user would and checks what ends up in the chosen folder,
 * on the desktop, in the data folder, in the shell and in the dialogs. InstallTest fills the
 * payload with every lesson, sample song and drum beat, the icon, an executable program and each
 * component. run() opens a fresh form, picks the folder, clicks through the first two pages, sets
 * the four options, clicks Install and collects each progress step number. Answers for message and
 * input boxes must be queued before run(), because the form asks during the install. The last test
 * checks copyFile and makeFolder against a WriteGuard on their own.
 */
#include "FileSizeLimit.h"
#include "SetupFixture.h"

#include "setup/FolderList.h"
#include "setup/InstallFiles.h"
#include "setup/ShapeBox.h"
#include "setup/frmMain.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <memory>

using namespace setup;
using setup_test::readAll;
using setup_test::writeFile;

namespace {

// Inclusive at both ends: range(7, 21, 2) gives 7, 9, and so on up to 21, eight values.
std::vector<int> range(int from, int to, int by = 1) {
    std::vector<int> out;
    for (int i = from; i <= to; i += by)
        out.push_back(i);
    return out;
}

// Joins the parts in order to build an expected list of steps.
std::vector<int> join(std::initializer_list<std::vector<int>> parts) {
    std::vector<int> out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Counts plain files only, so subfolders do not add to the total.
int fileCount(const QString& folder) { return int(QDir(folder).entryList(QDir::Files).size()); }

class InstallTest : public setup_test::SetupFixture {
protected:
    void SetUp() override {
        SetupFixture::SetUp();
        chosen = home + "/Music";
        QDir().mkpath(chosen);
        const QString include = payload + "/include";
        // Each file's content is its own name, so an installed copy can be traced back to its
        // source.
        for (const QString& f : lessonFiles() + sampleSongFiles() + drumBeatFiles())
            writeFile(include + '/' + f, f.toUtf8());
        writeFile(include + "/plectrona.svg", "<svg/>");
        writeFile(payload + "/kz350", "program 1");
        // The owner execute bit is set so the test can check that the installed program keeps it.
        QFile::setPermissions(payload + "/kz350", QFile::permissions(payload + "/kz350") | QFile::ExeOwner);
        for (const Component& c : componentFiles())
            writeFile(payload + '/' + c.readAs, QByteArray("new ") + c.readAs);
    }
    void TearDown() override {
        // The form goes before the fixture restores the environment.
        w.reset();
        SetupFixture::TearDown();
    }
    // Options 0..3 as ticks; "Register Dependencies" through its prompt.
    void run(std::array<bool, 4> options = {true, true, true, false}, const QString& system = {}) {
        // A new form for each run, so nothing carries over from an earlier run in the same test.
        w = std::make_unique<frmMain>();
        w->setEndHandler([this] { ++ends; });
        steps.clear();
        w->setProgressObserver([this](int step, const QString&) { steps.push_back(step); });
        // The folder is set before clicking on, so the install goes under chosen.
        w->Dir2->setPath(chosen);
        w->cmdNext[0]->click();
        w->cmdNext[1]->click();
        for (int i = 0; i < 3; ++i)
            w->chkOption[i]->setChecked(options[i]);
        // Ticking option 3 asks for the system folder through an input box. The OK for the backup
        // notice is queued afterwards, because that notice comes during the install.
        if (options[3]) {
            dialogs.answerInput(system);
            w->chkOption[3]->click();
            dialogs.answerMsgBox(platform::vbOK);  // the backup notice
        }
        // The third Next starts the install.
        w->cmdNext[2]->click();
    }
    QString installed() const { return chosen + "/Plectrona 3.5"; }

    QString chosen;
    std::unique_ptr<frmMain> w;
    std::vector<int> steps;
    int ends = 0;
};

}  // namespace

TEST_F(InstallTest, TheOptionsDecideWhatIsMadeAndTheLastStep) {
    struct Row {
        std::array<bool, 4> options;
        int last;
        bool samples, shortcuts, association;
    } rows[] = {
        {{true, true, true, false}, 85, true, true, true},
        {{false, false, false, false}, 38, false, false, false},
        {{true, false, true, false}, 80, true, false, true},
        {{true, false, false, false}, 79, true, false, false},
        {{false, true, true, false}, 85, false, true, true},
    };
    for (const Row& r : rows) {
        QDir(installed()).removeRecursively();
        QDir(dataHome).removeRecursively();
        QFile::remove(desktop + "/Plectrona 3.5.desktop");
        shell.started.clear();
        run(r.options);
        SCOPED_TRACE(r.last);
        ASSERT_FALSE(steps.empty());
        // The last step is 85 with shortcuts, 80 with the association alone, 79 with samples
        // alone, and 38 with none of them.
        EXPECT_EQ(steps.back(), r.last);
        EXPECT_EQ(w->currentPage(), 4);
        EXPECT_TRUE(w->lblInstall[4]->font().bold());
        EXPECT_TRUE(w->cmdPrev[3]->isHidden());
        EXPECT_TRUE(dialogs.shown().empty());
        EXPECT_EQ(InstallFolder, installed());

        // The eight lessons, the program and the six components are installed whatever was ticked.
        EXPECT_EQ(fileCount(installed() + "/My Guitar Lessons"), 8);
        EXPECT_EQ(readAll(installed() + "/kz350"), "program 1");
        EXPECT_TRUE(QFileInfo(installed() + "/kz350").permissions() & QFile::ExeOwner);
        EXPECT_EQ(fileCount(installed()), 7);  // the program and six components
        EXPECT_EQ(readAll(installed() + "/midifl32.ocx"), "new Midifl32.ocx");
        EXPECT_EQ(QFileInfo(installed() + "/Sample Music").isDir(), r.samples);
        EXPECT_EQ(QFileInfo(installed() + "/Sample Drumbeats").isDir(), r.samples);
        if (r.samples) {
            // Five sample songs and 33 drum beats.
            EXPECT_EQ(fileCount(installed() + "/Sample Music"), 5);
            EXPECT_EQ(fileCount(installed() + "/Sample Drumbeats"), 33);
        }
        EXPECT_EQ(QFileInfo(desktop + "/Plectrona 3.5.desktop").isFile(), r.shortcuts);
        EXPECT_EQ(QFileInfo(dataHome + "/applications/Plectrona 3.5.desktop").isFile(), r.shortcuts);
        EXPECT_EQ(QFileInfo(dataHome + "/applications/kz350.desktop").isFile(), r.association);
        // Only the association starts shell commands, three of them.
        EXPECT_EQ(shell.started.size(), r.association ? 3u : 0u);
        // The icon the shortcuts and the type name, in the user's icon theme whatever was ticked.
        EXPECT_EQ(readAll(dataHome + "/icons/hicolor/scalable/apps/plectrona.svg"), "<svg/>");
    }
}

// Return alone goes through setup: the last page opens on "Yes", and Return there starts the
// program that was installed.
TEST_F(InstallTest, ReturnAloneInstallsAndLaunches) {
    w = std::make_unique<frmMain>();
    w->setEndHandler([this] { ++ends; });
    w->Dir2->setPath(chosen);
    w->show();
    QApplication::setActiveWindow(w.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    for (int page = 0; page < 3; ++page) {
        ASSERT_EQ(w->currentPage(), page);
        ASSERT_EQ(QApplication::focusWidget(), w->cmdNext[page]);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    }
    ASSERT_EQ(w->currentPage(), 4);
    EXPECT_TRUE(QFileInfo::exists(installed() + "/kz350"));
    EXPECT_EQ(QApplication::focusWidget(), w->cmdPrev[4]);
    const size_t before = shell.started.size();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(ends, 1);
    ASSERT_EQ(shell.started.size(), before + 1);
    EXPECT_EQ(shell.started.back().program, installed() + "/kz350");
    EXPECT_TRUE(dialogs.shown().empty());
}

TEST_F(InstallTest, DefaultRunReportsEveryStepInOrderAndFillsTheBar) {
    run();
    // Steps are fixed numbers on the bar rather than a running count: some are skipped, as 25 is
    // followed by 32.
    const std::vector<int> expected = join({{1, 3, 6},
                                            range(7, 21, 2),
                                            {23, 25, 32},
                                            range(33, 38),
                                            {39},
                                            range(40, 44),
                                            {45},
                                            range(46, 78),
                                            {79, 80, 85}});
    EXPECT_EQ(steps, expected);
    // The bar ends filled to its full width.
    EXPECT_EQ(w->Shape3->width(), w->Shape2->width());
    // The status keeps the label of the last step.
    EXPECT_EQ(w->lblStatus->text(), "Creating Shortcuts...");
}

TEST_F(InstallTest, SamplesUntickedMakeNoSampleFoldersAndSkipTheirSteps) {
    run({false, true, true, false});
    // Without samples, steps 6, 39, 45 and 40 to 79 are left out.
    const std::vector<int> expected = join({{1, 3}, range(7, 21, 2), {23, 25, 32}, range(33, 38), {80, 85}});
    EXPECT_EQ(steps, expected);
}

TEST_F(InstallTest, RegisterDependenciesBacksUpTheSystemFolderAndLeavesNoComponentBesideTheProgram) {
    // The system folder already holds old copies of every component.
    const QString system = home + "/sys";
    for (const Component& c : componentFiles())
        writeFile(system + '/' + c.readAs, QByteArray("old ") + c.readAs);
    run({false, false, false, true}, system);

    // With option 3 the step after 25 is 34 instead of 32, and the 33 to 38 run occurs twice,
    // around step 36.
    const std::vector<int> expected =
        join({{1, 3}, range(7, 21, 2), {23, 25, 34}, range(33, 38), {36}, range(33, 38)});
    EXPECT_EQ(steps, expected);
    // Only the program remains beside itself; every component went to the system folder.
    EXPECT_EQ(fileCount(installed()), 1);
    const QString backup = installed() + "/Backed up System Files";
    EXPECT_EQ(readAll(backup + "/midifl32.ocx"), "old Midifl32.ocx");
    EXPECT_EQ(fileCount(backup), 6);
    EXPECT_EQ(readAll(system + "/Tabctl32.ocx"), "new Tabctl32.ocx");

    const auto boxes = dialogs.shown(platform::RecordingDialogs::Kind::MsgBox);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, "Backup");
    EXPECT_EQ(boxes[0].icon(), platform::vbInformation);
    EXPECT_EQ(
        boxes[0].prompt,
        "System files have been backed up to " + installed() +
            "/Backed up System Files. If you recieve program errors, copy these files back to your system "
            "folder and choose 'yes' when asked to overwrite. Installation will now continue.");
    EXPECT_EQ(w->currentPage(), 4);

    // A second run backs up what the first one put there.
    dialogs.clear();
    // A second run backs up the components the first run wrote, so the backup now holds the new
    // ones.
    run({false, false, false, true}, system);
    EXPECT_EQ(readAll(backup + "/midifl32.ocx"), "new Midifl32.ocx");
}

TEST_F(InstallTest, SystemFolderThatIsMissingOrOutsideTheHomeGetsNothing) {
    struct Row {
        QString system;
        bool exists;
    } rows[] = {{home + "/no such folder", false}, {tmp() + "/outside", true}};
    for (const Row& r : rows) {
        if (r.exists)
            for (const Component& c : componentFiles())
                writeFile(r.system + '/' + c.readAs, QByteArray("old ") + c.readAs);
        dialogs.clear();
        // This answers the incomplete notice; run() answers the backup notice.
        dialogs.answerMsgBox(platform::vbOK);  // what was not made, after the backup notice
        run({false, false, false, true}, r.system);
        SCOPED_TRACE(r.system.toStdString());
        EXPECT_EQ(fileCount(installed()), 1);
        EXPECT_EQ(fileCount(installed() + "/Backed up System Files"), r.exists ? 6 : 0);
        // Nothing is written into the system folder under the installed name.
        EXPECT_FALSE(QFileInfo::exists(r.system + "/midifl32.ocx"));
        if (r.exists) {
            // An existing outside folder keeps its old components untouched.
            EXPECT_EQ(readAll(r.system + "/Midifl32.ocx"), "old Midifl32.ocx");
        }
        // The backup notice, then what the system folder did not get, and why.
        const auto boxes = dialogs.shown(platform::RecordingDialogs::Kind::MsgBox);
        ASSERT_EQ(boxes.size(), 2u);
        EXPECT_EQ(boxes[1].title, "Installation Incomplete");
        // An outside folder gives outsideText as the reason; a missing one gives the system's
        // error text.
        const QString why = r.exists ? outsideText() : QString("No such file or directory.");
        for (const Component& c : componentFiles())
            EXPECT_TRUE(boxes[1].prompt.contains(QString("the component \"") + c.writtenAs +
                                                 "\" in the system folder: " + why))
                << c.writtenAs;
        EXPECT_EQ(w->currentPage(), 4);
    }
}

TEST_F(InstallTest, AMissingSourceLeavesOnlyItsOwnTargetMissing) {
    QFile::remove(payload + "/include/3 - Playing Chords Part 1.rtf");
    QFile::remove(payload + "/include/Blues Rock.kzd");
    QFile::remove(payload + "/comdlg32.ocx");
    dialogs.answerMsgBox(platform::vbOK);  // what was not made
    run();
    // 63 is the full default count (3+8+3+6+1+5+1+33+3), so missing sources skip no steps.
    EXPECT_EQ(steps.size(), 63u);
    EXPECT_EQ(fileCount(installed() + "/My Guitar Lessons"), 7);
    EXPECT_FALSE(QFileInfo::exists(installed() + "/My Guitar Lessons/3 - Playing Chords Part 1.rtf"));
    EXPECT_EQ(fileCount(installed() + "/Sample Drumbeats"), 32);
    // The program and the five components still in the payload.
    EXPECT_EQ(fileCount(installed()), 6);
    EXPECT_EQ(w->currentPage(), 4);
    // The lesson and the beat are named (a component the payload does not ship is not), and the
    // last page does not claim a full success.
    const auto boxes = dialogs.shown(platform::RecordingDialogs::Kind::MsgBox);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, "Installation Incomplete");
    EXPECT_EQ(boxes[0].icon(), platform::vbExclamation);
    EXPECT_EQ(boxes[0].prompt, "Plectrona has been installed, but these were not made:\n\n"
                               "the lesson \"3 - Playing Chords Part 1.rtf\": It is not among the installation files.\n"
                               "the drum beat \"Blues Rock.kzd\": It is not among the installation files.");
    EXPECT_FALSE(w->findChild<QLabel*>("lblFinished")->text().contains("successfully"));
}

// With no desktop folder the desktop shortcut cannot be made: that is said, not success. The
// desktop the user's XDG settings name is used when there is no ~/Desktop.
TEST_F(InstallTest, AShortcutThatCannotBeMadeIsNamedAndTheXdgDesktopIsUsed) {
    // With no variable and no ~/Desktop there is nowhere to put the desktop shortcut.
    qunsetenv("XDG_DESKTOP_DIR");
    QDir(desktop).removeRecursively();
    dialogs.answerMsgBox(platform::vbOK);
    run();
    EXPECT_EQ(w->currentPage(), 4);
    auto boxes = dialogs.shown(platform::RecordingDialogs::Kind::MsgBox);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].prompt, "Plectrona has been installed, but these were not made:\n\n"
                               "the desktop shortcut: no desktop folder was found");
    EXPECT_EQ(w->findChild<QLabel*>("lblFinished")->text(),
              "Plectrona has been installed, but not all of it could be made. Would you like to launch it now?");
    // The menu entry in the data folder is still made.
    EXPECT_TRUE(QFileInfo::exists(dataHome + "/applications/Plectrona 3.5.desktop"));

    const QString bureau = home + "/Bureau";
    QDir().mkpath(bureau);
    // The user-dirs file names the desktop through $HOME, which the install must expand.
    writeFile(home + "/.config/user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME/Bureau\"\n");
    dialogs.clear();
    run();
    EXPECT_TRUE(dialogs.shown().empty());
    EXPECT_TRUE(QFileInfo::exists(bureau + "/Plectrona 3.5.desktop"));
    EXPECT_EQ(w->findChild<QLabel*>("lblFinished")->text(),
              "Plectrona has been successfully installed. Would you like to launch it now?");
    EXPECT_EQ(w->findChild<QLabel*>("lblPageTitle(4)")->text(), "Installation Complete");
}

TEST_F(InstallTest, InstallingTwiceReplacesEveryFileWithoutAWord) {
    run();
    // The second payload differs, so replaced files can be told apart from the first run's.
    writeFile(payload + "/kz350", "program 2");
    writeFile(payload + "/include/8 - Harmonics.rtf", "second");
    run();
    EXPECT_TRUE(dialogs.shown().empty());
    EXPECT_EQ(readAll(installed() + "/kz350"), "program 2");
    EXPECT_EQ(readAll(installed() + "/My Guitar Lessons/8 - Harmonics.rtf"), "second");
    // No ".part" files are left behind in the install folder.
    EXPECT_EQ(QDir(installed()).entryList(QStringList{"*.part"}, QDir::Files), QStringList());
    EXPECT_EQ(w->currentPage(), 4);
}

TEST_F(InstallTest, TheOpenFolderIsChosenNotTheHighlightedOne) {
    QDir().mkpath(chosen + "/Sub");
    w = std::make_unique<frmMain>();
    w->Dir2->setPath(chosen);
    int sub = -1;
    for (int row = 0; row < w->Dir2->count(); ++row)
        if (w->Dir2->folderAt(row) == chosen + "/Sub")
            sub = row;
    ASSERT_GE(sub, 0);
    // Highlighting a row leaves the open folder as it was.
    w->Dir2->setCurrentRow(sub);
    EXPECT_EQ(w->Dir2->path(), chosen);
    emit w->Dir2->itemDoubleClicked(w->Dir2->item(sub));
    EXPECT_EQ(w->Dir2->path(), chosen + "/Sub");
    // Double-clicking an ancestor row opens it again.
    emit w->Dir2->itemDoubleClicked(w->Dir2->item(0));
    EXPECT_EQ(w->Dir2->path(), "/");
}

// By keys alone: arrows highlight, Return opens the highlighted folder, and Return on the folder
// already open goes on as Next does.
TEST_F(InstallTest, TheFolderIsChosenByKeys) {
    QDir().mkpath(chosen + "/Sub");
    w = std::make_unique<frmMain>();
    w->setEndHandler([this] { ++ends; });
    w->Dir2->setPath(chosen);
    w->show();
    QApplication::setActiveWindow(w.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    w->cmdNext[0]->click();
    w->cmdNext[1]->click();
    ASSERT_EQ(w->currentPage(), 2);
    w->Dir2->setFocus();
    // Arrow keys only move the highlight.
    QTest::keyClick(w->Dir2, Qt::Key_Down);
    EXPECT_EQ(w->Dir2->folderAt(w->Dir2->currentRow()), chosen + "/Sub");
    EXPECT_EQ(w->Dir2->path(), chosen);
    QTest::keyClick(w->Dir2, Qt::Key_Return);
    EXPECT_EQ(w->Dir2->path(), chosen + "/Sub");
    EXPECT_EQ(w->currentPage(), 2);
    EXPECT_EQ(QApplication::focusWidget(), w->Dir2);
    QTest::keyClick(w->Dir2, Qt::Key_Up);
    QTest::keyClick(w->Dir2, Qt::Key_Return);
    EXPECT_EQ(w->Dir2->path(), chosen);
    QTest::keyClick(w->Dir2, Qt::Key_Down);
    QTest::keyClick(w->Dir2, Qt::Key_Return);
    ASSERT_EQ(w->Dir2->path(), chosen + "/Sub");
    // Return on the folder already open goes on like Next and runs the install under Sub.
    QTest::keyClick(w->Dir2, Qt::Key_Return);
    EXPECT_EQ(w->currentPage(), 4);
    EXPECT_TRUE(QFileInfo::exists(chosen + "/Sub/Plectrona 3.5/kz350"));
}

TEST_F(InstallTest, NothingIsWrittenOutsideTheChosenFolder) {
    // "Plectrona 3.5" already there as a link to elsewhere: the run must not follow it.
    const QString elsewhere = tmp() + "/elsewhere";
    QDir().mkpath(elsewhere);
    // The install folder already exists as a link to a folder elsewhere.
    ASSERT_TRUE(QFile::link(elsewhere, installed()));
    dialogs.answerMsgBox(platform::vbOK);
    // Samples only, so no shortcut or association is attempted.
    run({true, false, false, false});
    EXPECT_EQ(QDir(elsewhere).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    // The program is not in place: that is said, and the options page is back.
    const auto boxes = dialogs.shown(platform::RecordingDialogs::Kind::MsgBox);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, "Error");
    EXPECT_EQ(boxes[0].prompt, "Plectrona could not be installed into " + installed() +
                                   ". Please choose a folder you can write to.");
    EXPECT_EQ(w->currentPage(), 2);
    // Next is enabled again, so another folder can be tried.
    EXPECT_TRUE(w->cmdNext[2]->isEnabled());
}

TEST_F(InstallTest, AMissingProgramIsNotReportedAsASuccessfulInstallation) {
    QFile::remove(payload + "/kz350");
    dialogs.answerMsgBox(platform::vbOK);
    run();
    // No association or shortcut points at the missing program or replaces an earlier install's.
    EXPECT_EQ(steps.back(), 79);
    EXPECT_TRUE(shell.started.empty());
    EXPECT_FALSE(QFileInfo::exists(dataHome + "/applications/kz350.desktop"));
    EXPECT_TRUE(QDir(desktop).entryList(QDir::Files).isEmpty());
    // A first install that failed takes away what it made.
    EXPECT_FALSE(QFileInfo::exists(installed()));
    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_EQ(dialogs.shown()[0].title, "Error");
    EXPECT_EQ(dialogs.shown()[0].prompt, "Plectrona could not be installed into " + installed() +
                                             ". The program is not among the installation files.");
    EXPECT_EQ(w->currentPage(), 2);
    EXPECT_EQ(ends, 0);
}

// A disk that fills part way (a file-size limit stands in for it): a reinstall keeps every file
// it could not replace as it was and names each with the reason; a first install says why it
// failed and leaves nothing behind.
TEST_F(InstallTest, AFullDiskIsToldFileByFileAndNeverCalledASuccess) {
    run();
    const QByteArray script = "#!/bin/sh\necho the old program\n";
    ASSERT_EQ(script.size(), 31);
    // The old program is replaced by a script, so a kept file is told apart from a new copy by its
    // content.
    writeFile(installed() + "/kz350", script);
    writeFile(payload + "/include/1 - Getting Started.rtf", "a newer lesson");
    dialogs.clear();
    dialogs.answerMsgBox(platform::vbOK);
    {
        // The limit holds only inside this block, so the run's larger writes fail and the later
        // checks are unaffected.
        FileSizeLimit limit(4);
        run();
    }
    EXPECT_EQ(readAll(installed() + "/kz350"), script);
    EXPECT_EQ(readAll(installed() + "/My Guitar Lessons/1 - Getting Started.rtf"), "1 - Getting Started.rtf");
    // No hidden ".~" temporary files are left in the folder.
    EXPECT_EQ(QDir(installed()).entryList(QStringList{".~*"}, QDir::Files | QDir::Hidden), QStringList());
    EXPECT_EQ(w->currentPage(), 4);
    EXPECT_FALSE(w->findChild<QLabel*>("lblFinished")->text().contains("successfully"));
    // The page is headed as what it says, and so is its step.
    EXPECT_EQ(w->findChild<QLabel*>("lblPageTitle(4)")->text(), "Installation Incomplete");
    EXPECT_EQ(w->findChild<QLabel*>("lblInstall(4)")->text(), "Installation Incomplete");
    auto boxes = dialogs.shown(platform::RecordingDialogs::Kind::MsgBox);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, "Installation Incomplete");
    EXPECT_TRUE(boxes[0].prompt.startsWith("Plectrona could not be installed. These were not made:\n\n"
                                           "the lesson \"1 - Getting Started.rtf\": There is not enough space "
                                           "on the disk.\n"));
    EXPECT_TRUE(boxes[0].prompt.contains("the program \"kz350\": There is not enough space on the disk."));

    // Removing the folder makes the next run a first install.
    QDir(installed()).removeRecursively();
    dialogs.clear();
    dialogs.answerMsgBox(platform::vbOK);
    {
        FileSizeLimit limit(4);
        run();
    }
    boxes = dialogs.shown(platform::RecordingDialogs::Kind::MsgBox);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, "Error");
    EXPECT_EQ(boxes[0].prompt,
              "Plectrona could not be installed into " + installed() + ". There is not enough space on the disk.");
    // A first install that fails leaves no folder behind.
    EXPECT_FALSE(QFileInfo::exists(installed()));
    EXPECT_EQ(w->currentPage(), 2);
}

TEST(CopyFile, ReplacesOnlyWhenTheCopyIsWholeAndNeverLeavesItsFolder) {
    QTemporaryDir dir;
    const QString root = dir.path();
    writeFile(root + "/src", "new");
    writeFile(root + "/in/t", "old");
    WriteGuard guard;
    guard.allow(root + "/in");
    // Only a plain name inside the allowed folder succeeds. A missing source, "..", a name with a
    // separator, the folder's parent and a path through in/.. all fail.
    struct Row {
        QString source, folder, name;
        bool ok;
    } rows[] = {
        {root + "/src", root + "/in", "t", true},           {root + "/missing", root + "/in", "t", false},
        {root + "/src", root + "/in", "../escaped", false}, {root + "/src", root + "/in", "a/b", false},
        {root + "/src", root + "/in", "..", false},         {root + "/src", root, "outside", false},
        {root + "/src", root + "/in/..", "outside", false},
    };
    for (const Row& r : rows)
        EXPECT_EQ(copyFile(guard, r.source, r.folder, r.name).isEmpty(), r.ok) << r.name.toStdString();
    // Only the first row replaced t.
    EXPECT_EQ(readAll(root + "/in/t"), "new");
    EXPECT_FALSE(QFileInfo::exists(root + "/escaped"));
    EXPECT_FALSE(QFileInfo::exists(root + "/outside"));
    // makeFolder refuses a folder that exists, one whose parent is missing, and one outside the
    // allowed folder.
    EXPECT_TRUE(makeFolder(guard, root + "/in/new"));
    EXPECT_FALSE(makeFolder(guard, root + "/in/new"));     // exists
    EXPECT_FALSE(makeFolder(guard, root + "/in/a/b"));     // no parent
    EXPECT_FALSE(makeFolder(guard, root + "/made here"));  // outside
}
