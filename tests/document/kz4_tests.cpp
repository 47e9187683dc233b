/*
 * Tests for the kz4 song file format: writing a TabFile to bytes, reading bytes or a file on disk
 * back into a TabFile, and saving to a path. Most cases start from the new-document file, either
 * the fixture on disk or the global Document after ResetDocument, and either replace one of its
 * lines or change a field before writing. A test then checks the ReadResult's status, its failing
 * line, its error text and its content against an expected document. Reads from disk are compared
 * with reads of the same bytes from memory, so the block-by-block file reader must agree with the
 * in-memory reader at every block edge and file ending. Size limits are checked from both sides:
 * the reader refuses what Save would refuse, with the same words.
 */
#include "document/FileManipulation.h"
#include "document/Kz4File.h"
#include "platform/inputfile/InputFile.h"

#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <thread>

#include <unistd.h>

using namespace FileManipulation;
using document::ReadStatus;

namespace {

QByteArray fixture(const char* name) {
    // Failed opens are recorded as test failures naming the file; readAll then gives empty bytes,
    // so the caller goes on with an empty file.
    QFile f(QStringLiteral(TEST_DATA_DIR "/kz4_data/") + QLatin1String(name));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    return f.readAll();
}

TabFile newDocument() {
    // ResetDocument resets the global Document. Returning it by value hands back a copy, so later
    // edits to the copy leave the global alone.
    ResetDocument();
    return Document;
}

// The new-document file as a list of lines, to be edited by the table below.
std::vector<std::string> newFileLines() {
    // Lines come back without their CRLF, so index i holds file line i + 1. The split depends on
    // every line of the fixture, the last one too, ending in CRLF.
    std::vector<std::string> lines;
    const QByteArray bytes = fixture("new-ref.kz4");
    std::string s(bytes.constData(), size_t(bytes.size()));
    size_t pos = 0;
    while (pos < s.size()) {
        const size_t e = s.find("\r\n", pos);
        lines.push_back(s.substr(pos, e - pos));
        pos = e + 2;
    }
    return lines;
}

std::string join(const std::vector<std::string>& lines, const char* end = "\r\n") {
    // The ending goes after every line, the last one too, so join(newFileLines()) rebuilds the
    // fixture byte for byte.
    std::string out;
    for (const auto& l : lines)
        out += l + end;
    return out;
}

// A song of one bar of `chords` cleared chords.
TabFile chordsSong(int chords) {
    // The resize acts on the global Document, and the function returns a copy of it;
    // chordsSong(300) passes 299.
    newDocument();
    ResizeChords(0, 0, int16_t(chords - 1));
    return Document;
}

// A kz4 file in the reader's short forms: numbers without their blanks, flags as digits, lone CR
// line ends. Written again, its song takes over twice the bytes.
QByteArray inShortForms(const QByteArray& written) {
    // The input is split on LF. A CR left at a line's end is chopped. A piece with no CR and no
    // bytes can only be the empty piece after the final LF, so it is dropped. Each kept line is
    // then re-ended with a lone CR.
    QByteArray shortForm;
    for (QByteArray line : written.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        else if (line.isEmpty())
            continue;  // after the last line end
        // These are the bytes between a blank or minus sign at the front and the blank at the end.
        // For example, " 300 " gives "300" and "-1 " gives "-1". They are used only when the
        // length and digit checks below pass.
        const QByteArray digits = line.mid(1, line.size() - 2);
        if (line == "True" || line == "False")
            line = line == "True" ? "1" : "0";
        else if (line.size() >= 3 && (line[0] == ' ' || line[0] == '-') && line.endsWith(' ') &&
                 std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
            line = (line[0] == '-' ? "-" : "") + digits;
        shortForm += line + '\r';
    }
    return shortForm;
}

}  // namespace

// The written new document must match the fixture exactly and hold 56 CRLF line ends. It must also
// read back with the same content.
TEST(Kz4File, NewDocumentWritesThe56LineFileAndReadsBack) {
    const TabFile doc = newDocument();
    const QByteArray bytes = document::writeTabFile(doc);
    EXPECT_EQ(bytes, fixture("new-ref.kz4"));
    EXPECT_EQ(bytes.count("\r\n"), 56);

    const auto r = document::readTabFile(bytes);
    ASSERT_TRUE(r.ok()) << r.error.toStdString() << " line " << r.line;
    EXPECT_TRUE(r.file.sameContent(doc));
}

// One line of the new-document file replaced (1-based line number), and what reading gives.
struct LineCase {
    // The name is used as the gtest case name by the generator at the end of
    // INSTANTIATE_TEST_SUITE_P.
    const char* name;
    // 1-based line of the new-document file to replace.
    int line;
    const char* content;
    ReadStatus status;
    // The line the reader reports. It is 0 for the Ok cases and 57 when the file runs out of
    // lines, one past the fixture's last line.
    int failLine;
    // Run only when the read succeeds; a null check skips it.
    std::function<bool(const TabFile&)> check;
};

class Kz4LineEdits : public testing::TestWithParam<LineCase> {};

TEST_P(Kz4LineEdits, Reads) {
    const LineCase& c = GetParam();
    auto lines = newFileLines();
    // Lines are 1-based in the table, so c.line - 1 is the vector index.
    lines[size_t(c.line - 1)] = c.content;
    const auto r = document::readTabFile(QByteArray::fromStdString(join(lines)));
    EXPECT_EQ(r.status, c.status) << r.error.toStdString();
    EXPECT_EQ(r.line, c.failLine);
    if (c.check && r.ok()) {
        EXPECT_TRUE(c.check(r.file));
    }
    if (!r.ok()) {
        // A failed read must not return the tracks it had read before the failure.
        EXPECT_TRUE(r.file.Tracks.empty());  // no half-read document
    }
}

// Short aliases keep each table row on one line.
const auto ok = ReadStatus::Ok;
const auto fail = ReadStatus::ReadFailure;

INSTANTIATE_TEST_SUITE_P(
    Cases, Kz4LineEdits,
    testing::Values(
        LineCase{"SpeedWithoutBlanks", 9, "12", ok, 0, [](const TabFile& f) { return f.Speed == 12; }},
        LineCase{"SpeedWithBlanks", 9, " 12 ", ok, 0, [](const TabFile& f) { return f.Speed == 12; }},
        LineCase{"SpeedHalfToEven", 9, "2.5", ok, 0, [](const TabFile& f) { return f.Speed == 2; }},
        LineCase{"SpeedNegative", 9, "-7 ", ok, 0, [](const TabFile& f) { return f.Speed == -7; }},
        LineCase{"SpeedDigitsThenLetter", 9, "12a", fail, 9, nullptr},
        LineCase{"SpeedEmpty", 9, "", fail, 9, nullptr},
        LineCase{"SpeedBeyond16Bits", 9, "32768", fail, 9, nullptr},
        LineCase{"SpeedAtTop", 9, "32767", ok, 0, [](const TabFile& f) { return f.Speed == 32767; }},
        LineCase{"StrokeIs32Bit", 53, "70000", ok, 0,
                 [](const TabFile& f) { return f.Tracks[0].Bars[0].Chords[0].Stroke == 70000; }},
        LineCase{"StrokeBeyond32Bits", 53, "2147483648", fail, 53, nullptr},
        LineCase{"FlagLowerCase", 8, "true", ok, 0, [](const TabFile& f) { return f.Shuffle; }},
        LineCase{"FlagMixedCase", 11, "tRuE", ok, 0, [](const TabFile& f) { return f.Reverb; }},
        LineCase{"FlagMinusOne", 29, " -1 ", ok, 0,
                 [](const TabFile& f) { return f.Tracks[0].Bars[0].OpenRepeat; }},
        LineCase{"FlagZero", 8, "0", ok, 0, [](const TabFile& f) { return !f.Shuffle; }},
        LineCase{"FlagYes", 8, "yes", fail, 8, nullptr}, LineCase{"FlagEmpty", 11, "", fail, 11, nullptr},
        LineCase{"TitleKeepsBlanks", 10, " Hey ", ok, 0,
                 [](const TabFile& f) { return f.Title == QStringLiteral(" Hey "); }},
        LineCase{"TitleWithLoneLineFeed", 10, "a\nb", ok, 0,
                 [](const TabFile& f) { return f.Title == QStringLiteral("a\nb"); }},
        LineCase{"Cp1252Text", 16, "\x80 \xe9", ok, 0,
                 [](const TabFile& f) { return f.Tracks[0].Name == QString::fromUtf8("\u20ac \u00e9"); }},
        LineCase{"InstrumentOutOfFieldRange", 15, " 200 ", ok, 0,
                 [](const TabFile& f) { return f.Tracks[0].Instrument == 200; }},
        LineCase{"TuningOrder", 19, " 66 ", ok, 0,
                 [](const TabFile& f) { return f.Tracks[0].Tuning[6] == 66 && f.Tracks[0].Tuning[0] == 35; }},
        LineCase{"TimeSignatureUnitFirst", 27, " 8 ", ok, 0,
                 [](const TabFile& f) {
                     return f.Tracks[0].Bars[0].BeatUnit == 8 && f.Tracks[0].Bars[0].Beats == 4;
                 }},
        LineCase{"RepeatCountAtTop", 30, " 15 ", ok, 0,
                 [](const TabFile& f) { return f.Tracks[0].Bars[0].RepeatCount == 15; }},
        LineCase{"RepeatCountAboveRange", 30, " 16 ", fail, 30, nullptr},
        LineCase{"RepeatCountAt16BitTop", 30, " 32767 ", fail, 30, nullptr},
        LineCase{"RepeatCountNegative", 30, "-1 ", fail, 30, nullptr},
        LineCase{"BeatUnitZero", 27, " 0 ", fail, 27, nullptr},
        LineCase{"BeatUnitNotAPowerOfTwo", 27, " 3 ", fail, 27, nullptr},
        LineCase{"BeatUnitNegative", 27, "-4 ", fail, 27, nullptr},
        LineCase{"BeatUnit32", 27, " 32 ", ok, 0,
                 [](const TabFile& f) { return f.Tracks[0].Bars[0].BeatUnit == 32; }},
        LineCase{"BeatsZero", 28, " 0 ", fail, 28, nullptr},
        LineCase{"BeatsNegative", 28, "-32768 ", fail, 28, nullptr},
        LineCase{"BeatsAboveRange", 28, " 33 ", fail, 28, nullptr},
        LineCase{"BeatsAtTop", 28, " 32 ", ok, 0,
                 [](const TabFile& f) { return f.Tracks[0].Bars[0].Beats == 32; }},
        LineCase{"SeventeenTracks", 12, " 16 ", fail, 12, nullptr},
        LineCase{"ThousandTracks", 12, " 999 ", fail, 12, nullptr},
        LineCase{"NegativeTrackIndex", 12, "-1 ", fail, 12, nullptr},
        LineCase{"NegativeBarIndex", 13, "-1 ", fail, 13, nullptr},
        LineCase{"NegativeChordIndex", 26, "-1 ", fail, 26, nullptr},
        LineCase{"MoreChordsThanLines", 26, " 1 ", fail, 57, nullptr},
        LineCase{"SixteenTracksInTinyFile", 12, " 15 ", fail, 57, nullptr},
        LineCase{"SignatureTrailingBlank", 1, "Plectrona 3.5 ", ReadStatus::BadSignature, 1, nullptr},
        LineCase{"SignatureOtherCase", 1, "plectrona 3.5", ReadStatus::BadSignature, 1, nullptr}),
    [](const testing::TestParamInfo<LineCase>& i) { return std::string(i.param.name); });

TEST(Kz4File, WholeFileShapes) {
    // The rows cover: LF-only endings, which leave no line end, so the first line is not the
    // signature; lone CRs, which end lines like CRLF; lines after the song, which are ignored; a
    // last line with no ending; and a cut through the last line, which fails after the signature
    // was read.
    const std::string good = join(newFileLines());
    struct Case {
        const char* name;
        std::string bytes;
        ReadStatus status;
        // Whether the first line matched the signature, reported even when a later line fails.
        bool signatureRead;
    } cases[] = {
        {"empty", "", ReadStatus::ReadFailure, false},
        {"lineFeedOnly", join(newFileLines(), "\n"), ReadStatus::BadSignature, false},
        {"loneCarriageReturns", join(newFileLines(), "\r"), ReadStatus::Ok, true},
        {"trailingLinesIgnored", good + "junk\r\nmore junk\r\n", ReadStatus::Ok, true},
        {"lastLineWithoutEnding", good.substr(0, good.size() - 2), ReadStatus::Ok, true},
        {"truncated", good.substr(0, good.size() - 7), ReadStatus::ReadFailure, true},
        {"signatureOnly", "Plectrona 3.5\r\n", ReadStatus::ReadFailure, true},
    };
    for (const auto& c : cases) {
        const auto r = document::readTabFile(std::string_view(c.bytes));
        EXPECT_EQ(r.status, c.status) << c.name;
        EXPECT_EQ(r.signatureRead, c.signatureRead) << c.name;
    }
}

TEST(Kz4File, SixteenTracksAndFourStringChordsKeepSevenLines) {
    // Every track here has one bar of one chord. The expected count 12 + 16 * 44 gives 716 lines,
    // with 44 per track, as the fixture's 56 lines minus 12.
    TabFile doc = newDocument();
    doc.Tracks[0].StringsCode = 1;
    // The note on string 7 is given a fret text even though the track's StringsCode is set to 1.
    // The content must still round-trip through sameContent.
    doc.Tracks[0].Bars[0].Chords[0].note(7).Fret = QStringLiteral("junk on a missing string");
    // Sixteen copies of the edited first track.
    doc.Tracks.resize(16, doc.Tracks[0]);
    const QByteArray bytes = document::writeTabFile(doc);
    EXPECT_EQ(bytes.count("\r\n"), 12 + 16 * (13 + 5 + 26));
    const auto r = document::readTabFile(bytes);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.file.Tracks.size(), 16u);
    EXPECT_TRUE(r.file.sameContent(doc));
}

