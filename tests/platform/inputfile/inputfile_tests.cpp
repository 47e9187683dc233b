#include "FolderState.h"
#include "platform/inputfile/InputFile.h"
#include "platform/userdata/UserData.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

using namespace platform;

namespace {

void writeBytes(const QByteArray& path, const QByteArray& content) {
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0) << path.constData();
    ASSERT_EQ(::write(fd, content.constData(), size_t(content.size())), ssize_t(content.size()));
    ::close(fd);
}

// What is not a regular file of the kind is refused at once, with a reason, and nothing is read.
TEST(InputFile, RefusesWhatIsNotARegularFileOfItsKindWithoutWaiting) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray folder = QFile::encodeName(dir.path());
    writeBytes(folder + "/ok", "abc");
    writeBytes(folder + "/over", QByteArray(101, 'x'));
    ASSERT_EQ(::mkfifo((folder + "/fifo").constData(), 0644), 0);
    ASSERT_EQ(::symlink("/dev/zero", (folder + "/zero").constData()), 0);
    ASSERT_EQ(::symlink((folder + "/ok").constData(), (folder + "/link").constData()), 0);
    const int fd = ::open((folder + "/sparse").constData(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, off_t(2) << 30), 0);
    ::close(fd);

    struct Row {
        const char* name;
        InputStatus status;
    };
    const Row rows[] = {
        {"ok", InputStatus::Ok},           {"link", InputStatus::Ok},
        {"fifo", InputStatus::NotRegular}, {"zero", InputStatus::NotRegular},
        {"", InputStatus::NotRegular},     {"sparse", InputStatus::TooLarge},
        {"over", InputStatus::TooLarge},   {"missing", InputStatus::CannotOpen},
    };
    for (const Row& r : rows) {
        const QByteArray path = r.name[0] ? folder + '/' + r.name : folder;
        const InputBytes read = readInputFile(path, 100);
        EXPECT_EQ(read.status, r.status) << r.name;
        EXPECT_EQ(read.ok(), read.error.isEmpty()) << r.name;
        EXPECT_EQ(read.bytes, read.ok() ? QByteArray("abc") : QByteArray()) << r.name;
        QFile f;
        QString error;
        EXPECT_EQ(openInputFile(f, path, 100, error), r.status) << r.name;
        EXPECT_EQ(f.isOpen(), r.status == InputStatus::Ok) << r.name;
        InputStream stream;
        QString streamError;
        EXPECT_EQ(stream.open(path, 100, streamError), r.status) << r.name;
        EXPECT_EQ(streamError.isEmpty(), r.status == InputStatus::Ok) << r.name;
        if (r.status == InputStatus::Ok) {
            char bytes[8] = {};
            EXPECT_EQ(stream.size(), 3) << r.name;
            EXPECT_EQ(stream.read(bytes, 8), 3) << r.name;
            EXPECT_EQ(QByteArray(bytes, 3), QByteArray("abc")) << r.name;
            EXPECT_EQ(stream.read(bytes, 8), 0) << r.name;
        }
    }
    // A kind whose box shows only so much takes the start of a larger file, and no more.
    EXPECT_EQ(readInputFile(folder + "/over", 10, true).bytes, QByteArray(10, 'x'));
    EXPECT_EQ(readInputFile(folder + "/sparse", 10, true).bytes, QByteArray(10, '\0'));
    EXPECT_EQ(readInputFile(folder + "/zero", 10, true).status, InputStatus::NotRegular);
    EXPECT_EQ(readInputFile(QByteArray(), 10).status, InputStatus::CannotOpen);
}

// A file that grows after it was opened is still read no further than one byte past its limit.
TEST(InputFile, AStreamStopsOneBytePastTheLimitOfAFileThatGrows) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("growing")));
    writeBytes(path, "abc");
    InputStream stream;
    QString error;
    ASSERT_EQ(stream.open(path, 5, error), InputStatus::Ok) << error.toStdString();
    writeBytes(path, QByteArray(1000, 'x'));
    char bytes[1000];
    qint64 total = 0;
    for (qint64 got; (got = stream.read(bytes, qint64(sizeof bytes))) > 0;)
        total += got;
    EXPECT_EQ(total, 6);
}

// A NUL ends a name for the system: a path holding one reaches nothing, not the part before it.
TEST(InputFile, APathHoldingANulReachesNothing) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    writeBytes(QFile::encodeName(dir.filePath("song.kz4")), "song");
    for (const QString& path :
         {dir.filePath("song.kz4") + QChar(0) + ".txt", dir.path() + '/' + QChar(0) + "x"}) {
        EXPECT_TRUE(inputPathBytes(path).isEmpty());
        EXPECT_EQ(readInputFile(path, 100).status, InputStatus::CannotOpen);
        EXPECT_EQ(readInputFile(QFile::encodeName(path), 100).status, InputStatus::CannotOpen);
        EXPECT_FALSE(folderListError(path).isEmpty());
        EXPECT_FALSE(isSameFile(path, path));
    }
}

