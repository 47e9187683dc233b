#include "platform/controls/ChoiceList.h"

#include "platform/controls/LinkLabel.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QSignalBlocker>
#include <QStyleOptionFocusRect>

namespace controls {

ChoiceList::ChoiceList(QWidget* parent) : QListWidget(parent) {
    setSelectionMode(QAbstractItemView::SingleSelection);
    connect(this, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        if (item && currentItem() == item)
            choose(false);
    });
}

void ChoiceList::focusInEvent(QFocusEvent* e) {
    const bool hadRow = currentIndex().isValid();
    {
        // The view makes its first row current when the keyboard brings the focus in.
        const QSignalBlocker quiet(this);
        QListWidget::focusInEvent(e);
        if (!hadRow && currentIndex().isValid())
            selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    }
    viewport()->update();
}

void ChoiceList::focusOutEvent(QFocusEvent* e) {
    QListWidget::focusOutEvent(e);
    viewport()->update();
}

void ChoiceList::paintEvent(QPaintEvent* e) {
    QListWidget::paintEvent(e);
    if (!hasFocus() || currentIndex().isValid())
        return;
    // With no row current the view draws no focus: the keyboard's place is the first row's, or
    // where a first row would stand.
    QRect place = count() > 0 ? visualItemRect(item(0)) : QRect();
    if (!place.isValid())
        place = QRect(0, 0, viewport()->width(), fontMetrics().height() + 2);
    place.setLeft(0);
    place.setRight(viewport()->width() - 1);
    QPainter p(viewport());
    QStyleOptionFocusRect focus;
    focus.initFrom(this);
    focus.rect = place;
    focus.backgroundColor = palette().color(QPalette::Base);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &p, this);
}

void ChoiceList::choose(bool byKey) {
    m_byKey = byKey;
    m_moved = false;
    ++m_choices;
    emit chosen();
}

void ChoiceList::putBack() {
    if (m_moved && currentRow() != m_keptRow) {
        const QSignalBlocker quiet(this);
        if (m_keptRow >= 0) {
            setCurrentRow(m_keptRow);
        } else {
            selectionModel()->clearSelection();
            selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
        }
    }
    m_moved = false;
    viewport()->update();
}

void ChoiceList::keyPressEvent(QKeyEvent* e) {
    const int before = currentRow();
    const bool confirm = confirmsByKey();
    const int key = e->key();
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter || (confirm && key == Qt::Key_Space);
    if (enter) {
        // Enter confirms the row shown, even the one already chosen.
        if (currentRow() >= 0 && !(confirm && e->isAutoRepeat()))
            choose(true);
        e->accept();
        return;
    }
    if (confirm && key == Qt::Key_Escape) {
        putBack();
        if (m_popUp) {
            try {
                if (m_close)
                    m_close();
                else
                    hide();
            } catch (...) {
            }
        }
        e->accept();
        return;
    }
    if (confirm && !m_moved) {
        m_moved = true;
        m_keptRow = before;
    }
    QListWidget::keyPressEvent(e);
    if (!confirm && currentRow() >= 0 && currentRow() != before)
        choose(true);
}

void ChoiceList::showEvent(QShowEvent* e) {
    QListWidget::showEvent(e);
    m_moved = false;
    m_choicesShown = m_choices;
    QWidget* focus = QApplication::focusWidget();
    m_before = focus != this ? focus : nullptr;
    // A pop-up opened from a link by the keyboard takes the keyboard, or the keys could not reach it.
    if (m_popUp && qobject_cast<LinkLabel*>(focus) && focus->window() == window())
        setFocus(Qt::OtherFocusReason);
}

void ChoiceList::hideEvent(QHideEvent* e) {
    QListWidget::hideEvent(e);
    if (!m_popUp || e->spontaneous())
        return;
    // Closed without a choice: the row the keys moved to is not the value.
    if (m_choices == m_choicesShown)
        putBack();
    m_moved = false;
    // Left alone, the keyboard would go to whatever follows the list in the Tab chain.
    QWidget* focus = QApplication::focusWidget();
    if (!focus || !(focus == this || isAncestorOf(focus)))
        return;
    QWidget* back = m_before;
    try {
        if (m_opener)
            back = m_opener();
    } catch (...) {
    }
    if (back && back->isVisible())
        back->setFocus(Qt::OtherFocusReason);
}

}  // namespace controls
