#include "FocusLook.h"
#include "FolderState.h"
#include "platform/dialogs/OpenDialogModel.h"
#include "platform/dialogs/OpenFileDialog.h"
#include "platform/dialogs/RecordingDialogs.h"
#include "platform/inputfile/InputFile.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

using namespace platform;
using Item = OpenDialogModel::Item;
using Outcome = OpenDialogModel::Outcome;

namespace {

// A folder of songs as another system leaves them: names in Latin-1 bytes beside UTF-8 ones.
class SongFolder : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        root = QFile::encodeName(dir.path());
        file("caf\xE9.kz4");       // Latin-1
        file("na\xEFve.kz4");      // its reading is taken ...
        file("na\xC3\xAFve.kz4");  // ... by this UTF-8 name
        file("c1\x81.kz4");        // a byte Windows-1252 leaves undefined
        file("LOUD.KZ4");          // an extension in capitals
        file("notes.txt");         // another kind
        file(".hidden.kz4");       // hidden
        folder("Chans\xF3ns");     // a folder named in Latin-1
        file("Chans\xF3ns/ol\xE9.kz4");
        folder("plain");
        ASSERT_EQ(::mkfifo((root + "/pipe.kz4").constData(), 0644), 0);
        before = state();
    }
    void TearDown() override {
        EXPECT_EQ(state(), before);  // nothing renamed, created or touched
        for (auto it = made.rbegin(); it != made.rend(); ++it)
            ::remove(it->constData());
    }

    void file(const QByteArray& name) {
        const QByteArray path = root + '/' + name;
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, name.constData(), size_t(name.size())), ssize_t(name.size()));
        ::close(fd);
        made.push_back(path);
    }
    void folder(const QByteArray& name) {
        ASSERT_EQ(::mkdir((root + '/' + name).constData(), 0755), 0);
        made.push_back(root + '/' + name);
    }
    // Every name under the folder with its change time.
    FolderState state() const {
        FolderState out = folderState(root);
        const FolderState inside = folderState(root + "/Chans\xF3ns");
        out.insert(out.end(), inside.begin(), inside.end());
        return out;
    }
    // What the chosen path reads: the bytes of the name it was made with.
    static QByteArray contentOf(const QString& path) { return readInputFile(path, 1000).bytes; }

    FileDialogRequest request() const {
        FileDialogRequest r;
        r.filter = QStringLiteral("Plectrona 3.5 Music|*.kz4|All Files|*.*");
        r.defaultExt = QStringLiteral("kz4");
        r.initDir = dir.path();
        return r;
    }

    QTemporaryDir dir;
    QByteArray root;
    std::vector<QByteArray> made;
    FolderState before;
};

