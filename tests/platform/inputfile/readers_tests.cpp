// Every reader of files from outside, against the same things that are not a file of its kind.
#include "document/Kz4File.h"
#include "export/PdfWriter.h"
#include "import/kz3/Kz3Reader.h"
#include "platform/midifile/Midifile.h"
#include "setup/Globals.h"
#include "setup/InstallFiles.h"
#include "setup/Shortcuts.h"
#include "toolbox/ChordTypes/ChordTypes.h"
#include "toolbox/band/BandStore.h"
#include "toolbox/scales/ScaleTypes.h"
#include "toolbox/websites/SiteFiles.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

namespace {

struct Reader {
    const char* name;
    qint64 limit;                            // the kind's size limit
    std::function<bool(const QString&)> ok;  // whether the reader took the file
};

long peakKiB() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

TEST(InputFileReaders, EveryReaderRefusesWhatIsNotAFileOfItsKind) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray folder = QFile::encodeName(dir.path());
    ASSERT_EQ(::mkfifo((folder + "/fifo").constData(), 0644), 0);
    ASSERT_EQ(::symlink("/dev/zero", (folder + "/zero").constData()), 0);
    ASSERT_EQ(::mkdir((folder + "/folder").constData(), 0755), 0);
    const auto sparse = [&](const char* name, qint64 size) {
        const int fd = ::open((folder + '/' + name).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, off_t(size)), 0);
        ::close(fd);
    };
    sparse("sparse", qint64(2) << 30);

    const Reader readers[] = {
        {"kz4", document::kMaxTabFileBytes,
         [](const QString& p) {
             const document::ReadStatus s = document::readTabFileFromPath(p).status;
             return s != document::ReadStatus::NotAFile && s != document::ReadStatus::TooLarge;
         }},
        {"kz3", document::kMaxTabFileBytes, [](const QString& p) { return kz3::ReadKz3File(p, {}).ok(); }},
        {"MIDI", platform::kMaxMidiFileBytes,
         [](const QString& p) {
             platform::Midifile m;
             m.setMidiFileName(p);
             try {
                 m.setAction(platform::Midifile::ActionOpen);
             } catch (const platform::MidiFileError& e) {
                 return std::string(e.what()).find("cannot be opened") == std::string::npos;
             }
             return true;
         }},
        {"chord type", toolbox::kFirstFieldBytes,
         [](const QString& p) {
             toolbox::TypeRead status{};
             toolbox::readTypeField(p, toolbox::isChordTypeMask, &status);
             return status == toolbox::TypeRead::Ok;
         }},
        {"scale type", toolbox::kFirstFieldBytes,
         [](const QString& p) {
             toolbox::TypeRead status{};
             toolbox::readTypeField(p, toolbox::scales::isScaleLine, &status);
             return status == toolbox::TypeRead::Ok;
         }},
        {"site", toolbox::websites::kMaxSiteBytes,
         [](const QString& p) {
             toolbox::websites::SiteRead status{};
             toolbox::websites::readSiteFile(p, &status);
             return status == toolbox::websites::SiteRead::Ok;
         }},
        // The printout's text, which the export writes to a scratch file first.
        {"PDF source", qint64(1) << 30,
         [&](const QString& p) {
             return exporter::PdfWriter().ConvertToPDF(p, dir.filePath("out.pdf"), {}, {}, {}, {}, {},
                                                       "Courier", 10, 0, 612, 792);
         }},
        {"installer payload", qint64(1) << 30,
         [&](const QString& p) {
             setup::WriteGuard guard;
             guard.allow(dir.path());
             return setup::copyFile(guard, p, dir.path(), "copied").isEmpty();
         }},
    };
    for (const Reader& r : readers) {
        sparse("over", r.limit + 1);
        for (const char* name : {"fifo", "zero", "folder", "sparse", "over"}) {
            const long before = peakKiB();
            EXPECT_FALSE(r.ok(dir.path() + '/' + QString::fromLatin1(name))) << r.name << " " << name;
            // Refused from its size or type, never read whole.
            EXPECT_LT(peakKiB() - before, 64 * 1024) << r.name << " " << name;
        }
    }
    // Gig notes show only the start of a larger file; anything that is not a file gives nothing.
    for (const char* name : {"fifo", "zero", "folder"}) {
        bool ok = true;
        EXPECT_TRUE(toolbox::band::readGigNotes(dir.path() + '/' + QString::fromLatin1(name), &ok).isEmpty());
        EXPECT_FALSE(ok) << name;
    }
    bool ok = false;
    EXPECT_EQ(toolbox::band::readGigNotes(dir.path() + "/sparse", &ok).size(), toolbox::band::kGigNotesChars);
    EXPECT_TRUE(ok);
}

