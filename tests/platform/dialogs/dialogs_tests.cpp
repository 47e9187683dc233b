#include "platform/dialogs/CommonDialog.h"
#include "platform/dialogs/QtDialogs.h"
#include "platform/dialogs/RecordingDialogs.h"
#include "platform/inputfile/InputFile.h"
#include "platform/savefile/SaveFile.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace platform;
using Kind = RecordingDialogs::Kind;

namespace {

TEST(RecordingDialogs, RecordsEveryBoxAndAnswersFromTheScript) {
    RecordingDialogs rec;
    rec.answerMsgBox(vbYes);
    rec.answerMsgBox(vbCancel);
    rec.answerInput(QStringLiteral("120"));
    rec.cancelInput();

    EXPECT_EQ(MsgBox(QStringLiteral("Save changes to Untitled?"),
                     vbYesNoCancel + vbQuestion + vbDefaultButton2, QStringLiteral("Confirmation Required")),
              vbYes);
    EXPECT_EQ(MsgBox(QStringLiteral("Second")), vbCancel);
    bool cancelled = true;
    EXPECT_EQ(InputBox(QStringLiteral("Tempo"), QStringLiteral("Tempo"), QStringLiteral("10"), &cancelled),
              u"120");
    EXPECT_FALSE(cancelled);
    EXPECT_EQ(InputBox(QStringLiteral("Tempo"), {}, QStringLiteral("10"), &cancelled), QString());
    EXPECT_TRUE(cancelled);

    ASSERT_EQ(rec.shown().size(), 4u);
    const auto &first = rec.shown()[0];
    EXPECT_EQ(first.kind, Kind::MsgBox);
    EXPECT_EQ(first.prompt, u"Save changes to Untitled?");
    EXPECT_EQ(first.title, u"Confirmation Required");
    EXPECT_EQ(first.buttons(), vbYesNoCancel);
    EXPECT_EQ(first.icon(), vbQuestion);
    EXPECT_EQ(first.defaultButton(), 1);
    EXPECT_EQ(rec.shown()[1].buttons(), vbOKOnly);
    EXPECT_EQ(rec.shown()[1].icon(), 0);
    EXPECT_EQ(rec.shown()[2].def, u"10");
    EXPECT_EQ(rec.shown(Kind::InputBox).size(), 2u);
    EXPECT_EQ(rec.pending(), 0u);
}

TEST(RecordingDialogs, RestoresThePreviousProviderWhenDone) {
    Dialogs *outer = &dialogs();
    {
        RecordingDialogs a;
        {
            RecordingDialogs b;
            EXPECT_EQ(&dialogs(), &b);
        }
        EXPECT_EQ(&dialogs(), &a);
    }
    EXPECT_EQ(&dialogs(), outer);
}

TEST(RecordingDialogs, AnUnscriptedBoxIsReported) {
    RecordingDialogs rec;
    std::vector<Kind> unscripted;
    rec.onUnscripted([&](const RecordingDialogs::Shown &s) { unscripted.push_back(s.kind); });
    EXPECT_EQ(MsgBox(QStringLiteral("?"), vbYesNo), vbCancel);
    EXPECT_EQ(InputBox(QStringLiteral("?")), QString());
    CommonDialog dlg;
    EXPECT_FALSE(dlg.ShowOpen());
    EXPECT_FALSE(dlg.ShowColor());
    EXPECT_EQ(unscripted, (std::vector<Kind>{Kind::MsgBox, Kind::InputBox, Kind::Open, Kind::Color}));
}

TEST(RecordingDialogsDeathTest, AnUnscriptedBoxStopsTheTestByDefault) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            RecordingDialogs rec;
            MsgBox(QStringLiteral("Where is my answer"), vbOKOnly, QStringLiteral("Error"));
        },
        "Unscripted message box.*Error.*Where is my answer");
}