TEST_F(SongFolder, ListsEverySongUnderAReadableNameAndOpensItByItsBytes) {
    OpenDialogModel m(request());
    EXPECT_EQ(m.folder(), dir.path());
    const QList<Item> songs = {{u"Chansóns"_qs, true},  {"plain", true},     {u"c1\uFFFD.kz4"_qs, false},
                               {u"café.kz4"_qs, false}, {"LOUD.KZ4", false}, {u"naïve (2).kz4"_qs, false},
                               {u"naïve.kz4"_qs, false}};
    EXPECT_EQ(m.items(), songs);

    // Each is chosen by the name it shows and reaches its own file.
    const struct {
        QString typed;
        QByteArray content;
    } rows[] = {
        {u"café.kz4"_qs, "caf\xE9.kz4"},
        {u"naïve (2).kz4"_qs, "na\xEFve.kz4"},
        {u"naïve.kz4"_qs, "na\xC3\xAFve.kz4"},
        {u"c1\uFFFD.kz4"_qs, "c1\x81.kz4"},
        {u"naïve (2)"_qs, "na\xEFve.kz4"},                                 // the default extension added
        {u"  \"café.kz4\" "_qs, "caf\xE9.kz4"},                            // pasted with quotes
        {dir.path() + u"/Chansóns/olé.kz4"_qs, "Chans\xF3ns/ol\xE9.kz4"},  // a whole path
        {u"Chansóns/../café.kz4"_qs, "caf\xE9.kz4"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.typed.toStdString());
        OpenDialogModel fresh(request());
        const Outcome o = fresh.resolve(r.typed);
        ASSERT_EQ(o.kind, Outcome::Accepted);
        EXPECT_EQ(contentOf(o.path), r.content);
    }

    // Into the Latin-1 folder and back.
    EXPECT_EQ(m.resolve(u"Chansóns"_qs).kind, Outcome::Entered);
    EXPECT_EQ(m.folder(), dir.path() + u"/Chansóns"_qs);
    EXPECT_EQ(m.items(), (QList<Item>{{u"olé.kz4"_qs, false}}));
    const Outcome inside = m.resolve(u"olé.kz4"_qs);
    EXPECT_EQ(inside.path, dir.path() + u"/Chansóns/olé.kz4"_qs);
    EXPECT_EQ(contentOf(inside.path), "Chans\xF3ns/ol\xE9.kz4");
    EXPECT_TRUE(m.lookIn().contains(dir.path()));
    EXPECT_TRUE(m.lookIn().contains(m.folder()));
    EXPECT_EQ(m.lookIn().first(), "/");
    ASSERT_TRUE(m.up());
    EXPECT_EQ(m.folder(), dir.path());
}

TEST_F(SongFolder, FiltersPatternsAndNamesThatReachNothing) {
    OpenDialogModel m(request());
    const auto files = [&] {
        QStringList out;
        for (const Item& i : m.items())
            if (!i.folder)
                out << i.name;
        return out;
    };
    m.setFilterIndex(2);
    EXPECT_TRUE(files().contains("notes.txt"));
    EXPECT_EQ(m.filterIndex(), 2);
    // A typed pattern shows what it lets through until another filter is chosen.
    EXPECT_EQ(m.resolve("*.TXT").kind, Outcome::Filtered);
    EXPECT_EQ(files(), QStringList{"notes.txt"});
    m.setFilterIndex(1);
    EXPECT_FALSE(files().contains("notes.txt"));
    EXPECT_EQ(m.resolve(u"Chansóns/*.kz4"_qs).kind, Outcome::Filtered);
    EXPECT_EQ(files(), QStringList{u"olé.kz4"_qs});

    // A missing name goes back as typed, for the caller to refuse; unless it must exist.
    OpenDialogModel open(request());
    EXPECT_EQ(open.resolve("gone.kz4").path, dir.path() + "/gone.kz4");
    FileDialogRequest mustExist = request();
    mustExist.flags = cdlOFNFileMustExist;
    OpenDialogModel strict(mustExist);
    EXPECT_EQ(strict.resolve("gone").kind, Outcome::NotFound);
    EXPECT_EQ(strict.resolve("   ").kind, Outcome::Nothing);

    // Starts in the folder of the file name when no folder is given, with the name in the box.
    FileDialogRequest byName = request();
    byName.initDir.clear();
    byName.fileName = dir.path() + u"/Chansóns/olé.kz4"_qs;
    OpenDialogModel named(byName);
    EXPECT_EQ(named.folder(), dir.path() + u"/Chansóns"_qs);
    EXPECT_EQ(named.initialName(), u"olé.kz4"_qs);
}

TEST_F(SongFolder, OpenShowsWhenItHasTheKeyboard) {
    RecordingDialogs boxes;
    OpenFileDialog dlg(request());
    auto* open = dlg.findChild<QPushButton*>("open");
    auto* name = dlg.findChild<QLineEdit*>("fileName");
    ASSERT_TRUE(open && name);
    EXPECT_TRUE(focuslook::defaultButtonShowsFocus(open, name));
}

