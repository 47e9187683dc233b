#pragma once
// The document context menu's two panels: the menu itself and its drop shadow, both inside the
// document view and hidden until a right click. Their items are put in by the window's panels.

class QWidget;

namespace editor {

struct RightMenuPanels {
    QWidget* picRightMenu = nullptr;
    QWidget* picRightShadow = nullptr;
};

RightMenuPanels createRightMenuPanels(QWidget* picDocument);

}  // namespace editor
