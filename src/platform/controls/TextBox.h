#pragma once
// A one-line text box as the forms have it.
//
// It holds the whole text the program gives it: Qt's cap of 32767 characters would cut a song's
// text just by showing it, and the box writes its text back. Its typing limit (the form's
// MaxLength) binds what the user does, never what the program writes: an edit of the user's never
// leaves the box longer than the limit or the text the program last wrote, whichever is longer
// (a paste keeps what fits), so a box over its limit refuses typing at its end and takes deleting,
// and a cut text pasted back is whole again.
//
// A text longer than the box can lay out at typing speed is shown by its beginning, read-only,
// and kept whole: text() gives the whole text. Selecting it all and then deleting, typing or
// pasting replaces the whole text, as it would in any box; copying or cutting it all puts the
// whole text on the clipboard.
//
// Undo and redo are the box's own, over the whole text: every edit of the user's, a paste cut at
// the limit and a cut text included, can be undone. A step keeps only what the edit took out and
// put in, so the history costs what the edits cost, not the text's length at every step. The
// history belongs to the record the box shows: every write by the program, of any text, the one
// the box holds included, starts a new one, so undo never reaches the record shown before.

#include <QLineEdit>

#include <vector>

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

    // These hide QLineEdit's own on purpose, so that every caller of the box gets the whole text
    // and the box's own history. setText is the program showing a record's text: the history
    // starts afresh even when the text is the one shown.
    void setText(const QString& text);
    QString text() const;
    // As the user's paste of the text: the typing limit binds it and it can be undone.
    void insert(const QString& text);
    void cut();
    void copy() const;
    void paste();
    void undo();
    void redo();
    bool isUndoAvailable() const { return !m_undo.empty(); }
    bool isRedoAvailable() const { return !m_redo.empty(); }

    // 0: no limit.
    void setTypingLimit(int limit);
    int typingLimit() const { return m_limit; }

    // The box shows only the beginning of its text.
    bool isCut() const { return !m_whole.isNull(); }

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    friend class TypingLimit;
    // The longest text an edit of the user's may leave.
    qsizetype ceiling() const;
    bool allSelected() const;
    // What a cut or a copy takes: the whole text when a cut text is all selected.
    QString selection() const;
    // The selection can be replaced (a cut text only as a whole).
    bool canReplace() const;
    // The user's replacement of the selection, bound by the typing limit and kept in the history.
    void replaceSelection(const QString& text);
    // Shows a whole text, its beginning only where it is too long.
    void put(const QString& text);
    // Shows a whole text as the user's (raising textEdited and textChanged), with the cursor at pos.
    void showEdit(const QString& text, qsizetype pos);
    void edited();
    // One step of the history: at `at`, `removed` was replaced by `inserted`.
    struct Step {
        qsizetype at = 0;
        QString removed, inserted;
    };
    // Puts a step back (undo) or forth (redo) and moves it onto the other list.
    void step(std::vector<Step>& from, std::vector<Step>& to, bool back);

    int m_limit = 0;
    qsizetype m_written = 0;  // the length of the text the program last wrote
    QString m_whole;          // the whole text while the box shows only its beginning, else null
    QString m_before;         // the whole text before the edit being checked
    std::vector<Step> m_undo, m_redo;
    bool m_writing = false;  // the box itself is writing: no check, no history
    bool m_shown = false;    // the edit being announced is in the history already
    bool m_typing = false;   // the key being handled types a character
    bool m_typed = false;    // the last edit typed a character, ending at m_typedEnd
    int m_typedEnd = -1;
};

}  // namespace controls
