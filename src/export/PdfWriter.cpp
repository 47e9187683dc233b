/*
 * Builds the PDF text by hand. ConvertToPDF sets up the page measures and opens a writer that
 * keeps any old output until commit. It then writes the header, the info, font, encoding and
 * resource objects, every page of the input text, and last the catalog, page tree, cross-reference
 * table and trailer. Every line goes through WritePdfLine, which counts bytes in m_byteCount so
 * that recordOffset can note where each object starts. Object numbers 1 to 6 are fixed, and page,
 * contents and length objects are numbered from 7 on by newObject. The calls must come in this
 * order, since endpdf lists the offsets and pages that the earlier steps recorded.
 */
#include "export/PdfWriter.h"

#include "platform/inputfile/InputFile.h"
#include "platform/savefile/SaveFile.h"
#include "platform/vb/Vb.h"

#include <QFile>
#include <QFileInfo>

#include <stdexcept>

namespace exporter {

namespace {

// Pending output is written out once the buffer passes this many bytes, or when a line asks for a
// flush.
constexpr qsizetype kBufferLimit = 32000;
// The text of the largest song's printout, with room to spare.
constexpr qint64 kMaxPdfSourceBytes = qint64(1) << 30;
// A line holding this byte starts a new page.
constexpr char kFormFeed = '\f';

QByteArray num(int64_t v) {
    return QByteArray::number(qlonglong(v));
}

// A fixed-point value of four decimals, without trailing zeros (8.4, 12).
QByteArray fixed4(int64_t tenThousandths) {
    const bool negative = tenThousandths < 0;
    // Works on the magnitude so that division and remainder give the digits: 84000 gives 8 and
    // remainder 4000, printed as 4000 and trimmed to 8.4, while -5 gives -0.0005.
    const uint64_t a = negative ? uint64_t(-tenThousandths) : uint64_t(tenThousandths);
    QByteArray out = negative ? QByteArray("-") : QByteArray();
    out += QByteArray::number(qulonglong(a / 10000));
    uint64_t frac = a % 10000;
    if (frac != 0) {
        // rightJustified restores the leading zeros of the fraction: remainder 50 becomes 0050,
        // then 005 once the trailing zero is chopped.
        QByteArray digits = QByteArray::number(qulonglong(frac)).rightJustified(4, '0');
        while (digits.endsWith('0'))
            digits.chop(1);
        out += '.' + digits;
    }
    return out;
}

QByteArray decimal(double v) {
    // Up to 15 significant digits, so a whole value such as 306 is printed without a decimal
    // point.
    return QByteArray::number(v, 'g', 15);
}

// When a long line is wrapped, a row may be cut just after any of these characters.
bool isBreakCharacter(char c) {
    static constexpr char kBreaks[] = "*&^%$#,. ;<=>[])}!\"";
    for (const char *p = kBreaks; *p; ++p)
        if (*p == c)
            return true;
    return false;
}

// True when a cut after the first `cut` bytes of escaped text would part a backslash from the
// character it escapes. The text starts at a pair boundary.
bool cutsEscape(const QByteArray &text, qsizetype cut) {
    // Walks the text pair by pair, so an escaped pair is stepped over as a unit. For the bytes a,
    // backslash, (, b and a cut of 2, the backslash at index 1 is the last byte before the cut, so
    // the result is true.
    qsizetype i = 0;
    while (i < cut) {
        if (text[i] == '\\') {
            if (i + 1 == cut)
                return true;
            i += 2;
        } else {
            ++i;
        }
    }
    return false;
}

// Drops only spaces at either end; tabs and other blanks stay.
QByteArray trimBlanks(const QByteArray &s) {
    qsizetype b = 0;
    qsizetype e = s.size();
    while (b < e && s[b] == ' ')
        ++b;
    while (e > b && s[e - 1] == ' ')
        --e;
    return s.mid(b, e - b);
}

} // namespace

QByteArray escapePdfString(const QByteArray &text) {
    // Backslashes are doubled first; escaping the parentheses first would get their new
    // backslashes doubled too.
    QByteArray out = PdfWriter::ReplaceText(text, "\\", "\\\\");
    out = PdfWriter::ReplaceText(out, "(", "\\(");
    return PdfWriter::ReplaceText(out, ")", "\\)");
}

PdfWriter::PdfWriter() = default;
PdfWriter::~PdfWriter() = default;

bool PdfWriter::FileExists(const QString &fileName) {
    const QFileInfo fi(fileName);
    // An empty file counts as missing, so ConvertToPDF rejects it.
    return fi.exists() && fi.isFile() && fi.size() > 0;
}

QByteArray PdfWriter::ReplaceText(const QByteArray &text, const QByteArray &search,
                                  const QByteArray &replacement) {
    // An empty search would match at every position and never advance, so the text is returned
    // unchanged.
    if (search.isEmpty())
        return text;
    QByteArray out;
    out.reserve(text.size());
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = text.indexOf(search, from);
        if (at < 0)
            break;
        out.append(text.constData() + from, at - from);
        out += replacement;
        // Resuming after the match keeps the replacement from being searched again: replacing aa
        // by b in aaa gives ba.
        from = at + search.size();
    }
    out.append(text.constData() + from, text.size() - from);
    return out;
}

