/*
 * Names the settings keys for the six band members, and reads and writes gig files, each holding a
 * gig's notes in Windows-1252 with CR LF line ends under a name that encodes the gig's date and
 * venue.
 */
#include "toolbox/band/BandStore.h"

#include "platform/savefile/SaveFile.h"
#include "platform/userdata/UserData.h"
#include "platform/vb/Vb.h"

#include <QDir>
#include <QFile>

#include <stdexcept>

namespace toolbox::band {

namespace {
QString key(int16_t n, const char* field) {
    // Member numbers outside 1 to 6 give an empty key. Example: 3 and "name" give member3name.
    if (n < 1 || n > 6)
        return {};
    return QStringLiteral("member") + QString::number(n) + QString::fromLatin1(field);
}
QString toFileText(QString text) {
    // Existing CR LF pairs are first made LF so none is doubled: a CR LF b LF c becomes a CR LF b
    // CR LF c.
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
}
}  // namespace

QString MemberNameKey(int16_t n) { return key(n, "name"); }
QString MemberAddressKey(int16_t n) { return key(n, "address"); }
QString MemberTelephoneKey(int16_t n) { return key(n, "telephone"); }
QString MemberEmailKey(int16_t n) { return key(n, "Email"); }
QString MemberInstrumentKey(int16_t n) { return key(n, "Instrument"); }
QString MemberEquipmentKey(int16_t n) { return key(n, "Equipment"); }

QString gigsFolder() { return platform::userDataFolder(QStringLiteral("My Gigs")); }

QString gigFileName(const QString& month, const QString& day, const QString& year, const QString& venue) {
    // Example: 03, 07, 2024 and Hall give '03-07-2024 -- Hall'.
    return month + QLatin1Char('-') + day + QLatin1Char('-') + year + QStringLiteral(" -- ") + venue;
}

GigName splitGigFileName(const QString& name) {
    // The fixed offsets undo gigFileName only for a two-character month and day and a
    // four-character year; the venue starts after the 14 characters of the date and ' -- '.
    return {name.mid(0, 2), name.mid(3, 2), name.mid(6, 4), name.mid(14)};
}

void writeGigFile(const QString& folder, const QString& name, const QString& notes) {
    if (folder.isEmpty() || !platform::isSafeFileName(name))
        throw std::runtime_error("invalid gig name");
    const QByteArray bytes = vb::toCp1252(toFileText(notes) + QStringLiteral("\r\n"));
    platform::saveUserDataFileOrThrow(QDir(folder).filePath(name), bytes);
}

QString gigNotesOf(const QByteArray& bytes) {
    QString text = vb::fromCp1252(std::string_view(bytes.constData(), size_t(bytes.size())));
    // Only the single trailing CR LF that writeGigFile adds is dropped.
    if (text.endsWith(QStringLiteral("\r\n")))
        text.chop(2);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (text.size() > kGigNotesChars)
        text.truncate(kGigNotesChars);
    return text;
}

QString readGigNotes(const QString& path, bool* ok) {
    // The box shows 2,000 characters, each at most two bytes with its line end: no more is read.
    const platform::UserDataBytes file = platform::readUserDataFile(path, 2 * kGigNotesChars + 2, true);
    if (ok)
        *ok = file.ok();
    return file.ok() ? gigNotesOf(file.bytes) : QString();
}

}  // namespace toolbox::band
