/*
 * Keeps the sixteen option globals and moves them to and from the settings store through one
 * table, kEntries, which pairs each key with its kind, its default text and a pointer to one
 * global. LoadOptions reads each key as text and converts it by kind. SaveOptions turns each
 * global back into text and writes them all in one call. ClearOptions zeroes them. The parse
 * helpers decide which texts count as an integer or a boolean, so a bad stored value leaves its
 * global untouched.
 */
#include "mainwindow/options/Options.h"

#include "platform/settings/Settings.h"
#include "platform/vb/Vb.h"

#include <cmath>
#include <functional>

int16_t BankSelectValue = 0;
bool FollowTabPlayback = false;
bool MIDIDeviceCheck = false;
bool CheckToolInitErrors = false;
bool ShowSplashScreen = false;
bool ShowSidebar = false;
bool LaunchSiteAtStart = false;
bool CheckForUpdates = false;
bool PlayRandomChord = false;
bool LaunchAddressAtStart = false;
QString LaunchAddress;
int16_t MIDIDeviceIndex = 0;
bool SoundsMismatchFix = false;
bool PlayChordsFromSidebar = false;
bool ShowHeaderInfo = false;
bool MaxSequencingPrecision = false;

namespace options {

namespace {

enum class Kind { Integer, Boolean, Text };

// Only the pointer that matches kind is set and the other two are null; ClearOptions relies on
// this to know which global each row resets.
struct Entry {
    const char* key;
    Kind kind;
    const char* def;  // nullptr: the maker's home page
    int16_t* integer;
    bool* flag;
    QString* text;
};

// Row order is the order of reading and writing. A new option needs its global, one row here and
// the pointer in the slot for its kind.
const Entry kEntries[] = {
    {"OPT1", Kind::Integer, "128", &BankSelectValue, nullptr, nullptr},
    {"OPT2", Kind::Boolean, "True", nullptr, &FollowTabPlayback, nullptr},
    {"OPT3", Kind::Boolean, "True", nullptr, &MIDIDeviceCheck, nullptr},
    {"OPT4", Kind::Boolean, "True", nullptr, &CheckToolInitErrors, nullptr},
    {"OPT5", Kind::Boolean, "True", nullptr, &ShowSplashScreen, nullptr},
    {"OPT6", Kind::Boolean, "True", nullptr, &ShowSidebar, nullptr},
    {"OPT7", Kind::Boolean, "False", nullptr, &LaunchSiteAtStart, nullptr},
    {"OPT8", Kind::Boolean, "False", nullptr, &CheckForUpdates, nullptr},
    {"OPT9", Kind::Boolean, "True", nullptr, &PlayRandomChord, nullptr},
    {"OPTA", Kind::Boolean, "False", nullptr, &LaunchAddressAtStart, nullptr},
    {"OPTB", Kind::Text, nullptr, nullptr, nullptr, &LaunchAddress},
    {"OPTC", Kind::Integer, "0", &MIDIDeviceIndex, nullptr, nullptr},
    {"OPTD", Kind::Boolean, "False", nullptr, &SoundsMismatchFix, nullptr},
    {"OPTE", Kind::Boolean, "True", nullptr, &PlayChordsFromSidebar, nullptr},
    {"OPTF", Kind::Boolean, "True", nullptr, &ShowHeaderInfo, nullptr},
    {"OPTG", Kind::Boolean, "False", nullptr, &MaxSequencingPrecision, nullptr},
};

} // namespace

// Rounds half to even before the range check: "2.5" gives 2 and "32767.4" gives 32767, while
// "32768" or "1e10" is refused and out keeps its value.
bool parseInteger16(const QString& text, int16_t& out) {
    if (!vb::IsNumeric(text))
        return false;
    const double v = vb::roundHalfEven(vb::toDouble(text));
    if (!std::isfinite(v) || v < -32768.0 || v > 32767.0)
        return false;
    out = static_cast<int16_t>(v);
    return true;
}

// True and False match in any case, with surrounding spaces ignored. Any other numeric text counts
// as true unless it is zero, so "-1" and "0.5" give true and "0" gives false.
bool parseBoolean(const QString& text, bool& out) {
    const QString t = text.trimmed();
    if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) {
        out = true;
        return true;
    }
    if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) {
        out = false;
        return true;
    }
    if (vb::IsNumeric(text)) {
        out = vb::toDouble(text) != 0.0;
        return true;
    }
    return false;
}

QString booleanText(bool value) { return value ? QStringLiteral("True") : QStringLiteral("False"); }

void LoadOptions() {
    for (const Entry& e : kEntries) {
        try {
            // A null default stands for the home page constant; only the text entry has one.
            const QString def = e.def ? QString::fromLatin1(e.def) : kHomePage;
            const QString text = platform::GetSetting(kApp, kSection, QString::fromLatin1(e.key), def);
            switch (e.kind) {
            case Kind::Integer: {
                int16_t v = 0;
                // On a failed conversion the global keeps whatever it held before, not the row's
                // default.
                if (parseInteger16(text, v))
                    *e.integer = v;
                break;
            }
            case Kind::Boolean: {
                bool v = false;
                if (parseBoolean(text, v))
                    *e.flag = v;
                break;
            }
            case Kind::Text:
                *e.text = text;
                break;
            }
        } catch (...) {
            // One unreadable value never stops the others.
        }
    }
}

void SaveOptions() {
    // All sixteen as one write: a store that cannot take them says so once.
    QList<QPair<QString, QString>> values;
    for (const Entry& e : kEntries) {
        QString text;
        switch (e.kind) {
        case Kind::Integer:
            text = QString::number(*e.integer);
            break;
        case Kind::Boolean:
            text = booleanText(*e.flag);
            break;
        case Kind::Text:
            text = *e.text;
            break;
        }
        // Pairs follow kEntries order, each under its stored key name.
        values.append({QString::fromLatin1(e.key), text});
    }
    platform::SaveSettings(kApp, kSection, values);
}

// Resets through whichever pointer is non-null, so each global is touched once. The defaults in
// kEntries are not applied here.
void ClearOptions() {
    for (const Entry& e : kEntries) {
        if (e.integer)
            *e.integer = 0;
        if (e.flag)
            *e.flag = false;
        if (e.text)
            e.text->clear();
    }
}

} // namespace options
