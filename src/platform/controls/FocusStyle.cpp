#include "platform/controls/FocusStyle.h"

#include <QApplication>
#include <QComboBox>
#include <QPainter>
#include <QStyleOptionButton>

namespace controls {

void FocusStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                             const QWidget* widget) const {
    QProxyStyle::drawControl(element, option, painter, widget);
    if (element != CE_PushButton || !(option->state & State_HasFocus) ||
        !(option->state & State_KeyboardFocusChange))
        return;
    // A dotted frame inside the face, in the caption's colour, as the classic look draws it.
    const QRect face = subElementRect(SE_PushButtonFocusRect, option, widget).adjusted(1, 1, -1, -1);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setBrush(Qt::NoBrush);
    painter->setPen(QPen(option->palette.color(QPalette::ButtonText), 1, Qt::DotLine));
    painter->drawRect(face.adjusted(0, 0, -1, -1));
    painter->restore();
}

namespace {

bool keyboardOn(const QStyleOption* option) {
    return (option->state & QStyle::State_HasFocus) && (option->state & QStyle::State_KeyboardFocusChange);
}

}  // namespace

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
}

}  // namespace controls