void PdfWriter::SetupPdfPage(const QString &FontName, int16_t FontSize, int16_t Rotation, float pwidth,
                             float pheight) {
    // Sizes come in inches and are turned into points: a page of 8.5 by 11 gives 612 by 792.
    m_pageHeight = vb::CLng(double(pheight * 72.0f));
    m_pageWidth = vb::CLng(double(pwidth * 72.0f));
    m_fontName = vb::toCp1252(FontName);
    // A size below one point would divide by zero or draw nothing readable.
    const int64_t size = FontSize < 1 ? 1 : FontSize;
    // Font size and leading are kept in ten-thousandths of a point, with the leading at 1.2 times
    // the size; size 10 gives 100000 and 120000.
    m_fontSize = size * 10000;
    m_leading = size * 12000;
    m_rotation = Rotation;
    // One inch of page height is left unused: 792 points at leading 12 gives 720 times 10000 over
    // 120000, which is 60 rows.
    m_rowsPerPage = vb::CLng(double(int64_t(m_pageHeight) - 72) * 10000.0 / double(m_leading));
    const QString lower = FontName.toLower();
    // Each font name gets its own factor in tenths. At 612 points wide and size 10, courier gives
    // 612 times 15 over 100, or 91.8 before vb::CLng.
    const int factorTenths = lower == QLatin1String("courier") ? 15
                             : lower == QLatin1String("arial") ? 20
                                                               : 22;
    m_charsPerRow = vb::CLng(double(m_pageWidth) * factorTenths / (10.0 * double(size)));
    // Rows of at least one character, so that every wrap moves on.
    if (m_charsPerRow < 1)
        m_charsPerRow = 1;
    // The counters restart, so a second conversion numbers its objects, pages and byte offsets
    // from zero.
    m_objectCount = 0;
    m_pageCount = 0;
    m_byteCount = 0;
    m_pageNumberY = 25;
    // The page number is centred across the width, 25 points above the bottom edge.
    m_pageNumberX = m_pageWidth / 2.0;
    m_buffer.clear();
}

void PdfWriter::flushBuffer() {
    if (m_buffer.isEmpty() || !m_out)
        return;
    // A failed write throws, and ConvertToPDF turns that into an error and a cancelled output.
    if (!m_out->write(m_buffer))
        throw std::runtime_error(m_out->errorString().toStdString());
    m_buffer.clear();
}

void PdfWriter::WritePdfLine(const QByteArray &line, bool flush) {
    // Only the keyword "stream" ends with CR LF: its data must start after a full line end.
    const bool crlf = line == "stream";
    // m_byteCount includes the line end, so it stays the offset of the next byte in the file, as
    // recordOffset needs; a CR counts one byte and CR LF counts two.
    m_byteCount += line.size() + (crlf ? 2 : 1);
    m_buffer += line;
    m_buffer += crlf ? "\r\n" : "\r";
    // Lines are buffered; the flag forces the buffer out, as the final %%EOF line does.
    if (m_buffer.size() > kBufferLimit || flush)
        flushBuffer();
}

int32_t PdfWriter::newObject() {
    ++m_objectCount;
    // Slot 0 is never used, so the vector must reach index m_objectCount; it grows with 64 spare
    // slots at a time.
    if (size_t(m_objectCount) >= m_objectOffsets.size())
        m_objectOffsets.resize(size_t(m_objectCount) + 64, 0);
    return m_objectCount;
}

void PdfWriter::recordOffset(int32_t object) {
    // Object 0 is the free head of the cross-reference table and takes no offset.
    if (object < 1)
        throw vb::RangeError();
    if (size_t(object) >= m_objectOffsets.size())
        m_objectOffsets.resize(size_t(object) + 64, 0);
    m_objectOffsets[size_t(object)] = m_byteCount;
}

