#pragma once
// The MIDI-file control: one Standard MIDI File read for the import or built for the export,
// driven through the numbered properties and action codes its callers were written against.
//
// Reading:  setMidiFileName(path); setAction(Midifile::ActionOpen);
//           TrackCount(), Division(); setTrackNumber(1..TrackCount()); EventCount();
//           setEventNumber(1..EventCount()); EventStatus(), EventData1(), ... ;
//           setAction(Midifile::ActionClose).
// Writing:  setMidiFileName(path); setAction(ActionNew);
//           per track: setAction(ActionAddTrack); setTrackNumber(n);
//           per event: setEventStatus(s); setEventData1(d1); setEventData2(d2);
//                      setEventDeltaTime(ticks); setAction(ActionAppendEvent);
//           setAction(ActionSave); setAction(ActionClose).
// The same by number: setProperty(Midifile::PropEventStatus, 0x90), setProperty(PropAction, 6).
//
// Failures throw: MidiFileError (file cannot be read or written), vb::RangeError (a track or
// event number outside the file), vb::TypeMismatchError (a text that is not a number).

#include "platform/midifile/Smf.h"

#include <QString>
#include <QVariant>

#include <cstdint>

namespace platform {

// No MIDI file is larger: a whole album of songs takes a few megabytes.
inline constexpr qint64 kMaxMidiFileBytes = qint64(64) << 20;

class Midifile {
public:
    enum PropertyId {
        PropAction = 1,
        PropDivision = 6,
        PropTrackCount = 7,
        PropTrackNumber = 8,
        PropMidiFileName = 9,
        PropEventStatus = 10,
        PropEventData1 = 11,
        PropEventData2 = 12,
        PropEventDeltaTime = 13,
        PropEventText = 15,
        PropEventTempo = 16,
        PropTimeSigNumerator = 22,
        PropTimeSigExponent = 23,
        PropEventCount = 27,
        PropEventNumber = 31,
    };
    enum ActionCode {
        ActionOpen = 1,         // read the file named by MidiFileName
        ActionClose = 2,        // forget the file
        ActionNew = 3,          // start an empty format-1 file (nothing on disk yet)
        ActionSave = 4,         // write the file built so far; the old file is replaced only when complete
        ActionAppendEvent = 6,  // append the pending event to the selected track
        ActionAddTrack = 9,     // add an empty track at the end (not selected)
    };
    // Division of a new file: 500 ticks per quarter note at the default tempo of 500000
    // microseconds per quarter note makes one tick one millisecond.
    static constexpr int16_t NewFileDivision = 500;

    void setProperty(int id, const QVariant& value);
    QVariant property(int id) const;

    void setMidiFileName(const QString& path) { m_fileName = path; }
    QString MidiFileName() const { return m_fileName; }
    void setAction(int code);

    int16_t TrackCount() const { return static_cast<int16_t>(m_file.Tracks.size()); }
    int16_t Division() const { return m_file.Division; }
    void setDivision(int16_t ticksPerQuarter) { m_file.Division = ticksPerQuarter; }

    void setTrackNumber(int n);
    int TrackNumber() const { return m_track; }
    int32_t EventCount() const;
    void setEventNumber(int n);
    int EventNumber() const { return m_event; }

    // The selected event.
    int16_t EventStatus() const { return event().Status; }
    int16_t EventData1() const { return event().Data1; }
    int16_t EventData2() const { return event().Data2; }
    int32_t EventDeltaTime() const { return event().Delta; }
    QString EventText() const;      // text meta events (types 1..15), Windows-1252; else empty
    int32_t EventTempo() const;     // type 81: microseconds per quarter note; else 0
    int16_t TimeSigNumerator() const;  // type 88; else 0
    int16_t TimeSigExponent() const;   // type 88; else 0
    QByteArray EventBytes() const { return event().Bytes; }  // meta / system-exclusive payload

    // The pending event of the writer. A data value above 127 makes the event a request for
    // silence: ActionAppendEvent then stores nothing and its delta time moves to the next event.
    void setEventStatus(int status) { m_pending.status = status; }
    void setEventData1(int value) { m_pending.data1 = value; }
    void setEventData2(int value) { m_pending.data2 = value; }
    void setEventDeltaTime(int64_t ticks) { m_pending.delta = ticks; }

    // ActionOpen on bytes already in memory (the name is not used).
    void openData(std::string_view bytes);

    const SmfFile& file() const { return m_file; }
    // "" unless the open file ends before its chunks say: then what was read of it.
    QString EndsEarlyText() const { return endsEarlyText(m_file.Read); }
    bool isOpen() const { return m_open; }

private:
    const MidiTrack& track() const;
    const MidiEvent& event() const;
    void open();
    void save();
    void appendEvent();

    struct Pending {
        int status = 0;
        int data1 = 0;
        int data2 = 0;
        int64_t delta = 0;
    };

    QString m_fileName;
    SmfFile m_file;
    bool m_open = false;
    int m_track = 0;  // 1-based; 0 none
    int m_event = 0;  // 1-based; 0 none
    Pending m_pending;
    std::vector<int64_t> m_carriedDelta;  // per track: time of events not stored
};

}  // namespace platform
