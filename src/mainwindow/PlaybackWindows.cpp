#include "mainwindow/PlaybackWindows.h"

#include "mainwindow/MainView.h"
#include "mainwindow/PictureBox.h"
#include "mainwindow/frmMisc.h"
#include "platform/dialogs/Dialogs.h"
#include "playback/ctlHiPreTimer.h"
#include "render/Drawing.h"

#include <QApplication>
#include <QWindow>
#include <QWidget>

#include <utility>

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
    // A start still under way (stepping, or waiting for the output) starts no timer.
    m_sequencer.cancelStart();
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
    // Taken before anything is hidden or shown: the window's own focus, kept while another window
    // has the keys.
    QWidget* keyboard = m_main.focusWidget();
    m_keyboard = keyboard && m_main.isAncestorOf(keyboard) ? keyboard : nullptr;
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

void PlaybackWindows::unloadStatusWindow() {
    // Play from here keeps the main window usable: a user working there keeps the keyboard where
    // they put it. Anywhere else (the stop link, a hidden main window) it comes back.
    m_giveKeyboardBack = QApplication::activeWindow() != &m_main || !m_main.isVisible();
    frmMisc::Unload();
}

void PlaybackWindows::setMainVisible(bool visible) {
    m_main.setVisible(visible);
    // Play from here shows the main window again after the status window: the window coming up
    // would take the front and the keys, and the stop link would no longer answer them.
    if (visible && m_sequencer.isPlaying() && frmMisc::isLoaded() && frmMisc::instance().isVisible())
        frmMisc::instance().focusStopLink();
}

void PlaybackWindows::keyboardBack() {
    const QPointer<QWidget> to = std::exchange(m_keyboard, nullptr);
    if (!std::exchange(m_giveKeyboardBack, false) || !m_main.isVisible())
        return;
    // Left to itself the toolkit hands a window that comes back the first control of its Tab chain
    // (a sidebar link, the Music Formatter's value box), or nothing at all.
    m_main.raise();
    // Asked of the window itself: the widget's own request is skipped while the status window
    // going, its tool window, still counts as the focus, and then nothing has the keys.
    if (QWindow* window = m_main.windowHandle())
        window->requestActivate();
    else
        m_main.activateWindow();
    if (to && to->isVisible() && to->isEnabled() && to->window() == &m_main && to->focusPolicy() != Qt::NoFocus)
        to->setFocus(Qt::ActiveWindowFocusReason);
    else
        m_view.focusDocument();
}

void PlaybackWindows::showError(const QString& prompt, const QString& title) {
    platform::MsgBox(prompt, platform::vbCritical, title);
}

}  // namespace mainwindow
