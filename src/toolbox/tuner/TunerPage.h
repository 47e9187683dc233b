#pragma once
// The Guitar Tuner page: seven string labels, each with a pop-up list of 25 notes around its
// standard pitch, 21 preset tunings, saved tunings in "My Tunings", single-string sounds and the
// tuning loop.

#include <QObject>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <optional>

class QLineEdit;
class QListWidget;
class ctlHiPreTimer;
class frmToolbox;

namespace toolbox {

class ToolLabel;
class ToolPanel;

namespace tuner {

// The strings lowest first: low B, low E, A, D, G, high B, high E.
constexpr int kStrings = 7;
constexpr int kNotes = 25;
struct StringInfo {
    const char* list;
    int label;     // lblTuner index
    int standard;  // MIDI pitch of item 12
};
const std::array<StringInfo, kStrings>& strings();
// Item i of a string's list: its pitch class with "-" below, nothing at and "+" above the standard note.
QStringList noteItems(int standardPitch);

struct Preset {
    const char* name;
    std::array<int, kStrings> indices;  // lowest string first
};
constexpr int kPresetCount = 21;
const std::array<Preset, kPresetCount>& presets();

// Registers the page with the toolbox window.
void install();

class TunerPage : public QObject {
    Q_OBJECT
public:
    TunerPage(frmToolbox& window, ToolPanel& panel);
    // Joins the loop timer's thread before the members its handler reads go.
    ~TunerPage() override;

    // String s (0 = low B .. 6 = high E).
    QListWidget* list(int s) const { return m_lists.at(static_cast<size_t>(s)); }
    ToolLabel* lblTuner(int index) const;
    QListWidget* List1() const { return m_presets; }
    QListWidget* lstTunings() const { return m_tunings; }
    QLineEdit* txtTuningName() const { return m_name; }
    ctlHiPreTimer* tmrTuningLooper() const { return m_looper; }
    int16_t TuningLoopStep = 0;

    void InitTuningFolder();
    void lblTuner_Click(int Index);
    void lblTuner_MouseMove(int Index);
    // lstLowB_Click .. lstHiE_Click, by string.
    void lstString_Click(int s);
    void List1_Click();
    void SetTunerLabels(int lowB, int lowE, int a, int d, int g, int hiB, int hiE);
    void lblTunerOption_Click(int Index);
    void SaveTuning();
    void DeleteTuning();
    void imgTuner_Click(int Index);
    void PlayTunerString(const QString& noteName, int labelIndex);
    void lstTunings_Click();
    void tmrTuningLooper_Timer();
    // Each list's selection set to the text of its string's label, highest string first.
    void alignListsToLabels();

    // Selects item index of string s's list as code does: the list's click behaviour runs.
    void selectIndex(int s, int index);
    // Selects the item whose text equals text; none found leaves the list as it was.
    void selectText(int s, const QString& text);
    // Each list's selection brought in line with its label, in the given order (true: highest first).
    void bringListsInLine(bool highestFirst);
    void refreshTunings();
    QString tuningsFolder() const;

private:
    void SetTuningListFromLetter(int s, int item);
    void applyToTrack();
    void startLoop();
    void hideLists();
    static int currentTrack();

    frmToolbox& m_window;
    std::array<QListWidget*, kStrings> m_lists{};
    QListWidget* m_presets = nullptr;
    QListWidget* m_tunings = nullptr;
    QLineEdit* m_name = nullptr;
    ctlHiPreTimer* m_looper = nullptr;
    // What the loop sounds, taken at its start.
    std::array<std::optional<int16_t>, kStrings> m_loopPitches{};
    std::optional<int16_t> m_loopInstrument;
};

}  // namespace tuner
}  // namespace toolbox
