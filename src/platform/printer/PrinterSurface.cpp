#include "platform/printer/PrinterSurface.h"

#include <QDir>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

#include "platform/inputfile/InputFile.h"
#include "platform/savefile/SaveFile.h"

#include <algorithm>
#include <cmath>

#include <langinfo.h>
#include <locale.h>

namespace platform::printer {

QString defaultPdfPath() {
    QString dir = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (dir.isEmpty() || !QDir().mkpath(dir))
        dir = QDir::homePath();
    QString path = QDir(dir).filePath(QStringLiteral("Plectrona.pdf"));
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = QDir(dir).filePath(QStringLiteral("Plectrona %1.pdf").arg(n));
    return path;
}

PdfOutput::PdfOutput(const QString& target)
    : m_target(target), m_scratch(std::make_unique<QTemporaryFile>(
                            QDir::temp().filePath(QStringLiteral("plectrona-print-XXXXXX.pdf")))) {
    if (m_scratch->open())
        m_scratch->close();
    else
        m_error = m_scratch->errorString();
}

PdfOutput::~PdfOutput() = default;

QString PdfOutput::scratchPath() const {
    return m_scratch && m_error.isEmpty() ? m_scratch->fileName() : QString();
}

bool isWholePdf(const QByteArray& bytes) {
    const QByteArray tail = bytes.right(64).trimmed();
    if (!bytes.startsWith("%PDF-") || !tail.endsWith("%%EOF"))
        return false;
    const qsizetype at = bytes.lastIndexOf("startxref");
    if (at < 0)
        return false;
    bool ok = false;
    const qint64 xref = bytes.mid(at + 9).trimmed().split('\n').value(0).trimmed().toLongLong(&ok);
    return ok && xref > 0 && xref < at && bytes.mid(qsizetype(xref), 4) == "xref";
}

// The largest printout read back from its scratch file: far past any song's pages.
constexpr qint64 kMaxPrintoutBytes = qint64(1) << 30;

QString PdfOutput::finish() {
    if (!m_scratch || !m_error.isEmpty())
        return m_error.isEmpty() ? QStringLiteral("The printout has no file to write.") : m_error;
    const platform::InputBytes in = platform::readInputFile(m_scratch->fileName(), kMaxPrintoutBytes);
    if (!in.ok()) {
        m_error = in.error;
    } else {
        const QByteArray& bytes = in.bytes;
        // The printer reports no write errors of its own: a short PDF is what shows one.
        if (!isWholePdf(bytes))
            m_error = platform::unfinishedFileText(m_scratch->fileName());
        else
            m_error = platform::saveWholeFile(m_target, bytes);
    }
    m_scratch.reset();
    return m_error;
}

bool hasDefaultPrinter() { return !QPrinterInfo::defaultPrinter().isNull(); }

QPageSize paperSizeFromMillimetres(int width, int height) {
    if (width <= 0 || height <= 0)
        return QPageSize(QPageSize::A4);
    // Locales give whole millimetres: Letter is 216 by 279, near enough to its 215.9 by 279.4.
    const QPageSize size(QSizeF(width, height), QPageSize::Millimeter, QString(), QPageSize::FuzzyMatch);
    return size.isValid() ? size : QPageSize(QPageSize::A4);
}

namespace {

// glibc hands LC_PAPER's numbers out through the text pointer of its item union.
int paperItem(nl_item item, locale_t locale) {
    union {
        const char* string;
        unsigned int word;
    } value{};
    value.string = nl_langinfo_l(item, locale);
    return value.word <= 10000 ? int(value.word) : 0;
}

}  // namespace

QPageSize localePaperSize() {
    // A locale of our own rather than setlocale: nothing else of the program's locale changes.
    const locale_t locale = newlocale(LC_PAPER_MASK, "", locale_t(nullptr));
    if (!locale)
        return QPageSize(QPageSize::A4);
    const int width = paperItem(_NL_PAPER_WIDTH, locale);
    const int height = paperItem(_NL_PAPER_HEIGHT, locale);
    freelocale(locale);
    return paperSizeFromMillimetres(width, height);
}

QPageSize paperSize() {
    const QPrinterInfo printer = QPrinterInfo::defaultPrinter();
    if (!printer.isNull() && printer.defaultPageSize().isValid())
        return printer.defaultPageSize();
    return localePaperSize();
}

QTransform fitInside(const QRectF& ink, const QRectF& area) {
    if (ink.isEmpty() || area.isEmpty() || area.contains(ink))
        return {};
    const double f = std::min({1.0, area.width() / ink.width(), area.height() / ink.height()});
    const auto shift = [](double low, double high, double min, double max) {
        return low < min ? min - low : high > max ? max - high : 0.0;
    };
    return QTransform(f, 0, 0, f, shift(ink.left() * f, ink.right() * f, area.left(), area.right()),
                      shift(ink.top() * f, ink.bottom() * f, area.top(), area.bottom()));
}

// At the printer's own resolution: in the default screen mode a page is drawn on a 96-dpi grid, so
// staff lines come out unevenly spaced and the glyphs blocky.
PrinterSurface::PrinterSurface(const QString& pdfFile)
    : m_printer(std::make_unique<QPrinter>(QPrinter::HighResolution)) {
    m_pdfFile = pdfFile;
    if (m_pdfFile.isEmpty() && !hasDefaultPrinter())
        m_pdfFile = defaultPdfPath();
    if (!m_pdfFile.isEmpty()) {
        m_pdfOutput = std::make_unique<PdfOutput>(m_pdfFile);
        m_printer->setOutputFormat(QPrinter::PdfFormat);
        m_printer->setOutputFileName(m_pdfOutput->scratchPath());
    } else {
        m_printer->setPrinterName(QPrinterInfo::defaultPrinter().printerName());
    }
    m_printer->setDocName(QStringLiteral("Plectrona"));
    m_printer->setPageSize(paperSize());
    // Until a user scale is set, a unit is a screen pixel (1/96 inch).
    const double perPixel = m_printer->resolution() / 96.0;
    setUnitScale(perPixel, perPixel);
}

PrinterSurface::~PrinterSurface() {
    if (!m_ended)
        endPainting();
}

double PrinterSurface::deviceWidth() const { return m_printer->width(); }
double PrinterSurface::deviceHeight() const { return m_printer->height(); }

int PrinterSurface::Width() const { return int(std::lround(deviceWidth() / m_sx)); }
int PrinterSurface::Height() const { return int(std::lround(deviceHeight() / m_sy)); }
double PrinterSurface::printableWidthInches() const {
    return deviceWidth() / std::max(1, m_printer->resolution());
}

QRectF PrinterSurface::printableRectPoints() const {
    return m_printer->pageLayout().paintRect(QPageLayout::Point);
}

int PrinterSurface::ScaleWidth() const { return m_scaleWidth > 0 ? m_scaleWidth : Width(); }
int PrinterSurface::ScaleHeight() const { return m_scaleHeight > 0 ? m_scaleHeight : Height(); }

void PrinterSurface::ensurePainting() {
    // No scratch file for the PDF: a printer given no file name would go to paper instead.
    if (m_pdfOutput && m_pdfOutput->scratchPath().isEmpty()) {
        m_failure = m_pdfOutput->finish();
        throw PrinterError(m_failure.toStdString());
    }
    m_drawn = true;
}

void PrinterSurface::startPainter() {
    beginPainting(m_printer.get());
    if (!m_painter->isActive()) {
        m_painter.reset();
        m_failure = QStringLiteral("The printer could not start a page.");
        throw PrinterError(m_failure.toStdString());
    }
    m_ended = false;
}

const QPaintDevice* PrinterSurface::paintDevice() const { return m_printer.get(); }

void PrinterSurface::fillBackground() {
    // Paper is white already; clearing a page draws nothing.
}

void PrinterSurface::keep(PageOp op, const QRectF& ink) {
    m_ops.push_back(std::move(op));
    if (!ink.isEmpty())
        m_ink = m_ink.isEmpty() ? ink : m_ink.united(ink);
}

void PrinterSurface::LineBox(int x1, int y1, int x2, int y2, uint32_t colour) {
    ensurePainting();
    const QRectF box = deviceBox(x1, y1, x2, y2);
    keep({PageOp::Kind::Box, box, render::toQColor(colour)}, box);
}

void PrinterSurface::paintText(int x, int baseline, const QString& text) {
    const QFont& font = paintFont();
    if (m_fonts.empty() || m_fonts.back() != font) {
        m_fonts.push_back(font);
        m_metrics.emplace(font, m_printer.get());
    }
    m_texts.push_back(text);
    const QRectF ink = m_metrics->boundingRect(text).translated(x, baseline);
    keep({PageOp::Kind::Text, QRectF(x, baseline, 0, 0), render::toQColor(ForeColor), int(m_texts.size()) - 1,
          int(m_fonts.size()) - 1},
         ink);
}

void PrinterSurface::drawCircle(int x, int y, int r, uint32_t colour) {
    ensurePainting();
    const QRectF square((x - r) * m_sx, (y - r) * m_sy, 2 * r * m_sx, 2 * r * m_sy);
    const double pen = m_sx;
    keep({PageOp::Kind::Circle, square, render::toQColor(colour), -1, -1, pen},
         square.adjusted(-pen / 2, -pen / 2, pen / 2, pen / 2));
}

void PrinterSurface::emitPage() {
    if (m_pagesOut == 0) {
        startPainter();
    } else if (!m_printer->newPage()) {
        m_failure = QStringLiteral("The printer could not start a page.");
        throw PrinterError(m_failure.toStdString());
    }
    ++m_pagesOut;
    QPainter& p = *m_painter;
    // Marks placed near the paper's edge (a repeat count, beams over the top row) would be cut
    // off by the printer: the page moves in, or shrinks, until they print.
    const QTransform fit = fitInside(m_ink, QRectF(0, 0, deviceWidth(), deviceHeight()));
    // A move alone is added to each place: the painter draws boxes far slower through a transform.
    const QPointF move = fit.isTranslating() && !fit.isScaling() ? QPointF(fit.dx(), fit.dy()) : QPointF();
    p.setTransform(fit.isScaling() ? fit : QTransform());
    int font = -1;
    for (const PageOp& op : m_ops) {
        switch (op.kind) {
        case PageOp::Kind::Box:
            if (move.isNull())
                p.fillRect(op.place.toRect(), op.colour);
            else
                p.fillRect(op.place.translated(move), op.colour);
            break;
        case PageOp::Kind::Text:
            if (op.font != font) {
                font = op.font;
                p.setFont(m_fonts[size_t(font)]);
            }
            p.setPen(op.colour);
            if (move.isNull())
                p.drawText(op.place.topLeft().toPoint(), m_texts[size_t(op.text)]);
            else
                p.drawText(op.place.topLeft() + move, m_texts[size_t(op.text)]);
            break;
        case PageOp::Kind::Circle:
            p.setPen(QPen(op.colour, op.pen));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(op.place.translated(move));
            break;
        }
    }
    m_ops.clear();
    m_texts.clear();
    m_fonts.clear();
    m_ink = QRectF();
}

void PrinterSurface::NewPage() {
    if (!m_drawn)
        return;
    m_drawn = false;
    emitPage();
}

void PrinterSurface::SetUserScale(int scaleWidth, int scaleHeight) {
    m_scaleWidth = scaleWidth;
    m_scaleHeight = scaleHeight;
    setUnitScale(deviceWidth() / std::max(1, scaleWidth), deviceHeight() / std::max(1, scaleHeight));
}

void PrinterSurface::EndDoc() {
    // A job with nothing drawn still makes one (empty) page, as the printer would.
    if (m_drawn || m_pagesOut == 0) {
        ensurePainting();
        m_drawn = false;
        emitPage();
    }
    endPainting();
    m_ended = true;
    if (m_pdfOutput) {
        m_failure = m_pdfOutput->finish();
        m_pdfOutput.reset();
        if (!m_failure.isEmpty())
            throw PrinterError(m_failure.toStdString());
    }
}

}  // namespace platform::printer
