#pragma once
// The printer as a drawing surface: the system's default printer, or a PDF file when the machine
// has no printer (or when a PDF is asked for by name).

#include "render/DrawingSurface.h"

#include <QFontMetricsF>
#include <QPageSize>
#include <QRectF>
#include <QString>
#include <QTransform>

#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

class QPrinter;
class QTemporaryFile;

namespace platform::printer {

// The printer could not start a page or write its file.
struct PrinterError : std::runtime_error {
    explicit PrinterError(const std::string& what) : std::runtime_error(what) {}
};

// Where a job goes when there is no printer: a fresh "Plectrona.pdf" (or "Plectrona N.pdf") in the
// user's documents folder.
QString defaultPdfPath();
bool hasDefaultPrinter();

// The paper a printout goes on: the default printer's, or with none the one the locale's LC_PAPER
// names.
QPageSize paperSize();
// The paper of a locale whose LC_PAPER gives width by height in millimetres; A4 for sizes no paper has.
QPageSize paperSizeFromMillimetres(int width, int height);
// What the environment's LC_PAPER gives (as glibc reads it), A4 where it names no locale there is.
QPageSize localePaperSize();

// Where a page's drawing goes so that all of it (ink, in device pixels) lies inside area: as
// drawn when it does already, else moved in and, only when it is larger than area, made smaller.
QTransform fitInside(const QRectF& ink, const QRectF& area);

// A printout's PDF: the printer writes a scratch file, and the target gets the PDF only once it
// is known to be whole, through the one file writer. A failed printout leaves no file behind.
class PdfOutput {
public:
    explicit PdfOutput(const QString& target);
    ~PdfOutput();
    PdfOutput(const PdfOutput&) = delete;
    PdfOutput& operator=(const PdfOutput&) = delete;

    // Where the printer is to write; empty when no scratch file could be made (see finish()).
    QString scratchPath() const;
    // "" when the target now holds the whole PDF; else the reason. The scratch file goes either way.
    QString finish();

private:
    QString m_target;
    std::unique_ptr<QTemporaryFile> m_scratch;
    QString m_error;
};

// True when bytes hold a PDF that ends where its cross-reference table says it does.
bool isWholePdf(const QByteArray& bytes);

class PrinterSurface : public render::PainterSurface {
public:
    // Empty pdfFile: the default printer, or a PDF at defaultPdfPath() when there is none.
    explicit PrinterSurface(const QString& pdfFile = QString());
    ~PrinterSurface() override;

    // True when the job goes to a PDF file; pdfFile() tells where.
    bool toPdf() const { return !m_pdfFile.isEmpty(); }
    const QString& pdfFile() const { return m_pdfFile; }

    int Width() const override;
    int Height() const override;
    int ScaleWidth() const override;
    int ScaleHeight() const override;
    // The printable area's width on the paper.
    double printableWidthInches() const;
    // The printable area, in points from the paper's top-left corner.
    QRectF printableRectPoints() const;

    // Ends the page and starts the next; before anything is drawn it starts the first page only.
    void NewPage() override;
    void SetUserScale(int scaleWidth, int scaleHeight) override;
    // Ends the job and sends it to the printer (or puts the PDF in place); throws PrinterError
    // with the reason when the PDF could not be written whole.
    void EndDoc() override;
    // Why the job failed; empty while it has not. Kept for callers whose steps go on past a throw.
    const QString& failure() const { return m_failure; }

    void LineBox(int x1, int y1, int x2, int y2, uint32_t colour) override;

protected:
    // A circle of radius r around (x, y), one unit wide.
    void drawCircle(int x, int y, int r, uint32_t colour);
    void paintText(int x, int baseline, const QString& text) override;

private:
    // What a page draws is kept until the page ends, then drawn where all of it is printable.
    struct PageOp {
        enum class Kind { Box, Text, Circle } kind;
        QRectF place;  // the box, the circle's square, or the text's origin at (left, baseline)
        QColor colour;
        int text = -1;  // into m_texts
        int font = -1;  // into m_fonts
        double pen = 0;
    };
    void ensurePainting() override;
    void fillBackground() override;
    const QPaintDevice* paintDevice() const override;
    double deviceWidth() const;
    double deviceHeight() const;
    void keep(PageOp op, const QRectF& ink);
    // Puts the kept page on paper, after the pages before it.
    void emitPage();
    void startPainter();

    std::unique_ptr<QPrinter> m_printer;
    QString m_pdfFile;
    std::unique_ptr<PdfOutput> m_pdfOutput;
    QString m_failure;
    int m_scaleWidth = 0;
    int m_scaleHeight = 0;
    bool m_drawn = false;
    bool m_ended = false;
    int m_pagesOut = 0;
    std::vector<PageOp> m_ops;
    std::vector<QString> m_texts;
    std::vector<QFont> m_fonts;
    std::optional<QFontMetricsF> m_metrics;  // of m_fonts.back()
    QRectF m_ink;
};

}  // namespace platform::printer
