#pragma once
// A song built by hand, a view that writes down what playback asks of the windows, and the tick
// driven by hand against the recording device.

#include "MidiFixture.h"

#include "document/FileManipulation.h"
#include "playback/Sequencer.h"

#include <functional>
#include <mutex>
#include <vector>

// Play from here's stepping starts the timer on a thread of its own: what the view records is
// kept under a lock, and read once the test has waited for the start (Sequencer::waitForStart).
struct FakePlaybackView : playback::PlaybackView {
    int16_t track = 0;
    int16_t bar = 0;
    int width = 577;
    QStringList log;
    std::vector<int16_t> markers;
    std::vector<int32_t> intervals;
    // For each bar drawn, its chords' string-1 frets as the panel got them ("9 10 11 12").
    QStringList drawnFrets;
    bool mainVisible = true;
    bool timerEnabled = false;
    std::mutex lock;
    // Runs first in every setTimerInterval, on the caller's thread (a start's, a tick's).
    std::function<void()> beforeInterval;

    void add(const QString& line) {
        const std::lock_guard hold(lock);
        log << line;
    }
    int16_t CurrentTrack() const override { return track; }
    int16_t CurrentBar() const override { return bar; }
    void setTimerInterval(int32_t ms) override {
        if (beforeInterval)
            beforeInterval();
        const std::lock_guard hold(lock);
        intervals.push_back(ms);
        log << QStringLiteral("interval %1").arg(ms);
    }
    void setTimerEnabled(bool on) override {
        const std::lock_guard hold(lock);
        timerEnabled = on;
        log << (on ? "timer on" : "timer off");
    }
    int panelWidth() const override { return width; }
    void clearPanel() override { add("cls"); }
    void drawBarTabOnly(const TabFile& song, int16_t t, int16_t b, int16_t x, int16_t y,
                        int16_t spacing) override {
        // Fails for a bar the song does not have, as the drawer does.
        const Bar& drawn = song.Tracks.at(size_t(t)).Bars.at(size_t(b));
        QStringList frets;
        for (const Chord& c : drawn.Chords)
            frets << c.note(1).Fret.str();
        add(QStringLiteral("draw %1 %2 %3 %4 %5").arg(t).arg(b).arg(x).arg(y).arg(spacing));
        const std::lock_guard hold(lock);
        drawnFrets << frets.join(' ');
    }
    void refreshPanel() override { add("refresh"); }
    void printOnPanel(int16_t x, int16_t y, const QString& text) override {
        add(QStringLiteral("print %1 %2 %3").arg(x).arg(y).arg(text));
    }
    void setMarkerLeft(int16_t left) override { markers.push_back(left); }
    void hideMarker() override { add("hide marker"); }
    void showPlaybackPanel() override { add("ShowMisc 8"); }
    void showStatusWindow() override { add("show status"); }
    void unloadStatusWindow() override { add("unload"); }
    void setMainVisible(bool on) override {
        mainVisible = on;
        add(on ? "main shown" : "main hidden");
    }
    void showError(const QString& prompt, const QString& title) override { add(title + ": " + prompt); }
};

class SequencerFixture : public MidiFixture {
protected:
    void SetUp() override {
        MidiFixture::SetUp();
        FileManipulation::ResetDocument();
        Document.Tracks.clear();
        Document.Speed = 10;
        Document.Reverb = false;
        FollowTabPlayback = true;
        openRecording();
    }
    void TearDown() override {
        FollowTabPlayback = false;
        MidiFixture::TearDown();
    }

    // A track of bars, each bar a list of chord length codes; chord c of bar b frets string 1 at b,
    // so a note-on tells the bar (pitch 64 + b on a standard top string).
    Track& addTrack(const std::vector<std::vector<int16_t>>& bars, int16_t channel = -1) {
        Track t;
        t.MIDIChannel = channel < 0 ? int16_t(Document.Tracks.size()) : channel;
        t.Instrument = 24;
        t.Tuning = {35, 40, 45, 50, 55, 59, 64};
        for (size_t b = 0; b < bars.size(); ++b) {
            Bar bar;
            bar.Beats = 4;
            bar.BeatUnit = 4;
            for (int16_t length : bars[b]) {
                Chord c;
                c.Length = length;
                c.note(1).Fret = QString::number(b);
                bar.Chords.push_back(c);
            }
            t.Bars.push_back(bar);
        }
        Document.Tracks.push_back(t);
        return Document.Tracks.back();
    }

    // Runs ticks; what each one sent, tick 1 first.
    std::vector<QStringList> run(int ticks) {
        std::vector<QStringList> out;
        for (int k = 0; k < ticks; ++k) {
            rec.clearRecord();
            seq.PlayTimer_Timer();
            out.push_back(sent());
        }
        return out;
    }
    // Note-ons with a velocity above 0, as "channel:pitch".
    static QStringList noteOns(const QStringList& messages) {
        QStringList out;
        for (const QString& m : messages) {
            const QStringList b = m.split(' ');
            if (b.size() == 3 && b[0].startsWith('9') && b[2] != "00")
                out << QStringLiteral("%1:%2").arg(b[0].mid(1)).arg(b[1].toInt(nullptr, 16));
        }
        return out;
    }
    // Note-ons with velocity 0 (single notes ended), as "channel:pitch".
    static QStringList noteOffs(const QStringList& messages) {
        QStringList out;
        for (const QString& m : messages) {
            const QStringList b = m.split(' ');
            if (b.size() == 3 && b[0].startsWith('9') && b[2] == "00")
                out << QStringLiteral("%1:%2").arg(b[0].mid(1)).arg(b[1].toInt(nullptr, 16));
        }
        return out;
    }
    static bool cuts(const QStringList& messages, int channel) {
        return messages.contains(QStringLiteral("B%1 78 00").arg(channel, 0, 16).toUpper());
    }

    FakePlaybackView view;
    playback::Sequencer seq{view};
};