TEST(Kz4File, LineBreaksInsideTextsAreWrittenAsBlanks) {
    TabFile doc = newDocument();
    // A CRLF inside a text is written as two blanks and a lone LF as one, so the written file
    // keeps its line count. The check on Bars.size() confirms that nothing spilled into the lines
    // that follow.
    doc.Title = QStringLiteral("two\r\nlines");
    doc.Tracks[0].Bars[0].Chords[0].Text = QStringLiteral("t=\n120");
    // The last two are outside the code page; the second is beyond 16 bits.
    doc.Tracks[0].Name = QString::fromUtf8("caf\u00e9 \u20ac \u4e2d\U0001F3B8");
    const auto r = document::readTabFile(document::writeTabFile(doc));
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.file.Title, QStringLiteral("two  lines"));
    EXPECT_EQ(r.file.Tracks[0].Bars[0].Chords[0].Text, QStringLiteral("t= 120"));
    // The CJK character and the pair for the character beyond 16 bits each come back as one '?',
    // so the pair is not written as two.
    EXPECT_EQ(r.file.Tracks[0].Name, QString::fromUtf8("caf\u00e9 \u20ac ??"));
    EXPECT_EQ(r.file.Tracks[0].Bars.size(), 1u);
}

TEST(Kz4File, WriterRefusesListsThatCannotBeRead) {
    // An empty track, bar or chord list cannot be read back, so the writer throws vb::RangeError
    // instead of writing.
    TabFile noBars = newDocument();
    noBars.Tracks[0].Bars.clear();
    EXPECT_THROW(document::writeTabFile(noBars), vb::RangeError);
    TabFile noChords = newDocument();
    noChords.Tracks[0].Bars[0].Chords.clear();
    EXPECT_THROW(document::writeTabFile(noChords), vb::RangeError);
    TabFile noTracks;
    EXPECT_THROW(document::writeTabFile(noTracks), vb::RangeError);
}

