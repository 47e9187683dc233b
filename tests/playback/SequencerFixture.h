#pragma once
// A song built by hand, a view that writes down what playback asks of the windows, and the tick
// driven by hand against the recording device.

#include "MidiFixture.h"

#include "document/FileManipulation.h"
#include "playback/Sequencer.h"

#include <vector>

struct FakePlaybackView : playback::PlaybackView {
    int16_t track = 0;
    int16_t bar = 0;
    int width = 577;
    QStringList log;
    std::vector<int16_t> markers;
    std::vector<int32_t> intervals;
    bool mainVisible = true;
    bool timerEnabled = false;

    int16_t CurrentTrack() const override { return track; }
    int16_t CurrentBar() const override { return bar; }
    void setTimerInterval(int32_t ms) override {
        intervals.push_back(ms);
        log << QStringLiteral("interval %1").arg(ms);
    }
    void setTimerEnabled(bool on) override {
        timerEnabled = on;
        log << (on ? "timer on" : "timer off");
    }
    int panelWidth() const override { return width; }
    void clearPanel() override { log << "cls"; }
    void drawBarTabOnly(int16_t t, int16_t b, int16_t x, int16_t y, int16_t spacing) override {
        FileManipulation::barAt(t, b);  // fails for a bar that does not exist, as the drawer does
        log << QStringLiteral("draw %1 %2 %3 %4 %5").arg(t).arg(b).arg(x).arg(y).arg(spacing);
    }
    void refreshPanel() override { log << "refresh"; }
    void printOnPanel(int16_t x, int16_t y, const QString& text) override {
        log << QStringLiteral("print %1 %2 %3").arg(x).arg(y).arg(text);
    }
    void setMarkerLeft(int16_t left) override { markers.push_back(left); }
    void hideMarker() override { log << "hide marker"; }
    void showPlaybackPanel() override { log << "ShowMisc 8"; }
    void showStatusWindow() override { log << "show status"; }
    void unloadStatusWindow() override { log << "unload"; }
    void setMainVisible(bool on) override {
        mainVisible = on;
        log << (on ? "main shown" : "main hidden");
    }
    void showError(const QString& prompt, const QString& title) override { log << title + ": " + prompt; }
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
