/*
 * Tests the export dialog frmExport across the four kinds the tests select as 0 to 3: text, HTML,
 * MIDI and PDF. It covers design defaults, input guards, switching kinds, written files, replace
 * prompts, failure reports, progress painting and tab order. RecordingDialogs answers file and
 * message boxes from replies queued before the click that needs them, and shown() returns what
 * appeared. Every test therefore queues answers first, clicks, then inspects. Files go to a
 * QTemporaryDir, and closedWith keeps the finished() code, with -1 meaning the dialog is still
 * open.
 */
#include "FocusLook.h"
#include "export/ui/frmExport.h"

#include "ExportTestSupport.h"
#include "TabChain.h"
#include "platform/dialogs/RecordingDialogs.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using platform::RecordingDialogs;

namespace {

// The fixture builds a two-bar document with one fret on string 3 and both chords at length 4,
// then opens a dialog on it.
class ExportDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        exporttest::freshDocument(2);
        Document.Title = QStringLiteral("Song");
        Document.Artist = QStringLiteral("Band");
        Document.Album.clear();
        Document.Author = QStringLiteral("Me");
        Document.Tracks[0].Bars[0].Chords[0].note(3).Fret = QStringLiteral("5");
        Document.Tracks[0].Bars[0].Chords[0].Length = 4;
        Document.Tracks[0].Bars[1].Chords[0].Length = 4;
        // The third argument is the tuning text that the text and PDF exports print after "Tuning:
        // ".
        dlg = std::make_unique<frmExport>(nullptr, 0, QStringLiteral("(B) E A D G B E"));
        QObject::connect(dlg.get(), &QDialog::finished, [this](int r) { closedWith = r; });
    }
    // Joins each message box's title and prompt with ": ", so expectations read like "Done: ...".
    QStringList messages() const {
        QStringList out;
        for (const auto &s : boxes.shown(RecordingDialogs::Kind::MsgBox))
            out << s.title + ": " + s.prompt;
        return out;
    }
    QString path(const char *name) const {
        return dir.filePath(QString::fromLatin1(name));
    }

    RecordingDialogs boxes;
    QTemporaryDir dir;
    std::unique_ptr<frmExport> dlg;
    int closedWith = -1;
};

TEST_F(ExportDialogTest, FreshDialogShowsDesignValues) {
    EXPECT_EQ(dlg->windowTitle(), "Music Exporter");
    EXPECT_TRUE(dlg->ExportType[0]->isChecked());
    EXPECT_FALSE(dlg->grpExport[0]->isHidden());
    for (int i = 1; i < 4; ++i)
        EXPECT_TRUE(dlg->grpExport[size_t(i)]->isHidden());
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(dlg->chkASCII[size_t(i)]->isChecked());
        EXPECT_TRUE(dlg->chkHTML[size_t(i)]->isChecked());
    }
    EXPECT_EQ(dlg->Shape1->palette().color(QPalette::Window), QColor(0, 0, 0));
    EXPECT_EQ(dlg->Shape3->palette().color(QPalette::Window), QColor(255, 255, 255));
    EXPECT_EQ(dlg->txtFontSize->text(), "-2");
    EXPECT_EQ(dlg->txtSubject->text(), "");
    EXPECT_EQ(dlg->Text1->text(), "7");
    EXPECT_EQ(dlg->Text2->text(), "9");
    EXPECT_EQ(dlg->Text3->text(), "9");
    EXPECT_EQ(dlg->Text4->text(), "0");
    EXPECT_EQ(dlg->txtKeywords->text(), "Band  Me Song"); // no album leaves its blank
    EXPECT_EQ(dlg->lblMidiFileName->text(), frmExport::kNoMidiFile);
    EXPECT_NE(dlg->findChild<QPushButton *>("Command1"), nullptr);
}

