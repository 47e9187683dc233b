#include "document/FileManipulation.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <random>
#include <thread>
#include <utility>
#include <vector>

using namespace FileManipulation;

TEST(ResetDocument, LeavesOnlyTheNewDocument) {
    ResetDocument();
    Document.Title = QStringLiteral("old");
    Document.Lyrics = QStringLiteral("words");
    Document.Reverb = Document.Shuffle = true;
    Document.Speed = 99;
    ResizeTracks(14);
    for (int t = 0; t <= 14; ++t) {
        ResizeBars(t, 9);
        ResizeChords(t, 0, 5);
    }
    Document.Tracks[0].Bars[0].Chords[0].LengthMod = 2;
    Document.Tracks[0].Bars[0].Chords[0].Text = QStringLiteral("t=90");
    Document.Tracks[0].Bars[0].X = 33;

    ResetDocument();

    ASSERT_EQ(Document.Tracks.size(), 1u);
    const Track& t = Document.Tracks[0];
    ASSERT_EQ(t.Bars.size(), 1u);
    const Bar& b = t.Bars[0];
    ASSERT_EQ(b.Chords.size(), 1u);
    EXPECT_EQ(Document.Title, QStringLiteral("Untitled"));
    for (const QString* s : {&Document.Author, &Document.Artist, &Document.Album, &Document.Copyright,
                             &Document.Lyrics, &Document.ExtraInfo})
        EXPECT_TRUE(s->isEmpty());
    EXPECT_EQ(Document.Speed, 10);
    EXPECT_FALSE(Document.Reverb);
    EXPECT_FALSE(Document.Shuffle);
    EXPECT_EQ(t.Name, QStringLiteral("Track 0"));
    EXPECT_EQ(t.Instrument, 24);
    EXPECT_EQ(t.StringsCode, 0);
    EXPECT_EQ(t.MIDIChannel, 0);
    EXPECT_EQ(t.VolumeBoost, 0);
    EXPECT_EQ(t.Tuning, (std::array<int16_t, 7>{35, 40, 45, 50, 55, 59, 64}));
    EXPECT_EQ(b.Beats, 4);
    EXPECT_EQ(b.BeatUnit, 4);
    EXPECT_FALSE(b.OpenRepeat);
    EXPECT_EQ(b.RepeatCount, 0);
    EXPECT_EQ(b.X, 0);
    EXPECT_EQ(b.Chords[0], Chord{});  // a 1/64 note, not dotted, seven empty notes
    EXPECT_EQ(BarFillState(0, 0), 0);
    EXPECT_TRUE(IsRestChord(0, 0, 0));
}

TEST(Records, CopiesShareNothing) {
    ResetDocument();
    ResizeChords(0, 0, 2);
    SetNoteFret(0, 0, 1, 1, QStringLiteral("5"));
    Document.Tracks[0].Bars[0].Chords[1].Text = QStringLiteral("a");

    Bar copy = Document.Tracks[0].Bars[0];
    copy.Chords[1].Text = QStringLiteral("b");
    copy.Chords[1].note(1).Fret.clear();
    EXPECT_EQ(Document.Tracks[0].Bars[0].Chords[1].Text, QStringLiteral("a"));
    EXPECT_EQ(Document.Tracks[0].Bars[0].Chords[1].note(1).Fret, QStringLiteral("5"));

    ClearChord(0, 0, 1);
    EXPECT_EQ(copy.Chords[1].Text, QStringLiteral("b"));

    const Track trackCopy = Document.Tracks[0];
    ResizeChords(0, 0, 0);
    EXPECT_EQ(trackCopy.Bars[0].Chords.size(), 3u);
}

TEST(Records, NoteOutsideSevenStringsIsTheRangeFailure) {
    Chord c;
    EXPECT_THROW(c.note(0), vb::RangeError);
    EXPECT_THROW(c.note(8), vb::RangeError);
    EXPECT_NO_THROW(c.note(7));
}