// The installer's look at the user's XDG folders: whatever user-dirs.dirs is, the answer comes at
// once, and it is the desktop the user would have without the file.
TEST(InputFileReaders, TheInstallersXdgSettingsAreReadThroughTheDoor) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray folder = QFile::encodeName(dir.path());
    ASSERT_EQ(::mkfifo((folder + "/fifo").constData(), 0644), 0);
    ASSERT_EQ(::mkdir((folder + "/folder").constData(), 0755), 0);
    ASSERT_EQ(::mkdir((folder + "/config").constData(), 0755), 0);
    ASSERT_EQ(::mkdir((folder + "/Desktop").constData(), 0755), 0);
    const QByteArray oldHome = qgetenv("HOME"), oldConfig = qgetenv("XDG_CONFIG_HOME"),
                     oldDesktop = qgetenv("XDG_DESKTOP_DIR");
    qputenv("HOME", folder);
    qputenv("XDG_CONFIG_HOME", folder + "/config");
    qunsetenv("XDG_DESKTOP_DIR");
    for (const QByteArray node : {folder + "/fifo", QByteArray("/dev/zero"), folder + "/folder"}) {
        SCOPED_TRACE(node.toStdString());
        const QByteArray settings = folder + "/config/user-dirs.dirs";
        ::unlink(settings.constData());
        ASSERT_EQ(::symlink(node.constData(), settings.constData()), 0);
        EXPECT_EQ(setup::GetSpecialFolderPath(0, setup::CSIDL_DESKTOP), dir.path() + "/Desktop");
    }
    qputenv("HOME", oldHome);
    oldConfig.isNull() ? qunsetenv("XDG_CONFIG_HOME") : qputenv("XDG_CONFIG_HOME", oldConfig);
    oldDesktop.isNull() ? qunsetenv("XDG_DESKTOP_DIR") : qputenv("XDG_DESKTOP_DIR", oldDesktop);
}

// A kz4 line longer than any the program writes, or a source without line ends, is refused
// after reading little more than that line.
TEST(InputFileReaders, Kz4RefusesALineLongerThanAnyItWrites) {
    const QString kLongExtraInformation =
        QStringLiteral("The song: the extra information text has more than 67108864 characters.");
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("long.kz4");
    for (const QByteArray& start : {QByteArray(), QByteArray("Plectrona 3.5\r\n")}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(start);
        ASSERT_TRUE(f.resize(start.size() + qint64(document::kMaxLineBytes) * 3));
        f.close();
        const long before = peakKiB();
        const document::ReadResult read = document::readTabFileFromPath(path);
        EXPECT_FALSE(read.ok());
        EXPECT_EQ(read.signatureRead, !start.isEmpty());
        // Where a text stands, the refusal names it.
        EXPECT_EQ(read.error, start.isEmpty() ? QStringLiteral("a line is too long") : kLongExtraInformation);
        // The line's block and the one it grew from, and what the heap keeps of smaller ones.
        EXPECT_LT(peakKiB() - before, long(document::kMaxLineBytes / 1024) * 4);
    }
    // The same from memory, where the command line reads a name that is not UTF-8.
    QByteArray bytes("Plectrona 3.5\r\n");
    bytes.append(QByteArray(qsizetype(document::kMaxLineBytes) + 1, 'a'));
    bytes.append("\r\n");
    EXPECT_EQ(document::readTabFile(bytes).error, kLongExtraInformation);
}

// A kz3 file is held to the same rule: a file of zeros just under the size limit is refused,
// with the reason, after reading little more than the longest line a song holds.
TEST(InputFileReaders, Kz3RefusesALineLongerThanAnySongHoldsWithoutReadingTheRest) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("zeros.kz3");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(document::kMaxTabFileBytes - 1));
    }
    const long before = peakKiB();
    const kz3::ReadResult read = kz3::ReadKz3File(path, {});
    EXPECT_FALSE(read.ok());
    EXPECT_EQ(read.refusal, QStringLiteral("A line is longer than any song holds."));
    EXPECT_LT(peakKiB() - before, long(document::kMaxLineBytes / 1024) * 4);
}

}  // namespace
