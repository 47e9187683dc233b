#include "document/Kz4File.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cstring>
#include <memory>

namespace document {

namespace {

// ---- Reading -------------------------------------------------------------------------------

struct ReadError {
    int line;
    const char* what;
};

// Short texts (frets, techniques) repeat all through a file: one shared QString each saves an
// allocation per line.
class ShortTextCache {
public:
    const QString& get(std::string_view bytes) {
        uint32_t key = uint32_t(bytes.size());
        for (size_t i = 0; i < bytes.size(); ++i)
            key |= uint32_t(uint8_t(bytes[i])) << (8 * (i + 1));
        Entry& e = m_entries[(key * 2654435761u) >> (32 - kBits)];
        if (!e.used || e.key != key) {
            e.key = key;
            e.used = true;
            e.text = vb::fromCp1252(bytes);
        }
        return e.text;
    }

private:
    static constexpr int kBits = 12;
    struct Entry {
        uint32_t key = 0;
        bool used = false;
        QString text;
    };
    std::unique_ptr<Entry[]> m_entries{new Entry[size_t(1) << kBits]};
};

class Reader {
public:
    explicit Reader(std::string_view data) : m_p(data.data()), m_end(data.data() + data.size()) {}

    int line() const { return m_line; }
    size_t remaining() const { return size_t(m_end - m_p); }

    // A line ends at CR LF or a lone CR; a lone LF is part of the line.
    std::string_view next() {
        if (m_p >= m_end)
            throw ReadError{m_line + 1, "the file ends early"};
        ++m_line;
        const char* start = m_p;
        const char* cr = static_cast<const char*>(std::memchr(m_p, '\r', size_t(m_end - m_p)));
        if (!cr) {
            m_p = m_end;
            return std::string_view(start, size_t(m_end - start));
        }
        m_p = cr + 1;
        if (m_p < m_end && *m_p == '\n')
            ++m_p;
        return std::string_view(start, size_t(cr - start));
    }

    QString text() {
        const std::string_view s = next();
        if (s.empty())
            return QString();
        if (s.size() <= 3)
            return m_cache.get(s);
        return vb::fromCp1252(s);
    }

    int16_t number16() {
        const double v = number();
        if (!(v >= -32768.0 && v <= 32767.0))
            throw ReadError{m_line, "a number is out of range"};
        return int16_t(v);
    }

    int32_t number32() {
        const double v = number();
        if (!(v >= -2147483648.0 && v <= 2147483647.0))
            throw ReadError{m_line, "a number is out of range"};
        return int32_t(v);
    }

    bool flag() {
        const std::string_view s = next();
        if (equalsNoCase(s, "true"))
            return true;
        if (equalsNoCase(s, "false"))
            return false;
        double v = 0;
        if (!convert(s, v))
            throw ReadError{m_line, "a flag line is neither True, False nor a number"};
        return v != 0;
    }

    // A last index: a list of at least one element.
    int lastIndex() {
        const int16_t n = number16();
        if (n < 0)
            throw ReadError{m_line, "a last index is below 0"};
        return n;
    }

private:
    static bool blank(char c) { return c == ' ' || c == '\t'; }

    static bool equalsNoCase(std::string_view s, std::string_view lower) {
        if (s.size() != lower.size())
            return false;
        for (size_t i = 0; i < s.size(); ++i) {
            const char c = s[i];
            if ((c >= 'A' && c <= 'Z' ? char(c + 32) : c) != lower[i])
                return false;
        }
        return true;
    }

    // The plain " 12 " / "-1 " forms without building a QString; anything else takes the general
    // numeric conversion.
    static bool convert(std::string_view s, double& out) {
        size_t i = 0;
        size_t n = s.size();
        while (i < n && blank(s[i]))
            ++i;
        while (n > i && blank(s[n - 1]))
            --n;
        bool neg = false;
        if (i < n && (s[i] == '-' || s[i] == '+')) {
            neg = s[i] == '-';
            ++i;
            while (i < n && blank(s[i]))
                ++i;
        }
        if (i < n && n - i <= 15) {
            int64_t r = 0;
            size_t j = i;
            for (; j < n; ++j) {
                const char c = s[j];
                if (c < '0' || c > '9')
                    break;
                r = r * 10 + (c - '0');
            }
            if (j == n) {
                out = double(neg ? -r : r);
                return true;
            }
        }
        const QString text = vb::fromCp1252(s);
        if (!vb::IsNumeric(text))
            return false;
        out = vb::toDouble(text);
        return true;
    }

