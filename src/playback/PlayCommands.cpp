#include "playback/PlayCommands.h"

#include "document/FileManipulation.h"
#include "platform/vb/Vb.h"
#include "playback/MIDI_CMD.h"
#include "playback/Sequencer.h"

#include <algorithm>
#include <exception>

namespace playback {

namespace fm = FileManipulation;

int32_t PreviewStopInterval(int16_t speed, int16_t ticks) {
    const double perTick = 1000.0 / std::max<int16_t>(speed, 1);
    return vb::CLng(perTick * ticks);
}

int32_t PreviewStopInterval(const Chord& chord) {
    return PreviewStopInterval(Document.Speed, PlayedTicks(chord.Length, chord.LengthMod));
}

void ArmPreviewStop(QTimer& tmrStopSnd, int32_t interval) {
    tmrStopSnd.stop();
    tmrStopSnd.setInterval(std::max<int32_t>(interval, 1));
    tmrStopSnd.start();
}

void ArmPreviewStop(QTimer& tmrStopSnd, int track, int bar, int chord) {
    ArmPreviewStop(tmrStopSnd, PreviewStopInterval(fm::chordAt(track, bar, chord)));
}

void tmrStopSnd_Timer(QTimer& tmrStopSnd) {
    SilenceAllChannels();
    tmrStopSnd.stop();
}

// Steps 1 to 4 of both play commands. False (nothing done) for a speed that cannot be played.
bool Sequencer::prepare() {
    if (Document.Speed < 1) {
        m_view.showError(QString::fromLatin1(kSpeedErrorText), QString::fromLatin1(kSpeedErrorTitle));
        return false;
    }
    // A playback still running (play from here, then play) ends first: its thread is joined
    // before the state it steps is replaced.
    m_view.setTimerEnabled(false);
    ++m_generation;
    m_song = Document;
    m_hasSong = true;
    m_track = m_view.CurrentTrack();
    m_follow = FollowTabPlayback;
    m_bank = BankSelectValue;
    SilenceAllChannels();
    m_state.reset(size_t(fm::LastTrackIndex() + 1));
    m_view.showPlaybackPanel();
    m_panelWidth = m_view.panelWidth();
    if (m_follow) {
        const int16_t t = m_track;
        int16_t n = 0;
        try {
            n = vb::checked16(vb::emptyAsZero(fm::LastChordIndex(t, 0)));
        } catch (const std::exception&) {
        }
        if (n == 0)
            n = 1;
        // 377: the playback panel's 577 pixels less the 200 the follow view keeps free.
        const int16_t spacing = vb::CInt(377.0 / n);
        m_view.clearPanel();
        fm::barAt(t, 0).ChordSpacing = spacing;
        m_view.drawBarTabOnly(t, 0, 30, 70, spacing);
        m_view.refreshPanel();
    }
    return true;
}

void Sequencer::StartPlayTimer(int32_t interval) {
    m_view.setTimerInterval(interval);
    m_playing = true;
    m_view.setTimerEnabled(true);
}

void Sequencer::PlayTab() {
    if (!prepare())
        return;
    m_view.setMainVisible(false);
    m_view.showStatusWindow();
    StartPlayTimer(TickInterval(Document.Speed));
}

void Sequencer::PlayFromCursor() {
    if (!prepare())
        return;
    // Bounded: a bar the current track cannot get to is reported instead of stepping for ever.
    bool reached = true;
    m_state.FastForward = -1;
    try {
        for (int64_t ticks = 0;; ++ticks) {
            const int16_t t = m_track;
            if (t < 0 || size_t(t) >= m_state.tracks()) {
                reached = false;
                break;
            }
            const int16_t bar = m_state.PlayBarIndex[size_t(t)];
            if (bar == m_view.CurrentBar())
                break;
            // A track past its last bar stays there.
            if (ticks >= kFastForwardLimit || bar > fm::LastBarIndex(t)) {
                reached = false;
                break;
            }
            PlayTimer_Timer();
        }
    } catch (...) {
        m_state.FastForward = 0;
        m_followSkipped = false;
        throw;
    }
    m_state.FastForward = 0;
    if (m_followSkipped) {
        m_followSkipped = false;
        followRedraw();
    }
    if (!reached) {
        StopTab();
        m_view.showError(QString::fromLatin1(kUnreachableText), QString::fromLatin1(kUnreachableTitle));
        return;
    }
    m_view.setMainVisible(false);
    m_view.showStatusWindow();
    StartPlayTimer(TickInterval(Document.Speed));
    m_view.setMainVisible(true);
}

}  // namespace playback