namespace {

QString randomText(std::mt19937& rng) {
    // The pool's last element is the literal's terminating zero. The modulus below subtracts 1 so
    // that it is never picked.
    static const char16_t pool[] = u"abcXD0123456789 =.-\u00e9\u20ac";
    // Texts are 0 to 5 characters long, the empty text included.
    const int len = int(rng() % 6);
    QString s;
    for (int i = 0; i < len; ++i)
        s += QChar(pool[rng() % (sizeof(pool) / sizeof(pool[0]) - 1)]);
    return s;
}

// Maps rng()'s range onto all of int16_t, from -32768 to 32767.
int16_t randomNumber(std::mt19937& rng) { return int16_t(int(rng() % 65536) - 32768); }

TabFile randomDocument(std::mt19937& rng) {
    // Numeric fields with their own ranges are drawn inside what the reader accepts: beats from 1
    // to 32, the beat unit from 1, 2, 4 up to 32 as 1 << 0..5, and the repeat count from 0 to 15.
    // Other 16-bit fields, StringsCode and Stroke span their whole type.
    TabFile f;
    f.Title = randomText(rng);
    f.Author = randomText(rng);
    f.Artist = randomText(rng);
    f.Album = randomText(rng);
    f.Copyright = randomText(rng);
    f.Lyrics = randomText(rng);
    f.ExtraInfo = randomText(rng);
    f.Reverb = rng() % 2;
    f.Shuffle = rng() % 2;
    f.Speed = randomNumber(rng);
    f.Tracks.resize(1 + rng() % 3);
    for (Track& t : f.Tracks) {
        t.Name = randomText(rng);
        t.VolumeBoost = randomNumber(rng);
        t.Instrument = randomNumber(rng);
        t.MIDIChannel = randomNumber(rng);
        t.StringsCode = int32_t(rng());
        for (auto& p : t.Tuning)
            p = randomNumber(rng);
        t.Bars.resize(1 + rng() % 4);
        for (Bar& b : t.Bars) {
            b.Beats = int16_t(1 + rng() % 32);
            b.BeatUnit = int16_t(1 << (rng() % 6));
            b.OpenRepeat = rng() % 2;
            b.RepeatCount = int16_t(rng() % 16);
            b.X = 5;  // drawing fields are not kept
            b.Chords.resize(1 + rng() % 5);
            for (Chord& c : b.Chords) {
                for (Note& n : c.Notes) {
                    n.Fret = randomText(rng);
                    n.Volume = randomNumber(rng);
                    n.Technique = randomText(rng);
                }
                c.Length = randomNumber(rng);
                c.LengthMod = randomNumber(rng);
                c.Stroke = int32_t(rng());
                c.Technique = randomText(rng);
                c.Text = randomText(rng);
            }
        }
    }
    return f;
}

}  // namespace

