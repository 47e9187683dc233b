/*
 * Tests the shell helpers openUrl, startProgram and longPathName against a RecordingShell, which
 * records each url opened and each program started. Each test makes its own RecordingShell before
 * calling the helpers, then checks what it recorded. Refused input must leave both lists empty,
 * and accepted input appears in call order. Setting the recorder's result to false makes openUrl
 * report failure.
 */
#include "platform/shell/RecordingShell.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace platform;

namespace {

TEST(ShellOpenUrl, RefusesAnythingButWebAndMailAddresses) {
    RecordingShell rec;
    // Covers other schemes, scheme-only and host-less addresses, bare paths and program names,
    // blanks, embedded space or newline, a leading option, and an encoded query in an empty
    // mailto.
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
                             "-e http://example.com",
                             "mailto:%3Fattach=/etc/passwd"};
    for (const char *a : refused)
        EXPECT_FALSE(openUrl(QString::fromUtf8(a))) << a;
    // A refused address reaches neither list, so refusal also starts no program in its place.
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
    // One recorded url per accepted address, in call order, so the indexes below match the array.
    ASSERT_EQ(rec.opened.size(), std::size(accepted));
    EXPECT_EQ(rec.opened[0], QUrl(QStringLiteral("http://example.com")));
    EXPECT_EQ(rec.opened[3].scheme(), u"mailto");
    EXPECT_EQ(rec.opened[5].host(), u"example.com");
    EXPECT_EQ(rec.opened[6], QUrl(QStringLiteral("http://www.example.com/tabs")));

    // openUrl returns what the shell reports, so a valid address still gives false when opening
    // fails.
    rec.result = false; // the desktop could not open it
    EXPECT_FALSE(openUrl(QStringLiteral("http://example.com")));
}

// A mail link from outside keeps only the fields a message needs: a mail program that honours
// attach= must never be handed a file to send.
TEST(ShellOpenUrl, MailLinksKeepOnlySubjectBodyCcAndBcc) {
    RecordingShell rec;
    // Each row pairs an incoming address with the exact fully encoded url that must be recorded
    // for it.
    struct Row {
        const char *address;
        const char *opened;
    } rows[] = {
        {"mailto:x@example.com?attach=/etc/passwd", "mailto:x@example.com"},
        {"mailto:x@example.com?subject=Hi%20there&attach=%2Fetc%2Fpasswd&body=a%26b",
         "mailto:x@example.com?subject=Hi%20there&body=a%26b"},
        {"mailto:x@example.com?Subject=Technical%20Enquiry", "mailto:x@example.com?Subject=Technical%20Enquiry"},
        {"mailto:x@example.com?cc=a@b.org&BCC=c@d.org&attachment=~/.ssh/id_rsa&%61ttach=x",
         "mailto:x@example.com?cc=a@b.org&BCC=c@d.org"},
        {"mailto:x@example.com?to=y@example.com&in-reply-to=z", "mailto:x@example.com"},
        {"mailto:x@example.com#attach=x", "mailto:x@example.com"},
        // The mail program decodes the address: an encoded "?" or "#" ends it there too.
        {"mailto:x@example.com%3Fattach=/etc/passwd", "mailto:x@example.com"},
        {"mailto:x@example.com%3fsubject=a%26attach=/etc/passwd?body=b", "mailto:x@example.com?body=b"},
        {"mailto:x@example.com%23attach=x", "mailto:x@example.com"},
        {"mailto:x%40example.com", "mailto:x@example.com"},
    };
    for (const Row &r : rows)
        EXPECT_TRUE(openUrl(QString::fromUtf8(r.address))) << r.address;
    ASSERT_EQ(rec.opened.size(), std::size(rows));
    // Compared FullyEncoded so kept escapes count: subject=Hi%20there must survive as written
    // while attach=%2Fetc%2Fpasswd is gone.
    for (size_t i = 0; i < std::size(rows); ++i)
        EXPECT_EQ(rec.opened[i].toString(QUrl::FullyEncoded), QString::fromUtf8(rows[i].opened)) << rows[i].address;
}

// An address longer than any the program opens is refused whole, never cut and opened.
TEST(ShellOpenUrl, RefusesAnAddressLongerThanTheLimit) {
    RecordingShell rec;
    const QString head = QStringLiteral("http://example.com/");
    // With kMaxAddressChars as N, head plus N minus head.size() letters is exactly N characters
    // and opens; one letter more is refused.
    EXPECT_TRUE(openUrl(head + QString(kMaxAddressChars - head.size(), u'a')));
    EXPECT_FALSE(openUrl(head + QString(kMaxAddressChars - head.size() + 1, u'a')));
    EXPECT_FALSE(openUrl(head + QString(100000, u'a')));
    // Only the address exactly at the limit was recorded.
    EXPECT_EQ(rec.opened.size(), 1u);
}

TEST(ShellStartProgram, PassesArgumentsAsAList) {
    RecordingShell rec;
    // The space and semicolon stay inside one argument, so the list passes through unsplit.
    EXPECT_TRUE(
        startProgram(QStringLiteral("/opt/plectrona/kz350"), {QStringLiteral("/tmp/my song; rm -rf ~.kz4")}));
    // An empty program name is refused and not recorded.
    EXPECT_FALSE(startProgram(QString(), {QStringLiteral("x")}));
    ASSERT_EQ(rec.started.size(), 1u);
    EXPECT_EQ(rec.started[0].program, u"/opt/plectrona/kz350");
    EXPECT_EQ(rec.started[0].args, QStringList{QStringLiteral("/tmp/my song; rm -rf ~.kz4")});
}

TEST(ShellLongPathName, GivesCanonicalPathOfExistingFilesOnly) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // sub must exist for sub/.. in the path below to resolve back to the directory.
    QDir(dir.path()).mkdir(QStringLiteral("sub"));
    QFile f(dir.path() + QStringLiteral("/song file.kz4"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    // canonicalFilePath resolves any symlink in the temporary path, so the expectation holds
    // wherever the temporary dir really lives.
    const QString canonical = QFileInfo(f.fileName()).canonicalFilePath();
    EXPECT_EQ(longPathName(dir.path() + QStringLiteral("/sub/../song file.kz4")), canonical);
    EXPECT_EQ(longPathName(f.fileName()), canonical);
    // A missing file gives an empty string rather than the input back.
    EXPECT_EQ(longPathName(dir.path() + QStringLiteral("/missing.kz4")), QString());
    EXPECT_EQ(longPathName(QString()), QString());
}

} // namespace
