#include "FileSizeLimit.h"
#include "platform/savefile/SaveFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <tuple>
#include <vector>

#include <csignal>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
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

namespace {

struct Saved {
    QString error;
    bool ran = false;
};

// Saves in a child process, as `uid` when it is not -1: root passes every permission check, and
// a kill must not take the test with it.
Saved saveInChild(const QString& path, const QByteArray& bytes, int uid = -1) {
    int fds[2];
    if (pipe(fds) != 0)
        return {};
    const pid_t child = fork();
    if (child == 0) {
        ::close(fds[0]);
        if (uid >= 0 && (setgid(gid_t(uid)) != 0 || setuid(uid_t(uid)) != 0))
            _exit(10);
        const QByteArray error = saveWholeFile(path, bytes).toUtf8();
        if (::write(fds[1], error.constData(), size_t(error.size())) != error.size())
            _exit(11);
        _exit(0);
    }
    ::close(fds[1]);
    QByteArray error;
    char buf[512];
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;)
        error.append(buf, n);
    ::close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return {QString::fromUtf8(error), WIFEXITED(status) && WEXITSTATUS(status) == 0};
}

// A save killed part way: its scratch file stays behind, as after a kill -9 or a power loss.
void killedSave(const QString& path) {
    const pid_t child = fork();
    if (child == 0) {
        platform::WholeFileWriter w(path);
        if (w.open() && w.write(QByteArray(200000, 'k')))
            ::kill(::getpid(), SIGKILL);
        _exit(1);
    }
    int status = 0;
    waitpid(child, &status, 0);
}

