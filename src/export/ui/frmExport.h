#pragma once
// The "Music Exporter" dialog: ASCII text, HTML and PDF of the current track, and a Standard
// MIDI File of the whole song.

#include "export/MidiExport.h"
#include "export/PdfWriter.h"
#include "platform/controls/Form.h"
#include "platform/dialogs/CommonDialog.h"
#include "platform/midifile/Midifile.h"

#include <QDialog>
#include <QElapsedTimer>

#include <array>
#include <cstdint>

class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QScrollBar;

// Shows the dialog modally over `owner` for the main window's File, Export command.
// `currentTrack` is the track the main window shows; `tuningCaption` the caption of its tuning
// label. Returns when the dialog has closed.
void ShowExportDialog(QWidget* owner, int16_t currentTrack, const QString& tuningCaption);

class frmExport : public controls::Form<QDialog> {
    Q_OBJECT
public:
    frmExport(QWidget* owner, int16_t currentTrack, const QString& tuningCaption);

    static inline const QString kNoMidiFile = QStringLiteral("(please select a file to export to)");

    // Named handlers.
    void Form_Load();
    void ExportType_Click(int Index);
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();

    // Steps of the exports.
    bool ExportText();
    bool ExportHtml();
    bool ExportPdf();
    void PrepareMidiFile();
    void ExportMidiTracks();
    void FinishMidiFile();
    // Converts with the dialog's writer; a failure is shown under the application's title.
    bool ConvertToPDF(const QString& filename, const QString& outputfile, const QString& TextAuthor,
                      const QString& TextCreator, const QString& TextKeywords, const QString& TextSubject,
                      const QString& TextTitle, const QString& FontName, int16_t FontSize, int16_t Rotation,
                      float pwidth, float pheight);

    QGroupBox* Frame1 = nullptr;
    std::array<QRadioButton*, 4> ExportType{};
    std::array<QGroupBox*, 4> grpExport{};
    QPushButton* Command1 = nullptr;
    QPushButton* Command2 = nullptr;

    std::array<QCheckBox*, 3> chkASCII{};
    QPlainTextEdit* txtNewLine = nullptr;
    platform::CommonDialog dlgExport;

    std::array<QCheckBox*, 3> chkHTML{};
    QLabel* Label4 = nullptr;
    QLineEdit* txtFontSize = nullptr;
    QLabel* Label1 = nullptr;
    QFrame* Shape1 = nullptr;
    std::array<QLabel*, 6> Label11{};
    QScrollBar* R = nullptr;
    QScrollBar* G = nullptr;
    QScrollBar* B = nullptr;
    QLabel* Label2 = nullptr;
    QFrame* Shape3 = nullptr;
    QScrollBar* r2 = nullptr;
    QScrollBar* g2 = nullptr;
    QScrollBar* b2 = nullptr;

    QLabel* lblMidiFileName = nullptr;
    QLabel* Label3 = nullptr;
    QPushButton* Command3 = nullptr;
    platform::CommonDialog dlgMIDI;
    platform::Midifile Midifile;

    QLabel* Label5 = nullptr;
    QLineEdit* txtSubject = nullptr;
    QLabel* Label6 = nullptr;
    QLineEdit* txtKeywords = nullptr;
    QLabel* Label7 = nullptr;
    QLineEdit* Text1 = nullptr;
    QLabel* Label8 = nullptr;
    QLineEdit* Text2 = nullptr;
    QLabel* Label9 = nullptr;
    QLineEdit* Text3 = nullptr;
    QLabel* Label10 = nullptr;
    QLineEdit* Text4 = nullptr;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void buildControls();
    void fillShape(QFrame* shape, int red, int green, int blue);
    // Replaces the box's text when the test fails; runs on every change like a Change event.
    void guard(QLineEdit* box, bool above0, const QString& replacement);
    void finish(const QString& message);
    QString newLineText() const;
    // Bar by bar progress, painted at most every kProgressPeriodMs.
    void showProgress(const QString& text);
    void runMidiExport();
    // The export failed: the one message, with the reason when there is one.
    void showExportFailed(const QString& reason);

    static constexpr int kProgressPeriodMs = 50;
    QElapsedTimer m_progressClock;
    QString m_progress;

    int16_t m_currentTrack = 0;
    QString m_tuning;
    exporter::PdfWriter m_pdf;
    exporter::MidiExporter m_midi{Midifile};
};
