#include "SetupFixture.h"

#include "setup/DesktopEntry.h"
#include "setup/Globals.h"
#include "setup/FileAssociation.h"
#include "setup/Shortcuts.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

using namespace setup;
using setup_test::readAll;
using setup_test::writeFile;

class ShortcutTest : public setup_test::SetupFixture {};

TEST_F(ShortcutTest, SpecialFoldersGiveTheUsersFoldersWithoutAClosingSeparator) {
    EXPECT_EQ(GetSpecialFolderPath(0, CSIDL_DESKTOP), desktop);
    EXPECT_EQ(GetSpecialFolderPath(0, CSIDL_STARTMENU), dataHome + "/applications");
    EXPECT_TRUE(QFileInfo(dataHome + "/applications").isDir());
    for (int unknown : {-1, 2, 5, 26, 99})
        EXPECT_EQ(GetSpecialFolderPath(0, unknown), QString()) << unknown;

    // A desktop named with a closing separator still comes back without one.
    saveEnv("XDG_DESKTOP_DIR", desktop + "/");
    EXPECT_EQ(GetSpecialFolderPath(0, CSIDL_DESKTOP), desktop);
    // A desktop that does not exist has no path.
    saveEnv("XDG_DESKTOP_DIR", home + "/Nowhere");
    EXPECT_EQ(GetSpecialFolderPath(0, CSIDL_DESKTOP), QString());
}

// Without XDG_DESKTOP_DIR in the environment the desktop is the one the user's XDG settings
// name, as xdg-user-dir DESKTOP reads them; ~/Desktop only when they name none.
TEST_F(ShortcutTest, TheDesktopComesFromTheUsersXdgSettings) {
    qunsetenv("XDG_DESKTOP_DIR");
    const QString settings = home + "/.config/user-dirs.dirs";
    QDir().mkpath(home + "/Bureau");
    QDir().mkpath(tmp() + "/elsewhere");
    struct Row {
        const char* what;
        QByteArray file;  // empty: no settings file
        QString desktop;
    } rows[] = {
        {"no settings", {}, desktop},
        {"home-relative", "# written by xdg-user-dirs-update\nXDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n"
                          "XDG_DESKTOP_DIR=\"$HOME/Bureau\"\n", home + "/Bureau"},
        {"absolute", "XDG_DESKTOP_DIR=\"" + (tmp() + "/elsewhere").toUtf8() + "\"\n", tmp() + "/elsewhere"},
        {"the home itself", "XDG_DESKTOP_DIR=\"$HOME/\"\n", home},
        {"named but missing", "XDG_DESKTOP_DIR=\"$HOME/Gone\"\n", QString()},
        {"last line wins", "XDG_DESKTOP_DIR=\"$HOME/Gone\"\nXDG_DESKTOP_DIR=\"$HOME/Bureau\"\n",
         home + "/Bureau"},
        // Neither a relative path nor a shell word is taken: the file is read, never run.
        {"relative", "XDG_DESKTOP_DIR=\"Bureau\"\n", desktop},
        {"unquoted", "XDG_DESKTOP_DIR=$HOME/Bureau\n", desktop},
        {"$HOMEX", "XDG_DESKTOP_DIR=\"$HOMEBureau\"\n", desktop},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        QFile::remove(settings);
        if (!r.file.isEmpty())
            writeFile(settings, r.file);
        EXPECT_EQ(GetSpecialFolderPath(0, CSIDL_DESKTOP), r.desktop);
    }
    // Without the settings and ~/Desktop there is no desktop at all.
    QFile::remove(settings);
    QDir(desktop).removeRecursively();
    EXPECT_EQ(GetSpecialFolderPath(0, CSIDL_DESKTOP), QString());
}

TEST_F(ShortcutTest, ShortcutStartsTheProgramFromItsFolderAndIsReplacedWhenMadeAgain) {
    InstallFolder = tmp() + "/old";
    CreateProgramShortcut(desktop);
    InstallFolder = tmp() + "/My Music/Plectrona 3.5";
    CreateProgramShortcut(desktop);

    const QString path = desktop + "/Plectrona 3.5.desktop";
    EXPECT_EQ(QDir(desktop).entryList(QDir::Files), QStringList{"Plectrona 3.5.desktop"});
    const QString text = QString::fromUtf8(readAll(path));
    EXPECT_TRUE(text.startsWith("[Desktop Entry]\n"));
    EXPECT_TRUE(text.contains("\nType=Application\n"));
    EXPECT_TRUE(text.contains("\nName=Plectrona 3.5\n"));
    EXPECT_TRUE(text.contains("\nExec=\"" + tmp() + "/My Music/Plectrona 3.5/kz350\"\n"))
        << text.toStdString();
    EXPECT_TRUE(text.contains("\nPath=" + tmp() + "/My Music/Plectrona 3.5\n"));
    EXPECT_TRUE(text.contains("\nIcon=plectrona\n"));
    EXPECT_TRUE(text.contains("\nCategories=AudioVideo;Audio;Music;\n"));
    QProcess validate;
    validate.start("desktop-file-validate", {path});
    ASSERT_TRUE(validate.waitForFinished(30000));
    EXPECT_EQ(validate.exitCode(), 0);
    EXPECT_EQ(validate.readAllStandardOutput() + validate.readAllStandardError(), QByteArray());
    EXPECT_FALSE(text.contains("/old"));
    EXPECT_TRUE(QFileInfo(path).permissions() & QFile::ExeOwner);
}

