#include "FileSizeLimit.h"
#include "platform/savefile/SaveFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using platform::saveWholeFile;

namespace {

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void put(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

TEST(SaveFile, ReplacesWholeOrLeavesTheOldFileAsItWas) {
    QTemporaryDir dir;
    const QString path = dir.filePath("out.txt");
    EXPECT_EQ(saveWholeFile(path, "first"), QString());
    EXPECT_EQ(readAll(path), "first");
    EXPECT_EQ(saveWholeFile(path, "second"), QString());
    EXPECT_EQ(readAll(path), "second");
    EXPECT_NE(saveWholeFile(dir.filePath("missing/out.txt"), "x"), QString());
    EXPECT_NE(saveWholeFile(dir.path(), "x"), QString());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"out.txt"});
}

TEST(SaveFile, AWriteThatFailsPartWaySaysTheDiskIsFullAndKeepsTheOldFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath("song.kz4");
    put(path, "old");
    // Small writes too: a buffered write would only fail at the end, unseen.
    for (const qsizetype size : {qsizetype(300), qsizetype(70000), qsizetype(300000)}) {
        QString error;
        {
            FileSizeLimit limit(100);
            error = saveWholeFile(path, QByteArray(size, 'x'));
        }
        EXPECT_EQ(error, "There is not enough space on the disk.") << size;
        EXPECT_EQ(readAll(path), "old") << size;
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"song.kz4"}) << size;
    }
}

TEST(SaveFile, TheNewFileKeepsTheOldOnesPermissionsAndALinkStaysALink) {
    QTemporaryDir dir;
    const QString path = dir.filePath("real.txt");
    put(path, "old");
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0640), 0);
    ASSERT_TRUE(QFile::link(path, dir.filePath("link.txt")));
    EXPECT_EQ(saveWholeFile(dir.filePath("link.txt"), "new"), QString());
    EXPECT_TRUE(QFileInfo(dir.filePath("link.txt")).isSymLink());
    EXPECT_EQ(readAll(path), "new");
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST(SaveFile, StreamedWritesAreCheckedAndACancelLeavesNothing) {
    QTemporaryDir dir;
    const QString path = dir.filePath("big.bin");
    put(path, "old");
    {
        platform::WholeFileWriter w(path);
        ASSERT_TRUE(w.open());
        for (int i = 0; i < 100; ++i)
            ASSERT_TRUE(w.write(QByteArray(1000, char('a' + i % 26))));
        w.cancel();
    }
    EXPECT_EQ(readAll(path), "old");
    {
        platform::WholeFileWriter w(path);
        ASSERT_TRUE(w.open());
        QByteArray expected;
        for (int i = 0; i < 100; ++i) {
            const QByteArray block(1000 + i, char('a' + i % 26));
            expected += block;
            ASSERT_TRUE(w.write(block));
        }
        ASSERT_TRUE(w.commit());
        EXPECT_EQ(readAll(path), expected);
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"big.bin"});
}

// A folder that takes no new files but holds a file the user may write: the file is written in
// place, and only once the new content is known to fit. Run as a user without the right to the
// folder (root passes every permission check), in a child process.
TEST(SaveFile, InPlaceWriteInAFolderThatRefusesNewFilesNeverCutsTheOldFile) {
    // Under /tmp: the test's own temporary folder is closed to other users.
    QTemporaryDir dir(QStringLiteral("/tmp/plectrona-savefile-XXXXXX"));
    const QString folder = dir.filePath("locked");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = folder + "/setlist.kz4";
    const QByteArray old(248, 'o');
    put(path, old);
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0666), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0555), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            _exit(10);
        // Too big for the limit: refused before the old bytes are touched.
        {
            FileSizeLimit limit(1024);
            if (saveWholeFile(path, QByteArray(4096, 'n')) != "There is not enough space on the disk.")
                _exit(11);
        }
        if (readAll(path) != old)
            _exit(12);
        // Fits: written in place.
        if (saveWholeFile(path, "short") != QString() || readAll(path) != "short")
            _exit(13);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ::chmod(QFile::encodeName(folder).constData(), 0755);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"setlist.kz4"});
}

}  // namespace
