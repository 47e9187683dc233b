#include "platform/controls/ChoiceList.h"

#include <QKeyEvent>
#include <QSignalBlocker>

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