void PdfWriter::WritePdfHeader() {
    WritePdfLine("%PDF-1.2");
    WritePdfLine("%\xE2\xE3\xCF\xD3");
}

void PdfWriter::WritePdfInfoAndResources() {
    // A time given through setCreationTime takes precedence, so the date line can be reproduced.
    const QDateTime now = m_fixedTime.isValid() ? m_fixedTime : QDateTime::currentDateTime();
    // The PDF date text is D: followed by year, month, day, hour, minute and second.
    const QByteArray created = "D:" + now.toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1();

    const int32_t info = newObject();
    recordOffset(info);
    WritePdfLine(num(info) + " 0 obj");
    WritePdfLine("<<");
    // ConvertToPDF escaped these strings before they reach this point.
    WritePdfLine("/Author (" + m_author + ")");
    WritePdfLine("/CreationDate (" + created + ")");
    WritePdfLine("/Creator (" + m_creator + ")");
    WritePdfLine("/Producer (Text-PDF v1.0)");
    WritePdfLine("/Title (" + m_title + ")");
    WritePdfLine("/Subject (" + m_subject + ")");
    WritePdfLine("/Keywords (" + m_keywords + ")");
    WritePdfLine(">>");
    WritePdfLine("endobj");

    // 2 Catalog and 3 Pages are given out now, 5 Encoding and 6 Resources set aside, and the
    // font takes 4; the catalog and pages are written last.
    const int32_t font = 4;
    // Setting the counter to the resources number makes the next newObject call hand out 7, past
    // all the fixed objects.
    m_objectCount = kResourcesObject;
    recordOffset(kResourcesObject);
    recordOffset(font);
    WritePdfLine(num(font) + " 0 obj");
    WritePdfLine("<<");
    WritePdfLine("/Type /Font");
    WritePdfLine("/Subtype /Type1");
    WritePdfLine("/Name /F1");
    // The font refers to the encoding object written next; a reference may come before its object.
    WritePdfLine("/Encoding " + num(kEncodingObject) + " 0 R");
    WritePdfLine("/BaseFont /" + m_fontName);
    WritePdfLine(">>");
    WritePdfLine("endobj");

    recordOffset(kEncodingObject);
    WritePdfLine(num(kEncodingObject) + " 0 obj");
    WritePdfLine("<<");
    WritePdfLine("/Type /Encoding");
    WritePdfLine("/BaseEncoding /WinAnsiEncoding");
    WritePdfLine(">>");
    WritePdfLine("endobj");

    recordOffset(kResourcesObject);
    WritePdfLine(num(kResourcesObject) + " 0 obj");
    WritePdfLine("<<");
    WritePdfLine("  /Font << /F1 " + num(font) + " 0 R >>");
    WritePdfLine("  /ProcSet [ /PDF /Text ]");
    WritePdfLine(">>");
    WritePdfLine("endobj");
}

int64_t PdfWriter::StartPdfPage() {
    // A page takes two objects in a row, the page and its contents; the length object for the
    // contents comes from endpage.
    const int32_t page = newObject();
    recordOffset(page);
    ++m_pageCount;
    if (size_t(m_pageCount) >= m_pageObjects.size())
        m_pageObjects.resize(size_t(m_pageCount) + 64, 0);
    // m_pageObjects is indexed from 1 and read by endpdf for the Kids list.
    m_pageObjects[size_t(m_pageCount)] = page;

    WritePdfLine(num(page) + " 0 obj");
    WritePdfLine("<<");
    WritePdfLine("/Type /Page");
    WritePdfLine("/Parent " + num(kPagesObject) + " 0 R");
    WritePdfLine("/Resources " + num(kResourcesObject) + " 0 R");
    const int32_t contents = newObject();
    WritePdfLine("/Contents " + num(contents) + " 0 R");
    WritePdfLine("/Rotate " + num(m_rotation));
    WritePdfLine(">>");
    WritePdfLine("endobj");

    recordOffset(contents);
    WritePdfLine(num(contents) + " 0 obj");
    WritePdfLine("<<");
    // The length is an indirect object numbered one past the contents. This holds only because no
    // other object is given out before endpage calls newObject for it.
    WritePdfLine("/Length " + num(contents + 1) + " 0 R");
    WritePdfLine(">>");
    WritePdfLine("stream");
    // The stream data begins here, after stream and its CR LF; endpage subtracts this value to get
    // the length.
    const int64_t streamStart = m_byteCount;
    WritePdfLine("BT");
    WritePdfLine("/F1 " + fixed4(m_fontSize) + " Tf");
    // The text starts 50 points from the left and 40 below the top edge; each T* then moves down
    // one leading.
    WritePdfLine("1 0 0 1 50 " + num(int64_t(m_pageHeight) - 40) + " Tm");
    WritePdfLine(fixed4(m_leading) + " TL");
    return streamStart;
}