TEST(Kz4File, RandomDocumentsRoundTrip) {
    // A fixed seed makes every run draw the same 200 documents, so a failure names a document
    // number that can be reproduced.
    std::mt19937 rng(20240611);
    for (int i = 0; i < 200; ++i) {
        const TabFile doc = randomDocument(rng);
        const QByteArray bytes = document::writeTabFile(doc);
        const auto r = document::readTabFile(bytes);
        ASSERT_TRUE(r.ok()) << "document " << i << ": " << r.error.toStdString() << " at " << r.line;
        ASSERT_TRUE(r.file.sameContent(doc)) << "document " << i;
        // Writing what was read must give the same bytes again.
        ASSERT_EQ(document::writeTabFile(r.file), bytes);
        // What Save counts against the reader's limit is what it writes.
        ASSERT_EQ(document::tabFileSize(doc), bytes.size()) << "document " << i;
    }
}

TEST(Kz4File, SaveReplacesOnlyWhenComplete) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("song.kz4"));
    TabFile doc = newDocument();

    // An empty QString from saveTabFileToPath means the save succeeded; otherwise it holds the
    // error text.
    EXPECT_EQ(document::saveTabFileToPath(path, doc), QString());
    auto r = document::readTabFileFromPath(path);
    ASSERT_TRUE(r.ok());
    EXPECT_TRUE(r.file.sameContent(doc));

    // A document that cannot be written leaves the old file whole.
    TabFile broken = doc;
    broken.Tracks[0].Bars.clear();
    EXPECT_NE(document::saveTabFileToPath(path, broken), QString());
    EXPECT_TRUE(document::readTabFileFromPath(path).ok());

    // A folder that refuses the temporary file still lets the writable file be saved, in place.
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    doc.Title = QStringLiteral("changed");
    const QString error = document::saveTabFileToPath(path, doc);
    // Write permission is restored before any assertion can end the test, so QTemporaryDir can
    // still remove the folder.
    QFile::setPermissions(dir.path(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_EQ(error, QString());
    r = document::readTabFileFromPath(path);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.file.Title, QStringLiteral("changed"));

    // The save fails when the target's folder does not exist.
    EXPECT_NE(document::saveTabFileToPath(dir.filePath(QStringLiteral("missing/x.kz4")), doc), QString());
}

