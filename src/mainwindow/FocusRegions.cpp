/*
 * Splits the window's controls into parts and moves the keyboard between them and within them.
 * Each add appends a Region, whose function lists its controls when asked, and an empty slot to
 * m_last, so both vectors share one index. cycle and tab start from the focused widget's part.
 * They read its stops through stopsOf and record where they land in m_last, as noteFocus does for
 * focus moved elsewhere.
 */
#include "mainwindow/FocusRegions.h"

#include <QApplication>

#include <algorithm>
#include <cstdlib>

namespace mainwindow {

namespace {

bool takesTab(const QWidget* w) {
    return w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus &&
           !w->focusProxy();
}

}  // namespace

std::vector<QWidget*> readingOrder(const QWidget* container) {
    std::vector<QWidget*> out;
    if (!container || !container->isVisible())
        return out;
    for (QWidget* w : container->findChildren<QWidget*>()) {
        // findChildren also returns widgets in child top-level windows; comparing window() keeps
        // only those of the container's own window.
        if (takesTab(w) && w->window() == container->window())
            out.push_back(w);
    }
    // Controls whose tops lie within a few pixels of each other share a row (a value beside its
    // caption, the key beside the chord type).
    constexpr int kRowSlack = 4;
    // Tops 10 and 13 differ by 3 and share a row, so they are ordered by x; tops 10 and 15 differ
    // by 5, so the one at 10 comes first.
    std::stable_sort(out.begin(), out.end(), [container](const QWidget* a, const QWidget* b) {
        const QPoint pa = a->mapTo(container, QPoint(0, 0));
        const QPoint pb = b->mapTo(container, QPoint(0, 0));
        if (std::abs(pa.y() - pb.y()) > kRowSlack)
            return pa.y() < pb.y();
        return pa.x() < pb.x();
    });
    return out;
}

void FocusRegions::add(std::vector<QWidget*> controls) {
    // QPointer copies turn null when a control is deleted, so the list skips it instead of handing
    // out a dangling pointer.
    std::vector<QPointer<QWidget>> kept(controls.begin(), controls.end());
    m_regions.push_back({[kept] {
                             std::vector<QWidget*> out;
                             for (const QPointer<QWidget>& w : kept)
                                 if (w)
                                     out.push_back(w);
                             return out;
                         },
                         nullptr});
    m_last.emplace_back();
}

void FocusRegions::add(QWidget* container) {
    QPointer<QWidget> c(container);
    // readingOrder runs on every call, so controls shown or added later join the part.
    m_regions.push_back({[c] { return readingOrder(c); }, c});
    m_last.emplace_back();
}

std::vector<QWidget*> FocusRegions::stopsOf(size_t region) const {
    std::vector<QWidget*> out;
    if (region >= m_regions.size())
        return out;
    for (QWidget* w : m_regions[region].stops())
        if (w && takesTab(w))
            out.push_back(w);
    return out;
}

void FocusRegions::noteFocus(QWidget* w) {
    const int r = regionOf(w);
    if (r >= 0)
        m_last[static_cast<size_t>(r)] = w;
}

int FocusRegions::regionOf(const QWidget* w) const {
    if (!w)
        return -1;
    for (size_t r = 0; r < m_regions.size(); ++r) {
        // A part with a container claims everything inside it, not only its stops; the first
        // matching part wins.
        if (const QWidget* c = m_regions[r].container) {
            if (c == w || c->isAncestorOf(w))
                return static_cast<int>(r);
            continue;
        }
        for (QWidget* s : m_regions[r].stops())
            if (s == w || s->isAncestorOf(w))
                return static_cast<int>(r);
    }
    return -1;
}

bool FocusRegions::cycle(bool forward) {
    const int n = static_cast<int>(m_regions.size());
    if (n == 0)
        return false;
    const int from = regionOf(QApplication::focusWidget());
    // From outside every part, F6 starts at the first part (Shift+F6 at the last).
    int r = from >= 0 ? from : (forward ? n - 1 : 0);
    for (int step = 0; step < n; ++step) {
        r = (r + (forward ? 1 : n - 1)) % n;
        // Reaching the starting part means no other part had a stop; with from at -1 this never
        // matches and the loop ends after n steps.
        if (r == from)
            break;
        const std::vector<QWidget*> stops = stopsOf(static_cast<size_t>(r));
        if (stops.empty())
            continue;
        QWidget* last = m_last[static_cast<size_t>(r)];
        QWidget* to = std::find(stops.begin(), stops.end(), last) != stops.end() ? last : stops.front();
        to->setFocus(Qt::ShortcutFocusReason);
        return true;
    }
    return false;
}

bool FocusRegions::tab(bool forward) {
    QWidget* focus = QApplication::focusWidget();
    const int r = regionOf(focus);
    if (r < 0)
        return false;
    const std::vector<QWidget*> stops = stopsOf(static_cast<size_t>(r));
    if (stops.empty())
        return false;
    const auto at = std::find_if(stops.begin(), stops.end(),
                                 [focus](QWidget* s) { return s == focus || s->isAncestorOf(focus); });
    const int n = static_cast<int>(stops.size());
    // Focus inside the part but on no stop starts forward at -1, landing on stop 0, and backward
    // at 0, landing on the last. With 3 stops, forward from index 2 gives (2 + 1) % 3 = 0.
    int i = at == stops.end() ? (forward ? -1 : 0) : static_cast<int>(at - stops.begin());
    i = (i + (forward ? 1 : n - 1)) % n;
    stops[static_cast<size_t>(i)]->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    m_last[static_cast<size_t>(r)] = stops[static_cast<size_t>(i)];
    return true;
}

}  // namespace mainwindow
