#include "document/Kz4File.h"

#include "document/SongLimits.h"
#include "platform/inputfile/InputFile.h"
#include "platform/savefile/SaveFile.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

namespace document {

namespace {

// ---- Reading -------------------------------------------------------------------------------

struct ReadError {
    int line;
    QString what;
    bool lineTooLong = false;
};

// The block a file is read into. A line longer than a block gets a buffer of its own straight from
// the system, as long as the longest line but taking pages only as they are read into, and given
// back as soon as the line is read: in the heap it would keep its pages, and push the records off
// the huge pages grown for them.
class ReadBuffer {
public:
    ReadBuffer() = default;
    ~ReadBuffer() { releaseLong(); }
    ReadBuffer(const ReadBuffer&) = delete;
    ReadBuffer& operator=(const ReadBuffer&) = delete;

    // Moves the `keep` bytes at `from` (which may lie in this buffer) to its front, with room for
    // a block after them; the front.
    char* moveToFront(const char* from, size_t keep) {
        if (keep + kReadBlockBytes <= kSmallBytes) {
            if (!m_small)
                m_small.reset(new char[kSmallBytes]);
            if (keep && from != m_small.get())
                std::memmove(m_small.get(), from, keep);
            releaseLong();  // only once its bytes are moved out
            m_front = m_small.get();
            m_size = kSmallBytes;
        } else {
            if (!m_long) {
                void* p = mmap(nullptr, kLongBytes, PROT_READ | PROT_WRITE,
                               MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
                if (p == MAP_FAILED)
                    throw std::bad_alloc();
                // A long text is read in a few large pages rather than thousands of small ones.
                madvise(p, kLongBytes, MADV_HUGEPAGE);
                m_long = static_cast<char*>(p);
            }
            if (keep && from != m_long)
                std::memmove(m_long, from, keep);
            m_front = m_long;
            m_size = kLongBytes;
        }
        return m_front;
    }

    // How much to read after `keep` bytes at the front. A long line is read a quarter of itself
    // at a time, so its buffer takes little more than the line.
    size_t room(size_t keep) const {
        const size_t free = m_size - keep;
        return m_front == m_long ? std::min(free, std::max(kReadBlockBytes, keep / 4)) : free;
    }

    // The text of a line. One that fills the long buffer is decoded a piece at a time, and the
    // pieces' bytes go back to the system as they are decoded: the line and its text (twice its
    // size) are never both whole in memory.
    QString decode(std::string_view line) {
        constexpr size_t kPiece = size_t(1) << 20;
        if (!m_long || line.data() != m_long || line.size() < 2 * kPiece)
            return vb::fromCp1252(line);
        QString text(qsizetype(line.size()), Qt::Uninitialized);
        QChar* into = text.data();
        constexpr uintptr_t kHuge = uintptr_t(2) << 20;
        uintptr_t given = uintptr_t(m_long);
        for (size_t at = 0; at < line.size(); at += kPiece) {
            const size_t n = std::min(kPiece, line.size() - at);
            const QString piece = vb::fromCp1252(line.substr(at, n));
            std::memcpy(into + at, piece.constData(), n * sizeof(QChar));
            // Whole huge pages only: part of one would be split and kept until the system wants it.
            const uintptr_t done = (uintptr_t(m_long) + at + n) & ~(kHuge - 1);
            if (done > given) {
                madvise(reinterpret_cast<void*>(given), done - given, MADV_DONTNEED);
                given = done;
            }
        }
        return text;
    }

private:
    void releaseLong() {
        if (m_long)
            munmap(m_long, kLongBytes);
        m_long = nullptr;
    }

    static constexpr size_t kSmallBytes = 2 * kReadBlockBytes;
    static constexpr size_t kLongBytes = kMaxLineBytes + 2 + kReadBlockBytes;
    std::unique_ptr<char[]> m_small;
    char* m_long = nullptr;
    char* m_front = nullptr;
    size_t m_size = 0;
};

// Short texts (frets, techniques) repeat all through a file: one shared text each saves an
// allocation per line.
class ShortTextCache {
public:
    const CompactText& get(std::string_view bytes) {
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
    // A file holds a few dozen short codes; a small table is cleared at once.
    static constexpr int kBits = 10;
    struct Entry {
        uint32_t key = 0;
        bool used = false;
        CompactText text;
    };
    std::unique_ptr<Entry[]> m_entries{new Entry[size_t(1) << kBits]};
};

class Reader {
public:
    // The whole input in memory.
    explicit Reader(std::string_view data) : m_p(data.data()), m_end(data.data() + data.size()) {}
    // The input read from `source` a block at a time, so a file is never held whole beside the
    // song it becomes; `size` is what the source is expected to hold.
    Reader(platform::InputStream& source, qint64 size) : m_source(&source), m_unread(size) {}

