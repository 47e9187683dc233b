#include "export/MidiExport.h"

#include "document/FileManipulation.h"
#include "platform/vb/Vb.h"

#include <algorithm>
#include <map>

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
    *percussion = fret.startsWith(u'D', Qt::CaseInsensitive);
    // Above 127: a request for silence, which the control does not store.
    const int silent = 130 + openPitch;
    if (fret.isEmpty() || fret.compare(QStringLiteral("X"), Qt::CaseInsensitive) == 0 ||
        (*percussion && noteOff)) {
        *note = silent;
        *percussion = false;
        return true;
    }
    if (*percussion) {
        const QString n = vb::Replace(fret, QString(), QStringLiteral("D"));
        *note = viaHex(vb::toDouble(n) + 34);
        return true;
    }
    if (!vb::IsNumeric(fret))
        return false;
    *note = viaHex(vb::toDouble(fret) + openPitch);
    return true;
}

void MidiExporter::noteOn(int channel, const QString &fret, int openPitch, int velocity, int64_t delta) {
    if (fret.startsWith(u'D', Qt::CaseInsensitive))
        writeEvent(0xC9, 0, 0, 0);
    int note = 0;
    bool drum = false;
    if (!noteNumber(fret, openPitch, false, &note, &drum))
        return;
    writeEvent(drum ? 0x99 : statusOf(0x90, channel), note, velocity, delta);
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

void MidiExporter::endSound(bool cut, int channel) {
    if (cut) {
        for (const SoundingNote &n : m_sounding)
            step([&] { writeEvent(statusOf(0x80, channel), n.note, n.offVelocity, 0); });
        m_sounding.clear();
    }
    if (m_hasPrevious)
        step([&] { writeEvent(statusOf(0x90, channel), 0, 0, m_gap); });
    m_gap = 0;
}

void MidiExporter::writeChord(int track, int bar, int chord, int channel) {
    const Track &t = fm::trackAt(track);
    const Bar &b = fm::barAt(track, bar);
    const Chord &c = fm::chordAt(track, bar, chord);
    // The chord lasts what playback gives it: its ticks in the bar times playback's tick.
    if (m_startsBar != bar || m_startsTrack != track) {
        m_starts = fm::ChordStartTicks(b);
        m_startsBar = bar;
        m_startsTrack = track;
    }
    const int32_t ticks = fm::ChordTicksAt(m_starts, chord);
    const int64_t length = msAt(m_trackTick + ticks) - msAt(m_trackTick);

    // As in playback: the sound is cut when a chord starts unless the chord before it in index
    // order is tied; a note held through a tie from the chord played before is not struck again.
    const Chord *indexBefore = nullptr;
    if (chord > 0)
        indexBefore = &b.Chords[size_t(chord - 1)];
    else if (bar > 0 && !t.Bars[size_t(bar - 1)].Chords.empty())
        indexBefore = &t.Bars[size_t(bar - 1)].Chords.back();
    const bool cut = !Document.Reverb && indexBefore &&
                     indexBefore->Technique != QLatin1String(fm::kTieTechnique);
    endSound(cut, channel);
    const Chord *tiedFrom = !cut && m_hasPrevious ? &m_previous : nullptr;

    for (int s = 1; s <= 7; ++s) {
        const Note &n = c.note(s);
        const int openPitch = t.Tuning[size_t(7 - s)];
        const int velocity = (7 - n.Volume) * 10 + 3 * t.VolumeBoost;
        step([&] {
            int note = 0;
            bool drum = false;
            const bool pitched = noteNumber(n.Fret, openPitch, true, &note, &drum) && !drum && note <= 127;
            if (pitched && tiedFrom && fm::NoteContinuesTie(*tiedFrom, c, s))
                return;
            noteOn(channel, n.Fret, openPitch, velocity, 0);
            // With reverb nothing is ever cut, so nothing needs keeping.
            if (pitched && !Document.Reverb)
                m_sounding.push_back({note, (7 - n.Volume) * 10 + 10});
        });
    }
    // The notes stop a hundredth of the sounding time before the next chord.
    const int64_t gap = roundedDelta(length / 101.0);
    step([&] { writeEvent(statusOf(0x90, channel), 0, 0, length - gap); });
    m_gap = gap;
    m_previous = c;
    m_hasPrevious = true;
    m_trackTick += ticks;
}

void MidiExporter::buildTempoMap() {
    m_tempo.assign(1, TempoStep{0, fm::TickMilliseconds(Document.Speed), 0});
    std::map<int64_t, int16_t> markers;
    int lastTrack = -1;
    vb::guarded([&] { lastTrack = fm::LastTrackIndex(); });
    m_repeats.assign(size_t(lastTrack + 1), TrackRepeat{});
    for (int i = 0; i <= lastTrack; ++i) {
        int64_t tick = 0;
        int lastBar = -1;
        vb::guarded([&] { lastBar = fm::LastBarIndex(i); });
        for (int j = 0; j <= lastBar;) {
            vb::guarded([&] {
                if (fm::barAt(i, j).OpenRepeat)
                    m_repeats[size_t(i)].start = j;
            });
            vb::guarded([&] {
                const Bar &b = fm::barAt(i, j);
                const std::vector<int32_t> starts = fm::ChordStartTicks(b);
                const int lastChord = fm::LastChordIndex(i, j).value_or(0);
                for (int k = 0; k <= lastChord; ++k) {
                    vb::guarded([&] {
                        const int16_t tempo = fm::TempoOfChordText(fm::chordAt(i, j, k).Text);
                        if (tempo > 0)
                            markers[tick] = tempo;
                    });
                    tick += fm::ChordTicksAt(starts, k);
                }
            });
            int next = j + 1;
            vb::guarded([&] { next = closeBar(i, j); });
            j = next;
            vb::guarded([&] { lastBar = fm::LastBarIndex(i); });
        }
    }
    m_repeats.assign(size_t(lastTrack + 1), TrackRepeat{});
    for (const auto &[tick, tempo] : markers) {
        const TempoStep &before = m_tempo.back();
        m_tempo.push_back({tick, fm::TickMilliseconds(tempo), before.startMs + (tick - before.tick) * before.tickMs});
    }
}

int64_t MidiExporter::msAt(int64_t tick) const {
    const auto after = std::upper_bound(m_tempo.begin(), m_tempo.end(), tick,
                                        [](int64_t t, const TempoStep &s) { return t < s.tick; });
    const TempoStep &s = after == m_tempo.begin() ? m_tempo.front() : *(after - 1);
    return s.startMs + (tick - s.tick) * s.tickMs;
}

int MidiExporter::closeBar(int track, int bar) {
    TrackRepeat &r = m_repeats[size_t(track)];
    const int n = fm::barAt(track, bar).RepeatCount;
    if (n <= 0)
        return bar + 1;
    if (!r.inRepeat && r.toDo == 0) {
        r.toDo = int16_t(n);
        r.inRepeat = true;
    }
    if (r.inRepeat && r.toDo > 0) {
        --r.toDo;
        return r.start;
    }
    if (r.inRepeat && r.toDo == 0) {
        r.inRepeat = false;
        // A finished section is never entered again from behind, so a later closing bar
        // without an open-repeat bar of its own cannot send the track back into it forever.
        r.start = bar + 1;
    }
    return bar + 1;
}

void MidiExporter::ExportMidiTracks() {
    m_skipFailures = false;
    m_repeats.assign(size_t(fm::LastTrackIndex() + 1), TrackRepeat{});
    buildTempoMap();
    for (int i = 0; i != fm::LastTrackIndex() + 1; ++i) {
        auto guardedOrNot = [&](auto &&fn) { step(fn); };
        int channel = -1;
        guardedOrNot([&] {
            m_file.setAction(platform::Midifile::ActionAddTrack);
            m_file.setTrackNumber(i + 1);
        });
        guardedOrNot([&] { channel = checkedChannel(fm::trackAt(i).MIDIChannel); });
        guardedOrNot([&] { writeEvent(statusOf(0xC0, channel), fm::trackAt(i).Instrument, 0, 0); });
        int lastBar = -1;
        guardedOrNot([&] { lastBar = fm::LastBarIndex(i); });
        m_sounding.clear();
        m_hasPrevious = false;
        m_gap = 0;
        m_trackTick = 0;
        m_startsTrack = -1;
        for (int j = 0; j <= lastBar;) {
            guardedOrNot([&] {
                if (m_progress)
                    m_progress(QStringLiteral("Exporting bar ") + QString::number(j) +
                               QStringLiteral(" from track ") + QString::number(i) + QStringLiteral("..."));
            });
            guardedOrNot([&] {
                if (fm::barAt(i, j).OpenRepeat)
                    m_repeats[size_t(i)].start = j;
            });
            const int lastChord = fm::LastChordIndex(i, j).value_or(0);
            for (int k = 0; k <= lastChord; ++k) {
                m_skipFailures = true;
                vb::guarded([&] { writeChord(i, j, k, channel); });
            }
            int next = j + 1;
            guardedOrNot([&] { next = closeBar(i, j); });
            j = next;
            guardedOrNot([&] { lastBar = fm::LastBarIndex(i); });
        }
        // The track's last notes are cut unless its last chord is tied.
        vb::guarded([&] {
            endSound(!Document.Reverb && m_hasPrevious &&
                         m_previous.Technique != QLatin1String(fm::kTieTechnique),
                     channel);
        });
    }
    m_repeats.clear();
}

} // namespace exporter
