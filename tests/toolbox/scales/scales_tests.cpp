/*
 * Tests for scale types: built-in scale files written as 30-digit lines, the rules that turn a
 * digit line and a key into tablature labels, fretboard dots and creator dots, the creator's click
 * mapping and its group writer, the looper's stepping, and the ScaleManager page driven as a user
 * would. The free functions in ts are checked first on plain data. The ScalePage fixture then
 * points user data at a temporary folder, opens recording MIDI and builds the page with a host
 * whose two callbacks only count calls, so each page test can read the files written, the MIDI
 * messages sent and the dialogs shown.
 */
#include "FileSizeLimit.h"
#include "RecordingDevice.h"
#include "UserPick.h"
#include "platform/dialogs/RecordingDialogs.h"
#include "platform/midi/MidiOut.h"
#include "platform/midi/recording/RecordingMidi.h"
#include "platform/savefile/SaveFile.h"
#include "platform/timer/ManualTimerService.h"
#include "platform/userdata/UserData.h"
#include "platform/vb/Vb.h"
#include "playback/MIDI_CMD.h"
#include "playback/MIDI_OUT.h"
#include "playback/ctlHiPreTimer.h"
#include "toolbox/scales/ScaleManager.h"
#include "toolbox/ChordTypes/ChordTypes.h"
#include "toolbox/scales/ScaleTypes.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <map>
#include <set>
#include <string>

namespace ts = toolbox::scales;

