/*
 * Builds and runs the export dialog. Four radio buttons choose which of four option pages is
 * shown, and OK dispatches on whichever page is visible. Text and HTML copy the page's controls
 * into an options struct, build the bytes with the exporter functions and write them in one piece.
 * PDF writes the text export to a temporary file and hands it to the dialog's PDF writer. MIDI
 * runs the exporter's prepare, tracks and finish steps in that order, showing throttled progress
 * in a label; the dialog is disabled meanwhile so it cannot be closed. Every failure ends in the
 * same error message, with a reason when one is known.
 */
#include "export/ui/frmExport.h"

#include "document/FileStructure.h"
#include "export/SongText.h"
#include "platform/controls/ButtonKeys.h"
#include "platform/controls/ValueBar.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/fonts/Fonts.h"
#include "platform/savefile/SaveFile.h"
#include "platform/vb/Vb.h"
#include "playback/PlayCommands.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTemporaryFile>

#include <vector>

namespace {

const QString kExportFailed =
    QStringLiteral("The exportation failed! If the problem persists, please contact Tech Support.");
const QString kExportDone = QStringLiteral("The exportation was completed successfully!");

// Geometry is written in twips, and each edge and size is converted to pixels on its own.
QRect twips(int left, int top, int width, int height) {
    return {vb::twipsToPixels(left), vb::twipsToPixels(top), vb::twipsToPixels(width),
            vb::twipsToPixels(height)};
}

// Each control is created as a child of parent, so Qt deletes it with the dialog. Repeated
// controls share one object name and are told apart by their Index property.
template <typename W> W* make(QWidget* parent, const char* name, const QRect& place) {
    auto* w = new W(parent);
    w->setObjectName(QString::fromLatin1(name));
    w->setGeometry(place);
    return w;
}

QLabel* label(QWidget* parent, const char* name, const QString& caption, const QRect& place,
              bool autoSize = false) {
    auto* l = make<QLabel>(parent, name, place);
    l->setTextFormat(Qt::PlainText);  // file names among them
    l->setText(caption);
    if (autoSize)
        l->adjustSize();
    return l;
}

QCheckBox* check(QWidget* parent, const char* name, const QString& caption, const QRect& place) {
    auto* c = make<QCheckBox>(parent, name, place);
    c->setText(caption);
    // Every check box starts checked, which matches the true defaults of the export options
    // structs.
    c->setChecked(true);
    return c;
}

QLineEdit* box(QWidget* parent, const char* name, const QString& text, const QRect& place,
               int maxLength = 32767) {
    auto* e = make<QLineEdit>(parent, name, place);
    e->setMaxLength(maxLength);
    e->setText(text);
    return e;
}

QScrollBar* bar(QWidget* parent, const char* name, int value, const QRect& place) {
    auto* s = make<controls::ValueBar>(parent, name, place);
    s->setOrientation(Qt::Horizontal);
    // One colour channel: 0 to 255, which is the range the HTML colour fields take.
    s->setRange(0, 255);
    s->setValue(value);
    return s;
}

}  // namespace

void ShowExportDialog(QWidget* owner, int16_t currentTrack, const QString& tuningCaption) {
    // Any exception while the dialog is built or run is swallowed, so the caller's command simply
    // returns.
    try {
        frmExport dlg(owner, currentTrack, tuningCaption);
        dlg.exec();
    } catch (const std::exception&) {
        // Nothing was written: the dialog could not be shown.
    }
}

