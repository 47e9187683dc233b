#pragma once
// The MIDI import wizard: open a file, choose the kind of import, the track, the constraints and
// the default properties, then convert.

#include "import/midi/TrackList.h"
#include "import/midiui/MidiImportCommand.h"
#include "platform/controls/Form.h"
#include "platform/dialogs/CommonDialog.h"
#include "platform/midifile/Midifile.h"

#include <QDialog>

#include <map>
#include <vector>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

class frmMidiImport : public controls::Form<QDialog> {
    Q_OBJECT
public:
    explicit frmMidiImport(const midiimport::ImportHost& host, QWidget* owner = nullptr);

    // Asks for the file, opens it and lists its tracks. False when the wizard is not to be shown:
    // the dialog was cancelled, or the file cannot be imported (the user has been told why).
    bool Form_Load();
    // The main window's refreshes; run once when the wizard goes, however it goes.
    void Form_Unload();

    void Command3_Click();
    void TrackList_MouseUp();
    void Command5_Click();
    void Command8_Click();
    void cmdCancel_Click(int index);
    // Box checks: a text the import cannot use goes back to the box's default.
    void Text1_Change();
    void Text2_Change();
    void Text3_Change();
    void Text4_Change();
    void lstBarTime1_Change();
    void lstBarTime2_Change();
    void ResetDocumentView();

    // The page shown: 3, 5, 6, 7 or 8.
    int currentPage() const;
    bool FullImport = true;

    std::map<int, QGroupBox*> grpImport;
    QLabel* Label10 = nullptr;
    QLabel* Label11 = nullptr;
    QRadioButton* Option3 = nullptr;
    QRadioButton* Option4 = nullptr;
    QPushButton* Command3 = nullptr;
    QLabel* Label12 = nullptr;
    QListWidget* TrackList = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label3 = nullptr;
    QLineEdit* Text1 = nullptr;
    QLabel* Label4 = nullptr;
    QLineEdit* Text2 = nullptr;
    QLabel* Label5 = nullptr;
    QLineEdit* Text3 = nullptr;
    QLabel* Label6 = nullptr;
    QPushButton* Command5 = nullptr;
    QLabel* Label16 = nullptr;
    QComboBox* lstBarTime1 = nullptr;
    QComboBox* lstBarTime2 = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* Text4 = nullptr;
    QPushButton* Command8 = nullptr;
    QLabel* lblSpeedUnit = nullptr;
    QLabel* Label14 = nullptr;  // then what became of the notes
    QPushButton* cmdFinish = nullptr;
    std::map<int, QPushButton*> cmdCancel;
    QLabel* LabelTimeSignature = nullptr;
    QLabel* LabelTempo = nullptr;
    QLabel* LabelTicks = nullptr;
    QLabel* Label7 = nullptr;
    QLabel* Label8 = nullptr;
    QLabel* Label9 = nullptr;

    platform::Midifile Midifile1;
    platform::CommonDialog dlgMIDI;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showPage(int page);
    void fail(const QString& reason);
    midiimport::TrackRow chosenRow() const;
    midiimport::ImportOptions boxOptions() const;
    // What the import would make of the chosen track with the boxes as they are; the song is kept.
    midiimport::ImportSummary trialImport();

    midiimport::ImportHost m_host;
    std::vector<midiimport::TrackRow> m_rows;
    // What Text1 and Text2 go back to: the chosen track's own range once a track is chosen.
    QString m_minNote = QStringLiteral("35");
    QString m_maxNote = QStringLiteral("80");
};
