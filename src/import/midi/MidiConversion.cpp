#include "import/midi/MidiConversion.h"

#include "document/FileManipulation.h"
#include "import/midi/NotePlacement.h"
#include "import/midi/TrackList.h"
#include "platform/vb/Vb.h"

#include <algorithm>
#include <cmath>

namespace midiimport {

namespace fm = FileManipulation;

int16_t LengthToCode(int32_t length64ths) {
    switch (length64ths) {
    case 64: return 6;
    case 32: return 5;
    case 16: return 4;
    case 8: return 3;
    case 4: return 2;
    case 2: return 1;
    default: return 0;
    }
}

bool IsProgramChange(int status) { return status >= 0xC0 && status <= 0xCF; }
bool IsNoteOn(int status) { return status >= 0x90 && status <= 0x9F; }
bool IsDrumChannel(int status) { return status == 0x99; }

MidiConverter::MidiConverter(platform::Midifile& mf, ImportOptions options)
    : m_mf(mf), m_options(std::move(options)) {}

void MidiConverter::readOptions(int n, int targetTrack) {
    vb::guarded([&] { MinTicks = vb::CInt(vb::toDouble(m_options.MinTicks)); });
    vb::guarded([&] { m_mf.setTrackNumber(n); });
    // Held as real numbers so that any numeric text the boxes let through limits as typed.
    vb::guarded([&] { MaxNote = vb::roundHalfEven(vb::toDouble(m_options.MaxNote)); });
    vb::guarded([&] { MinNote = vb::roundHalfEven(vb::toDouble(m_options.MinNote)); });
    TargetTrack = targetTrack;
    vb::guarded([&] { PrepareTargetTrack(n); });
}

void MidiConverter::ImportTrackOverCurrent(int n, int currentTrack) {
    GapTicks = 0;
    readOptions(n, currentTrack);
    TargetChord = 0;
    TargetBar = 0;
    GapTicks = 0;
    walkEvents(n, &MidiConverter::HandleEventOverTrack);
}

void MidiConverter::ImportChordsToNewDocument(int n, const std::function<void()>& newTab) {
    GapTicks = 0;
    vb::guarded(newTab);
    readOptions(n, 0);
    TargetChord = 0;
    TargetBar = 0;
    vb::guarded([&] { fm::SetChordLength(TargetTrack, TargetBar, TargetChord, 2); });
    walkEvents(n, &MidiConverter::HandleEventChords);
}

void MidiConverter::walkEvents(int n, void (MidiConverter::*handle)()) {
    int32_t count = 0;
    if (!vb::guarded([&] {
            m_mf.setTrackNumber(n);
            count = m_mf.EventCount();
        }))
        return;
    for (CurrentEvent = 1; CurrentEvent <= count; ++CurrentEvent)
        vb::guarded([&] { (this->*handle)(); });
}

void MidiConverter::setBarTimeSignature(int bar) {
    const int16_t beats = vb::CInt(vb::toDouble(m_options.Beats));
    const int16_t unit = vb::CInt(vb::toDouble(m_options.BeatUnit));
    fm::SetTimeSignature(TargetTrack, bar, unit, beats);
}

void MidiConverter::PrepareTargetTrack(int n) {
    fm::ResizeBars(TargetTrack, 0);
    fm::ResizeChords(TargetTrack, 0, 0);
    Track& t = fm::trackAt(TargetTrack);
    t.VolumeBoost = 0;
    t.MIDIChannel = static_cast<int16_t>(TargetTrack >= 9 ? TargetTrack + 1 : TargetTrack);
    setBarTimeSignature(0);
    fm::ClearChord(TargetTrack, 0, 0);
    // Named after the MIDI track being imported.
    fm::trackAt(TargetTrack).Name = GetTrackName(m_mf, n);
}

void MidiConverter::SetTrackInstrument(int program, int track) {
    fm::trackAt(track).Instrument = static_cast<int16_t>(program);
}

// A note-on of velocity 0 is a note-off; notes outside the chosen range are not imported.
bool MidiConverter::acceptedNoteStart(int status) {
    if (!IsNoteOn(status) || m_mf.EventData2() == 0)
        return false;
    const int note = m_mf.EventData1();
    return note >= MinNote && note <= MaxNote;
}

void MidiConverter::HandleEventOverTrack() {
    m_mf.setEventNumber(CurrentEvent);
    const int status = m_mf.EventStatus();
    if (IsProgramChange(status))
        SetTrackInstrument(m_mf.EventData1(), TargetTrack);
    const int32_t delta = m_mf.EventDeltaTime();
    if (delta > MinTicks)
        GapTicks += delta;
    if (!acceptedNoteStart(status))
        return;
    FillGapWithRests();
    PlaceNote(m_mf.EventData1(), TargetTrack, TargetBar, TargetChord, m_mf.EventData2(), IsDrumChannel(status));
    GapTicks = 0;
}

void MidiConverter::HandleEventChords() {
    m_mf.setEventNumber(CurrentEvent);
    const int status = m_mf.EventStatus();
    if (IsProgramChange(status))
        SetTrackInstrument(m_mf.EventData1(), TargetTrack);
    if (!acceptedNoteStart(status))
        return;
    if (m_mf.EventDeltaTime() > MinTicks)
        NextChordSlot();
    PlaceNote(m_mf.EventData1(), TargetTrack, TargetBar, TargetChord, m_mf.EventData2(), IsDrumChannel(status));
}

void MidiConverter::FillGapWithRests() {
    const int16_t division = m_mf.Division();
    // SMPTE timing (negative) and 0 give no note lengths; the wizard refuses such files.
    if (division <= 0)
        throw vb::DivisionByZeroError();
    int32_t n = vb::CLng(double(GapTicks) / double(division) * 16.0);
    static constexpr int32_t pieces[] = {64, 32, 16, 8, 4, 2, 1};
    while (n > 0) {
        const int32_t piece = *std::find_if(std::begin(pieces), std::end(pieces), [n](int32_t p) { return p <= n; });
        n -= piece;
        AddChordSlot(LengthToCode(piece));
    }
}

void MidiConverter::AddChordSlot(int lengthCode) {
    if (fm::BarFillState(TargetTrack, TargetBar) == 0) {
        fm::SetChordLength(TargetTrack, TargetBar, TargetChord, lengthCode);
        ++TargetChord;
        fm::ResizeChords(TargetTrack, TargetBar, TargetChord);
        return;
    }
    // The bar is full: its open slot is closed with this length all the same, and the next slot
    // is the first of a new bar.
    fm::SetChordLength(TargetTrack, TargetBar, TargetChord, lengthCode);
    fm::ResizeBars(TargetTrack, TargetBar + 1);
    ++TargetBar;
    TargetChord = 0;
    fm::ResizeChords(TargetTrack, TargetBar, 0);
    setBarTimeSignature(TargetBar);
}

void MidiConverter::NextChordSlot() {
    if (fm::BarFillState(TargetTrack, TargetBar) == 0) {
        fm::ResizeChords(TargetTrack, TargetBar, TargetChord + 1);
        ++TargetChord;
        fm::SetChordLength(TargetTrack, TargetBar, TargetChord, 2);
        return;
    }
    fm::ResizeBars(TargetTrack, TargetBar + 1);
    ++TargetBar;
    TargetChord = 0;
    fm::ResizeChords(TargetTrack, TargetBar, 0);
    fm::SetChordLength(TargetTrack, TargetBar, 0, 2);
    setBarTimeSignature(TargetBar);
}

void ClearMissingStrings(int track) {
    const int32_t code = fm::trackAt(track).StringsCode;
    int first = 8;
    switch (code) {
    case 1: first = 5; break;
    case 2: first = 6; break;
    case 0: first = 7; break;
    default: break;
    }
    for (int s = first; s <= 7; ++s)
        fm::ClearStringInTrack(track, s);
}

int16_t SpeedFromText(const QString& text) {
    const double v = vb::roundHalfEven(vb::toDouble(text));
    return static_cast<int16_t>(std::clamp(v, 1.0, 999.0));
}

}  // namespace midiimport
