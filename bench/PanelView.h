#pragma once
// The window side of playback without windows: the follow view is drawn into an image as the
// playback panel draws it, and the window calls do nothing. Benchmarks add their timer.

#include "playback/Sequencer.h"
#include "render/Drawing.h"
#include "render/DrawingSurface.h"

namespace bench {

class PanelView : public playback::PlaybackView {
public:
    render::ImageSurface panel{577, 305};

    int16_t CurrentTrack() const override { return 0; }
    int16_t CurrentBar() const override { return 0; }
    int panelWidth() const override { return 577; }
    void clearPanel() override { panel.Cls(); }
    void drawBarTabOnly(const TabFile& song, int16_t t, int16_t b, int16_t x, int16_t y,
                        int16_t spacing) override {
        render::DrawBarTabOnly(panel, song, t, b, x, y, spacing);
    }
    void refreshPanel() override { panel.image(); }
    void printOnPanel(int16_t x, int16_t y, const QString& text) override {
        panel.CurrentX = x;
        panel.CurrentY = y;
        panel.Print(text);
    }
    void setMarkerLeft(int16_t) override {}
    void hideMarker() override {}
    void showPlaybackPanel() override {}
    void showStatusWindow() override {}
    void unloadStatusWindow() override {}
    void setMainVisible(bool) override {}
    void showError(const QString&, const QString&) override {}
};

}  // namespace bench
