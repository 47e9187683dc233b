#include "platform/controls/ChoiceList.h"

#include <QKeyEvent>
#include <QPainter>
#include <QSignalBlocker>
#include <QStyleOptionFocusRect>

namespace controls {

ChoiceList::ChoiceList(QWidget* parent) : QListWidget(parent) {
    setSelectionMode(QAbstractItemView::SingleSelection);
    connect(this, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        if (item && currentItem() == item)
            emit chosen();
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

void ChoiceList::keyPressEvent(QKeyEvent* e) {
    const int before = currentRow();
    const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
    if (enter) {
        // Enter confirms the row shown, even the one already chosen.
        if (currentRow() >= 0)
            emit chosen();
        e->accept();
        return;
    }
    QListWidget::keyPressEvent(e);
    if (currentRow() >= 0 && currentRow() != before)
        emit chosen();
}

}  // namespace controls
