#include "platform/controls/TextBox.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QValidator>

#include <limits>

namespace controls {

QString shownText(const QString& text) {
    if (text.size() <= kShownChars)
        return text;
    // Never half of a character beyond 16 bits.
    return text.left(text.at(kShownChars - 1).isHighSurrogate() ? kShownChars - 1 : kShownChars);
}

// Refuses an edit of the user's that would lengthen the text past the limit, keeping what fits of
// what it puts in. A write by the program (which leaves the box unmodified) is never checked.
class TypingLimit : public QValidator {
public:
    explicit TypingLimit(TextBox* box) : QValidator(box), m_box(box) {}

    State validate(QString& input, int& pos) const override {
        const QString& before = m_box->m_before;
        const qsizetype limit = m_box->m_limit;
        if (limit <= 0 || input.size() <= limit || input.size() <= before.size() || !m_box->isModified())
            return Acceptable;
        const qsizetype common = std::min(input.size(), before.size());
        qsizetype prefix = 0;
        while (prefix < common && input[prefix] == before[prefix])
            ++prefix;
        qsizetype suffix = 0;
        while (suffix < common - prefix &&
               input[input.size() - 1 - suffix] == before[before.size() - 1 - suffix])
            ++suffix;
        const qsizetype inserted = input.size() - prefix - suffix;
        qsizetype keep = limit - (prefix + suffix);
        if (keep <= 0)
            return Invalid;
        keep = std::min(keep, inserted);
        // Never half of a character beyond 16 bits.
        if (input[prefix + keep - 1].isHighSurrogate() && --keep == 0)
            return Invalid;
        input = input.left(prefix + keep) + input.right(suffix);
        pos = int(prefix + keep);
        return Acceptable;
    }

private:
    TextBox* m_box;
};

TextBox::TextBox(QWidget* parent) : TextBox(QString(), parent) {}

TextBox::TextBox(const QString& text, QWidget* parent) : QLineEdit(parent) {
    QLineEdit::setMaxLength(std::numeric_limits<int>::max());
    setValidator(new TypingLimit(this));
    connect(this, &QLineEdit::textChanged, this, [this](const QString& t) { m_before = t; });
    setText(text);
}

void TextBox::setText(const QString& text) {
    if (text.size() <= kEditableChars) {
        if (isCut()) {
            m_whole = QString();
            setReadOnly(false);
            setToolTip(QString());
        }
        QLineEdit::setText(text);
        return;
    }
    m_whole = text;
    setReadOnly(true);
    setToolTip(tr("This text is %L1 characters long, too long to edit here; the box shows its beginning "
                  "and it is kept whole. Select all to replace it.")
                   .arg(text.size()));
    QLineEdit::setText(shownText(text));
}

QString TextBox::text() const { return isCut() ? m_whole : QLineEdit::text(); }

void TextBox::setTypingLimit(int limit) { m_limit = std::max(0, limit); }

bool TextBox::allSelected() const {
    return hasSelectedText() && selectionStart() == 0 && selectedText().size() == QLineEdit::text().size();
}

void TextBox::leaveCut(const QString& replacement) {
    m_whole = QString();
    setReadOnly(false);
    setToolTip(QString());
    QLineEdit::setText(QString());
    // As the user's own edit, so that the typing limit binds it and textEdited is raised.
    insert(replacement);
    if (replacement.isEmpty()) {
        // insert() of nothing changes nothing: the box went from the cut text to empty all the same.
        emit textEdited(QString());
    }
}

void TextBox::keyPressEvent(QKeyEvent* event) {
    if (isCut() && allSelected()) {
        if (event->matches(QKeySequence::Delete) || event->key() == Qt::Key_Backspace ||
            event->key() == Qt::Key_Delete || event->matches(QKeySequence::Cut)) {
            if (event->matches(QKeySequence::Cut))
                copy();
            leaveCut(QString());
            return;
        }
        if (event->matches(QKeySequence::Paste)) {
            leaveCut(QGuiApplication::clipboard()->text().split(u'\n').value(0));
            return;
        }
        const QString typed = event->text();
        if (!typed.isEmpty() && typed.at(0).isPrint() && !(event->modifiers() & Qt::ControlModifier)) {
            leaveCut(typed);
            return;
        }
    }
    QLineEdit::keyPressEvent(event);
}

void TextBox::inputMethodEvent(QInputMethodEvent* event) {
    if (isCut() && allSelected() && !event->commitString().isEmpty()) {
        leaveCut(event->commitString());
        return;
    }
    QLineEdit::inputMethodEvent(event);
}

}  // namespace controls
