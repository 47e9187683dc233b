/*
 * Turns a website entry into the bytes of its file and back, and writes and reads those files in
 * the user's "My Websites" folder. writeSiteFile checks the folder and name, then saves what
 * siteBytes makes. readSiteFile reads at most kMaxSiteBytes and hands them to parseSite. A file
 * that is too large or fails the parse comes back as Damaged with an empty site.
 */
#include "toolbox/websites/SiteFiles.h"

#include "platform/savefile/SaveFile.h"
#include "platform/userdata/UserData.h"
#include "platform/vb/Vb.h"

#include <QDir>
#include <QFile>

#include <stdexcept>

namespace toolbox::websites {

QString sitesFolder() { return platform::userDataFolder(QStringLiteral("My Websites")); }

QByteArray siteBytes(const Site& site) {
    // The address line is followed by the description and one closing line end, so parseSite can
    // split at the first line end and drop the last.
    QString text = site.url + QStringLiteral("\r\n") + site.description + QStringLiteral("\r\n");
    // Boxes hold LF; the file keeps the CR LF of a text line.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    // Characters Windows-1252 cannot hold are not kept; SaveWebsite warns of them before writing.
    return vb::toCp1252(text);
}

Site parseSite(const QByteArray& bytes, bool* ok) {
    // Set false first so that every early return below reports the bytes as not a site file.
    if (ok)
        *ok = false;
    // The check runs on the raw bytes, and the uint8_t cast keeps bytes 0x80 and above (accented
    // letters in Windows-1252) from counting as control characters; a single NUL byte fails the
    // whole file.
    for (const char c : bytes)
        if ((uint8_t(c) < 0x20 && c != '\r' && c != '\n' && c != '\t') || c == 0x7F)
            return {};
    // Every line end as LF: CR LF from the program, LF or CR from any other editor.
    QString text = vb::fromCp1252(std::string_view(bytes.constData(), size_t(bytes.size())));
    // CR LF is folded before lone CR, so "a\r\nb" becomes "a\nb" and not "a\n\nb".
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    Site site;
    const qsizetype end = text.indexOf(u'\n');
    if (ok)
        *ok = true;
    // With no line end at all, the whole text is the address and the description stays empty.
    if (end < 0) {
        site.url = text;
        return site;
    }
    site.url = text.left(end);
    QString rest = text.mid(end + 1);
    // Only the one line end the writer adds is removed; blank lines the user left at the end of
    // the description stay.
    if (rest.endsWith(u'\n'))
        rest.chop(1);
    site.description = rest;
    return site;
}

void writeSiteFile(const QString& folder, const QString& name, const Site& site) {
    // An empty folder means the user data folder could not be found, and nothing is written.
    if (folder.isEmpty() || !platform::isSafeFileName(name))
        throw std::runtime_error("invalid site name");
    const QByteArray bytes = siteBytes(site);
    platform::saveUserDataFileOrThrow(QDir(folder).filePath(name), bytes);
}

Site readSiteFile(const QString& path, SiteRead* status) {
    const platform::UserDataBytes file = platform::readUserDataFile(path, kMaxSiteBytes);
    // Only a file over the size cap is called Damaged here; any other read failure is CannotOpen.
    SiteRead result = file.ok() ? SiteRead::Ok
                      : file.status == platform::UserDataBytes::TooLarge ? SiteRead::Damaged
                                                                          : SiteRead::CannotOpen;
    Site site;
    if (file.ok()) {
        bool ok = false;
        site = parseSite(file.bytes, &ok);
        // Bytes that read but do not parse are Damaged, and parseSite has already returned an
        // empty site.
        if (!ok)
            result = SiteRead::Damaged;
    }
    if (status)
        *status = result;
    return site;
}

QString damagedSiteText(const QString& name) {
    return QStringLiteral("The website '%1' is corrupt and cannot be opened.").arg(platform::displayText(name));
}

}  // namespace toolbox::websites