// Takes the last enabled, tab-focusable widget that is not a push button as the control that focus
// comes from.
TEST_F(ExportDialogTest, OkShowsWhenItHasTheKeyboard) {
    auto* ok = dlg->findChild<QPushButton*>("Command1");
    ASSERT_NE(ok, nullptr);
    QWidget* other = nullptr;
    for (QWidget* w : dlg->findChildren<QWidget*>())
        if (w != ok && w->focusPolicy() & Qt::TabFocus && w->isEnabled() && !qobject_cast<QPushButton*>(w))
            other = w;
    ASSERT_NE(other, nullptr);
    EXPECT_TRUE(focuslook::defaultButtonShowsFocus(ok, other));
}

// A rejected entry is replaced by a fixed value that is not always the design value or the
// previous text. Text2 turns "" into 7 although it starts at 9, and txtFontSize turns "a" into -2
// right after holding -5.
TEST_F(ExportDialogTest, FieldGuards) {
    struct Row {
        QLineEdit *frmExport::*box;
        const char *typed;
        const char *shown;
    } rows[] = {
        {&frmExport::Text2, "", "7"},          {&frmExport::Text3, "0", "11"},
        {&frmExport::Text1, "-3", "7"},        {&frmExport::Text1, "12", "12"},
        {&frmExport::txtFontSize, "-5", "-5"}, {&frmExport::txtFontSize, "a", "-2"},
        {&frmExport::txtFontSize, "0", "0"},   {&frmExport::Text4, "x", "0"},
    };
    for (const Row &r : rows) {
        // Reaches the row's line edit through the pointer to member.
        QLineEdit *box = (*dlg).*(r.box);
        box->setText(QString::fromLatin1(r.typed));
        EXPECT_EQ(box->text(), QString::fromLatin1(r.shown)) << r.typed;
    }
}

// The R, G and B bars drive Shape1 from black, and r2, g2 and b2 drive Shape3 from white. So B at
// 255 gives (0, 0, 255), and r2 at 16 gives (16, 255, 255). Both must survive a switch away and
// back.
TEST_F(ExportDialogTest, SwitchingFormatsKeepsSettingsAndColours) {
    dlg->ExportType_Click(1);
    EXPECT_FALSE(dlg->grpExport[1]->isHidden());
    EXPECT_TRUE(dlg->grpExport[0]->isHidden());
    dlg->txtFontSize->setText("3");
    dlg->B->setValue(255);
    dlg->r2->setValue(16);
    dlg->ExportType_Click(0);
    dlg->ExportType_Click(1);
    EXPECT_EQ(dlg->txtFontSize->text(), "3");
    EXPECT_EQ(dlg->Shape1->palette().color(QPalette::Window), QColor(0, 0, 255));
    EXPECT_EQ(dlg->Shape3->palette().color(QPalette::Window), QColor(16, 255, 255));
}

TEST_F(ExportDialogTest, TextExportWritesFileAndReportsDone) {
    // The second ASCII option is cleared, and the written text must then lack the "Printed: "
    // line.
    dlg->chkASCII[1]->setChecked(false);
    boxes.answerFile(path("song.txt"));
    // Queued for the success box shown after the write.
    boxes.answerMsgBox(platform::vbOK);
    dlg->Command1_Click();
    const auto saves = boxes.shown(RecordingDialogs::Kind::Save);
    ASSERT_EQ(saves.size(), 1u);
    EXPECT_EQ(saves[0].file.filter, "ASCII Text File|*.txt");
    const QByteArray text = exporttest::readAll(path("song.txt"));
    EXPECT_TRUE(text.startsWith("Created With Plectrona 3.5 @ "));
    EXPECT_TRUE(text.contains("\r\nSong by Band()\r\n"));
    EXPECT_TRUE(text.contains("\r\nTuning: (B) E A D G B E\r\n \r\n\r\n"));
    EXPECT_TRUE(text.contains("\r\n||--4|---5---|\r\n"));
    EXPECT_FALSE(text.contains("Printed: "));
    EXPECT_EQ(messages(), QStringList{"Done: The exportation was completed successfully!"});
    EXPECT_EQ(closedWith, QDialog::Accepted);
}

