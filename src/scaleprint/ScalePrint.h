#pragma once
// Scale pages: the Scale Manager's scale on a fretboard diagram, as a six-line tablature, or both
// on one page, drawn in printer pixels inside one page frame (title, credit line, closing line).

#include "render/DrawingSurface.h"

#include <QString>

#include <array>
#include <cstdint>

namespace scaleprint {

// The four swatches of the print panel, &HBBGGRR.
struct ScaleColours {
    uint32_t line = 0x7A868A;
    uint32_t number = 0x665759;
    uint32_t circle = 0x0000FF;
    uint32_t text = 0x665759;
};

// What the pages read of the Scale Manager.
struct ScaleSource {
    QString key;   // "A"
    QString type;  // "Basic Pentatonic"
    // The note label captions per string, low E first, five each; "" for an empty slot.
    std::array<std::array<QString, 5>, 6> labels{};
    bool leftHanded = false;
};

// A page to draw on: the picture-box operations plus circles and the printer's pixel scale.
class ScaleSurface {
public:
    virtual ~ScaleSurface() = default;
    virtual render::DrawingSurface& drawing() = 0;
    // An outline circle of radius r around (x, y).
    virtual void Circle(int x, int y, int r, uint32_t colour) = 0;
    // Scale mode pixels: a unit is one device pixel.
    virtual void ScaleModePixels() = 0;
};

enum class ScalePage { Fretboard, Tablature, Both };

inline const char* const kPrintErrorText =
    "There was an error printing. If the problem persists, please contact Tech Support.";
inline const char* const kPrintErrorTitle = "Printing Error";

// Draws one page and ends the document. Throws on a printer failure or a caption that is not a
// number where circles are placed; what was drawn stays and the document is not ended.
void printScalePage(ScaleSurface& page, ScalePage which, const ScaleSource& scale, const ScaleColours& colours,
                    const QString& date);

// The credit line: "Printed with Plectrona version 3.5 (<address>) on <date>".
QString creditLine(const QString& date);

// Records circles and the pixel scale beside the drawing calls, for tests.
class RecordingScaleSurface : public ScaleSurface {
public:
    struct CircleOp {
        int x, y, r;
        uint32_t colour;
        bool operator==(const CircleOp&) const = default;
    };
    render::DrawingSurface& drawing() override { return surface; }
    void Circle(int x, int y, int r, uint32_t colour) override { circles.push_back({x, y, r, colour}); }
    void ScaleModePixels() override { pixels = true; }

    render::RecordingSurface surface{3000, 4000};
    std::vector<CircleOp> circles;
    bool pixels = false;
};

}  // namespace scaleprint
