#pragma once
// A caption as the forms were laid out for it: each line's top lies the face's Windows ascent above
// its baseline and lines follow one Windows line height apart (usWinAscent + usWinDescent), where
// Qt would take the face's typographic or bitmap metrics (Tahoma's put text 2 px higher and lines
// 3 px closer). Plain text only; rich text, pixmaps and selectable text draw as QLabel draws them.

#include <QLabel>

namespace controls {

class Label : public QLabel {
    Q_OBJECT
public:
    explicit Label(QWidget* parent = nullptr) : QLabel(parent) {}
    explicit Label(const QString& text, QWidget* parent = nullptr) : QLabel(text, parent) {}

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    int heightForWidth(int width) const override;

    // Line pitch and baseline of the first line below the top of the text, in pixels.
    int linePitch() const;
    int firstBaseline() const;

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    bool drawsOwnText() const;
    // Lines of the text laid out in width (no limit when not wrapping), as (start, length) pairs.
    QList<QPair<int, int>> lines(int width) const;
    int textHeight(int width) const;
};

}  // namespace controls