// MIDI is left out because it picks its file with Command3, not on OK. Command2 closes the dialog
// as rejected.
TEST_F(ExportDialogTest, CancelledSaveDialogWritesNothingAndStaysOpen) {
    for (int format : {0, 1, 3}) {
        dlg->ExportType_Click(format);
        boxes.cancelFile();
        dlg->Command1_Click();
    }
    EXPECT_TRUE(messages().isEmpty());
    EXPECT_EQ(closedWith, -1);
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
    dlg->Command2_Click();
    EXPECT_EQ(closedWith, QDialog::Rejected);
}

TEST_F(ExportDialogTest, FailedWriteReportsAndKeepsOldFile) {
    dlg->ExportType_Click(1);
    // The folder does not exist, so the write fails. The error text is followed by the system's
    // reason.
    boxes.answerFile(path("missing/page.htm"));
    boxes.answerMsgBox(platform::vbOK);
    dlg->Command1_Click();
    // The message, then why.
    EXPECT_EQ(messages(),
              QStringList{"Error: The exportation failed! If the problem persists, please contact Tech "
                          "Support.\n\nNo such file or directory."});
    EXPECT_EQ(boxes.shown(RecordingDialogs::Kind::MsgBox)[0].icon(), platform::vbCritical);
    EXPECT_EQ(closedWith, -1);
}

TEST_F(ExportDialogTest, HtmlExportWritesPage) {
    dlg->ExportType_Click(1);
    dlg->txtFontSize->setText("3");
    boxes.answerFile(path("page.htm"));
    boxes.answerMsgBox(platform::vbOK);
    dlg->Command1_Click();
    const QByteArray page = exporttest::readAll(path("page.htm"));
    EXPECT_TRUE(page.startsWith("<html>\r\n<head>\r\n"));
    EXPECT_TRUE(page.contains("<font size= \"4\"</font>\r\n"));
    EXPECT_TRUE(page.endsWith("</p>\r\n</body>\r\n</html>\r\n"));
    EXPECT_EQ(boxes.shown(RecordingDialogs::Kind::Save)[0].file.filter, "HTML File|*.htm");
    EXPECT_EQ(closedWith, QDialog::Accepted);
}

TEST_F(ExportDialogTest, PdfExportPassesChecksAndLeavesNoScratchFile) {
    // The test process has a temporary folder of its own, so no other case's scratch file counts.
    ASSERT_TRUE(QDir::tempPath().contains("plectrona-test-"));
    const QStringList before = QDir::temp().entryList({"plectrona-pdf-*"});
    dlg->ExportType_Click(3);
    dlg->txtSubject->setText("Sub (1)");
    // A name chosen without an extension is written with ".pdf" added.
    boxes.answerFile(path("song"));
    boxes.answerMsgBox(platform::vbOK);
    dlg->Command1_Click();
    EXPECT_TRUE(QFileInfo::exists(path("song.pdf")));
    EXPECT_EQ(QDir::temp().entryList({"plectrona-pdf-*"}), before);
    EXPECT_EQ(messages(), QStringList{"Done: The exportation was completed successfully!"});
    // The external checks are optional and run only after the dialog's own results are confirmed.
    if (!exporttest::haveTool("qpdf") || !exporttest::haveTool("pdftotext"))
        GTEST_SKIP() << "qpdf or pdftotext not installed";
    EXPECT_EQ(exporttest::runTool("qpdf", {"--check", path("song.pdf")}).exitCode, 0);
    const auto text = exporttest::runTool("pdftotext", {"-layout", path("song.pdf"), "-"});
    EXPECT_TRUE(text.out.contains("||--4|---5---|")) << text.out.constData();
    EXPECT_TRUE(text.out.contains("Tuning: (B) E A D G B E"));
    // runTool reports -1 when pdfinfo cannot start, so its check is skipped rather than failed.
    const auto info = exporttest::runTool("pdfinfo", {path("song.pdf")});
    if (info.exitCode == 0) {
        EXPECT_TRUE(info.out.contains("Sub (1)")) << info.out.constData();
    }
}