namespace {

// A file that cannot be opened reads as "<missing>", so a byte comparison fails showing that text
// rather than an empty array.
QByteArray bytesOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Turns a literal line into ScaleDigits the way a file's first field is read, so rule tests need
// no file.
ts::ScaleDigits digits(const char* line) { return ts::digitsOfLine(QString::fromLatin1(line)); }

// Labels of a shown type, string by string (low E first), empty slots as "-".
QString labelsText(const ts::ScaleShown& s) {
    QStringList out;
    for (const auto& str : s.labels) {
        QStringList row;
        for (const QString& l : str)
            row << (l.isEmpty() ? QStringLiteral("-") : l);
        out << row.join(',');
    }
    // Strings are joined by spaces and slots by commas, e.g. "5,8,-,-,- 5,7,-,-,- ...".
    return out.join(' ');
}

TEST(ScaleFiles, BuiltInsAreWrittenOnceAsPaddedThirtyDigitLines) {
    QTemporaryDir root;
    const QString folder = root.filePath("My Scale Types");
    ts::ensureBuiltInScaleTypes(folder);
    const QStringList files = ts::listScaleTypes(folder);
    // The built-ins are 36 types, and the listing puts "2nd Mode of In Sen" first.
    ASSERT_EQ(files.size(), 36);
    EXPECT_EQ(files.first(), "2nd Mode of In Sen");
    // Each group is padded with 9s to five digits and the six are joined, with CRLF after: Major's
    // groups 024, 024, 124, 124, 245 and an empty one give 02499 02499 12499 12499 24599 99999.
    EXPECT_EQ(bytesOf(folder + "/Major"), "024990249912499124992459999999\r\n");
    EXPECT_EQ(bytesOf(folder + "/Basic Pentatonic"), "039990299902999029990399903999\r\n");
    // Every built-in's first field is the full 30 digits, so no group is longer than five.
    for (const QString& f : files)
        EXPECT_EQ(toolbox::readFirstField(folder + "/" + f).size(), 30) << f.toStdString();
    // A folder with the user's types is left alone.
    QFile::remove(folder + "/Major");
    ts::ensureBuiltInScaleTypes(folder);
    // Once the folder exists, a built-in the user deleted is not written back.
    EXPECT_FALSE(QFile::exists(folder + "/Major"));
}

TEST(ScaleFiles, BuiltInsAStartCouldNotWriteAreWrittenByTheNextAndTheReasonIsTold) {
    QTemporaryDir root;
    const QString folder = root.filePath("My Scale Types");
    {
        // Writes fail while this limit is in scope, so the first call must throw WriteError
        // carrying the reason text tested below.
        FileSizeLimit limit(4);
        try {
            ts::ensureBuiltInScaleTypes(folder);
            ADD_FAILURE() << "no failure told";
        } catch (const platform::WriteError& e) {
            EXPECT_EQ(e.reason(), "The built-in scale types could not be written. There is not enough space on the disk.");
        }
    }
    // With the limit gone, a folder left part-written by the failed call is filled to all 36 types
    // rather than taken as the user's.
    ts::ensureBuiltInScaleTypes(folder);
    EXPECT_EQ(ts::listScaleTypes(folder).size(), 36);
}

TEST(ScaleFiles, BuiltInTypesHoldTheNotesTheirNamesMean) {
    // In E, each octave the shape covers holds the same notes.
    const std::map<std::string, QString> meant = {
        {"Major", "E F# G# A B C# D#"},
        {"Natural Minor", "E F# G A B C D"},
        {"Harmonic Minor", "E F# G A B C D#"},
        {"Melodic Minor", "E F# G A B C# D#"},
        {"Arabian", "E F# G# A A# C D"},
        {"Balinese", "E F G B C"},
        {"Byzantine", "E F G# A B C D#"},
        {"Diminished Scale HW", "E F G G# A# B C# D"},
        {"Diminished Scale WH", "E F# G A A# C C# D#"},
        {"East Indian Purvi", "E F G# A# B C D#"},
        {"Enigmatic", "E F G# A# C D D#"},
        {"Harmonic Major", "E F# G# A B C D#"},
        {"Hijaz", "E F G# A B C D"},
        {"Hungarian Gypsy", "E F# G A# B C D"},
        {"Hungarian Major", "E G G# A# B C# D"},
        {"Hungarian Minor", "E F# G A# B C D#"},
        {"Neopolitan Major", "E F G A B C# D#"},
        {"Oriental", "E F G# A A# C# D"},
        {"Persian", "E F G# A A# C D#"},
        {"Whole Tone Scale", "E F# G# A# C D"},
        {"Major Pentatonic", "E F# G# B C#"},
        {"Minor Pentatonic", "E G A B D"},
        {"Suspended Pentatonic", "E F# A B D"},
        {"Japanese In Sen Scale", "E F A B D"},
        {"2nd Mode of In Sen", "E G# A# C# D#"},
        {"Dorian", "E F# G A B C# D"},
        {"Phrygian", "E F G A B C D"},
        {"Lydian", "E F# G# A# B C# D#"},
        {"Mixolydian", "E F# G# A B C# D"},
        {"Locrian", "E F G A A# C D"},
        {"Phrygian #6", "E F G A B C# D"},
        {"Lydian Augmented", "E F# G# A# C C# D#"},
        {"Lydian Dominant", "E F# G# A# B C# D"},
        {"Fifth Mode", "E F# G# A B C D"},
        {"Locrian #2", "E F# G A A# C D"},
        {"Basic Pentatonic", "E G A B D"},
    };
    // One expected note set for each of the 36 built-ins, so a built-in missing from this map
    // fails below.
    ASSERT_EQ(meant.size(), 36u);
    // Pitch-class names counted from E, because notes are measured in semitones above the low E.
    static const char* const names[] = {"E", "F", "F#", "G", "G#", "A", "A#", "B", "C", "C#", "D", "D#"};
    for (const auto& t : ts::builtInScaleTypes()) {
        QString line;
        // Padding and joining the groups rebuilds the same 30-digit line the built-in's file
        // holds.
        for (const char* g : t.groups)
            line += ts::padGroup(QString::fromLatin1(g));
        // Shown in E (offset 0), each label is the plain fret number on its string.
        const ts::ScaleShown shown = ts::showScale(ts::keyOffset("E"), ts::digitsOfLine(line));
        // Notes above the low E, in the order of the strings.
        std::vector<int> notes;
        for (int s = 0; s < ts::kStrings; ++s)
            for (const QString& label : shown.labels[size_t(s)])
                if (!label.isEmpty())
                    notes.push_back(ts::kOpenPitch[size_t(s)] - 40 + label.toInt());
        std::sort(notes.begin(), notes.end());
        std::set<int> classes;
        for (int n : notes)
            classes.insert(n % 12);
        QStringList text;
        for (int c : classes)
            text << names[c];
        // Sorted from E: C and D come after B.
        std::sort(text.begin(), text.end(), [&](const QString& a, const QString& b) {
            const auto at = [&](const QString& n) { return std::find(std::begin(names), std::end(names), n) - names; };
            return at(a) < at(b);
        });
        ASSERT_EQ(meant.count(t.name), 1u) << t.name;
        EXPECT_EQ(text.join(' '), meant.at(t.name)) << t.name;
        // No octave the shape covers whole lacks a note of the scale or holds another.
        for (int octave = 0; (octave + 1) * 12 <= notes.back(); ++octave) {
            std::set<int> inOctave;
            for (int n : notes)
                if (n >= octave * 12 && n < (octave + 1) * 12)
                    inOctave.insert(n % 12);
            EXPECT_EQ(inOctave, classes) << t.name << " octave " << octave;
        }
    }
}

TEST(ScaleFiles, WrongBuiltInsOfEarlierVersionsAreMendedAndTheUsersKept) {
    QTemporaryDir root;
    const QString folder = root.filePath("My Scale Types");
    ts::ensureBuiltInScaleTypes(folder);
    // As earlier versions wrote them: Dorian with D#, Minor Pentatonic as E F# G B C#.
    ts::WriteScaleFile(folder, "Dorian", {"023", "024", "12", "9", "9", "9"});
    ts::WriteScaleFile(folder, "Minor Pentatonic", {"023", "24", "2", "9", "9", "9"});
    // The user's own change of a built-in, and a type of the user's.
    ts::WriteScaleFile(folder, "Phrygian", {"013", "023", "12", "1", "9", "9"});
    ts::WriteScaleFile(folder, "Mine", {"023", "24", "2", "9", "9", "9"});
    ts::ensureBuiltInScaleTypes(folder);
    // The old wrong Dorian and Minor Pentatonic are rewritten with the built-in digits.
    EXPECT_EQ(bytesOf(folder + "/Dorian"), "023990249902999999999999999999\r\n");
    EXPECT_EQ(bytesOf(folder + "/Minor Pentatonic"), "039990299902999999999999999999\r\n");
    // A changed Phrygian that matches neither built-in nor an old wrong version is kept as the
    // user wrote it.
    EXPECT_EQ(bytesOf(folder + "/Phrygian"), "013990239912999199999999999999\r\n");
    // Mine holds the same digits as the old wrong Minor Pentatonic, yet stays: mending goes by
    // name and content together, not content alone.
    EXPECT_EQ(bytesOf(folder + "/Mine"), "023992499929999999999999999999\r\n");
    // The 36 built-ins plus Mine.
    EXPECT_EQ(ts::listScaleTypes(folder).size(), 37);
}

TEST(ScaleFiles, GroupsArePaddedAndUnsafeNamesRefused) {
    struct Row {
        const char* in;
        const char* out;
    };
    // Short groups are filled with 9s to five digits; a six-digit group is returned unchanged.
    for (const Row& r : {Row{"", "99999"}, Row{"0", "09999"}, Row{"0145", "01459"}, Row{"012345", "012345"}})
        EXPECT_EQ(ts::padGroup(r.in), r.out) << r.in;
    QTemporaryDir root;
    const std::array<QString, 6> groups{"0", "", "", "", "", ""};
    // An empty name, a path separator, a parent reference or a tab is refused with runtime_error.
    for (const char* bad : {"", "a/b", "..", "x\ty"})
        EXPECT_THROW(ts::WriteScaleFile(root.path(), bad, groups), std::runtime_error) << bad;
    // A refused name leaves no file behind.
    EXPECT_EQ(QDir(root.path()).entryList(QDir::Files).size(), 0);
}

TEST(ScaleRules, WhatATypeShowsInAKey) {
    struct Row {
        const char* line;
        const char* key;
        const char* labels;
    };
    const Row rows[] = {
        {"039990299902999029990399903999", "A", "5,8,-,-,- 5,7,-,-,- 5,7,-,-,- 5,7,-,-,- 5,8,-,-,- 5,8,-,-,-"},
        {"024990249912499124992459999999", "E", "0,2,4,-,- 0,2,4,-,- 1,2,4,-,- 1,2,4,-,- 2,4,5,-,- -,-,-,-,-"},
        // A creator type keeps its gaps; 6..8 are empty too.
        {"092949999999999999999999967895", "D#", "11,-,13,-,15 -,-,-,-,- -,-,-,-,- -,-,-,-,- -,-,-,-,- -,-,-,-,16"},
        {"999999999999999999999999999999", "A", "-,-,-,-,- -,-,-,-,- -,-,-,-,- -,-,-,-,- -,-,-,-,- -,-,-,-,-"},
    };
    for (const Row& r : rows) {
        // The label for a digit is the digit plus the key offset, e.g. 4 in D# (offset 11) shows
        // 15.
        const ts::ScaleShown s = ts::showScale(ts::keyOffset(r.key), digits(r.line));
        EXPECT_EQ(labelsText(s), r.labels) << r.line << " " << r.key;
    }
    // A creator column is set when a digit equals its column; the last string's 5 is past the five
    // columns, so it shows a fret-16 dot but no creator dot, while string 0's leading 0 sets
    // column 0.
    const ts::ScaleShown d = ts::showScale(ts::keyOffset("D#"), digits("099999999999999999999999999995"));
    EXPECT_TRUE(d.dots[5][16]);  // digit 5: highest fret a type reaches
    EXPECT_FALSE(d.creator[5][4]);
    EXPECT_TRUE(d.creator[0][0]);
    // A 29-digit line, a non-digit and an empty line each throw TypeMismatchError.
    for (const char* bad : {"03999029990299902999039990399", "0399902999029990299903999039x9", ""})
        EXPECT_THROW(ts::showScale(0, digits(bad)), vb::TypeMismatchError) << bad;
    // An unknown key name gives offset 0, the same as E.
    EXPECT_EQ(ts::keyOffset("H"), 0);
    EXPECT_EQ(ts::keyOffset("D#"), 11);
}

TEST(ScaleRules, CreatorClicksFollowTheDrawnRowsAndColumns) {
    struct Row {
        double x, y;
        int string;  // file order, -1 none
        int column;
    };
    // Rows are drawn 16 px apart from y 16, dots 17 px high; columns 24 px apart from x 0.
    const Row rows[] = {
        {8, 24, 5, 0},   {8, 1, 5, 0},       {8, 31, 5, 0},  {8, 32, 4, 0},  {8, 47, 4, 0},  {8, 48, 3, 0},
        {8, 63, 3, 0},   {8, 64, 2, 0},      {8, 79, 2, 0},  {8, 80, 1, 0},  {8, 95, 1, 0},  {8, 96, 0, 0},
        {8, 135, 0, 0},  {8, 500, 0, 0},     {8, 0, -1, 0},  {8, -4, -1, 0}, {16, 40, 4, 0}, {19, 40, 4, 0},
        {21, 40, 4, 1},  {40, 40, 4, 1},     {88, 40, 4, 3}, {89, 40, 4, 3}, {93, 40, 4, 4}, {-3, 40, 4, 0},
        {500, 40, 4, 4}, {32.9, 31.9, 5, 1},
    };
    for (const Row& r : rows) {
        ts::CreatorDots dots{};
        const ts::CreatorClick c = ts::creatorMouseDown(dots, r.x, r.y);
        EXPECT_EQ(c.string, r.string) << r.x << "," << r.y;
        EXPECT_EQ(c.column, r.column) << r.x << "," << r.y;
        if (r.string < 0) {
            EXPECT_TRUE(c.notes.empty());
            continue;
        }
        // One dot switches and only its note sounds; a shown dot goes off silently.
        EXPECT_EQ(c.notes, std::vector<int16_t>{int16_t(ts::kOpenPitch[size_t(r.string)] + r.column)});
        EXPECT_TRUE(dots[size_t(r.string)][size_t(r.column)]);
        // A second click on the same place turns the dot off and sends no note.
        const ts::CreatorClick again = ts::creatorMouseDown(dots, r.x, r.y);
        EXPECT_FALSE(dots[size_t(r.string)][size_t(r.column)]);
        EXPECT_TRUE(again.notes.empty());
    }
    ts::CreatorDots grid{};
    grid[0] = {true, false, true, false, true};
    grid[5] = {true, true, true, true, true};
    // A set column k writes digit k and an unset one writes 9, so {on, off, on, off, on} gives
    // 09294 and an empty string 99999.
    const auto g = ts::creatorGroups(grid);
    EXPECT_EQ(g[0], "09294");
    EXPECT_EQ(g[1], "99999");
    EXPECT_EQ(g[5], "01234");
}

TEST(ScaleRules, LooperPlaysEachFilledLabelThenOneSilentTick) {
    const ts::ScaleShown s = ts::showScale(ts::keyOffset("A"), digits("039990299902999029990399903999"));
    // Labels flattened string by string, so index n is string n / 5, slot n % 5.
    std::array<QString, 30> labels;
    for (int n = 0; n < 30; ++n)
        labels[size_t(n)] = s.labels[size_t(n / 5)][size_t(n % 5)];
    int16_t step = 0;
    std::vector<int> notes;
    for (int tick = 0; tick < 14; ++tick) {
        // loopTick moves step on and returns the index of the next filled label, or nullopt for a
        // silent tick.
        const auto k = ts::loopTick(step, labels);
        // A silent tick is recorded as 0 so the rest between passes shows in the sequence.
        notes.push_back(k ? ts::kOpenPitch[size_t(*k / 5)] + labels[size_t(*k)].toInt() : 0);
    }
    // Basic Pentatonic in A fills 12 labels, sounding 45 up to 72; one silent tick follows, then
    // the pass starts again at 45.
    EXPECT_EQ(notes, (std::vector<int>{45, 48, 50, 52, 55, 57, 60, 62, 64, 67, 69, 72, 0, 45}));

    // Last filled label at step 29: the pass wraps without a silent tick.
    std::array<QString, 30> last{};
    last[0] = "1";
    last[29] = "2";
    step = 0;
    // With a filled label at the last index, the pass wraps straight back to index 0 with step
    // reset to 0 and no silent tick between.
    EXPECT_EQ(ts::loopTick(step, last), 0);
    EXPECT_EQ(ts::loopTick(step, last), 29);
    EXPECT_EQ(step, 0);
    EXPECT_EQ(ts::loopTick(step, last), 0);
    std::array<QString, 30> none{};
    // With nothing filled the tick is silent and step stays at 0.
    EXPECT_EQ(ts::loopTick(step, none), std::nullopt);
    EXPECT_EQ(step, 0);
}

class ScalePage : public ::testing::Test {
protected:
    // The looper ticks only when a test says so.
    platform::timer::ManualTimerService timers;

