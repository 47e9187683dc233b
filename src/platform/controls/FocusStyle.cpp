#include "platform/controls/FocusStyle.h"

#include <QApplication>
#include <QComboBox>
#include <QPainter>
#include <QPushButton>
#include <QStyleOptionButton>

namespace controls {

namespace {

bool keyboardOn(const QStyleOption* option) {
    return (option->state & QStyle::State_HasFocus) && (option->state & QStyle::State_KeyboardFocusChange);
}

// Another push button of the same window has the keyboard: Return presses that one.
bool anotherButtonHasKeyboard(const QWidget* button) {
    const QWidget* focus = QApplication::focusWidget();
    return button && focus && focus != button && qobject_cast<const QPushButton*>(focus) &&
           focus->window() == button->window();
}

}  // namespace

void FocusStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                             const QWidget* widget) const {
    const auto* button = element == CE_PushButton ? qstyleoption_cast<const QStyleOptionButton*>(option) : nullptr;
    if (!button) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    // The toolkit outlines the focused and the default button alike. The keyboard's button gets
    // the program's frame instead, and the default button shows as one only while no other button
    // has the keyboard.
    const bool keyboard = keyboardOn(option);
    QStyleOptionButton face(*button);
    if (keyboard)
        face.state &= ~State_HasFocus;
    if (keyboard || anotherButtonHasKeyboard(widget))
        face.features &= ~QStyleOptionButton::DefaultButton;
    QProxyStyle::drawControl(element, &face, painter, widget);
    if (keyboard)
        drawFocusOutline(*painter, option->rect, option->palette.color(QPalette::Highlight));
}

void FocusStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                                    const QWidget* widget) const {
    QProxyStyle::drawComplexControl(control, option, painter, widget);
    if (control == CC_ComboBox && keyboardOn(option))
        drawFocusOutline(*painter, option->rect, option->palette.color(QPalette::Highlight));
}

void FocusStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                               const QWidget* widget) const {
    // The dotted or tinted focus rectangle (a list with no current row, a tick box's caption, an
    // item) is the same plain frame.
    if (element == PE_FrameFocusRect) {
        drawFocusOutline(*painter, option->rect, option->palette.color(QPalette::Highlight));
        return;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
    // A text box inside a drop-down is framed by the drop-down.
    if (element == PE_PanelLineEdit && keyboardOn(option) && !(widget && qobject_cast<const QComboBox*>(widget->parentWidget())))
        drawFocusOutline(*painter, option->rect, option->palette.color(QPalette::Highlight));
}

void drawFocusOutline(QPainter& painter, const QRect& rect, const QColor& colour) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setBrush(Qt::NoBrush);
    QPen pen(colour, kFocusOutlineWidth, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
    pen.setCosmetic(false);
    painter.setPen(pen);
    // A pen strokes centred on its path: half its width inside keeps the whole frame on the control.
    const qreal inset = kFocusOutlineWidth / 2.0;
    painter.drawRect(QRectF(rect).adjusted(inset, inset, -inset, -inset));
    painter.restore();
}

void installFocusStyle() {
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app || qobject_cast<FocusStyle*>(QApplication::style()))
        return;
    QApplication::setStyle(new FocusStyle(QApplication::style()->name()));
    // A default button's look follows the keyboard from button to button.
    QObject::connect(app, &QApplication::focusChanged, app, [](QWidget* before, QWidget* now) {
        for (QWidget* w : {before, now})
            if (qobject_cast<QPushButton*>(w))
                for (QPushButton* b : w->window()->findChildren<QPushButton*>())
                    if (b->isDefault())
                        b->update();
    });
}

}  // namespace controls
