/*
 * Builds the text and HTML exports of one track of the global Document: header lines, optional
 * detail lines, one block per bar and optional lyrics. textExport and buildHtmlExport both walk
 * the bars through barBlocks, which supplies each tab line and one closing call per bar. Each
 * export decides in its callback what that line becomes in its format. buildPdfSource is the text
 * export with every part switched on. Small helpers format colours, escape HTML and name the PDF
 * file.
 */
#include "export/SongText.h"

#include "document/FileManipulation.h"
#include "export/TabLines.h"
#include "platform/vb/Vb.h"

#include <QLocale>

namespace exporter {

QString productionLine() {
    return QStringLiteral("Created With Plectrona 3.5 @ ") + kMakerHost + u'!';
}

QString printingLine(const QDateTime &when) {
    // An invalid time means now, so callers may pass a default QDateTime.
    const QDateTime t = when.isValid() ? when : QDateTime::currentDateTime();
    const QLocale loc = QLocale::system();
    // The long time format of some locales names the time zone; the line never did.
    QString timeFormat = loc.timeFormat(QLocale::LongFormat);
    // Removes every t from the format, so h:mm:ss AP t becomes h:mm:ss AP, and trimmed drops the
    // space left behind.
    timeFormat.remove(u't');
    return QStringLiteral("Printed: ") + loc.toString(t.time(), timeFormat.trimmed()) +
           QStringLiteral(" on ") + loc.toString(t.date(), QLocale::ShortFormat);
}

QString htmlColour(int red, int green, int blue) {
    // Only the low byte is used, so 256 gives 00, and (255, 128, 0) gives #FF8000.
    auto hex = [](int v) { return QString::number(v & 0xFF, 16).toUpper().rightJustified(2, u'0'); };
    return u'#' + hex(red) + hex(green) + hex(blue);
}

// Escapes the four characters that matter in element text and in double-quoted attributes;
// apostrophes pass through unchanged.
QString htmlEscape(const QString &text) {
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        switch (c.unicode()) {
        case u'&':
            out += QStringLiteral("&amp;");
            break;
        case u'<':
            out += QStringLiteral("&lt;");
            break;
        case u'>':
            out += QStringLiteral("&gt;");
            break;
        case u'"':
            out += QStringLiteral("&quot;");
            break;
        default:
            out += c;
        }
    }
    return out;
}

QString pdfFileName(const QString &chosen) {
    // The extension test ignores case, so song.PDF is kept and song becomes song.pdf.
    if (chosen.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive))
        return chosen;
    return chosen + QStringLiteral(".pdf");
}

namespace {

struct Details {
    QString lines[6];
};

Details detailLines(const TabFile &doc, const QString &tuning) {
    // Six lines in a fixed order; the HTML export opens its paragraph with the first of them.
    return {{doc.Title + QStringLiteral(" by ") + doc.Artist + u'(' + doc.Album + u')',
             QStringLiteral("Transcribed by ") + doc.Author, QStringLiteral("Copyright: ") + doc.Copyright,
             QStringLiteral("Speed (64ths/sec): ") + QString::number(doc.Speed), doc.ExtraInfo,
             QStringLiteral("Tuning: ") + tuning}};
}

QString repeatLine(const Bar &bar) {
    // A bar with RepeatCount 1 is shown as x2.
    return u'x' + QString::number(int(bar.RepeatCount) + 1);
}

// Technique line and seven string lines of every bar, each followed by its repeat line and the
// separator; `decorate` turns a line into what the file holds.
template <typename LineFn> void barBlocks(int track, const Track &t, LineFn &&out) {
    // A track with no known string count builds its lines with 0 strings.
    const int strings = FileManipulation::StringCountOfTrack(track).value_or(0);
    for (size_t b = 0; b < t.Bars.size(); ++b) {
        out(BuildTabLine(t, int(b), kTechniqueLine, strings), false);
        for (int k = 1; k <= 7; ++k)
            out(BuildTabLine(t, int(b), k, strings), false);
        // Only bars that repeat get a repeat line; the final call with true marks the end of the
        // bar.
        if (t.Bars[b].RepeatCount > 0)
            out(repeatLine(t.Bars[b]), false);
        out(QString(), true);
    }
}

QByteArray textExport(int track, bool details, bool production, bool lyrics, const QString &tuning,
                      const QString &separator, const QDateTime &when) {
    const TabFile &doc = Document;
    const Track &t = FileManipulation::trackAt(track);
    vb::LineWriter w;
    // Room for about nine lines of 40 characters per bar, plus the header.
    w.reserve(qsizetype(t.Bars.size()) * 9 * 40 + 1024);
    w.line(productionLine());
    // The production line always opens the export; the printing time follows only when asked for.
    if (production)
        w.line(printingLine(when));
    if (details) {
        for (const QString &l : detailLines(doc, tuning).lines)
            w.line(l);
        w.line(separator);
    }
    // In plain text, the end of each bar becomes the separator line.
    barBlocks(track, t, [&](const QString &line, bool end) { w.line(end ? separator : line); });
    if (lyrics) {
        w.line(QStringLiteral("Lyrics:"));
        w.line(doc.Lyrics);
    }
    return w.take();
}

} // namespace