// The missing folder makes conversion fail. Exactly one box appears, it is not the success box,
// and the dialog stays open.
TEST_F(ExportDialogTest, PdfConversionFailureIsShownNotSuccess) {
    dlg->ExportType_Click(3);
    boxes.answerFile(path("no/such/song.pdf"));
    boxes.answerMsgBox(platform::vbOK);
    dlg->Command1_Click();
    const auto shown = boxes.shown(RecordingDialogs::Kind::MsgBox);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].title, "Done");
    EXPECT_EQ(closedWith, -1);
}

TEST_F(ExportDialogTest, MidiNeedsAFileFirst) {
    dlg->ExportType_Click(2);
    boxes.answerMsgBox(platform::vbOK);
    dlg->Command1_Click();
    EXPECT_EQ(messages(), QStringList{"Error: Please select a file to export to."});
    EXPECT_EQ(boxes.shown(RecordingDialogs::Kind::MsgBox)[0].icon(), platform::vbExclamation);

    // A cancelled choice forgets an earlier one.
    boxes.answerFile(path("a.mid"));
    dlg->Command3_Click();
    EXPECT_EQ(dlg->lblMidiFileName->text(), path("a.mid"));
    boxes.cancelFile();
    dlg->Command3_Click();
    EXPECT_EQ(dlg->lblMidiFileName->text(), frmExport::kNoMidiFile);
    boxes.answerMsgBox(platform::vbOK);
    dlg->Command1_Click();
    // The cancelled choice left no file, so the second OK gives a second error.
    EXPECT_EQ(messages().size(), 2);
    EXPECT_EQ(closedWith, -1);
}

// Command3 chooses the file and adds ".mid". After the export, Label3 holds the last bar reported,
// 1 of track 0, which is the last of the two bars counting from zero.
TEST_F(ExportDialogTest, MidiExportWritesSongAndReports) {
    dlg->ExportType_Click(2);
    boxes.answerFile(path("song"));
    dlg->Command3_Click();
    const auto save = boxes.shown(RecordingDialogs::Kind::Save);
    EXPECT_EQ(save[0].file.filter, "MIDI Files|*.mid");
    EXPECT_EQ(dlg->lblMidiFileName->text(), path("song.mid"));
    boxes.answerMsgBox(platform::vbOK);
    dlg->Command1_Click();
    EXPECT_EQ(messages(), QStringList{"Done: File exported successfully!"});
    EXPECT_EQ(dlg->Label3->text(), "Exporting bar 1 from track 0...");
    EXPECT_TRUE(dlg->isEnabled());
    EXPECT_EQ(closedWith, QDialog::Accepted);
    EXPECT_TRUE(exporttest::readAll(path("song.mid")).startsWith("MThd"));
}

// A missing folder and a folder named like the target must each give one error, an empty Label3,
// an enabled dialog and no close. The folder must survive.
TEST_F(ExportDialogTest, FailedMidiExportSaysSoAndKeepsDialogUsable) {
    QDir(dir.path()).mkdir("folder.mid");
    dlg->ExportType_Click(2);
    for (const char *target : {"no/such/song.mid", "folder.mid"}) {
        boxes.clear();
        boxes.answerFile(path(target));
        dlg->Command3_Click();
        boxes.answerMsgBox(platform::vbOK);
        dlg->Command1_Click();
        ASSERT_EQ(messages().size(), 1) << target;
        EXPECT_TRUE(messages()[0].startsWith("Error: The exportation failed! If the problem persists, please "
                                             "contact Tech Support.\n\n"))
            << target;
        EXPECT_EQ(dlg->Label3->text(), "") << target;
        EXPECT_TRUE(dlg->isEnabled());
        EXPECT_EQ(closedWith, -1);
    }
    EXPECT_TRUE(QFileInfo(path("folder.mid")).isDir());
}