    int line() const { return m_line; }
    // What the line being read holds when it is a text ("lyrics", "chord"); null for other lines.
    const char* field() const { return m_field; }
    // Every byte taken from the source, also those after the size it had when it was opened.
    qint64 bytesRead() const { return m_bytesRead; }
    size_t remaining() const { return size_t(m_end - m_p) + size_t(std::max<qint64>(m_unread, 0)); }
    bool readFailed() const { return m_readFailed; }

    // A line ends at CR LF or a lone CR; a lone LF is part of the line.
    std::string_view next() {
        const char* cr = findCr(m_p);
        // A CR that ends the block may be followed by the LF that begins the next one.
        if (cr && cr + 1 < m_end) [[likely]] {
            ++m_line;
            const char* start = m_p;
            if (size_t(cr - start) > kMaxLineBytes) [[unlikely]]
                throw ReadError{m_line, "a line is too long", true};
            m_p = cr + 1 + (cr[1] == '\n');
            return std::string_view(start, size_t(cr - start));
        }
        return nextAcrossBlocks(cr);
    }

    // next() where the line runs to the end of the block. A refill moves the unread bytes, so
    // the CR found so far is kept as an offset from the line's start, not as a pointer.
    std::string_view nextAcrossBlocks(const char* cr) {
        for (;;) {
            const bool lastByteIsCr = cr != nullptr;
            const size_t searched = size_t((cr ? cr : m_end) - m_p);  // bytes known to hold no CR
            if (!refill()) {
                if (m_p >= m_end)
                    throw ReadError{m_line + 1, "the file ends early"};
                return take(lastByteIsCr ? m_p + searched : m_end);
            }
            cr = findCr(m_p + searched);
            if (cr && cr + 1 < m_end)
                return take(cr);
        }
    }

    QString text(const char* field) {
        m_field = field;
        const std::string_view s = next();
        m_field = nullptr;
        if (s.empty())
            return QString();
        if (s.size() <= 3)
            return m_cache.get(s).str();
        return m_buffer.decode(s);
    }

