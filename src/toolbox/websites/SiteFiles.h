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
// The site in bytes as the writer makes them, and back.
QByteArray siteBytes(const Site& site);
Site parseSite(const QByteArray& bytes);
// The file's site; std::nullopt-like: ok false when it cannot be read.
Site readSiteFile(const QString& path, bool* ok = nullptr);

}  // namespace toolbox::websites