// Speeds 0 and -10 are refused before anything is written, even though a file was chosen.
TEST_F(ExportDialogTest, MidiExportRefusesSpeedBelowOne) {
    dlg->ExportType_Click(2);
    boxes.answerFile(path("song.mid"));
    dlg->Command3_Click();
    for (int16_t speed : {0, -10}) {
        boxes.clear();
        Document.Speed = speed;
        boxes.answerMsgBox(platform::vbOK);
        dlg->Command1_Click();
        EXPECT_EQ(messages(),
                  QStringList{"Error: Playback speed must be a numeric value between 1 and 999 SFNPS."});
        EXPECT_EQ(boxes.shown(RecordingDialogs::Kind::MsgBox)[0].icon(), platform::vbCritical);
    }
    EXPECT_FALSE(QFileInfo::exists(path("song.mid")));
    EXPECT_TRUE(dlg->isEnabled());
    EXPECT_EQ(closedWith, -1);
}

// Each save dialog asks before it replaces a file, on the name that would be written.
TEST_F(ExportDialogTest, AsksBeforeReplacingAFile) {
    struct Row {
        int format;
        const char *chosen;
        const char *written;
    } rows[] = {{0, "song.kz4", "song.kz4"},
                {1, "page.htm", "page.htm"},
                {2, "song.mid", "song.mid"},
                {3, "song", "song.pdf"}};
    for (const Row &r : rows) {
        // No comes first, then Yes. The file is rewritten with "mine" before each answer, so the
        // check after can tell whether it was replaced.
        for (int answer : {platform::vbNo, platform::vbYes}) {
            ASSERT_TRUE(exporttest::writeAll(path(r.written), "mine"));
            boxes.clear();
            closedWith = -1;
            // A new dialog for each answer drops any MIDI file chosen in the earlier pass.
            dlg = std::make_unique<frmExport>(nullptr, 0, QString());
            QObject::connect(dlg.get(), &QDialog::finished, [this](int c) { closedWith = c; });
            dlg->ExportType_Click(r.format);
            boxes.answerFile(path(r.chosen));
            boxes.answerMsgBox(answer);
            // Yes goes on to the export, so a second reply is queued for its success box.
            if (answer == platform::vbYes)
                boxes.answerMsgBox(platform::vbOK);
            if (r.format == 2) {
                // The MIDI file is chosen before OK: No there leaves no file chosen.
                dlg->Command3_Click();
                if (answer == platform::vbYes)
                    dlg->Command1_Click();
                else
                    EXPECT_EQ(dlg->lblMidiFileName->text(), frmExport::kNoMidiFile);
            } else {
                dlg->Command1_Click();
            }
            const auto shown = boxes.shown(RecordingDialogs::Kind::MsgBox);
            ASSERT_FALSE(shown.empty()) << r.chosen;
            // The prompt names the file to be written, in native separators, such as song.pdf for
            // a chosen "song".
            EXPECT_EQ(shown[0].prompt, QDir::toNativeSeparators(path(r.written)) +
                                           " already exists.\nDo you want to replace it?");
            EXPECT_EQ(shown[0].buttons(), platform::vbYesNo);
            const bool kept = exporttest::readAll(path(r.written)) == "mine";
            EXPECT_EQ(kept, answer == platform::vbNo) << r.chosen;
            EXPECT_EQ(closedWith, answer == platform::vbNo ? -1 : int(QDialog::Accepted)) << r.chosen;
        }
    }
    // A file that is not there is written without a question.
    boxes.clear();
    // The last row left the PDF kind selected, so the text kind is chosen again for a fresh file.
    dlg->ExportType_Click(0);
    boxes.answerFile(path("new.txt"));
    boxes.answerMsgBox(platform::vbOK);
    dlg->Command1_Click();
    EXPECT_EQ(messages(), QStringList{"Done: The exportation was completed successfully!"});
}

