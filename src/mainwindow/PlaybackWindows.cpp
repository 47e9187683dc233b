#include "mainwindow/PlaybackWindows.h"

#include "mainwindow/MainView.h"
#include "mainwindow/PictureBox.h"
#include "mainwindow/frmMisc.h"
#include "platform/dialogs/Dialogs.h"
#include "playback/ctlHiPreTimer.h"
#include "render/Drawing.h"

#include <QWidget>

namespace mainwindow {

namespace {

// The panel of a loaded status window; playback that goes on after the stop draws nowhere and
// never loads the window again.
PictureBox* panel() { return frmMisc::isLoaded() ? frmMisc::instance().playbackView() : nullptr; }

}  // namespace

PlaybackWindows::PlaybackWindows(QWidget& main, MainView& view) : m_main(main), m_view(view) {
    m_timer = ctlHiPreTimer::create(&main, 0, true, 0);
    m_timer->setObjectName("PlayTimer");
    // The tick keeps time on the timer's thread; its window work comes back through post.
    m_timer->setThreadHandler([this] { m_sequencer.timerTick(); });
}

PlaybackWindows::~PlaybackWindows() {
    // A Play from here still stepping starts its timer first, so that the stop below ends it.
    m_sequencer.waitForStart();
    m_timer->setEnabled(false);
}

void PlaybackWindows::post(platform::timer::Work work, bool mustArrive) { m_timer->post(work, mustArrive); }

int16_t PlaybackWindows::CurrentTrack() const { return m_view.view().CurrentTrack; }

int16_t PlaybackWindows::CurrentBar() const { return m_view.view().CurrentBar; }

void PlaybackWindows::setTimerInterval(int32_t milliseconds) { m_timer->setInterval(milliseconds); }

void PlaybackWindows::setTimerEnabled(bool enabled) { m_timer->setEnabled(enabled); }

int PlaybackWindows::panelWidth() const {
    const PictureBox* p = panel();
    return p ? p->width() : 577;
}

void PlaybackWindows::clearPanel() {
    if (PictureBox* p = panel())
        p->surface().Cls();
}

void PlaybackWindows::drawBarTabOnly(const TabFile& song, int16_t track, int16_t bar, int16_t x, int16_t y,
                                     int16_t spacing) {
    if (PictureBox* p = panel())
        render::DrawBarTabOnly(p->surface(), song, track, bar, x, y, spacing);
}

void PlaybackWindows::refreshPanel() {
    if (PictureBox* p = panel())
        p->update();
}

void PlaybackWindows::printOnPanel(int16_t x, int16_t y, const QString& text) {
    if (PictureBox* p = panel()) {
        render::DrawingSurface& s = p->surface();
        s.CurrentX = x;
        s.CurrentY = y;
        s.Print(text);
        p->update();
    }
}

void PlaybackWindows::setMarkerLeft(int16_t left) {
    if (!frmMisc::isLoaded())
        return;
    QWidget* marker = frmMisc::instance().PicMarker();
    if (marker->x() != left)
        marker->move(left, marker->y());
}

void PlaybackWindows::hideMarker() {
    if (frmMisc::isLoaded())
        frmMisc::instance().PicMarker()->hide();
}

void PlaybackWindows::showPlaybackPanel() {
    frmMisc& misc = frmMisc::instance(&m_main);
    misc.handlers().stopTab = [this] { m_sequencer.StopTab(); };
    misc.ShowMisc(8);
}

void PlaybackWindows::showStatusWindow() {
    frmMisc& w = frmMisc::instance(&m_main);
    w.setModal(false);
    w.show();
    w.raise();
}

void PlaybackWindows::unloadStatusWindow() { frmMisc::Unload(); }

void PlaybackWindows::setMainVisible(bool visible) { m_main.setVisible(visible); }

void PlaybackWindows::showError(const QString& prompt, const QString& title) {
    platform::MsgBox(prompt, platform::vbCritical, title);
}

}  // namespace mainwindow