TEST(CommonDialogFiles, OpenAndSaveSetFileNameAndKeepItOnCancel) {
    RecordingDialogs rec;
    CommonDialog dlg;
    dlg.Filter = QStringLiteral("Plectrona 3.5 Music|*.kz4");
    dlg.DefaultExt = QStringLiteral("kz4");
    dlg.FileName = QStringLiteral("/home/u/old.kz4");

    rec.answerFile(QStringLiteral("/home/u/new song"));
    EXPECT_TRUE(dlg.ShowSave());
    EXPECT_EQ(dlg.FileName, u"/home/u/new song.kz4"); // the default extension added
    EXPECT_FALSE(dlg.cancelled());

    rec.answerFile(QStringLiteral("/home/u/a.b/tune.txt"));
    EXPECT_TRUE(dlg.ShowOpen());
    EXPECT_EQ(dlg.FileName, u"/home/u/a.b/tune.txt"); // has an extension already

    rec.cancelFile();
    EXPECT_FALSE(dlg.ShowOpen());
    EXPECT_TRUE(dlg.cancelled());
    EXPECT_EQ(dlg.FileName, u"/home/u/a.b/tune.txt");

    dlg.CancelError = true;
    rec.cancelFile();
    EXPECT_THROW(dlg.ShowSave(), DialogCancelled);
    EXPECT_EQ(dlg.FileName, u"/home/u/a.b/tune.txt");

    const auto files = rec.shown();
    ASSERT_EQ(files.size(), 4u);
    EXPECT_EQ(files[0].kind, Kind::Save);
    EXPECT_EQ(files[0].file.fileName, u"/home/u/old.kz4"); // starts with the current name
    EXPECT_EQ(files[0].file.filter, u"Plectrona 3.5 Music|*.kz4");
    EXPECT_EQ(files[0].file.defaultExt, u"kz4");
    EXPECT_EQ(files[1].kind, Kind::Open);
    EXPECT_EQ(files[1].file.fileName, u"/home/u/new song.kz4");
}

TEST(CommonDialogFiles, FilterIndexFollowsTheChoice) {
    RecordingDialogs rec;
    CommonDialog dlg;
    dlg.Filter = QStringLiteral("Text|*.txt|HTML|*.htm;*.html");
    dlg.FilterIndex = 2;
    rec.answerFile(QStringLiteral("/x/a.txt"), 1);
    rec.answerFile(QStringLiteral("/x/b.htm")); // no choice given: stays
    dlg.ShowSave();
    EXPECT_EQ(dlg.FilterIndex, 1);
    dlg.ShowSave();
    EXPECT_EQ(dlg.FilterIndex, 1);
}

TEST(CommonDialogColor, ChosenColourOrUnchangedOnCancel) {
    RecordingDialogs rec;
    CommonDialog dlg;
    dlg.Color = 0x00FF0000;
    rec.answerColor(0x000584EB);
    rec.cancelColor();
    EXPECT_TRUE(dlg.ShowColor());
    EXPECT_EQ(dlg.Color, 0x000584EBu);
    EXPECT_FALSE(dlg.ShowColor());
    EXPECT_EQ(dlg.Color, 0x000584EBu);
    ASSERT_EQ(rec.shown(Kind::Color).size(), 2u);
    EXPECT_EQ(rec.shown(Kind::Color)[0].color, 0x00FF0000u);
}

TEST(DialogHelpers, FiltersAndDefaultExtension) {
    EXPECT_EQ(qtNameFilters(QStringLiteral("Plectrona 3.5 Music|*.kz4")),
              QStringList{QStringLiteral("Plectrona 3.5 Music (*.kz4)")});
    EXPECT_EQ(qtNameFilters(QStringLiteral("Web (HTML)|*.htm;*.html|All|*.*")),
              (QStringList{QStringLiteral("Web [HTML] (*.htm *.html)"), QStringLiteral("All (*.*)")}));
    EXPECT_EQ(qtNameFilters(QString()), QStringList{QStringLiteral("All Files (*)")});
    EXPECT_EQ(withDefaultExtension(QStringLiteral("/a.b/song"), QStringLiteral("kz4")), u"/a.b/song.kz4");
    EXPECT_EQ(withDefaultExtension(QStringLiteral("song.mid"), QStringLiteral("kz4")), u"song.mid");
    EXPECT_EQ(withDefaultExtension(QString(), QStringLiteral("kz4")), QString());
    EXPECT_EQ(withDefaultExtension(QStringLiteral("song"), QString()), u"song");
}

// Presses a button of the next modal box once the event loop runs it.
void pressWhenShown(std::function<void(QWidget *)> press) {
    QTimer::singleShot(0, [press] {
        QWidget *w = QApplication::activeModalWidget();
        ASSERT_NE(w, nullptr);
        press(w);
    });
}

