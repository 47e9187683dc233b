#!/usr/bin/python3
"""Writes the small MIDI files of the import tests (python3-mido). Run from this folder:
   /usr/bin/python3 make_fixtures.py
The files are committed; this script says how each was made."""

import mido
from mido import Message, MetaMessage, MidiFile, MidiTrack

Q = 96  # ticks per quarter note unless a file says otherwise


def conductor(*metas):
    """A first track holding only meta events (absolute ticks)."""
    t = MidiTrack()
    t.append(MetaMessage('track_name', name='Conductor', time=0))
    now = 0
    for at, msg in sorted(metas, key=lambda m: m[0]):
        msg.time = at - now
        now = at
        t.append(msg)
    return t


def notes(events, name=None, program=None, channel=0):
    """events: (start, length, pitch[, channel]) in ticks; a track of note-ons and note-offs."""
    t = MidiTrack()
    if name:
        t.append(MetaMessage('track_name', name=name, time=0))
    msgs = []
    if program is not None:
        msgs.append((0, 0, Message('program_change', program=program, channel=channel)))
    for e in events:
        start, length, pitch = e[:3]
        ch = e[3] if len(e) > 3 else channel
        msgs.append((start, 1, Message('note_on', note=pitch, velocity=90, channel=ch)))
        msgs.append((start + length, 0, Message('note_off', note=pitch, velocity=64, channel=ch)))
    msgs.sort(key=lambda m: (m[0], m[1]))
    now = 0
    for at, _, m in msgs:
        m.time = at - now
        now = at
        t.append(m)
    return t


def save(name, tracks, ticks=Q, kind=1):
    f = MidiFile(type=kind, ticks_per_beat=ticks)
    f.tracks.extend(tracks)
    f.save(name)


def sig(at, n, d):
    return (at, MetaMessage('time_signature', numerator=n, denominator=d, time=0))


def tempo(at, bpm):
    return (at, MetaMessage('set_tempo', tempo=mido.bpm2tempo(bpm), time=0))


def scale(count, length, first=60):
    steps = [0, 2, 4, 5, 7, 9, 11, 12]
    return [(i * length, length, first + steps[i % 8]) for i in range(count)]


# Time signatures: one quarter note after another.
save('meter_3_4.mid', [conductor(sig(0, 3, 4), tempo(0, 120)), notes(scale(9, Q), 'Waltz')])
save('meter_5_4.mid', [conductor(sig(0, 5, 4)), notes(scale(10, Q), 'Five')])
save('meter_6_4.mid', [conductor(sig(0, 6, 4)), notes(scale(12, Q), 'Six')])
save('meter_3_8.mid', [conductor(sig(0, 3, 8)), notes(scale(6, Q // 2), 'Jig')])
# 4/4 for a bar, 3/4 for two, then 6/8.
save('meter_changes.mid', [conductor(sig(0, 4, 4), sig(4 * Q, 3, 4), sig(10 * Q, 6, 8)),
                           notes(scale(13, Q), 'Changes')])

# Tempo: 120, then 160 from bar 2, then 90 from the second beat of bar 3 (in the middle of a
# half note), then 90 again (no change).
save('tempo_changes.mid', [conductor(tempo(0, 120), tempo(4 * Q, 160), tempo(9 * Q, 90), tempo(12 * Q, 90)),
                           notes([(0, 4 * Q, 64), (4 * Q, 4 * Q, 65), (8 * Q, 2 * Q, 67), (10 * Q, 2 * Q, 69)],
                                 'Tempo')])

# Triplets: 1/8 triplets on beat 1, a swung pair on beat 2, 1/4 triplets over beats 3 and 4;
# bar 2: 1/16 triplets on beat 1, then a quarter, then a half.
T8 = Q // 3
T4 = 2 * Q // 3
T16 = Q // 6
bar2 = 4 * Q
save('triplets.mid', [conductor(sig(0, 4, 4)),
                      notes([(0, T8, 60), (T8, T8, 62), (2 * T8, T8, 64),
                             (Q, 2 * T8, 65), (Q + 2 * T8, T8, 67),
                             (2 * Q, T4, 69), (2 * Q + T4, T4, 71), (2 * Q + 2 * T4, T4, 72),
                             (bar2, T16, 60), (bar2 + T16, T16, 62), (bar2 + 2 * T16, T16, 64),
                             (bar2 + 3 * T16, T16, 65), (bar2 + 4 * T16, T16, 67), (bar2 + 5 * T16, T16, 69),
                             (bar2 + Q, Q, 71), (bar2 + 2 * Q, 2 * Q, 72)], 'Triplets')])
# Straight sixteenths and a dotted rhythm stay straight.
save('straight.mid', [conductor(sig(0, 4, 4)),
                      notes([(i * Q // 4, Q // 4, 60 + i) for i in range(4)] +
                            [(Q, 3 * Q // 4, 64), (Q + 3 * Q // 4, Q // 4, 65), (2 * Q, 2 * Q, 67)], 'Straight')])

# A chord no hand can hold on six strings: 71, 73 and 75 together.
save('wide_chord.mid', [notes([(0, 4 * Q, 71), (0, 4 * Q, 73), (0, 4 * Q, 75)], 'Wide')])

# Format 0: melody on channel 1 (flute), bass on channel 2 (bass), drums on channel 10.
melody = [(i * Q, Q, 72 + i % 5, 0) for i in range(4)]
bass = [(i * 2 * Q, 2 * Q, 40 + i, 1) for i in range(2)]
drums = [(i * Q, Q // 2, 36 if i % 2 == 0 else 38, 9) for i in range(4)]
t = notes(melody + bass + drums, 'Band')
t.insert(1, Message('program_change', program=73, channel=0, time=0))
t.insert(2, Message('program_change', program=33, channel=1, time=0))
t.insert(0, MetaMessage('set_tempo', tempo=mido.bpm2tempo(100), time=0))
save('format0_band.mid', [t], kind=0)

# Minimum Time: the same bar at divisions 24, 96 and 480 (a 1/32, a 1/64, a quarter and a dotted
# half), and quarter notes at division 1.
for d in (24, 96, 480):
    save('short_notes_%d.mid' % d, [notes([(0, d // 8, 60), (d // 8, d // 16 or 1, 62), (d // 4, 3 * d // 4, 64),
                                           (d, 3 * d, 65)], 'Short')], ticks=d)
save('short_notes_1.mid', [notes([(i, 1, 60 + i) for i in range(4)], 'Coarse')], ticks=1)

# Note range: a melody between 81 and 88 and a bass line between 28 and 43.
save('high_and_low.mid', [notes([(i * Q, Q, 81 + i) for i in range(8)], 'High'),
                          notes([(i * Q, Q, 28 + 2 * i) for i in range(8)], 'Low')])

# A long track: 20000 whole notes a whole note apart (40000 events, 40000 bars); the document
# holds 32768 bars.
save('long_track.mid', [notes([(i * 8 * Q, 4 * Q, 60 + i % 12) for i in range(20000)], 'Long')])
