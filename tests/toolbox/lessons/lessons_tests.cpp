/*
 * Tests the lessons page's RTF reader and the GuitarLessons page that uses it. The Rtf tests pass
 * byte strings to readRtf and check the resulting QTextDocument for its text, character formats,
 * font families and paragraph margins, and for how far malformed input is read. Before each test,
 * the Lessons fixture points the user-data root at a temporary folder and builds a fresh page.
 * RecordingDialogs replays scripted answers to file and message prompts and records every prompt
 * shown. Those tests drive installing, opening, printing and uninstalling through the page's click
 * handlers, then check the dialogs, the list and the files on disk.
 */
#include "platform/dialogs/RecordingDialogs.h"
#include "platform/userdata/UserData.h"
#include "toolbox/lessons/GuitarLessons.h"
#include "toolbox/lessons/RtfReader.h"
#include "toolbox/shell/ToolLabel.h"

#include <QAbstractTextDocumentLayout>
#include <QFile>
#include <QFontMetrics>
#include <QListWidget>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>

#include <cstdio>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace tl = toolbox::lessons;

namespace {

// The format of the first character of text in the document.
QTextCharFormat formatOf(QTextDocument& doc, const QString& text) {
    QTextCursor c = doc.find(text);
    QTextCursor at(&doc);
    // A cursor's charFormat is the format of the character before its position, hence the +1. At
    // selectionStart itself it would report the character before the match, e.g. the plain space
    // in front of "Bold".
    at.setPosition(c.selectionStart() + 1);
    return at.charFormat();
}

TEST(Rtf, TextParagraphsAndCharacterFormats) {
    QTextDocument doc;
    // The font table, colour table, generator and info groups, and the picture's hex data, add no
    // text: the expected plain text contains none of Tahoma, Word, Hidden or 0123abc.
    const QByteArray rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Tahoma;}}{\\colortbl;\\red255\\green0\\blue0;}"
                           "{\\*\\generator Word;}{\\info{\\title Hidden}}\\f0\\fs20 Plain {\\b Bold} {\\i "
                           "Ital} {\\ul Under}\\par "
                           "{\\cf1\\fs32 Red big}\\par caf\\'e9 \\{x\\} \\u8364?end{\\pict 0123abc}}";
    ASSERT_TRUE(tl::readRtf(rtf, doc));
    const QString text = doc.toPlainText();
    EXPECT_EQ(text, QString("Plain Bold Ital Under\nRed big\ncaf\u00e9 {x} \u20acend"));
    EXPECT_EQ(doc.blockCount(), 3);
    EXPECT_EQ(formatOf(doc, "Bold").fontWeight(), QFont::Bold);
    EXPECT_EQ(formatOf(doc, "Plain").fontWeight(), QFont::Normal);
    EXPECT_TRUE(formatOf(doc, "Ital").fontItalic());
    EXPECT_TRUE(formatOf(doc, "Under").fontUnderline());
    EXPECT_FALSE(formatOf(doc, "Plain").fontUnderline());
    // \fs counts half-points, so \fs20 gives 10 pt and \fs32 in the red group gives 16 pt.
    EXPECT_EQ(formatOf(doc, "Plain").fontPointSize(), 10);
    EXPECT_EQ(formatOf(doc, "Red").fontPointSize(), 16);
    // \cf1 picks the first real colour-table entry. Entry 0 is the empty default before the first
    // semicolon.
    EXPECT_EQ(formatOf(doc, "Red").foreground().color(), QColor(255, 0, 0));
}