ino_t inode(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

QStringList entries(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

constexpr int kNobody = 65534;

TEST(SaveFile, EachStateOfTheTargetIsRefusedWithItsReasonWrittenOrWrittenInPlace) {
    enum class Outcome { Refused, Written, InPlace };
    struct Row {
        const char* state;
        std::function<QString(const QString& folder)> make;  // the path the user saves to
        int uid;                                              // who saves, -1 for this process
        Outcome outcome;
        QString reason;
    };
    const QByteArray old = "the old file\r\n";
    const QByteArray fresh = "the new file, longer than the old one\r\n";
    const auto file = [&](const QString& path, mode_t mode, uid_t owner = ::geteuid()) {
        put(path, old);
        EXPECT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
        EXPECT_EQ(::chown(QFile::encodeName(path).constData(), owner, owner), 0);
        return path;
    };
    const auto folderFor = [](const QString& folder, mode_t mode) {
        EXPECT_EQ(::chmod(QFile::encodeName(folder).constData(), mode), 0);
    };
    const std::vector<Row> rows = {
        {"mode 0444, the user's own", [&](const QString& d) { return file(d + "/readonly.kz4", 0444); }, -1,
         Outcome::Refused, "Permission denied."},
        {"mode 0444, as a user in a folder they may write",
         [&](const QString& d) {
             folderFor(d, 0777);
             return file(d + "/readonly.txt", 0444, kNobody);
         },
         kNobody, Outcome::Refused, "Permission denied."},
        {"mode 0644, as the owner", [&](const QString& d) { return file(d + "/plain.kz4", 0644); }, -1,
         Outcome::Written, {}},
        {"another user's 0666 file in a sticky shared folder",
         [&](const QString& d) {
             folderFor(d, 01777);
             return file(d + "/shared.kz4", 0666, 0);
         },
         kNobody, Outcome::InPlace, {}},
        {"another user's 0644 file in a sticky shared folder",
         [&](const QString& d) {
             folderFor(d, 01777);
             return file(d + "/theirs.kz4", 0644, 0);
         },
         kNobody, Outcome::Refused, "Permission denied."},
        {"a dangling link",
         [&](const QString& d) {
             QFile::link("made-by-the-save.kz4", d + "/link.kz4");
             return d + "/link.kz4";
         },
         -1, Outcome::Written, {}},
        {"a link into a folder that is not there",
         [&](const QString& d) {
             QFile::link("no such folder/song.kz4", d + "/nowhere.kz4");
             return d + "/nowhere.kz4";
         },
         -1, Outcome::Refused, "No such file or directory."},
        {"a 255-byte name", [&](const QString& d) { return file(d + '/' + QString(251, 'b') + ".kz4", 0644); },
         -1, Outcome::Written, {}},
        {"a 255-byte Cyrillic name",
         [&](const QString& d) { return d + '/' + QString(125, QChar(0x0436)) + "s.kz4"; }, -1,
         Outcome::Written, {}},
        {"an orphan scratch file from an earlier kill",
         [&](const QString& d) {
             const QString path = file(d + "/song.kz4", 0644);
             killedSave(path);
             return path;
         },
         -1, Outcome::Written, {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.state);
        // Under /tmp: the test's own temporary folder is closed to other users.
        QTemporaryDir top(QStringLiteral("/tmp/plectrona-savefile-XXXXXX"));
        ASSERT_EQ(::chmod(QFile::encodeName(top.path()).constData(), 0755), 0);
        const QString folder = top.filePath("f");
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString path = r.make(folder);
        const QString real = QFileInfo(path).isSymLink() ? QFileInfo(path).absolutePath() + '/' +
                                                               QFileInfo(path).symLinkTarget().section('/', -1)
                                                         : path;
        const QByteArray before = readAll(real);
        const ino_t node = inode(real);
        QStringList expected = entries(folder);
        expected.removeIf([](const QString& n) { return n.startsWith(".~"); });
        if (r.outcome != Outcome::Refused && !QFileInfo::exists(real)) {
            expected << QFileInfo(real).fileName();
            expected.sort();
        }

        const Saved saved = saveInChild(path, fresh, r.uid);
        ::chmod(QFile::encodeName(folder).constData(), 0755);
        ASSERT_TRUE(saved.ran);
        EXPECT_EQ(saved.error, r.reason);
        EXPECT_EQ(readAll(real), r.outcome == Outcome::Refused ? before : fresh);
        if (r.outcome == Outcome::InPlace)
            EXPECT_EQ(inode(real), node);
        if (QFileInfo(path).fileName() == "link.kz4")
            EXPECT_TRUE(QFileInfo(path).isSymLink());
        // No scratch file is left, and the orphan of the earlier save is gone.
        EXPECT_EQ(entries(folder), expected);
    }
}

// A file written as it goes (a log appended to, a WAV file begun again) is refused wherever a save
// of the same file is refused, in the same words, before an O_TRUNC could empty it: root, who may
// open any file, too.
TEST(SaveFile, AFileWrittenAsItGoesIsRefusedWhereASaveIsRefused) {
    QTemporaryDir dir;
    const QByteArray old = "the old file\r\n";
    const struct {
        const char* what;
        mode_t mode;
        int flags;
        bool refused;
    } rows[] = {
        {"read-only, appended to", 0444, O_WRONLY | O_APPEND | O_CREAT, true},
        {"read-only, begun again", 0444, O_WRONLY | O_CREAT | O_TRUNC, true},
        {"writable by others only, begun again", 0466, O_WRONLY | O_CREAT | O_TRUNC, true},
        {"writable, appended to", 0644, O_WRONLY | O_APPEND | O_CREAT, false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        const QString path = dir.filePath("log.txt");
        QFile::remove(path);
        put(path, old);
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), r.mode), 0);
        QString why;
        const int fd = platform::openRegularForWriting(QFile::encodeName(path), r.flags, why);
        if (fd >= 0)
            ::close(fd);
        EXPECT_EQ(fd >= 0, !r.refused);
        EXPECT_EQ(why, platform::replaceRefusal(path));
        EXPECT_EQ(why, r.refused ? "Permission denied." : "");
        if (r.refused) {
            EXPECT_EQ(readAll(path), old);
        }
        EXPECT_EQ(platform::saveWholeFile(path, "new"), why);
    }
}

// A save still running holds its scratch file: another save of the same target leaves it alone.
// Only a regular file or a new name is written, whole or as it goes: anything else, through a link
// or not, is refused with the reader's words and keeps its node (type, size, inode).
TEST(SaveFile, NothingButARegularFileIsWrittenOver) {
    QTemporaryDir dir;
    const QByteArray d = QFile::encodeName(dir.path());
    ASSERT_EQ(::mkfifo((d + "/fifo").constData(), 0644), 0);
    ASSERT_EQ(::mkdir((d + "/folder").constData(), 0755), 0);
    ASSERT_EQ(::symlink((d + "/fifo").constData(), (d + "/fifo.link").constData()), 0);
    ASSERT_EQ(::symlink((d + "/folder").constData(), (d + "/folder.link").constData()), 0);
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::mknod((d + "/null").constData(), S_IFCHR | 0666, makedev(1, 3)), 0);
        ASSERT_EQ(::symlink((d + "/null").constData(), (d + "/null.link").constData()), 0);
    }
    const QString notAFile = "It is not a file but a folder, a device or a pipe.";
    const struct {
        const char* name;
        QString reason;
        bool needsRoot;
    } rows[] = {
        {"fifo", notAFile, false},
        {"fifo.link", notAFile, false},
        {"null", notAFile, true},
        {"null.link", notAFile, true},
        {"folder", "Is a directory.", false},
        {"folder.link", "Is a directory.", false},
    };
    const auto state = [](const QByteArray& path) {
        struct stat st {};
        ::stat(path.constData(), &st);
        return std::tuple(st.st_mode & S_IFMT, st.st_size, st.st_ino);
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        if (r.needsRoot && !root)
            continue;
        const QByteArray path = d + '/' + r.name;
        const auto before = state(path);
        EXPECT_EQ(platform::saveWholeFileAt(path, "song"), r.reason);
        QString why;
        EXPECT_EQ(platform::openRegularForWriting(path, O_WRONLY | O_APPEND | O_CREAT, why), -1);
        EXPECT_EQ(why, r.reason);
        EXPECT_EQ(state(path), before);
    }
    // A new name, and a link to a file still to be made, are made.
    QString why;
    const int fd = platform::openRegularForWriting(d + "/new.log", O_WRONLY | O_CREAT | O_TRUNC, why);
    EXPECT_GE(fd, 0) << why.toStdString();
    ::close(fd);
    ASSERT_EQ(::symlink((d + "/made.log").constData(), (d + "/made.link").constData()), 0);
    EXPECT_EQ(platform::saveWholeFileAt(d + "/made.link", "song"), QString());
    EXPECT_EQ(readAll(dir.filePath("made.log")), "song");
    EXPECT_TRUE(QFileInfo(dir.filePath("made.link")).isSymLink());
    if (!root)
        GTEST_SKIP() << "the device rows need root to make a device";
}

