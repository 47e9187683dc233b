/*
 * Builds the context menu's two hidden panels as children of the document view. The shadow is
 * created first, so the menu, a later sibling, stacks above it.
 */
#include "editor/RightMenu.h"

#include <QPalette>
#include <QWidget>

namespace editor {

RightMenuPanels createRightMenuPanels(QWidget* picDocument) {
    RightMenuPanels p;
    p.picRightShadow = new QWidget(picDocument);
    p.picRightShadow->setObjectName("picRightShadow");
    p.picRightShadow->setAutoFillBackground(true);
    QPalette shadow = p.picRightShadow->palette();
    // The auto-filled background takes the palette's Dark colour, so this panel paints as a
    // shadow.
    shadow.setColor(QPalette::Window, shadow.color(QPalette::Dark));  // the button-shadow colour
    p.picRightShadow->setPalette(shadow);
    // Both panels start as the same 201-pixel square at the origin.
    p.picRightShadow->setGeometry(0, 0, 201, 201);
    p.picRightShadow->hide();

    p.picRightMenu = new QWidget(picDocument);
    p.picRightMenu->setObjectName("picRightMenu");
    p.picRightMenu->setAutoFillBackground(true);
    p.picRightMenu->setGeometry(0, 0, 201, 201);
    p.picRightMenu->hide();
    return p;
}

}  // namespace editor