// Lessons write their tablature in Courier New: the font table's faces reach the text through
// their installed stand-ins, so tab columns line up.
TEST(Rtf, FontTableFacesReachTheTextThroughTheirStandIns) {
    QTextDocument doc;
    // \deff0 makes Tahoma the face of text before any \f, and Tahoma is expected to keep its own
    // name. The other five faces are expected under Liberation families. The panose group inside
    // \f2 must not leak into its face name.
    const QByteArray rtf =
        "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Tahoma;}{\\f1\\fmodern Courier New;}"
        "{\\f2\\froman\\fprq2{\\*\\panose 02020603050405020304}Times New Roman;}{\\f3\\fnil\\fprq1 Lucida "
        "Console;}"
        "{\\f4\\froman Garamond;}{\\f5\\fswiss Helvetica Neue;}}"
        "Default {\\f1 e|--0--|} {\\f2 Serif} {\\f3 Fixed} {\\f4 Roman} {\\f5 Swiss} \\f1 x\\plain Back}";
    ASSERT_TRUE(tl::readRtf(rtf, doc));
    // \plain resets the character format, so Back returns to the default face instead of staying
    // in f1's.
    EXPECT_EQ(doc.toPlainText(), "Default e|--0--| Serif Fixed Roman Swiss xBack");
    struct Row {
        const char* text;
        const char* family;
        bool fixed;
    };
    // The monospace faces, Courier New and Lucida Console, map to Liberation Mono with fixed
    // pitch. The roman faces map to Liberation Serif and the swiss face to Liberation Sans.
    // Garamond and Helvetica Neue therefore land by their family keyword rather than by name.
    const Row rows[] = {
        {"Default", "Tahoma", false},
        {"e|--0--|", "Liberation Mono", true},
        {"Serif", "Liberation Serif", false},
        {"Fixed", "Liberation Mono", true},
        {"Roman", "Liberation Serif", false},
        {"Swiss", "Liberation Sans", false},
        {"Back", "Tahoma", false},
    };
    for (const Row& r : rows) {
        const QTextCharFormat f = formatOf(doc, r.text);
        EXPECT_EQ(f.fontFamilies().toStringList(), QStringList{r.family}) << r.text;
        EXPECT_EQ(f.fontFixedPitch(), r.fixed) << r.text;
    }
    // Fixed pitch is also checked on real metrics: equal advances for bar, digit, dash and letter
    // keep tablature columns aligned.
    const QFontMetrics tab(formatOf(doc, "e|--0--|").font());
    EXPECT_EQ(tab.horizontalAdvance("|"), tab.horizontalAdvance("0"));
    EXPECT_EQ(tab.horizontalAdvance("-"), tab.horizontalAdvance("e"));
}

// Headings keep their distance from the text around them: \sb and \sa (twips) hold until \pard,
// a paragraph takes the spacing in force at its end, and \plain leaves them alone.
TEST(Rtf, ParagraphSpacingBeforeAndAfter) {
    // Margins are expected in pixels, at 15 twips per pixel: \sb120 and \sa120 give 8, \sa80 gives
    // 80/15, \sb300 gives 20 and \sa60 gives 4.
    const QByteArray rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Tahoma;}}"
                           "\\pard\\plain\\f0\\fs20 \\sb120\\sa120\\b\\fs32 Heading\\par "
                           "\\pard\\plain\\f0\\fs20 \\sa80 Body one\\par "
                           "Body two\\par "
                           "\\pard\\sb-40 Negative\\par "
                           "\\pard\\sb300 {\\sa60 Grouped\\par} After}";
    QTextDocument doc;
    ASSERT_TRUE(tl::readRtf(rtf, doc));
    struct Row {
        const char* text;
        double before, after;  // pixels
    };
    // Body one starts at 0 because \pard cleared \sb. Body two keeps \sa80 because no \pard came
    // between. Negative's \sb-40 comes out as 0. Grouped ends inside the group where \sa60 holds.
    // After, past the group's close, keeps \sb300 but loses the grouped \sa.
    const Row rows[] = {{"Heading", 8, 8},  {"Body one", 0, 80 / 15.0}, {"Body two", 0, 80 / 15.0},
                        {"Negative", 0, 0}, {"Grouped", 20, 4},         {"After", 20, 0}};
    for (const Row& r : rows) {
        const QTextBlock b = doc.find(QString::fromLatin1(r.text)).block();
        ASSERT_TRUE(b.isValid()) << r.text;
        EXPECT_DOUBLE_EQ(b.blockFormat().topMargin(), r.before) << r.text;
        EXPECT_DOUBLE_EQ(b.blockFormat().bottomMargin(), r.after) << r.text;
    }

    // Laid out, the heading's spacing shows as distance: on screen and in the copy a printout lays out.
    QTextDocument plain;
    // Renaming every \sb and \sa to unknown control words yields the same text with no spacing.
    // That gives a baseline for measuring the distance the spacing adds.
    ASSERT_TRUE(tl::readRtf(QByteArray(rtf).replace("\\sb", "\\xsb").replace("\\sa", "\\xsa"), plain));
    const auto top = [](QTextDocument& d, const char* text) {
        // A text width makes the layout place blocks, so blockBoundingRect returns real positions.
        d.setTextWidth(400);
        return d.documentLayout()->blockBoundingRect(d.find(QString::fromLatin1(text)).block()).top();
    };
    // The heading's 8 px after-margin alone should push Body one at least 8 px lower than in the
    // unspaced copy.
    EXPECT_GE(top(doc, "Body one") - top(plain, "Body one"), 8);
    // The spacing must survive clone, as a printout's copy does, and lay out to the same position.
    std::unique_ptr<QTextDocument> printed(doc.clone());
    EXPECT_DOUBLE_EQ(top(*printed, "Body one"), top(doc, "Body one"));
}

