#pragma once
// Band members in the settings store ("KZ3101" / "Band", six members) and gig files in "My Gigs"
// (file name "MM-DD-YYYY -- Venue", content the notes and one CR LF). Qt Core only.

#include <QString>

#include <cstdint>

namespace toolbox::band {

inline const char* const kBandApp = "KZ3101";
inline const char* const kBandSection = "Band";
inline const char* const kNoneSpecified = "<none specified>";

// Keys of member 1..6; "" for any other number.
QString MemberNameKey(int16_t n);
QString MemberAddressKey(int16_t n);
QString MemberTelephoneKey(int16_t n);
QString MemberEmailKey(int16_t n);
QString MemberInstrumentKey(int16_t n);
QString MemberEquipmentKey(int16_t n);

QString gigsFolder();
QString gigFileName(const QString& month, const QString& day, const QString& year, const QString& venue);
struct GigName {
    QString month, day, year, venue;
};
// The parts at their fixed places: 1-2, 4-5, 7-10, 15 to the end.
GigName splitGigFileName(const QString& name);
// Writes the notes and CR LF; throws std::runtime_error for an unsafe name or a failed write.
void writeGigFile(const QString& folder, const QString& name, const QString& notes);
// The most the notes box holds.
constexpr int kGigNotesChars = 2000;
// The notes of a gig file's bytes less the final line end, cut to what the box holds.
QString gigNotesOf(const QByteArray& bytes);
// The notes of the file, read no further than the box can show; ok false when it cannot be read.
QString readGigNotes(const QString& path, bool* ok = nullptr);

}  // namespace toolbox::band