// Opening a large song must leave the allocator as it was: glibc's mmap threshold still slides
// up after a large block is freed, so a program that keeps freeing and taking such blocks is not
// sent to the kernel for each one.
TEST(Kz4File, LargeOpenKeepsTheAllocatorsOwnSettings) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    // Under a sanitizer the check below would measure the sanitizer's allocator, not glibc's.
    GTEST_SKIP() << "the sanitizer's allocator stands in for glibc's";
#endif
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("large.kz4"));
    TabFile doc = newDocument();
    // 200 Ki characters of lyrics, enough for a large open.
    doc.Lyrics = QString(200 * 1024, QLatin1Char('a'));
    ASSERT_EQ(document::saveTabFileToPath(path, doc), QString());
    const auto r = document::readTabFileFromPath(path);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.file.Lyrics.size(), doc.Lyrics.size());

    // 24 MiB. The first malloc of this size is mapped by mmap. Freeing it raises glibc's dynamic
    // threshold, so the second malloc of the same size comes from the heap, below the break that
    // sbrk(0) returns. glibc stops moving the threshold once it has been set explicitly, so a read
    // that set it would make the second block mapped again.
    constexpr size_t kBlock = size_t(24) << 20;
    void* mapped = malloc(kBlock);
    // The empty asm takes the pointer as input and clobbers memory, so the compiler cannot drop
    // the malloc and free pair.
    asm volatile("" : : "r"(mapped) : "memory");
    free(mapped);
    void* again = malloc(kBlock);
    asm volatile("" : : "r"(again) : "memory");
    const bool fromHeap = uintptr_t(again) < uintptr_t(sbrk(0));
    free(again);
    EXPECT_TRUE(fromHeap) << "the mmap threshold no longer slides";
}

TEST(Kz4File, OpenFromPathFailures) {
    QTemporaryDir dir;
    const QString empty = dir.filePath(QStringLiteral("empty.kz4"));
    QFile f(empty);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    struct Case {
        // An empty path and a missing file cannot be opened. A folder is not a file. A zero-byte
        // file opens but fails before the signature is read.
        QString path;
        ReadStatus status;
    } cases[] = {
        {QString(), ReadStatus::CannotOpen},
        {dir.filePath(QStringLiteral("missing.kz4")), ReadStatus::CannotOpen},
        {dir.path(), ReadStatus::NotAFile},
        {empty, ReadStatus::ReadFailure},
        {QStringLiteral(TEST_DATA_DIR "/kz4_data/new-ref.kz4"), ReadStatus::Ok},
    };
    for (const auto& c : cases) {
        const auto r = document::readTabFileFromPath(c.path);
        EXPECT_EQ(r.status, c.status) << c.path.toStdString();
        if (c.status == ReadStatus::ReadFailure) {
            EXPECT_FALSE(r.signatureRead);
        }
    }
}

// A file is read a block at a time: a line may end on either side of a block's edge, be longer
// than a block, or long enough to be decoded a piece at a time, and read exactly as from memory.
TEST(Kz4File, FileLinesAcrossBlockEdgesReadAsFromMemory) {
    const size_t block = document::kReadBlockBytes;
    // The signature line's bytes plus its CRLF, so the second line starts at this offset.
    const size_t signature = document::kSignature.size() + 2;
    struct Row {
        const char* name;
        size_t length;  // of the second line
        const char* ending;
        bool truncated;  // the file ends after the second line
    } rows[] = {
        {"CrLfEndsTheBlock", block - signature - 2, "\r\n", false},
        {"CrEndsTheBlockLfBeginsTheNext", block - signature - 1, "\r\n", false},
        {"LoneCrEndsTheBlock", block - signature - 1, "\r", false},
        {"LineFillsTheBlock", block - signature, "\r\n", false},
        {"LineLongerThanTwoBlocks", 2 * block + block / 2, "\r\n", false},
        {"LineDecodedInPieces", (size_t(5) << 20) + 3, "\r\n", false},
        {"FileLargeEnoughToGrowTheHeapFirst", 9 * block, "\r\n", false},
        {"FileLargerThanTheHeapsFirstGrowth", 80 * block, "\r\n", false},
        {"FileEndsAtTheBlockEdge", block - signature - 2, "\r\n", true},
        {"FileEndsInALoneCrAtTheBlockEdge", block - signature - 1, "\r", true},
        {"FileEndsInALoneCrAfterTheBlockEdge", block - signature, "\r", true},
        {"FileEndsMidLineAtTheBlockEdge", block - signature, "", true},
        {"FileEndsMidLineAfterTheBlockEdge", block - signature + 5, "", true},
    };
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("long.kz4"));
    for (const Row& r : rows) {
        auto lines = newFileLines();
        // Every byte but the line ends, the Windows-1252 ones above 0x7F too.
        std::string text(r.length, ' ');
        // Bytes run from 0x20 to 0xFF, repeating, so no CR or LF ever appears inside the text.
        for (size_t i = 0; i < text.size(); ++i)
            text[i] = char(0x20 + i % 0xE0);
        std::string bytes = lines[0] + "\r\n" + text + r.ending;
        if (!r.truncated)
            bytes += join(std::vector<std::string>(lines.begin() + 2, lines.end()));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(bytes.data(), qint64(bytes.size())), qint64(bytes.size()));
        f.close();
        const auto fromMemory = document::readTabFile(std::string_view(bytes));
        const auto fromFile = document::readTabFileFromPath(path);
        EXPECT_EQ(fromFile.status, r.truncated ? ReadStatus::ReadFailure : ReadStatus::Ok) << r.name;
        EXPECT_EQ(fromFile.status, fromMemory.status) << r.name;
        EXPECT_EQ(fromFile.line, fromMemory.line) << r.name;
        EXPECT_TRUE(fromFile.file.sameContent(fromMemory.file)) << r.name;
        if (!r.truncated) {
            EXPECT_EQ(size_t(fromFile.file.ExtraInfo.size()), r.length) << r.name;
            EXPECT_EQ(fromFile.file.Album, QString()) << r.name;
        }
    }
}

