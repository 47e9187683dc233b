#pragma once
// The application's style with the keyboard's place drawn on push buttons: the toolkit's own look
// gives a focused button the outline of the default button, so OK with the focus looked like OK
// without it.

#include <QProxyStyle>

namespace controls {

class FocusStyle : public QProxyStyle {
    Q_OBJECT
public:
    using QProxyStyle::QProxyStyle;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
};

// Puts FocusStyle over the application's style; needs a QApplication. Later calls do nothing.
void installFocusStyle();

}  // namespace controls
