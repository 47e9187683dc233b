#pragma once
// Picks a list row the way the user's keyboard does: the row becomes current, then Enter. Setting
// the row from code alone is not a choice, and no list acts on it.

#include <QCoreApplication>
#include <QKeyEvent>
#include <QListWidget>

inline void pickRow(QListWidget* list, int row) {
    list->setCurrentRow(row);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(list, &enter);
}

inline void pickItem(QListWidget* list, QListWidgetItem* item) { pickRow(list, list->row(item)); }
