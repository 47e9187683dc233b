# Prints every event of a MIDI file as mido reads it, one line each, in the form the reader test
# prints its own: track, delta, status, data1, data2, and for meta events what the reader exposes.
import sys

import mido


def main(path):
    mf = mido.MidiFile(path)
    print("division", mf.ticks_per_beat)
    for t, track in enumerate(mf.tracks, 1):
        for msg in track:
            if msg.is_meta:
                extra = ""
                if msg.type == "set_tempo":
                    extra = " tempo=%d" % msg.tempo
                elif msg.type == "time_signature":
                    extra = " sig=%d/%d" % (msg.numerator, msg.denominator)
                elif hasattr(msg, "text") or hasattr(msg, "name"):
                    text = getattr(msg, "text", getattr(msg, "name", ""))
                    extra = " text=" + text.encode("latin-1").hex()
                print("%d %d FF %02X%s" % (t, msg.time, msg.bytes()[1], extra))
            elif msg.type == "sysex":
                print("%d %d F0 len=%d" % (t, msg.time, len(msg.data)))
            else:
                b = msg.bytes() + [0, 0]
                print("%d %d %02X %02X %02X" % (t, msg.time, b[0], b[1], b[2]))


if __name__ == "__main__":
    main(sys.argv[1])
