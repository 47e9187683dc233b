/*
 * Maps the font faces the renderer names to families installed on the system, after loading a few
 * font files from a fixed directory once before the first lookup.
 */
#include "render/SurfaceFonts.h"

#include <QFontDatabase>

namespace render {

namespace {

void registerWineFaces() {
    // The static's initializer runs only on the first call; a file that fails to load is skipped
    // silently.
    static const bool done = [] {
        for (const char* f : {"/usr/share/wine/fonts/tahoma.ttf", "/usr/share/wine/fonts/tahomabd.ttf",
                              "/usr/share/wine/fonts/ms_sans_serif.ttf"})
            QFontDatabase::addApplicationFont(QString::fromLatin1(f));
        return true;
    }();
    (void)done;
}

}  // namespace

QString mappedFamily(const QString& name) {
    registerWineFaces();
    // Matching ignores case and surrounding blanks; an unknown name comes back exactly as given.
    const QString n = name.trimmed().toLower();
    if (n == QLatin1String("times new roman") || n == QLatin1String("ms serif"))
        return QStringLiteral("Liberation Serif");
    if (n == QLatin1String("arial"))
        return QStringLiteral("Liberation Sans");
    if (n == QLatin1String("courier new"))
        return QStringLiteral("Liberation Mono");
    if (n == QLatin1String("trebuchet ms"))
        return QStringLiteral("DejaVu Sans");
    return name;
}

}  // namespace render
