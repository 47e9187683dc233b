#pragma once
// What poppler's pdftotext reads off a PDF the program printed: its text, or with "-bbox" every
// word with its box in points, and the width of the page those boxes lie in.

#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

inline QString pdfText(const QString& pdf, const QStringList& options = {}) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), options + QStringList{pdf, QStringLiteral("-")});
    return p.waitForFinished(30000) ? QString::fromUtf8(p.readAllStandardOutput()) : QString();
}

// 0 when the text holds no page.
inline double pdfPageWidth(const QString& boxes) {
    static const QRegularExpression page(QStringLiteral("<page width=\"([0-9.]+)\""));
    return page.match(boxes).captured(1).toDouble();
}
