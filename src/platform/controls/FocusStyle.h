#pragma once
// The application's style with the keyboard's place drawn as one plain frame on every control. The
// toolkit's own look gives a focused button the outline of the default button, so OK with the
// focus looked like OK without it, and the default button beside the focused one looked focused.

#include <QProxyStyle>

class QColor;
class QPainter;
class QRect;

namespace controls {

class FocusStyle : public QProxyStyle {
    Q_OBJECT
public:
    using QProxyStyle::QProxyStyle;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
    // Drop-downs and text boxes reached by the keyboard carry the same plain frame as links: the
    // toolkit's own is a 1 px tint of the border, nearly invisible at 1x.
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget = nullptr) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
};

// Puts FocusStyle over the application's style; needs a QApplication. Later calls do nothing.
void installFocusStyle();

// The keyboard's place on a control that draws its own face (a link, a picture): a solid frame two
// pixels wide just inside rect, in colour. A 1 px dotted line was lost at 1x on pictures and pale
// backgrounds; device-independent pixels keep it as plain at 2x.
constexpr int kFocusOutlineWidth = 2;
void drawFocusOutline(QPainter& painter, const QRect& rect, const QColor& colour);

}  // namespace controls
