#pragma once
// The one drawing surface the score is drawn on: the document view, the playback panel and the
// printer page all offer the same picture-box operations. Coordinates are in the surface's own
// unit (pixels, or the printer page's user scale); colours are &HBBGGRR.

#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QRect>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class QPainter;
class QPaintDevice;

namespace render {

class DrawingSurface {
public:
    virtual ~DrawingSurface() = default;

    // Clears to the background colour and puts the print position at (0, 0).
    virtual void Cls() = 0;
    // Filled box: every point from (x1, y1) to (x2, y2), both corners included, corners in any order.
    virtual void LineBox(int x1, int y1, int x2, int y2, uint32_t colour) = 0;
    // Plain one-unit line, used for slanted strokes.
    virtual void Line(int x1, int y1, int x2, int y2, uint32_t colour) = 0;
    virtual void PSet(int x, int y, uint32_t colour) = 0;

    // Prints with the top-left corner at (CurrentX, CurrentY) in the current font and ForeColor,
    // then moves to the start of the next line (CurrentX 0, CurrentY one line lower). Only the part
    // of the text that can show is drawn (fittingText).
    void Print(const QString& text);
    // The most characters of a text printed from x that can show: no glyph is narrower than a
    // unit, so no more than the units right of x. Laying out the rest of a text megabytes long
    // would stall every redraw.
    qsizetype textRoom(int x) const;
    // The first textRoom(x) characters of text, never ending in half of a character.
    QString fittingText(const QString& text, int x) const;
    // The width of a text in the current font, in surface units, and no character's wider than
    // the widest the font has.
    virtual double textWidth(const QString& text) const = 0;
    virtual double widestCharWidth() const = 0;
    // The longest start of text that, printed from x, ends by right (whole characters only).
    QString textUpTo(const QString& text, int x, int right) const;
    // The same, ending in an ellipsis when the text had to be cut.
    QString elidedText(const QString& text, int x, int right) const;
    // A 16-bit number as the toolkit prints one alone: a blank for the sign, digits, a blank.
    void PrintNumber(int value);
    static QString numberText(int value);

    int CurrentX = 0;
    int CurrentY = 0;
    uint32_t ForeColor = 0;
    double FontSize = 8.25;
    bool FontBold = false;
    bool FontUnderline = false;
    QString FontName = QStringLiteral("Tahoma");
    // While set, a print is cut where it would pass this x: a bar keeps its chords' texts inside it.
    std::optional<int> TextRight;

    // Outer size and the drawing area's width in the surface's own unit.
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    virtual int ScaleWidth() const { return Width(); }
    virtual int ScaleHeight() const { return Height(); }

    // Printer only; the pictures ignore them.
    virtual void NewPage() {}
    // ScaleMode 3, then ScaleWidth and ScaleHeight: a user scale across and down the printable area.
    virtual void SetUserScale(int /*scaleWidth*/, int /*scaleHeight*/) {}
    virtual void EndDoc() {}

    // The font the current FontName, FontSize, FontBold and FontUnderline stand for on this platform.
    QFont currentFont() const;

protected:
    // Draws text with its top-left at (x, y) and returns the height of one line, in surface units.
    virtual int drawText(int x, int y, const QString& text) = 0;
};

// &HBBGGRR as a Qt colour.
QColor toQColor(uint32_t colour);

// The platform font standing for a face the program names ("Tahoma", "Times New Roman", ...).
QFont surfaceFont(const QString& name, double pointSize, bool bold);

// QPainter on any paint device; a user scale maps surface units onto device pixels.
class PainterSurface : public DrawingSurface {
public:
    void Cls() override;
    void LineBox(int x1, int y1, int x2, int y2, uint32_t colour) override;
    void Line(int x1, int y1, int x2, int y2, uint32_t colour) override;
    void PSet(int x, int y, uint32_t colour) override;
    double textWidth(const QString& text) const override;
    double widestCharWidth() const override;

protected:
    PainterSurface() = default;
    // The device the surface draws on, whose resolution text is measured at.
    virtual const QPaintDevice* paintDevice() const = 0;
    // The font a text in font is drawn with on this surface.
    virtual QFont drawnFont(const QFont& font) const { return font; }
    // Starts painting on device; the caller keeps the device alive until endPainting().
    void beginPainting(QPaintDevice* device);
    void endPainting();
    // Surface unit to device pixels; 1:1 until a user scale is set.
    void setUnitScale(double sx, double sy);
    // The device pixels a filled box covers.
    QRect deviceBox(int x1, int y1, int x2, int y2) const;
    int drawText(int x, int y, const QString& text) override;
    // Draws one text with its baseline at (x, baseline) in device pixels, in paintFont() and ForeColor.
    virtual void paintText(int x, int baseline, const QString& text);
    const QFont& paintFont() const { return m_font.font; }
    QPainter* painter() const { return m_painter.get(); }
    virtual void fillBackground();
    // Called before every operation; a surface that pauses painting restarts it here.
    virtual void ensurePainting() {}

