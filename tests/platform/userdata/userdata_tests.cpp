#include "platform/userdata/UserData.h"
#include "platform/inputfile/InputFile.h"
#include "platform/savefile/SaveFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdio>
#include <unistd.h>

using namespace platform;

namespace {

TEST(UserDataNames, OnlyNamesThatStayInTheirFolder) {
    struct Row {
        QString name;
        bool safe;
    };
    const Row rows[] = {
        {QStringLiteral("Major 7th"), true},
        {QStringLiteral("My Gig 2024-05-01.txt"), true},
        {QString::fromUtf8("Caf\u00e9"), true},
        {QStringLiteral(".hidden"), true},
        {QStringLiteral("Blues..."), true},
        {QStringLiteral("a..b"), true},
        {QStringLiteral("..."), true},
        {QString(), false},
        {QStringLiteral("."), false},
        {QStringLiteral(".."), false},
        {QStringLiteral("../etc/passwd"), false},
        {QStringLiteral("a/b"), false},
        {QStringLiteral("/etc/passwd"), false},
        {QStringLiteral("a\\b"), false},
        {QStringLiteral("tab\there"), false},
        {QStringLiteral("line\nbreak"), false},
        {QString(QChar(0x7F)), false},
        {QString(QChar(0x85)), false},
    };
    for (const Row &r : rows)
        EXPECT_EQ(isSafeFileName(r.name), r.safe) << qPrintable(r.name);
    EXPECT_FALSE(isSafeFileName(QString(QChar(0)) + QStringLiteral("x")));
}

TEST(UserDataFolders, LiveUnderTheRootAndRefuseUnsafeNames) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    setUserDataRoot(dir.path());
    EXPECT_EQ(userDataFolderNames().size(), 6);
    for (const QString &name : userDataFolderNames()) {
        const QString path = ensureUserDataFolder(name);
        EXPECT_EQ(path, dir.path() + u'/' + name);
        EXPECT_TRUE(QFileInfo(path).isDir()) << qPrintable(name);
    }
    EXPECT_EQ(userDataFile(QStringLiteral("My Tunings"), QStringLiteral("Drop D")),
              dir.path() + QStringLiteral("/My Tunings/Drop D"));
    EXPECT_EQ(userDataFile(QStringLiteral("My Tunings"), QStringLiteral("../../x")), QString());
    EXPECT_EQ(userDataFile(QStringLiteral(".."), QStringLiteral("x")), QString());
    EXPECT_EQ(ensureUserDataFolder(QStringLiteral("../outside")), QString());
    EXPECT_FALSE(QFileInfo::exists(dir.path() + QStringLiteral("/../outside")));
    setUserDataRoot({});
}

