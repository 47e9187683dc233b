#include "mainwindow/panels/Choice.h"

#include "mainwindow/MainView.h"
#include "mainwindow/panels/Links.h"
#include "mainwindow/sidebar/LinkLabels.h"
#include "platform/controls/ChoiceList.h"

#include <QComboBox>

namespace panels {

namespace {

std::function<void()> focusThen(mainwindow::MainView& view, std::function<void()> handler) {
    return [&view, handler = std::move(handler)] {
        // A window that cannot take the focus still gets the choice.
        atEdge([&view] { view.focusDocument(); });
        atEdge(handler);
    };
}

}  // namespace

void onChoice(controls::ChoiceList* list, mainwindow::MainView& view, std::function<void()> handler) {
    QObject::connect(list, &controls::ChoiceList::chosen, list, focusThen(view, std::move(handler)));
}

void onChoice(QComboBox* box, mainwindow::MainView& view, std::function<void()> handler) {
    QObject::connect(box, &QComboBox::activated, box, focusThen(view, std::move(handler)));
}

void onChoice(sidebar::Link* link, mainwindow::MainView& view, std::function<void()> handler) {
    link->onClick = focusThen(view, std::move(handler));
}

}  // namespace panels
