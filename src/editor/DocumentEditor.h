#pragma once
// The tablature editor of the document view: the cursor and the key handler every key and every
// refresh request goes through, the edit keys with their audible preview, the mouse, the scroll
// bar and the Edit menu with its one-bar clipboard. It works on the global Document and reaches
// the window only through MainView and the few widgets below.

#include "document/FileStructure.h"
#include "mainwindow/MainView.h"

#include <QString>

#include <cstdint>

class QTimer;
class QWidget;

namespace editor {

// Widgets of the main window that the editor drives beside MainView. Any may be null.
struct EditorWidgets {
    QTimer* tmrStopSnd = nullptr;       // the preview stop timer
    QWidget* picDocument = nullptr;     // the document view, for the context menu's bounds
    QWidget* picRightMenu = nullptr;    // the document context menu
    QWidget* picRightShadow = nullptr;  // its drop shadow
};

class DocumentEditor {
public:
    DocumentEditor(mainwindow::MainView& view, EditorWidgets widgets);

    // ---- Cursor and key dispatch ----
    // Every key of the view and the shared refresh (84, 0). Shift 1 (Shift alone) is ignored.
    void picDocument_KeyDown(int16_t KeyCode, int16_t Shift);
    void GoToNextBar();
    void AddBarToEndOfFile();
    void FormatCursor();
    void MoveCursorByArrowKey(int16_t KeyCode);
    void UpdateCursorString();

    // ---- Edit keys and fret entry ----
    void EditChordByKey(int16_t KeyCode, int16_t chord);
    void EnterFretDigit(int16_t track, int16_t bar, int16_t chord, int16_t string, const QString& digit);

    // ---- Mouse, context menu and scrolling ----
    // Button 1 left, 2 right, 4 middle; X and Y in pixels of the view.
    void picDocument_MouseDown(int16_t Button, int16_t Shift, float X, float Y);
    void ShowRightMenu(float& X, float& Y);
    void HideRightMenu();
    void VScroll1_Change();
    void VScroll1_Scroll() { VScroll1_Change(); }

    // ---- Edit menu ----
    void mnuEditRemoveEndChord_Click();
    void mnuEditRemoveChord_Click();
    void mnuEditInsertSTrum_Click();
    void mnuEditClearChord_Click();
    void mnuEditRemoveBar_Click();
    void mnuEditInsertBar_Click();
    void mnuEditClearBar_Click();
    void mnuEditCutBar_Click();
    void mnuEditCopy_Click();
    void mnuEditPasteB4_Click();

    const Bar& clipboardBar() const { return ClipboardBar; }

private:
    mainwindow::ViewState& v() { return m_view.view(); }
    void refresh() { m_view.picDocument_KeyDown(84, 0); }
    // Cursor top from the cursor's bar, the first bar shown and the string.
    void placeCursorTop();
    // After a removal the cursor may name a bar or chord that is gone: bring it back in.
    // True when the bar changed.
    bool clampCursor();
    void armPreviewStop(int16_t chord);
    int16_t stringCount() const;

    mainwindow::MainView& m_view;
    EditorWidgets m_widgets;
    Bar ClipboardBar;
};

}  // namespace editor
