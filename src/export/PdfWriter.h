#pragma once
// Converts a plain text file into a PDF 1.2 file of one standard Type 1 font, built object by
// object with its own cross-reference table. Qt Core only.

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace platform {
class WholeFileWriter;
}

namespace exporter {

class PdfWriter {
public:
    PdfWriter();
    ~PdfWriter();

    // Converts `filename` into `outputfile`; false with lastError() set when it failed, in which
    // case any earlier `outputfile` is left as it was and nothing half-written remains.
    bool ConvertToPDF(const QString &filename, const QString &outputfile, const QString &TextAuthor,
                      const QString &TextCreator, const QString &TextKeywords, const QString &TextSubject,
                      const QString &TextTitle, const QString &FontName, int16_t FontSize, int16_t Rotation,
                      float pwidth, float pheight);
    void endpage(int64_t streamStart);
    void endpdf();
    // True when the file exists and holds at least one byte.
    static bool FileExists(const QString &fileName);
    // Every `search` replaced from left to right; the search resumes after each replacement.
    static QByteArray ReplaceText(const QByteArray &text, const QByteArray &search,
                                  const QByteArray &replacement);

    const QString &lastError() const { return m_error; }
    // The creation date is taken from here when set (tests), else from the clock.
    void setCreationTime(const QDateTime &t) { m_fixedTime = t; }

    // Page measures of the last setup.
    int32_t pageWidth() const { return m_pageWidth; }
    int32_t pageHeight() const { return m_pageHeight; }
    int32_t rowsPerPage() const { return m_rowsPerPage; }
    int32_t charactersPerRow() const { return m_charsPerRow; }
    int32_t pageCount() const { return m_pageCount; }

    // Page setup alone, for callers that only want the measures.
    void SetupPdfPage(const QString &FontName, int16_t FontSize, int16_t Rotation, float pwidth,
                      float pheight);

private:
    void WritePdfLine(const QByteArray &line, bool flush = false);
    void WritePdfHeader();
    void WritePdfInfoAndResources();
    void WritePdfPages();
    int64_t StartPdfPage();

    int32_t newObject();
    void recordOffset(int32_t object);
    void writeRow(const QByteArray &row);
    void pageFoot();
    void changePages(int64_t *streamStart);
    void flushBuffer();

    int64_t m_byteCount = 0;
    int32_t m_pageCount = 0;
    int32_t m_rowCount = -1;
    int32_t m_pageHeight = 0;
    int32_t m_pageWidth = 0;
    // Grown as objects and pages are given out, so any number of pages fits.
    std::vector<int64_t> m_objectOffsets;
    std::vector<int32_t> m_pageObjects;
    int32_t m_rowsPerPage = 0;
    int32_t m_objectCount = 0;
    static constexpr int32_t kInfoObject = 1;
    static constexpr int32_t kCatalogObject = 2;
    static constexpr int32_t kPagesObject = 3;
    static constexpr int32_t kEncodingObject = 5;
    static constexpr int32_t kResourcesObject = 6;
    QByteArray m_author, m_creator, m_keywords, m_subject, m_title, m_fontName;
    int64_t m_fontSize = 0; // ten-thousandths of a point
    int64_t m_leading = 0;  // ten-thousandths of a point
    int16_t m_rotation = 0;
    double m_pageNumberX = 0;
    int32_t m_pageNumberY = 25;
    QString m_inputFile, m_outputFile;
    int32_t m_charsPerRow = 0;
    QByteArray m_buffer;

    std::unique_ptr<platform::WholeFileWriter> m_out;
    QDateTime m_fixedTime;
    QString m_error;
};

// "(" ")" and "\" escaped for a PDF string.
QByteArray escapePdfString(const QByteArray &text);

} // namespace exporter