void PdfWriter::endpage(int64_t streamStart) {
    WritePdfLine("ET");
    // Measured before endstream, so the length covers exactly BT through ET and their line ends.
    const int64_t streamEnd = m_byteCount;
    WritePdfLine("endstream");
    WritePdfLine("endobj");
    const int32_t length = newObject();
    recordOffset(length);
    WritePdfLine(num(length) + " 0 obj");
    WritePdfLine(num(streamEnd - streamStart));
    WritePdfLine("endobj");
    // A new page counts its rows from zero.
    m_rowCount = 0;
}

void PdfWriter::writeRow(const QByteArray &row) {
    // Each row is shown on the next line; the CR LF inside the parentheses is part of the string.
    WritePdfLine("T* (" + row + "\r\n) Tj");
}

void PdfWriter::pageFoot() {
    // An absolute Tm places the number at the foot, apart from the row position.
    WritePdfLine("1 0 0 1 " + decimal(m_pageNumberX) + " " + num(m_pageNumberY) + " Tm");
    WritePdfLine("(" + num(m_pageCount) + ") Tj");
    WritePdfLine("/F1 " + fixed4(m_fontSize) + " Tf");
}

void PdfWriter::changePages(int64_t *streamStart) {
    pageFoot();
    // The old page gets its foot and length before the next page's objects are given out.
    endpage(*streamStart);
    *streamStart = StartPdfPage();
}

void PdfWriter::WritePdfPages() {
    // The source is read whole and refused above kMaxPdfSourceBytes.
    const platform::InputBytes in = platform::readInputFile(m_inputFile, kMaxPdfSourceBytes);
    if (!in.ok())
        throw std::runtime_error(in.error.toStdString());
    const QByteArray& data = in.bytes;

    int64_t streamStart = StartPdfPage();
    // Starts at -1 so that the first line brings the count to 0.
    m_rowCount = -1;
    const int32_t width = m_charsPerRow;

    vb::LineReader reader(std::string_view(data.constData(), size_t(data.size())));
    std::string_view raw;
    while (reader.next(raw)) {
        QByteArray line(raw.data(), qsizetype(raw.size()));
        ++m_rowCount;
        // A form feed or a full page opens a new page before this line is written.
        if (line.contains(kFormFeed) || m_rowCount >= m_rowsPerPage)
            changePages(&streamStart);
        // Escaping comes before measuring, so an escape's added backslash counts towards the
        // width.
        line = trimBlanks(escapePdfString(line));
        if (line.size() <= width) {
            writeRow(line);
            continue;
        }
        QByteArray rest = line;
        while (rest.size() > width) {
            qsizetype cut = width;
            // Looks for a break character in the second half of the row, cutting just after it:
            // with width 10, positions 10 down to 5. Without one, the row is cut at the width.
            for (qsizetype pos = width; pos >= qMax<qsizetype>(1, width / 2); --pos) {
                if (isBreakCharacter(rest[pos - 1])) {
                    cut = pos;
                    break;
                }
            }
            // Keep an escape whole: the row stops before its backslash, or takes both bytes
            // when the backslash would otherwise be the whole row.
            if (cutsEscape(rest, cut))
                cut = cut > 1 ? cut - 1 : 2;
            writeRow(rest.left(cut));
            rest = rest.mid(cut);
            // Each wrapped piece counts as a row, so a wrapped line can also change the page.
            ++m_rowCount;
            if (rest.contains(kFormFeed) || m_rowCount >= m_rowsPerPage)
                changePages(&streamStart);
        }
        // The row for this last piece was already counted, in the loop or before it.
        writeRow(rest);
    }

    // The last page gets its number and length like every other page.
    pageFoot();
    endpage(streamStart);
}