    // Fractions round half to even.
    double number() {
        const std::string_view s = next();
        double v = 0;
        if (!convert(s, v))
            throw ReadError{m_line, "a number line is not a number"};
        return vb::roundHalfEven(v);
    }

    const char* m_p;
    const char* m_end;
    int m_line = 0;
    ShortTextCache m_cache;
};

// No more elements than the rest of the data could hold: a hostile last index must not make
// us allocate for records that are not there.
size_t reserveFor(int lastIndex, size_t remainingBytes, size_t minLinesPerElement) {
    return std::min(size_t(lastIndex) + 1, remainingBytes / minLinesPerElement + 1);
}

void readChord(Reader& r, Chord& c) {
    for (Note& n : c.Notes)
        n.Fret = r.text();
    for (Note& n : c.Notes)
        n.Volume = r.number16();
    for (Note& n : c.Notes)
        n.Technique = r.text();
    c.Length = r.number16();
    c.Stroke = r.number32();
    c.Technique = r.text();
    c.Text = r.text();
    c.LengthMod = r.number16();
}

void readBar(Reader& r, Bar& b) {
    const int lastChord = r.lastIndex();
    b.BeatUnit = r.number16();
    b.Beats = r.number16();
    b.OpenRepeat = r.flag();
    b.RepeatCount = r.number16();
    b.Chords.reserve(reserveFor(lastChord, r.remaining(), 26));
    for (int c = 0; c <= lastChord; ++c)
        readChord(r, b.Chords.emplace_back());
}

void readTrack(Reader& r, Track& t) {
    const int lastBar = r.lastIndex();
    t.MIDIChannel = r.number16();
    t.Instrument = r.number16();
    t.Name = r.text();
    t.StringsCode = r.number32();
    t.VolumeBoost = r.number16();
    for (int k = 6; k >= 0; --k)
        t.Tuning[size_t(k)] = r.number16();
    t.Bars.reserve(reserveFor(lastBar, r.remaining(), 5 + 26));
    for (int b = 0; b <= lastBar; ++b)
        readBar(r, t.Bars.emplace_back());
}

// ---- Writing -------------------------------------------------------------------------------

// One walk of the document drives both the size count and the writing, so the two never differ.
template <typename Sink>
void walk(const TabFile& f, Sink& out) {
    out.raw(kSignature);
    out.text(f.ExtraInfo);
    out.text(f.Album);
    out.text(f.Artist);
    out.text(f.Author);
    out.text(f.Copyright);
    out.text(f.Lyrics);
    out.flag(f.Shuffle);
    out.number(f.Speed);
    out.text(f.Title);
    out.flag(f.Reverb);
    out.lastIndex(f.Tracks.size());
    for (const Track& t : f.Tracks) {
        out.lastIndex(t.Bars.size());
        out.number(t.MIDIChannel);
        out.number(t.Instrument);
        out.text(t.Name);
        out.number(t.StringsCode);
        out.number(t.VolumeBoost);
        for (int k = 6; k >= 0; --k)
            out.number(t.Tuning[size_t(k)]);
        for (const Bar& b : t.Bars) {
            out.lastIndex(b.Chords.size());
            out.number(b.BeatUnit);
            out.number(b.Beats);
            out.flag(b.OpenRepeat);
            out.number(b.RepeatCount);
            for (const Chord& c : b.Chords) {
                for (const Note& n : c.Notes)
                    out.text(n.Fret);
                for (const Note& n : c.Notes)
                    out.number(n.Volume);
                for (const Note& n : c.Notes)
                    out.text(n.Technique);
                out.number(c.Length);
                out.number(c.Stroke);
                out.text(c.Technique);
                out.text(c.Text);
                out.number(c.LengthMod);
            }
        }
    }
}

int digitCount(uint32_t v) {
    int d = 1;
    while (v >= 10) {
        v /= 10;
        ++d;
    }
    return d;
}

uint32_t magnitude(int32_t v) { return v < 0 ? uint32_t(0) - uint32_t(v) : uint32_t(v); }

bool surrogatePairAt(const QString& s, qsizetype i) {
    return s[i].isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate();
}

// One byte a character; a character beyond 16 bits is one '?'.
qsizetype encodedSize(const QString& s) {
    qsizetype n = s.size();
    for (qsizetype i = 0; i < s.size(); ++i)
        if (surrogatePairAt(s, i)) {
            --n;
            ++i;
        }
    return n;
}

// Counts the bytes and checks that every list can be written as a last index.
struct SizeSink {
    qsizetype size = 0;
    void raw(std::string_view s) { size += qsizetype(s.size()) + 2; }
    void text(const QString& s) { size += encodedSize(s) + 2; }
    void flag(bool v) { size += (v ? 4 : 5) + 2; }
    void number(int32_t v) { size += digitCount(magnitude(v)) + 4; }
    void lastIndex(size_t count) {
        if (count == 0)
            throw vb::RangeError();
        if (count > 32768)
            throw vb::OverflowError();
        number(int32_t(count - 1));
    }
};

struct WriteSink {
    char* p;
    void endLine() {
        *p++ = '\r';
        *p++ = '\n';
    }
    void raw(std::string_view s) {
        std::memcpy(p, s.data(), s.size());
        p += s.size();
        endLine();
    }
    void text(const QString& s) {
        for (qsizetype i = 0; i < s.size(); ++i) {
            const char16_t u = s[i].unicode();
            if (u == u'\r' || u == u'\n') {
                *p++ = ' ';  // a line end inside a text would shift every later line
            } else if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
                *p++ = char(u);
            } else {
                if (surrogatePairAt(s, i))
                    ++i;
                *p++ = vb::toCp1252(QString(QChar(u))).at(0);
            }
        }
        endLine();
    }
    void flag(bool v) {
        if (v)
            raw("True");
        else
            raw("False");
    }
    void number(int32_t v) {
        *p++ = v < 0 ? '-' : ' ';
        uint32_t m = magnitude(v);
        const int d = digitCount(m);
        char* q = p + d;
        do {
            *--q = char('0' + m % 10);
            m /= 10;
        } while (m);
        p += d;
        *p++ = ' ';
        endLine();
    }
    void lastIndex(size_t count) { number(int32_t(count - 1)); }
};

}  // namespace

