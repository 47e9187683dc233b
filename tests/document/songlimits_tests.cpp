#include "document/FileManipulation.h"
#include "document/Kz4File.h"
#include "document/SongLimits.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

TabFile twoTracksOfTwoBars() {
    FileManipulation::ResetDocument();
    TabFile song = Document;
    song.Tracks[0].Bars.resize(2, song.Tracks[0].Bars[0]);
    song.Tracks.push_back(song.Tracks[0]);
    song.Tracks[1].Name = "Bass";
    return song;
}

}  // namespace

// What the predicate refuses is exactly what the reader refuses once written, and it names the
// first place.
TEST(SongLimits, ThePredicateRefusesWhatTheReaderRefuses) {
    struct Row {
        const char* name;
        std::function<void(TabFile&)> change;
        const char* why;  // "" when the song can be saved
    };
    const Row rows[] = {
        {"as made", [](TabFile&) {}, ""},
        {"every edge held",
         [](TabFile& s) {
             s.Tracks.resize(16, s.Tracks[0]);
             s.Tracks[0].Bars[0].Beats = 32;
             s.Tracks[0].Bars[0].BeatUnit = 32;
             s.Tracks[0].Bars[1].Beats = 1;
             s.Tracks[0].Bars[1].BeatUnit = 1;
             s.Tracks[1].Bars[1].RepeatCount = 15;
         },
         ""},
        {"lower number 64", [](TabFile& s) { s.Tracks[1].Bars[1].BeatUnit = 64; },
         "Track 2 (\"Bass\"), bar 2: the time signature's lower number 64 is not 1, 2, 4, 8, 16 or 32."},
        {"lower number 3", [](TabFile& s) { s.Tracks[0].Bars[0].BeatUnit = 3; },
         "Track 1 (\"Track 0\"), bar 1: the time signature's lower number 3 is not 1, 2, 4, 8, 16 or 32."},
        {"upper number 0", [](TabFile& s) { s.Tracks[0].Bars[1].Beats = 0; },
         "Track 1 (\"Track 0\"), bar 2: the time signature's upper number 0 is outside 1..32."},
        {"upper number 33", [](TabFile& s) { s.Tracks[1].Bars[0].Beats = 33; },
         "Track 2 (\"Bass\"), bar 1: the time signature's upper number 33 is outside 1..32."},
        {"repeat count -1", [](TabFile& s) { s.Tracks[0].Bars[0].RepeatCount = -1; },
         "Track 1 (\"Track 0\"), bar 1: the repeat count -1 is outside 0..15."},
        {"the first of two faults",
         [](TabFile& s) {
             s.Tracks[1].Bars[0].RepeatCount = 40;
             s.Tracks[0].Bars[1].Beats = 40;
         },
         "Track 1 (\"Track 0\"), bar 2: the time signature's upper number 40 is outside 1..32."},
        {"17 tracks", [](TabFile& s) { s.Tracks.resize(17, s.Tracks[0]); },
         "The song: the song has 17 tracks, more than 16."},
        // A character beyond 16 bits is one byte of the line; the place shows the name cut short.
        {"a track name one over",
         [](TabFile& s) {
             s.Tracks[1].Name = QString(qsizetype(document::kMaxTextLength), u'n') + u"\U0001F3B8"_qs;
         },
         "Track 2 (\"nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn...\"): the name text has "
         "67108865 "
         "characters, more than 67108864."},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        TabFile song = twoTracksOfTwoBars();
        r.change(song);
        const std::optional<QString> why = document::whatFileCannotHold(song);
        EXPECT_EQ(why.value_or(QString()), QString::fromUtf8(r.why));
        const document::ReadResult read = document::readTabFile(document::writeTabFile(song));
        EXPECT_EQ(read.ok(), !why.has_value()) << read.error.toStdString();
        if (read.ok())
            EXPECT_TRUE(read.file.sameContent(song));
    }
    // Lists the writer cannot count are named too.
    TabFile noChords = twoTracksOfTwoBars();
    noChords.Tracks[1].Bars[1].Chords.clear();
    EXPECT_EQ(document::whatFileCannotHold(noChords).value_or(QString()),
              "Track 2 (\"Bass\"), bar 2: the bar has no chord.");
    TabFile noTracks;
    EXPECT_EQ(document::whatFileCannotHold(noTracks).value_or(QString()), "The song: the song has no track.");
}

