#include "export/MidiExport.h"

#include "document/FileManipulation.h"
#include "platform/vb/Vb.h"

#include <algorithm>
#include <limits>

namespace exporter {

namespace fm = FileManipulation;

int16_t MidiExporter::HexToInt(const QString &text) {
    bool ok = false;
    const qlonglong v = text.trimmed().toLongLong(&ok, 16);
    if (!ok || text.trimmed().startsWith(u'-') || text.trimmed().startsWith(u'+'))
        throw vb::TypeMismatchError();
    if (v > 0xFFFF)
        throw vb::OverflowError();
    return static_cast<int16_t>(static_cast<uint16_t>(v));
}

namespace {

// A whole number through its hexadecimal text: fractions round half to even.
int viaHex(double v) {
    return vb::CLng(v);
}

// The channel as one hexadecimal digit of the statuses: 0..15 only.
int checkedChannel(int channel) {
    if (channel < 0 || channel > 15)
        throw vb::RangeError();
    return channel;
}

// A channel that could not be read makes every status of its track fail.
int statusOf(int base, int channel) {
    if (channel < 0)
        throw vb::RangeError();
    return base + channel;
}

int64_t roundedDelta(double ms) {
    return vb::CLng(ms);
}

// A note-off's velocity follows its note-on's volume code; a damaged code stays a data byte, so
// the note-off is stored like its note-on.
int offVelocity(int16_t volume) { return std::clamp((7 - int(volume)) * 10 + 10, 0, 127); }

} // namespace

void MidiExporter::writeEvent(int status, int data1, int data2, int64_t delta) {
    m_file.setEventStatus(status);
    m_file.setEventData1(data1);
    m_file.setEventData2(data2);
    m_file.setEventDeltaTime(delta);
    m_file.setAction(platform::Midifile::ActionAppendEvent);
}

void MidiExporter::PrepareMidiFile(const QString &fileName) {
    m_file.setMidiFileName(fileName);
    // The old file is not deleted here: saving replaces it only once the new one is complete.
    vb::guarded([&] { m_file.setAction(platform::Midifile::ActionNew); });
}

void MidiExporter::FinishMidiFile() {
    m_file.setAction(platform::Midifile::ActionSave);
    m_file.setAction(platform::Midifile::ActionClose);
}

namespace {

// 0..99 written as plain digits, the usual fret text, read without the general number parser.
bool smallNumber(const QString &text, int *value) {
    const qsizetype n = text.size();
    if (n < 1 || n > 2)
        return false;
    int v = 0;
    for (QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
        v = v * 10 + (c.unicode() - u'0');
    }
    *value = v;
    return true;
}

} // namespace

bool MidiExporter::noteNumber(const QString &fret, int openPitch, bool noteOff, int *note, bool *percussion) {
    int fretNumber = 0;
    if (smallNumber(fret, &fretNumber)) {
        *percussion = false;
        *note = fretNumber + openPitch;
        return true;
    }
    const int16_t drumKey = songwalk::PercussionKey(fret);
    *percussion = drumKey >= 0;
    // Above 127: a request for silence, which the control does not store.
    const int silent = 130 + openPitch;
    if (fret.isEmpty() || fret.compare(QStringLiteral("X"), Qt::CaseInsensitive) == 0 ||
        (*percussion && noteOff)) {
        *note = silent;
        *percussion = false;
        return true;
    }
    if (*percussion) {
        *note = drumKey;
        return true;
    }
    if (!vb::IsNumeric(fret))
        return false;
    *note = viaHex(vb::toDouble(fret) + openPitch);
    return true;
}

void MidiExporter::noteOn(int channel, const QString &fret, int openPitch, int velocity, int64_t delta) {
    // A drum hit sounds the kit channel 9 holds, as in playback: no program change of its own.
    int note = 0;
    bool drum = false;
    if (!noteNumber(fret, openPitch, false, &note, &drum))
        return;
    writeEvent(drum ? 0x90 + songwalk::kDrumChannel : statusOf(0x90, channel), note, velocity, delta);
}

void MidiExporter::noteOff(int channel, const QString &fret, int openPitch, int velocity, int64_t delta) {
    int note = 0;
    bool drum = false;
    if (!noteNumber(fret, openPitch, true, &note, &drum))
        return;
    writeEvent(statusOf(0x80, channel), note, velocity, delta);
}

void MidiExporter::WriteNoteOn(const QString &status, const QString &fret, int openPitch,
                               const QString &velocity, double deltaTime) {
    noteOn(HexToInt(status) - 0x90, fret, openPitch, viaHex(vb::toDouble(velocity)), roundedDelta(deltaTime));
}

void MidiExporter::WriteNoteOff(const QString &status, const QString &fret, int openPitch,
                                const QString &velocity, double deltaTime) {
    noteOff(HexToInt(status) - 0x80, fret, openPitch, viaHex(vb::toDouble(velocity)),
            roundedDelta(deltaTime));
}

void MidiExporter::WriteTimeFiller(double deltaTime, const QString &channel) {
    writeEvent(HexToInt(u'9' + channel), 0, 0, roundedDelta(deltaTime));
}

template <typename F> void MidiExporter::step(F &&f) {
    if (!m_skipFailures) {
        f();
        return;
    }
    try {
        f();
    } catch (const std::exception &) {
        // From the first chord on, a failing step only loses its own events.
    }
}

void MidiExporter::endSound(const songwalk::ChordStart &start, int channel) {
    for (const songwalk::Sounding &n : start.ended)
        if (n.pitch >= 0)
            step([&] { writeEvent(statusOf(0x80, channel), n.pitch, offVelocity(n.volume), 0); });
    // Drum hits ring until channel 9 is cut: only a drum track's own cut ends them (the walk never
    // lets it cut where another track strikes drums).
    if (start.cutChannel && channel == songwalk::kDrumChannel)
        endHits(0);
    if (m_hasPrevious)
        step([&] { writeEvent(statusOf(0x90, channel), 0, 0, m_gap); });
    m_gap = 0;
}

void MidiExporter::writeChord(const songwalk::TrackWalk &walk, const songwalk::ChordStart &start, int track,
                              int64_t tick, int channel) {
    const Track &t = fm::trackAt(track);
    // The chord lasts what playback gives it: its ticks in the bar times playback's tick.
    const int64_t ticks = walk.ticksToNextEvent();
    const int64_t length = msAt(tick + ticks) - msAt(tick);
    m_hasPrevious = true;
    m_gap = 0;
    if (const Chord *c = walk.chord()) {
        // Playback's passes: the fretted strings, then the dead notes (struck and ended at once, so
        // one on a key a fretted string just struck ends that note too), then the drum hits; each
        // in playback's string order, so of two strings on one key the same one is struck last.
        const std::array<int, songwalk::kStrings> order = songwalk::StrikeOrder(songwalk::StrikesUpward(*c));
        const auto strings = [&](auto &&write) {
            for (int s : order) {
                if (start.held & (1u << (s - 1)))
                    continue;
                const Note &n = c->note(s);
                // Playback's velocity; a note that works out at none is a rest, with no note-off.
                const int velocity = songwalk::NoteVelocity(t, n);
                if (velocity > 0)
                    step([&] { write(s, n, velocity); });
            }
        };
        strings([&](int s, const Note &n, int velocity) {
            // The keys the walk keeps, so that every note-on has its note-off.
            if (const int16_t pitch = songwalk::TonePitch(t, s, n.Fret); pitch >= 0)
                writeEvent(statusOf(0x90, channel), pitch, velocity, 0);
        });
        strings([&](int s, const Note &n, int velocity) {
            if (const int16_t pitch = songwalk::DeadNotePitch(t, s, n); pitch >= 0) {
                writeEvent(statusOf(0x90, channel), pitch, velocity, 0);
                writeEvent(statusOf(0x80, channel), pitch, offVelocity(n.Volume), 0);
            }
        });
        strings([&](int, const Note &n, int velocity) {
            const int16_t key = songwalk::PercussionKey(n.Fret);
            if (key < 0)
                return;
            writeEvent(0x90 + songwalk::kDrumChannel, key, velocity, 0);
            m_hits.push_back({key, offVelocity(n.Volume)});
        });
    }
    // The notes stop a hundredth of the sounding time before the next chord, and at least a
    // millisecond: a player merges the tracks at one time track after track, so only a moment of
    // their own puts a tick's ends before every track's strikes, as playback sends them. They stay
    // after the tick before (unless it lasts a millisecond), and a chord of one millisecond keeps
    // its note.
    const int64_t lastTick = msAt(tick + ticks) - msAt(tick + ticks - 1);
    const int64_t gap =
        std::max<int64_t>(std::min(roundedDelta(double(length) / 101.0), lastTick - 1), length > 1 ? 1 : 0);
    step([&] { writeEvent(statusOf(0x90, channel), 0, 0, length - gap); });
    m_gap = gap;
}

int64_t MidiExporter::msAt(int64_t tick) const {
    const auto after = std::upper_bound(m_tempo.begin(), m_tempo.end(), tick,
                                        [](int64_t t, const TempoStep &s) { return t < s.tick; });
    const TempoStep &s = after == m_tempo.begin() ? m_tempo.front() : *(after - 1);
    return s.startMs + (tick - s.tick) * s.tickMs;
}

void MidiExporter::ExportMidiTracks() {
    m_skipFailures = false;
    const int lastTrack = fm::LastTrackIndex();
    m_tempo.assign(1, TempoStep{0, fm::TickMilliseconds(Document.Speed), 0});
    for (const songwalk::TempoMarker &m : songwalk::TempoMarkers(Document)) {
        const TempoStep &before = m_tempo.back();
        m_tempo.push_back({m.tick, fm::TickMilliseconds(m.tempo), before.startMs + (m.tick - before.tick) * before.tickMs});
    }
    m_stopTick = kStopUnknown;
    // Two instruments on one channel: each track's notes sound its own, as in playback.
    const std::vector<std::vector<int64_t>> changes = songwalk::ProgramChanges(Document);
    for (int i = 0; i != lastTrack + 1; ++i) {
        auto guardedOrNot = [&](auto &&fn) { step(fn); };
        int channel = -1;
        guardedOrNot([&] {
            m_file.setAction(platform::Midifile::ActionAddTrack);
            m_file.setTrackNumber(i + 1);
        });
        guardedOrNot([&] { channel = checkedChannel(fm::trackAt(i).MIDIChannel); });
        guardedOrNot([&] { writeEvent(statusOf(0xC0, channel), fm::trackAt(i).Instrument, 0, 0); });
        m_hits.clear();
        m_hasPrevious = false;
        m_gap = 0;
        const Track &track = fm::trackAt(i);
        songwalk::TrackWalk walk(track, Document.Reverb, songwalk::SharesChannel(Document, size_t(i)));
        int64_t tick = 0;
        int64_t endTick = 0;
        const std::vector<int64_t> &change = changes.at(size_t(i));
        size_t nextChange = 0;
        for (;;) {
            const int64_t n = walk.ticksToNextEvent();
            if (n == std::numeric_limits<int64_t>::max())
                break;
            walk.pass(n - 1);
            tick += n;
            const songwalk::Step played = walk.tick();
            if (!played.started)
                continue;
            const songwalk::ChordStart &start = played.start;
            if (start.chord == 0 && !start.trackEnds)
                guardedOrNot([&] {
                    if (m_progress)
                        m_progress(QStringLiteral("Exporting bar ") + QString::number(start.bar) +
                                   QStringLiteral(" from track ") + QString::number(i) + QStringLiteral("..."));
                });
            m_skipFailures = true;
            endSound(start, channel);
            // Playback's strum sends the program past the track's end too.
            if (nextChange < change.size() && change[nextChange] == tick - 1) {
                ++nextChange;
                step([&] { writeEvent(statusOf(0xC0, channel), track.Instrument, 0, 0); });
            }
            if (start.trackEnds)
                endTick = tick;
            else
                vb::guarded([&] { writeChord(walk, start, i, tick - 1, channel); });
        }
        ringToStop(walk, endTick, channel);
    }
}

void MidiExporter::endHits(int64_t delta) {
    for (const Hit &hit : m_hits) {
        step([&] { writeEvent(0x80 + songwalk::kDrumChannel, hit.key, hit.offVelocity, delta); });
        delta = 0;
    }
    m_hits.clear();
}

void MidiExporter::ringToStop(const songwalk::TrackWalk &walk, int64_t endTick, int channel) {
    const auto &sounding = walk.sounding();
    if (m_hits.empty() && std::none_of(sounding.begin(), sounding.end(),
                                       [](const songwalk::Sounding &n) { return n.pitch >= 0; }))
        return;
    // Where playback stops: found once, for the first track that rings past its end.
    if (m_stopTick == kStopUnknown)
        m_stopTick = songwalk::StopTick(Document, std::numeric_limits<int64_t>::max());
    // The track's time stands at its end; a song that stops before it ends the notes there.
    const int64_t wait = m_stopTick > endTick ? msAt(m_stopTick - 1) - msAt(endTick - 1) : 0;
    int64_t delta = wait;
    for (const songwalk::Sounding &n : sounding) {
        if (n.pitch < 0)
            continue;
        step([&] { writeEvent(statusOf(0x80, channel), n.pitch, offVelocity(n.volume), delta); });
        delta = 0;
    }
    endHits(delta);
}

} // namespace exporter