TEST(QtDialogsBoxes, ButtonsMapToAnswers) {
    struct Row {
        int style;
        QMessageBox::StandardButton press;
        int answer;
    };
    const Row rows[] = {
        {vbOKOnly, QMessageBox::Ok, vbOK},
        {vbOKCancel, QMessageBox::Cancel, vbCancel},
        {vbYesNoCancel, QMessageBox::No, vbNo},
        {vbYesNo + vbQuestion, QMessageBox::Yes, vbYes},
        {vbAbortRetryIgnore, QMessageBox::Ignore, vbIgnore},
        {vbRetryCancel, QMessageBox::Retry, vbRetry},
    };
    QtDialogs qt;
    for (const Row &r : rows) {
        pressWhenShown([&](QWidget *w) {
            auto *box = qobject_cast<QMessageBox *>(w);
            ASSERT_NE(box, nullptr);
            box->button(r.press)->click();
        });
        EXPECT_EQ(qt.msgBox(QStringLiteral("<b>not bold</b>"), r.style, QStringLiteral("T")), r.answer)
            << r.style;
    }
}

TEST(QtDialogsBoxes, DefaultButtonAndPlainText) {
    QtDialogs qt;
    pressWhenShown([](QWidget *w) {
        auto *box = qobject_cast<QMessageBox *>(w);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->textFormat(), Qt::PlainText);
        EXPECT_EQ(box->windowTitle(), u"Confirmation Required");
        EXPECT_EQ(box->icon(), QMessageBox::Question);
        box->defaultButton()->click();
    });
    EXPECT_EQ(qt.msgBox(QStringLiteral("Save?"), vbYesNoCancel + vbQuestion + vbDefaultButton3,
                        QStringLiteral("Confirmation Required")),
              vbCancel);
}

// The keys and the window's close on each kind of box: Return presses the default button, Escape
// answers Cancel or a lone OK, and a box with no Cancel (Yes/No) is answered by a button alone:
// Escape and the close leave it up, and the button pressed next is the answer.
TEST(QtDialogsBoxes, EscapeAndCloseAnswerOnlyWhereThereIsACancel) {
    enum Act { Return, Escape, Close };
    struct Row {
        const char *name;
        int style;
        Act act;
        bool staysUp;
        int answer;  // with the box still up, the answer of the button pressed next
    };
    const Row rows[] = {
        {"Yes/No, Return", vbYesNo, Return, false, vbYes},
        {"Yes/No, No by default, Return", vbYesNo | vbDefaultButton2, Return, false, vbNo},
        {"Yes/No, Escape", vbYesNo, Escape, true, vbYes},
        {"Yes/No, the window closed", vbYesNo, Close, true, vbYes},
        {"Yes/No, No by default, Escape", vbYesNo | vbDefaultButton2, Escape, true, vbYes},
        {"Abort/Retry/Ignore, Escape", vbAbortRetryIgnore, Escape, true, vbRetry},
        {"Yes/No/Cancel, Escape", vbYesNoCancel, Escape, false, vbCancel},
        {"Yes/No/Cancel, the window closed", vbYesNoCancel, Close, false, vbCancel},
        {"Yes/No/Cancel, Return", vbYesNoCancel, Return, false, vbYes},
        {"OK/Cancel, Escape", vbOKCancel, Escape, false, vbCancel},
        {"OK, Escape", vbOKOnly, Escape, false, vbOK},
        {"OK, Return", vbOKOnly, Return, false, vbOK},
    };
    QtDialogs qt;
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        bool stayedUp = false;
        pressWhenShown([&](QWidget *w) {
            auto *box = qobject_cast<QMessageBox *>(w);
            ASSERT_NE(box, nullptr);
            // A key goes where the keyboard is: a button of the box.
            QWidget *keys = box->focusWidget() ? box->focusWidget() : box;
            if (r.act == Close)
                box->close();
            else
                QTest::keyClick(keys, r.act == Escape ? Qt::Key_Escape : Qt::Key_Return);
            stayedUp = box->isVisible();
            if (stayedUp)
                box->button(r.answer == vbRetry ? QMessageBox::Retry : QMessageBox::Yes)->click();
        });
        EXPECT_EQ(qt.msgBox(QStringLiteral("Sure?"), r.style | vbQuestion, QStringLiteral("T")), r.answer);
        EXPECT_EQ(stayedUp, r.staysUp);
    }
}

