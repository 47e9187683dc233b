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
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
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
