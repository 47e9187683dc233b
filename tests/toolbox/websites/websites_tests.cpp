/*
 * Tests the site manager page: saving a site to a file named after it under "My Websites" in the
 * user data root, reading it back, damaged files, characters the file cannot hold, refused names,
 * deletion, and which addresses get opened. Each test gets a fresh temporary data root and a page
 * built with a host that counts main-list refreshes. The recording dialogs and shell capture
 * message boxes and opened addresses.
 */
#include "platform/dialogs/RecordingDialogs.h"
#include "platform/shell/RecordingShell.h"
#include "platform/userdata/UserData.h"
#include "toolbox/websites/SiteManager.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tw = toolbox::websites;

namespace {

class Sites : public ::testing::Test {
protected:
    void SetUp() override {
        // Points user data at the temporary directory so every file the page writes stays inside
        // it.
        platform::setUserDataRoot(root.path());
        tw::SiteManagerHost host;
        host.refreshMainSites = [this] { ++mainRefreshes; };
        page = std::make_unique<tw::SiteManager>(nullptr, host);
        page->InitWebsiteFolder();
    }
    // Undone in TearDown, which runs before the fixture's temporary directory is removed.
    void TearDown() override { platform::setUserDataRoot({}); }
    QString file(const QString& name) const { return root.filePath("My Websites/" + name); }
    void choose(const QString& name) {
        // findItems().value(0) yields null when no site has that name.
        page->sitesList()->setCurrentItem(page->sitesList()->findItems(name, Qt::MatchExactly).value(0));
        page->sitesList_Click();
    }
    QTemporaryDir root;
    platform::RecordingDialogs dialogs;
    platform::RecordingShell shell;
    std::unique_ptr<tw::SiteManager> page;
    int mainRefreshes = 0;
};

TEST_F(Sites, SavedSiteComesBackExactlyAndReplacesByName) {
    page->siteName()->setText("Guitar Sites");
    page->siteURL()->setText("https://example.org/tabs");
    page->txtDesc()->setPlainText("Two lines, \"quoted\"\n  and indented");
    page->lblWebsiteOption_Click(2);
    QFile f(file("Guitar Sites"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The URL is the first line and the description follows, each line ending in CRLF, with quotes
    // and leading spaces kept as typed.
    EXPECT_EQ(f.readAll(), "https://example.org/tabs\r\nTwo lines, \"quoted\"\r\n  and indented\r\n");
    f.close();
    EXPECT_EQ(mainRefreshes, 1);
    page->txtDesc()->setPlainText("newer");
    // Saving under the same name replaces the file, so the list still holds one entry.
    page->SaveWebsite();
    EXPECT_EQ(page->sitesList()->count(), 1);
    page->siteName()->clear();
    page->siteURL()->clear();
    // Choosing fills all three boxes from the file, the name included, with the newer description.
    choose("Guitar Sites");
    EXPECT_EQ(page->siteURL()->text(), "https://example.org/tabs");
    EXPECT_EQ(page->txtDesc()->toPlainText(), "newer");
    EXPECT_EQ(page->siteName()->text(), "Guitar Sites");
    EXPECT_TRUE(dialogs.shown().empty());
}

// Files from any editor open whatever their line ends; a file that is not a site file (binary
// bytes, far too large) says it is damaged and shows nothing of itself.
TEST_F(Sites, AnyLineEndsOpenAndDamagedFilesSaySo) {
    // CR, LF and CRLF files all yield description lines joined by LF; a file holding only an
    // address gives an empty description.
    struct Row {
        const char* name;
        QByteArray bytes;
        const char* url;  // nullptr: damaged
        const char* description;
    } rows[] = {
        {"crlf", "https://a.example/\r\none\r\ntwo\r\n", "https://a.example/", "one\ntwo"},
        {"lf", "https://b.example/\none\ntwo\n", "https://b.example/", "one\ntwo"},
        {"cr", "https://c.example/\rone\rtwo\r", "https://c.example/", "one\ntwo"},
        {"address only", "https://d.example/", "https://d.example/", ""},
        {"binary", QByteArray("\x7f" "ELF\x02\x01\x01\0\0\0", 10), nullptr, nullptr},
        {"too large", QByteArray(tw::kMaxSiteBytes + 1, 'a'), nullptr, nullptr},
    };
    // Written raw, not through the page, then picked up by refreshList.
    for (const Row& r : rows) {
        QFile f(file(r.name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(r.bytes);
    }
    page->refreshList();
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // Every box is set to "before" so a refused file can be seen to leave all three untouched.
        page->siteURL()->setText("before");
        page->txtDesc()->setPlainText("before");
        page->siteName()->setText("before");
        dialogs.clear();
        if (!r.url)
            dialogs.answerMsgBox(platform::vbOK);
        choose(r.name);
        if (r.url) {
            EXPECT_EQ(page->siteURL()->text(), r.url);
            EXPECT_EQ(page->txtDesc()->toPlainText(), r.description);
            EXPECT_TRUE(dialogs.shown().empty());
        } else {
            EXPECT_EQ(page->siteURL()->text(), "before");
            EXPECT_EQ(page->txtDesc()->toPlainText(), "before");
            EXPECT_EQ(page->siteName()->text(), "before");
            ASSERT_EQ(dialogs.shown().size(), 1u);
            EXPECT_EQ(dialogs.shown()[0].prompt, QStringLiteral("The website '%1' is corrupt and cannot be opened.").arg(r.name));
        }
    }
}

TEST_F(Sites, CharactersTheFileCannotHoldAreNamedBeforeSaving) {
    page->siteName()->setText("S");
    // The URL and description mix a Latin-1 character with characters outside Latin-1.
    page->siteURL()->setText(QString::fromUtf8("https://\u65e5\u672c.example"));
    page->txtDesc()->setPlainText(QString::fromUtf8("Caf\u00e9 \u0142"));
    dialogs.answerMsgBox(platform::vbNo);
    page->SaveWebsite();
    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_EQ(dialogs.shown()[0].title, "Confirmation Required");
    // The prompt lists each character that cannot be stored, separated by spaces, and ends the
    // list with a newline.
    EXPECT_TRUE(dialogs.shown()[0].prompt.contains(QString::fromUtf8(": \u65e5 \u672c \u0142\n")))
        << dialogs.shown()[0].prompt.toStdString();
    // Answering No writes nothing.
    EXPECT_FALSE(QFile::exists(file("S")));

    dialogs.answerMsgBox(platform::vbYes);
    page->SaveWebsite();
    QFile f(file("S"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // With Yes the file is written in Latin-1: é stays the single byte E9, and each character
    // outside it becomes ?.
    EXPECT_EQ(f.readAll(), "https://??.example\r\nCaf\xe9 ?\r\n");
}

TEST_F(Sites, BadNamesAreRefusedWithTheMessage) {
    // An empty name, a slash and a parent step are each refused.
    for (const char* bad : {"", "a/b", "../x"}) {
        dialogs.answerMsgBox(platform::vbOK);
        page->siteName()->setText(bad);
        page->SaveWebsite();
        EXPECT_EQ(dialogs.shown().back().title, "Validation Error") << bad;
    }
    // One Validation Error box per refusal, and no file written, neither in the folder nor one
    // level up as x.
    EXPECT_EQ(dialogs.shown().size(), 3u);
    EXPECT_EQ(QDir(root.filePath("My Websites")).entryList(QDir::Files).size(), 0);
    EXPECT_FALSE(QFile::exists(root.filePath("x")));
}

TEST_F(Sites, DeleteAsksAndEmptiesTheBoxes) {
    page->lblWebsiteOption_Click(1);  // nothing chosen: only the main list refreshes
    EXPECT_TRUE(dialogs.shown().empty());
    EXPECT_EQ(mainRefreshes, 1);
    page->siteName()->setText("S");
    page->SaveWebsite();
    choose("S");
    dialogs.answerMsgBox(platform::vbNo);
    page->lblWebsiteOption_Click(1);
    // Answering No keeps the file.
    EXPECT_EQ(dialogs.shown().back().prompt, "Are you sure you want to delete the website 'S'? Deleting is not undo-able.");
    EXPECT_TRUE(QFile::exists(file("S")));
    dialogs.answerMsgBox(platform::vbYes);
    // Yes deletes it, empties the list and clears the name and URL boxes.
    page->lblWebsiteOption_Click(1);
    EXPECT_FALSE(QFile::exists(file("S")));
    EXPECT_EQ(page->sitesList()->count(), 0);
    EXPECT_TRUE(page->siteName()->text().isEmpty());
    EXPECT_TRUE(page->siteURL()->text().isEmpty());
}

TEST_F(Sites, OnlyWebAndMailAddressesAreOpened) {
    struct Row {
        const char* address;
        bool opened;
    };
    // Only the https and mailto rows reach the shell; empty text, a file URL and a plain path are
    // not opened.
    for (const Row& r : {Row{"https://example.org/", true}, Row{"mailto:a@b.c", true}, Row{"", false},
                         Row{"file:///etc/passwd", false}, Row{"/usr/bin/xterm", false}}) {
        shell.opened.clear();
        page->siteURL()->setText(r.address);
        // Option 3 opens the address in the URL box.
        page->lblWebsiteOption_Click(3);
        EXPECT_EQ(shell.opened.size(), r.opened ? 1u : 0u) << r.address;
    }
}

}  // namespace
