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
    QString text = site.url + QStringLiteral("\r\n") + site.description + QStringLiteral("\r\n");
    // Boxes hold LF; the file keeps the CR LF of a text line.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return vb::toCp1252(text);
}

Site parseSite(const QByteArray& bytes) {
    QString text = vb::fromCp1252(std::string_view(bytes.constData(), size_t(bytes.size())));
    Site site;
    const qsizetype end = text.indexOf(QStringLiteral("\r\n"));
    if (end < 0) {
        site.url = text;
        return site;
    }
    site.url = text.left(end);
    QString rest = text.mid(end + 2);
    if (rest.endsWith(QStringLiteral("\r\n")))
        rest.chop(2);
    site.description = rest.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return site;
}

void writeSiteFile(const QString& folder, const QString& name, const Site& site) {
    if (folder.isEmpty() || !platform::isSafeFileName(name))
        throw std::runtime_error("invalid site name");
    const QByteArray bytes = siteBytes(site);
    platform::saveWholeFileOrThrow(QDir(folder).filePath(name), bytes);
}

Site readSiteFile(const QString& path, bool* ok) {
    QFile f(path);
    const bool opened = !path.isEmpty() && f.open(QIODevice::ReadOnly);
    if (ok)
        *ok = opened;
    return opened ? parseSite(f.read(1 << 20)) : Site{};
}

}  // namespace toolbox::websites
