#include "SequencerFixture.h"

#include "playback/ChordSounder.h"
#include "playback/PlayCommands.h"
#include "toolbox/keyboard/KeyboardInstruments.h"

#include <QTimer>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <tuple>

namespace {

namespace fm = FileManipulation;

// One message of a run: the tick before which (preview) or in which (song) it went out.
struct Sent {
    int tick;
    bool song;
    QString text;
};

// A key as "channel:key".
QString keyOf(int channel, int key) { return QStringLiteral("%1:%2").arg(channel).arg(key); }

// Parses a note-on ("9c kk vv"): channel, key, velocity; false for any other message.
bool noteOn(const QString& m, int& channel, int& key, int& velocity) {
    const QStringList b = m.split(' ');
    if (b.size() != 3 || !b[0].startsWith('9'))
        return false;
    channel = b[0].mid(1).toInt(nullptr, 16);
    key = b[1].toInt(nullptr, 16);
    velocity = b[2].toInt(nullptr, 16);
    return true;
}

int cutChannel(const QString& m) {
    const QStringList b = m.split(' ');
    return b.size() == 3 && b[0].startsWith('B') && b[1] == "78" ? b[0].mid(1).toInt(nullptr, 16) : -1;
}

// For each note the song struck ("channel:key@tick"), the tick of whatever ended it first (a
// note-off of its key or a cut of its channel, from anyone), -1 when nothing did.
std::map<QString, int> songVoices(const std::vector<Sent>& run) {
    std::map<QString, int> ends;
    std::map<QString, QString> sounding;  // key -> the song voice sounding on it
    for (const Sent& s : run) {
        int channel, key, velocity;
        if (noteOn(s.text, channel, key, velocity)) {
            const QString k = keyOf(channel, key);
            if (velocity == 0) {
                if (sounding.count(k))
                    ends[sounding[k]] = s.tick;
                sounding.erase(k);
            } else if (s.song) {
                const QString voice = k + "@" + QString::number(s.tick);
                ends[voice] = -1;
                sounding[k] = voice;
            }
        } else if (const int c = cutChannel(s.text); c >= 0) {
            for (auto it = sounding.begin(); it != sounding.end();) {
                if (it->first.startsWith(QString::number(c) + ":")) {
                    ends[it->second] = s.tick;
                    it = sounding.erase(it);
                } else {
                    ++it;
                }
            }
        }
    }
    return ends;
}

// The keys sounding after the first `count` messages, whoever struck them.
std::set<QString> soundingAfter(const std::vector<Sent>& run, size_t count) {
    std::set<QString> on;
    for (size_t i = 0; i < count && i < run.size(); ++i) {
        int channel, key, velocity;
        if (noteOn(run[i].text, channel, key, velocity)) {
            if (velocity > 0)
                on.insert(keyOf(channel, key));
            else
                on.erase(keyOf(channel, key));
        } else if (const int c = cutChannel(run[i].text); c >= 0) {
            std::erase_if(on, [c](const QString& k) { return k.startsWith(QString::number(c) + ":"); });
        }
    }
    return on;
}

class PreviewKeys : public SequencerFixture {
protected:
    // Track 0 on channel 0: eight bars of four quarters, string 1 at 0 (key 64) except the
    // second quarter, at 1 (65). Track 1 on channel 1: whole notes. Quarters start at ticks 1,
    // 17, 33, 49 of bar 0; the whole note of channel 1 ends at 65.
    void song() {
        Document.Tracks.clear();
        Document.Speed = 32;
        Track& a = addTrack(std::vector<std::vector<int16_t>>(8, {4, 4, 4, 4}));
        for (Bar& b : a.Bars)
            for (size_t c = 0; c < b.Chords.size(); ++c)
                b.Chords[c].note(1).Fret = c == 1 ? "1" : "0";
        addTrack(std::vector<std::vector<int16_t>>(8, {6}));
    }

    // Plays 70 ticks; before tick k runs, at(k) runs and what it sends is kept as the preview's.
    std::vector<Sent> play(const std::function<void(int)>& at) {
        song();
        seq.PlayTab();
        rec.clearRecord();
        std::vector<Sent> out;
        for (int k = 1; k <= 70; ++k) {
            rec.clearRecord();
            at(k);
            for (const QString& m : sent())
                out.push_back({k, false, m});
            const std::vector<QStringList> tick = run(1);
            for (const QString& m : tick.front())
                out.push_back({k, true, m});
        }
        seq.StopTab();
        return out;
    }