frmExport::frmExport(QWidget* owner, int16_t currentTrack, const QString& tuningCaption)
    : Form(owner), m_currentTrack(currentTrack), m_tuning(tuningCaption) {
    setObjectName(QStringLiteral("frmExport"));
    setWindowTitle(QStringLiteral("Music Exporter"));
    setWindowFlags(Qt::Dialog | Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setModal(true);
    setFont(platform::mapFont(QStringLiteral("Tahoma"), 8.25));
    setFixedSize(vb::twipsToPixels(5085), vb::twipsToPixels(4320));
    buildControls();
    // Form_Load must come after buildControls because it writes into txtKeywords.
    Form_Load();
}

void frmExport::buildControls() {
    Frame1 = make<QGroupBox>(this, "Frame1", twips(120, 120, 4815, 855));
    Frame1->setTitle(QStringLiteral("Export To..."));
    const char* typeNames[4] = {"ASCII Text", "HTML", "MIDI", "PDF"};
    const int typeLeft[4] = {120, 1320, 2160, 3000};
    for (int i = 0; i < 4; ++i) {
        ExportType[size_t(i)] = make<QRadioButton>(Frame1, "ExportType", twips(typeLeft[i], 360, 1575, 195));
        ExportType[size_t(i)]->setProperty("Index", i);
        ExportType[size_t(i)]->setText(QString::fromLatin1(typeNames[i]));
        // The lambda captures i by value, so each button passes its own index to ExportType_Click.
        connect(ExportType[size_t(i)], &QRadioButton::clicked, this, [this, i] { ExportType_Click(i); });
    }
    ExportType[0]->setChecked(true);

    const char* groupCaptions[4] = {"ASCII Text Exportation Options", "HTML Exportation Options",
                                    "MIDI Exportation Options", "PDF Exportation Options"};
    for (int i = 0; i < 4; ++i) {
        grpExport[size_t(i)] = make<QGroupBox>(this, "grpExport", twips(120, 1080, 4815, 2655));
        grpExport[size_t(i)]->setProperty("Index", i);
        grpExport[size_t(i)]->setTitle(QString::fromLatin1(groupCaptions[i]));
        // Only the text page starts visible, matching the checked first button. After that,
        // ExportType_Click keeps exactly one page shown, which Command1_Click depends on.
        grpExport[size_t(i)]->setVisible(i == 0);
    }

    Command2 = make<QPushButton>(this, "Command2", twips(1800, 3840, 1455, 375));
    Command2->setText(QStringLiteral("Cancel"));
    Command2->setAutoDefault(false);
    Command1 = make<QPushButton>(this, "Command1", twips(3360, 3840, 1455, 375));
    Command1->setText(QStringLiteral("OK"));
    controls::confirmWith(this, Command1);
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });

    // Text options.
    QGroupBox* g = grpExport[0];
    chkASCII[0] = check(g, "chkASCII", QStringLiteral("Include File Details"), twips(240, 360, 2175, 255));
    chkASCII[1] = check(g, "chkASCII", QStringLiteral("Include File Production Information"),
                        twips(240, 600, 4335, 255));
    chkASCII[2] = check(g, "chkASCII", QStringLiteral("Include Lyrics"), twips(240, 840, 2175, 255));
    for (int i = 0; i < 3; ++i)
        chkASCII[size_t(i)]->setProperty("Index", i);
    // The separator box is never shown to the user, yet its starting " \r\n" is what newLineText
    // reads for the text and PDF exports.
    txtNewLine = make<QPlainTextEdit>(g, "txtNewLine", twips(480, 2400, 1215, 615));
    txtNewLine->setPlainText(QStringLiteral(" \r\n"));
    txtNewLine->setVisible(false);

    // HTML options.
    g = grpExport[1];
    chkHTML[0] = check(g, "chkHTML", QStringLiteral("Include File Details"), twips(240, 360, 2175, 255));
    chkHTML[1] = check(g, "chkHTML", QStringLiteral("Include File Production Information"),
                       twips(240, 600, 4335, 255));
    chkHTML[2] = check(g, "chkHTML", QStringLiteral("Include Lyrics"), twips(240, 840, 2175, 255));
    for (int i = 0; i < 3; ++i)
        chkHTML[size_t(i)]->setProperty("Index", i);
    chkHTML[1]->raise();
    Label4 = label(g, "Label4", QStringLiteral("Font Size:"), twips(3360, 360, 0, 0), true);
    // The HTML font size may be negative, so its guard below only checks that it is a number.
    txtFontSize = box(g, "txtFontSize", QStringLiteral("-2"), twips(4200, 360, 375, 285), 2);
    Label1 = label(g, "Label1", QStringLiteral("Font Color RGB:"), twips(240, 1200, 1455, 255));
    Shape1 = make<QFrame>(g, "Shape1", twips(1440, 1200, 255, 255));
    Label2 = label(g, "Label2", QStringLiteral("Back Color RGB:"), twips(2520, 1200, 1455, 255));
    Shape3 = make<QFrame>(g, "Shape3", twips(3720, 1200, 255, 255));
    const char* rgbCaptions[3] = {"R", "G", "B"};
    // Indices 0 to 2 label the font bars on the left and 3 to 5 the background bars on the right.
    // i % 3 picks both the letter and the row; for example, i = 4 gives "G" at left 2520, top
    // 1800.
    for (int i = 0; i < 6; ++i) {
        Label11[size_t(i)] = label(g, "Label11", QString::fromLatin1(rgbCaptions[i % 3]),
                                   twips(i < 3 ? 240 : 2520, 1560 + 240 * (i % 3), 255, 255));
        Label11[size_t(i)]->setProperty("Index", i);
    }
    R = bar(g, "R", 0, twips(480, 1560, 1755, 255));
    G = bar(g, "G", 0, twips(480, 1800, 1755, 255));
    B = bar(g, "B", 0, twips(480, 2040, 1755, 255));
    r2 = bar(g, "r2", 255, twips(2760, 1560, 1755, 255));
    g2 = bar(g, "g2", 255, twips(2760, 1800, 1755, 255));
    b2 = bar(g, "b2", 255, twips(2760, 2040, 1755, 255));
    fillShape(Shape1, 0, 0, 0);
    fillShape(Shape3, 255, 255, 255);
    // Moving any one of the three bars repaints the swatch from all three current values.
    for (QScrollBar* s : {R, G, B})
        connect(s, &QScrollBar::valueChanged, this,
                [this] { fillShape(Shape1, R->value(), G->value(), B->value()); });
    for (QScrollBar* s : {r2, g2, b2})
        connect(s, &QScrollBar::valueChanged, this,
                [this] { fillShape(Shape3, r2->value(), g2->value(), b2->value()); });

    // MIDI options.
    g = grpExport[2];
    // The caption doubles as state: Command1_Click treats a caption equal to kNoMidiFile as no
    // file chosen.
    lblMidiFileName = label(g, "lblMidiFileName", kNoMidiFile, twips(240, 360, 4455, 1575));
    lblMidiFileName->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblMidiFileName->setWordWrap(true);
    Label3 = label(g, "Label3", QString(), twips(120, 1080, 4455, 255));
    Command3 = make<QPushButton>(g, "Command3", twips(3240, 2160, 1455, 375));
    Command3->setText(QStringLiteral("Choose File"));
    Command3->setAutoDefault(false);
    connect(Command3, &QPushButton::clicked, this, [this] { Command3_Click(); });
    dlgMIDI.Filter = QStringLiteral("MIDI Files|*.mid");
    dlgMIDI.DefaultExt = QStringLiteral("mid");

    // PDF options.
    g = grpExport[3];
    Label5 = label(g, "Label5", QStringLiteral("Subject:"), twips(240, 360, 4455, 255));
    txtSubject = box(g, "txtSubject", QString(), twips(1200, 360, 3375, 285));
    Label6 = label(g, "Label6", QStringLiteral("Keywords:"), twips(240, 720, 4455, 255));
    txtKeywords = box(g, "txtKeywords", QString(), twips(1200, 720, 3375, 285));
    Label7 = label(g, "Label7", QStringLiteral("Font Size:"), twips(240, 1080, 0, 0), true);
    Text1 = box(g, "Text1", QStringLiteral("7"), twips(1200, 1080, 3375, 285), 2);
    Label8 = label(g, "Label8", QStringLiteral("Page Width (Inches):"), twips(240, 1440, 0, 0), true);
    Text2 = box(g, "Text2", QStringLiteral("9"), twips(1920, 1440, 2655, 285), 2);
    Label9 = label(g, "Label9", QStringLiteral("Page Height (Inches):"), twips(240, 1800, 0, 0), true);
    Text3 = box(g, "Text3", QStringLiteral("9"), twips(1920, 1800, 2655, 285), 2);
    Label10 = label(g, "Label10", QStringLiteral("Rotation:"), twips(240, 2160, 0, 0), true);
    // The rotation row is hidden, but ExportPdf still reads Text4, which keeps its starting "0"
    // unless it is changed from code.
    Label10->setVisible(false);
    Text4 = box(g, "Text4", QStringLiteral("0"), twips(1200, 2160, 3375, 285), 3);
    Text4->setVisible(false);
    // The label and its box share a row; keep the labels behind so they never cover a box.
    for (QLabel* l : {Label5, Label6})
        l->lower();

    // Each edit is checked as soon as it happens, and an entry that fails is replaced by the
    // fallback text.
    connect(Text1, &QLineEdit::textChanged, this, [this] { guard(Text1, true, QStringLiteral("7")); });
    connect(Text2, &QLineEdit::textChanged, this, [this] { guard(Text2, true, QStringLiteral("7")); });
    connect(Text3, &QLineEdit::textChanged, this, [this] { guard(Text3, true, QStringLiteral("11")); });
    connect(Text4, &QLineEdit::textChanged, this, [this] { guard(Text4, true, QStringLiteral("0")); });
    connect(txtFontSize, &QLineEdit::textChanged, this,
            [this] { guard(txtFontSize, false, QStringLiteral("-2")); });

    // Reading order: the kind of export, the options of the page shown (each colour's bars under
    // its caption), then Cancel and OK. Hidden controls drop out of the chain by themselves.
    const std::vector<QWidget*> order = {
        ExportType[0], ExportType[1], ExportType[2], ExportType[3], chkASCII[0], chkASCII[1], chkASCII[2],
        chkHTML[0],    txtFontSize,   chkHTML[1],    chkHTML[2],    R,           G,           B,
        r2,            g2,            b2,            Command3,      txtSubject,  txtKeywords, Text1,
        Text2,         Text3,         Text4,         Command2,      Command1};
    // Linking each pair of neighbours chains the whole list into one tab cycle.
    for (size_t i = 0; i + 1 < order.size(); ++i)
        setTabOrder(order[i], order[i + 1]);
}

