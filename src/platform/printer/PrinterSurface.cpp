#include "platform/printer/PrinterSurface.h"

#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

#include "platform/inputfile/InputFile.h"
#include "platform/savefile/SaveFile.h"

#include <algorithm>
#include <cmath>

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

int PrinterSurface::ScaleWidth() const { return m_scaleWidth > 0 ? m_scaleWidth : Width(); }
int PrinterSurface::ScaleHeight() const { return m_scaleHeight > 0 ? m_scaleHeight : Height(); }

void PrinterSurface::ensurePainting() {
    // No scratch file for the PDF: a printer given no file name would go to paper instead.
    if (m_pdfOutput && m_pdfOutput->scratchPath().isEmpty()) {
        m_failure = m_pdfOutput->finish();
        throw PrinterError(m_failure.toStdString());
    }
    if (!m_painter) {
        beginPainting(m_printer.get());
        if (!m_painter->isActive()) {
            m_painter.reset();
            throw PrinterError("The printer could not start a page.");
        }
        m_ended = false;
    }
    m_drawn = true;
}

const QPaintDevice* PrinterSurface::paintDevice() const { return m_printer.get(); }

void PrinterSurface::fillBackground() {
    // Paper is white already; clearing a page draws nothing.
}

void PrinterSurface::NewPage() {
    if (!m_drawn)
        return;
    if (!m_printer->newPage())
        throw PrinterError("The printer could not start a page.");
    m_drawn = false;
}

void PrinterSurface::SetUserScale(int scaleWidth, int scaleHeight) {
    m_scaleWidth = scaleWidth;
    m_scaleHeight = scaleHeight;
    setUnitScale(deviceWidth() / std::max(1, scaleWidth), deviceHeight() / std::max(1, scaleHeight));
}

void PrinterSurface::EndDoc() {
    // A job with nothing drawn still makes one (empty) page, as the printer would.
    if (!m_painter)
        ensurePainting();
    endPainting();
    m_ended = true;
    m_drawn = false;
    if (m_pdfOutput) {
        m_failure = m_pdfOutput->finish();
        m_pdfOutput.reset();
        if (!m_failure.isEmpty())
            throw PrinterError(m_failure.toStdString());
    }
}

}  // namespace platform::printer