// The window over it: the keyboard alone reaches a song in a Latin-1 folder, and Escape cancels.
TEST_F(SongFolder, TheWindowIsDrivenByTheKeyboard) {
    RecordingDialogs boxes;
    OpenFileDialog dlg(request());
    dlg.show();
    dlg.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
    auto* list = dlg.findChild<QListWidget*>("files");
    auto* name = dlg.findChild<QLineEdit*>("fileName");
    auto* type = dlg.findChild<QComboBox*>("fileType");
    auto* lookIn = dlg.findChild<QComboBox*>("lookIn");
    ASSERT_TRUE(list && name && type && lookIn);
    EXPECT_EQ(type->currentText(), "Plectrona 3.5 Music");
    EXPECT_EQ(lookIn->currentData().toString(), dir.path());

    // Tab runs Look in, up, list, name, type, Open, Cancel.
    name->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), type);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), list);

    // A typed folder is entered; in it, arrows and Return open the song.
    name->setFocus();
    name->clear();
    name->insert(u"Chansóns"_qs);  // QTest types ASCII only
    QTest::keyClick(name, Qt::Key_Return);
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(lookIn->currentData().toString(), dir.path() + u"/Chansóns"_qs);
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Backspace);  // up again, onto the folder just left
    ASSERT_NE(list->currentItem(), nullptr);
    EXPECT_EQ(list->currentItem()->text(), u"Chansóns"_qs);
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(lookIn->currentData().toString(), dir.path() + u"/Chansóns"_qs);
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(name->text(), u"olé.kz4"_qs);
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_FALSE(dlg.isVisible());
    ASSERT_TRUE(dlg.answer().has_value());
    EXPECT_EQ(contentOf(dlg.answer()->fileName), "Chans\xF3ns/ol\xE9.kz4");
    EXPECT_EQ(dlg.answer()->filterIndex, 1);

    // Escape cancels with no answer.
    OpenFileDialog cancelled(request());
    cancelled.show();
    QTest::keyClick(cancelled.findChild<QLineEdit*>("fileName"), Qt::Key_Escape);
    EXPECT_FALSE(cancelled.isVisible());
    EXPECT_EQ(cancelled.result(), QDialog::Rejected);
    EXPECT_FALSE(cancelled.answer().has_value());
    EXPECT_TRUE(boxes.shown().empty());
}

}  // namespace

namespace {

// Makes a file whose content is its own name, so the file an answer reaches can be told.
void makeFile(const QByteArray& folder, const QByteArray& name) {
    const QByteArray path = folder + '/' + name;
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, name.constData(), size_t(name.size())), ssize_t(name.size()));
    ::close(fd);
}

QListWidgetItem* listed(QListWidget* list, const QString& name) {
    const QList<QListWidgetItem*> found = list->findItems(name, Qt::MatchExactly);
    return found.size() == 1 ? found.first() : nullptr;
}

FileDialogRequest songRequest(const QString& folder) {
    FileDialogRequest r;
    r.filter = QStringLiteral("All Files|*.*");
    r.defaultExt = QStringLiteral("kz4");
    r.initDir = folder;
    return r;
}