// A note's texts are held compactly but compare and read as the QString they hold.
TEST(Records, NoteTextsCompareAsTheirText) {
    Note n;
    n.Fret = QString(QStringLiteral("5")).left(0);  // an empty text is the same as none
    EXPECT_TRUE(n.Fret.isEmpty());
    EXPECT_EQ(n, Note{});
    EXPECT_EQ(n.Fret, QString());

    n.Fret = QStringLiteral("D7");
    Note other{QStringLiteral("D") + QString::number(7), 0, {}};  // same text, held apart
    EXPECT_EQ(n, other);
    EXPECT_TRUE(n.Fret == "D7" && n.Fret == u"D7" && n.Fret == QLatin1String("D7") &&
                QStringLiteral("D7") == n.Fret);
    EXPECT_TRUE(n.Fret != "d7" && n.Fret != QString() && n.Fret != other.Technique);
    EXPECT_EQ(n.Fret.compare(QLatin1String("d7"), Qt::CaseInsensitive), 0);
    const QString& read = n.Fret;
    EXPECT_EQ(read.size(), 2);

    other.Fret = n.Fret;
    n.Fret = QStringLiteral("X");
    EXPECT_EQ(other.Fret, "D7");
}

// Every distinct text is held once for the whole program: it must go when its last holder does,
// or a long session that opens many songs would keep every text it ever saw.
TEST(Records, TextsGoWithTheirLastHolder) {
    const size_t before = CompactText::textsHeld();
    {
        std::vector<CompactText> texts;
        for (int i = 0; i < 20000; ++i)
            texts.emplace_back(QStringLiteral("lyric line %1").arg(i));
        std::vector<CompactText> copies = texts;
        EXPECT_EQ(CompactText::textsHeld(), before + 20000);
        texts.clear();
        EXPECT_EQ(copies[12345], "lyric line 12345");
        EXPECT_EQ(CompactText::textsHeld(), before + 20000);
    }
    EXPECT_EQ(CompactText::textsHeld(), before);
    // A text made again after it went reads as itself, in a reused place.
    const CompactText again(QStringLiteral("lyric line 7"));
    EXPECT_EQ(again, "lyric line 7");
    EXPECT_EQ(CompactText::textsHeld(), before + 1);
}

// Playback reads its copy of the song on its own thread while the window makes and drops texts.
TEST(Records, TextsAreSharedSafelyBetweenThreads) {
    const size_t before = CompactText::textsHeld();
    const Chord shared = [] {
        Chord c;
        c.note(1).Fret = QStringLiteral("12");
        c.Text = QStringLiteral("verse");
        return c;
    }();
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 5000; ++i) {
                const Chord copy = shared;
                const CompactText mine(QStringLiteral("t%1 %2").arg(t % 2).arg(i % 50));
                if (copy.note(1).Fret != "12" || copy.Text != "verse" ||
                    mine != QStringLiteral("t%1 %2").arg(t % 2).arg(i % 50))
                    ++wrong;
            }
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(CompactText::textsHeld(), before + 2);
}

// Copies of a list share their records until one side writes: against plain vectors, any mix of
// writes through any copy changes that copy alone.
TEST(SharedLists, EachCopyChangesAloneWhateverWrites) {
    std::mt19937 rng(11);
    std::vector<SharedList<int>> lists(1);
    std::vector<std::vector<int>> models(1);
    for (int step = 0; step < 4000; ++step) {
        const size_t k = rng() % lists.size();
        SharedList<int>& list = lists[k];
        std::vector<int>& model = models[k];
        const int value = int(rng() % 1000);
        const size_t at = model.empty() ? 0 : rng() % model.size();
        switch (rng() % 11) {
        case 0:
            lists.push_back(list);
            models.push_back(model);
            break;
        case 1:
            list.push_back(value);
            model.push_back(value);
            break;
        case 2:
            if (!model.empty()) {
                list[at] = value;
                model[at] = value;
            }
            break;
        case 3:
            for (int& v : list)
                ++v;
            for (int& v : model)
                ++v;
            break;
        case 4:
            list.insert(list.begin() + std::ptrdiff_t(at), value);
            model.insert(model.begin() + std::ptrdiff_t(at), value);
            break;
        case 5:
            if (!model.empty()) {
                list.erase(list.begin() + std::ptrdiff_t(at));
                model.erase(model.begin() + std::ptrdiff_t(at));
            }
            break;
        case 6:
            list.resize(at + 2);
            model.resize(at + 2);
            break;
        case 7:
            // From one of its own elements, as a list is filled with copies of its first bar.
            if (!model.empty()) {
                list.assign(at % 3 + 1, std::as_const(list)[at]);
                model.assign(at % 3 + 1, std::vector<int>(model)[at]);
            }
            break;
        case 8:
            if (lists.size() > 1) {
                lists.erase(lists.begin() + std::ptrdiff_t(k));
                models.erase(models.begin() + std::ptrdiff_t(k));
            }
            break;
        case 9:
            list = SharedList<int>(std::vector<int>(at % 4, value));
            model.assign(at % 4, value);
            break;
        default:
            if (!model.empty())
                list.back() = value, model.back() = value;
            break;
        }
        for (size_t i = 0; i < lists.size(); ++i) {
            const SharedList<int>& l = lists[i];
            ASSERT_EQ(std::vector<int>(l.begin(), l.end()), models[i]) << "step " << step << " list " << i;
        }
    }
}

