#include "platform/userdata/UserData.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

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
    for (const char *name : {"b", ".hidden", "A...", "c.rtf", "line\nbreak"}) {
        QFile f(dir.filePath(QString::fromUtf8(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    QDir(dir.path()).mkdir(QStringLiteral("sub"));
    EXPECT_EQ(listUserDataFiles(dir.path()), QStringList({".hidden", "A...", "b", "c.rtf"}));
    EXPECT_EQ(listUserDataFiles(dir.path(), {QStringLiteral("*.rtf")}), QStringList({"c.rtf"}));
    EXPECT_TRUE(listUserDataFiles(QString()).isEmpty());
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