QByteArray buildTextExport(int track, const TextExportOptions &o) {
    return textExport(track, o.details, o.production, o.lyrics, o.tuning, o.separator, o.printedAt);
}

QByteArray buildPdfSource(int track, const QString &tuning, const QString &separator,
                          const QDateTime &printedAt) {
    // Details, printing time and lyrics are all switched on.
    return textExport(track, true, true, true, tuning, separator, printedAt);
}

QByteArray buildHtmlExport(int track, const HtmlExportOptions &o) {
    const TabFile &doc = Document;
    const Track &t = FileManipulation::trackAt(track);
    const QString q = QStringLiteral("\"");
    // The number plus one as the page once wrote it; a box that is no number fails the export.
    const QString sizePlusOne = QString::number(vb::toDouble(o.fontSize) + 1.0, 'g', 15);
    const QString sizeLine = QStringLiteral("<font size= ") + q + sizePlusOne + q + QStringLiteral("</font>");

    vb::LineWriter w;
    w.reserve(qsizetype(t.Bars.size()) * 9 * 45 + 2048);
    w.line(std::string_view("<html>"));
    w.line(std::string_view("<head>"));
    w.line(QStringLiteral("<title>") + htmlEscape(productionLine()) + QStringLiteral("</title>"));
    w.line(std::string_view("</head>"));
    w.line(QStringLiteral("<body bgcolor=") + q + htmlColour(o.backRed, o.backGreen, o.backBlue) + q +
           QStringLiteral("text=") + q + htmlColour(o.fontRed, o.fontGreen, o.fontBlue) + q + u'>');
    w.line(QStringLiteral("<font face= ") + q + QStringLiteral("Courier New, Courier, mono") + q +
           QStringLiteral("</font>"));
    w.line(sizeLine);
    w.line(QStringLiteral("<a href= ") + q + kMakerHomePage + q +
           QStringLiteral(">Click Here to get Plectrona!</a>"));
    if (o.production)
        w.line(htmlEscape(printingLine(o.printedAt)));
    if (o.details) {
        const Details d = detailLines(doc, o.tuning);
        w.line(QStringLiteral("<p>") + htmlEscape(d.lines[0]) + QStringLiteral("<br>"));
        for (int i = 1; i < 6; ++i)
            w.line(htmlEscape(d.lines[i]) + QStringLiteral("<br>"));
        w.line(std::string_view("<br>"));
    }
    // This size is the box text itself, escaped, not the number plus one.
    w.line(QStringLiteral("<font size= ") + q + htmlEscape(o.fontSize) + q + QStringLiteral("</font>"));
    barBlocks(track, t, [&](const QString &line, bool end) {
        // A bar ends with an empty break instead of a separator line.
        if (end)
            w.line(std::string_view("<br>"));
        else
            w.line(htmlEscape(line) + QStringLiteral("<br>"));
    });
    if (o.lyrics) {
        // The plus-one size line is repeated before the lyrics.
        w.line(sizeLine);
        w.line(std::string_view("Lyrics:<br>"));
        w.line(htmlEscape(doc.Lyrics) + QStringLiteral("<br>"));
    }
    w.line(std::string_view("</p>"));
    w.line(std::string_view("</body>"));
    w.line(std::string_view("</html>"));
    return w.take();
}

} // namespace exporter