// A copy of the song costs a pointer per track: playback takes one while the window edits on.
// Every edit reaches the document alone, as it would with no copy about, and a bar no edit
// touched stays the one record both hold.
TEST(SharedLists, SongCopyKeepsItsSongWhileTheDocumentIsEdited) {
    // Built with the document's own edits, leaving the document as it was.
    const auto song = [] {
        TabFile aside = std::exchange(Document, TabFile{});
        ResetDocument();
        ResizeTracks(1);
        ResizeBars(0, 3);
        ResizeBars(1, 2);
        SetTrackTuning(1, 35, 40, 45, 50, 55, 59, 64);
        for (int t = 0; t <= 1; ++t)
            for (int b = 0; b <= LastBarIndex(t); ++b) {
                SetTimeSignature(t, b, 4, 4);
                ResizeChords(t, b, 1);
                SetNoteFret(t, b, 0, 1, QString::number(b));
                SetChordLength(t, b, 0, 5);
            }
        return std::exchange(Document, std::move(aside));
    };
    const std::pair<const char*, std::function<void()>> edits[] = {
        {"fret", [] { SetNoteFret(0, 1, 0, 1, QStringLiteral("9")); }},
        {"bar inserted", [] { int at = 1; InsertBar(0, at, false); }},
        {"bar removed", [] { RemoveBar(0, 0); }},
        {"bar cleared", [] { ClearBar(0, 2); }},
        {"chords", [] { ResizeChords(0, 1, 4); }},
        {"time signature", [] { SetTimeSignature(0, 1, 8, 6); }},
        {"track removed", [] { ResizeTracks(0); }},
        {"bars appended", [] { ResizeBars(0, 6); }},
        {"whole bar replaced", [] { Document.Tracks[0].Bars[1] = Bar{}; }},
        {"every bar written", [] {
             for (Bar& b : Document.Tracks[0].Bars)
                 b.RepeatCount = 2;
         }},
        {"new document", [] { ResetDocument(); }},
        {"spacing drawn", [] { barAt(0, 1).ChordSpacing = 77; }},
    };
    for (const auto& [name, edit] : edits) {
        SCOPED_TRACE(name);
        Document = song();
        edit();
        const TabFile alone = std::exchange(Document, TabFile{});

        Document = song();
        const TabFile copy = Document;
        EXPECT_TRUE(copy.Tracks[1].Bars.sharesWith(Document.Tracks[1].Bars));
        edit();
        EXPECT_TRUE(copy.sameContent(song()));
        EXPECT_EQ(copy.Tracks[0].Bars[1].ChordSpacing, 0);
        EXPECT_TRUE(Document.sameContent(alone));
        EXPECT_EQ(Document.Tracks[0].Bars.size() > 1 ? std::as_const(Document).Tracks[0].Bars[1].ChordSpacing : 0,
                  alone.Tracks[0].Bars.size() > 1 ? alone.Tracks[0].Bars[1].ChordSpacing : 0);
    }
    // Only what was written is copied.
    Document = song();
    const TabFile copy = Document;
    SetNoteFret(0, 1, 0, 1, QStringLiteral("9"));
    const Track& mine = std::as_const(Document).Tracks[0];
    EXPECT_NE(&mine.Bars[1], &copy.Tracks[0].Bars[1]);
    EXPECT_EQ(&mine.Bars[0], &copy.Tracks[0].Bars[0]);
    EXPECT_EQ(&mine.Bars[2], &copy.Tracks[0].Bars[2]);
    EXPECT_TRUE(copy.Tracks[1].Bars.sharesWith(std::as_const(Document).Tracks[1].Bars));
}
