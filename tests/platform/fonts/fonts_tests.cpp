#include "platform/fonts/Fonts.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QStringList>
#include <gtest/gtest.h>

using namespace platform;

namespace {

TEST(FontTable, MapsWindowsFacesToInstalledClones) {
    struct Row {
        const char *windows;
        const char *installed;
    };
    const Row rows[] = {
        {"MS Sans Serif", "MS Sans Serif"},
        {"Tahoma", "Tahoma"},
        {"Times New Roman", "Liberation Serif"},
        {"MS Serif", "Liberation Serif"},
        {"Arial", "Liberation Sans"},
        {"Courier New", "Liberation Mono"},
        {"Trebuchet MS", "DejaVu Sans"},
        {"  tahoma ", "Tahoma"},
        {"COURIER NEW", "Liberation Mono"},
        {"Some Unknown Face", "MS Sans Serif"},
        {"", "MS Sans Serif"},
    };
    for (const Row &r : rows)
        EXPECT_EQ(mapFontFamily(QString::fromLatin1(r.windows)), QString::fromLatin1(r.installed))
            << r.windows;
}

TEST(FontTable, EveryMappedFamilyIsAvailable) {
    registerWindowsFonts();
    const QStringList families = QFontDatabase::families();
    for (const char *face :
         {"MS Sans Serif", "Tahoma", "Times New Roman", "Arial", "Courier New", "Trebuchet MS"}) {
        const QString family = mapFontFamily(QString::fromLatin1(face));
        EXPECT_TRUE(families.contains(family)) << face << " -> " << qPrintable(family);
        EXPECT_EQ(QFontInfo(mapFont(QString::fromLatin1(face), 8)).family(), family) << face;
    }
}

TEST(FontTable, SizeAndWeightAsAsked) {
    const QFont f = mapFont(QStringLiteral("Arial"), 8.25, true);
    EXPECT_DOUBLE_EQ(f.pointSizeF(), 8.25);
    EXPECT_TRUE(f.bold());
    EXPECT_FALSE(mapFont(QStringLiteral("Arial"), 10).bold());
    EXPECT_EQ(registerWindowsFonts(), registerWindowsFonts()); // registers once
}

} // namespace