    // The user data root is set before the page is built so InitScaleTypes writes its folder under
    // the temporary directory, and recording MIDI is opened first so every message the page sends
    // is recorded.
    void SetUp() override {
        platform::setUserDataRoot(root.path());
        openRecordingMidi(rec);
        ts::ScaleManagerHost host;
        // The callbacks only count calls, letting tests check when the sound-off timer restarts
        // and when the loop panel shows.
        host.restartSoundOff = [this] { ++soundOffRestarts; };
        host.showLoopStop = [this] { ++loopPanels; };
        page = std::make_unique<ts::ScaleManager>(nullptr, host);
        page->InitScaleTypes();
    }
    void TearDown() override {
        // The page is destroyed before MIDI closes and the user data root is cleared.
        page.reset();
        closeRecordingMidi();
        platform::setUserDataRoot({});
    }
    QString folder() const { return root.filePath("My Scale Types"); }
    // The key is picked before the type, so the type pick redraws in the chosen key.
    void show(const QString& type, const QString& key) {
        pickItem(page->ScKey(), page->ScKey()->findItems(key, Qt::MatchExactly).first());
        pickItem(page->scType(), page->scType()->findItems(type, Qt::MatchExactly).first());
    }
    // Each string has 19 fretboard dots, 0 through 18.
    int visibleDots(int string) const {
        int n = 0;
        for (int i = 0; i < 19; ++i)
            n += page->scaleDot(string, i)->isHidden() ? 0 : 1;
        return n;
    }

