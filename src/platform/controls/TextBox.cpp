#include "platform/controls/TextBox.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QValidator>

#include <algorithm>
#include <limits>
#include <utility>

namespace controls {

QString shownText(const QString& text) {
    if (text.size() <= kShownChars)
        return text;
    // Never half of a character beyond 16 bits.
    return text.left(text.at(kShownChars - 1).isHighSurrogate() ? kShownChars - 1 : kShownChars);
}

namespace {

// The lengths of what two texts share at their beginning and, of the rest, at their end.
std::pair<qsizetype, qsizetype> commonEnds(const QString& a, const QString& b) {
    const qsizetype common = std::min(a.size(), b.size());
    qsizetype prefix = 0;
    while (prefix < common && a[prefix] == b[prefix])
        ++prefix;
    qsizetype suffix = 0;
    while (suffix < common - prefix && a[a.size() - 1 - suffix] == b[b.size() - 1 - suffix])
        ++suffix;
    return {prefix, suffix};
}

// The same for an edit of Qt's own, whose change in `after` ends at `end` (the cursor after it):
// of the equal ways to read an edit inside a run of one character, the one at the cursor.
std::pair<qsizetype, qsizetype> editedEnds(const QString& before, const QString& after, qsizetype end) {
    const qsizetype common = std::min(before.size(), after.size());
    const qsizetype most = std::clamp<qsizetype>(after.size() - end, 0, common);
    qsizetype suffix = 0;
    while (suffix < most && before[before.size() - 1 - suffix] == after[after.size() - 1 - suffix])
        ++suffix;
    qsizetype prefix = 0;
    while (prefix < common - suffix && before[prefix] == after[prefix])
        ++prefix;
    return {prefix, suffix};
}

// How much of `inserted` fits between `prefix` and `suffix` characters under `ceiling`: -1 when
// nothing does. Never half of a character beyond 16 bits.
qsizetype fitting(const QString& inserted, qsizetype prefix, qsizetype suffix, qsizetype ceiling) {
    qsizetype keep = std::min(ceiling - (prefix + suffix), inserted.size());
    if (keep <= 0)
        return -1;
    if (inserted[keep - 1].isHighSurrogate() && --keep == 0)
        return -1;
    return keep;
}

}  // namespace

// Cuts an edit of the user's that Qt makes itself (typing, a drop) to the box's ceiling, keeping
// what fits of what it puts in. A write by the program (which leaves the box unmodified) is never
// checked.
class TypingLimit : public QValidator {
public:
    explicit TypingLimit(TextBox* box) : QValidator(box), m_box(box) {}

