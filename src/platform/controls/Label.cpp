/*
 * Draws plain-text captions itself, with line pitch and first baseline taken from the platform
 * font helpers, and hands all other labels back to QLabel. drawsOwnText decides which path every
 * override takes, so the size hints and the painting always agree. lines() breaks the text with
 * QTextLayout; the size hints and heightForWidth turn its line count into a height. paintEvent
 * places each of those lines one pitch below the last.
 */
#include "platform/controls/Label.h"

#include "platform/fonts/Fonts.h"

#include <QPainter>
#include <QStyle>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <limits>

namespace controls {

namespace {

double pixelsPerEm(const QWidget* w) {
    const QFont& f = w->font();
    // A font set in points is turned into pixels, e.g. 8 pt at 96 dpi gives 8 * 96 / 72 ≈ 10.67 px
    // per em.
    return f.pixelSize() > 0 ? f.pixelSize() : f.pointSizeF() * w->logicalDpiY() / 72.0;
}

}  // namespace

bool Label::drawsOwnText() const {
    // A buddy or selectable text needs QLabel's own handling, so such labels are left to it.
    if (text().isEmpty() || !pixmap().isNull() || buddy() ||
        (textInteractionFlags() & (Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard)))
        return false;
    return textFormat() == Qt::PlainText || (textFormat() == Qt::AutoText && !Qt::mightBeRichText(text()));
}

int Label::linePitch() const { return platform::windowsLineHeightPixels(font(), pixelsPerEm(this)); }

int Label::firstBaseline() const { return platform::windowsAscentPixels(font(), pixelsPerEm(this)); }

QList<QPair<int, int>> Label::lines(int width) const {
    QList<QPair<int, int>> out;
    QString t = text();
    // Each '\n' becomes one QChar::LineSeparator, a forced break for QTextLayout; the swap keeps
    // every index, so the pairs also index the same swap made in paintEvent.
    t.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(t, font());
    QTextOption option;
    option.setWrapMode(wordWrap() ? QTextOption::WordWrap : QTextOption::ManualWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // Without wrapping, the huge width means lines break only at separators; with wrapping, a
        // width of 0 or less is raised to 1.
        line.setLineWidth(wordWrap() ? std::max(1, width) : std::numeric_limits<int>::max() / 4);
        out.append({line.textStart(), line.textLength()});
    }
    layout.endLayout();
    return out;
}

// For example, three lines at a 13 px pitch give 39 px.
int Label::textHeight(int width) const { return int(lines(width).size()) * linePitch(); }

QSize Label::sizeHint() const {
    const QSize qt = QLabel::sizeHint();
    if (!drawsOwnText())
        return qt;
    // A wrapping label held to one width breaks its lines at that width.
    const int width = wordWrap() && minimumWidth() == maximumWidth() ? maximumWidth() : qt.width();
    const QMargins m = contentsMargins();
    const int inner = width - m.left() - m.right() - 2 * margin();
    return {qt.width(), textHeight(inner) + m.top() + m.bottom() + 2 * margin()};
}

QSize Label::minimumSizeHint() const {
    const QSize qt = QLabel::minimumSizeHint();
    // A wrapping label's height depends on its width, so it keeps QLabel's minimum and relies on
    // heightForWidth.
    if (!drawsOwnText() || wordWrap())
        return qt;
    return {qt.width(), sizeHint().height()};
}

int Label::heightForWidth(int width) const {
    if (!drawsOwnText() || !wordWrap())
        return QLabel::heightForWidth(width);
    const QMargins m = contentsMargins();
    return textHeight(width - m.left() - m.right() - 2 * margin()) + m.top() + m.bottom() + 2 * margin();
}

void Label::paintEvent(QPaintEvent* e) {
    if (!drawsOwnText()) {
        QLabel::paintEvent(e);
        return;
    }
    QPainter p(this);
    drawFrame(&p);
    const QRect r = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    QString t = text();
    t.replace(QLatin1Char('\n'), QChar::LineSeparator);
    const auto parts = lines(r.width());
    const int pitch = linePitch();
    const int block = int(parts.size()) * pitch;
    // The forms put text at the top; a label asked to centre or to sink its text does so by the
    // same line height, when the box has room for it.
    int top = r.top();
    const Qt::Alignment a = QStyle::visualAlignment(layoutDirection(), alignment());
    // When the lines do not fit, they start at the top and run past the bottom. For example, a 40
    // px box with a 26 px block centred starts 7 px down.
    if (block < r.height()) {
        if (a & Qt::AlignBottom)
            top = r.bottom() + 1 - block;
        else if (a & Qt::AlignVCenter)
            top = r.top() + (r.height() - block) / 2;
    }
    p.setFont(font());
    p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole()));
    const QFontMetrics fm(font());
    int baseline = top + firstBaseline();
    for (const auto& [start, length] : parts) {
        QString line = t.mid(start, length);
        // Trailing spaces are trimmed so that right and centre alignment measure only the visible
        // text.
        while (!line.isEmpty() && (line.back() == QChar::LineSeparator || line.back().isSpace()))
            line.chop(1);
        const int w = fm.horizontalAdvance(line);
        int x = r.left();
        if (a & Qt::AlignRight)
            x = r.right() + 1 - w;
        else if (a & Qt::AlignHCenter)
            x = r.left() + (r.width() - w) / 2;
        p.drawText(x, baseline, line);
        baseline += pitch;
    }
}

}  // namespace controls