void PdfWriter::endpdf() {
    // Catalog and page tree go last, under the numbers 2 and 3 set aside at the start, since only
    // now is the page list complete.
    recordOffset(kCatalogObject);
    WritePdfLine(num(kCatalogObject) + " 0 obj");
    WritePdfLine("<<");
    WritePdfLine("/Type /Catalog");
    WritePdfLine("/Pages " + num(kPagesObject) + " 0 R");
    WritePdfLine(">>");
    WritePdfLine("endobj");

    recordOffset(kPagesObject);
    WritePdfLine(num(kPagesObject) + " 0 obj");
    WritePdfLine("<<");
    WritePdfLine("/Type /Pages");
    WritePdfLine("/Count " + num(m_pageCount));
    WritePdfLine("/MediaBox [ 0 0 " + num(m_pageWidth) + " " + num(m_pageHeight) + " ]");
    QByteArray kids = "/Kids [ ";
    kids.reserve(8 + qsizetype(m_pageCount) * 8);
    for (int32_t p = 1; p <= m_pageCount; ++p)
        kids += num(m_pageObjects[size_t(p)]) + " 0 R ";
    kids += "]";
    WritePdfLine(kids);
    WritePdfLine(">>");
    WritePdfLine("endobj");

    // startxref must give the byte offset of the xref keyword.
    const int64_t xref = m_byteCount;
    WritePdfLine("xref");
    WritePdfLine("0 " + num(int64_t(m_objectCount) + 1));
    // Each entry is ten digits, a space, five digits, a space, a letter and a space; with the
    // single CR line end, this makes the 20 bytes an entry must take.
    WritePdfLine("0000000000 65535 f ");
    // Objects 1 through m_objectCount are listed in order, each by the offset recordOffset stored.
    for (int32_t o = 1; o <= m_objectCount; ++o)
        WritePdfLine(num(m_objectOffsets[size_t(o)]).rightJustified(10, '0') + " 00000 n ");
    WritePdfLine("trailer");
    WritePdfLine("<<");
    WritePdfLine("/Size " + num(int64_t(m_objectCount) + 1));
    WritePdfLine("/Root " + num(kCatalogObject) + " 0 R");
    WritePdfLine("/Info " + num(kInfoObject) + " 0 R");
    WritePdfLine(">>");
    WritePdfLine("startxref");
    WritePdfLine(num(xref));
    // The final line forces the rest of the buffer out.
    WritePdfLine("%%EOF", true);
}

bool PdfWriter::ConvertToPDF(const QString &filename, const QString &outputfile, const QString &TextAuthor,
                             const QString &TextCreator, const QString &TextKeywords,
                             const QString &TextSubject, const QString &TextTitle, const QString &FontName,
                             int16_t FontSize, int16_t Rotation, float pwidth, float pheight) {
    m_error.clear();
    if (!FileExists(filename)) {
        m_error = QStringLiteral("File '") + filename + QStringLiteral("' does not exist.");
        return false;
    }
    try {
        SetupPdfPage(FontName, FontSize, Rotation, pwidth, pheight);
        // Metadata goes through vb::toCp1252 and is then escaped for PDF strings.
        m_author = escapePdfString(vb::toCp1252(TextAuthor));
        m_creator = escapePdfString(vb::toCp1252(TextCreator));
        m_keywords = escapePdfString(vb::toCp1252(TextKeywords));
        m_subject = escapePdfString(vb::toCp1252(TextSubject));
        m_title = escapePdfString(vb::toCp1252(TextTitle));
        m_inputFile = filename;
        m_outputFile = outputfile;

        // The old file stays until the new one is whole.
        m_out = std::make_unique<platform::WholeFileWriter>(outputfile);
        if (!m_out->open())
            throw std::runtime_error(m_out->errorString().toStdString());
        WritePdfHeader();
        WritePdfInfoAndResources();
        WritePdfPages();
        endpdf();
        flushBuffer();
        // Only commit puts the new file in place of any old one.
        if (!m_out->commit())
            throw std::runtime_error(m_out->errorString().toStdString());
        m_out.reset();
        return true;
    } catch (const std::exception &e) {
        m_error = QString::fromUtf8(e.what());
    } catch (...) {
        m_error = QStringLiteral("Unknown error");
    }
    // On any failure the partial output is cancelled and the buffer dropped, so a later call
    // starts empty.
    if (m_out)
        m_out->cancel();
    m_out.reset();
    m_buffer.clear();
    // An exception with empty text still leaves a message.
    if (m_error.isEmpty())
        m_error = QStringLiteral("Unknown error");
    return false;
}

} // namespace exporter
