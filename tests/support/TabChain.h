#pragma once
// A window's Tab order as the user meets it: Tab pressed on whatever holds the focus, from a first
// control until the focus comes round to it again.

#include <QApplication>
#include <QStringList>
#include <QTest>
#include <QVariant>
#include <QWidget>

namespace tabchain {

// A control's name: its object name, with its index where it is one of an array ("chkHTML(1)").
inline QString nameOf(const QWidget* w) {
    if (!w)
        return QStringLiteral("<none>");
    const QVariant index = w->property("Index");
    QString name = w->objectName();
    if (index.isValid() && !name.contains(u'('))
        name += QStringLiteral("(%1)").arg(index.toInt());
    return name.isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : name;
}

// The names met by Tab from `first`, `first` included, until the focus comes back to it, leaves the
// window or `limit` presses have gone by.
inline QStringList walk(QWidget* window, QWidget* first, int limit = 80) {
    window->show();
    QApplication::setActiveWindow(window);
    first->setFocus(Qt::TabFocusReason);
    QStringList names{nameOf(QApplication::focusWidget())};
    for (int i = 0; i < limit; ++i) {
        QWidget* focus = QApplication::focusWidget();
        if (!focus || focus->window() != window)
            break;
        QTest::keyClick(focus, Qt::Key_Tab);
        QWidget* now = QApplication::focusWidget();
        if (now == first || !now || now->window() != window)
            break;
        names << nameOf(now);
    }
    return names;
}

}  // namespace tabchain
