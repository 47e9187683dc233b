#pragma once
// A main view without a window: counts redraws and focus requests, and answers the refresh key
// the way the editor does, with the refill last.

#include "mainwindow/MainView.h"
#include "mainwindow/frmMisc.h"
#include "platform/dialogs/CommonDialog.h"

#include <QStringList>

#include <functional>
#include <stdexcept>

class FakeView : public mainwindow::MainView {
public:
    mainwindow::ViewState state;
    int redraws = 0;
    int focusCalls = 0;
    int filePropertiesShown = 0;
    QStringList keys;  // "84/0" for each refresh key
    QStringList order;  // "draw" and "key", as they came
    std::function<void()> refill;
    platform::CommonDialog dialog;

    mainwindow::ViewState& view() override { return state; }
    void RefreshDrawing() override {
        ++redraws;
        order << "draw";
    }
    void RefreshScrollBar() override {}
    int16_t VisibleBarRows() const override { return 3; }
    void PlaceCursorAtChord() override {}
    void picDocument_KeyDown(int16_t KeyCode, int16_t Shift) override {
        keys << QString("%1/%2").arg(KeyCode).arg(Shift);
        order << "key";
        if (Shift == 1)
            return;
        ++redraws;
        if (refill) {
            try {
                refill();
            } catch (...) {
            }
        }
    }
    void RefreshTrackList() override {}
    void ShowTrackProperties() override {}
    void SetMusicFormatter() override {
        if (refill)
            refill();
    }
    int scrollValue() const override { return 0; }
    void setScrollValue(int) override {}
    int scrollMax() const override { return 0; }
    void setScrollMax(int) override {}
    int cursorLeft() const override { return 97; }
    int cursorTop() const override { return 165; }
    void setCursorLeft(int) override {}
    void setCursorTop(int) override {}
    void setCursorWidth(int) override {}
    void focusDocument() override { ++focusCalls; }
    frmMisc& statusWindow() override { return frmMisc::instance(nullptr); }
    platform::CommonDialog& fileDialog() override { return dialog; }
    void mnuViewRefresh_Click() override {}
    void mnuFileProperties_Click() override { ++filePropertiesShown; }
    void NewTab(bool) override {}
    frmFileProperties& loadFileProperties() override { throw std::logic_error("not in these tests"); }
    QWidget* ownerWindow() override { return nullptr; }
    // Answers at once; a test that looks at the form sets modal.
    std::function<int(QDialog&)> modal;
    int showModal(QDialog& d) override { return modal ? modal(d) : 0; }
};