    // As play, but a tick may also run from inside a preview (tickNow), on a thread of its own as
    // the timer's tick does; every tick keeps its number.
    std::vector<Sent> playTicks(const std::function<void(int)>& at) {
        song();
        seq.PlayTab();
        rec.clearRecord();
        m_heard.clear();
        m_next = 1;
        while (m_next <= 70) {
            const int k = m_next;
            at(k);
            take(k, false);
            if (m_next == k)
                tickNow();
        }
        seq.StopTab();
        return m_heard;
    }
    void tickNow() {
        take(m_next, false);
        std::thread([this] { seq.PlayTimer_Timer(); }).join();
        take(m_next, true);
        ++m_next;
    }
    void take(int tick, bool song) {
        for (const QString& m : sent())
            m_heard.push_back({tick, song, m});
        rec.clearRecord();
    }
    void preview(int track, const std::map<int, QString>& frets) {
        for (int s = 1; s <= 7; ++s)
            fm::SetNoteFret(int16_t(track), 0, 0, int16_t(s), frets.count(s) ? frets.at(s) : "");
        PlayStrum(int16_t(track), 0, 0, -1, 0);
        playback::ArmPreviewStop(tmrStopSnd, int16_t(track), 0, 0);
    }
    void TearDown() override {
        SetPreviewSendSeam({});
        SequencerFixture::TearDown();
    }

    QTimer tmrStopSnd;
    std::vector<Sent> m_heard;
    int m_next = 1;
};

// Whatever a preview strikes during play and however it ends (its stop timer, or the next
// preview), every note of the song lasts as long as it does with no preview, and nothing the
// preview alone struck sounds on after its end.
TEST_F(PreviewKeys, EverySongVoiceLastsItsOwnLengthWhateverThePreviewStrikes) {
    struct Case {
        const char* name;
        int track;                        // the previewed chord: bar 0, chord 0 of this track...
        std::map<int, QString> frets;     // ...with these strings fretted, the others empty
        int start, end;                   // the preview's ticks
    };
    const Case cases[] = {
        {"a key the song does not sound (66 on channel 1)", 1, {{2, "7"}}, 5, 20},
        {"the key the song is sounding (64 on channel 0)", 0, {{1, "0"}}, 36, 44},
        {"a key the song strikes after the preview began", 0, {{1, "0"}}, 20, 38},
        {"a whole chord on string 3 holding the song's key", 0, {{1, "0"}, {3, "2"}}, 36, 44},
        {"a dead note on the key the song is sounding", 0, {{1, "X"}}, 36, 44},
    };
    const std::vector<Sent> alone = play([](int) {});
    const std::map<QString, int> expected = songVoices(alone);
    ASSERT_EQ(expected.size(), 7u);  // five quarters on channel 0, two whole notes on 1

    for (const Case& c : cases) {
        for (const bool second : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.name << (second ? ", then a second preview" : ", then the stop timer"));
            const auto preview = [&] {
                for (int s = 1; s <= 7; ++s)
                    fm::SetNoteFret(int16_t(c.track), 0, 0, int16_t(s), c.frets.count(s) ? c.frets.at(s) : "");
                PlayStrum(int16_t(c.track), 0, 0, -1, 0);
                playback::ArmPreviewStop(tmrStopSnd, int16_t(c.track), 0, 0);
            };
            const int stopAt = second ? c.end + 4 : c.end;
            const std::vector<Sent> heard = play([&](int k) {
                if (k == c.start || (second && k == c.end))
                    preview();
                if (k == stopAt)
                    playback::tmrStopSnd_Timer(tmrStopSnd);
            });

            EXPECT_EQ(songVoices(heard), expected);
            size_t previewNotes = 0, beforeStop = 0, aloneBeforeStop = 0;
            for (const Sent& s : heard) {
                int channel, key, velocity;
                if (!s.song && noteOn(s.text, channel, key, velocity) && velocity > 0)
                    ++previewNotes;
                EXPECT_TRUE(s.song || cutChannel(s.text) < 0) << s.text.toStdString();
                if (s.tick <= stopAt && !(s.tick == stopAt && s.song))
                    ++beforeStop;
            }
            for (const Sent& s : alone)
                if (s.tick < stopAt)
                    ++aloneBeforeStop;
            EXPECT_GT(previewNotes, 0u);
            // Once the preview has ended, what sounds is what the song alone sounds.
            EXPECT_EQ(soundingAfter(heard, beforeStop), soundingAfter(alone, aloneBeforeStop));
        }
    }
}