    QTemporaryDir root;
    platform::midi::RecordingMidi& rec = platform::midi::RecordingMidi::instance();
    platform::RecordingDialogs dialogs;
    std::unique_ptr<ts::ScaleManager> page;
    int soundOffRestarts = 0;
    int loopPanels = 0;
};

TEST_F(ScalePage, FirstStartShowsTheFirstTypeInKeyA) {
    // All 36 built-ins are listed, option label 4 shows the first type and label 5 the key A.
    EXPECT_EQ(page->scType()->count(), 36);
    EXPECT_EQ(page->lblScaleOption(4)->text(), "2nd Mode of In Sen");
    EXPECT_EQ(page->lblScaleOption(5)->text(), "A");
    show("Basic Pentatonic", "A");
    EXPECT_EQ(page->noteLabel(0, 0)->text(), "5");
    EXPECT_EQ(page->noteLabel(0, 1)->text(), "8");
    EXPECT_EQ(page->noteLabel(1, 1)->text(), "7");
    EXPECT_EQ(page->noteLabel(0, 2)->text(), "");
    EXPECT_FALSE(page->scaleDot(0, 5)->isHidden());
    EXPECT_FALSE(page->scaleDot(5, 8)->isHidden());
    // String 2's group 02999 gives two dots.
    EXPECT_EQ(visibleDots(2), 2);
    // Group 03999 sets creator columns 0 and 3, so column 3 shows and column 1 stays hidden.
    EXPECT_FALSE(page->creatorDot(0, 3)->isHidden());
    EXPECT_TRUE(page->creatorDot(0, 1)->isHidden());
    // A key pick redraws at once; the label reads the key.
    show("Basic Pentatonic", "E");
    EXPECT_EQ(page->lblScaleOption(5)->text(), "E");
    // In E (offset 0) the same digit 3 reads 3 instead of 8.
    EXPECT_EQ(page->noteLabel(0, 1)->text(), "3");
}

// A file that is not a scale type (too short, not digits, empty) says so, and neither the
// tablature nor the creator shows anything of it or of the type before it.
TEST_F(ScalePage, ADamagedFileSaysSoAndShowsNothing) {
    // Too short, empty, and not digits.
    const QByteArray rows[] = {"0249902499\r\n", "", "garbage garbage garbage garbage\r\n"};
    for (const QByteArray& content : rows) {
        // Showing Major first gives the page an earlier type whose dots and labels must not
        // survive the damaged pick.
        show("Major", "A");
        QFile f(folder() + "/Broken");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
        f.close();
        page->scType()->addItem("Broken");
        dialogs.clear();
        // Answers the corruption message box so the pick can finish.
        dialogs.answerMsgBox(platform::vbOK);
        pickRow(page->scType(), page->scType()->count() - 1);
        ASSERT_EQ(dialogs.shown().size(), 1u);
        EXPECT_EQ(dialogs.shown()[0].prompt, "The scale type 'Broken' is corrupt and cannot be opened.");
        for (int s = 0; s < 6; ++s) {
            EXPECT_EQ(visibleDots(s), 0);
            EXPECT_EQ(page->noteLabel(s, 0)->text(), "");
        }
        EXPECT_TRUE(page->creatorDot(0, 0)->isHidden());  // nothing of Major's grid stays
        // Removes the added item so each content gets a fresh Broken entry.
        delete page->scType()->takeItem(page->scType()->count() - 1);
    }
}

// A name the user typed shows as typed, markup and all, at its own width.
TEST_F(ScalePage, ATypeNameWithMarkupShowsAsTyped) {
    const QString name = "<b>Bold <i>type";
    page->scType()->addItem(name);
    pickRow(page->scType(), page->scType()->count() - 1);
    QLabel* shown = page->lblScaleOption(4);
    EXPECT_EQ(shown->text(), name);
    // A width within 2 px of the plain text's advance shows the tags are drawn as characters, not
    // applied as formatting.
    EXPECT_NEAR(shown->sizeHint().width(), shown->fontMetrics().horizontalAdvance(name), 2);
}

TEST_F(ScalePage, MarkerColourHighlightsAndHands) {
    show("Basic Pentatonic", "A");
    page->scaleDot(0, 5)->SetFillColor(ts::kHighlight);
    // Setting the marker value recolours fretboard and creator dots alike, replacing the highlight
    // set just before.
    page->MarkerEdit1()->setValue(1);
    EXPECT_EQ(page->scaleDot(0, 5)->FillColor(), 0x0000FFu);
    EXPECT_EQ(page->creatorDot(3, 4)->FillColor(), 0x0000FFu);

    const int x0 = page->scaleDot(2, 0)->x();
    const int x18 = page->scaleDot(2, 18)->x();
    const int x9 = page->scaleDot(2, 9)->x();
    // Option 2 switches hands: dots 0 and 18 swap places and the middle dot 9 stays put, with
    // shown dots staying shown.
    page->lblScaleOption_Click(2);
    EXPECT_TRUE(page->printSource().leftHanded);
    EXPECT_EQ(page->scaleDot(2, 0)->x(), x18);
    EXPECT_EQ(page->scaleDot(2, 18)->x(), x0);
    EXPECT_EQ(page->scaleDot(2, 9)->x(), x9);
    EXPECT_FALSE(page->scaleDot(0, 5)->isHidden());
    page->lblScaleOption_Click(2);
    EXPECT_FALSE(page->printSource().leftHanded);
    // Switching back restores the right-handed picture and the original positions.
    EXPECT_EQ(page->fretboardPicture(), ts::FretboardPicture::RightHanded);
    EXPECT_EQ(page->scaleDot(2, 0)->x(), x0);
}

TEST_F(ScalePage, DeleteAsksAndOnlyYesRemoves) {
    show("Major", "A");
    // A No answer leaves the file and the list as they were.
    dialogs.answerMsgBox(platform::vbNo);
    page->lblScaleOption_Click(1);
    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_EQ(dialogs.shown()[0].prompt,
              "Are you sure you would like to delete the 'Major' Scale Type? Deleting is not undo-able.");
    EXPECT_EQ(dialogs.shown()[0].title, "Confirmation Required");
    EXPECT_TRUE(QFile::exists(folder() + "/Major"));
    dialogs.answerMsgBox(platform::vbYes);
    page->lblScaleOption_Click(1);
    EXPECT_FALSE(QFile::exists(folder() + "/Major"));
    // Yes deletes the file, the list drops to 35 and the page falls back to the first type.
    EXPECT_EQ(page->scType()->count(), 35);
    EXPECT_EQ(page->lblScaleOption(4)->text(), "2nd Mode of In Sen");
}

// What is drawn is what a click hits: every dot lies whole in the picture, and a click on its
// centre switches that dot and sounds its note.
TEST_F(ScalePage, AClickOnACreatorDotSwitchesThatDot) {
    QWidget* pic = page->PicScaleCreator();
    for (int s = 0; s < ts::kStrings; ++s)
        for (int c = 0; c < ts::kSlots; ++c) {
            SCOPED_TRACE(testing::Message() << "string " << s << " column " << c);
            page->ClearScaleCreator();
            ts::ShapeDot* dot = page->creatorDot(s, c);
            // Each dot's rectangle lies wholly inside the picture, so its centre can be clicked.
            EXPECT_TRUE(pic->rect().contains(dot->geometry()));
            const QPointF centre = QRectF(dot->geometry()).center();
            QMouseEvent press(QEvent::MouseButtonPress, centre, pic->mapToGlobal(centre), Qt::LeftButton,
                              Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(pic, &press);
            EXPECT_FALSE(dot->isHidden());
            int shown = 0;
            for (int s2 = 0; s2 < ts::kStrings; ++s2)
                for (int c2 = 0; c2 < ts::kSlots; ++c2)
                    shown += page->creatorDot(s2, c2)->isHidden() ? 0 : 1;
            // After ClearScaleCreator, one click leaves exactly one creator dot shown.
            EXPECT_EQ(shown, 1);
            EXPECT_EQ(rec.messageTexts().last(),
                      QString("90 %1 7F").arg(ts::kOpenPitch[size_t(s)] + c, 2, 16, QChar('0')).toUpper());
        }
}

TEST_F(ScalePage, CreatorSavesItsGridAndReportsBadNames) {
    show("Major", "A");
    // Clearing all six strings makes the saved file 30 9s.
    for (int i = 0; i < 6; ++i)
        page->imgClearScaleString_Click(i);
    dialogs.answerMsgBox(platform::vbOK);
    page->SaveUserScale("Empty");
    EXPECT_EQ(bytesOf(folder() + "/Empty"), QByteArray(30, '9') + "\r\n");
    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_EQ(dialogs.shown()[0].title, "Scale Added");
    EXPECT_EQ(dialogs.shown()[0].prompt, "The new scale 'Empty' has successfully been added to your list.");
    // Saving does not switch the page to the new type, though the list grows to 37.
    EXPECT_EQ(page->lblScaleOption(4)->text(), "Major");  // keeps showing its type
    EXPECT_EQ(page->scType()->count(), 37);

    // y 40 falls in string 4's band and x 50 in column 2; the test expects note 61, sent as hex
    // 3D.
    page->PicScaleCreator_MouseDown(50, 40);  // B dot 2 on, note 61
    EXPECT_FALSE(page->creatorDot(4, 2)->isHidden());
    EXPECT_TRUE(page->creatorDot(5, 2)->isHidden());
    EXPECT_EQ(rec.messageTexts().last(), "90 3D 7F");
    // Each creator note restarts the sound-off timer once.
    EXPECT_EQ(soundOffRestarts, 1);

    dialogs.clear();
    dialogs.answerMsgBox(platform::vbOK);
    page->SaveUserScale("");
    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_EQ(dialogs.shown()[0].title, "Validation Error");
    EXPECT_TRUE(dialogs.shown()[0].prompt.startsWith("The scale '' cannot be saved."));
    dialogs.answerMsgBox(platform::vbOK);
    page->SaveUserScale("../escape");
    // A name reaching outside the folder is refused and writes nothing outside it.
    EXPECT_FALSE(QFile::exists(root.filePath("escape")));
    EXPECT_EQ(dialogs.shown().back().title, "Validation Error");
}

// Every pixel of every drawn creator dot, as painted (a row's last pixel row is painted over by
// the dot above it), switches the dot the user sees there.
TEST_F(ScalePage, EveryPixelOfADrawnCreatorDotHitsThatDot) {
    QWidget* pic = page->PicScaleCreator();
    page->ClearScaleCreator();
    // The picture with no dots is the baseline each one-dot picture is compared against.
    const QImage empty = pic->grab().toImage();
    std::map<std::pair<int, int>, std::pair<int, int>> owner;  // pixel -> topmost dot drawn there
    // Painting high E first means a later, lower string's dot overwrites owner on shared pixels,
    // matching which dot lies on top.
    for (int s = ts::kStrings - 1; s >= 0; --s)                // in painting order: high E first
        for (int c = 0; c < ts::kSlots; ++c) {
            page->ClearScaleCreator();
            page->creatorDot(s, c)->show();
            const QImage one = pic->grab().toImage();
            int inked = 0;
            for (int y = 0; y < one.height(); ++y)
                for (int x = 0; x < one.width(); ++x)
                    if (one.pixel(x, y) != empty.pixel(x, y)) {
                        owner[{x, y}] = {s, c};
                        ++inked;
                    }
            // Each dot must change at least 150 pixels, so a dot drawn off the picture or tiny
            // fails here.
            EXPECT_GE(inked, 150) << s << "," << c;
        }
    for (const auto& [at, dot] : owner) {
        ts::CreatorDots dots{};
        // Every inked pixel, sent through the click rule, must name the dot that owns it.
        const ts::CreatorClick click = ts::creatorMouseDown(dots, at.first, at.second);
        ASSERT_EQ(std::make_pair(click.string, click.column), dot)
            << "pixel " << at.first << "," << at.second;
    }
}

// The Scale Manager's fretboard: dot i of a string marks fret i, so it lies i - 1 fret lines past the
// nut (dot 0, the open string, just behind it), for either hand.
TEST_F(ScalePage, FretboardDotsSitOverTheirFrets) {
    for (bool left : {false, true}) {
        SCOPED_TRACE(left ? "left-handed" : "right-handed");
        if (left)
            page->lblScaleOption_Click(2);
        const QLabel* board = page->findChild<QLabel*>("picScaleFretboard");
        ASSERT_NE(board, nullptr);
        const QImage img = board->pixmap().toImage();
        // Fret lines and the nut, read across the picture's top row, above every string.
        std::vector<int> frets;
        std::vector<int> nut;
        for (int x = 0; x < img.width(); ++x) {
            const QColor c = img.pixelColor(x, 0);
            // Along the top row, black pixels are the nut and grey 120 pixels are fret lines; the
            // nut is 3 px wide, so nut[1] is its middle.
            if (c == QColor(Qt::black))
                nut.push_back(x);
            else if (c == QColor(120, 120, 120))
                frets.push_back(x);
        }
        ASSERT_EQ(nut.size(), 3u);
        ASSERT_EQ(frets.size(), 17u);
        // Towards the bridge is rightwards for a right-handed board and leftwards for a
        // left-handed one.
        const auto towardsBridge = [left](int a, int b) { return left ? a < b : a > b; };
        for (int i = 0; i < 19; ++i) {
            const ts::ShapeDot* d = page->scaleDot(2, i);
            const int centre = d->x() + d->width() / 2;
            int passed = 0;
            for (int f : frets)
                passed += towardsBridge(centre, f) ? 1 : 0;
            // The open-string dot stays on the nut's far side from the bridge, within half its
            // width plus 3 px of the nut's middle.
            if (i == 0) {
                EXPECT_FALSE(towardsBridge(centre, nut[1])) << "the open-string dot lies past the nut";
                EXPECT_LE(std::abs(centre - nut[1]), d->width() / 2 + 3)
                    << "the open-string dot is away from the nut";
            } else {
                EXPECT_TRUE(towardsBridge(centre, nut[1])) << i;
                // Dot i has passed exactly i - 1 fret lines, e.g. dot 3 lies between the second
                // and third lines.
                EXPECT_EQ(passed, i - 1) << "dot " << i;
            }
        }
    }
}

// Each fret digit of the tablature straddles its string line, and a click on any of its pixels
// lands on its label.
TEST_F(ScalePage, TablatureDigitsStraddleTheirLinesAndTakeTheirClicks) {
    show("Major", "A");
    QWidget* tab = page->findChild<QWidget*>("Picture1");
    ASSERT_NE(tab, nullptr);
    const QImage img = tab->grab().toImage();
    std::vector<int> lines;  // string lines, top first, read at the picture's left margin
    for (int y = 0; y < img.height(); ++y)
        if (img.pixelColor(10, y) == QColor(128, 128, 128))
            lines.push_back(y);
    ASSERT_EQ(lines.size(), 6u);
    int digits = 0;
    for (int s = 0; s < ts::kStrings; ++s)
        for (int k = 0; k < ts::kSlots; ++k) {
            ts::ToolLabel* l = page->noteLabel(s, k);
            if (l->text().isEmpty())
                continue;
            ++digits;
            // This digit's ink: the picture with only this label shown.
            for (int s2 = 0; s2 < ts::kStrings; ++s2)
                for (int k2 = 0; k2 < ts::kSlots; ++k2)
                    page->noteLabel(s2, k2)->setVisible(s2 == s && k2 == k);
            const QImage alone = tab->grab().toImage();
            for (int s2 = 0; s2 < ts::kStrings; ++s2)
                for (int k2 = 0; k2 < ts::kSlots; ++k2)
                    page->noteLabel(s2, k2)->show();
            // Lines are read top first while string 0 is low E at the bottom, so string s uses
            // line kStrings - 1 - s.
            const int line = lines[size_t(ts::kStrings - 1 - s)];
            int top = INT_MAX, bottom = INT_MIN;
            for (int y = 0; y < alone.height(); ++y)
                for (int x = 0; x < alone.width(); ++x)
                    if (qGray(alone.pixel(x, y)) < 100) {
                        top = std::min(top, y);
                        bottom = std::max(bottom, y);
                        const QWidget* hit = tab->childAt(x, y);
                        EXPECT_EQ(hit, l)
                            << "pixel " << x << "," << y << " of " << l->objectName().toStdString()
                            << " hits " << (hit ? hit->objectName().toStdString() : "nothing");
                    }
            SCOPED_TRACE(testing::Message() << l->objectName().toStdString() << " ink " << top << ".."
                                            << bottom << " line " << line);
            EXPECT_LT(top, line);
            EXPECT_GT(bottom, line);
            // The ink's vertical middle must lie within 1 px of the line, with ink above and below
            // it.
            EXPECT_LE(std::abs((top + bottom) / 2.0 - line), 1.0);
        }
    EXPECT_GT(digits, 10);
}

TEST_F(ScalePage, NoteClicksAndTheLooperSoundOnChannelZero) {
    show("Basic Pentatonic", "A");
    // Slot 2 of low E is empty in this type, so nothing is sent.
    page->PlayScaleNote(0, 2);  // empty: nothing
    EXPECT_TRUE(rec.messageTexts().isEmpty());
    page->PlayScaleNote(5, 1);  // high E fret 8 = 72
    const QStringList sent = rec.messageTexts();
    // Of the 21 messages only the last three are checked; the note-on 48 hex is 72, high E's open
    // pitch 64 plus fret 8.
    ASSERT_EQ(sent.size(), 18 + 3);
    EXPECT_EQ(sent.mid(18), (QStringList{"B0 00 80", "C0 19", "90 48 7F"}));
    EXPECT_EQ(soundOffRestarts, 1);

    rec.clearRecord();
    // Option 6 starts the looper: the loop panel shows once and the timer runs at 400 ms.
    page->lblScaleOption_Click(6);
    EXPECT_EQ(loopPanels, 1);
    EXPECT_TRUE(page->tmrScaleLooper()->Enabled());
    EXPECT_EQ(page->tmrScaleLooper()->Interval(), 400);
    // Two ticks reach low E's second label, fret 8, so 40 + 8 = 48 (hex 30) sounds.
    page->tmrScaleLooper_Timer();
    page->tmrScaleLooper_Timer();
    EXPECT_EQ(rec.messageTexts().last(), "90 30 7F");  // 40 + 8
    // The current dot and its label take the highlight, while the previous dot at fret 5 returns
    // to 0x00FFFF.
    EXPECT_EQ(page->scaleDot(0, 8)->FillColor(), ts::kHighlight);
    EXPECT_EQ(page->scaleDot(0, 5)->FillColor(), 0x00FFFFu);
    EXPECT_EQ(page->noteLabel(0, 1)->ForeColor(), ts::kHighlight);
    EXPECT_EQ(soundOffRestarts, 1);  // looped notes leave the sound-off timer alone
    // Stopping disables the timer and returns the highlighted dot to its normal colour.
    page->StopScaleLoop();
    EXPECT_FALSE(page->tmrScaleLooper()->Enabled());
    EXPECT_EQ(page->scaleDot(0, 8)->FillColor(), 0x00FFFFu);
}

}  // namespace
