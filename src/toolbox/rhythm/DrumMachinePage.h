#pragma once
// The Drum Machine page: 16 tracks by 16 steps, an instrument and a volume per track, looped on the
// percussion channel; beats saved to and opened from kzd files, and printed as drum tablature.

#include "platform/dialogs/CommonDialog.h"

#include <QObject>
#include <QPoint>
#include <QString>
#include <QWidget>

#include <array>
#include <cstdint>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class ctlHiPreTimer;
class frmToolbox;

namespace render {
class DrawingSurface;
class ImageSurface;
}  // namespace render

namespace toolbox {
class ToolLabel;
class ToolPanel;
namespace rhythm {

// The drum machine's own pairing of notes 35..80 and names (not the General MIDI list).
int16_t DrumNoteFromName(const QString& name);
QString DrumNameFromNote(int note);
QString GetShortFileName(const QString& path);

// Top-left pixel of cell (step, track) in the grid picture: 12-pixel cells in groups of four by
// four, 8 pixels between groups.
QPoint drumCellCorner(int step, int track);

// The grid picture: paints what was drawn into it, and passes the mouse on. It is one stop for
// the keyboard: while it has the focus a cursor marks a cell, the arrow keys move it, and Space,
// Return and Enter press the left button on that cell.
class DrumGridPicture : public QWidget {
    Q_OBJECT
public:
    explicit DrumGridPicture(QWidget* parent);
    ~DrumGridPicture() override;
    render::ImageSurface& surface() { return *m_surface; }
    std::function<void(int button, int x, int y)> onMouseDown;
    std::function<void()> onMouseMove;
    // The cell under the keyboard's cursor: x the step, y the track.
    QPoint cursorCell() const { return m_cursor; }

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    std::unique_ptr<render::ImageSurface> m_surface;
    QPoint m_cursor{0, 0};
};

class DrumMachinePage : public QObject {
    Q_OBJECT
public:
    DrumMachinePage(frmToolbox& window, ToolPanel& panel);
    // Joins the loop timer's thread before the members its handler reads go.
    ~DrumMachinePage() override;

    int16_t DrumStep = 0;
    int16_t EditedDrumTrack = 0;

    void InitDrumMachine();
    void DrawDrumGrid();
    static void DrawDrumGrid(render::DrawingSurface& s);
    void picDrumMachine_MouseDown(int Button, int X, int Y);
    void imgClearDrumBeat_Click(int Index);
    void lblTrackInstrument_Click(int Index);
    void lstInstruments_Click();
    void imgDrumListHider_Click();
    void lblTrackVolume_MouseDown(int Index, int Button);
    void DrumSpeed_Validate();
    void lblDrumMachineOption_Click(int Index);
    void PlayDrumBeat();
    void tmrDrumMachine_Timer();
    void StopDrumBeat();
    void SaveDrumBeat();
    void OpenDrumBeat();
    // The file's text, as saving writes it.
    QByteArray drumBeatBytes() const;
    // Reads a file's bytes into the page; stops at the first line that fails, keeping what was read.
    void readDrumBeat(const QByteArray& bytes);
    bool DrumLineIsBlank(int tLine) const;
    // Without a printer the printout goes to a PDF, at pdfFile when one is given; the user is told
    // where, or that it could not be written.
    void PrintDrumTab(const QString& pdfFile = QString());
    void PrintDrumTab(render::DrawingSurface& printer) const;

    ToolLabel* lblTrackInstrument(int t) const;
    ToolLabel* lblTrackVolume(int t) const;
    int volume(int t) const;

    DrumGridPicture* picDrumMachine = nullptr;
    QComboBox* lstInstruments = nullptr;
    QLabel* imgDrumListHider = nullptr;
    QLineEdit* DrumSpeed = nullptr;
    QLabel* DrumMachineTitle = nullptr;
    ctlHiPreTimer* tmrDrumMachine = nullptr;
    // The notes and volumes of the 16 tracks, as they were when the beat started.
    std::array<int16_t, 16> m_stepNotes{};
    std::array<int, 16> m_stepVolumes{};
    platform::CommonDialog CommonDialog1;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    frmToolbox& m_window;
};

}  // namespace rhythm
}  // namespace toolbox