// A name picked in the list opens that very file, whatever a typed name would mean: no pattern,
// no trimming, no quotes. Each is picked by Return in the list, by a double-click and by a click
// then the Open button.
TEST(OpenDialogPicks, ANamePickedInTheListOpensThatFile) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray root = QFile::encodeName(dir.path());
    const QByteArray names[] = {"Why?.kz4",  "a*b.kz4",   " lead.kz4",   "lead.kz4", "lead.kz4 ",
                                "\"q\".kz4", "\"r.kz4\"", "caf\xE9.kz4", "*.kz4"};
    for (const QByteArray& n : names)
        makeFile(root, n);
    const struct {
        QString shown;
        QByteArray file;
    } rows[] = {
        {"Why?.kz4", "Why?.kz4"},        {"a*b.kz4", "a*b.kz4"},     {" lead.kz4", " lead.kz4"},
        {"lead.kz4 ", "lead.kz4 "},      {"\"q\".kz4", "\"q\".kz4"}, {"\"r.kz4\"", "\"r.kz4\""},
        {u"café.kz4"_qs, "caf\xE9.kz4"}, {"*.kz4", "*.kz4"},
    };

    // The model alone.
    for (const auto& r : rows) {
        SCOPED_TRACE(r.shown.toStdString());
        OpenDialogModel m(songRequest(dir.path()));
        const Outcome o = m.pick(r.shown);
        ASSERT_EQ(o.kind, Outcome::Accepted);
        EXPECT_EQ(readInputFile(o.path, 1000).bytes, r.file);
    }

    RecordingDialogs boxes;
    enum class How { Return, DoubleClick, ClickAndOpen };
    for (How how : {How::Return, How::DoubleClick, How::ClickAndOpen})
        for (const auto& r : rows) {
            SCOPED_TRACE(r.shown.toStdString() + " by " + std::to_string(int(how)));
            OpenFileDialog dlg(songRequest(dir.path()));
            dlg.resize(520, 600);  // every name in full view: a click on a half-shown one scrolls it
            dlg.show();
            dlg.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
            auto* list = dlg.findChild<QListWidget*>("files");
            QListWidgetItem* item = listed(list, r.shown);
            ASSERT_NE(item, nullptr);
            const QPoint at = list->visualItemRect(item).center();
            switch (how) {
            case How::Return:
                list->setFocus();
                list->setCurrentItem(item);
                QTest::keyClick(list, Qt::Key_Return);
                break;
            case How::DoubleClick:
                // Through the window, as the system delivers it: two presses make the double-click.
                QTest::mouseDClick(dlg.windowHandle(), Qt::LeftButton, {}, list->viewport()->mapTo(&dlg, at));
                break;
            case How::ClickAndOpen:
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
                EXPECT_EQ(dlg.findChild<QLineEdit*>("fileName")->text(), r.shown);
                QTest::mouseClick(dlg.findChild<QPushButton*>("open"), Qt::LeftButton);
                break;
            }
            EXPECT_TRUE(dlg.answer().has_value());
            if (dlg.answer()) {
                EXPECT_EQ(readInputFile(dlg.answer()->fileName, 1000).bytes, r.file);
            }
        }
    EXPECT_TRUE(boxes.shown().empty());

    // Typed, a name that is there as it stands opens that file; else blanks and quotes go, and a
    // pattern filters.
    OpenDialogModel typed(songRequest(dir.path()));
    EXPECT_EQ(typed.resolve("Why?.kz4").kind, Outcome::Filtered);
    const struct {
        QString typed;
        QByteArray file;
    } typedRows[] = {
        {" lead.kz4", " lead.kz4"}, {"lead.kz4 ", "lead.kz4 "}, {"lead.kz4", "lead.kz4"},
        {"  lead.kz4", "lead.kz4"}, {"\"r.kz4\"", "\"r.kz4\""}, {"\"lead.kz4\"", "lead.kz4"},
    };
    for (const auto& r : typedRows) {
        SCOPED_TRACE(r.typed.toStdString());
        EXPECT_EQ(readInputFile(typed.resolve(r.typed).path, 1000).bytes, r.file);
    }
    ::unlink((root + "/caf\xE9.kz4").constData());  // beyond QTemporaryDir's removal
}