// The window held up between a preview's choice of a key and its send (a loaded machine, a
// guarded step, a program read) while the tick strikes that key or cuts its channel: the song's
// voices still last their written lengths, whichever preview end it is, and once the preview has
// ended, what sounds is what the song alone sounds. The song cuts channel 0 and strikes 64 at tick
// 33; the seam runs that tick from inside the preview. The piano plays in octave 3 (G is 64).
TEST_F(PreviewKeys, ASongTickInsideAPreviewsSendKeepsEveryVoiceToItsOwn) {
    frmsecPiano piano;
    piano.Form_KeyDown(51, 0);
    struct Case {
        const char* name;
        std::function<void(int)> at;
        int seamNote;  // the tick of 33 runs inside the preview's send on this key of channel 0...
        bool seamEnd;  // ...its end, or its strike; -1: no seam
        int heardBy;   // the tick by whose end the preview has ended
    };
    const Case cases[] = {
        {"the stop timer ends a preview of the song's next key",
         [&](int k) {
             if (k == 20)
                 preview(0, {{1, "0"}});
             if (k == 33)
                 playback::tmrStopSnd_Timer(tmrStopSnd);
         },
         64, true, 33},
        {"the next preview ends a preview of the song's next key",
         [&](int k) {
             if (k == 20 || k == 33)
                 preview(0, {{1, "0"}});
         },
         64, true, 0},
        {"a preview's dead note on the song's next key",
         [&](int k) {
             if (k == 33)
                 preview(0, {{1, "X"}});
         },
         64, true, 33},
        {"the piano's key-up on the song's next key",
         [&](int k) {
             if (k == 20)
                 piano.Form_KeyDown(71, 0);
             if (k == 33)
                 piano.Form_KeyUp(71, 0);
         },
         64, true, 33},
        {"the piano's key-up on the key the song sounds",
         [&](int k) {
             if (k == 36)
                 piano.Form_KeyDown(71, 0);
             if (k == 40)
                 piano.Form_KeyUp(71, 0);
         },
         -1, false, 40},
        {"a preview's strike across the song's cut, then the stop timer",
         [&](int k) {
             if (k == 33)
                 preview(0, {{1, "2"}});
             if (k == 36)
                 playback::tmrStopSnd_Timer(tmrStopSnd);
         },
         66, false, 36},
    };
    // Printed as text when they differ.
    const auto voices = [](const std::vector<Sent>& run) {
        std::map<std::string, int> out;
        for (const auto& [voice, end] : songVoices(run))
            out[voice.toStdString()] = end;
        return out;
    };
    const auto soundingBy = [](const std::vector<Sent>& run, int tick) {
        size_t n = 0;
        while (n < run.size() && run[n].tick <= tick)
            ++n;
        std::vector<std::string> out;
        for (const QString& k : soundingAfter(run, n))
            out.push_back(k.toStdString());
        return out;
    };
    const std::vector<Sent> alone = playTicks([](int) {});
    const std::map<std::string, int> expected = voices(alone);
    ASSERT_EQ(expected.at("0:64@33"), 49);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int fired = 0;
        SetPreviewSendSeam([&](int16_t channel, int16_t note, bool end) {
            if (fired == 0 && channel == 0 && note == c.seamNote && end == c.seamEnd && m_next == 33) {
                ++fired;
                tickNow();
            }
        });
        const std::vector<Sent> heard = playTicks(c.at);
        SetPreviewSendSeam({});
        EXPECT_EQ(fired, c.seamNote >= 0 ? 1 : 0);
        EXPECT_EQ(voices(heard), expected);
        if (c.heardBy > 0)
            EXPECT_EQ(soundingBy(heard, c.heardBy), soundingBy(alone, c.heardBy));
        int previewStrikes = 0;
        for (const Sent& s : heard) {
            int channel, key, velocity;
            if (!s.song && noteOn(s.text, channel, key, velocity) && velocity > 0)
                ++previewStrikes;
        }
        EXPECT_GT(previewStrikes, 0);
    }
}

}  // namespace
