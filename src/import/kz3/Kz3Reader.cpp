#include "import/kz3/Kz3Reader.h"

#include "document/FileManipulation.h"
#include "document/Kz4File.h"
#include "platform/inputfile/InputFile.h"
#include "platform/vb/Vb.h"

#include <QFile>

#include <algorithm>
#include <cstring>
#include <cmath>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <utility>

namespace kz3 {

namespace fm = FileManipulation;

namespace {

// The file ends before the read does.
struct TruncatedFile : std::runtime_error {
    explicit TruncatedFile(int line) : std::runtime_error("The file ends early"), line(line) {}
    int line; // the first line missing
};
// A value the file cannot mean.
struct BadValue : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Open pitch of strings 1..6 for a stored value of 0.
constexpr int kTuningBase[6] = {51, 46, 42, 37, 32, 27};

int16_t floor16(double v) {
    const double f = std::floor(v);
    if (!(f >= -32768.0 && f <= 32767.0))
        throw vb::OverflowError();
    return static_cast<int16_t>(f);
}

bool toBoolean(const QString &text) {
    const QString t = text.trimmed();
    if (t.compare(u"True", Qt::CaseInsensitive) == 0)
        return true;
    if (t.compare(u"False", Qt::CaseInsensitive) == 0)
        return false;
    return vb::toDouble(text) != 0.0;
}

class Lines {
public:
    explicit Lines(std::string_view bytes) : m_reader(bytes) {}

    std::string_view raw() {
        std::string_view v;
        if (!m_reader.next(v))
            throw TruncatedFile(m_reader.lineNumber() + 1);
        return v;
    }
    QString text() {
        const std::string_view v = raw();
        return v.empty() ? QString() : vb::fromCp1252(v);
    }
    double number() { return vb::toDouble(text()); }
    void skip(int64_t n) {
        for (int64_t i = 0; i < n; ++i)
            raw();
    }
    // Fails as a read would when fewer than n lines follow, without reading them.
    void require(int64_t n) const {
        vb::LineReader probe = m_reader;
        std::string_view v;
        for (int64_t i = 0; i < n; ++i)
            if (!probe.next(v))
                throw TruncatedFile(probe.lineNumber() + 1);
    }
    int lineNumber() const { return m_reader.lineNumber(); }

private:
    vb::LineReader m_reader;
};

// The read builds the song in Document through the document's own operations while the song
// the user has open waits aside; it comes back whatever happens.
class DocumentAside {
public:
    DocumentAside() : m_saved(std::move(Document)) { Document = TabFile{}; }
    ~DocumentAside() { Document = std::move(m_saved); }
    DocumentAside(const DocumentAside &) = delete;
    DocumentAside &operator=(const DocumentAside &) = delete;
    TabFile take() { return std::exchange(Document, TabFile{}); }

private:
    TabFile m_saved;
};

class Reader {
public:
    Reader(std::string_view bytes, const GhostChordOptions &options) : m_lines(bytes), m_options(options) {}

    int lineNumber() const { return m_lines.lineNumber(); }
    const QStringList &changes() const { return m_changes; }

    // Fills Document, which must be set aside by the caller.
    void read() {
        fm::ResetDocument();
        readSongHeader(Document);
        readTrackHeaders(Document);
        readTunings(Document);
        buildSkeleton();
        walkGrid();
    }

private:
    void readSongHeader(TabFile &song) {
        song.Title = m_lines.text();
        song.Author = m_lines.text();
        song.Reverb = toBoolean(m_lines.text());
        // Playback divides by the speed and MIDI holds no pitch above 127: keep both in range, as the
        // MIDI import does.
        song.Speed = int16_t(std::clamp<int>(vb::CInt(m_lines.number() / 28.0), 1, 999));
        song.ExtraInfo = m_lines.text();
        m_lines.skip(1);
        m_lastTrack = floor16(m_lines.number() - 1.0);
        if (m_lastTrack < 0)
            throw BadValue("Track count below 1");
        m_lines.skip(2);
        m_lastBar = vb::CInt(m_lines.number() - 1.0);
        if (m_lastBar < 0)
            throw BadValue("Bar count below 1");
        m_kept = std::min<int>(m_lastTrack + 1, kMaxTracks);
        if (m_kept <= m_lastTrack)
            m_changes << QStringLiteral("The file has %1 tracks and a song takes %2: tracks %3 to %1 were "
                                        "left out.")
                             .arg(m_lastTrack + 1)
                             .arg(kMaxTracks)
                             .arg(kMaxTracks + 1);
        fm::ResizeTracks(m_kept - 1);
        m_fretted.assign(size_t(m_kept), false);
    }

    void readTrackHeaders(TabFile &song) {
        for (int i = 0; i < m_kept; ++i) {
            Track &t = song.Tracks[size_t(i)];
            t.Name = m_lines.text();
            m_lines.skip(1);
            m_fretted[size_t(i)] = toBoolean(m_lines.text());
            t.Instrument = vb::CInt(m_lines.number());
            // Channel 9 stays free for percussion.
            t.MIDIChannel = int16_t(i <= 8 ? i : i + 1);
        }
    }