ReadResult readTabFile(std::string_view bytes) {
    ReadResult result;
    Reader r(bytes);
    try {
        if (r.next() != kSignature) {
            result.status = ReadStatus::BadSignature;
            result.line = 1;
            result.error = QStringLiteral("the first line is not the signature");
            return result;
        }
        result.signatureRead = true;
        TabFile& f = result.file;
        f.ExtraInfo = r.text();
        f.Album = r.text();
        f.Artist = r.text();
        f.Author = r.text();
        f.Copyright = r.text();
        f.Lyrics = r.text();
        f.Shuffle = r.flag();
        f.Speed = r.number16();
        f.Title = r.text();
        f.Reverb = r.flag();
        const int lastTrack = r.lastIndex();
        f.Tracks.reserve(reserveFor(lastTrack, r.remaining(), 13 + 5 + 26));
        for (int t = 0; t <= lastTrack; ++t)
            readTrack(r, f.Tracks.emplace_back());
        result.status = ReadStatus::Ok;
    } catch (const ReadError& e) {
        result.status = ReadStatus::ReadFailure;
        result.line = e.line;
        result.error = QString::fromLatin1(e.what);
        result.file = TabFile{};
    }
    return result;
}

ReadResult readTabFile(const QByteArray& bytes) {
    return readTabFile(std::string_view(bytes.constData(), size_t(bytes.size())));
}

ReadResult readTabFileFromPath(const QString& path) {
    ReadResult failed;
    failed.status = ReadStatus::CannotOpen;
    // Only regular files: a device or pipe named on the command line must not hang the open.
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        failed.error = QStringLiteral("cannot open the file");
        return failed;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        failed.error = file.errorString();
        return failed;
    }
    const qint64 size = file.size();
    if (size == 0)
        return readTabFile(std::string_view());
    if (const uchar* mapped = file.map(0, size))
        return readTabFile(std::string_view(reinterpret_cast<const char*>(mapped), size_t(size)));
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        failed.error = file.errorString();
        return failed;
    }
    return readTabFile(bytes);
}

QByteArray writeTabFile(const TabFile& file) {
    SizeSink size;
    walk(file, size);
    QByteArray out(size.size, Qt::Uninitialized);
    WriteSink sink{out.data()};
    walk(file, sink);
    return out;
}

QString saveTabFileToPath(const QString& path, const TabFile& file) {
    QByteArray bytes;
    try {
        bytes = writeTabFile(file);
    } catch (const std::exception& e) {
        return QStringLiteral("The document cannot be written: %1").arg(QString::fromLatin1(e.what()));
    }
    QSaveFile out(path);
    // A writable file in a folder that takes no new files is still saved, in place.
    out.setDirectWriteFallback(true);
    if (!out.open(QIODevice::WriteOnly))
        return out.errorString();
    if (out.write(bytes) != bytes.size()) {
        const QString error = out.errorString();
        out.cancelWriting();
        return error;
    }
    if (!out.commit())
        return out.errorString();
    return QString();
}

}  // namespace document