TEST(SaveFile, AScratchFileOfASaveStillRunningIsKept) {
    QTemporaryDir dir;
    const QString path = dir.filePath("song.kz4");
    put(path, "old");
    int go[2];
    ASSERT_EQ(pipe(go), 0);
    const pid_t child = fork();
    if (child == 0) {
        platform::WholeFileWriter w(path);
        if (!w.open() || !w.write("from the first save"))
            _exit(1);
        char c = 0;
        if (::read(go[0], &c, 1) != 1)  // until the second save is done
            _exit(2);
        _exit(w.commit() ? 0 : 3);
    }
    // The first save's scratch file is there once its folder lists two files.
    for (int i = 0; i < 500 && entries(dir.path()).size() < 2; ++i)
        usleep(10000);
    ASSERT_EQ(entries(dir.path()).size(), 2);
    EXPECT_EQ(saveWholeFile(path, "from the second save"), QString());
    EXPECT_EQ(entries(dir.path()).size(), 2);
    ASSERT_EQ(::write(go[1], "x", 1), 1);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(readAll(path), "from the first save");
    EXPECT_EQ(entries(dir.path()), QStringList{"song.kz4"});
}

// The in-place write opens its file once and writes only when that is still the regular file its
// checks were made on: a link, a pipe or another file put in its place between the checks and the
// write is left alone, and nothing waits on the pipe. Run as a user without the right to the
// folder (so the write is in place), the file swapped by root between open and commit.
TEST(SaveFile, InPlaceWriteTouchesOnlyTheFileItChecked) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root, to be another user";
    struct Row {
        const char* what;
        std::function<void(const QString& path, const QString& other)> swap;
    };
    const Row rows[] = {
        {"a link to another file",
         [](const QString& path, const QString& other) {
             ::unlink(QFile::encodeName(path).constData());
             EXPECT_EQ(::symlink(QFile::encodeName(other).constData(), QFile::encodeName(path).constData()),
                       0);
         }},
        {"a pipe",
         [](const QString& path, const QString&) {
             ::unlink(QFile::encodeName(path).constData());
             EXPECT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0666), 0);
         }},
        {"another file",
         [](const QString& path, const QString& other) {
             const QString copy = path + ".new";
             put(copy, readAll(other));
             EXPECT_EQ(::chmod(QFile::encodeName(copy).constData(), 0666), 0);
             EXPECT_EQ(::rename(QFile::encodeName(copy).constData(), QFile::encodeName(path).constData()), 0);
         }},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        QTemporaryDir dir(QStringLiteral("/tmp/plectrona-savefile-XXXXXX"));
        ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
        const QString folder = dir.filePath("locked");
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString path = folder + "/setlist.kz4";
        const QString other = dir.filePath("other.kz4");
        put(path, "the checked file");
        put(other, "someone else's file");
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0666), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(other).constData(), 0666), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0555), 0);
        int opened[2], go[2];
        ASSERT_EQ(pipe(opened), 0);
        ASSERT_EQ(pipe(go), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::alarm(60);  // a write that waits on the pipe fails the test instead of holding it
            if (setgid(65534) != 0 || setuid(65534) != 0)
                _exit(10);
            platform::WholeFileWriter w(path);
            if (!w.open() || !w.write("the new content"))
                _exit(11);
            char c = 0;
            if (::write(opened[1], "x", 1) != 1 || ::read(go[0], &c, 1) != 1)
                _exit(12);
            _exit(w.commit() || w.errorString().isEmpty() ? 13 : 0);
        }
        char c = 0;
        ASSERT_EQ(::read(opened[0], &c, 1), 1);
        r.swap(path, other);
        ASSERT_EQ(::write(go[1], "x", 1), 1);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        for (int fd : {opened[0], opened[1], go[0], go[1]})
            ::close(fd);
        ::chmod(QFile::encodeName(folder).constData(), 0755);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
        EXPECT_EQ(readAll(other), "someone else's file");
        if (QFileInfo(path).isFile()) {
            EXPECT_EQ(readAll(path), "someone else's file");
        }
    }
}

}  // namespace
