#pragma once
// The option globals and their store ("KZ35" / "OPTIONS" / "OPT1".."OPTG").
// Read once at start-up; written back only when the options dialog closes.

#include <QString>

#include <cstdint>

extern int16_t BankSelectValue;        // OPT1
extern bool FollowTabPlayback;         // OPT2
extern bool MIDIDeviceCheck;           // OPT3
extern bool CheckToolInitErrors;       // OPT4
extern bool ShowSplashScreen;          // OPT5
extern bool ShowSidebar;               // OPT6
extern bool LaunchSiteAtStart;         // OPT7
extern bool CheckForUpdates;           // OPT8
extern bool PlayRandomChord;           // OPT9
extern bool LaunchAddressAtStart;      // OPTA
extern QString LaunchAddress;          // OPTB
extern int16_t MIDIDeviceIndex;        // OPTC
extern bool SoundsMismatchFix;         // OPTD
extern bool PlayChordsFromSidebar;     // OPTE
extern bool ShowHeaderInfo;            // OPTF
extern bool MaxSequencingPrecision;    // OPTG

namespace options {

inline const QString kApp = QStringLiteral("KZ35");
inline const QString kSection = QStringLiteral("OPTIONS");

// The maker's site and pages.
inline const QString kMakerHost = QStringLiteral("plectrona.example.org");
inline const QString kHomePage = QStringLiteral("https://plectrona.example.org/");
inline const QString kUpdatePage = QStringLiteral("https://plectrona.example.org/update/?version=3.50");
inline const QString kDownloadPage = QStringLiteral("https://plectrona.example.org/download/");
inline const QString kSupportMail = QStringLiteral("support@plectrona.example.org");

// Reads the sixteen keys in order; a missing key gives its default, a text that does not
// convert leaves its global as it was.
void LoadOptions();
// Writes all sixteen globals in key order.
void SaveOptions();
// Back to the state before start-up: 0, False, empty.
void ClearOptions();

// Text conversions of the store, exposed for the options dialog and tests.
bool parseBoolean(const QString& text, bool& out);
bool parseInteger16(const QString& text, int16_t& out);
QString booleanText(bool value);

} // namespace options

// The save-and-load pair under the names the rest of the program uses.
inline void SaveOptions() { options::SaveOptions(); }