// However a file ends (a lone CR, a CR without its LF, a lone LF, in the middle of a line, or
// nothing at all), reading it from disk gives what reading the same bytes from memory gives.
TEST(Kz4File, FileEndingsReadAsFromMemory) {
    const std::string whole = join(newFileLines());
    const std::string sig = std::string(document::kSignature);
    struct Row {
        const char* name;
        std::string bytes;
        ReadStatus status;
    } rows[] = {
        {"SignatureThenLoneCr", sig + "\r\n\r", ReadStatus::ReadFailure},
        {"LoneCr", "\r", ReadStatus::BadSignature},
        {"SignatureOnly", sig, ReadStatus::ReadFailure},
        {"SignatureAndCr", sig + "\r", ReadStatus::ReadFailure},
        {"WholeFileWithoutLastLf", whole.substr(0, whole.size() - 1), ReadStatus::Ok},
        {"WholeFileWithoutLastLineEnd", whole.substr(0, whole.size() - 2), ReadStatus::Ok},
        {"WholeFileEndingInLf", whole.substr(0, whole.size() - 2) + "\n", ReadStatus::ReadFailure},
        {"MidLine", whole.substr(0, 100), ReadStatus::ReadFailure},
        {"MidLineAfterCr", whole.substr(0, whole.find('\r', 60) + 1), ReadStatus::ReadFailure},
        {"Empty", "", ReadStatus::ReadFailure},
    };
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("end.kz4"));
    for (const Row& r : rows) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(r.bytes.data(), qint64(r.bytes.size())), qint64(r.bytes.size()));
        f.close();
        const auto fromMemory = document::readTabFile(std::string_view(r.bytes));
        const auto fromFile = document::readTabFileFromPath(path);
        EXPECT_EQ(fromFile.status, r.status) << r.name;
        EXPECT_EQ(fromMemory.status, r.status) << r.name;
        EXPECT_EQ(fromFile.line, fromMemory.line) << r.name;
        EXPECT_TRUE(fromFile.file.sameContent(fromMemory.file)) << r.name;
    }
}

// The writer too works a block at a time: texts longer than a block, a character beyond 16
// bits on a piece's edge, and line ends inside them are written as for a short text.
TEST(Kz4File, LongTextsAreWrittenWhole) {
    // Half of the writer's block size, in UTF-16 code units.
    const qsizetype half = qsizetype(document::kFileBlockBytes / 2);
    struct Row {
        QString title;
        QByteArray line;
    } rows[] = {
        {QString(half - 1, u'a') + QString::fromUtf8("\U0001F3B8b\r\nc"),
         QByteArray(half - 1, 'a') + "?b  c"},
        {QString(3 * half * 2 + 7, QChar(0xe9)), QByteArray(3 * half * 2 + 7, '\xe9')},
    };
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("long.kz4"));
    for (const Row& r : rows) {
        TabFile doc = newDocument();
        doc.Title = r.title;
        const QByteArray bytes = document::writeTabFile(doc);
        ASSERT_EQ(bytes.split('\n').value(9), r.line + '\r');
        ASSERT_EQ(document::saveTabFileToPath(path, doc), QString());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // Save to disk must write the very bytes writeTabFile returns.
        EXPECT_EQ(f.readAll(), bytes);
    }
}

// A song whose file would be larger than the reader opens is refused before anything is written:
// an old file stays as it was and a new one is not made. Its sixteen longest texts share one
// string, so the song takes one text's memory.
TEST(Kz4File, SaveRefusesASongWhoseFileTheReaderWouldRefuse) {
    TabFile doc = newDocument();
    // Qt's implicit sharing lets all sixteen fields share this one string's memory: eight song and
    // track texts, the chord's text and technique, and six note techniques.
    const QString longest(qsizetype(document::kMaxTextLength), u'a');
    for (QString* text : {&doc.ExtraInfo, &doc.Album, &doc.Artist, &doc.Author, &doc.Copyright, &doc.Lyrics,
                          &doc.Title, &doc.Tracks[0].Name})
        *text = longest;
    Chord& c = doc.Tracks[0].Bars[0].Chords[0];
    c.Text = longest;
    c.Technique = longest;
    for (int k = 1; k <= 6; ++k)
        c.note(k).Technique = longest;
    const qint64 size = document::tabFileSize(doc);
    // The size is computed without writing, and must exceed the reader's limit for the refusal to
    // be tested.
    ASSERT_GT(size, document::kMaxTabFileBytes);

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString existing = dir.filePath(QStringLiteral("old.kz4"));
    const QByteArray old = document::writeTabFile(newDocument());
    {
        QFile f(existing);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(old);
    }
    const QString told =
        QStringLiteral("The song is too large: its file would be %1 bytes, and Plectrona opens no "
                       "file larger than 1,073,741,824 bytes.")
            .arg(platform::groupedNumber(size));
    // Both the existing file and a new path must be refused with the same message, which groups
    // the size's digits.
    for (const QString& path : {existing, dir.filePath(QStringLiteral("new.kz4"))})
        EXPECT_EQ(document::saveTabFileToPath(path, doc), told);
    QFile f(existing);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), old);
    // Only the old file remains, so no temporary or new file was left behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("old.kz4")});
}