    State validate(QString& input, int& pos) const override {
        const QString& before = m_box->m_before;
        const qsizetype ceiling = m_box->ceiling();
        if (m_box->m_writing || input.size() <= ceiling || input.size() <= before.size() ||
            !m_box->isModified())
            return Acceptable;
        const auto [prefix, suffix] = commonEnds(input, before);
        const qsizetype keep =
            fitting(input.mid(prefix, input.size() - prefix - suffix), prefix, suffix, ceiling);
        if (keep < 0)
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
    // Connected first: the history takes the text before the owner's handlers see the new one.
    connect(this, &QLineEdit::textEdited, this, [this] { edited(); });
    connect(this, &QLineEdit::textChanged, this, [this] { m_before = this->text(); });
    setText(text);
}

void TextBox::setText(const QString& text) {
    // Another record may hold the same text: what the user did to the last one stays with it.
    m_undo.clear();
    m_redo.clear();
    m_typed = false;
    if (text == this->text())
        return;  // nothing to write
    m_written = text.size();
    m_writing = true;
    put(text);
    m_before = this->text();
    m_writing = false;
}

void TextBox::put(const QString& text) {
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

qsizetype TextBox::ceiling() const {
    return m_limit <= 0 ? std::numeric_limits<qsizetype>::max() : std::max<qsizetype>(m_limit, m_written);
}

bool TextBox::allSelected() const {
    return hasSelectedText() && selectionStart() == 0 && selectedText().size() == QLineEdit::text().size();
}

QString TextBox::selection() const {
    if (isCut() && allSelected())
        return m_whole;
    return selectedText();
}

bool TextBox::canReplace() const { return isCut() ? allSelected() : !isReadOnly(); }

void TextBox::edited() {
    // Qt's own edit of the text (typing, deleting, a drop): a run of typing is one step.
    if (m_writing || std::exchange(m_shown, false))
        return;
    const QString now = text();
    const auto [prefix, suffix] = editedEnds(m_before, now, cursorPosition());
    Step edit{prefix, m_before.mid(prefix, m_before.size() - prefix - suffix),
              now.mid(prefix, now.size() - prefix - suffix)};
    if (edit.removed.isEmpty() && edit.inserted.isEmpty())
        return;
    // A run of typing at one place is one step: each character goes on after the last.
    if (m_typing && m_typed && !m_undo.empty() && edit.removed.isEmpty() &&
        edit.at == m_undo.back().at + m_undo.back().inserted.size())
        m_undo.back().inserted += edit.inserted;
    else
        m_undo.push_back(std::move(edit));
    m_redo.clear();
    m_typed = m_typing;
    m_typedEnd = cursorPosition();
}

void TextBox::showEdit(const QString& text, qsizetype pos) {
    m_writing = true;
    bool changed = false;
    const auto noted = connect(this, &QLineEdit::textChanged, this, [&] { changed = true; });
    put(text);
    if (!isCut())
        setCursorPosition(int(pos));
    disconnect(noted);
    setModified(true);
    m_writing = false;
    m_typed = false;
    // The shown text may be the same where the whole one is not.
    if (!changed)
        emit textChanged(QLineEdit::text());
    m_before = this->text();
    m_shown = true;  // in the history already
    emit textEdited(QLineEdit::text());
}

void TextBox::replaceSelection(const QString& inserted) {
    if (!canReplace())
        return;
    const QString before = text();
    qsizetype start = cursorPosition();
    qsizetype length = 0;
    if (isCut()) {
        start = 0;
        length = before.size();
    } else if (hasSelectedText()) {
        start = selectionStart();
        length = selectedText().size();
    }
    qsizetype keep = inserted.size();
    const qsizetype after = before.size() - length + inserted.size();
    if (after > ceiling() && after > before.size()) {
        keep = fitting(inserted, start, before.size() - start - length, ceiling());
        if (keep < 0)
            return;  // nothing fits: the edit is refused, as Qt refuses a key
    }
    Step edit{start, before.mid(start, length), inserted.left(keep)};
    if (edit.removed == edit.inserted)
        return;
    const QString text = before.left(start) + edit.inserted + before.mid(start + length);
    m_undo.push_back(std::move(edit));
    m_redo.clear();
    showEdit(text, start + keep);
}

void TextBox::insert(const QString& text) { replaceSelection(text); }

void TextBox::copy() const {
    const QString text = selection();
    if (!text.isEmpty())
        QGuiApplication::clipboard()->setText(text);
}

void TextBox::cut() {
    if (!hasSelectedText() || !canReplace())
        return;
    copy();
    replaceSelection(QString());
}

void TextBox::paste() { replaceSelection(QGuiApplication::clipboard()->text()); }

void TextBox::step(std::vector<Step>& from, std::vector<Step>& to, bool back) {
    if (from.empty())
        return;
    Step s = std::move(from.back());
    from.pop_back();
    const QString now = text();
    const QString& out = back ? s.inserted : s.removed;
    const QString& in = back ? s.removed : s.inserted;
    if (s.at + out.size() > now.size() || QStringView(now).mid(s.at, out.size()) != out) {
        // The text is not the one the history was kept over: nothing of it may be put back.
        m_undo.clear();
        m_redo.clear();
        return;
    }
    const QString text = now.left(s.at) + in + now.mid(s.at + out.size());
    const qsizetype cursor = s.at + in.size();  // after what comes back
    to.push_back(std::move(s));
    showEdit(text, cursor);
}

void TextBox::undo() { step(m_undo, m_redo, true); }

void TextBox::redo() { step(m_redo, m_undo, false); }

bool TextBox::event(QEvent* event) {
    // The box's own edit keys stay its own even while it shows a cut text read-only: a window's
    // shortcut on them would act elsewhere.
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->matches(QKeySequence::Undo) || key->matches(QKeySequence::Redo) ||
            key->matches(QKeySequence::Cut) || key->matches(QKeySequence::Copy) ||
            key->matches(QKeySequence::Paste) ||
            (isCut() && allSelected() && (key->key() == Qt::Key_Delete || key->key() == Qt::Key_Backspace))) {
            event->accept();
            return true;
        }
    }
    return QLineEdit::event(event);
}

void TextBox::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Undo)) {
        undo();
        return;
    }
    if (event->matches(QKeySequence::Redo)) {
        redo();
        return;
    }
    if (event->matches(QKeySequence::Cut)) {
        cut();
        return;
    }
    if (event->matches(QKeySequence::Copy)) {
        copy();
        return;
    }
    if (event->matches(QKeySequence::Paste)) {
        paste();
        return;
    }
    const QString typed = event->text();
    const bool character =
        !typed.isEmpty() && typed.at(0).isPrint() && !(event->modifiers() & Qt::ControlModifier);
    if (isCut()) {
        if (allSelected()) {
            if (event->matches(QKeySequence::Delete) || event->key() == Qt::Key_Backspace ||
                event->key() == Qt::Key_Delete) {
                replaceSelection(QString());
                return;
            }
            if (character) {
                replaceSelection(typed);
                return;
            }
        }
        QLineEdit::keyPressEvent(event);
        return;
    }
    // A run of typing at one place is one step of the history.
    m_typing = character && !hasSelectedText();
    if (m_typing && cursorPosition() != m_typedEnd)
        m_typed = false;
    QLineEdit::keyPressEvent(event);
    m_typing = false;
}