TEST_F(ShortcutTest, ShortcutFailuresRaiseToTheCaller) {
    InstallFolder = tmp() + "/Plectrona 3.5";
    // An empty folder is refused rather than written at the file-system root.
    EXPECT_THROW(CreateProgramShortcut(QString()), DesktopEntryError);
    EXPECT_THROW(CreateProgramShortcut(tmp() + "/missing"), DesktopEntryError);
    // A line break in the path would add keys of its own to the entry.
    InstallFolder = tmp() + "/a\nExec=evil";
    EXPECT_THROW(CreateProgramShortcut(desktop), DesktopEntryError);
    EXPECT_FALSE(QFileInfo::exists(desktop + "/Plectrona 3.5.desktop"));
}

TEST(DesktopEntryQuoting, ExecArgumentsSurviveTheEntrysTwoLevelsOfEscaping) {
    struct Row {
        const char* arg;
        const char* exec;
    } rows[] = {
        {"/opt/kz350", "\"/opt/kz350\""},
        {"/home/a b/Plectrona 3.5/kz350", "\"/home/a b/Plectrona 3.5/kz350\""},
        {"/x/say \"hi\"/kz350", "\"/x/say \\\\\"hi\\\\\"/kz350\""},
        {"/x/$HOME/`id`/kz350", "\"/x/\\\\$HOME/\\\\`id\\\\`/kz350\""},
        {"/x/back\\slash", "\"/x/back\\\\\\\\slash\""},
        {"/x/100%/kz350", "\"/x/100%%/kz350\""},
        {"/x/line\nbreak", ""},
        {"/x/tab\there", ""},
    };
    for (const Row& r : rows)
        EXPECT_EQ(execArgument(QString::fromUtf8(r.arg)), QString::fromUtf8(r.exec)) << r.arg;
}

// GLib's own parser reads both entries: each must load and start the program at its path, with
// a document path as one argument.
TEST_F(ShortcutTest, GLibStartsTheProgramFromBothEntriesWhateverItsFolderHolds) {
    const QString gio = QStandardPaths::findExecutable("gio");
    ASSERT_FALSE(gio.isEmpty()) << "gio (libglib2.0-bin) is needed";
    const QString argsFile = tmp() + "/args.txt";
    const QString document = tmp() + "/my song 50%.kz4";
    const char* folders[] = {"Plectrona 3.5", "100% Music",  "say \"hi\"",
                             "$HOME `id`",    "back\\slash", "Mü ♪ 音"};
    for (const char* folder : folders) {
        SCOPED_TRACE(folder);
        InstallFolder = tmp() + "/apps/" + QString::fromUtf8(folder);
        const QString program = InstallFolder + "/kz350";
        writeFile(program, "#!/bin/sh\nprintf '%s\\n' \"$0\" \"$@\" > '" + argsFile.toUtf8() + "'\n");
        QFile::setPermissions(program, QFile::permissions(program) | QFile::ExeOwner);
        CreateFileAssociation("kz4", "Plectrona 3.5 Music", program);
        CreateProgramShortcut(desktop);

        const struct {
            QString entry;
            QStringList args;
        } launches[] = {{dataHome + "/applications/kz350.desktop", {document}},
                        {desktop + "/Plectrona 3.5.desktop", {}}};
        for (const auto& launch : launches) {
            QFile::remove(argsFile);
            QProcess p;
            p.start(gio, QStringList{"launch", launch.entry} + launch.args);
            ASSERT_TRUE(p.waitForFinished(30000));
            ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
            // The program starts on its own; wait for what it wrote.
            for (int i = 0; i < 300 && QFileInfo(argsFile).size() == 0; ++i)
                QThread::msleep(20);
            EXPECT_EQ(QString::fromUtf8(readAll(argsFile)),
                      QStringList(QStringList{program} + launch.args).join('\n') + '\n')
                << launch.entry.toStdString();
        }
    }
    // A path that env would read as a setting is not written at all.
    EXPECT_EQ(execProgram("/x/a=b 100%/kz350"), QString());
}
