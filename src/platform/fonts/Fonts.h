#pragma once
// The one table from the Windows faces the forms name to the faces installed here.

#include <QFont>
#include <QString>

namespace platform {

// The installed family standing in for a Windows face (letter case ignored); an unknown face
// falls back to the stand-in of "MS Sans Serif".
QString mapFontFamily(const QString &windowsFace);
// The font to draw with for a Windows face at a size in points.
QFont mapFont(const QString &windowsFace, double points, bool bold = false);
// Registers the Windows clones of /usr/share/wine/fonts with Qt; the first call does the work.
// Needs a QGuiApplication. Gives how many families were added.
int registerWindowsFonts();

} // namespace platform
