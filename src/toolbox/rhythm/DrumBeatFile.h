#pragma once
// The drum beat file (kzd) as read back: 16 instrument lines, 16 volume lines, the speed line and
// 16 blocks of 1600 hit lines, of which the first 16 of each block count. Qt Core only.

#include <QByteArray>
#include <QString>

namespace toolbox::rhythm {

// A beat file is about 180 KB; anything far larger is not one and is not read.
constexpr qint64 kMaxDrumBeatBytes = 2 * 1024 * 1024;

// Receives the values in file order, as each line is read.
class DrumBeatSink {
public:
    virtual ~DrumBeatSink() = default;
    virtual void instrument(int track, int note) = 0;  // note number, 35..80 for the drum names
    virtual void volume(int track, int volume) = 0;    // 1..10
    virtual void speed(const QString& text) = 0;       // unchanged
    virtual void hit(int track, int step, bool on) = 0;
};

// Reads the bytes into the sink. Lines end in CR LF, CR or LF. Throws a vb error at the first line
// that is missing or does not convert; what was handed over before stays with the sink.
void readDrumBeat(const QByteArray& bytes, DrumBeatSink& into);

}  // namespace toolbox::rhythm