// Names sort as Qt's own dialog sorts them: digits as numbers, letter case aside, folders first.
TEST(OpenDialogPicks, NamesSortWithTheirNumbersReadAsNumbers) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray root = QFile::encodeName(dir.path());
    for (const QByteArray n :
         {"10.kz4", "9.kz4", "B.kz4", "a.kz4", "a10.kz4", "a2.kz4", "A2.kz4", "\xC9t\xE9.kz4"})
        makeFile(root, n);
    for (const char* f : {"Set 10", "set 9"})
        ASSERT_EQ(::mkdir((root + '/' + f).constData(), 0755), 0);
    OpenDialogModel m(songRequest(dir.path()));
    QStringList names;
    for (const Item& i : m.items())
        names << i.name;
    EXPECT_EQ(names, (QStringList{"set 9", "Set 10", "9.kz4", "10.kz4", "a.kz4", "A2.kz4", "a2.kz4",
                                  "a10.kz4", "B.kz4", u"Été.kz4"_qs}));
    ::unlink((root + "/\xC9t\xE9.kz4").constData());
}

// A folder that cannot be entered is refused with the reason, and the dialog stays where it was;
// going up leaves no name from the folder left behind in the box.
TEST(OpenDialogPicks, AFolderThatCannotBeEnteredSaysWhyAndUpClearsTheName) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray root = QFile::encodeName(dir.path());
    ASSERT_EQ(::mkdir((root + "/inner").constData(), 0755), 0);
    ASSERT_EQ(::mkdir((root + "/gone").constData(), 0755), 0);
    makeFile(root, "inner/soft2.kz4");

    RecordingDialogs boxes;
    OpenFileDialog dlg(songRequest(dir.path()));
    dlg.show();
    dlg.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
    auto* list = dlg.findChild<QListWidget*>("files");
    auto* name = dlg.findChild<QLineEdit*>("fileName");
    auto* lookIn = dlg.findChild<QComboBox*>("lookIn");
    QListWidgetItem* gone = listed(list, "gone");
    ASSERT_NE(gone, nullptr);
    ASSERT_EQ(::rmdir((root + "/gone").constData()), 0);
    boxes.answerMsgBox(vbOK);
    list->setFocus();
    list->setCurrentItem(gone);
    QTest::keyClick(list, Qt::Key_Return);
    const auto shown = boxes.shown(RecordingDialogs::Kind::MsgBox);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].prompt, dir.path() + "/gone\nThe folder cannot be opened. No such file or directory.");
    EXPECT_EQ(lookIn->currentData().toString(), dir.path());
    EXPECT_TRUE(dlg.isVisible());

    list->setCurrentItem(listed(list, "inner"));
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(lookIn->currentData().toString(), dir.path() + "/inner");
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(name->text(), "soft2.kz4");
    QTest::keyClick(list, Qt::Key_Backspace);
    EXPECT_EQ(lookIn->currentData().toString(), dir.path());
    EXPECT_EQ(name->text(), QString());
    // Open with the box empty and the list on the folder just left goes back into it.
    QTest::mouseClick(dlg.findChild<QPushButton*>("open"), Qt::LeftButton);
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(lookIn->currentData().toString(), dir.path() + "/inner");
    EXPECT_EQ(boxes.shown().size(), 1u);
}

// As a user without the right to read a folder (root reads them all), in a child process: the
// folder is refused with the system's reason and the model stays where it was.
TEST(OpenDialogPicks, AFolderThisUserMayNotReadIsRefusedWithTheReason) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root, to be another user";
    QTemporaryDir dir(QStringLiteral("/tmp/plectrona-opendialog-XXXXXX"));
    ASSERT_TRUE(dir.isValid());
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    const QByteArray locked = QFile::encodeName(dir.path()) + "/locked";
    ASSERT_EQ(::mkdir(locked.constData(), 0700), 0);
    makeFile(locked, "song.kz4");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (setgid(65534) != 0 || setuid(65534) != 0)
            _exit(10);
        OpenDialogModel m(songRequest(dir.path()));
        const Outcome o = m.resolve("locked");
        if (o.kind != Outcome::Unreadable || o.reason != qt_error_string(EACCES))
            _exit(11);
        if (m.folder() != dir.path() || m.setFolder(dir.path() + "/locked") ||
            m.error() != qt_error_string(EACCES))
            _exit(12);
        if (m.pick("locked").kind != Outcome::Unreadable)
            _exit(13);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
