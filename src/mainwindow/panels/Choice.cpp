#include "mainwindow/panels/Choice.h"

#include "mainwindow/MainView.h"
#include "mainwindow/panels/Links.h"
#include "mainwindow/sidebar/LinkLabels.h"
#include "platform/controls/ChoiceList.h"
#include "platform/controls/DropDown.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QEvent>

namespace panels {

namespace {

// keepKeyboard says the user chose with the keyboard from where the keyboard is: it stays there
// (a link) or goes back to the link that opened the list, so the next key steps on.
std::function<void()> focusThen(mainwindow::MainView& view, std::function<void()> handler,
                                std::function<bool()> keepKeyboard = {}) {
    return [&view, handler = std::move(handler), keepKeyboard = std::move(keepKeyboard)] {
        // A window that cannot take the focus still gets the choice.
        if (!keepKeyboard || !keepKeyboard())
            atEdge([&view] { view.focusDocument(); });
        atEdge(handler);
    };
}

// A drop-down whose open list closes (a choice, Escape, a click outside) leaves no keyboard in the
// combo either, or the next fret key would pick an item by its first letter or type into its text;
// only the closed box stepped by the arrows keeps it.
class PopupClosed : public QObject {
public:
    PopupClosed(QComboBox* box, mainwindow::MainView& view) : QObject(box), m_box(box), m_view(view) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Hide && m_box->hasFocus())
            atEdge([this] { m_view.focusDocument(); });
        return false;
    }

private:
    QComboBox* m_box;
    mainwindow::MainView& m_view;
};

}  // namespace

void onChoice(controls::ChoiceList* list, mainwindow::MainView& view, std::function<void()> handler) {
    QObject::connect(list, &controls::ChoiceList::chosen, list, focusThen(view, std::move(handler), [list] {
                         return list->confirmsByKey() && list->choseByKey();
                     }));
}

void onChoice(QComboBox* box, mainwindow::MainView& view, std::function<void()> handler) {
    QObject::connect(box, &QComboBox::activated, box, focusThen(view, std::move(handler), [box] {
                         const auto* d = qobject_cast<const controls::DropDown*>(box);
                         return d && d->choseByKey();
                     }));
    box->view()->window()->installEventFilter(new PopupClosed(box, view));
}

void onChoice(sidebar::Link* link, mainwindow::MainView& view, std::function<void()> handler) {
    link->onClick = focusThen(view, std::move(handler), [link] { return link->hasFocus(); });
}

}  // namespace panels
