#include "platform/shell/RecordingShell.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace platform;

namespace {

TEST(ShellOpenUrl, RefusesAnythingButWebAndMailAddresses) {
    RecordingShell rec;
    const char *refused[] = {"file:///etc/passwd",
                             "javascript:",
                             "javascript:alert(1)",
                             "calc.exe",
                             "",
                             "   ",
                             "/usr/bin/xterm",
                             "ftp://example.com",
                             "http://",
                             "http:///etc/passwd",
                             "mailto:",
                             "example.com",
                             "data:text/html,<b>x</b>",
                             "http://exa mple.com",
                             "http://example.com/\nrm -rf /",
                             "smb://host/share",
                             "C:\\Windows\\calc.exe",
                             "-e http://example.com"};
    for (const char *a : refused)
        EXPECT_FALSE(openUrl(QString::fromUtf8(a))) << a;
    EXPECT_TRUE(rec.opened.empty());
    EXPECT_TRUE(rec.started.empty());
}

TEST(ShellOpenUrl, OpensWebAndMailAddresses) {
    RecordingShell rec;
    const char *accepted[] = {
        "http://example.com",         "https://example.com/a/b?c=1&d=2#x",    "HTTPS://Example.com",
        "mailto:someone@example.com", "mailto:a@b.org?subject=Hello%20there", "  http://example.com/  ",
        "www.example.com/tabs"};
    for (const char *a : accepted)
        EXPECT_TRUE(openUrl(QString::fromUtf8(a))) << a;
    ASSERT_EQ(rec.opened.size(), std::size(accepted));
    EXPECT_EQ(rec.opened[0], QUrl(QStringLiteral("http://example.com")));
    EXPECT_EQ(rec.opened[3].scheme(), u"mailto");
    EXPECT_EQ(rec.opened[5].host(), u"example.com");
    EXPECT_EQ(rec.opened[6], QUrl(QStringLiteral("http://www.example.com/tabs")));

    rec.result = false; // the desktop could not open it
    EXPECT_FALSE(openUrl(QStringLiteral("http://example.com")));
}

TEST(ShellStartProgram, PassesArgumentsAsAList) {
    RecordingShell rec;
    EXPECT_TRUE(
        startProgram(QStringLiteral("/opt/plectrona/kz350"), {QStringLiteral("/tmp/my song; rm -rf ~.kz4")}));
    EXPECT_FALSE(startProgram(QString(), {QStringLiteral("x")}));
    ASSERT_EQ(rec.started.size(), 1u);
    EXPECT_EQ(rec.started[0].program, u"/opt/plectrona/kz350");
    EXPECT_EQ(rec.started[0].args, QStringList{QStringLiteral("/tmp/my song; rm -rf ~.kz4")});
}

TEST(ShellLongPathName, GivesCanonicalPathOfExistingFilesOnly) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QDir(dir.path()).mkdir(QStringLiteral("sub"));
    QFile f(dir.path() + QStringLiteral("/song file.kz4"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    const QString canonical = QFileInfo(f.fileName()).canonicalFilePath();
    EXPECT_EQ(longPathName(dir.path() + QStringLiteral("/sub/../song file.kz4")), canonical);
    EXPECT_EQ(longPathName(f.fileName()), canonical);
    EXPECT_EQ(longPathName(dir.path() + QStringLiteral("/missing.kz4")), QString());
    EXPECT_EQ(longPathName(QString()), QString());
}

} // namespace