TEST(Rtf, MalformedInputIsReadAsFarAsItGoes) {
    struct Row {
        QByteArray in;
        bool rtf;
        const char* text;
    };
    // Input that does not start as RTF returns false and keeps the earlier text. Otherwise the
    // reader returns true and replaces the text with what it could read. An unclosed group is
    // closed at the end. Surplus closing braces are ignored and later text is still read. A bad
    // hex escape keeps its letters, and a trailing backslash vanishes. 100000 nested groups still
    // yield their word. An oversized \fs or a \cf past the colour table still lets the words
    // through; the space after \cf99 is its delimiter, hence bigcolour.
    const Row rows[] = {
        {"plain text", false, "before"},
        {"{\\rtf1 unclosed {\\b group", true, "unclosed group"},
        {"{\\rtf1 extra}}} closes}", true, "extra closes"},
        {"{\\rtf1 bad\\'zz hex\\", true, "badzz hex"},
        {"{\\rtf1 " + QByteArray(100000, '{') + "deep" + QByteArray(100000, '}') + "}", true, "deep"},
        {"{\\rtf1 \\fs999999999999 big\\cf99 colour}", true, "bigcolour"},
    };
    for (const Row& r : rows) {
        QTextDocument doc;
        // The earlier text shows whether a failed read left the document alone and a successful
        // one replaced it.
        doc.setPlainText("before");
        EXPECT_EQ(tl::readRtf(r.in, doc), r.rtf);
        EXPECT_EQ(doc.toPlainText(), QString::fromLatin1(r.text)) << r.in.left(40).toStdString();
    }
}

class Lessons : public ::testing::Test {
protected:
    void SetUp() override {
        // The root is redirected before the page exists, so InitLessonFolder creates My Guitar
        // Lessons inside the temporary folder and each test starts with no lessons.
        platform::setUserDataRoot(root.path());
        page = std::make_unique<tl::GuitarLessons>();
        page->InitLessonFolder();
    }
    // This runs before the member destructors remove the temporary folders, and the empty root
    // undoes the redirect.
    void TearDown() override { platform::setUserDataRoot({}); }
    // Writes a two-paragraph lesson under the given name in the source folder, outside the lessons
    // folder. Returns its path for a file-dialog answer.
    QString writeSource(const QString& name) {
        const QString path = source.filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write("{\\rtf1 {\\b Scales} lesson\\par second line}");
        return path;
    }
    QTemporaryDir root, source;
    // Each test scripts its answers here before the click that asks for them.
    platform::RecordingDialogs dialogs;
    std::unique_ptr<tl::GuitarLessons> page;
};