// The window a box belongs to goes while the box is up (the song's status window at the song's
// end, under the sound card's box): the box goes with it and the call returns the lone button's
// answer, instead of freeing the box a second time.
TEST(QtDialogsBoxes, ABoxWhoseWindowGoesMeanwhileReturns) {
    QtDialogs qt;
    auto *owner = new QWidget;
    owner->show();
    owner->activateWindow();
    QApplication::processEvents();
    if (QApplication::activeWindow() != owner)
        GTEST_SKIP() << "this platform activates no window";
    pressWhenShown([owner](QWidget *w) {
        EXPECT_EQ(w->parentWidget(), owner);
        owner->deleteLater();
    });
    EXPECT_EQ(qt.msgBox(QStringLiteral("Gone"), vbOKOnly + vbCritical, QStringLiteral("T")), vbOK);
}

// Every piece of a box's text stays inside the box, a folder name longer than the box is wide
// included. The same test runs at twice the scale.
TEST(QtDialogsBoxes, TextStaysInsideTheBox) {
    const QString longName(240, u'x');
    QStringList notMade;
    for (const char *name : {"1 - Getting Started.rtf", "3 - Playing Chords Part 1.rtf",
                             "5 - Hammer-ons and Pull-offs.rtf", "8 - Harmonics.rtf"})
        notMade << QStringLiteral("the lesson \"%1\": There is not enough space on the disk.").arg(name);
    notMade << QStringLiteral("the program \"kz350\": There is not enough space on the disk.")
            << QStringLiteral("and 36 more");
    const QString rows[] = {
        QStringLiteral(
            "Plectrona could not be installed into /home/user/%1/Plectrona 3.5. There is not enough "
            "space on the disk.")
            .arg(longName),
        QStringLiteral("Plectrona could not be installed. These were not made:\n\n") + notMade.join(u'\n'),
        QStringLiteral("The lesson '%1.rtf' is too large to be a lesson and was not opened.").arg(longName),
        // Characters outside the basic plane, and letters with a combining accent: broken between
        // whole characters only.
        QStringLiteral("The song '%1.kz4' was not opened.")
            .arg(QString::fromUtf8("\U0001D11E").repeated(120)),
        QStringLiteral("The song '%1.kz4' was not opened.")
            .arg(QString::fromUtf8("e\u0301a\u0308").repeated(80)),
    };
    QtDialogs qt;
    for (const QString &prompt : rows) {
        SCOPED_TRACE(prompt.left(40).toStdString());
        pressWhenShown([&](QWidget *w) {
            auto *box = qobject_cast<QMessageBox *>(w);
            ASSERT_NE(box, nullptr);
            auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
            ASSERT_NE(label, nullptr);
            const QRect inBox(label->mapTo(box, QPoint(0, 0)), label->size());
            EXPECT_TRUE(box->rect().contains(inBox));
            // Its widest unbreakable piece fits the label's width, and all its lines its height.
            EXPECT_LE(label->minimumSizeHint().width(), label->width());
            EXPECT_LE(label->heightForWidth(label->width()), label->height());
            // A box whose words had to be broken keeps the breaks out of any copy of its text.
            if (box->text() != prompt) {
                const QString shown = box->text();
                for (qsizetype i = shown.indexOf(QChar(0x200B)); i >= 0;
                     i = shown.indexOf(QChar(0x200B), i + 1)) {
                    ASSERT_GT(i, 0);
                    EXPECT_FALSE(shown.at(i - 1).isHighSurrogate()) << i;
                    if (i + 1 < shown.size())
                        EXPECT_NE(shown.at(i + 1).category(), QChar::Mark_NonSpacing) << i;
                }
                EXPECT_EQ(QString(shown).remove(QChar(0x200B)), prompt);
                EXPECT_EQ(label->textInteractionFlags(), Qt::NoTextInteraction);
            }
            box->defaultButton()->click();
        });
        qt.msgBox(prompt, vbOKOnly | vbExclamation, QStringLiteral("Installation Incomplete"));
    }
}