void frmExport::fillShape(QFrame* shape, int red, int green, int blue) {
    // Auto-fill must be on, or the palette's Window colour is not painted behind the frame.
    shape->setAutoFillBackground(true);
    QPalette p = shape->palette();
    p.setColor(QPalette::Window, QColor(red, green, blue));
    shape->setPalette(p);
    shape->setFrameShape(QFrame::Box);
}

void frmExport::guard(QLineEdit* box, bool above0, const QString& replacement) {
    const QString text = box->text();
    const bool ok = above0 ? vb::IsNumericAndAbove(text, 0) : vb::IsNumeric(text);
    // The setText here fires textChanged and calls guard again. Comparing with the replacement
    // stops that second call from replacing once more, even when the fallback itself fails the
    // test.
    if (!ok && text != replacement)
        box->setText(replacement);
}

QString frmExport::newLineText() const {
    // The box keeps its line ends as line feeds; the files take them as CR LF.
    return txtNewLine->toPlainText().replace(u'\n', QStringLiteral("\r\n"));
}

void frmExport::Form_Load() {
    // The keywords start as artist, album, author and title joined by single spaces; empty fields
    // still leave their spaces.
    txtKeywords->setText(Document.Artist + u' ' + Document.Album + u' ' + Document.Author + u' ' +
                         Document.Title);
}