// The export holds the thread; painting its label on every bar would cost many times the export.
TEST_F(ExportDialogTest, MidiProgressIsPaintedAtASteadyRateNotPerBar) {
    // 600 bars on each of 4 tracks give 2400 bars to export. The final label therefore reads bar
    // 599 of track 3.
    exporttest::freshDocument(600);
    Document.Tracks.assign(4, Document.Tracks[0]);
    // Counts Label3's paint events without consuming them.
    struct PaintCounter : QObject {
        int paints = 0;
        bool eventFilter(QObject *, QEvent *e) override {
            paints += e->type() == QEvent::Paint;
            return false;
        }
    } counter;
    // The dialog must be shown for paints to happen. The initial paint is flushed before the
    // filter is installed, so only paints during the export count.
    dlg->show();
    dlg->ExportType_Click(2);
    QCoreApplication::processEvents();
    dlg->Label3->installEventFilter(&counter);
    boxes.answerFile(path("song.mid"));
    dlg->Command3_Click();
    boxes.answerMsgBox(platform::vbOK);
    QElapsedTimer clock;
    clock.start();
    dlg->Command1_Click();
    const qint64 ms = clock.elapsed();
    EXPECT_GE(counter.paints, 1);
    // At most one paint every 50 ms, plus two, over the export's run time.
    EXPECT_LE(counter.paints, 2 + ms / 50) << ms << " ms";
    EXPECT_EQ(dlg->Label3->text(), "Exporting bar 599 from track 3...");
    EXPECT_EQ(messages(), QStringList{"Done: File exported successfully!"});
}

// For each kind of export, Tab goes through every control the user changes in reading order: the
// kinds (one stop; the arrow keys choose), the options shown (each colour's bars under its
// caption), then Cancel and OK.
TEST_F(ExportDialogTest, TabReachesEveryControlOfThePageShown) {
    const struct {
        int kind;
        QStringList options;
    } pages[] = {
        {0, {"chkASCII(0)", "chkASCII(1)", "chkASCII(2)"}},
        {1, {"chkHTML(0)", "txtFontSize", "chkHTML(1)", "chkHTML(2)", "R", "G", "B", "r2", "g2", "b2"}},
        {2, {"Command3"}},
        {3, {"txtSubject", "txtKeywords", "Text1", "Text2", "Text3"}},
    };
    for (const auto& p : pages) {
        SCOPED_TRACE(p.kind);
        dlg->ExportType_Click(p.kind);
        // The expected chain is the kind's radio button, then that page's options in reading
        // order, then Cancel and OK.
        const QStringList chain =
            QStringList{QStringLiteral("ExportType(%1)").arg(p.kind)} + p.options + QStringList({"Command2", "Command1"});
        // tabchain::walk starts from the checked kind's radio button, and the names are compared
        // as one joined string.
        EXPECT_EQ(tabchain::walk(dlg.get(), dlg->ExportType[size_t(p.kind)]).join(u' '), chain.join(u' '));
    }
    // A colour bar the keyboard reached moves with the arrow keys, and its swatch follows.
    dlg->ExportType_Click(1);
    // G receives keyboard focus as if reached by Tab. Right steps it to 1, and End moves it to
    // 255, its top. With R and B at 0, Shape1 becomes pure green.
    dlg->G->setFocus(Qt::TabFocusReason);
    QTest::keyClick(dlg->G, Qt::Key_Right);
    EXPECT_EQ(dlg->G->value(), 1);
    QTest::keyClick(dlg->G, Qt::Key_End);
    EXPECT_EQ(dlg->G->value(), 255);
    EXPECT_EQ(dlg->Shape1->palette().color(QPalette::Window), QColor(0, 255, 0));
}

} // namespace
