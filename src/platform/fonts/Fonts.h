#pragma once
// The one table from the Windows faces the forms name to the faces installed here.

#include <QFont>
#include <QString>

namespace platform {

// The installed family standing in for a Windows face (letter case ignored); an unknown face
// falls back to the stand-in of "MS Sans Serif".
QString mapFontFamily(const QString& windowsFace);
// The stand-in for a face a document names along with its kind: the table's for a face it knows,
// else an installed clone of the same pitch and kind (fixed pitch, serif or sans).
QString mapFontFamily(const QString& windowsFace, bool fixedPitch, bool serif);
// The font to draw with for a Windows face at a size in points, on the screens as they are scaled.
QFont mapFont(const QString& windowsFace, double points, bool bold = false);
// The same under a painter scaled by scale (the device pixel ratio). A face of bitmaps only is used
// unscaled at the sizes one of its strikes stands for; elsewhere its scalable stand-in takes its
// place, at the size that gives the widths the face had at scale 1 on a 96-dpi screen.
QFont mapFont(const QString& windowsFace, double points, bool bold, double scale);
// The scale of the screens: the highest device pixel ratio, 1 without a GUI application.
double displayScale();
// Registers the Windows clones of /usr/share/wine/fonts with Qt; the first call does the work.
// Needs a QGuiApplication. Gives how many families were added.
int registerWindowsFonts();

// A face's vertical metrics as Windows text output uses them, in ems: GDI puts a line's top
// usWinAscent above the baseline and its cell usWinAscent + usWinDescent high, where Qt may take
// the typographic ascent instead (fonts that set USE_TYPO_METRICS, Tahoma among them).
struct WindowsMetrics {
    double ascent = 0.8;
    double descent = 0.2;
};
// Read from the font's OS/2 table, or its hhea table when that is missing or empty.
WindowsMetrics windowsMetrics(const QFont& font);
// The same in whole pixels for a font drawn pixelsPerEm pixels to the em.
int windowsAscentPixels(const QFont& font, double pixelsPerEm);
// Whether the face brings no bitmap strikes, so its small sizes are rasterised from outlines.
bool drawnFromOutlines(const QFont& font);
int windowsLineHeightPixels(const QFont& font, double pixelsPerEm);

}  // namespace platform
