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

const std::array<BuiltInScaleType, kBuiltInScaleTypeCount>& builtInScaleTypes() {
    static const std::array<BuiltInScaleType, kBuiltInScaleTypeCount> types{{
        {"Major", {"024", "024", "124", "124", "245", "9"}},
        {"Natural Minor", {"023", "023", "024", "02", "013", "0"}},
        {"Harmonic Minor", {"023", "023", "024", "02", "0145", "9"}},
        {"Melodic Minor", {"023", "024", "124", "02", "0245", "9"}},
        {"Arabian", {"024", "013", "1246", "235", "45", "9"}},
        {"Balinese", {"013", "013", "235", "235", "9", "9"}},
        {"Byzantine", {"014", "023", "1236", "245", "45", "9"}},
        {"Diminished Scale HW", {"0134", "124", "023", "0134", "235", "9"}},
        {"Diminished Scale WH", {"023", "0134", "023", "9", "9", "9"}},
        {"East Indian Purvi", {"014", "123", "123", "13", "45", "9"}},
        {"Enigmatic", {"014", "13", "0123", "13", "1345", "9"}},
        {"Harmonic Major", {"024", "023", "124", "124", "14", "0"}},
        {"Hijaz", {"014", "023", "023", "12", "013", "0"}},
        {"Hungarian Gypsy", {"024", "1234", "24", "13", "012", "0"}},
        {"Hungarian Major", {"034", "124", "02", "9", "9", "9"}},
        {"Hungarian Minor", {"023", "123", "12", "9", "9", "9"}},
        {"Neopolitan Major", {"013", "024", "12", "9", "9", "9"}},
        {"Oriental", {"014", "014", "02", "9", "9", "9"}},
        {"Persian", {"014", "013", "12", "9", "9", "9"}},
        {"Whole Tone Scale", {"024", "13", "0", "9", "9", "9"}},
        {"Major Pentatonic", {"024", "24", "2", "9", "9", "9"}},
        {"Minor Pentatonic", {"023", "24", "2", "9", "9", "9"}},
        {"Suspended Pentatonic", {"02", "02", "02", "9", "9", "9"}},
        {"Japanese In Sen Scale", {"01", "02", "1", "9", "9", "9"}},
        {"2nd Mode of In Sen", {"04", "14", "02", "9", "9", "9"}},
        {"Dorian", {"023", "024", "12", "9", "9", "9"}},
        {"Phrygian", {"013", "023", "12", "9", "9", "9"}},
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
    if (folder.isEmpty())
        return {};
    return platform::listUserDataFiles(folder);
}

QString padGroup(const QString& group) {
    if (group.size() >= kSlots)
        return group;
    return group + QString(kSlots - group.size(), QLatin1Char('9'));
}

void WriteScaleFile(const QString& folder, const QString& name, const std::array<QString, kStrings>& groups) {
    if (folder.isEmpty() || !platform::isSafeFileName(name))
        throw std::runtime_error("invalid scale type name");
    QString line;
    for (const QString& g : groups)
        line += padGroup(g);
    vb::LineWriter w;
    w.line(line);
    platform::saveWholeFileOrThrow(QDir(folder).filePath(name), w.bytes());
}

void ensureBuiltInScaleTypes(const QString& folder) {
    if (folder.isEmpty())
        throw std::runtime_error("no scale folder");
    if (!listScaleTypes(folder).isEmpty())
        return;
    if (!QDir().mkpath(folder))
        throw std::runtime_error("scale folder not created");
    for (const BuiltInScaleType& t : builtInScaleTypes()) {
        std::array<QString, kStrings> groups;
        for (int s = 0; s < kStrings; ++s)
            groups[s] = QString::fromLatin1(t.groups[s]);
        WriteScaleFile(folder, QString::fromLatin1(t.name), groups);
    }
}

QString ReadScaleDigit(const QString& line, int n) {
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
    static const QStringList keys = {"A", "A#", "B", "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#"};
    return keys;
}

int keyOffset(const QString& key) {
    static const QStringList fromE = {"E", "F", "F#", "G", "G#", "A", "A#", "B", "C", "C#", "D", "D#"};
    const qsizetype i = fromE.indexOf(key);
    return i < 0 ? 0 : int(i);
}

uint32_t markerColour(int value) {
    static const uint32_t colours[8] = {0x00FFFF, 0x0000FF, 0x00FF00, 0x000000,
                                        0xFF0000, 0xFFFF00, 0xFF00FF, 0xFFFFFF};
    return value >= 0 && value < 8 ? colours[value] : colours[0];
}

ScaleShown showScale(int offset, const ScaleDigits& digits) {
    std::array<int, kDigits> d{};
    for (int n = 0; n < kDigits; ++n) {
        if (!vb::IsNumeric(digits[n]))
            throw vb::TypeMismatchError();
        d[n] = int(std::trunc(vb::toDouble(digits[n])));
    }
    ScaleShown shown;
    for (int n = 0; n < kDigits; ++n) {
        const int s = n / kSlots;
        const int k = n % kSlots;
        if (d[n] >= 0 && d[n] < 5)
            shown.creator[s][d[n]] = true;
        if (d[n] >= 0 && d[n] <= 5) {
            const int fret = d[n] + offset;
            if (fret >= 0 && fret < kFretDots)
                shown.dots[s][fret] = true;
            shown.labels[s][k] = QString::number(fret);
        }
    }
    return shown;
}

int creatorColumn(double x) {
    const double c = std::floor(x / 22.0);
    if (!(c >= 0))  // NaN too
        return 0;
    return c > 4 ? 4 : int(c);
}

CreatorClick creatorMouseDown(CreatorDots& dots, double x, double y) {
    struct Band {
        double low, high;  // exclusive; high < 0: no upper bound
        int string;
    };
    static const Band bands[] = {{0, 30, 5}, {27, 47, 4}, {47, 64, 3}, {67, 81, 2}, {87, 98, 1}, {98, -1, 0}};
    CreatorClick click;
    click.column = creatorColumn(x);
    for (const Band& b : bands) {
        if (y > b.low && (b.high < 0 || y < b.high)) {
            click.string = b.string;
            if (!dots[b.string][click.column])
                click.notes.push_back(int16_t(kOpenPitch[b.string] + click.column));
        }
    }
    if (click.string >= 0)
        dots[click.string][click.column] = !dots[click.string][click.column];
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
    for (;;) {
        const int k = step;
        if (k < 0 || k >= kDigits) {  // never left there by a tick; start the pass again
            step = 0;
            return std::nullopt;
        }
        if (labels[k].isEmpty()) {
            ++step;
            if (k == kDigits - 1) {
                step = 0;
                return std::nullopt;
            }
            continue;
        }
        step = k == kDigits - 1 ? 0 : int16_t(k + 1);
        return k;
    }
}

}  // namespace toolbox::scales