void frmExport::ExportType_Click(int Index) {
    for (QGroupBox* g : grpExport)
        g->setVisible(false);
    // An index outside 0 to 3 leaves every page hidden, and OK then does nothing.
    if (Index >= 0 && Index < 4) {
        grpExport[size_t(Index)]->setVisible(true);
        ExportType[size_t(Index)]->setChecked(true);
    }
}

void frmExport::Command2_Click() { reject(); }

void frmExport::Command3_Click() {
    try {
        if (dlgMIDI.ShowSave() && platform::MayReplaceFile(dlgMIDI.FileName)) {
            lblMidiFileName->setText(dlgMIDI.FileName);
            return;
        }
    } catch (const std::exception&) {
    }
    // A cancel, a failure or a refused overwrite resets the caption, so OK refuses until a file is
    // chosen again.
    lblMidiFileName->setText(kNoMidiFile);
}

void frmExport::keyPressEvent(QKeyEvent* e) {
    // Esc belongs to no button here.
    if (e->key() == Qt::Key_Escape) {
        e->ignore();
        return;
    }
    QDialog::keyPressEvent(e);
}

void frmExport::closeEvent(QCloseEvent* e) {
    // Only PrepareMidiFile disables the dialog; runMidiExport and Command1_Click's catch enable it
    // again.
    if (!isEnabled()) {
        e->ignore();  // an export is running
        return;
    }
    QDialog::closeEvent(e);
}

void frmExport::finish(const QString& message) {
    // accept hides the dialog before the message box appears.
    accept();
    platform::MsgBox(message, platform::vbOKOnly | platform::vbInformation, QStringLiteral("Done"));
}

