/*
 * Checks the band manager page against temporary user-data and settings folders, with recorded
 * message boxes and shell launches in place of real ones. Members come from the "KZ3101"/"Band"
 * settings section, shown with defaults where nothing is stored, and each edit is written back at
 * once. Gigs are files under "My Gigs" named from the date and venue boxes, and they are saved,
 * loaded and deleted through the option labels. Queued answers are consumed in order by the boxes
 * that the page shows.
 */
#include "platform/dialogs/RecordingDialogs.h"
#include "platform/settings/Settings.h"
#include "platform/shell/RecordingShell.h"
#include "platform/userdata/UserData.h"
#include "render/DrawingSurface.h"
#include "toolbox/band/BandManager.h"
#include "toolbox/shell/ToolLabel.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tb = toolbox::band;

namespace {

// Members 1 and 6 are the ends of the valid range; 0 and 7 fall outside it and give empty keys.
TEST(BandKeys, OneKeyPerFieldForMembersOneToSix) {
    struct Row {
        int16_t n;
        const char* name;
        const char* equipment;
    };
    for (const Row& r : {Row{1, "member1name", "member1Equipment"}, Row{6, "member6name", "member6Equipment"},
                         Row{0, "", ""}, Row{7, "", ""}}) {
        EXPECT_EQ(tb::MemberNameKey(r.n), r.name);
        EXPECT_EQ(tb::MemberEquipmentKey(r.n), r.equipment);
    }
    EXPECT_EQ(tb::MemberEmailKey(3), "member3Email");
    // With a one-digit day the expected parts show the name is cut at fixed places, not at the
    // dashes. "03-3-2002 -- Club" gives day "3-" from characters 3–4, year "002 " from 6–9 and
    // venue "lub" from 14 on.
    const tb::GigName shifted = tb::splitGigFileName("03-3-2002 -- Club");
    EXPECT_EQ(shifted.day, "3-");
    EXPECT_EQ(shifted.year, "002 ");
    EXPECT_EQ(shifted.venue, "lub");
}

// Each case gets its own user-data root and settings folder, so nothing stored by one case is seen
// by another.
class Band : public ::testing::Test {
protected:
    void SetUp() override {
        platform::setUserDataRoot(root.path());
        platform::setSettingsFolder(config.path());
        page = std::make_unique<tb::BandManager>();
    }
    void TearDown() override {
        // The page is destroyed first, while the temporary folders are still the ones set.
        page.reset();
        platform::setSettingsFolder({});
        platform::setUserDataRoot({});
    }
    // Loads the member names, then the gig list, then the first member into the edit boxes.
    void load() {
        page->LoadMemberNames();
        page->InitGigManager();
        page->LoadFirstMember();
    }
    // "<unset>" is the default, so a key that was never written differs from one written empty.
    QString stored(const QString& key) { return platform::GetSetting("KZ3101", "Band", key, "<unset>"); }
    // The click handler is called by hand after the index changes, as a user's pick would run it.
    void chooseMember(int index) {
        page->lstMembers()->setCurrentIndex(index);
        page->lstMembers_Click();
    }
    QTemporaryDir root, config;
    platform::RecordingDialogs dialogs;
    platform::RecordingShell shell;
    std::unique_ptr<tb::BandManager> page;
};

TEST_F(Band, MembersLoadWithDefaultsAndEveryKeystrokeIsStored) {
    platform::SaveSetting("KZ3101", "Band", "member1name", "Ann");
    platform::SaveSetting("KZ3101", "Band", "member1Equipment", "Amp");
    load();
    EXPECT_EQ(page->txtMemberName()->text(), "Ann");
    EXPECT_EQ(page->txtMemberEquipment()->toPlainText(), "Amp");  // found without regard to case
    EXPECT_EQ(page->lblBandOption(1)->text(), "Email Ann");
    EXPECT_EQ(page->lblBandOption(5)->text(), "Print Ann's Details");
    EXPECT_EQ(stored("member1telephone"), "<unset>");

    // Index 2 is member 3, who has nothing stored, so the boxes show the defaults.
    chooseMember(2);
    EXPECT_EQ(page->txtMemberName()->text(), "Member 3");
    EXPECT_EQ(page->txtMemberAddress()->toPlainText(), "<none specified>");
    EXPECT_EQ(stored("member3name"), "<unset>");  // choosing stores nothing
    // A single keystroke is enough to store the member's field under a key carrying the member's
    // number.
    page->txtMemberTelephone()->setText("5");
    EXPECT_EQ(stored("member3telephone"), "5");
    page->txtMemberAddress()->setPlainText("1 Road\nTown");
    EXPECT_EQ(stored("member3address"), "1 Road\nTown");

    // Index 1 is member 2; renaming updates the list entry and both option labels straight away.
    chooseMember(1);
    page->txtMemberName()->setText("Bob");
    EXPECT_EQ(page->lstMembers()->itemText(1), "Bob");
    EXPECT_EQ(page->lblBandOption(1)->text(), "Email Bob");
    EXPECT_EQ(page->lblBandOption(5)->text(), "Print Bob's Details");
    EXPECT_EQ(stored("member2name"), "Bob");
}

TEST_F(Band, MailGoesOutOnlyAsAMailLink) {
    load();
    page->txtMemberEmail()->setText("ann@example.org");
    // Option 1 sends mail only by opening a mailto link through the shell; no program is started.
    page->lblBandOption_Click(1);
    ASSERT_EQ(shell.opened.size(), 1u);
    EXPECT_EQ(shell.opened[0].toString(), "mailto:ann@example.org");
    EXPECT_TRUE(shell.started.empty());
}

TEST_F(Band, GigsSaveLoadReplaceAndDelete) {
    load();
    // Option 1 switches to the gig view, which hides the member panel and prefills the date with a
    // four-digit year and a two-digit day.
    page->optBandOption_Click(1);
    EXPECT_TRUE(page->picBandManager()->isHidden());
    EXPECT_EQ(page->txtyear()->text().size(), 4);
    EXPECT_EQ(page->txtday()->text().size(), 2);

    page->txtname()->setText("Club");
    page->txtmonth()->setText("03");
    page->txtday()->setText("05");
    page->txtyear()->setText("2002");
    page->txtmemo()->setPlainText(" a, \"b\"\nsecond");
    // This queued OK answers the "Done" box that a successful save shows.
    dialogs.answerMsgBox(platform::vbOK);
    page->lblBandOption_Click(4);
    EXPECT_EQ(dialogs.shown().back().title, "Done");
    EXPECT_EQ(dialogs.shown().back().prompt, "The gig 'Club' has been saved successfully.");
    // The file name puts month, day and year first, then " -- " and the venue.
    QFile f(root.filePath("My Gigs/03-05-2002 -- Club"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Line breaks become CRLF with one more at the end; the leading space, comma and quotes are
    // written as typed.
    EXPECT_EQ(f.readAll(), " a, \"b\"\r\nsecond\r\n");
    f.close();

    page->txtname()->clear();
    page->txtmemo()->clear();
    page->File2()->setCurrentRow(0);
    // Loading the gig takes the date and venue back from the file name and the memo from its
    // content.
    page->File2_Click();
    EXPECT_EQ(page->txtname()->text(), "Club");
    EXPECT_EQ(page->txtmonth()->text(), "03");
    EXPECT_EQ(page->txtday()->text(), "05");
    EXPECT_EQ(page->txtyear()->text(), "2002");
    EXPECT_EQ(page->txtmemo()->toPlainText(), " a, \"b\"\nsecond");

    // Option 3 asks before deleting: "No" keeps the file, and a later "Yes" removes it and empties
    // the list.
    dialogs.answerMsgBox(platform::vbNo);
    page->lblBandOption_Click(3);
    EXPECT_TRUE(QFile::exists(root.filePath("My Gigs/03-05-2002 -- Club")));
    page->File2()->setCurrentRow(0);
    dialogs.answerMsgBox(platform::vbYes);
    page->lblBandOption_Click(3);
    EXPECT_FALSE(QFile::exists(root.filePath("My Gigs/03-05-2002 -- Club")));
    EXPECT_EQ(page->File2()->count(), 0);
}

// A gig file of one 1 MiB line shows what its box holds, and no more of it is read.
TEST_F(Band, AHugeGigFileShowsWhatTheBoxHolds) {
    ASSERT_TRUE(QDir().mkpath(root.filePath("My Gigs")));
    QFile f(root.filePath("My Gigs/03-05-2002 -- Huge"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // 1 << 20 is 1,048,576 bytes with no line break.
    f.write(QByteArray(1 << 20, 'n'));
    f.close();
    load();
    page->optBandOption_Click(1);
    page->File2()->setCurrentRow(0);
    page->File2_Click();
    EXPECT_EQ(page->txtname()->text(), "Huge");
    // Only the first 2000 characters reach the memo box.
    EXPECT_EQ(page->txtmemo()->toPlainText(), QString(2000, u'n'));
    // gigNotesOf cuts at 2000 characters even when the line ends in a CRLF further on.
    EXPECT_EQ(toolbox::band::gigNotesOf(QByteArray(5000, 'x') + "\r\n").size(), 2000);
}

TEST_F(Band, NotesTheFileCannotHoldAreNamedBeforeSaving) {
    load();
    page->optBandOption_Click(1);
    page->txtname()->setText("Club");
    page->txtmonth()->setText("03");
    page->txtday()->setText("05");
    page->txtyear()->setText("2002");
    // Only "é" has a single-byte form in the file; "ł", "日" and "本" have none.
    page->txtmemo()->setPlainText(QString::fromUtf8("Caf\u00e9 \u0142 \u65e5\u672c"));
    const QString path = root.filePath("My Gigs/03-05-2002 -- Club");

    // Declining the confirmation that names the unwritable characters writes no file.
    dialogs.answerMsgBox(platform::vbNo);
    page->lblBandOption_Click(4);
    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_EQ(dialogs.shown()[0].title, "Confirmation Required");
    EXPECT_TRUE(dialogs.shown()[0].prompt.contains(QString::fromUtf8(": \u0142 \u65e5 \u672c\n")))
        << dialogs.shown()[0].prompt.toStdString();
    EXPECT_FALSE(QFile::exists(path));

    // The first answer confirms the save and the second closes the "Done" box.
    dialogs.answerMsgBox(platform::vbYes);
    dialogs.answerMsgBox(platform::vbOK);
    page->lblBandOption_Click(4);
    EXPECT_EQ(dialogs.shown().back().prompt,
              QString::fromUtf8("The gig 'Club' has been saved, with '?' in place of \u0142 \u65e5 \u672c."));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // "é" is written as one byte and each unwritable character as '?', followed by CRLF.
    EXPECT_EQ(f.readAll(), "Caf\xe9 ? ??\r\n");
}

TEST_F(Band, BadVenuesAreReported) {
    load();
    struct Row {
        const char* venue;
        const char* title;
    };
    // An empty venue gives "Error"; a slash or a backslash, which would reach into another folder,
    // gives "Validation Error".
    for (const Row& r : {Row{"", "Error"}, Row{"a/b", "Validation Error"}, Row{"a\\b", "Validation Error"}}) {
        dialogs.answerMsgBox(platform::vbOK);
        page->txtname()->setText(r.venue);
        page->lblBandOption_Click(4);
        EXPECT_EQ(dialogs.shown().back().title, r.title) << r.venue;
    }
    EXPECT_EQ(dialogs.shown()[0].prompt, "A Gig name must have at least one character.");
    // None of the refused venues left a gig file behind.
    EXPECT_EQ(page->File2()->count(), 0);
}

TEST_F(Band, MemberPrintoutUnderlinesOnlyItsHeading) {
    load();
    page->txtMemberName()->setText("Bob");
    render::RecordingSurface printer;
    // The recording surface keeps each drawing step, and only its text steps are checked here.
    page->PrintMemberDetails(printer);
    std::vector<render::RecordingSurface::Op> texts;
    for (const auto& op : printer.ops)
        if (op.kind == render::RecordingSurface::Kind::Text)
            texts.push_back(op);
    // At least three texts are needed before the first two are indexed.
    ASSERT_GE(texts.size(), 3u);
    EXPECT_EQ(texts[0].text, "Band Member Details - Printed With Plectrona 3.5");
    EXPECT_TRUE(texts[0].underline);
    EXPECT_EQ(texts[0].size, 12);
    EXPECT_EQ(texts[1].text, "Member: Bob");
    for (size_t i = 1; i < texts.size(); ++i) {
        EXPECT_FALSE(texts[i].underline) << i;
        EXPECT_EQ(texts[i].size, 9) << i;
    }
}

}  // namespace
