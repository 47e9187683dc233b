/*
 * Carries out the numbered property and action surface. setProperty and property route each id to
 * a typed setter or getter, and incoming values pass through toNumber and toInt, which round half
 * to even and throw when a value is out of range. setAction opens, forgets, creates, saves,
 * appends and adds tracks, and every open, close or new resets the track and event selection to
 * none and rebuilds the per-track carried delta. A pending event with a data value above 127
 * stores nothing, and its delta carries over to the track's next stored event. Readers reach
 * events through track() and event(), which throw RangeError outside 1..count.
 */
#include "platform/midifile/Midifile.h"
#include "platform/savefile/SaveFile.h"

#include "platform/inputfile/InputFile.h"
#include "platform/vb/Vb.h"

#include <QFile>

namespace platform {
namespace {

// Numbers may arrive as numbers or as decimal texts; fractions round half to even.
int64_t toNumber(const QVariant& v) {
    if (v.typeId() == QMetaType::QString) {
        return static_cast<int64_t>(vb::roundHalfEven(vb::toDouble(v.toString())));
    }
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (!ok)
        throw vb::TypeMismatchError();
    const double r = vb::roundHalfEven(d);
    // These bounds stay inside the int64 range (about ±9.22e18), so the cast that follows is
    // defined.
    if (r < -9.0e18 || r > 9.0e18)
        throw vb::OverflowError();
    return static_cast<int64_t>(r);
}

int toInt(const QVariant& v) {
    const int64_t n = toNumber(v);
    // For example, 3000000000 passes toNumber but throws here.
    if (n < INT32_MIN || n > INT32_MAX)
        throw vb::OverflowError();
    return static_cast<int>(n);
}

}  // namespace

void Midifile::setProperty(int id, const QVariant& value) {
    switch (id) {
    case PropAction: setAction(toInt(value)); return;
    case PropDivision: setDivision(vb::checked16(toNumber(value))); return;
    case PropTrackNumber: setTrackNumber(toInt(value)); return;
    case PropMidiFileName: setMidiFileName(value.toString()); return;
    case PropEventStatus: setEventStatus(toInt(value)); return;
    case PropEventData1: setEventData1(toInt(value)); return;
    case PropEventData2: setEventData2(toInt(value)); return;
    case PropEventDeltaTime: setEventDeltaTime(toNumber(value)); return;
    case PropEventNumber: setEventNumber(toInt(value)); return;
    // Unknown ids land here, and so do ids that can only be read, such as PropTrackCount.
    default: throw vb::RangeError();
    }
}

QVariant Midifile::property(int id) const {
    switch (id) {
    case PropDivision: return Division();
    case PropTrackCount: return TrackCount();
    case PropTrackNumber: return TrackNumber();
    case PropMidiFileName: return MidiFileName();
    case PropEventStatus: return EventStatus();
    case PropEventData1: return EventData1();
    case PropEventData2: return EventData2();
    case PropEventDeltaTime: return EventDeltaTime();
    case PropEventText: return EventText();
    case PropEventTempo: return EventTempo();
    case PropTimeSigNumerator: return TimeSigNumerator();
    case PropTimeSigExponent: return TimeSigExponent();
    case PropEventCount: return EventCount();
    case PropEventNumber: return EventNumber();
    default: throw vb::RangeError();
    }
}

void Midifile::setAction(int code) {
    switch (code) {
    case ActionOpen: open(); return;
    case ActionClose:
        m_file = SmfFile{};
        m_open = false;
        // The file name is kept, so a later ActionOpen reads the same path again.
        m_track = m_event = 0;
        m_carriedDelta.clear();
        return;
    // A new file has no tracks, so ActionAddTrack must come before setTrackNumber succeeds.
    case ActionNew:
        m_file = SmfFile{};
        m_file.Format = 1;
        m_file.Division = NewFileDivision;
        m_open = true;
        m_track = m_event = 0;
        m_carriedDelta.clear();
        return;
    case ActionSave: save(); return;
    case ActionAppendEvent: appendEvent(); return;
    case ActionAddTrack:
        // The cap keeps TrackCount's int16 result exact.
        if (m_file.Tracks.size() >= 32767)
            throw vb::OverflowError();
        m_file.Tracks.emplace_back();
        // Every track gets its own carried entry, so appendEvent can index m_track - 1.
        m_carriedDelta.push_back(0);
        return;
    default: throw vb::RangeError();
    }
}

void Midifile::open() {
    const InputBytes data = readInputFile(m_fileName, kMaxMidiFileBytes);
    if (!data.ok())
        throw MidiFileError(
            withReason(QStringLiteral("The file cannot be opened."), data.error).toStdString());
    openData(std::string_view(data.bytes.constData(), size_t(data.bytes.size())));
}

void Midifile::openData(std::string_view bytes) {
    // Parsing into a local first means that when parseSmf throws, the open file and its selection
    // stay as they were.
    SmfFile parsed = parseSmf(bytes);
    m_file = std::move(parsed);
    m_carriedDelta.assign(m_file.Tracks.size(), 0);
    m_open = true;
    m_track = m_event = 0;
}

void Midifile::save() {
    const QByteArray bytes = encodeSmf(m_file);
    // The reason alone: it is what the user is shown.
    const QString error = saveWholeFile(m_fileName, bytes);
    // An empty reason means the whole file was written.
    if (!error.isEmpty())
        throw MidiFileError(error.toStdString());
}

void Midifile::appendEvent() {
    if (m_track < 1 || m_track > int(m_file.Tracks.size()))
        throw vb::RangeError();
    const Pending& p = m_pending;
    // Only channel messages (0x80..0xEF) can be appended; meta and system-exclusive events cannot
    // be built here.
    if (p.status < 0x80 || p.status > 0xEF || p.data1 < 0 || p.data2 < 0 || p.delta < 0)
        throw vb::RangeError();
    int64_t& carried = m_carriedDelta[size_t(m_track - 1)];
    // If carried is 100 and a silent event brings 20, carried becomes 120; a stored event with
    // delta 30 after it gets Delta 150, and carried returns to 0.
    const int64_t delta = carried + p.delta;
    // 0x0FFFFFFF is the largest value a four-byte variable-length quantity holds; the check runs
    // before a silent event, so carried never grows past it.
    if (delta > 0x0FFFFFFF)
        throw vb::OverflowError();
    if (p.data1 > 127 || p.data2 > 127) {
        carried = delta;
        return;
    }
    MidiEvent ev;
    ev.Delta = static_cast<int32_t>(delta);
    ev.Status = static_cast<uint8_t>(p.status);
    ev.Data1 = static_cast<uint8_t>(p.data1);
    const uint8_t kind = ev.Status & 0xF0;
    // Program change and channel pressure have a single data byte, so their Data2 is stored as 0.
    ev.Data2 = (kind == 0xC0 || kind == 0xD0) ? 0 : static_cast<uint8_t>(p.data2);
    m_file.Tracks[size_t(m_track - 1)].Events.push_back(ev);
    carried = 0;
}

void Midifile::setTrackNumber(int n) {
    if (n < 1 || n > int(m_file.Tracks.size()))
        throw vb::RangeError();
    m_track = n;
    // Choosing a track leaves no event selected until setEventNumber is called.
    m_event = 0;
}

const MidiTrack& Midifile::track() const {
    if (m_track < 1 || m_track > int(m_file.Tracks.size()))
        throw vb::RangeError();
    return m_file.Tracks[size_t(m_track - 1)];
}

int32_t Midifile::EventCount() const { return static_cast<int32_t>(track().Events.size()); }

void Midifile::setEventNumber(int n) {
    if (n < 1 || n > int(track().Events.size()))
        throw vb::RangeError();
    m_event = n;
}

const MidiEvent& Midifile::event() const {
    const MidiTrack& t = track();
    if (m_event < 1 || m_event > int(t.Events.size()))
        throw vb::RangeError();
    return t.Events[size_t(m_event - 1)];
}

QString Midifile::EventText() const {
    const MidiEvent& e = event();
    if (e.Status != 0xFF || e.Data1 < 1 || e.Data1 > 15)
        return {};
    return vb::fromCp1252(std::string_view(e.Bytes.constData(), size_t(e.Bytes.size())));
}

int32_t Midifile::EventTempo() const {
    const MidiEvent& e = event();
    if (e.Status != 0xFF || e.Data1 != 81)
        return 0;
    int32_t t = 0;
    // The tempo is read big-endian from at most three bytes: 07 A1 20 gives 500000.
    for (qsizetype i = 0; i < e.Bytes.size() && i < 3; ++i)
        t = (t << 8) | uint8_t(e.Bytes[i]);
    return t;
}

int16_t Midifile::TimeSigNumerator() const {
    const MidiEvent& e = event();
    // The numerator is byte 0 and the exponent is byte 1, so 6/8 reads as 6 and 3.
    return (e.Status == 0xFF && e.Data1 == 88 && e.Bytes.size() > 0) ? uint8_t(e.Bytes[0]) : 0;
}

int16_t Midifile::TimeSigExponent() const {
    const MidiEvent& e = event();
    return (e.Status == 0xFF && e.Data1 == 88 && e.Bytes.size() > 1) ? uint8_t(e.Bytes[1]) : 0;
}

}  // namespace platform
