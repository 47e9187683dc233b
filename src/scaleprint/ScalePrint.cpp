/*
 * Draws a scale page in printer pixels. frameOpening sets the font, switches the page to pixel
 * units and prints the title and credit line. printScalePage then draws the fretboard diagram, the
 * tablature or both, and frameClosing prints the closing line and ends the document. The fretboard
 * and the tablature share six rows 80 pixels apart between 470 and 870; dy shifts the tablature
 * down when it goes under the fretboard. Note captions come from ScaleSource, and on the fretboard
 * they double as fret numbers.
 */
#include "scaleprint/ScalePrint.h"

#include "platform/vb/Vb.h"

#include <cmath>

namespace scaleprint {

namespace {

constexpr const char* kHomePage = "https://plectrona.example.org/";
constexpr int kTop = 230;  // T: the diagram's rows count from here

// The font is set before ScaleModePixels, so every coordinate after it is a printer pixel. The
// credit line sets only CurrentX, so its row follows wherever the title's Print leaves the cursor.
void frameOpening(render::DrawingSurface& s, ScaleSurface& page, const ScaleSource& scale,
                  const ScaleColours& colours, const QString& date) {
    s.FontSize = 11;
    s.FontName = QStringLiteral("Tahoma");
    page.ScaleModePixels();
    s.ForeColor = colours.text;
    s.CurrentX = 240;
    s.CurrentY = 240;
    s.Print(QStringLiteral("Scale of ") + scale.key + QLatin1Char(' ') + scale.type);
    s.CurrentX = 240;
    s.Print(creditLine(date));
}

void frameClosing(render::DrawingSurface& s, const ScaleColours& colours, int closingY) {
    s.ForeColor = colours.text;
    s.CurrentX = 240;
    s.CurrentY = closingY;
    s.Print(QStringLiteral("Thanks for using Plectrona!"));
    s.EndDoc();
}

void fretboard(render::DrawingSurface& s, ScaleSurface& page, const ScaleSource& scale,
               const ScaleColours& colours) {
    // Six string rows at 470, 550 and so on to 870, closed on both sides by the double bars at x
    // 240/250 and 2750/2760.
    for (int k = 0; k < 6; ++k) {
        const int y = kTop + 240 + 80 * k;
        s.Line(240, y, 2760, y, colours.line);
    }
    s.Line(240, 470, 240, 870, colours.line);
    s.Line(250, 470, 250, 870, colours.line);
    s.Line(2760, 470, 2760, 870, colours.line);
    s.Line(2750, 470, 2750, 870, colours.line);
    // The hand as the toolbox's fretboard picture tells it.
    const bool left = scale.leftHanded;
    // Right-handed frets are numbered 0 to 17 from the left; left-handed ones run from 18 down to
    // 1. Each number sits 30 pixels left of its line, below the bottom row.
    int n = left ? 18 : 0;
    s.ForeColor = colours.number;
    for (int i = 0; i < 18; ++i) {
        const int x = 240 + 140 * i;
        s.Line(x, kTop + 240, x, kTop + 640, colours.line);
        s.CurrentX = 210 + 140 * i;
        s.CurrentY = kTop + 655;
        s.PrintNumber(n);
        n += left ? -1 : 1;
    }
    s.ForeColor = colours.circle;
    // Rows from the top: high E .. low E; labels are stored low E first.
    for (int str = 0; str < 6; ++str) {
        const int y = kTop + 640 - 80 * str;
        for (const QString& caption : scale.labels[size_t(str)]) {
            if (caption.isEmpty())
                continue;
            const int f = vb::CInt(caption);
            // A caption is a fret number, and low E (str 0) lies on the bottom row at y 870. Fret
            // 3 lands at x 660 right-handed and at x 2340 left-handed.
            const int x = left ? 2760 - 140 * f : 240 + 140 * f;
            page.Circle(x, y, 24, colours.circle);
        }
    }
}

void tablature(render::DrawingSurface& s, const ScaleSource& scale, const ScaleColours& colours, int dy) {
    for (int k = 0; k < 6; ++k) {
        const int y = 470 + 80 * k + dy;
        s.Line(240, y, 2800, y, colours.line);
    }
    s.Line(240, 470 + dy, 240, 870 + dy, colours.line);
    s.Line(250, 470 + dy, 250, 870 + dy, colours.line);
    s.Line(2800, 470 + dy, 2800, 870 + dy, colours.line);
    s.Line(2790, 470 + dy, 2790, 870 + dy, colours.line);
    s.ForeColor = colours.number;
    // Each printed caption pushes every later one 70 pixels right and each empty slot pushes them
    // 20, across strings too. With the first string's five captions all filled, the second
    // string's first note starts at 260 + 350 = 610.
    int16_t width = 0;  // running width across all strings
    for (int str = 0; str < 6; ++str) {
        for (int i = 0; i < 5; ++i) {
            const QString& caption = scale.labels[size_t(str)][size_t(i)];
            s.CurrentX = 260 + 60 * i + width;
            // Low E (str 0) prints on the bottom row, its text placed 40 pixels above that row's
            // line.
            s.CurrentY = 830 - 80 * str + dy;
            if (!caption.isEmpty())
                s.Print(caption);
            width = vb::add16(width, caption.isEmpty() ? 20 : 70);
        }
    }
}

}  // namespace

QString creditLine(const QString& date) {
    return QStringLiteral("Printed with Plectrona version 3.5 (") + QString::fromLatin1(kHomePage) +
           QStringLiteral(") on ") + date;
}

// The three layouts differ only in what is drawn and where the closing line goes: 970 after the
// fretboard, 930 after the tablature, and 1600 when the tablature sits 670 below the fretboard.
void printScalePage(ScaleSurface& page, ScalePage which, const ScaleSource& scale, const ScaleColours& colours,
                    const QString& date) {
    render::DrawingSurface& s = page.drawing();
    frameOpening(s, page, scale, colours, date);
    switch (which) {
    case ScalePage::Fretboard:
        fretboard(s, page, scale, colours);
        frameClosing(s, colours, kTop + 740);
        break;
    case ScalePage::Tablature:
        tablature(s, scale, colours, 0);
        frameClosing(s, colours, 930);
        break;
    case ScalePage::Both:
        fretboard(s, page, scale, colours);
        tablature(s, scale, colours, 670);
        frameClosing(s, colours, 1600);
        break;
    }
}

}  // namespace scaleprint