    void readTunings(TabFile &song) {
        for (int i = 0; i <= m_lastTrack; ++i) {
            if (i >= m_kept) {
                m_lines.skip(6);
                continue;
            }
            Track &t = song.Tracks[size_t(i)];
            for (int k = 1; k <= 6; ++k)
                t.Tuning[size_t(7 - k)] =
                    int16_t(std::clamp<int>(vb::CInt(m_lines.number() + kTuningBase[k - 1]), 0, 127));
        }
    }

    // Cells needed before the walk can reach its end, without repeat markers.
    int64_t gridLines() const {
        const int64_t columns = int64_t(kSlotsPerBar) * (m_lastBar - 1) + (kSlotsPerBar - 1);
        return columns * 6 * (int64_t(m_lastTrack) + 1);
    }

    void buildSkeleton() {
        // With one bar the walk has no end position inside the song.
        if (m_lastBar < 1)
            throw BadValue("A single bar has no end position");
        // Refuse before allocating: a header may promise far more than the file holds.
        m_lines.require(gridLines());
        for (int i = 0; i < m_kept; ++i) {
            fm::ResizeBars(i, m_lastBar);
            for (int j = 0; j <= fm::LastBarIndex(i); ++j) {
                fm::ResizeChords(i, j, kSlotsPerBar - 1);
                fm::SetTimeSignature(i, j, 4, 4);
                for (int k = 0; k < kSlotsPerBar; ++k)
                    fm::SetChordLength(i, j, k, 1);
            }
        }
    }

    void walkGrid() {
        int b = 0;
        int s = 0;
        while (!(b == m_lastBar - 1 && s == kSlotsPerBar - 1)) {
            if (b > m_lastBar)
                throw vb::RangeError();
            for (int m = 0; m <= m_lastTrack; ++m) {
                if (m >= m_kept) {
                    m_lines.skip(6);
                    continue;
                }
                if (m_fretted[size_t(m)]) {
                    readFrettedCells(fm::chordAt(m, b, s));
                    fillGhostChord(m, b, s);
                } else {
                    readDrumCells(fm::chordAt(m, b, s));
                }
                if (ChordHasRepeatMarker(m, b, s)) {
                    // The marker's slot leaves the song; later columns land one slot earlier.
                    fm::ClearChord(m, b, s);
                    s = std::max(s - 1, 0);
                    fm::chordAt(m, b, s).Text = QString::fromUtf16(kRepeatRemovedText);
                }
            }
            if (++s == kSlotsPerBar) {
                ++b;
                s = 0;
            }
        }
    }

    void readFrettedCells(Chord &c) {
        for (int k = 1; k <= 6; ++k)
            c.note(k).Fret = fretText();
    }

    // A song repeats a few dozen short fret texts a million times: each note shares one copy.
    CompactText fretText() {
        const std::string_view raw = m_lines.raw();
        if (raw.empty())
            return {};
        if (raw.size() > 3)
            return vb::fromCp1252(raw);
        uint32_t key = uint32_t(raw.size());
        for (const char c : raw)
            key = key << 8 | uint8_t(c);
        auto [it, added] = m_frets.try_emplace(key);
        if (added)
            it->second = vb::fromCp1252(raw);
        return it->second;
    }

    void readDrumCells(Chord &c) {
        for (int k = 1; k <= 6; ++k) {
            // A cell that is no percussion key leaves the string as it was.
            if (auto fret = DrumCellFret(m_lines.text()))
                c.note(k).Fret = *fret;
        }
    }

    // A rest slot of a fretted track repeats the chord before it at the chosen volume.
    void fillGhostChord(int m, int b, int s) {
        if (!m_options.GhostChords || !fm::IsRestChord(m, b, s))
            return;
        Chord &c = fm::chordAt(m, b, s);
        for (int k = 1; k <= 6; ++k) {
            // Slot 0 has nothing before it in its bar; the bar before is never used.
            if (s > 0)
                c.note(k).Fret = fm::chordAt(m, b, s - 1).note(k).Fret;
            c.note(k).Volume = m_options.GhostVolume;
        }
    }