void frmExport::Command1_Click() {
    try {
        // isHidden reads each page's own flag, so the choice does not depend on whether the dialog
        // itself is on screen.
        if (!grpExport[3]->isHidden()) {
            if (ExportPdf())
                finish(kExportDone);
        } else if (!grpExport[2]->isHidden()) {
            if (lblMidiFileName->text() == kNoMidiFile) {
                platform::MsgBox(QStringLiteral("Please select a file to export to."),
                                 platform::vbOKOnly | platform::vbExclamation, QStringLiteral("Error"));
                return;
            }
            // This branch returns without finish: runMidiExport shows its own messages and closes
            // the dialog itself on success.
            runMidiExport();
        } else if (!grpExport[1]->isHidden()) {
            if (ExportHtml())
                finish(kExportDone);
        } else if (!grpExport[0]->isHidden()) {
            if (ExportText())
                finish(kExportDone);
        }
    } catch (const std::exception&) {
        // A throw from any branch enables the dialog again, in case the MIDI steps had disabled
        // it.
        setEnabled(true);
    }
}

void frmExport::runMidiExport() {
    // Every note would land at tick 0: the same refusal as playback's.
    if (Document.Speed < 1) {
        platform::MsgBox(QString::fromLatin1(playback::kSpeedErrorText),
                         platform::vbOKOnly | platform::vbCritical,
                         QString::fromLatin1(playback::kSpeedErrorTitle));
        return;
    }
    try {
        // The order matters: PrepareMidiFile disables the dialog and hands the exporter its
        // progress callback and the file name before any track is written.
        PrepareMidiFile();
        ExportMidiTracks();
        FinishMidiFile();
    } catch (const std::exception& e) {
        Label3->clear();
        setEnabled(true);
        // A file that could not be written says why; any other failure is the plain message.
        const bool written = dynamic_cast<const platform::MidiFileError*>(&e) == nullptr;
        showExportFailed(written ? QString() : QString::fromStdString(e.what()));
        return;
    }
    platform::MsgBox(QStringLiteral("File exported successfully!"),
                     platform::vbOKOnly | platform::vbInformation, QStringLiteral("Done"));
    setEnabled(true);
    accept();
}

void frmExport::showExportFailed(const QString& reason) {
    // Example: the reason "Disk full" gives the fixed message, a blank line, then "Disk full".
    platform::MsgBox(reason.isEmpty() ? kExportFailed : kExportFailed + QStringLiteral("\n\n") + reason,
                     platform::vbOKOnly | platform::vbCritical, QStringLiteral("Error"));
}