void TextBox::inputMethodEvent(QInputMethodEvent* event) {
    if (isCut() && allSelected() && !event->commitString().isEmpty()) {
        replaceSelection(event->commitString());
        return;
    }
    m_typed = false;
    QLineEdit::inputMethodEvent(event);
}

void TextBox::contextMenuEvent(QContextMenuEvent* event) {
    // Qt's menu would reach its own history and copy only the shown part of a cut text.
    QMenu menu(this);
    const auto item = [&](const char* caption, QKeySequence::StandardKey key, bool enabled, auto act) {
        QString text = QLineEdit::tr(caption);
        if (const QKeySequence keys(key); !keys.isEmpty())
            text += u'\t' + keys.toString(QKeySequence::NativeText);
        QAction* a = menu.addAction(text);
        a->setEnabled(enabled);
        connect(a, &QAction::triggered, this, act);
    };
    const bool replace = canReplace();
    const bool selected = hasSelectedText();
    item("&Undo", QKeySequence::Undo, isUndoAvailable(), [this] { undo(); });
    item("&Redo", QKeySequence::Redo, isRedoAvailable(), [this] { redo(); });
    menu.addSeparator();
    item("Cu&t", QKeySequence::Cut, selected && replace, [this] { cut(); });
    item("&Copy", QKeySequence::Copy, selected, [this] { copy(); });
    item("&Paste", QKeySequence::Paste, replace && !QGuiApplication::clipboard()->text().isEmpty(),
         [this] { paste(); });
    item("Delete", QKeySequence::UnknownKey, selected && replace, [this] { replaceSelection(QString()); });
    menu.addSeparator();
    item("Select All", QKeySequence::SelectAll, !QLineEdit::text().isEmpty(), [this] { selectAll(); });
    menu.exec(event->globalPos());
}

}  // namespace controls