// The longest text is the longest line: at the limit a song saves and reopens equal through a
// file; one character more is refused before anything is written.
TEST(SongLimits, TheLongestTextSavesAndReopensAndOneMoreIsRefused) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("long.kz4"));
    TabFile song = twoTracksOfTwoBars();
    song.Lyrics = QString(qsizetype(document::kMaxTextLength), u'l');
    ASSERT_EQ(document::saveTabFileToPath(path, song), QString());
    document::ReadResult read = document::readTabFileFromPath(path);
    ASSERT_TRUE(read.ok()) << read.error.toStdString();
    EXPECT_TRUE(read.file.sameContent(song));
    read = {};
    ASSERT_TRUE(QFile::remove(path));

    song.Lyrics += u'l';
    EXPECT_EQ(document::saveTabFileToPath(path, song),
              "The song: the lyrics text has 67108865 characters, more than 67108864.");
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_TRUE(QDir(dir.path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    // The reader refuses the line the writer would have made, and says which text it is.
    const document::ReadResult reread = document::readTabFile(document::writeTabFile(song));
    EXPECT_EQ(reread.status, document::ReadStatus::TooLarge);
    EXPECT_EQ(reread.error, "The song: the lyrics text has more than 67108864 characters.");
}

TEST(SongLimits, TextsAreCountedAsTheFileWritesThem) {
    EXPECT_EQ(document::textLength(QString()), 0u);
    EXPECT_EQ(document::textLength(u"caf\u00e9"_qs), 4u);
    EXPECT_EQ(document::textLength(u"a\U0001F3B8b"_qs), 3u);
    EXPECT_EQ(document::textLength(QString(QChar(0xD83C))), 1u);  // a lone half is one '?'
    const QString atLimit = QString(qsizetype(document::kMaxTextLength) - 1, u'a') + u"\U0001F3B8"_qs;
    EXPECT_EQ(document::textLengthFault(atLimit, "title"), QString());
}

TEST(SongLimits, MetersBecomeOnesAFileHoldsKeepingTheBarLength) {
    struct Row {
        int beats, unit;
        int heldBeats, heldUnit;
    };
    const Row rows[] = {
        {5, 4, 5, 4},     {12, 8, 12, 8},
        {32, 32, 32, 32}, {40, 4, 20, 2},   // 640 64ths: the nearest lower number that keeps it
        {64, 8, 32, 4},   {3, 128, 1, 32},  // 1.5 64ths, which a bar counts as 2
        {7, 64, 4, 32},                     // 7 64ths cannot be kept: 6 or 8, the longer
        {33, 4, 32, 4},                     // 528 cannot be kept: 512 or 544, the same lower number
        {255, 1, 32, 1},  {1, 16384, 1, 32},
    };
    for (const Row& r : rows) {
        const auto held = document::heldMeterFor(r.beats, r.unit);
        ASSERT_TRUE(held.has_value()) << r.beats << "/" << r.unit;
        EXPECT_EQ(*held, (document::Meter{r.heldBeats, r.heldUnit})) << r.beats << "/" << r.unit;
    }
    EXPECT_FALSE(document::heldMeterFor(0, 4).has_value());
    EXPECT_FALSE(document::heldMeterFor(4, 0).has_value());

    // Every meter a MIDI file can name becomes a held one, of the same length whenever a held
    // meter has it.
    for (int exponent = 0; exponent <= 14; ++exponent)
        for (int beats = 1; beats <= 255; ++beats) {
            const int unit = 1 << exponent;
            const document::Meter m = *document::heldMeterFor(beats, unit);
            ASSERT_TRUE(document::meterHeld(m.beats, m.unit)) << beats << "/" << unit;
            const int64_t ticks = document::barTicksOf(beats, unit);
            bool someHeldKeepsIt = false;
            for (const int u : document::kBeatUnits)
                for (int b = document::kMinBeats; b <= document::kMaxBeats; ++b)
                    someHeldKeepsIt = someHeldKeepsIt || document::barTicksOf(b, u) == ticks;
            if (someHeldKeepsIt)
                EXPECT_EQ(document::barTicksOf(m.beats, m.unit), ticks) << beats << "/" << unit;
        }
}
