#pragma once
// The main window's parts for the keyboard: the document, the toolbar, the sidebar panel and the
// address box. F6 and Shift+F6 go from part to part, back to the control last used there; Tab
// goes round the controls of the part that has the keyboard, in reading order, and never leaves
// it. The document keeps Tab for the editor, so Tab never reaches this from there.

#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

namespace mainwindow {

// The controls Tab reaches inside container (shown, enabled, taking the focus by Tab), top row first
// and left to right within a row.
std::vector<QWidget*> readingOrder(const QWidget* container);

class FocusRegions {
public:
    // The controls of one part, in their Tab order; an empty list skips the part.
    using Stops = std::function<std::vector<QWidget*>()>;
    // A part of the given controls.
    void add(std::vector<QWidget*> controls);
    // A part of whatever container holds, in reading order.
    void add(QWidget* container);

    // F6 (forward) or Shift+F6: the keyboard to the next part that has a control. False when no
    // other part has one.
    bool cycle(bool forward);
    // Tab or Shift+Tab inside the part that has the keyboard; false when none has it.
    bool tab(bool forward);
    // Remembers w as the control last used in its part.
    void noteFocus(QWidget* w);
    // The part holding w, or -1.
    int regionOf(const QWidget* w) const;

private:
    std::vector<QWidget*> stopsOf(size_t region) const;

    struct Region {
        Stops stops;
        QPointer<QWidget> container;  // null: only the controls stops gives
    };
    std::vector<Region> m_regions;
    std::vector<QPointer<QWidget>> m_last;
};

}  // namespace mainwindow