// A lesson that is not RTF, or far too large to be a lesson, says so and shows nothing of
// itself: the lesson shown before stays, under its own title.
TEST_F(Lessons, ADamagedOrHugeLessonSaysSoAndTheShownOneStays) {
    const QString folder = platform::userDataFolder(QStringLiteral("My Guitar Lessons"));
    const auto put = [&](const char* name, const QByteArray& bytes) {
        QFile f(folder + u'/' + QLatin1String(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    put("Good.rtf", "{\\rtf1 good lesson\\par}");
    put("Plain.rtf", "just text, not rich text");
    // 10 << 20 is 10 MiB of text inside a valid RTF header, so only the size is wrong.
    put("Huge.rtf", "{\\rtf1 " + QByteArray(10 << 20, 'a') + "}");
    // Rereads the folder so the three files written behind the page's back are listed.
    page->refreshList();
    const auto open = [&](const char* name) {
        // findItems(...).value(0) yields nullptr for a missing name, so a failed find leaves no
        // item current instead of crashing.
        page->lstLessons()->setCurrentItem(page->lstLessons()->findItems(name, Qt::MatchExactly).value(0));
        page->lstLessons_Click();
    };
    open("Good.rtf");
    ASSERT_EQ(page->txtLesson()->toPlainText().trimmed(), "good lesson");
    const struct {
        const char* name;
        const char* prompt;
    } rows[] = {{"Plain.rtf", "The lesson 'Plain.rtf' is corrupt and cannot be opened."},
                {"Huge.rtf", "The lesson 'Huge.rtf' is too large to be a lesson and was not opened."}};
    for (const auto& r : rows) {
        dialogs.clear();
        dialogs.answerMsgBox(platform::vbOK);
        open(r.name);
        // Exactly one box per refused lesson. lblLessonOption(3), which names the shown lesson,
        // must still say Good.rtf.
        ASSERT_EQ(dialogs.shown().size(), 1u);
        EXPECT_EQ(dialogs.shown()[0].prompt, r.prompt);
        EXPECT_EQ(page->lblLessonOption(3)->text(), "Good.rtf");
        EXPECT_EQ(page->txtLesson()->toPlainText().trimmed(), "good lesson");
    }
}

// Many paragraphs are laid out once, after the lesson is built, and all of them are shown.
TEST_F(Lessons, ALessonOfManyParagraphsIsShownWhole) {
    // 20000 paragraphs. The trailing empty block after the last \par can push blockCount past
    // 20000, hence the GE below.
    QByteArray rtf = "{\\rtf1 ";
    for (int i = 0; i < 20000; ++i)
        rtf += "line " + QByteArray::number(i) + "\\par ";
    rtf += "}";
    QFile f(platform::userDataFolder(QStringLiteral("My Guitar Lessons")) + QStringLiteral("/Long.rtf"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(rtf);
    f.close();
    page->refreshList();
    page->lstLessons()->setCurrentItem(page->lstLessons()->findItems("Long.rtf", Qt::MatchExactly).value(0));
    // The spy exists before the click, so a lessonShown emitted during it is caught. The assert
    // then accepts one already recorded or waits up to 60 s.
    QSignalSpy shown(page.get(), &tl::GuitarLessons::lessonShown);
    page->lstLessons_Click();
    // Built off the window's thread: the window goes on answering meanwhile.
    ASSERT_TRUE(!shown.isEmpty() || shown.wait(60000));
    EXPECT_GE(page->txtLesson()->document()->blockCount(), 20000);
    EXPECT_TRUE(page->txtLesson()->toPlainText().startsWith("line 0\nline 1\n"));
    EXPECT_EQ(page->lblLessonOption(3)->text(), "Long.rtf");
}

// One paragraph of many words is shown whole, in pieces the page lays out one at a time.
TEST_F(Lessons, ALongParagraphIsShownWholeInPieces) {
    // Without \par the 20000 words form one paragraph of 128890 characters.
    QByteArray words;
    for (int i = 0; i < 20000; ++i)
        words += "w" + QByteArray::number(i) + " ";
    QFile f(platform::userDataFolder(QStringLiteral("My Guitar Lessons")) + QStringLiteral("/Wide.rtf"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("{\\rtf1 " + words + "}");
    f.close();
    page->refreshList();
    page->lstLessons()->setCurrentItem(page->lstLessons()->findItems("Wide.rtf", Qt::MatchExactly).value(0));
    QSignalSpy shown(page.get(), &tl::GuitarLessons::lessonShown);
    page->lstLessons_Click();
    ASSERT_TRUE(!shown.isEmpty() || shown.wait(60000));
    QTextDocument* doc = page->txtLesson()->document();
    // At most 4096 characters per piece means at least 32 blocks, well above 10. A block's length
    // counts its separator, hence the +1.
    EXPECT_GT(doc->blockCount(), 10);
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
        EXPECT_LE(b.length(), 4 * 1024 + 1);
    // Removing the joining newlines must give back the words exactly, trailing space included, so
    // no split dropped or added a character.
    EXPECT_EQ(doc->toPlainText().remove(u'\n'), QString::fromLatin1(words));
}

// A lesson named by another system (Latin-1 bytes) is picked under its readable name and installed
// under that name; picking the installed copy itself installs nothing and keeps it whole.
TEST_F(Lessons, InstallsALessonWhoseNameIsNotUtf8AndNeverOverItself) {
    // 0xE9 alone is Latin-1 and not valid UTF-8. rename works on raw bytes, so Qt's name encoding
    // plays no part in creating the file.
    const QByteArray latin1 = QFile::encodeName(source.path()) + "/Caf\xe9.rtf";
    ASSERT_EQ(std::rename(QFile::encodeName(writeSource("plain.rtf")).constData(), latin1.constData()), 0);
    // The dialog answers with é as a Unicode character, a name whose bytes differ from the file's
    // on disk.
    dialogs.answerFile(source.filePath(QStringLiteral("Caf\u00e9.rtf")));
    dialogs.answerMsgBox(platform::vbOK);
    page->lblLessonOption_Click(1);
    EXPECT_EQ(dialogs.shown().back().prompt, "The 'Caf\u00e9.rtf' lesson has been installed successfully.");
    ASSERT_EQ(page->lstLessons()->count(), 1);
    EXPECT_EQ(page->lstLessons()->item(0)->text(), QStringLiteral("Caf\u00e9.rtf"));

    const QString installed =
        platform::userDataFolder(QStringLiteral("My Guitar Lessons")) + QStringLiteral("/Caf\u00e9.rtf");
    QFile copy(installed);
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    const QByteArray bytes = copy.readAll();
    copy.close();
    // Picking the installed file itself should add only the file dialog, with no success or error
    // box, and leave its bytes unchanged.
    const size_t shown = dialogs.shown().size();
    dialogs.answerFile(installed);
    page->lblLessonOption_Click(1);
    EXPECT_EQ(dialogs.shown().size(), shown + 1);  // the dialog only
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), bytes);
}

TEST_F(Lessons, InstallOpenPrintAndUninstall) {
    EXPECT_EQ(page->lblLessonOption(3)->text(), "No Lesson Selected");
    EXPECT_EQ(page->txtLesson()->toPlainText(), "Select a Lesson by clicking on the Lesson Title above.");
    dialogs.answerFile(writeSource("Scales.rtf"));
    dialogs.answerMsgBox(platform::vbOK);
    page->lblLessonOption_Click(1);
    // Filtering by Kind::Open separates the file dialog, with its own title and default extension,
    // from the message boxes.
    ASSERT_EQ(dialogs.shown(platform::RecordingDialogs::Kind::Open).size(), 1u);
    const auto open = dialogs.shown(platform::RecordingDialogs::Kind::Open)[0].file;
    EXPECT_EQ(open.title, "Install Lesson");
    EXPECT_EQ(open.defaultExt, "rtf");
    EXPECT_EQ(dialogs.shown().back().prompt, "The 'Scales.rtf' lesson has been installed successfully.");
    EXPECT_EQ(dialogs.shown().back().title, "Lesson Installed");
    ASSERT_EQ(page->lstLessons()->count(), 1);

    // The size grows by one: the cancelled dialog itself.
    dialogs.cancelFile();  // cancelling copies nothing and says nothing
    const size_t shown = dialogs.shown().size();
    page->lblLessonOption_Click(1);
    EXPECT_EQ(dialogs.shown().size(), shown + 1);

    // The title link shows the hidden list. Clicking a row hides it again and loads that lesson
    // under the link.
    page->lblLessonOption_Click(3);
    EXPECT_FALSE(page->lstLessons()->isHidden());
    page->lstLessons()->setCurrentRow(0);
    page->lstLessons_Click();
    EXPECT_TRUE(page->lstLessons()->isHidden());
    EXPECT_EQ(page->lblLessonOption(3)->text(), "Scales.rtf");
    EXPECT_EQ(page->txtLesson()->toPlainText(), "Scales lesson\nsecond line");

    // A path in a folder that does not exist cannot be written and must report a printing error. A
    // writable path reports where the PDF went.
    QTemporaryDir out;
    // Where the PDF went, or that it could not be written.
    const struct {
        QString pdf;
        QString prompt;
        QString title;
    } prints[] = {
        {out.filePath("missing folder/lesson.pdf"),
         "There was an error printing. If the problem persists, please contact Tech Support.",
         "Printing Error"},
        {out.filePath("lesson.pdf"),
         "No printer is installed. The lesson was printed to the file " + out.filePath("lesson.pdf") + ".",
         "Done"},
    };
    for (const auto& print : prints) {
        dialogs.answerMsgBox(platform::vbOK);
        page->PrintLesson(print.pdf);
        // A failure says why after the message.
        EXPECT_TRUE(dialogs.shown().back().prompt.startsWith(print.prompt))
            << dialogs.shown().back().prompt.toStdString();
        EXPECT_EQ(dialogs.shown().back().title, print.title);
    }
    // Requires pdftotext on the path. Finding the second paragraph's words in its output shows the
    // lesson text reached the PDF.
    QProcess p;
    p.start("pdftotext", {out.filePath("lesson.pdf"), "-"});
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_TRUE(QString::fromUtf8(p.readAllStandardOutput()).contains("second line"));

    // Answering No keeps the lesson. The second attempt answers Yes and removes it from the list,
    // while the lesson already shown stays on the page.
    dialogs.answerMsgBox(platform::vbNo);
    page->lblLessonOption_Click(2);
    EXPECT_EQ(dialogs.shown().back().prompt, "Are you sure you wish to uninstall the Scales.rtf lesson?");
    EXPECT_EQ(page->lstLessons()->count(), 1);
    page->lstLessons()->setCurrentRow(0);
    dialogs.answerMsgBox(platform::vbYes);
    page->lblLessonOption_Click(2);
    EXPECT_EQ(page->lstLessons()->count(), 0);
    EXPECT_EQ(page->lblLessonOption(3)->text(), "Scales.rtf");  // the lesson stays shown
}

// Installing over a lesson of the same name from a file that cannot be read keeps the lesson;
// a source that is not a lesson file is refused at once with the reason, and nothing is written.
TEST_F(Lessons, AFailedInstallKeepsTheLessonItWouldHaveReplaced) {
    dialogs.answerFile(writeSource("Scales.rtf"));
    dialogs.answerMsgBox(platform::vbOK);
    page->lblLessonOption_Click(1);
    // Every failed attempt below must leave this copy exactly as first installed.
    const QString installed = root.filePath("My Guitar Lessons/Scales.rtf");
    ASSERT_TRUE(QFile::exists(installed));

    QTemporaryDir elsewhere;
    const QByteArray at = QFile::encodeName(elsewhere.path());
    // The first mkpath makes the source itself a directory. The other three only make parent
    // folders for a fifo, a symlink to /dev/zero and an oversized file, each named Scales.rtf.
    ASSERT_TRUE(QDir(elsewhere.path()).mkpath("folder/Scales.rtf"));
    ASSERT_TRUE(QDir(elsewhere.path()).mkpath("fifo"));
    ASSERT_TRUE(QDir(elsewhere.path()).mkpath("zero"));
    ASSERT_TRUE(QDir(elsewhere.path()).mkpath("huge"));
    // A fifo without a writer blocks a read, and /dev/zero never ends, so these rows finish only
    // if the install does not read them to their end.
    ASSERT_EQ(::mkfifo((at + "/fifo/Scales.rtf").constData(), 0644), 0);
    ASSERT_EQ(::symlink("/dev/zero", (at + "/zero/Scales.rtf").constData()), 0);
    {
        QFile huge(elsewhere.filePath("huge/Scales.rtf"));
        ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
        // (2 << 20) + 1 is one byte past 2 MiB; that row expects the too-large refusal.
        ASSERT_TRUE(huge.resize((2 << 20) + 1));
    }
    // gone/Scales.rtf does not exist and expects no box at all. The others expect a message
    // beginning with the given text, whose tail may carry the reason.
    const struct {
        const char* source;
        const char* says;  // the start of the message, or nullptr for none
    } rows[] = {
        {"gone/Scales.rtf", nullptr},
        {"folder/Scales.rtf", "The lesson could not be installed. "},
        {"fifo/Scales.rtf", "The lesson could not be installed. "},
        {"zero/Scales.rtf", "The lesson could not be installed. "},
        {"huge/Scales.rtf", "The lesson 'Scales.rtf' is too large to be a lesson and was not installed."},
    };
    for (const auto& r : rows) {
        dialogs.clear();
        dialogs.answerFile(elsewhere.filePath(QString::fromLatin1(r.source)));
        dialogs.answerMsgBox(platform::vbOK);
        page->lblLessonOption_Click(1);
        const auto boxes = dialogs.shown(platform::RecordingDialogs::Kind::MsgBox);
        ASSERT_EQ(boxes.size(), r.says ? 1u : 0u) << r.source;
        if (r.says) {
            EXPECT_TRUE(boxes[0].prompt.startsWith(QString::fromLatin1(r.says))) << boxes[0].prompt.toStdString();
        }
        // After each attempt the installed lesson keeps its bytes. The folder holds only that one
        // entry, hidden temporaries included, and the list still counts one.
        QFile f(installed);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), "{\\rtf1 {\\b Scales} lesson\\par second line}");
        // Nothing else was left in the folder.
        EXPECT_EQ(QDir(root.filePath("My Guitar Lessons")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 1);
        EXPECT_EQ(page->lstLessons()->count(), 1);
    }
}

}  // namespace