    std::unique_ptr<QPainter> m_painter;
    double m_sx = 1.0;
    double m_sy = 1.0;

private:
    // The last font used for text, with its metrics on the device.
    struct FontCache {
        QString name;
        double size = -1;
        bool bold = false;
        bool underline = false;
        QFont font;
        int ascent = 0;
        int height = 0;
    };
    FontCache m_font;
    bool m_fontOnPainter = false;
    // The metrics text was last measured with, for the font they stand for.
    struct MetricsCache {
        QString name;
        double size = -1;
        bool bold = false;
        bool underline = false;
        std::optional<QFontMetricsF> metrics;
    };
    mutable MetricsCache m_metrics;
    const QFontMetricsF& metrics() const;
};

// A picture box: a white persistent image at 96 dpi. On a screen of more device pixels to the
// pixel (pixelRatio) the image holds that many more, and text is drawn at their resolution.
class ImageSurface : public PainterSurface {
public:
    ImageSurface(int width, int height, double pixelRatio = 1.0);
    ~ImageSurface() override;

    int Width() const override { return m_width; }
    int Height() const override { return m_height; }
    double pixelRatio() const { return m_ratio; }

    // Ends painting for a moment so the image can be read or copied.
    const QImage& image();

    // Boxes and points go straight into the pixels: the score is mostly small boxes.
    void Cls() override;
    void LineBox(int x1, int y1, int x2, int y2, uint32_t colour) override;
    void PSet(int x, int y, uint32_t colour) override;

protected:
    void paintText(int x, int baseline, const QString& text) override;
    const QPaintDevice* paintDevice() const override { return &m_image; }
    QFont drawnFont(const QFont& font) const override;

private:
    void ensurePainting() override;
    // Device pixels from (left, top) to (right, bottom), both included, clipped to the image.
    void fillDevice(int left, int top, int right, int bottom, uint32_t colour);
    int m_width;
    int m_height;
    double m_ratio;
    QImage m_image;
    uchar* m_bits = nullptr;  // the pixels while no copy of the image is out
};

// Records every call, for tests; prints measure text with fixed metrics.
class RecordingSurface : public DrawingSurface {
public:
    enum class Kind { Cls, Box, Line, Point, Text, NewPage, Scale, EndDoc };
    struct Op {
        Kind kind;
        int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        uint32_t colour = 0;
        QString text{};
        QString font{};
        double size = 0;
        bool bold = false;
        bool underline = false;
    };

    RecordingSurface(int width = 800, int height = 600) : m_width(width), m_height(height) {}

    void Cls() override;
    void LineBox(int x1, int y1, int x2, int y2, uint32_t colour) override;
    void Line(int x1, int y1, int x2, int y2, uint32_t colour) override;
    void PSet(int x, int y, uint32_t colour) override;
    int Width() const override { return m_width; }
    int Height() const override { return m_height; }
    int ScaleWidth() const override { return m_scaleWidth > 0 ? m_scaleWidth : m_width; }
    int ScaleHeight() const override { return m_scaleHeight > 0 ? m_scaleHeight : m_height; }
    void NewPage() override;
    void SetUserScale(int scaleWidth, int scaleHeight) override;
    void EndDoc() override;
    // Every character as wide as half a line of its size.
    double textWidth(const QString& text) const override;
    double widestCharWidth() const override { return charWidth(FontSize); }

    // One text line: the point size at 96 dpi, plus a fifth for leading, rounded.
    static int lineHeight(double pointSize);
    static int charWidth(double pointSize);

    std::vector<Op> ops;
    // The texts printed, in order.
    std::vector<Op> texts() const;

protected:
    int drawText(int x, int y, const QString& text) override;

private:
    int m_width;
    int m_height;
    int m_scaleWidth = 0;
    int m_scaleHeight = 0;
};

}  // namespace render