TEST(InputFile, FindsALineLongerThanTheLimit) {
    struct Row {
        QByteArray bytes;
        bool tooLong;
    };
    const Row rows[] = {
        {"", false},           {"abcd", false},        {"abcde", true},          {"ab\r\nabcd\r\n", false},
        {"ab\r\nabcde", true}, {"ab\rabcd\rab", false}, {"a\nb\nc\r\n", true}, // a lone LF is in its line
        {"abcd\r\n\r\nabcd", false},
    };
    for (const Row& r : rows)
        EXPECT_EQ(hasLineLongerThan(std::string_view(r.bytes.constData(), size_t(r.bytes.size())), 4), r.tooLong)
            << r.bytes.constData();
}

// Every file is listed under a readable name of its own and opened by its bytes, and listing
// changes nothing in the folder, not even in a folder the user may not write to.
TEST(InputFile, ListingShowsEveryFileReadablyAndWritesNothing) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray folder = QFile::encodeName(dir.path());
    const QByteArray longLatin1 = "L" + QByteArray(200, '\xE9');  // 201 bytes; 401 in UTF-8
    struct Row {
        QByteArray bytes;
        QString shown;
    };
    const Row rows[] = {
        {"Caf\xE9", u"Café"_qs},                       // Latin-1
        {"Na\xEFve", u"Naïve (2)"_qs},                  // its reading is taken ...
        {"Na\xC3\xAFve", u"Naïve"_qs},                  // ... by this UTF-8 name
        {"C1\x81", u"C1\uFFFD"_qs},                     // undefined in Windows-1252
        {longLatin1, "L" + QString(200, QChar(0xE9))},  // too long for the name's UTF-8 form
        {"Link\xE9", u"Linké"_qs},                      // a link to a file
    };
    for (const Row& r : rows)
        if (!r.bytes.startsWith("Link"))
            writeBytes(folder + '/' + r.bytes, r.bytes);
    ASSERT_EQ(::symlink((folder + "/Caf\xE9").constData(), (folder + "/Link\xE9").constData()), 0);
    ASSERT_EQ(::symlink("/dev/zero", (folder + "/zero").constData()), 0);
    ASSERT_EQ(::mkfifo((folder + "/fifo").constData(), 0644), 0);
    ASSERT_EQ(::mkdir((folder + "/sub").constData(), 0755), 0);

    for (const bool readOnly : {false, true}) {
        ASSERT_EQ(::chmod(folder.constData(), readOnly ? 0555 : 0755), 0);
        const auto before = folderState(folder);
        const QList<ListedFile> listed = listFolder(dir.path());
        EXPECT_EQ(listed.size(), qsizetype(std::size(rows)));
        for (const Row& r : rows) {
            const auto found = std::find_if(listed.begin(), listed.end(), [&](const ListedFile& f) { return f.name == r.shown; });
            ASSERT_NE(found, listed.end()) << r.shown.toStdString();
            EXPECT_EQ(found->bytes, r.bytes);
            const QByteArray content = r.bytes.startsWith("Link") ? QByteArray("Caf\xE9") : r.bytes;
            EXPECT_EQ(readInputFile(dir.path() + '/' + r.shown, 1000).bytes, content) << r.shown.toStdString();
        }
        const QStringList names = listUserDataFiles(dir.path());
        EXPECT_EQ(names.size(), qsizetype(std::size(rows)));
        EXPECT_TRUE(names.contains(u"Café"_qs));
        EXPECT_EQ(readUserDataFile(dir.path() + u"/Naïve (2)"_qs, 100).bytes, QByteArray("Na\xEFve"));
        // The folder beside them is listed as a folder, never as a file.
        const QList<ListedFile> folders = listSubfolders(dir.path());
        ASSERT_EQ(folders.size(), 1);
        EXPECT_EQ(folders[0].name, "sub");
        EXPECT_EQ(folderState(folder), before);
    }
    ::chmod(folder.constData(), 0755);
    // A manager's Delete goes by the shown name and takes the file it was opened by (the link
    // first, so that it does not dangle while the rest go).
    for (const QString& shown : {u"Linké"_qs, u"Café"_qs, u"Naïve (2)"_qs, u"Naïve"_qs, u"C1\uFFFD"_qs,
                                 "L" + QString(200, QChar(0xE9))})
        EXPECT_TRUE(removeListedFile(dir.path() + '/' + shown)) << shown.toStdString();
    EXPECT_TRUE(listFolder(dir.path()).isEmpty());
    for (const Row& r : rows)
        ::unlink((folder + '/' + r.bytes).constData());  // beyond the reach of QTemporaryDir's removal
}

}  // namespace

TEST(InputFileTexts, ByteCountsAreGroupedByThousands) {
    const struct {
        qint64 n;
        const char* text;
    } rows[] = {
        {0, "0 bytes"},
        {1, "1 byte"},
        {999, "999 bytes"},
        {1000, "1,000 bytes"},
        {-1234, "-1,234 bytes"},
        {1170221666, "1,170,221,666 bytes"},
        {-100000, "-100,000 bytes"},
    };
    for (const auto& r : rows)
        EXPECT_EQ(platform::byteCountText(r.n), QString::fromLatin1(r.text)) << r.n;
}
