/*
 * Tests how command-line bytes become file names. Valid UTF-8 is kept whatever the locale, and
 * other bytes are decoded in the locale's codeset. The rows show Windows-1252 used instead for the
 * ASCII codeset, an unknown codeset, and bytes invalid in the codeset. Each decoded argument keeps
 * its raw bytes, so fileNameBytes can give back the exact bytes for a name taken from the command
 * line. Other tests cover joining the arguments into one text and resolving a file by its byte
 * name.
 */
#include "platform/commandline/CommandLine.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace platform;

namespace {

TEST(CommandLineDecoding, KeepsUtf8AndDecodesOtherBytesInTheLocaleCodesetOrWindows1252) {
    struct Row {
        const char* name;
        QByteArray bytes;
        QByteArray codeset;
        QString expected;
    };
    // Each row pairs bytes with a codeset and the name expected; the rows with the UTF-8 codeset
    // and invalid bytes show the fallback rather than the locale.
    const Row rows[] = {
        {"valid UTF-8 whatever the codeset", "/tmp/Caf\xc3\xa9.kz4", "ISO-8859-5", u"/tmp/Café.kz4"_qs},
        {"Latin-1 byte under UTF-8", "/tmp/Caf\xe9.kz4", "UTF-8", u"/tmp/Café.kz4"_qs},
        {"cp1252-only byte under utf8", "\x80uro \x93q\x94.kz4", "utf8", u"€uro “q”.kz4"_qs},
        {"the C locale's ASCII", "Caf\xe9.kz4", "ANSI_X3.4-1968", u"Café.kz4"_qs},
        {"a single-byte codeset", "\xe9\xc7.kz4", "KOI8-R", u"Иг.kz4"_qs},
        {"a codeset the bytes are invalid in", "Caf\xe9.kz4", "EUC-JP", u"Café.kz4"_qs},
        {"an unknown codeset", "Caf\xe9.kz4", "NO-SUCH-CODESET", u"Café.kz4"_qs},
        {"UTF-8 folders around one old name", "/home/Jos\xc3\xa9/Caf\xe9/s.kz4", "UTF-8",
         u"/home/José/Café/s.kz4"_qs},
        {"a leading byte-order mark stays", "\xef\xbb\xbfx.kz4", "ISO-8859-1", u"\uFEFFx.kz4"_qs},
    };
    for (const Row& r : rows)
        EXPECT_EQ(decodeFileName(r.bytes, r.codeset), r.expected) << r.name;
}

// The codeset comes from the environment the program was started in.
class CommandLineLocale : public ::testing::Test {
protected:
    // Puts LC_ALL back as the test found it, unsetting it when it was absent, so later tests see
    // the start environment.
    void TearDown() override {
        if (saved.isNull())
            qunsetenv("LC_ALL");
        else
            qputenv("LC_ALL", saved);
    }
    // Read when the fixture is made, before the test body changes the variable.
    const QByteArray saved = qgetenv("LC_ALL");
    const QByteArray bytes = "/tmp/\xe9\xc7.kz4";
};

TEST_F(CommandLineLocale, TheCLocaleFallsBackToWindows1252) {
    qputenv("LC_ALL", "C");
    EXPECT_EQ(localeCodeset(), "ANSI_X3.4-1968");
    // Under the C locale the non-ASCII bytes fall back to Windows-1252, while bytes keeps the
    // exact input for opening the file.
    const CommandLineArgument a = decodeArgument(bytes);
    EXPECT_EQ(a.name, u"/tmp/éÇ.kz4"_qs);
    EXPECT_EQ(a.bytes, bytes);
}

TEST_F(CommandLineLocale, AnInstalledNonUtf8LocaleDecodesInItsCodeset) {
    QProcess list;
    // Walks the locales listed by `locale -a` and tests the first whose codeset is neither UTF-8
    // nor ASCII, then stops; the test is skipped when no such locale exists.
    list.start("locale", {"-a"});
    ASSERT_TRUE(list.waitForFinished(5000));
    for (const QString& l :
         QString::fromLocal8Bit(list.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts)) {
        qputenv("LC_ALL", l.toLocal8Bit());
        const QByteArray codeset = localeCodeset();
        if (codeset == "UTF-8" || codeset == "ANSI_X3.4-1968")
            continue;
        EXPECT_EQ(decodeArgument(bytes).name, decodeFileName(bytes, codeset)) << l.toStdString();
        // Also checks that this locale's decoding differs from UTF-8's, so the first check cannot
        // pass merely by ignoring the locale.
        EXPECT_NE(decodeArgument(bytes).name, decodeFileName(bytes, "UTF-8")) << l.toStdString();
        return;
    }
    GTEST_SKIP() << "no locale with a codeset other than UTF-8 and ASCII is installed";
}

TEST(CommandLineArguments, GiveTheBytesOfTheWholeCommandLineOrTheTextInsideItsQuotes) {
    struct Row {
        const char* name;
        QList<QByteArray> arguments;
        QString asked;
        QByteArray expected;
    };
    // Asking for the whole joined text, with or without its quotes, gives the original bytes; any
    // other name, or no arguments at all, gives the name's own encoding, which the rows expect as
    // UTF-8.
    const Row rows[] = {
        {"one argument", {"/m/Caf\xe9.kz4"}, u"/m/Café.kz4"_qs, "/m/Caf\xe9.kz4"},
        {"between quotes", {"\"/m/Caf\xe9 x.kz4\""}, u"/m/Café x.kz4"_qs, "/m/Caf\xe9 x.kz4"},
        {"arguments joined by blanks", {"/m/My", "Caf\xe9.kz4"}, u"/m/My Café.kz4"_qs, "/m/My Caf\xe9.kz4"},
        {"another name as Qt encodes it", {"/m/Caf\xe9.kz4"}, u"/m/Café"_qs, "/m/Caf\xc3\xa9"},
        {"no arguments", {}, u"/m/Café"_qs, "/m/Caf\xc3\xa9"},
    };
    for (const Row& r : rows) {
        QList<CommandLineArgument> args;
        for (const QByteArray& b : r.arguments)
            args << decodeArgument(b);
        setCommandLineArguments(args);
        EXPECT_EQ(fileNameBytes(r.asked), r.expected) << r.name;
    }
    // The loop's last row set no arguments, so the text is empty; two arguments are then joined by
    // one blank.
    EXPECT_EQ(commandLineText(), "");
    setCommandLineArguments({decodeArgument("a\xe9"), decodeArgument("b")});
    EXPECT_EQ(commandLineText(), u"aé b"_qs);
    // Clears the arguments so later tests start with none.
    setCommandLineArguments({});
}

TEST(CommandLineFiles, ReadsByTheBytesOfTheName) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray folder = QFile::encodeName(dir.path());
    const QByteArray song = folder + "/Caf\xe9.kz4";
    // The file is made through the POSIX calls with the raw byte name, which is not valid UTF-8.
    const int fd = ::open(song.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "abc\r\n", 5), 5);
    ::close(fd);
    ASSERT_EQ(::mkfifo((folder + "/pipe").constData(), 0644), 0);

    // The "." step is resolved and the canonical folder is joined to the file's original bytes; a
    // missing file or an empty name gives empty bytes.
    EXPECT_EQ(longPathBytes(folder + "/./Caf\xe9.kz4"),
              QFile::encodeName(QDir(dir.path()).canonicalPath()) + "/Caf\xe9.kz4");
    EXPECT_TRUE(longPathBytes(folder + "/Gone\xe9.kz4").isEmpty());
    EXPECT_TRUE(longPathBytes("").isEmpty());

    ::unlink(song.constData());  // beyond the reach of QTemporaryDir's removal
}

}  // namespace
