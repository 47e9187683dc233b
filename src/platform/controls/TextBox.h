#pragma once
// A one-line text box as the forms have it.
//
// It holds the whole text the program gives it: Qt's cap of 32767 characters would cut a song's
// text just by showing it, and the box writes its text back. Its typing limit (the form's
// MaxLength) binds what the user does, never what the program writes: a box that holds more
// than its limit refuses whatever would lengthen it and takes deleting, and a paste keeps what
// fits.
//
// A text longer than the box can lay out at typing speed is shown by its beginning, read-only,
// and kept whole: text() gives the whole text. Selecting it all and then deleting, typing or
// pasting replaces the whole text, as it would in any box.

#include <QLineEdit>

namespace controls {

// The beginning of a text that a control shows: no control is given more than it can lay out at
// typing speed (a widget lays out the whole of its text at every change and paint).
inline constexpr qsizetype kShownChars = 4096;
QString shownText(const QString& text);

class TextBox : public QLineEdit {
    Q_OBJECT
public:
    // Longer texts are shown by their beginning (shownText), read-only.
    static constexpr qsizetype kEditableChars = qsizetype(1) << 16;
    static constexpr qsizetype kShownChars = controls::kShownChars;

    explicit TextBox(QWidget* parent = nullptr);
    TextBox(const QString& text, QWidget* parent);

    // These hide QLineEdit's own on purpose, so that every caller of the box gets the whole text.
    void setText(const QString& text);
    QString text() const;

    // 0: no limit.
    void setTypingLimit(int limit);
    int typingLimit() const { return m_limit; }

    // The box shows only the beginning of its text.
    bool isCut() const { return !m_whole.isNull(); }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;

private:
    friend class TypingLimit;
    // The user replaces the whole of a cut text by what the box now holds.
    void leaveCut(const QString& replacement);
    bool allSelected() const;

    int m_limit = 0;
    QString m_whole;   // the whole text while the box shows only its beginning, else null
    QString m_before;  // the text before the edit being checked
};

}  // namespace controls
