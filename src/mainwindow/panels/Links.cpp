/*
 * Builds the sidebar panels' link and label widgets in Tahoma and shields event handlers from
 * exceptions. makeLink puts a Link and its 16 x 16 arrow icon side by side as children of the same
 * parent. When the caption is too wide for the panel, it wraps the link to the width that is left
 * and may make the panel taller. atEdge runs a handler and writes anything it throws to stderr, so
 * nothing is thrown out of the handler.
 */
#include "mainwindow/panels/Links.h"

#include "platform/controls/Label.h"
#include "platform/fonts/Fonts.h"

#include <QLabel>
#include <QWidget>

#include <cstdio>
#include <exception>

namespace panels {

QFont tahoma(double points, bool bold, bool underline) {
    // mapFont takes only the face, size and weight, so the underline is set on the returned font
    // afterwards.
    QFont f = platform::mapFont(QStringLiteral("Tahoma"), points, bold);
    f.setUnderline(underline);
    return f;
}

sidebar::Link* makeLink(QWidget* parent, const QString& objectName, const QString& caption, int x, int y,
                        int iconX, int iconY) {
    auto* link = new sidebar::Link(caption, parent);
    link->setObjectName(objectName);
    link->setFont(tahoma(8.25));
    link->move(x, y);
    link->adjustSize();
    // A caption longer than the room left in the panel (a long site name) wraps onto a second line.
    const int room = parent->width() - x;
    // A link placed at or past the panel's right edge leaves room at zero or below and keeps its
    // one-line size. Example: a 140-wide panel with x 29 gives room 111, so a 150-pixel caption
    // wraps to 111 wide at the height heightForWidth gives.
    if (room > 0 && link->width() > room) {
        link->setWordWrap(true);
        link->resize(room, link->heightForWidth(room));
        // The panel grows to show the second line where the link is its last.
        const int bottom = link->geometry().bottom() + 4;
        // Resizing to bottom + 1 leaves the 4-pixel margin below the wrapped link; a panel already
        // taller than that is left alone.
        if (bottom >= parent->height())
            parent->resize(parent->width(), bottom + 1);
    }
    auto* icon = new QLabel(parent);
    // The icon's name is the link's name with "lbl" replaced, so "lblTrackOptions(0)" gives
    // "imgTrackOptions(0)". The copy keeps replace from changing objectName.
    icon->setObjectName(QString(objectName).replace(QStringLiteral("lbl"), QStringLiteral("img")));
    icon->setPixmap(sidebar::linkArrow());
    // The icon keeps its given spot even when the link wraps.
    icon->setGeometry(iconX, iconY, 16, 16);
    return link;
}

QLabel* makeLabel(QWidget* parent, const QString& caption, int x, int y, bool underline, bool bold) {
    auto* l = new controls::Label(caption, parent);
    l->setFont(tahoma(8.25, bold, underline));
    l->move(x, y);
    l->adjustSize();
    return l;
}

void atEdge(const std::function<void()>& handler) {
    // An empty std::function throws std::bad_function_call when called; the first clause catches
    // it as a std::exception and reports it.
    try {
        handler();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "panel handler failed: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "panel handler failed\n");
    }
}

}  // namespace panels