    // A note's or chord's code or text.
    CompactText code(const char* field) {
        m_field = field;
        const std::string_view s = next();
        m_field = nullptr;
        if (s.empty())
            return CompactText();
        if (s.size() <= 3)
            return m_cache.get(s);
        return m_buffer.decode(s);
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

    // The plain " 12 " / "-1 " forms, read without building a QString.
    static bool plainInteger(std::string_view s, int64_t& out) {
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
        if (i >= n || n - i > 15)
            return false;
        int64_t r = 0;
        for (size_t j = i; j < n; ++j) {
            const char c = s[j];
            if (c < '0' || c > '9')
                return false;
            r = r * 10 + (c - '0');
        }
        out = neg ? -r : r;
        return true;
    }

    // Any form the general numeric conversion takes.
    static bool convert(std::string_view s, double& out) {
        int64_t whole = 0;
        if (plainInteger(s, whole)) {
            out = double(whole);
            return true;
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
        // The writer's own form: sign or blank, up to four digits, blank.
        const size_t n = s.size();
        if (n >= 3 && n <= 6 && s[n - 1] == ' ' && (s[0] == ' ' || s[0] == '-')) {
            int r = 0;
            size_t j = 1;
            for (; j < n - 1 && s[j] >= '0' && s[j] <= '9'; ++j)
                r = r * 10 + (s[j] - '0');
            if (j == n - 1)
                return s[0] == '-' ? -r : r;
        }
        int64_t whole = 0;
        if (plainInteger(s, whole))
            return double(whole);
        double v = 0;
        if (!convert(s, v))
            throw ReadError{m_line, "a number line is not a number"};
        return vb::roundHalfEven(v);
    }

    // Most lines are a few bytes: look at those in place before calling memchr.
    const char* findCr(const char* from) const {
        if (from >= m_end)
            return nullptr;  // also before the first block, when both are null
        const char* quick = from + std::min<size_t>(8, size_t(m_end - from));
        for (; from < quick; ++from)
            if (*from == '\r')
                return from;
        if (from >= m_end)
            return nullptr;
        return static_cast<const char*>(std::memchr(from, '\r', size_t(m_end - from)));
    }

    std::string_view take(const char* lineEnd) {
        ++m_line;
        const char* start = m_p;
        if (size_t(lineEnd - start) > kMaxLineBytes)
            throw ReadError{m_line, "a line is too long", true};
        m_p = lineEnd;
        if (m_p < m_end) {
            ++m_p;  // the CR
            if (m_p < m_end && *m_p == '\n')
                ++m_p;
        }
        return std::string_view(start, size_t(lineEnd - start));
    }

    // Moves the unread rest to the front of the block and reads more after it; false at the end.
    bool refill() {
        if (!m_source || m_atEnd)
            return false;
        const size_t keep = size_t(m_end - m_p);
        // No line the program writes is longer: a source without line ends is refused here,
        // not held whole.
        if (keep > kMaxLineBytes + 2)
            throw ReadError{m_line + 1, "a line is too long", true};
        char* front = m_buffer.moveToFront(m_p, keep);
        m_p = front;
        m_end = front + keep;
        const qint64 got = m_source->read(front + keep, qint64(m_buffer.room(keep)));
        if (got < 0) {
            m_readFailed = true;
            throw ReadError{m_line + 1, "the file could not be read"};
        }
        if (got == 0) {
            m_atEnd = true;
            return false;
        }
        m_end += got;
        m_unread -= got;
        m_bytesRead += got;
        return true;
    }

    const char* m_p = nullptr;
    const char* m_end = nullptr;
    int m_line = 0;
    ShortTextCache m_cache;
    platform::InputStream* m_source = nullptr;
    qint64 m_unread = 0;
    bool m_atEnd = false;
    bool m_readFailed = false;
    qint64 m_bytesRead = 0;
    const char* m_field = nullptr;
    ReadBuffer m_buffer;
};

// No more elements than the rest of the data could hold: a hostile last index must not make
// us allocate for records that are not there.
size_t reserveFor(int lastIndex, size_t remainingBytes, size_t minLinesPerElement) {
    return std::min(size_t(lastIndex) + 1, remainingBytes / minLinesPerElement + 1);
}

void readChord(Reader& r, Chord& c) {
    for (Note& n : c.Notes)
        n.Fret = r.code("fret");
    for (Note& n : c.Notes)
        n.Volume = r.number16();
    for (Note& n : c.Notes)
        n.Technique = r.code("note technique");
    c.Length = r.number16();
    c.Stroke = r.number32();
    c.Technique = r.code("chord technique");
    c.Text = r.code("chord");
    c.LengthMod = r.number16();
}

// Values beyond a song's limits make drawing, playback and export grow without bound (a repeat
// count of 32767 plays a bar 32768 times), so a file holding them is refused like other damage.
void refuse(const Reader& r, const QString& why) {
    if (!why.isEmpty())
        throw ReadError{r.line(), why};
}

void readBar(Reader& r, Bar& b) {
    const int lastChord = r.lastIndex();
    b.BeatUnit = r.number16();
    refuse(r, beatUnitFault(b.BeatUnit));
    b.Beats = r.number16();
    refuse(r, beatsFault(b.Beats));
    b.OpenRepeat = r.flag();
    b.RepeatCount = r.number16();
    refuse(r, repeatCountFault(b.RepeatCount));
    b.Chords.reserve(reserveFor(lastChord, r.remaining(), 26));
    for (int c = 0; c <= lastChord; ++c)
        readChord(r, b.Chords.emplace_back());
}

void readTrack(Reader& r, Track& t) {
    const int lastBar = r.lastIndex();
    t.MIDIChannel = r.number16();
    t.Instrument = r.number16();
    t.Name = r.text("name");
    t.StringsCode = r.number32();
    t.VolumeBoost = r.number16();
    for (int k = 6; k >= 0; --k)
        t.Tuning[size_t(k)] = r.number16();
    t.Bars.reserve(reserveFor(lastBar, r.remaining(), 5 + 26));
    for (int b = 0; b <= lastBar; ++b)
        readBar(r, t.Bars.emplace_back());
}

// ---- Writing -------------------------------------------------------------------------------

// The lines of a kz4 file in their order.
template <typename Sink> void walk(const TabFile& f, Sink& out) {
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

// A list's last index as the file holds it; refuses a list that could not be read back.
int32_t storedLastIndex(size_t count) {
    if (count == 0)
        throw vb::RangeError();
    if (count > 32768)
        throw vb::OverflowError();
    return int32_t(count - 1);
}

// The lines go into a block that is handed to `flush` whenever the next line might not fit, so a
// large song is written in one walk without its whole file in memory.
template <typename Flush> class BlockSink {
public:
    explicit BlockSink(Flush flush) : m_flush(std::move(flush)) {}

    void finish() { flushBlock(); }

    void raw(std::string_view s) {
        room(s.size() + 2);
        std::memcpy(m_p, s.data(), s.size());
        m_p += s.size();
        endLine();
    }
    void text(const QString& s) {
        const QChar* d = s.constData();
        const qsizetype n = s.size();
        qsizetype i = 0;
        // Each character is at most one byte; a text longer than a block goes in pieces.
        constexpr qsizetype kPiece = qsizetype(kFileBlockBytes / 2);
        while (n - i > kPiece) {
            room(size_t(kPiece));
            i = encode(d, n, i, i + kPiece);
        }
        room(size_t(n - i) + 2);
        encode(d, n, i, n);
        endLine();
    }
    void flag(bool v) {
        if (v)
            raw("True");
        else
            raw("False");
    }
    void number(int32_t v) {
        room(16);
        char* p = m_p;
        *p++ = v < 0 ? '-' : ' ';
        uint32_t m = magnitude(v);
        if (m < 10) {
            *p++ = char('0' + m);
        } else {
            const int d = digitCount(m);
            char* q = p + d;
            do {
                *--q = char('0' + m % 10);
                m /= 10;
            } while (m);
            p += d;
        }
        *p++ = ' ';
        m_p = p;
        endLine();
    }
    void lastIndex(size_t count) { number(storedLastIndex(count)); }

private:
    void endLine() {
        *m_p++ = '\r';
        *m_p++ = '\n';
    }
    void room(size_t n) {
        if (size_t(m_end - m_p) < n)
            flushBlock();
    }
    void flushBlock() {
        m_flush(m_block.get(), size_t(m_p - m_block.get()));
        m_p = m_block.get();
    }
    // Characters [i, stop) of d as Windows-1252; returns where the next piece starts.
    qsizetype encode(const QChar* d, qsizetype n, qsizetype i, qsizetype stop) {
        char* p = m_p;
        for (; i < stop; ++i) {
            const char16_t u = d[i].unicode();
            if (u == u'\r' || u == u'\n') {
                *p++ = ' ';  // a line end inside a text would shift every later line
            } else if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
                *p++ = char(u);
            } else {
                // A character beyond 16 bits is one '?', not two.
                if (QChar::isHighSurrogate(u) && i + 1 < n && d[i + 1].isLowSurrogate())
                    ++i;
                *p++ = vb::toCp1252(QString(QChar(u))).at(0);
            }
        }
        m_p = p;
        return i;
    }

    Flush m_flush;
    std::unique_ptr<char[]> m_block{new char[kFileBlockBytes]};
    char* m_p = m_block.get();
    char* m_end = m_block.get() + kFileBlockBytes;
};

struct WriteFailed {};

// Characters beyond 16 bits: each is one byte in the file, not two.
size_t surrogatePairs(const QString& s) {
    const char16_t* d = reinterpret_cast<const char16_t*>(s.constData());
    const qsizetype n = s.size();
    size_t pairs = 0;
    // A unit cannot be both halves, so no pair overlaps another and no skip is needed.
    for (qsizetype i = 0; i + 1 < n; ++i)
        pairs += size_t((d[i] & 0xFC00) == 0xD800) & size_t((d[i + 1] & 0xFC00) == 0xDC00);
    return pairs;
}

// The bytes BlockSink would write, line for line, without writing them.
struct SizeCount {
    qint64 bytes = 0;
    void raw(std::string_view s) { bytes += qint64(s.size()) + 2; }
    void text(const QString& s) { bytes += qint64(size_t(s.size()) - surrogatePairs(s)) + 2; }
    void flag(bool v) { bytes += (v ? 4 : 5) + 2; }
    void number(int32_t v) { bytes += 1 + digitCount(magnitude(v)) + 1 + 2; }
    void lastIndex(size_t count) { number(storedLastIndex(count)); }
};

}  // namespace

namespace {

ReadResult readAll(Reader& r) {
    ReadResult result;
    try {
        if (r.next() != kSignature) {
            result.status = ReadStatus::BadSignature;
            result.line = 1;
            result.error = QStringLiteral("the first line is not the signature");
            return result;
        }
        result.signatureRead = true;
        TabFile& f = result.file;
        f.ExtraInfo = r.text("extra information");
        f.Album = r.text("album");
        f.Artist = r.text("artist");
        f.Author = r.text("author");
        f.Copyright = r.text("copyright");
        f.Lyrics = r.text("lyrics");
        f.Shuffle = r.flag();
        f.Speed = r.number16();
        f.Title = r.text("title");
        f.Reverb = r.flag();
        const int lastTrack = r.lastIndex();
        refuse(r, trackCountFault(size_t(lastTrack) + 1));
        f.Tracks.reserve(reserveFor(lastTrack, r.remaining(), 13 + 5 + 26));
        for (int t = 0; t <= lastTrack; ++t)
            readTrack(r, f.Tracks.emplace_back());
        result.status = ReadStatus::Ok;
    } catch (const ReadError& e) {
        result.line = e.line;
        // A text longer than any a file holds is no damage: the user hears which and where.
        const bool tooLong = e.lineTooLong && r.field();
        result.status = tooLong ? ReadStatus::TooLarge : ReadStatus::ReadFailure;
        result.error = tooLong ? overlongTextFault(result.file, r.field()) : e.what;
        result.file = TabFile{};
    }
    return result;
}

}  // namespace

namespace {

// The most a file grows when the song read from it is written again: a line the writer puts back
// longer is a number in a short form ("1e9" for " 1000000000 ") or a flag as a digit ("0" for
// "False"), at most three and a half times its bytes, with CR LF for a lone CR; texts keep their
// length. The slack is for a last line without its line end.
constexpr qint64 kMostGrowth = 4;
constexpr qint64 kGrowthSlack = 64;

// A song that Save would refuse is not taken in: TooLarge, with Save's words. Its file is counted
// only when the input could grow past largestFile, so the usual open pays nothing for it.
void holdToSaveRule(ReadResult& read, qint64 inputBytes, qint64 largestFile) {
    if (!read.ok() || inputBytes <= (largestFile - kGrowthSlack) / kMostGrowth)
        return;
    if (std::optional<QString> why = whySaveRefuses(read.file, largestFile)) {
        read.status = ReadStatus::TooLarge;
        read.error = std::move(*why);
        read.file = TabFile{};
    }
}

}  // namespace

ReadResult readTabFile(std::string_view bytes) { return readTabFile(bytes, kMaxTabFileBytes); }

ReadResult readTabFile(std::string_view bytes, qint64 largestFile) {
    Reader r(bytes);
    ReadResult read = readAll(r);
    holdToSaveRule(read, qint64(bytes.size()), largestFile);
    return read;
}

ReadResult readTabFile(const QByteArray& bytes) {
    return readTabFile(std::string_view(bytes.constData(), size_t(bytes.size())));
}

namespace {

// A song is many small records, and faulting their heap in a 4 KiB page at a time is most of an
// open's time (in a virtual machine above all, where every fresh page also costs the host). For
// the read the heap grows at once by about what the records will take (about the file's size),
// that stretch is asked for huge pages where the system has them, and a block held for the read
// keeps the records from the small pages below the first huge page. Pages are still only taken as
// the records reach them: a file of junk is refused without its size in memory. No malloc setting
// is changed: the heap is grown by blocks that glibc's own sliding mmap threshold lets it place
// there, so the rest of the process keeps the allocator as it found it. Below 64 kB the few small
// pages cost less than one huge page.
class HeapForRecords {
public:
    explicit HeapForRecords(qint64 fileBytes) {
        if (fileBytes < (64 << 10))
            return;
        // The records take about the file's size, more for bars of a few chords (what outgrows
        // the stretch gets small pages), and at least two huge pages, so that one lies whole
        // inside the stretch however it falls.
        const qint64 wanted = fileBytes + fileBytes / 2 + (qint64(2) << 20);
        const size_t pad = size_t(std::clamp<qint64>(wanted, qint64(4) << 20, qint64(1) << 30));
        // glibc slides its mmap threshold up past a freed mapped block's size, to 32 MiB at most:
        // blocks below that then come from the heap, which grows by each in one step. The stretch
        // is cut into blocks of one size, so that it is as large as asked whatever the size, and
        // all of it is advised: one byte more must not grow a whole block more, or leave the
        // records on small pages.
        constexpr size_t kMostBlock = size_t(31) << 20;
        const size_t blocks = (pad + kMostBlock - 1) / kMostBlock;
        const size_t page = size_t(sysconf(_SC_PAGESIZE));
        const size_t block = ((pad + blocks - 1) / blocks + page - 1) & ~(page - 1);
        const uintptr_t before = uintptr_t(sbrk(0));
        takeAndGive(block + (64 << 10));
        if (blocks == 1) {
            // Freed, the block joins the heap's free top (kept, as the trim threshold rose with
            // it) for the records.
            takeAndGive(block);
        } else {
            // Freed together under a small block held for the read, the blocks make one free
            // stretch the records are cut from, from its bottom up; the heap's top alone would be
            // trimmed back.
            void* held[40] = {};
            size_t n = 0;
            for (; n < blocks && n < std::size(held); ++n) {
                void* b = malloc(block);
                if (!b)
                    break;
                held[n] = b;
                if (uintptr_t(b) > uintptr_t(sbrk(0))) {
                    ++n;
                    break;  // mapped after all: the heap grows no further this way
                }
            }
            // Above the cached sizes, so it comes from the top, above the blocks.
            m_cap = malloc(2048);
            for (size_t i = 0; i < n; ++i)
                free(held[i]);
        }
        const uintptr_t brk = uintptr_t(sbrk(0));
        if (brk <= before || brk - before < block / 2)
            return;
        const uintptr_t huge = uintptr_t(2) << 20;
        const uintptr_t from = (before + huge - 1) & ~(huge - 1);
        if (from >= brk)
            return;
        madvise(reinterpret_cast<void*>(from), brk - from, MADV_HUGEPAGE);
        // Growing the heap wrote block headers into the stretch before the advice, and no huge
        // page is made where a small one was: every whole huge page of the free stretch is given
        // back, which frees the page tables too. The free chunk's own header lies below before +
        // 64; nothing else in it is ever read.
        const uintptr_t freeEnd =
            m_cap && uintptr_t(m_cap) > before ? uintptr_t(m_cap) - 2 * sizeof(size_t) : brk;
        const uintptr_t clearFrom = (std::max(from, before + 64) + huge - 1) & ~(huge - 1);
        const uintptr_t clearTo = freeEnd & ~(huge - 1);
        if (clearTo > clearFrom)
            madvise(reinterpret_cast<void*>(clearFrom), clearTo - clearFrom, MADV_DONTNEED);
        // The heap's free top begins below `before`; a block from there to the first huge page
        // is never touched, so it costs no memory. Kept only where it landed at the top.
        void* probe = malloc(64);
        const uintptr_t top = uintptr_t(probe);
        free(probe);
        constexpr uintptr_t kHeader = 128;
        if (top < from && from - top > kHeader && from - top < 2 * huge) {
            m_filler = malloc(from - top - kHeader);
            if (uintptr_t(m_filler) > top + 4096 || uintptr_t(m_filler) < top) {
                free(m_filler);
                m_filler = nullptr;
            }
        }
    }
    ~HeapForRecords() {
        free(m_filler);
        free(m_cap);
    }
    HeapForRecords(const HeapForRecords&) = delete;
    HeapForRecords& operator=(const HeapForRecords&) = delete;

private:
    // The compiler may drop a malloc whose block is only freed; this one is there for its effect.
    static void takeAndGive(size_t bytes) {
        void* block = malloc(bytes);
        asm volatile("" : : "r"(block) : "memory");
        free(block);
    }