TEST(QtDialogsBoxes, InputBoxGivesTextOrCancel) {
    QtDialogs qt;
    pressWhenShown([](QWidget *w) {
        auto *dlg = qobject_cast<QInputDialog *>(w);
        ASSERT_NE(dlg, nullptr);
        EXPECT_EQ(dlg->textValue(), u"10");
        dlg->setTextValue(QStringLiteral("t=99"));
        dlg->accept();
    });
    EXPECT_EQ(qt.inputBox(QStringLiteral("Tempo"), QStringLiteral("T"), QStringLiteral("10")),
              std::optional<QString>(QStringLiteral("t=99")));
    pressWhenShown([](QWidget *w) { qobject_cast<QDialog *>(w)->reject(); });
    EXPECT_EQ(qt.inputBox(QStringLiteral("Tempo"), QStringLiteral("T"), QStringLiteral("10")), std::nullopt);
}

TEST(QtDialogsBoxes, UntitledCommonDialogsShowTheirOwnCaptions) {
    QtDialogs qt;
    struct Row {
        std::function<void()> show;
        const char *caption;
    };
    FileDialogRequest open;
    FileDialogRequest save;
    save.save = true;
    const Row rows[] = {
        {[&] { qt.fileDialog(open); }, "Open"},
        {[&] { qt.fileDialog(save); }, "Save As"},
        {[&] { qt.colorDialog(0, QString()); }, "Color"},
    };
    for (const Row &r : rows) {
        QString seen;
        pressWhenShown([&](QWidget *w) {
            seen = w->windowTitle();
            qobject_cast<QDialog *>(w)->reject();
        });
        r.show();
        EXPECT_EQ(seen, QString::fromLatin1(r.caption));
    }
}