// The reader takes in nothing Save would refuse. A file in the reader's short forms (numbers
// without their blanks, flags as digits, lone CR line ends) holds a song whose file, written again,
// is over twice as large: against a limit just below that, it is refused with Save's words; at
// the limit it is read as it is. (Against the real limit such a file would take over 300 MB.)
TEST(Kz4File, ASongThatSaveWouldRefuseIsNotReadIn) {
    TabFile doc;
    // The 300-chord song written in full, with doc assigned in the same expression.
    const QByteArray written = document::writeTabFile(doc = chordsSong(300));
    const QByteArray shortForm = inShortForms(written);
    const qint64 size = written.size();
    // The short form must be less than half the size of the full file.
    ASSERT_LT(shortForm.size() * 2, size);
    ASSERT_EQ(document::tabFileSize(doc), size);
    const std::string_view input(shortForm.constData(), size_t(shortForm.size()));

    // The second argument is the largest file size allowed. At exactly the written size the short
    // form reads as the same song, and it also reads with the default limit.
    const document::ReadResult atLimit = document::readTabFile(input, size);
    ASSERT_TRUE(atLimit.ok()) << atLimit.error.toStdString() << " line " << atLimit.line;
    EXPECT_TRUE(atLimit.file.sameContent(doc));
    EXPECT_TRUE(document::readTabFile(input).ok());

    // One byte below that size, the read is refused as TooLarge. It must use Save's message, which
    // names the written size and the limit, return no tracks, and match whySaveRefuses for the
    // same limit.
    const document::ReadResult over = document::readTabFile(input, size - 1);
    EXPECT_EQ(over.status, document::ReadStatus::TooLarge);
    EXPECT_EQ(over.error, QStringLiteral("The song is too large: its file would be %1 bytes, and Plectrona opens "
                                         "no file larger than %2 bytes.")
                              .arg(platform::groupedNumber(size), platform::groupedNumber(size - 1)));
    EXPECT_EQ(over.file.Tracks.size(), 0u);
    EXPECT_EQ(document::whySaveRefuses(doc, size - 1), over.error);
    EXPECT_FALSE(document::whySaveRefuses(doc, size).has_value());
}

// A file that grows after it was opened (its writer appends to it while the open reads it) is held
// to Save's rule by the bytes read, not by its size at the open: at the open it was small enough to
// take in unchecked. Refused with Save's words when the song it became could not be saved; read
// whole when it could.
TEST(Kz4File, AFileThatGrowsWhileItIsReadIsHeldToSavesRuleByWhatWasRead) {
    TabFile doc;
    const QByteArray written = document::writeTabFile(doc = chordsSong(300));
    const QByteArray shortForm = inShortForms(written);
    const qint64 size = written.size();
    // The file starts with the first half of the short form, and the rest is appended after the
    // open.
    const QByteArray atOpen = shortForm.left(shortForm.size() / 2);
    struct Row {
        const char* what;
        qint64 largestFile;
        ReadStatus status;
        QString told;
    } rows[] = {
        {"a song Save writes", size, ReadStatus::Ok, {}},
        {"a song Save refuses", size - 1, ReadStatus::TooLarge,
         QStringLiteral(
             "The song is too large: its file would be %1 bytes, and Plectrona opens no file larger "
             "than %2 bytes.")
             .arg(platform::groupedNumber(size), platform::groupedNumber(size - 1))},
    };
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("growing.kz4"));
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        ASSERT_LT(atOpen.size() * 4 + 64, r.largestFile) << "the size at the open asks for no check";
        ASSERT_LE(shortForm.size(), r.largestFile);
        {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            ASSERT_EQ(f.write(atOpen), atOpen.size());
        }
        platform::InputStream file;
        QString error;
        // The stream is opened with the row's limit while the file still holds only atOpen.
        ASSERT_EQ(file.open(QFile::encodeName(path), r.largestFile, error), platform::InputStatus::Ok);
        ASSERT_EQ(file.size(), atOpen.size());
        // The thread appends the rest of the short form and is joined before the read. The read
        // therefore sees a file larger than the size taken at the open.
        std::thread writer([&] {
            QFile f(path);
            if (f.open(QIODevice::Append))
                f.write(shortForm.mid(atOpen.size()));
        });
        writer.join();
        // The limit passed here is what the bytes read are held to. Row one's limit equals the
        // full written size, so it reads; row two's is one byte smaller, so it is refused.
        const document::ReadResult read = document::readTabFile(file, r.largestFile);
        EXPECT_EQ(read.status, r.status);
        EXPECT_EQ(read.error, r.told);
        EXPECT_TRUE(r.status == ReadStatus::Ok ? read.file.sameContent(doc) : read.file.Tracks.empty());
    }
}

