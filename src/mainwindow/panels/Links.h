#pragma once
// Building the panels' links: a hand-pointer label in Tahoma 8.25 with its 16 x 16 icon.

#include "mainwindow/sidebar/LinkLabels.h"

#include <QFont>
#include <QString>

#include <functional>

class QWidget;
class QLabel;

namespace panels {

// A link label at (x, y) with its icon at (iconX, iconY); auto-sized to its text.
sidebar::Link* makeLink(QWidget* parent, const QString& objectName, const QString& caption, int x, int y,
                        int iconX, int iconY);
// A plain label at (x, y) in Tahoma 8.25, auto-sized; underlined for a heading.
QLabel* makeLabel(QWidget* parent, const QString& caption, int x, int y, bool underline = false,
                  bool bold = false);
QFont tahoma(double points, bool bold = false, bool underline = false);

// Runs a handler at the edge of the event loop: nothing thrown gets through.
void atEdge(const std::function<void()>& handler);

}  // namespace panels
