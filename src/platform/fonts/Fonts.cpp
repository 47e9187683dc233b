#include "platform/fonts/Fonts.h"

#include "platform/inputfile/InputFile.h"

#include <QDir>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHash>
#include <QMutex>
#include <QRawFont>
#include <QScreen>

#include <cmath>

#include <algorithm>
#include <array>
#include <utility>

namespace platform {

namespace {

struct FaceMap {
    const char* windows;
    const char* installed;
    // Where the installed face is bitmaps only: a face with outlines and nearly the same widths.
    const char* scalable = nullptr;
};

// fonts-wine gives Tahoma and MS Sans Serif; fonts-liberation2 the metric clones. Trebuchet MS has
// no clone: the condensed DejaVu is a humanist sans close to its widths (plain DejaVu Sans runs an
// eighth wider, too wide for texts placed by a width per character).
constexpr std::array<FaceMap, 11> kFaces = {{
    {"ms sans serif", "MS Sans Serif", "Tahoma"},
    {"tahoma", "Tahoma"},
    {"times new roman", "Liberation Serif"},
    {"ms serif", "Liberation Serif"},
    {"times", "Liberation Serif"},
    {"arial", "Liberation Sans"},
    {"helvetica", "Liberation Sans"},
    {"courier new", "Liberation Mono"},
    {"courier", "Liberation Mono"},
    {"trebuchet ms", "DejaVu Sans Condensed"},
    {"verdana", "DejaVu Sans"},
}};

quint16 bigEndian16(const QByteArray& table, int offset) {
    return quint16(quint8(table[offset]) << 8 | quint8(table[offset + 1]));
}

const FaceMap& faceOf(const QString& windowsFace) {
    const QString key = windowsFace.trimmed().toLower();
    for (const FaceMap& f : kFaces)
        if (key == QLatin1String(f.windows))
            return f;
    return kFaces[0];
}

}  // namespace

QString mapFontFamily(const QString& windowsFace) {
    return QString::fromLatin1(faceOf(windowsFace).installed);
}

QString mapFontFamily(const QString& windowsFace, bool fixedPitch, bool serif) {
    const QString key = windowsFace.trimmed().toLower();
    for (const FaceMap& f : kFaces)
        if (key == QLatin1String(f.windows))
            return QString::fromLatin1(f.installed);
    if (fixedPitch)
        return mapFontFamily(QStringLiteral("Courier New"));
    return mapFontFamily(serif ? QStringLiteral("Times New Roman") : QStringLiteral("Arial"));
}

int registerWindowsFonts() {
    // Only with a GUI application; a call before one exists tries again later.
    static bool done = false;
    static int added = 0;
    if (done || !qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return added;
    done = true;
    const QDir dir(QStringLiteral("/usr/share/wine/fonts"));
    // Not tahomabd.ttf: its outlines carry the regular stroke on bold advances, so bold text came
    // out plain and wider. Without it Qt emboldens the regular face.
    // Read through the door: a font file that is a pipe must not hold the start up.
    constexpr qint64 kMaxFontBytes = 64 << 20;
    for (const QString& f : {QStringLiteral("tahoma.ttf"), QStringLiteral("ms_sans_serif.ttf")})
        if (const InputBytes font = readInputFile(dir.filePath(f), kMaxFontBytes);
            font.ok() && QFontDatabase::addApplicationFontFromData(font.bytes) >= 0)
            ++added;
    return added;
}

namespace {

// The pixels the forms were laid out in: a 96-dpi screen at scale 1.
constexpr double kDesignDpi = 96.0;

QFont exactFamily(const QString& family) {
    QFont font(family);
    // Keep the chosen family before any look-alike fontconfig would offer.
    font.setStyleHint(QFont::AnyStyle, QFont::PreferMatch);
    return font;
}

// A face that brings bitmap strikes and no outlines, as Qt sees it; false for a face not installed.
bool bitmapOnly(const QString& family) {
    static QMutex mutex;
    static QHash<QString, bool> cache;
    const QMutexLocker lock(&mutex);
    const auto found = cache.constFind(family);
    if (found != cache.constEnd())
        return *found;
    const bool only = QFontInfo(exactFamily(family)).family() == family && !QFontDatabase::isScalable(family);
    cache.insert(family, only);
    return only;
}

struct Strike {
    int pixels = 0;       // the strike Qt draws when asked for a size
    double widths = 1.0;  // ems of the scalable face that give one em of the strike's advances
};

Strike strikeFor(const QString& family, const QString& scalable, int pixels) {
    static QMutex mutex;
    static QHash<QString, Strike> cache;
    const QString key = family + QLatin1Char('|') + scalable + QLatin1Char('|') + QString::number(pixels);
    const QMutexLocker lock(&mutex);
    const auto found = cache.constFind(key);
    if (found != cache.constEnd())
        return *found;
    QFont bitmap = exactFamily(family);
    bitmap.setPixelSize(std::max(1, pixels));
    Strike s;
    s.pixels = QFontInfo(bitmap).pixelSize();
    QFont outline = exactFamily(scalable);
    outline.setPixelSize(std::max(1, s.pixels));
    QString sample;
    for (char16_t c = 0x20; c < 0x7F; ++c)
        sample += QChar(c);
    const double b = QFontMetricsF(bitmap).horizontalAdvance(sample);
    const double o = QFontMetricsF(outline).horizontalAdvance(sample);
    if (b > 0 && o > 0)
        s.widths = b / o;
    cache.insert(key, s);
    return s;
}

}  // namespace

double displayScale() {
    const auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    return app ? app->devicePixelRatio() : 1.0;
}

QFont mapFont(const QString& windowsFace, double points, bool bold) {
    return mapFont(windowsFace, points, bold, displayScale());
}

QFont mapFont(const QString& windowsFace, double points, bool bold, double scale) {
    registerWindowsFonts();
    const FaceMap& face = faceOf(windowsFace);
    QString family = QString::fromLatin1(face.installed);
    double size = points;
    if (face.scalable && points > 0 && bitmapOnly(family)) {
        const QString scalable = QString::fromLatin1(face.scalable);
        const QScreen* screen = qobject_cast<QGuiApplication*>(QCoreApplication::instance())
                                    ? QGuiApplication::primaryScreen()
                                    : nullptr;
        const double pixels = points * (screen ? screen->logicalDotsPerInchY() : kDesignDpi) / 72.0;
        const auto standsFor = [](const Strike& s, double px) { return std::abs(s.pixels - px) <= 2.5; };
        // Qt draws a strike's glyphs unscaled under a scaled painter: they come out small and spaced
        // apart. Nor does a strike stand for sizes far from its own.
        if (std::abs(scale - 1.0) > 0.01 ||
            !standsFor(strikeFor(family, scalable, int(std::lround(pixels))), pixels)) {
            // The widths the layout had at scale 1 on a 96-dpi screen.
            const double designPixels = points * kDesignDpi / 72.0;
            const Strike design = strikeFor(family, scalable, int(std::lround(designPixels)));
            const double em = standsFor(design, designPixels) ? design.pixels : designPixels;
            family = scalable;
            size = em * design.widths * 72.0 / kDesignDpi;
        }
    }
    QFont font = exactFamily(family);
    if (size > 0)
        font.setPointSizeF(size);
    font.setBold(bold);
    return font;
}

namespace {
// A face's tables do not depend on its size: one look per family, weight and style.
template <typename T, typename Compute> T perFace(const QFont& font, Compute compute) {
    static QMutex mutex;
    static QHash<QString, T> cache;
    const QString key = font.family() + QLatin1Char('|') + QString::number(font.weight()) + QLatin1Char('|') +
                        QString::number(int(font.style()));
    const QMutexLocker lock(&mutex);
    const auto found = cache.constFind(key);
    if (found != cache.constEnd())
        return *found;
    QFont probe(font);
    probe.setPixelSize(64);
    const T value = compute(probe, QRawFont::fromFont(probe));
    cache.insert(key, value);
    return value;
}
}  // namespace

WindowsMetrics windowsMetrics(const QFont& font) {
    return perFace<WindowsMetrics>(font, [](const QFont& probe, const QRawFont& raw) {
        WindowsMetrics m;
        // unitsPerEm from the head table itself: for faces with embedded bitmaps Qt reports the strike's.
        const QByteArray head = raw.isValid() ? raw.fontTable("head") : QByteArray();
        const double unitsPerEm = head.size() >= 20 ? bigEndian16(head, 18) : 0;
        if (unitsPerEm > 0) {
            const QByteArray os2 = raw.fontTable("OS/2");
            const QByteArray hhea = raw.fontTable("hhea");
            // usWinAscent and usWinDescent sit at bytes 74 and 76 of every OS/2 version.
            if (os2.size() >= 78 && bigEndian16(os2, 74) + bigEndian16(os2, 76) > 0) {
                m.ascent = bigEndian16(os2, 74) / unitsPerEm;
                m.descent = bigEndian16(os2, 76) / unitsPerEm;
            } else if (hhea.size() >= 8) {
                m.ascent = qint16(bigEndian16(hhea, 4)) / unitsPerEm;
                m.descent = -qint16(bigEndian16(hhea, 6)) / unitsPerEm;
            }
        } else {
            // A face without tables (a bitmap font): Qt's own metrics are the Windows ones.
            const QFontMetricsF fm(probe);
            m.ascent = fm.ascent() / 64.0;
            m.descent = fm.descent() / 64.0;
        }
        return m;
    });
}

bool drawnFromOutlines(const QFont& font) {
    return perFace<bool>(font, [](const QFont&, const QRawFont& raw) {
        return raw.isValid() && !raw.fontTable("glyf").isEmpty() && raw.fontTable("EBLC").isEmpty() &&
               raw.fontTable("EBDT").isEmpty();
    });
}

int windowsAscentPixels(const QFont& font, double pixelsPerEm) {
    return int(std::lround(windowsMetrics(font).ascent * pixelsPerEm));
}

int windowsLineHeightPixels(const QFont& font, double pixelsPerEm) {
    const WindowsMetrics m = windowsMetrics(font);
    return int(std::lround(m.ascent * pixelsPerEm)) + int(std::lround(m.descent * pixelsPerEm));
}

}  // namespace platform