TEST(UserDataFolders, ListingShowsEverySavedNameAndNothingElse) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const char *name : {"b", ".hidden", "A...", "c.rtf", "D.RTF", "line\nbreak"}) {
        QFile f(dir.filePath(QString::fromUtf8(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    QDir(dir.path()).mkdir(QStringLiteral("sub"));
    // A save under way (or one a kill left) has its scratch file beside the target: never listed.
    WholeFileWriter saving(dir.filePath(QStringLiteral("b")));
    ASSERT_TRUE(saving.open());
    ASSERT_EQ(QDir(dir.path(), {}, QDir::Name, QDir::Files | QDir::Hidden).count(), 7u);
    // A name no one could type is listed readably, and opens.
    const QString broken = QString::fromUtf8("line\uFFFDbreak");
    EXPECT_EQ(listUserDataFiles(dir.path()), QStringList({".hidden", "A...", "b", "c.rtf", "D.RTF", broken}));
    EXPECT_TRUE(readUserDataFile(dir.filePath(broken), 10).ok());
    EXPECT_EQ(listUserDataFiles(dir.path(), {QStringLiteral("*.rtf")}), QStringList({"c.rtf", "D.RTF"}));
    EXPECT_TRUE(listUserDataFiles(QString()).isEmpty());
}

// What a desktop leaves in a folder is not listed; a name the user saved with a leading "."
// still is; a Latin-1 name from another system is listed, and opens, under its reading, and
// keeps its own name on disk.
TEST(UserDataFolders, ListingLeavesOutDesktopFilesAndDecodesLatin1Names) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const char *name : {".directory", ".DS_Store", "Thumbs.db", "desktop.ini", ".my scale", "Blues"}) {
        QFile f(dir.filePath(QString::fromUtf8(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    const QByteArray latin1 = QFile::encodeName(dir.path()) + "/Caf\xE9 Blues";
    FILE *raw = std::fopen(latin1.constData(), "wb");
    ASSERT_NE(raw, nullptr);
    std::fputs("x", raw);
    std::fclose(raw);
    // A UTF-8 file of that name already there keeps its name; the Latin-1 one is told apart.
    const QByteArray clash = QFile::encodeName(dir.path()) + "/Na\xEFve";
    raw = std::fopen(clash.constData(), "wb");
    ASSERT_NE(raw, nullptr);
    std::fputs("latin", raw);
    std::fclose(raw);
    QFile taken(dir.filePath(QString::fromUtf8("Na\u00efve")));
    ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
    taken.close();

    EXPECT_EQ(listUserDataFiles(dir.path()),
              QStringList({".my scale", "Blues", QString::fromUtf8("Caf\u00e9 Blues"), QString::fromUtf8("Na\u00efve"),
                           QString::fromUtf8("Na\u00efve (2)")}));
    EXPECT_EQ(readUserDataFile(dir.filePath(QString::fromUtf8("Caf\u00e9 Blues")), 10).bytes, QByteArray("x"));
    EXPECT_EQ(readUserDataFile(dir.filePath(QString::fromUtf8("Na\u00efve (2)")), 10).bytes, QByteArray("latin"));
    EXPECT_EQ(readUserDataFile(dir.filePath(QString::fromUtf8("Na\u00efve")), 10).bytes, QByteArray());
    EXPECT_EQ(::access(latin1.constData(), F_OK), 0);
    EXPECT_EQ(::access(clash.constData(), F_OK), 0);

    // A save by a listed name goes over the file listed, by its own bytes; a new name is made in
    // UTF-8. No name on disk changes.
    const QStringList before = listUserDataFiles(dir.path());
    const struct {
        const char *shown;
        QByteArray onDisk;
    } saves[] = {{"Caf\u00e9 Blues", latin1},
                 {"Na\u00efve (2)", clash},
                 {"Na\u00efve", QFile::encodeName(dir.filePath(QString::fromUtf8("Na\u00efve")))},
                 {"Ol\u00e9", QFile::encodeName(dir.filePath(QString::fromUtf8("Ol\u00e9")))}};
    for (const auto &r : saves) {
        const QByteArray bytes = "new " + QByteArray(r.shown);
        saveUserDataFileOrThrow(dir.filePath(QString::fromUtf8(r.shown)), bytes);
        EXPECT_EQ(readInputFile(r.onDisk, 100).bytes, bytes) << r.shown;
    }
    EXPECT_EQ(listUserDataFiles(dir.path()), QStringList(before) << QString::fromUtf8("Ol\u00e9"));
    ::unlink(latin1.constData());  // beyond the reach of QTemporaryDir's removal
    ::unlink(clash.constData());
}

// One reader for every kind: a file larger than its kind's limit is refused (or cut, for a kind
// whose box shows no more) after reading at most one byte past the limit.
TEST(UserDataFiles, ReadWithinTheKindsLimit) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("f"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(100, 'a'));
    f.close();
    EXPECT_EQ(readUserDataFile(path, 100).status, UserDataBytes::Ok);
    EXPECT_EQ(readUserDataFile(path, 100).bytes.size(), 100);
    EXPECT_EQ(readUserDataFile(path, 99).status, UserDataBytes::TooLarge);
    EXPECT_TRUE(readUserDataFile(path, 99).bytes.isEmpty());
    EXPECT_EQ(readUserDataFile(path, 10, true).bytes, QByteArray(10, 'a'));
    EXPECT_EQ(readUserDataFile(dir.filePath(QStringLiteral("missing")), 100).status, UserDataBytes::CannotOpen);
    EXPECT_EQ(readUserDataFile(dir.path(), 100).status, UserDataBytes::CannotOpen);
    EXPECT_EQ(readUserDataFile(QString(), 100).status, UserDataBytes::CannotOpen);
}

TEST(UserDataFiles, OutsideTextIsCutForDisplay) {
    EXPECT_EQ(displayText(QStringLiteral("short")), QStringLiteral("short"));
    EXPECT_EQ(displayText(QStringLiteral("a\r\nb\tc")), QStringLiteral("a  b c"));
    EXPECT_EQ(displayText(QString(1 << 20, u'x'), 10), QString(10, u'x') + QStringLiteral("..."));
    EXPECT_EQ(displayText(QString(9, u'x') + QString::fromUtf8("\U0001F3B8"), 10), QString(9, u'x') + "...");
}

TEST(UserDataFolders, DefaultIsTheProgramFolderWhenWritable) {
    setUserDataRoot({});
    const QByteArray seam = qgetenv("PLECTRONA_USER_DATA");
    qunsetenv("PLECTRONA_USER_DATA");
    // The test program's own folder is writable.
    EXPECT_EQ(userDataRoot(), QCoreApplication::applicationDirPath());
    qputenv("PLECTRONA_USER_DATA", seam);
}

TEST(UserDataFolders, EnvironmentSeamComesBeforeTheProgramFolder) {
    setUserDataRoot({});
    const QByteArray seam = qgetenv("PLECTRONA_USER_DATA");
    qputenv("PLECTRONA_USER_DATA", "/tmp/plectrona-seam");
    EXPECT_EQ(userDataRoot(), QStringLiteral("/tmp/plectrona-seam"));
    qputenv("PLECTRONA_USER_DATA", "relative/path");
    EXPECT_EQ(userDataRoot(), QCoreApplication::applicationDirPath());
    qputenv("PLECTRONA_USER_DATA", seam);
}

} // namespace
