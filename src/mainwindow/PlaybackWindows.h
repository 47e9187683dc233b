#pragma once
// The windows side of playback: the main window's PlayTimer, the status window's playback panel
// with its marker, and showing and hiding the two windows. The stepping itself is
// playback::Sequencer, which knows these only through PlaybackView.

#include "playback/Sequencer.h"

#include <QObject>
#include <QPointer>

#include <memory>

class QWidget;
class ctlHiPreTimer;

namespace mainwindow {

class MainView;

class PlaybackWindows : public playback::PlaybackView {
public:
    // PlayTimer is created here as a child of main; its ticks run the sequencer on its thread.
    PlaybackWindows(QWidget& main, MainView& view);
    // Stops PlayTimer, joining its thread, before the sequencer it runs goes.
    ~PlaybackWindows() override;

    ctlHiPreTimer& PlayTimer() { return *m_timer; }
    playback::Sequencer& sequencer() { return m_sequencer; }

    int16_t CurrentTrack() const override;
    int16_t CurrentBar() const override;
    void setTimerInterval(int32_t milliseconds) override;
    void setTimerEnabled(bool enabled) override;
    int panelWidth() const override;
    void clearPanel() override;
    void drawBarTabOnly(const TabFile& song, int16_t track, int16_t bar, int16_t x, int16_t y,
                        int16_t spacing) override;
    void refreshPanel() override;
    void printOnPanel(int16_t x, int16_t y, const QString& text) override;
    void setMarkerLeft(int16_t left) override;
    void hideMarker() override;
    void showPlaybackPanel() override;
    void showStatusWindow() override;
    void unloadStatusWindow() override;
    void setMainVisible(bool visible) override;
    void keyboardBack() override;
    void showError(const QString& prompt, const QString& title) override;
    void post(platform::timer::Work work, bool mustArrive) override;

private:
    QWidget& m_main;
    MainView& m_view;
    ctlHiPreTimer* m_timer = nullptr;
    // Where the main window had the keyboard when the playback started, and whether the stop
    // found the keyboard away from the main window (so that it is to be given back).
    QPointer<QWidget> m_keyboard;
    bool m_giveKeyboardBack = false;
    playback::Sequencer m_sequencer{*this};
};

}  // namespace mainwindow
