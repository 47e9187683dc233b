#include "SetupFixture.h"

#include "setup/DesktopEntry.h"
#include "setup/Globals.h"
#include "setup/Module1.h"

#include <QFileInfo>
#include <QProcess>

using namespace setup;
using setup_test::readAll;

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
