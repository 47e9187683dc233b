#pragma once
// The shared status window: one small tool window of panels, one panel per use.
// A caller picks the panel with ShowMisc and shows the window; every use ends with Unload, after
// which the next use finds the window as newly built.

#include "platform/controls/Form.h"

#include <QDialog>

#include <array>
#include <cstdint>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QFrame;

namespace mainwindow {
class PictureBox;
}

class frmMisc : public controls::Form<QDialog> {
    Q_OBJECT
public:
    // The one instance, created (loaded) on first use over owner.
    static frmMisc& instance(QWidget* owner = nullptr);
    static bool isLoaded();
    // Destroys the window; nothing happens when it is not loaded.
    static void Unload();

    // Makes panel Index visible and sizes and titles the window for it. Shows nothing.
    void ShowMisc(int Index);

    // What the links and buttons of this window run. Whoever shows a panel fills its slots, so a
    // window loaded afresh runs nothing left over from an earlier use.
    struct Handlers {
        std::function<void()> stopDrumBeat;        // frmToolbox.StopDrumBeat
        std::function<void()> stopMetronome;       // frmToolbox.StopMetronome
        std::function<void()> stopScaleLoop;       // disables the toolbox's scale loop timer
        std::function<void()> clearScaleHighlights;
        std::function<void()> stopTuningLoop;      // disables the toolbox's tuning loop timer
        std::function<void()> programChangeForTrack;  // bank and instrument of the current track, channel 0
        std::function<void()> stopTab;             // frmMain.StopTab
        std::function<void()> saveScale, cancelScaleSave;
        std::function<void(int button)> scalePrintButton;  // 0 Options .. 4 Neither
        std::function<void()> tempoOk, tempoCancel;  // Command7, Command8
    };
    Handlers& handlers() { return m_handlers; }

    void lblStopDrumMachine_Click();
    void Label1_Click();
    void lblStopScale_Click();
    void Label6_Click();
    void Label11_Click();

    QWidget* picMisc(int index) const { return m_picMisc.at(static_cast<size_t>(index)); }
    // The stop link of the panel shown; null when the panel shown has none.
    QLabel* stopLink() const;
    // The keyboard on the stop link, the window in front: what a key started a key stops.
    void focusStopLink();
    mainwindow::PictureBox* playbackView() const { return m_playback; }
    QWidget* PicMarker() const { return m_marker; }
    QLineEdit* Text1() const { return m_text1; }
    QLineEdit* txtScaleName() const { return m_scaleName; }
    QLabel* lblMetronome() const { return m_lblMetronome; }
    QFrame* shpMetronome(int i) const { return m_shpMetronome.at(static_cast<size_t>(i)); }

    static constexpr int kPanels = 10;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    explicit frmMisc(QWidget* owner);
    QLabel* makeStopLink(QWidget* panel, const char* name, void (frmMisc::*handler)());
    void buildPanels();
    // Back to the state the constructor leaves, for a window kept between plays.
    void reset();
    // The keyboard in the shown prompt's box, its text selected.
    void focusPromptText();

    Handlers m_handlers;
    std::array<QWidget*, kPanels> m_picMisc{};
    mainwindow::PictureBox* m_playback = nullptr;
    QWidget* m_marker = nullptr;
    QLineEdit* m_text1 = nullptr;
    QLineEdit* m_scaleName = nullptr;
    QLabel* m_lblMetronome = nullptr;
    std::array<QFrame*, 5> m_shpMetronome{};
    std::array<QLabel*, kPanels> m_stopLinks{};
    // Bit per panel shown since the window was built or set back.
    uint32_t m_shown = 0;
};
