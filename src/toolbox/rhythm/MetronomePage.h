#pragma once
// The Metronome page: beats per bar, click pitch, rate and bars, 40 presets, and the run on the
// high-precision timer with the status window's metronome panel.

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class ctlHiPreTimer;
class frmToolbox;

namespace toolbox {
class ToolPanel;
namespace rhythm {

// "n/4 Name (R BPM)" for the 40 presets, in list order.
QStringList metronomePresets();
// 60000 / rate, rounded half to even.
int32_t clickInterval(const QString& rate);

class MetronomePage : public QObject {
    Q_OBJECT
public:
    MetronomePage(frmToolbox& window, ToolPanel& panel);
    // Joins the loop timer's thread before the members its handler reads go.
    ~MetronomePage() override;

    int16_t BeatsPerBar = 4;
    int16_t BarsToPlay = 8;
    int16_t BeatCount = 0;
    int16_t ClickNote = 100;
    int64_t BarCount = 0;  // grows without end in infinite playback

    void InitMetronomeDefaults();
    void lstBeatsPerBar_Click();
    void lstClickPitch_Click();
    void lstBeats_Click();
    void ApplyMetronomePreset(const QString& rate, int16_t beatsPerBar, int16_t bars);
    void txtBarsToPlay_Change();
    void txtClickRate_Validate();
    void lblMetronomeOption_Click(int Index);
    void StartMetronome();
    void tmrMetronome_Timer();
    void StopMetronome();

    QComboBox* lstBeatsPerBar = nullptr;
    QComboBox* lstClickPitch = nullptr;
    QLineEdit* txtClickRate = nullptr;
    QLineEdit* txtBarsToPlay = nullptr;
    QCheckBox* chkInfiniteMetronome = nullptr;
    QCheckBox* chkMetronomeEmphasis = nullptr;
    QCheckBox* chkMetronomeJam = nullptr;
    QListWidget* lstBeats = nullptr;
    ctlHiPreTimer* tmrMetronome = nullptr;

    // The jam mode's draw of a whole number 1..n; tests replace it.
    std::function<int(int n)> draw;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    frmToolbox& m_window;
    bool m_infinite = false;
    bool m_emphasis = false;
    bool m_jam = false;
};

}  // namespace rhythm
}  // namespace toolbox