// Both file dialogs start in the folder last chosen in either, whatever the working folder: after
// File, Open in "sub dir" the song is unnamed, and the save starts there, so "soft2" is the same
// file again, not a copy in the folder the program was started from.
TEST(QtDialogsFiles, EachFileDialogStartsWhereTheLastOneEnded) {
    QTemporaryDir songs;
    ASSERT_TRUE(songs.isValid());
    ASSERT_TRUE(QDir(songs.path()).mkpath("sub dir"));
    ASSERT_TRUE(QDir(songs.path()).mkpath("other"));
    for (const char* name : {"soft2.kz4", "sub dir/soft2.kz4"}) {
        QFile f(songs.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    const QString working = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(songs.path()));

    CommonDialog dlg;
    dlg.Filter = QStringLiteral("Plectrona 3.5 Music|*.kz4");
    dlg.DefaultExt = QStringLiteral("kz4");
    QString seen;
    // The open dialog starts in the working folder; the user goes into "sub dir" and opens.
    pressWhenShown([&](QWidget* w) {
        seen = w->findChild<QComboBox*>("lookIn")->currentData().toString();
        w->findChild<QLineEdit*>("fileName")->setText("sub dir/soft2.kz4");
        w->findChild<QPushButton*>("open")->click();
    });
    ASSERT_TRUE(dlg.ShowOpen());
    EXPECT_EQ(seen, songs.path());
    EXPECT_EQ(dlg.FileName, songs.path() + "/sub dir/soft2.kz4");

    dlg.FileName.clear();  // the song is unnamed after an open
    pressWhenShown([&](QWidget* w) {
        auto* save = qobject_cast<QFileDialog*>(w);
        ASSERT_NE(save, nullptr);
        seen = save->directory().absolutePath();
        save->selectFile("soft2");
        static_cast<QDialog*>(save)->accept();
    });
    ASSERT_TRUE(dlg.ShowSave());
    EXPECT_EQ(seen, songs.path() + "/sub dir");
    EXPECT_EQ(dlg.FileName, songs.path() + "/sub dir/soft2.kz4");

    // A save elsewhere moves the next open there; a name of its own still leads.
    pressWhenShown([&](QWidget* w) {
        auto* save = qobject_cast<QFileDialog*>(w);
        ASSERT_NE(save, nullptr);
        save->setDirectory(songs.filePath("other"));
        save->selectFile("new");
        static_cast<QDialog*>(save)->accept();
    });
    ASSERT_TRUE(dlg.ShowSave());
    EXPECT_EQ(dlg.FileName, songs.path() + "/other/new.kz4");
    dlg.FileName.clear();
    pressWhenShown([&](QWidget* w) {
        seen = w->findChild<QComboBox*>("lookIn")->currentData().toString();
        qobject_cast<QDialog*>(w)->reject();
    });
    EXPECT_FALSE(dlg.ShowOpen());
    EXPECT_EQ(seen, songs.path() + "/other");
    dlg.FileName = songs.path() + "/soft2.kz4";
    pressWhenShown([&](QWidget* w) {
        seen = qobject_cast<QFileDialog*>(w)->directory().absolutePath();
        qobject_cast<QDialog*>(w)->reject();
    });
    EXPECT_FALSE(dlg.ShowSave());
    EXPECT_EQ(seen, songs.path());
    QDir::setCurrent(working);
}

// A name longer than the system takes greys Save, as Qt's dialog does, and a line says why.
TEST(QtDialogsFiles, ASaveNameTooLongSaysWhy) {
    QTemporaryDir dir;
    FileDialogRequest save;
    save.save = true;
    save.initDir = dir.path();
    QtDialogs qt;
    QString tooLong, shortOne;
    bool hiddenAtFirst = false;
    pressWhenShown([&](QWidget* w) {
        auto* why = w->findChild<QLabel*>("nameProblem");
        auto* name = w->findChild<QLineEdit*>("fileNameEdit");
        ASSERT_NE(why, nullptr);
        ASSERT_NE(name, nullptr);
        hiddenAtFirst = why->isHidden();
        name->setText(QString(300, u'a') + ".kz4");
        tooLong = why->isHidden() ? QString() : why->text();
        name->setText("short.kz4");
        shortOne = why->isHidden() ? QString() : why->text();
        qobject_cast<QDialog*>(w)->reject();
    });
    qt.fileDialog(save);
    EXPECT_TRUE(hiddenAtFirst);
    EXPECT_EQ(tooLong,
              "This name is too long: a file name may hold at most 255 bytes, and this one has 304.");
    EXPECT_EQ(shortOne, QString());
}

// A song opened from a folder whose name is Latin-1: the save starts in that folder, and the
// file saved there lands in it, by its own bytes.
TEST(QtDialogsFiles, TheSaveStartsInALatin1FolderTheSongCameFrom) {
    QTemporaryDir songs;
    ASSERT_TRUE(songs.isValid());
    const QByteArray folder = QFile::encodeName(songs.path()) + "/Caf\xE9";
    ASSERT_EQ(::mkdir(folder.constData(), 0755), 0);
    const int fd = ::open((folder + "/song.kz4").constData(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    ::close(fd);
    const QString shown = songs.path() + QString::fromUtf8("/Caf\u00E9");
    CommonDialog dlg;
    dlg.Filter = QStringLiteral("Plectrona 3.5 Music|*.kz4");
    dlg.DefaultExt = QStringLiteral("kz4");
    pressWhenShown([&](QWidget* w) {
        w->findChild<QLineEdit*>("fileName")->setText(shown + "/song.kz4");
        w->findChild<QPushButton*>("open")->click();
    });
    ASSERT_TRUE(dlg.ShowOpen());
    EXPECT_EQ(dlg.FileName, shown + "/song.kz4");

    dlg.FileName.clear();  // the song is unnamed after an open
    QString seen;
    QStringList listed;
    pressWhenShown([&](QWidget* w) {
        auto* save = qobject_cast<QFileDialog*>(w);
        ASSERT_NE(save, nullptr);
        seen = save->directory().absolutePath();
        listed = save->directory().entryList(QDir::Files);
        save->selectFile("new");
        static_cast<QDialog*>(save)->accept();
    });
    ASSERT_TRUE(dlg.ShowSave());
    EXPECT_TRUE(seen.endsWith(QString::fromUtf8("/Caf\u00E9"))) << seen.toStdString();
    EXPECT_EQ(listed, QStringList{"song.kz4"});
    EXPECT_FALSE(QFileInfo::exists(seen)) << "the dialog's link is gone";
    EXPECT_EQ(dlg.FileName, shown + "/new.kz4");
    EXPECT_EQ(saveWholeFile(dlg.FileName, "the new song"), QString());
    EXPECT_EQ(readInputFile(folder + "/new.kz4", 100).bytes, "the new song");
    {
        // The file there now is asked about before it is replaced, as any other.
        RecordingDialogs boxes;
        boxes.answerMsgBox(vbNo);
        EXPECT_FALSE(MayReplaceFile(dlg.FileName));
        EXPECT_EQ(boxes.shown(Kind::MsgBox).size(), 1u);
    }
    // A name picked in the links' own folder, beside the link, lands in the real folder too; and
    // while the dialog is up a start-up's sweep leaves its links alone.
    bool keptWhileUp = false;
    pressWhenShown([&](QWidget* w) {
        auto* save = qobject_cast<QFileDialog*>(w);
        ASSERT_NE(save, nullptr);
        const QString links = QFileInfo(save->directory().absolutePath()).path();
        removeStaleFolderLinks();
        keptWhileUp = QFileInfo(save->directory().absolutePath()).isDir();
        save->setDirectory(links);
        save->selectFile("beside");
        static_cast<QDialog*>(save)->accept();
    });
    ASSERT_TRUE(dlg.ShowSave());
    EXPECT_TRUE(keptWhileUp);
    EXPECT_EQ(dlg.FileName, shown + "/beside.kz4");
    EXPECT_EQ(saveWholeFile(dlg.FileName, "beside"), QString());
    EXPECT_EQ(readInputFile(folder + "/beside.kz4", 100).bytes, "beside");
    ::unlink((folder + "/beside.kz4").constData());
    ::unlink((folder + "/new.kz4").constData());
    ::unlink((folder + "/song.kz4").constData());
    ::rmdir(folder.constData());
}

// What a killed program's save dialog left in the temporary folder goes at the next start: only a
// folder of the dialog's own name, of this user's, not locked by a dialog still up, and only the
// links in it.
TEST(QtDialogsFiles, AStartRemovesOnlyThisUsersStaleFolderLinks) {
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QByteArray savedTmp = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(temp.path()));
    const QByteArray root = QFile::encodeName(temp.path()) + '/';
    const QByteArray target = root + "Caf\xE9";
    ASSERT_EQ(::mkdir(target.constData(), 0755), 0);
    ASSERT_EQ(::close(::open((target + "/song.kz4").constData(), O_WRONLY | O_CREAT, 0644)), 0);
    auto folderWithLink = [&](const QByteArray& name) {
        EXPECT_EQ(::mkdir((root + name).constData(), 0700), 0);
        EXPECT_EQ(::symlink(target.constData(), (root + name + "/Caf\xE9").constData()), 0);
    };
    folderWithLink(".plectrona-folder-stale1");
    folderWithLink(".plectrona-folder-busy01");
    folderWithLink(".plectrona-folder-files1");
    ASSERT_EQ(::close(::open((root + ".plectrona-folder-files1/kept.kz4").constData(), O_WRONLY | O_CREAT, 0644)), 0);
    folderWithLink(".another-program-folder");
    ASSERT_EQ(::symlink(target.constData(), (root + ".plectrona-folder-linked").constData()), 0);
    const bool root_user = ::getuid() == 0;
    if (root_user) {
        folderWithLink(".plectrona-folder-other1");
        ASSERT_EQ(::chown((root + ".plectrona-folder-other1").constData(), 65534, 65534), 0);
    }
    const int busy = ::open((root + ".plectrona-folder-busy01").constData(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(busy, 0);
    ASSERT_EQ(::flock(busy, LOCK_EX), 0);

    removeStaleFolderLinks();
    qputenv("TMPDIR", savedTmp);
    if (savedTmp.isNull())
        qunsetenv("TMPDIR");
    ::close(busy);

    auto exists = [&](const QByteArray& name) {
        struct stat st {};
        return ::lstat((root + name).constData(), &st) == 0;
    };
    EXPECT_FALSE(exists(".plectrona-folder-stale1"));
    EXPECT_TRUE(exists(".plectrona-folder-busy01/Caf\xE9"));
    EXPECT_TRUE(exists(".plectrona-folder-files1/kept.kz4"));
    EXPECT_TRUE(exists(".another-program-folder/Caf\xE9"));
    EXPECT_TRUE(exists(".plectrona-folder-linked"));
    if (root_user)
        EXPECT_TRUE(exists(".plectrona-folder-other1/Caf\xE9"));
    EXPECT_TRUE(exists("Caf\xE9/song.kz4")) << "nothing a link names is touched";
    // Qt's own removal skips names that are not UTF-8.
    std::error_code ignored;
    std::filesystem::remove_all(std::filesystem::path(root.toStdString()), ignored);
}

} // namespace
