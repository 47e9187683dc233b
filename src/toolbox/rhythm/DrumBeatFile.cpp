/*
 * Parses a drum beat file's bytes line by line and hands each value to a DrumBeatSink as soon as
 * it is read. Lines splits the bytes into lines decoded as CP1252. readDrumBeat then reads 16
 * instrument lines stored as note minus 35, 16 volume lines, one speed line passed on as text, and
 * 16 blocks of 1600 hit lines. Every line must be present, even one that is ignored. The first
 * line that is missing or not numeric throws, and the read ends there.
 */
#include "toolbox/rhythm/DrumBeatFile.h"

#include "platform/vb/Vb.h"

#include <algorithm>
#include <string_view>

namespace toolbox::rhythm {

namespace {

// Beat files written by hand or copied through other systems may end their lines in LF alone.
class Lines {
public:
    // The view borrows the array's bytes, so the array must outlive this object; readDrumBeat's
    // argument does.
    explicit Lines(const QByteArray& bytes) : m_data(bytes.constData(), static_cast<size_t>(bytes.size())) {}
    QString next() {
        if (m_pos >= m_data.size())
            throw vb::RangeError();
        const size_t start = m_pos;
        size_t i = start;
        while (i < m_data.size() && m_data[i] != '\r' && m_data[i] != '\n')
            ++i;
        const std::string_view line = m_data.substr(start, i - start);
        // CR LF is taken as one line end, and a lone CR or a lone LF also ends a line. A last line
        // with no ending is still returned.
        if (i < m_data.size() && m_data[i] == '\r')
            ++i;
        if (i < m_data.size() && m_data[i] == '\n')
            ++i;
        m_pos = i;
        return vb::fromCp1252(line);
    }

private:
    std::string_view m_data;
    size_t m_pos = 0;
};

double number(const QString& text) {
    if (!vb::IsNumeric(text))
        throw vb::TypeMismatchError();
    return vb::toDouble(text);
}

}  // namespace

void readDrumBeat(const QByteArray& bytes, DrumBeatSink& into) {
    Lines in(bytes);
    for (int t = 0; t < 16; ++t)
        into.instrument(t, vb::CInt(number(in.next()) + 35));
    for (int t = 0; t < 16; ++t) {
        // Saved as volume x 12; read back to the same volume.
        const int v = vb::CInt(number(in.next()));
        // The stored value is divided by 12, rounded half to even and clamped: 60 reads as 5, 66
        // as 6, 30 as 2, and 0 as 1.
        into.volume(t, std::clamp(static_cast<int>(vb::roundHalfEven(v / 12.0)), 1, 10));
    }
    into.speed(in.next());
    for (int t = 0; t < 16; ++t)
        for (int k = 0; k < 1600; ++k) {
            const QString line = in.next();
            // Steps past the 16th are read so that they are counted, but never parsed.
            if (k >= 16)
                continue;
            bool hit;
            if (line.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
                hit = true;
            else if (line.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
                hit = false;
            else
                hit = number(line) != 0;
            into.hit(t, k, hit);
        }
}

}  // namespace toolbox::rhythm
