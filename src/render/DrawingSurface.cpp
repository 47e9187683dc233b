#include "render/DrawingSurface.h"

#include "platform/fonts/Fonts.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace render {

QColor toQColor(uint32_t c) { return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }

namespace {

// The first n characters, never ending in half of a character.
QString wholeLeft(const QString& text, qsizetype n) {
    QString shown = text.left(n);
    if (!shown.isEmpty() && shown.back().isHighSurrogate())
        shown.chop(1);
    return shown;
}

}  // namespace

void DrawingSurface::Print(const QString& text) {
    QString shown = fittingText(text, CurrentX);
    if (TextRight)
        shown = textUpTo(shown, CurrentX, *TextRight);
    const int lineHeight = drawText(CurrentX, CurrentY, shown);
    CurrentX = 0;
    CurrentY += lineHeight;
}

qsizetype DrawingSurface::textRoom(int x) const {
    return std::max<qsizetype>(0, qsizetype(std::max(Width(), ScaleWidth())) - x);
}

QString DrawingSurface::fittingText(const QString& text, int x) const {
    const qsizetype room = textRoom(x);
    if (text.size() <= room)
        return text;
    return wholeLeft(text, room);
}

QString DrawingSurface::textUpTo(const QString& text, int x, int right) const {
    const QString bounded = fittingText(text, x);
    const double room = double(right) - x;
    if (room <= 0)
        return {};
    // Most texts stop far short of the edge: only one that might reach it is laid out.
    if (double(bounded.size()) * widestCharWidth() <= room || textWidth(bounded) <= room)
        return bounded;
    // The widest start that fits: widths grow with length.
    qsizetype low = 0, high = bounded.size() - 1;
    while (low < high) {
        const qsizetype mid = (low + high + 1) / 2;
        if (textWidth(bounded.left(mid)) <= room)
            low = mid;
        else
            high = mid - 1;
    }
    return wholeLeft(bounded, low);
}

QString DrawingSurface::elidedText(const QString& text, int x, int right) const {
    const QString whole = textUpTo(text, x, right);
    if (whole.size() == text.size())
        return whole;
    const QString ellipsis(QChar(0x2026));
    const int end = right - int(std::ceil(textWidth(ellipsis)));
    if (end <= x)
        return {};
    return textUpTo(whole, x, end) + ellipsis;
}

QString DrawingSurface::numberText(int value) {
    if (value < 0)
        return QString::number(value) + QLatin1Char(' ');
    return QLatin1Char(' ') + QString::number(value) + QLatin1Char(' ');
}

void DrawingSurface::PrintNumber(int value) { Print(numberText(value)); }

QFont DrawingSurface::currentFont() const {
    QFont f = surfaceFont(FontName, FontSize, FontBold);
    f.setUnderline(FontUnderline);
    return f;
}

QFont surfaceFont(const QString& name, double pointSize, bool bold) {
    QFont f = platform::mapFont(name, pointSize > 0 ? pointSize : 1.0, bold);
    // Glyphs stay crisp: the score paints no grey pixels of its own around text.
    f.setStyleStrategy(QFont::NoAntialias);
    return f;
}

void PainterSurface::beginPainting(QPaintDevice* device) {
    m_painter = std::make_unique<QPainter>(device);
    m_fontOnPainter = false;  // a fresh painter has no font of ours yet
    m_painter->setRenderHint(QPainter::Antialiasing, false);
    m_painter->setRenderHint(QPainter::TextAntialiasing, false);
}

void PainterSurface::endPainting() {
    if (m_painter)
        m_painter->end();
    m_painter.reset();
}

void PainterSurface::setUnitScale(double sx, double sy) {
    m_sx = sx > 0 ? sx : 1.0;
    m_sy = sy > 0 ? sy : 1.0;
}

void PainterSurface::fillBackground() {
    QPaintDevice* d = m_painter->device();
    m_painter->fillRect(QRect(0, 0, d->width(), d->height()), Qt::white);
}

void PainterSurface::Cls() {
    ensurePainting();
    fillBackground();
    CurrentX = 0;
    CurrentY = 0;
}

QRect PainterSurface::deviceBox(int x1, int y1, int x2, int y2) const {
    const double left = std::min(x1, x2), right = std::max(x1, x2) + 1.0;
    const double top = std::min(y1, y2), bottom = std::max(y1, y2) + 1.0;
    const int dl = int(std::lround(left * m_sx)), dt = int(std::lround(top * m_sy));
    const int dr = std::max(dl + 1, int(std::lround(right * m_sx)));
    const int db = std::max(dt + 1, int(std::lround(bottom * m_sy)));
    return QRect(dl, dt, dr - dl, db - dt);
}

void PainterSurface::LineBox(int x1, int y1, int x2, int y2, uint32_t colour) {
    ensurePainting();
    m_painter->fillRect(deviceBox(x1, y1, x2, y2), toQColor(colour));
}