// A text line longer than any text a file holds is no damage but a song too large: refused as such,
// naming the text and where it stands as Save names what it will not write, whether the bytes are
// in memory or read from disk a block at a time. A longer line that is no text stays damage.
TEST(Kz4File, ATextLongerThanAFileHoldsIsRefusedNamingIt) {
    // The end shared by every refusal message for a text, using the reader's largest text length.
    const QString more = QStringLiteral(" text has more than %1 characters.").arg(document::kMaxTextLength);
    // The place prefix for texts inside the first chord, naming the track by its 1-based number
    // and its name.
    const QString chordPlace = QStringLiteral("Track 1 (\"Track 0\"), bar 1, chord 1: the ");
    struct Row {
        const char* what;
        size_t line;  // 1-based, in the new-document file
        bool fromDisk;
        ReadStatus status;
        QString told;
    } rows[] = {
        {"the lyrics, from disk", 7, true, ReadStatus::TooLarge, "The song: the lyrics" + more},
        {"the title", 10, false, ReadStatus::TooLarge, "The song: the title" + more},
        {"a track's name", 16, false, ReadStatus::TooLarge, "Track 1: the name" + more},
        {"a chord's text", 55, false, ReadStatus::TooLarge, chordPlace + "chord" + more},
        {"a chord's technique", 54, false, ReadStatus::TooLarge, chordPlace + "chord technique" + more},
        {"a fret", 31, false, ReadStatus::TooLarge, chordPlace + "fret" + more},
        {"the speed, a number", 9, false, ReadStatus::ReadFailure, "a line is too long"},
    };
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("long-line.kz4"));
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        auto lines = newFileLines();
        // One byte over the longest line the reader takes. Only the lyrics row reads from disk,
        // through the block reader.
        lines[r.line - 1] = std::string(document::kMaxLineBytes + 1, '7');
        const std::string bytes = join(lines);
        document::ReadResult read;
        if (r.fromDisk) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            ASSERT_EQ(f.write(bytes.data(), qint64(bytes.size())), qint64(bytes.size()));
            f.close();
            read = document::readTabFileFromPath(path);
        } else {
            read = document::readTabFile(std::string_view(bytes));
        }
        EXPECT_EQ(read.status, r.status);
        EXPECT_EQ(read.error, r.told);
        // The reported line is the 1-based line that was replaced, for both statuses.
        EXPECT_EQ(read.line, int(r.line));
        EXPECT_EQ(read.file.Tracks.size(), 0u);
    }
}

TEST(Kz4File, TracksBarsAndChordsFollowInFileOrder) {
    // The corpus file holds two tracks, the first with two bars and the first bar with two chords.
    // The checks walk them in file order.
    const auto r = document::readTabFile(fixture("corpus/two-tracks.kz4"));
    ASSERT_TRUE(r.ok()) << r.error.toStdString() << " line " << r.line;
    const TabFile& f = r.file;
    EXPECT_EQ(f.ExtraInfo, QStringLiteral("extra"));
    EXPECT_EQ(f.Lyrics, QStringLiteral("la la"));
    EXPECT_TRUE(f.Shuffle);
    EXPECT_TRUE(f.Reverb);
    EXPECT_EQ(f.Speed, 12);
    EXPECT_EQ(f.Title, QStringLiteral(" Title "));
    ASSERT_EQ(f.Tracks.size(), 2u);
    const Track& lead = f.Tracks[0];
    EXPECT_EQ(lead.Name, QString::fromUtf8("Lead \u20ac"));
    EXPECT_EQ(lead.MIDIChannel, 1);
    EXPECT_EQ(lead.Instrument, 25);
    EXPECT_EQ(lead.VolumeBoost, 3);
    ASSERT_EQ(lead.Bars.size(), 2u);
    ASSERT_EQ(lead.Bars[0].Chords.size(), 2u);
    const Chord& c = lead.Bars[0].Chords[0];
    EXPECT_EQ(c.note(4).Fret, QStringLiteral("1"));
    EXPECT_EQ(c.note(2).Volume, 3);
    EXPECT_EQ(c.note(2).Technique, QStringLiteral("8"));
    EXPECT_EQ(c.Length, 4);
    EXPECT_EQ(c.Stroke, 1);
    EXPECT_EQ(c.Technique, QStringLiteral("22"));
    EXPECT_EQ(c.Text, QStringLiteral("t=120"));
    EXPECT_EQ(c.LengthMod, 2);
    EXPECT_TRUE(lead.Bars[0].OpenRepeat);
    EXPECT_EQ(lead.Bars[0].RepeatCount, 2);
    EXPECT_EQ(lead.Bars[1].BeatUnit, 8);
    EXPECT_EQ(lead.Bars[1].Beats, 6);
    EXPECT_FALSE(lead.Bars[1].OpenRepeat);
    EXPECT_EQ(lead.Bars[1].Chords[0].note(1).Fret, QStringLiteral("D5"));
    EXPECT_EQ(f.Tracks[1].Name, QStringLiteral("Bass"));
    EXPECT_EQ(f.Tracks[1].StringsCode, 1);
    EXPECT_EQ(f.Tracks[1].Bars[0].Chords[0].note(1).Fret, QStringLiteral("3"));

    // The same song written with lone CR line ends must read as identical content.
    const auto cr = document::readTabFile(fixture("corpus/lone-cr.kz4"));
    ASSERT_TRUE(cr.ok());
    EXPECT_TRUE(cr.file.sameContent(f));
}
