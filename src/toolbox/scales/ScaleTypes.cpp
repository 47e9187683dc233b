/*
 * Keeps the scale-type rules that need no widgets: the built-in type table, writing and seeding
 * type files, reading a type's thirty digits, and turning them into labels and dots for a key. It
 * also maps mouse pixels on the creator grid to a string and column, and steps the looper over the
 * label texts. Built-in types are written by padding each group to five characters and joining the
 * six groups into one line. A line read back is split into single digits by digitsOfLine before
 * showScale turns it into labels and dots. Shared state is limited to function-local static tables
 * and the loop step the caller passes by reference.
 */
#include "toolbox/scales/ScaleTypes.h"

#include "platform/savefile/SaveFile.h"
#include "platform/userdata/UserData.h"
#include "platform/vb/Vb.h"
#include "toolbox/ChordTypes/ChordTypes.h"

#include <QDir>
#include <QFile>

#include <cmath>
#include <stdexcept>

namespace toolbox::scales {

// The table is built once on first call. Groups shorter than five are padded with "9" only when
// written, so a group of "9" becomes "99999", a string with no notes.
const std::array<BuiltInScaleType, kBuiltInScaleTypeCount>& builtInScaleTypes() {
    static const std::array<BuiltInScaleType, kBuiltInScaleTypeCount> types{{
        {"Major", {"024", "024", "124", "124", "245", "9"}},
        {"Natural Minor", {"023", "023", "024", "02", "013", "0"}},
        {"Harmonic Minor", {"023", "023", "124", "02", "0145", "9"}},
        {"Melodic Minor", {"023", "024", "124", "02", "0245", "9"}},
        {"Arabian", {"024", "013", "024", "1235", "35", "9"}},
        {"Balinese", {"013", "23", "235", "45", "5", "9"}},
        {"Byzantine", {"014", "023", "123", "1245", "45", "9"}},
        {"Diminished Scale HW", {"0134", "124", "023", "0134", "235", "9"}},
        {"Diminished Scale WH", {"023", "0134", "124", "9", "9", "9"}},
        {"East Indian Purvi", {"014", "123", "123", "1345", "45", "9"}},
        {"Enigmatic", {"014", "13", "0123", "13", "1345", "9"}},
        {"Harmonic Major", {"024", "023", "124", "124", "14", "0"}},
        {"Hijaz", {"014", "023", "023", "12", "013", "0"}},
        {"Hungarian Gypsy", {"023", "1235", "245", "345", "3", "0"}},
        {"Hungarian Major", {"034", "124", "02", "9", "9", "9"}},
        {"Hungarian Minor", {"023", "123", "12", "9", "9", "9"}},
        {"Neopolitan Major", {"013", "024", "12", "9", "9", "9"}},
        {"Oriental", {"014", "014", "02", "9", "9", "9"}},
        {"Persian", {"014", "013", "12", "9", "9", "9"}},
        {"Whole Tone Scale", {"024", "13", "0", "9", "9", "9"}},
        {"Major Pentatonic", {"024", "24", "2", "9", "9", "9"}},
        {"Minor Pentatonic", {"03", "02", "02", "9", "9", "9"}},
        {"Suspended Pentatonic", {"02", "02", "02", "9", "9", "9"}},
        {"Japanese In Sen Scale", {"01", "02", "02", "9", "9", "9"}},
        {"2nd Mode of In Sen", {"04", "14", "12", "9", "9", "9"}},
        {"Dorian", {"023", "024", "02", "9", "9", "9"}},
        {"Phrygian", {"013", "023", "02", "9", "9", "9"}},
        {"Lydian", {"024", "124", "12", "9", "9", "9"}},
        {"Mixolydian", {"024", "024", "02", "9", "9", "9"}},
        {"Locrian", {"013", "013", "02", "9", "9", "9"}},
        {"Phrygian #6", {"013", "024", "02", "9", "9", "9"}},
        {"Lydian Augmented", {"024", "134", "12", "9", "9", "9"}},
        {"Lydian Dominant", {"024", "124", "02", "9", "9", "9"}},
        {"Fifth Mode", {"024", "023", "02", "9", "9", "9"}},
        {"Locrian #2", {"023", "013", "02", "9", "9", "9"}},
        {"Basic Pentatonic", {"03", "02", "02", "02", "03", "03"}},
    }};
    return types;
}

QString scaleTypesFolder() { return platform::userDataFolder(QStringLiteral("My Scale Types")); }

QStringList listScaleTypes(const QString& folder) {
    // An empty folder name yields an empty list without asking the platform.
    if (folder.isEmpty())
        return {};
    return platform::listUserDataFiles(folder);
}

bool isScaleLine(const QString& line) {
    // Exactly thirty characters, each an ASCII digit; a 29-character line or one holding a space
    // fails.
    if (line.size() != kDigits)
        return false;
    for (QChar c : line)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

QString padGroup(const QString& group) {
    // For example "024" becomes "02499". A longer group is kept whole, so the joined line is then
    // longer than thirty characters.
    if (group.size() >= kSlots)
        return group;
    return group + QString(kSlots - group.size(), QLatin1Char('9'));
}

void WriteScaleFile(const QString& folder, const QString& name, const std::array<QString, kStrings>& groups) {
    // The name is checked before any line is built, so a rejected name writes nothing.
    if (folder.isEmpty() || !platform::isSafeFileName(name))
        throw std::runtime_error("invalid scale type name");
    QString line;
    // Groups are joined in array order, low E first.
    for (const QString& g : groups)
        line += padGroup(g);
    vb::LineWriter w;
    w.line(line);
    platform::saveUserDataFileOrThrow(QDir(folder).filePath(name), w.bytes());
}

namespace {

// Built-in types that earlier versions wrote with wrong notes, as they wrote them.
struct WrongBuiltIn {
    const char* name;
    const char* line;
};
// Each line is compared whole against the file's first field, so only a file holding exactly these
// digits is rewritten.
constexpr WrongBuiltIn kWrongBuiltIns[] = {
    {"Harmonic Minor", "023990239902499029990145999999"},
    {"Arabian", "024990139912469235994599999999"},
    {"Balinese", "013990139923599235999999999999"},
    {"Byzantine", "014990239912369245994599999999"},
    {"Diminished Scale WH", "023990134902399999999999999999"},
    {"East Indian Purvi", "014991239912399139994599999999"},
    {"Hungarian Gypsy", "024991234924999139990129909999"},
    {"Minor Pentatonic", "023992499929999999999999999999"},
    {"Japanese In Sen Scale", "019990299919999999999999999999"},
    {"2nd Mode of In Sen", "049991499902999999999999999999"},
    {"Dorian", "023990249912999999999999999999"},
    {"Phrygian", "013990239912999999999999999999"},
};

void writeBuiltIn(const QString& folder, const QString& name) {
    for (const BuiltInScaleType& t : builtInScaleTypes()) {
        // A name with no entry in the table writes no file.
        if (name != QLatin1String(t.name))
            continue;
        std::array<QString, kStrings> groups;
        for (int s = 0; s < kStrings; ++s)
            groups[s] = QString::fromLatin1(t.groups[s]);
        WriteScaleFile(folder, name, groups);
    }
}

// A type file still holding an earlier version's wrong built-in line gets the right one; a file
// the user changed stays as it is. Best effort: a file that cannot be written keeps its line.
void mendWrongBuiltIns(const QString& folder) {
    for (const WrongBuiltIn& wrong : kWrongBuiltIns) {
        const QString name = QString::fromLatin1(wrong.name);
        // A file the user edited no longer matches the old line and is left alone.
        if (toolbox::readFirstField(QDir(folder).filePath(name)) != QLatin1String(wrong.line))
            continue;
        // A failed write is swallowed so the remaining types are still checked.
        try {
            writeBuiltIn(folder, name);
        } catch (const std::exception&) {
        }
    }
}

}  // namespace

void ensureBuiltInScaleTypes(const QString& folder) {
    if (folder.isEmpty())
        throw std::runtime_error("no scale folder");
    QStringList names;
    for (const BuiltInScaleType& t : builtInScaleTypes())
        names << QString::fromLatin1(t.name);
    // Mending runs only when seeding reports that it wrote nothing, so freshly written files are
    // not read back.
    const bool wrote = seedBuiltIns(folder, QStringLiteral("scale types"), names,
                                    [&](const QString& name) { writeBuiltIn(folder, name); });
    if (!wrote)
        mendWrongBuiltIns(folder);
}

QString ReadScaleDigit(const QString& line, int n) {
    // An index outside the line gives "", so a short line leaves its trailing digits empty.
    if (n < 0 || n >= line.size())
        return {};
    return line.mid(n, 1);
}

ScaleDigits digitsOfLine(const QString& line) {
    ScaleDigits d;
    for (int n = 0; n < kDigits; ++n)
        d[n] = ReadScaleDigit(line, n);
    return d;
}

const QStringList& scaleKeys() {
    // Display order starts at A, while keyOffset counts from E, the open low string.
    static const QStringList keys = {"A", "A#", "B", "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#"};
    return keys;
}

int keyOffset(const QString& key) {
    // For example "A" is 5 and "C" is 8; unknown text gets 0, the same as "E".
    static const QStringList fromE = {"E", "F", "F#", "G", "G#", "A", "A#", "B", "C", "C#", "D", "D#"};
    const qsizetype i = fromE.indexOf(key);
    return i < 0 ? 0 : int(i);
}

uint32_t markerColour(int value) {
    // Any value outside 0..7 falls back to the first entry.
    static const uint32_t colours[8] = {0x00FFFF, 0x0000FF, 0x00FF00, 0x000000,
                                        0xFF0000, 0xFFFF00, 0xFF00FF, 0xFFFFFF};
    return value >= 0 && value < 8 ? colours[value] : colours[0];
}

ScaleShown showScale(int offset, const ScaleDigits& digits) {
    std::array<int, kDigits> d{};
    // All thirty digits are checked before anything is filled in, so a bad digit throws with
    // nothing built.
    for (int n = 0; n < kDigits; ++n) {
        if (!vb::IsNumeric(digits[n]))
            throw vb::TypeMismatchError();
        d[n] = int(std::trunc(vb::toDouble(digits[n])));
    }
    ScaleShown shown;
    for (int n = 0; n < kDigits; ++n) {
        // Digit n belongs to string n / 5, slot n % 5; n = 7 is string 1 (A), slot 2.
        const int s = n / kSlots;
        const int k = n % kSlots;
        // The grid has five columns, so digit 5 shows on the fretboard and label but not in the
        // grid. Digits 6..9 leave everything empty.
        if (d[n] >= 0 && d[n] < 5)
            shown.creator[s][d[n]] = true;
        if (d[n] >= 0 && d[n] <= 5) {
            // For example key C (offset 8) and digit 4 give fret 12: dot 12 is set and the label
            // reads "12". A fret outside 0..18 gets its label but no dot.
            const int fret = d[n] + offset;
            if (fret >= 0 && fret < kFretDots)
                shown.dots[s][fret] = true;
            shown.labels[s][k] = QString::number(fret);
        }
    }
    return shown;
}

int creatorDotLeft(int column) { return 24 * column; }

int creatorDotTop(int string) { return 16 * (kStrings - string); }

int creatorColumn(double x) {
    // The column pitch is 24 pixels and (17 - 1) / 2 = 8 moves x to the dot centre. For x = 30,
    // (30 - 8) / 24 + 0.5 = 1.42, which floors to column 1. For x = 0 the value is 0.17, giving
    // column 0.
    const double pitch = creatorDotLeft(1) - creatorDotLeft(0);
    const double c = std::floor((std::floor(x) - (kCreatorDotSize - 1) / 2.0) / pitch + 0.5);
    if (!(c >= 0))  // NaN too
        return 0;
    return c > kSlots - 1 ? kSlots - 1 : int(c);
}

int creatorString(double y) {
    // Also rejects NaN.
    if (!(y > 0))
        return -1;
    // Each row's dot is painted over the last pixel row of the dot above it.
    const double pitch = creatorDotTop(kStrings - 2) - creatorDotTop(kStrings - 1);
    // For y = 40, (40 - 16) / 16 floors to 1, giving string 4 (B). For y = 10 the value is
    // negative, giving string 5. For y = 100 it is 5, held to string 0.
    const double fromTop = std::floor((std::floor(y) - creatorDotTop(kStrings - 1)) / pitch);
    if (fromTop <= 0)
        return kStrings - 1;
    return fromTop >= kStrings - 1 ? 0 : kStrings - 1 - int(fromTop);
}

CreatorClick creatorMouseDown(CreatorDots& dots, double x, double y) {
    CreatorClick click;
    click.column = creatorColumn(x);
    click.string = creatorString(y);
    if (click.string < 0)
        return click;
    // This refers into the caller's grid, so the toggle below changes it directly. A note sounds
    // only when a dot turns on: string 1, column 2 gives 45 + 2 = 47.
    bool& dot = dots[click.string][click.column];
    if (!dot)
        click.notes.push_back(int16_t(kOpenPitch[click.string] + click.column));
    dot = !dot;
    return click;
}

std::array<QString, kStrings> creatorGroups(const CreatorDots& dots) {
    std::array<QString, kStrings> groups;
    for (int s = 0; s < kStrings; ++s)
        for (int i = 0; i < kSlots; ++i)
            groups[s] += dots[s][i] ? QChar(u'0' + i) : QChar(u'9');
    return groups;
}

std::optional<int> loopTick(int16_t& step, const std::array<QString, kDigits>& labels) {
    // Empty labels are skipped within one tick. From step 3 with label 3 empty and label 4 set,
    // the tick returns 4 and leaves step 5.
    for (;;) {
        const int k = step;
        if (k < 0 || k >= kDigits) {  // never left there by a tick; start the pass again
            step = 0;
            return std::nullopt;
        }
        if (labels[k].isEmpty()) {
            ++step;
            // An empty last label ends the pass with a silent tick and restarts at 0.
            if (k == kDigits - 1) {
                step = 0;
                return std::nullopt;
            }
            continue;
        }
        // After a played last label the step wraps to 0, so the next tick starts a new pass.
        step = k == kDigits - 1 ? 0 : int16_t(k + 1);
        return k;
    }
}

}  // namespace toolbox::scales
