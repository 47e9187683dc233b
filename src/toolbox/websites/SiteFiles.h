#pragma once
// Site files in "My Websites": named after the entry, line 1 the address, then the description
// (its own line breaks kept) and one line end. Text is Windows-1252 with CR LF. Qt Core only.

#include <QString>

namespace toolbox::websites {

struct Site {
    QString url;
    QString description;  // lines joined with "\n"
};

QString sitesFolder();
// Writes folder/name; throws std::runtime_error for an unsafe name or a failed write.
void writeSiteFile(const QString& folder, const QString& name, const Site& site);
// A site file holds an address and a description of at most 255 characters; one far larger
// is not a site file.
constexpr qint64 kMaxSiteBytes = 64 * 1024;

// The site in bytes as the writer makes them, and back. Lines may end in CR LF, LF or CR.
// ok is false for bytes that are not a site file (control characters other than line ends
// and tabs); the site is then empty.
QByteArray siteBytes(const Site& site);
Site parseSite(const QByteArray& bytes, bool* ok = nullptr);

enum class SiteRead { Ok, CannotOpen, Damaged };
// The file's site; empty unless Ok. A file larger than kMaxSiteBytes is Damaged.
Site readSiteFile(const QString& path, SiteRead* status = nullptr);
// What to tell the user when a site file is damaged.
QString damagedSiteText(const QString& name);

}  // namespace toolbox::websites