void PainterSurface::Line(int x1, int y1, int x2, int y2, uint32_t colour) {
    // Our own raster, so that slanted strokes come out the same on every surface and scale.
    const int dx = x2 - x1, dy = y2 - y1;
    const int steps = std::max(std::abs(dx), std::abs(dy));
    for (int t = 0; t <= steps; ++t) {
        const auto along = [&](int d) {
            if (steps == 0)
                return 0;
            const int v = int(std::floor(std::abs(d) * double(t) / steps + 0.5));
            return d < 0 ? -v : v;
        };
        LineBox(x1 + along(dx), y1 + along(dy), x1 + along(dx), y1 + along(dy), colour);
    }
}

void PainterSurface::PSet(int x, int y, uint32_t colour) { LineBox(x, y, x, y, colour); }

const QFontMetricsF& PainterSurface::metrics() const {
    MetricsCache& c = m_metrics;
    if (!c.metrics || c.size != FontSize || c.bold != FontBold || c.underline != FontUnderline ||
        c.name != FontName) {
        c.name = FontName;
        c.size = FontSize;
        c.bold = FontBold;
        c.underline = FontUnderline;
        c.metrics.emplace(drawnFont(currentFont()), paintDevice());
    }
    return *c.metrics;
}

double PainterSurface::textWidth(const QString& text) const { return metrics().horizontalAdvance(text) / m_sx; }

double PainterSurface::widestCharWidth() const { return metrics().maxWidth() / m_sx; }

int PainterSurface::drawText(int x, int y, const QString& text) {
    ensurePainting();
    if (m_font.size != FontSize || m_font.bold != FontBold || m_font.underline != FontUnderline ||
        m_font.name != FontName) {
        m_font.name = FontName;
        m_font.size = FontSize;
        m_font.bold = FontBold;
        m_font.underline = FontUnderline;
        m_font.font = currentFont();
        // Rows are laid out for Windows text: the top of a line lies the face's Windows ascent
        // above the baseline, whatever ascent Qt would pick.
        const double pixelsPerEm = m_font.font.pointSizeF() * paintDevice()->logicalDpiY() / 72.0;
        m_font.ascent = platform::windowsAscentPixels(m_font.font, pixelsPerEm);
        m_font.height = platform::windowsLineHeightPixels(m_font.font, pixelsPerEm);
        m_fontOnPainter = false;
    }
    if (!text.isEmpty())
        paintText(int(std::lround(x * m_sx)), int(std::lround(y * m_sy)) + m_font.ascent, text);
    return std::max(1, int(std::lround(m_font.height / m_sy)));
}

void PainterSurface::paintText(int x, int baseline, const QString& text) {
    if (!m_fontOnPainter) {
        m_painter->setFont(m_font.font);
        m_fontOnPainter = true;
    }
    m_painter->setPen(toQColor(ForeColor));
    m_painter->drawText(x, baseline, text);
}

ImageSurface::ImageSurface(int width, int height, double pixelRatio)
    : m_width(std::max(1, width)), m_height(std::max(1, height)),
      m_ratio(pixelRatio > 1.0 ? pixelRatio : 1.0),
      m_image(int(std::ceil(m_width * m_ratio)), int(std::ceil(m_height * m_ratio)), QImage::Format_RGB32) {
    // 96 dpi, so that point sizes come out as on the screen.
    m_image.setDotsPerMeterX(3780);
    m_image.setDotsPerMeterY(3780);
    m_image.setDevicePixelRatio(m_ratio);
    m_image.fill(Qt::white);
}

ImageSurface::~ImageSurface() { endPainting(); }

void ImageSurface::ensurePainting() {
    if (!m_painter)
        beginPainting(&m_image);
}

const QImage& ImageSurface::image() {
    endPainting();
    m_bits = nullptr;  // the caller may copy it; the next write detaches
    return m_image;
}

void ImageSurface::Cls() {
    m_image.fill(Qt::white);
    m_bits = nullptr;
    CurrentX = 0;
    CurrentY = 0;
}

void ImageSurface::LineBox(int x1, int y1, int x2, int y2, uint32_t colour) {
    const int left = std::max(0, std::min(x1, x2)), right = std::min(m_width - 1, std::max(x1, x2));
    const int top = std::max(0, std::min(y1, y2)), bottom = std::min(m_height - 1, std::max(y1, y2));
    if (left > right || top > bottom)
        return;
    // Each unit covers the device pixels from its edge to the next unit's, so boxes tile at any ratio.
    const auto edge = [this](int v) { return int(std::floor(v * m_ratio + 1e-9)); };
    fillDevice(edge(left), edge(top), edge(right + 1) - 1, edge(bottom + 1) - 1, colour);
}

