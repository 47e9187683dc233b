#pragma once
// The text and HTML exports of one track, and the text behind a PDF. Qt Core only.

#include "document/FileStructure.h"
#include "mainwindow/options/Options.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace exporter {

// The maker's site as the exports name it: the same as the rest of the program.
inline const QString& kMakerHost = options::kMakerHost;
inline const QString& kMakerHomePage = options::kHomePage;

// "Created With Plectrona 3.5 @ <host>!"
QString productionLine();
// "Printed: <time> on <date>" in the system's regional formats.
QString printingLine(const QDateTime &when);

struct TextExportOptions {
    bool details = true;    // title, transcriber, copyright, speed, extra text, tuning
    bool production = true; // the printing date line
    bool lyrics = true;
    QString tuning;                              // caption of the main window's tuning label
    QString separator = QStringLiteral(" \r\n"); // written as a line after the details and each bar
    QDateTime printedAt;                         // invalid: now
};

struct HtmlExportOptions {
    bool details = true;
    bool production = true;
    bool lyrics = true;
    QString tuning;
    QString fontSize = QStringLiteral("-2"); // a number; the page uses it and it plus one
    int fontRed = 0, fontGreen = 0, fontBlue = 0;
    int backRed = 255, backGreen = 255, backBlue = 255;
    QDateTime printedAt;
};

// The files' bytes for track `track` of the global Document: Windows-1252, CR LF after every
// line. vb::RangeError for a track that does not exist.
QByteArray buildTextExport(int track, const TextExportOptions &options);
QByteArray buildHtmlExport(int track, const HtmlExportOptions &options);
// The text export with every part included: the source of the PDF export.
QByteArray buildPdfSource(int track, const QString &tuning, const QString &separator,
                          const QDateTime &printedAt = {});

// "#RRGGBB", upper-case.
QString htmlColour(int red, int green, int blue);
// &, <, > and " as entities.
QString htmlEscape(const QString &text);
// The chosen name with ".pdf" appended unless it already ends so (any case).
QString pdfFileName(const QString &chosen);

} // namespace exporter
