#include "platform/fonts/Fonts.h"

#include <QDir>
#include <QFontDatabase>
#include <QGuiApplication>

#include <array>
#include <utility>

namespace platform {

namespace {

struct FaceMap {
    const char *windows;
    const char *installed;
};

// fonts-wine gives Tahoma and MS Sans Serif; fonts-liberation2 the metric clones.
constexpr std::array<FaceMap, 11> kFaces = {{
    {"ms sans serif", "MS Sans Serif"},
    {"tahoma", "Tahoma"},
    {"times new roman", "Liberation Serif"},
    {"ms serif", "Liberation Serif"},
    {"times", "Liberation Serif"},
    {"arial", "Liberation Sans"},
    {"helvetica", "Liberation Sans"},
    {"courier new", "Liberation Mono"},
    {"courier", "Liberation Mono"},
    {"trebuchet ms", "DejaVu Sans"},
    {"verdana", "DejaVu Sans"},
}};

} // namespace

QString mapFontFamily(const QString &windowsFace) {
    const QString key = windowsFace.trimmed().toLower();
    for (const FaceMap &f : kFaces)
        if (key == QLatin1String(f.windows))
            return QString::fromLatin1(f.installed);
    return QString::fromLatin1(kFaces[0].installed);
}

int registerWindowsFonts() {
    // Only with a GUI application; a call before one exists tries again later.
    static bool done = false;
    static int added = 0;
    if (done || !qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return added;
    done = true;
    const QDir dir(QStringLiteral("/usr/share/wine/fonts"));
    for (const QString &f :
         {QStringLiteral("tahoma.ttf"), QStringLiteral("tahomabd.ttf"), QStringLiteral("ms_sans_serif.ttf")})
        if (dir.exists(f) && QFontDatabase::addApplicationFont(dir.filePath(f)) >= 0)
            ++added;
    return added;
}

QFont mapFont(const QString &windowsFace, double points, bool bold) {
    registerWindowsFonts();
    QFont font(mapFontFamily(windowsFace));
    // Keep the chosen family before any look-alike fontconfig would offer.
    font.setStyleHint(QFont::AnyStyle, QFont::PreferMatch);
    if (points > 0)
        font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

} // namespace platform