void ImageSurface::fillDevice(int left, int top, int right, int bottom, uint32_t colour) {
    left = std::max(0, left);
    top = std::max(0, top);
    right = std::min(m_image.width() - 1, right);
    bottom = std::min(m_image.height() - 1, bottom);
    if (left > right || top > bottom)
        return;
    const QRgb argb = qRgb(int(colour & 0xFF), int((colour >> 8) & 0xFF), int((colour >> 16) & 0xFF));
    // The raster painter draws straight into the same pixels, so both may write in turn.
    if (!m_bits)
        m_bits = m_image.bits();
    uchar* bits = m_bits;
    const qsizetype stride = m_image.bytesPerLine();
    for (int y = top; y <= bottom; ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(bits + y * stride);
        std::fill(row + left, row + right + 1, argb);
    }
}

void ImageSurface::PSet(int x, int y, uint32_t colour) { LineBox(x, y, x, y, colour); }

QFont ImageSurface::drawnFont(const QFont& font) const {
    if (!platform::drawnFromOutlines(font))
        return font;
    // A face without bitmap strikes rasterised in one colour straight from its outlines loses fine
    // detail at small sizes (the dot of a bold i joins its stem, a T's bar runs into the next
    // letter). Drawn smooth and cut at half coverage, it keeps it and stays one colour. A regular
    // face is hinted fully, so no thin stem falls apart at the cut; a bold face's stems are wide
    // enough without it, and its full hints close the row between the dot of i or j and its stem.
    QFont smooth = font;
    smooth.setStyleStrategy(QFont::PreferAntialias);
    smooth.setHintingPreference(smooth.bold() ? QFont::PreferVerticalHinting : QFont::PreferFullHinting);
    return smooth;
}

void ImageSurface::paintText(int x, int baseline, const QString& text) {
    if (!platform::drawnFromOutlines(paintFont())) {
        PainterSurface::paintText(x, baseline, text);
        return;
    }
    const QFont font = drawnFont(paintFont());
    const QFontMetrics fm(font, &m_image);
    const int pad = fm.height();
    const QRect box(x - pad, baseline - fm.ascent() - pad, fm.horizontalAdvance(text) + 2 * pad,
                    fm.height() + 2 * pad);
    const int originX = int(std::floor(box.left() * m_ratio)), originY = int(std::floor(box.top() * m_ratio));
    QImage mask(int(std::ceil(box.width() * m_ratio)), int(std::ceil(box.height() * m_ratio)),
                QImage::Format_Grayscale8);
    mask.setDotsPerMeterX(m_image.dotsPerMeterX());
    mask.setDotsPerMeterY(m_image.dotsPerMeterY());
    mask.setDevicePixelRatio(m_ratio);
    mask.fill(0);
    {
        QPainter p(&mask);
        p.setFont(font);
        p.setPen(Qt::white);
        p.drawText(x - box.left(), baseline - box.top(), text);
    }
    for (int my = 0; my < mask.height(); ++my) {
        const uchar* row = mask.constScanLine(my);
        for (int mx = 0; mx < mask.width(); ++mx)
            if (row[mx] >= 128)
                fillDevice(originX + mx, originY + my, originX + mx, originY + my, ForeColor);
    }
}

void RecordingSurface::Cls() {
    ops.push_back({Kind::Cls});
    CurrentX = 0;
    CurrentY = 0;
}

void RecordingSurface::LineBox(int x1, int y1, int x2, int y2, uint32_t colour) {
    ops.push_back({Kind::Box, x1, y1, x2, y2, colour});
}

void RecordingSurface::Line(int x1, int y1, int x2, int y2, uint32_t colour) {
    ops.push_back({Kind::Line, x1, y1, x2, y2, colour});
}

void RecordingSurface::PSet(int x, int y, uint32_t colour) {
    ops.push_back({Kind::Point, x, y, x, y, colour});
}

void RecordingSurface::NewPage() { ops.push_back({Kind::NewPage}); }

void RecordingSurface::SetUserScale(int scaleWidth, int scaleHeight) {
    m_scaleWidth = scaleWidth;
    m_scaleHeight = scaleHeight;
    ops.push_back({Kind::Scale, 0, 0, scaleWidth, scaleHeight});
}

void RecordingSurface::EndDoc() { ops.push_back({Kind::EndDoc}); }

int RecordingSurface::lineHeight(double pointSize) {
    return std::max(1, int(std::lround(pointSize * 96.0 / 72.0 * 1.2)));
}

int RecordingSurface::charWidth(double pointSize) {
    return std::max(1, int(std::lround(pointSize * 96.0 / 72.0 / 2.0)));
}

double RecordingSurface::textWidth(const QString& text) const {
    return double(text.size()) * charWidth(FontSize);
}

int RecordingSurface::drawText(int x, int y, const QString& text) {
    Op op{Kind::Text, x, y, x, y, ForeColor, text, FontName, FontSize, FontBold, FontUnderline};
    ops.push_back(op);
    return lineHeight(FontSize);
}

std::vector<RecordingSurface::Op> RecordingSurface::texts() const {
    std::vector<Op> out;
    for (const Op& op : ops)
        if (op.kind == Kind::Text)
            out.push_back(op);
    return out;
}

}  // namespace render
