/*
 * Tests the address box, which runs an app command when the text is one of its command words and
 * otherwise treats the text as an address handed to the shell. Command words are matched without
 * regard to the case of a to z, and the text must hold nothing else; anything else is checked as
 * an address, and only http, https and mailto addresses naming a site or a recipient are opened.
 * Each refusal shows one exclamation message carrying the reason, and an address longer than the
 * limit is refused outright. The Enter key runs the same path from the text box.
 */
#include "mainwindow/dialogs/AddressBox.h"
#include "platform/dialogs/RecordingDialogs.h"
#include "platform/shell/RecordingShell.h"
#include "platform/shell/Shell.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

using dialogs::AddressAction;

struct AddressBoxTest : ::testing::Test {
    dialogs::AddressCommands commands() {
        // Each slot gets a closure that appends its own word to ran, so a test sees which command
        // ran and how many times.
        auto record = [this](const char* what) { return [this, what] { ran << what; }; };
        dialogs::AddressCommands c;
        c.options = record("options");
        c.toolbox = record("toolbox");
        c.exit = record("exit");
        c.fileOpen = record("open");
        c.fileSave = record("save");
        c.filePrint = record("print");
        // The keyboard instruments are not there: their slots stay empty.
        return c;
    }
    // Commands append here in the order they run.
    QStringList ran;
    // Held for the fixture's lifetime; tests read what it was asked to open or start.
    platform::RecordingShell shell;
};

TEST_F(AddressBoxTest, WordsRunTheirCommandAndAnythingElseIsAnAddress) {
    struct Case {
        QString text;
        QString ran;     // command run, or ""
        QString opened;  // address opened, or ""
        QString told;    // the refusal's reason, or "" when nothing is said
    };
    const QString onlyWeb = "only web pages (http, https) and mail addresses (mailto) are opened.";
    const Case cases[] = {
        {"SHORTCUT.OPTIONS", "options", "", ""},
        {"shortcut.tools", "toolbox", "", ""},
        {"Hidden.TomToms", "", "", ""},
        {"HIDDEN.ORGAN", "", "", ""},
        {"SHORTCUT.EXIT", "exit", "", ""},
        {"file.open", "open", "", ""},
        {"FiLe.OpEn", "open", "", ""},
        {"FILE.SAVE", "save", "", ""},
        {"FILE.PRINT", "print", "", ""},
        {" FILE.OPEN", "", "", onlyWeb},  // blanks make it an address, which is refused
        {"FILE.OPEN ", "", "", onlyWeb},
        {QString::fromUtf8("F\u0131LE.OPEN"), "", "", onlyWeb},  // only a-z fold onto the words
        {"https://Example.org/Tabs?a=1", "", "https://example.org/Tabs?a=1", ""},
        {"http://example.org", "", "http://example.org", ""},
        {"mailto:band@example.org", "", "mailto:band@example.org", ""},
        {"", "", "", "There is no address to open."},
        {"   ", "", "", "There is no address to open."},
        {"file:///etc/passwd", "", "", onlyWeb},
        {"/usr/bin/xterm", "", "", onlyWeb},
        {"javascript:alert(1)", "", "", onlyWeb},
        {"http:///path", "", "", "it names no site."},
        {"mailto:?subject=hi", "", "", "it names no one to write to."},
        {"http://exa mple.org", "", "", "it is not a valid web or mail address."},
        {"http://example.org/\ta", "", "", "it holds a control character."},
    };
    platform::RecordingDialogs boxes;
    // Every case starts from empty records and one queued OK, so one refused address cannot leave
    // a box or an open for the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        ran.clear();
        shell.opened.clear();
        boxes.clear();
        boxes.answerMsgBox(platform::vbOK);
        dialogs::imgGotoSite_Click(c.text, commands());
        EXPECT_EQ(ran.join(","), c.ran);
        EXPECT_EQ(shell.opened.empty() ? QString() : shell.opened[0].toString(), c.opened);
        EXPECT_TRUE(shell.started.empty());
        const auto shown = boxes.shown(platform::RecordingDialogs::Kind::MsgBox);
        if (c.told.isEmpty()) {
            EXPECT_TRUE(shown.empty());
        } else {
            ASSERT_EQ(shown.size(), 1u);
            EXPECT_TRUE(shown[0].prompt.contains(c.told)) << shown[0].prompt.toStdString();
            EXPECT_EQ(shown[0].icon(), platform::vbExclamation);
        }
    }
    // addressAction maps the hidden words to actions, whatever their case.
    EXPECT_EQ(dialogs::addressAction("hidden.tomtoms"), AddressAction::DrumKit);
    EXPECT_EQ(dialogs::addressAction("HIDDEN.ORGAN"), AddressAction::Piano);

    // An address the shell finds no program for is told too.
    shell.result = false;
    boxes.clear();
    boxes.answerMsgBox(platform::vbOK);
    dialogs::imgGotoSite_Click("https://example.org", commands());
    const auto shown = boxes.shown(platform::RecordingDialogs::Kind::MsgBox);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].prompt, "No program could be started to open this address.");
}

// A longer address is refused with the reason, never cut to another one, blanks around it or not;
// an address at the limit goes to the shell, which says nothing of it.
TEST_F(AddressBoxTest, AnAddressOverTheLimitIsRefusedWithTheReason) {
    platform::RecordingDialogs boxes;
    const QString start = "https://example.org/";
    // The address is padded with 'a' to exactly kMaxAddressChars characters.
    const QString atLimit = start + QString(platform::kMaxAddressChars - start.size(), 'a');
    // Blanks around the address do not count toward the limit, so both forms are opened.
    for (const QString& text : {atLimit, "  " + atLimit + " "}) {
        dialogs::imgGotoSite_Click(text, commands());
        EXPECT_TRUE(boxes.shown().empty());
        ASSERT_EQ(shell.opened.size(), 1u);
        shell.opened.clear();
    }
    const QString tooLong = "This address is too long to open: an address may hold at most 32767 characters.";
    const QString over = start + QString(40000 - start.size(), 'a');
    for (const QString& text :
         {atLimit + 'a', " " + over, over + "\t", QString(dialogs::kAddressBoxChars, ' ')}) {
        boxes.clear();
        boxes.answerMsgBox(platform::vbOK);
        dialogs::imgGotoSite_Click(text, commands());
        EXPECT_TRUE(shell.opened.empty());
        const auto shown = boxes.shown(platform::RecordingDialogs::Kind::MsgBox);
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].prompt, tooLong);
        EXPECT_EQ(shown[0].icon(), platform::vbExclamation);
    }
}

// Key code 13 is Enter; every shift state tried runs the text's command and returns true.
TEST_F(AddressBoxTest, EnterWithAnyShiftRunsTheTextOtherKeysDoNot) {
    for (int16_t shift : {0, 1, 2, 4, 7}) {
        ran.clear();
        EXPECT_TRUE(dialogs::txtWebAddress_KeyDown(13, shift, "shortcut.options", commands()));
        EXPECT_EQ(ran, QStringList({"options"})) << shift;
    }
    ran.clear();
    // Other keys, including line feed and space, return false and run nothing.
    for (int16_t key : {10, 32, 65, 84})
        EXPECT_FALSE(dialogs::txtWebAddress_KeyDown(key, 0, "shortcut.options", commands()));
    EXPECT_TRUE(ran.isEmpty());
}

}  // namespace