    Lines m_lines;
    GhostChordOptions m_options;
    int m_lastTrack = 0;
    int m_lastBar = 0;
    int m_kept = 0;
    std::vector<bool> m_fretted;
    std::unordered_map<uint32_t, CompactText> m_frets;
    QStringList m_changes;
};

} // namespace

ReadResult ReadKz3(std::string_view bytes, const GhostChordOptions &options) {
    Reader reader(bytes, options);
    ReadResult result;
    DocumentAside aside;
    try {
        reader.read();
        // Whatever the file says, the song must save and open again as it is: what Save would
        // refuse is refused here, in its words, and the open song stays.
        if (const std::optional<QString> why = document::whySaveRefuses(Document)) {
            result.reason = *why;
            result.refusal = *why;
            return result;
        }
        result.song = aside.take();
        result.changes = reader.changes();
    } catch (const TruncatedFile &e) {
        result.reason = QString::fromUtf8(e.what());
        result.line = e.line;
    } catch (const std::exception &e) {
        result.reason = QString::fromUtf8(e.what());
        result.line = reader.lineNumber();
    }
    return result;
}

namespace {

// Lines end at CR, as in every file the program writes; the LF of a CR LF belongs to no line.
// Fed block by block, so a file with a line longer than any song holds is refused once that
// line has been read, not after the whole file.
class LineLengthCheck {
public:
    explicit LineLengthCheck(size_t maxLine) : m_max(maxLine) {}
    // False once some line is longer than maxLine.
    bool add(const char *data, size_t size) {
        size_t i = 0;
        while (i < size) {
            if (m_afterCr) {
                m_afterCr = false;
                if (data[i] == '\n') {
                    ++i;
                    continue;
                }
            }
            const void *cr = std::memchr(data + i, '\r', size - i);
            const size_t end = cr ? size_t(static_cast<const char *>(cr) - data) : size;
            m_line += end - i;
            if (m_line > m_max)
                return false;
            if (!cr)
                break;
            m_line = 0;
            m_afterCr = true;
            i = end + 1;
        }
        return true;
    }

private:
    size_t m_max;
    size_t m_line = 0;
    bool m_afterCr = false;
};

} // namespace

ReadResult ReadKz3File(const QString &path, const GhostChordOptions &options) {
    ReadResult result;
    auto refuse = [&](const QString &why) {
        result.reason = why;
        result.refusal = why;
        return result;
    };
    QFile file;
    QString error;
    const platform::InputStatus opened =
        platform::openInputFile(file, path, document::kMaxTabFileBytes, error);
    if (opened != platform::InputStatus::Ok)
        return refuse(error.isEmpty() ? platform::inputStatusText(opened) : error);
    // Read a block at a time: what a kz3 line holds becomes a kz4 line, no longer than a kz4 file
    // may have it, and a file that breaks that rule (a file of zeros) is refused as early as the kz4
    // reader refuses it, not after the whole file has been read.
    LineLengthCheck lines(document::kMaxLineBytes);
    QByteArray bytes;
    for (;;) {
        if (bytes.capacity() - bytes.size() < qsizetype(document::kFileBlockBytes))
            bytes.reserve(std::max(bytes.capacity() * 2, bytes.size() + qsizetype(document::kFileBlockBytes)));
        const qsizetype at = bytes.size();
        bytes.resize(at + qsizetype(document::kFileBlockBytes));
        const qint64 got = file.read(bytes.data() + at, qint64(document::kFileBlockBytes));
        if (got < 0)
            return refuse(file.errorString());
        bytes.resize(at + qsizetype(got));
        if (got == 0)
            break;
        if (!lines.add(bytes.constData() + at, size_t(got)))
            return refuse(QStringLiteral("A line is longer than any song holds."));
        // A file that grows while it is read is held to the limit its size was checked against.
        if (bytes.size() > document::kMaxTabFileBytes)
            return refuse(platform::inputStatusText(platform::InputStatus::TooLarge));
    }
    return ReadKz3(std::string_view(bytes.constData(), size_t(bytes.size())), options);
}

bool ChordHasRepeatMarker(int track, int bar, int chord) {
    const Chord &c = fm::chordAt(track, bar, chord);
    for (int k = 1; k <= 6; ++k)
        if (c.note(k).Fret == u">")
            return true;
    return false;
}

std::optional<QString> DrumCellFret(const QString &cell) {
    if (!vb::IsNumeric(cell))
        return std::nullopt;
    const double key = vb::toDouble(cell);
    if (key != std::floor(key) || key < 35.0 || key > 80.0)
        return std::nullopt;
    return QStringLiteral("D") + QString::number(int(key) - 34);
}

namespace {

bool isPercussionFret(const QString &fret) {
    if (fret.size() < 2 || fret[0] != u'D')
        return false;
    for (qsizetype i = 1; i < fret.size(); ++i)
        if (!fret[i].isDigit())
            return false;
    return true;
}

// A rest the import assumed: nothing on any string that sounds.
bool isAssumedRest(int track, int bar, int chord) {
    if (!fm::IsRestChord(track, bar, chord))
        return false;
    const Chord &c = fm::chordAt(track, bar, chord);
    return std::none_of(c.Notes.begin(), c.Notes.end(), [](const Note &n) {
        return n.Fret.compare(u"X", Qt::CaseInsensitive) == 0 || isPercussionFret(n.Fret);
    });
}

} // namespace

void RemoveAssumedRests() {
    for (int t = 0; t < int(Document.Tracks.size()); ++t)
        for (int b = 0; b < int(Document.Tracks[size_t(t)].Bars.size()); ++b) {
            int c = 0;
            while (c <= fm::LastChordIndex(t, b).value_or(0)) {
                // RemoveChord refuses a bar's only chord, so a bar keeps its last one.
                if (isAssumedRest(t, b, c) && vb::guarded([&] { fm::RemoveChord(t, b, c); }))
                    continue;
                ++c;
            }
        }
}

void ApplyImportChoices(bool keepReverb, bool removeRests) {
    if (!keepReverb)
        Document.Reverb = false;
    if (removeRests)
        RemoveAssumedRests();
}

} // namespace kz3