namespace {

// The save dialog of the text exports; false when cancelled or failed (nothing to report).
bool askFileName(platform::CommonDialog& dlg, const QString& filter) {
    dlg.Filter = filter;
    // dlgExport serves text, HTML and PDF in turn, so each call sets its own filter and clears any
    // default extension left from before.
    dlg.DefaultExt.clear();
    try {
        return dlg.ShowSave();
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

bool frmExport::ExportText() {
    // A cancelled dialog or a refused overwrite returns false with no message, and because finish
    // is not called the dialog stays open.
    if (!askFileName(dlgExport, QStringLiteral("ASCII Text File|*.txt")) ||
        !platform::MayReplaceFile(dlgExport.FileName))
        return false;
    QString error;
    try {
        exporter::TextExportOptions o;
        o.details = chkASCII[0]->isChecked();
        o.production = chkASCII[1]->isChecked();
        o.lyrics = chkASCII[2]->isChecked();
        o.tuning = m_tuning;
        o.separator = newLineText();
        // A failed write comes back as non-empty text, which becomes the reason in the message. An
        // exception thrown before this assignment leaves error empty, so the plain message is
        // shown.
        error = platform::saveWholeFile(dlgExport.FileName, exporter::buildTextExport(m_currentTrack, o));
        if (error.isEmpty())
            return true;
    } catch (const std::exception&) {
    }
    showExportFailed(error);
    return false;
}

bool frmExport::ExportHtml() {
    if (!askFileName(dlgExport, QStringLiteral("HTML File|*.htm")) ||
        !platform::MayReplaceFile(dlgExport.FileName))
        return false;
    QString error;
    try {
        exporter::HtmlExportOptions o;
        o.details = chkHTML[0]->isChecked();
        o.production = chkHTML[1]->isChecked();
        o.lyrics = chkHTML[2]->isChecked();
        o.tuning = m_tuning;
        // The font size is passed as typed; guard has kept it a number.
        o.fontSize = txtFontSize->text();
        o.fontRed = R->value();
        o.fontGreen = G->value();
        o.fontBlue = B->value();
        o.backRed = r2->value();
        o.backGreen = g2->value();
        o.backBlue = b2->value();
        error = platform::saveWholeFile(dlgExport.FileName, exporter::buildHtmlExport(m_currentTrack, o));
        if (error.isEmpty())
            return true;
    } catch (const std::exception&) {
    }
    showExportFailed(error);
    return false;
}

bool frmExport::ExportPdf() {
    if (!askFileName(dlgExport, QStringLiteral("PDF Files|*.pdf")))
        return false;
    // The overwrite check uses the name with ".pdf" added, since that is the file written: "song"
    // becomes "song.pdf".
    const QString pdfName = exporter::pdfFileName(dlgExport.FileName);
    if (!platform::MayReplaceFile(pdfName))
        return false;
    int16_t fontSize = 0;
    int16_t rotation = 0;
    float width = 0;
    float height = 0;
    // QTemporaryFile fills the XXXXXX with a unique part and removes the file when source is
    // destroyed.
    QTemporaryFile source(QDir::temp().filePath(QStringLiteral("plectrona-pdf-XXXXXX.txt")));
    try {
        // Any throw from parsing or building returns false without a message.
        fontSize = vb::CInt(vb::toDouble(Text1->text()));
        rotation = vb::CInt(vb::toDouble(Text4->text()));
        width = float(vb::toDouble(Text2->text()));
        height = float(vb::toDouble(Text3->text()));
        const QByteArray text = exporter::buildPdfSource(m_currentTrack, m_tuning, newLineText());
        // The temporary folder may be full: that is a failure to tell, not to pass over, and
        // not to mistake for the disk the user chose.
        const auto inTemporaryFolder = [](const QString& reason) {
            return QStringLiteral("The temporary folder %1 could not hold the working copy of the export. %2")
                .arg(QDir::toNativeSeparators(QDir::tempPath()), reason);
        };
        if (!source.open()) {
            showExportFailed(inTemporaryFolder(source.errorString()));
            return false;
        }
        // open creates the file on disk, and closing it lets saveWholeFile write it by name while
        // source still owns its removal.
        source.close();
        const QString error = platform::saveWholeFile(source.fileName(), text);
        if (!error.isEmpty()) {
            showExportFailed(inTemporaryFolder(error));
            return false;
        }
    } catch (const std::exception&) {
        return false;
    }
    // The scratch file goes when `source` does, whatever the conversion did.
    return ConvertToPDF(source.fileName(), pdfName, Document.Author, Document.Artist, txtKeywords->text(),
                        txtSubject->text(), Document.Title, QStringLiteral("Courier"), fontSize, rotation,
                        width, height);
}

bool frmExport::ConvertToPDF(const QString& filename, const QString& outputfile, const QString& TextAuthor,
                             const QString& TextCreator, const QString& TextKeywords,
                             const QString& TextSubject, const QString& TextTitle, const QString& FontName,
                             int16_t FontSize, int16_t Rotation, float pwidth, float pheight) {
    if (m_pdf.ConvertToPDF(filename, outputfile, TextAuthor, TextCreator, TextKeywords, TextSubject,
                           TextTitle, FontName, FontSize, Rotation, pwidth, pheight))
        return true;
    // The writer's own last error becomes the reason shown.
    showExportFailed(m_pdf.lastError());
    return false;
}

void frmExport::PrepareMidiFile() {
    setEnabled(false);
    m_progress.clear();
    // An invalid clock makes the first progress text paint at once.
    m_progressClock.invalidate();
    m_midi.setProgress([this](const QString& text) { showProgress(text); });
    m_midi.PrepareMidiFile(dlgMIDI.FileName);
}

void frmExport::showProgress(const QString& text) {
    m_progress = text;
    // Painting on every bar would cost many times the export itself; a steady rate looks the same.
    if (m_progressClock.isValid() && m_progressClock.elapsed() < kProgressPeriodMs)
        return;
    Label3->setText(text);
    // The export keeps the thread until it ends: paint the progress now.
    Label3->repaint();
    m_progressClock.start();
}

void frmExport::ExportMidiTracks() {
    m_midi.ExportMidiTracks();
    // The last stored text may have been skipped by the throttle, so it is painted once every
    // track is done.
    Label3->setText(m_progress);
}

void frmExport::FinishMidiFile() { m_midi.FinishMidiFile(); }