    void* m_filler = nullptr;
    void* m_cap = nullptr;
};

}  // namespace

ReadResult readTabFileFromPath(const QString& path) { return readTabFileFromPath(platform::inputPathBytes(path)); }

ReadResult readTabFileFromPath(const QByteArray& path) {
    ReadResult failed;
    failed.status = ReadStatus::CannotOpen;
    // Only regular files: a device or pipe named on the command line must not hang the open.
    platform::InputStream file;
    const platform::InputStatus opened = file.open(path, kMaxTabFileBytes, failed.error);
    if (opened != platform::InputStatus::Ok) {
        if (opened == platform::InputStatus::TooLarge)
            failed.status = ReadStatus::TooLarge;
        else if (opened == platform::InputStatus::NotRegular)
            failed.status = ReadStatus::NotAFile;
        return failed;
    }
    return readTabFile(file, kMaxTabFileBytes);
}

ReadResult readTabFile(platform::InputStream& file, qint64 largestFile) {
    ReadResult read;
    {
        const HeapForRecords heap(file.size());
        Reader r(file, file.size());
        read = readAll(r);
        if (r.readFailed()) {
            ReadResult failed;
            failed.status = ReadStatus::CannotOpen;
            failed.error = file.errorString();
            return failed;
        }
        // The file may have grown while it was read: what was read is what counts, not its size
        // when it was opened.
        if (r.bytesRead() > largestFile) {
            read = ReadResult{};
            read.status = ReadStatus::TooLarge;
            read.error = platform::inputStatusText(platform::InputStatus::TooLarge);
            return read;
        }
        holdToSaveRule(read, std::max(file.size(), r.bytesRead()), largestFile);
    }
    return read;
}

QByteArray writeTabFile(const TabFile& file) {
    // About what a chord of a few notes takes, so a large song is not copied as the array grows.
    size_t chords = 0;
    for (const Track& t : file.Tracks)
        for (const Bar& b : t.Bars)
            chords += b.Chords.size();
    QByteArray out;
    out.reserve(qsizetype(std::min<size_t>(chords * 96 + 4096, size_t(1) << 30)));
    BlockSink sink([&](const char* p, size_t n) { out.append(p, qsizetype(n)); });
    walk(file, sink);
    sink.finish();
    return out;
}

qint64 tabFileSize(const TabFile& file) {
    SizeCount count;
    walk(file, count);
    return count.bytes;
}

QStringList charactersLostInTabFile(const TabFile& file) {
    // Only the texts that leave plain ASCII are looked at: a large song is mostly frets.
    struct Collector {
        QString texts;
        void raw(std::string_view) {}
        void flag(bool) {}
        void number(int64_t) {}
        void lastIndex(size_t) {}
        void text(const QString& s) {
            for (QChar c : s)
                if (c.unicode() >= 0x80) {
                    texts += s;
                    texts += u' ';
                    return;
                }
        }
    } collector;
    walk(file, collector);
    return vb::charactersOutsideCp1252(collector.texts);
}

std::optional<QString> whySaveRefuses(const TabFile& file, qint64 largestFile) {
    // Nothing is written that the reader would refuse.
    if (std::optional<QString> why = whatFileCannotHold(file))
        return why;
    // Nor a file larger than the reader opens: counted, so the old file is never touched.
    try {
        if (const qint64 size = tabFileSize(file); size > largestFile)
            return QStringLiteral("The song is too large: its file would be %1, and Plectrona opens no file "
                                  "larger than %2.")
                .arg(platform::byteCountText(size), platform::byteCountText(largestFile));
    } catch (const std::exception& e) {
        return QStringLiteral("The document cannot be written: %1").arg(QString::fromLatin1(e.what()));
    }
    return std::nullopt;
}

QString saveTabFileToPath(const QString& path, const TabFile& file) {
    if (const std::optional<QString> why = whySaveRefuses(file))
        return *why;
    platform::WholeFileWriter out(path);
    if (!out.open())
        return out.errorString();
    // Until commit the old file stays as it was, whatever fails on the way.
    try {
        BlockSink sink([&](const char* p, size_t n) {
            if (!out.write(p, qint64(n)))
                throw WriteFailed{};
        });
        walk(file, sink);
        sink.finish();
    } catch (const WriteFailed&) {
        out.cancel();
        return out.errorString();
    } catch (const std::exception& e) {
        out.cancel();
        return QStringLiteral("The document cannot be written: %1").arg(QString::fromLatin1(e.what()));
    }
    if (!out.commit())
        return out.errorString();
    return QString();
}

}  // namespace document
