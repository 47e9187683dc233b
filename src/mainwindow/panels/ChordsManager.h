#pragma once
// The Chords Manager panel: a key and a chord type light the chord's notes on a small six-string
// fretboard in standard tuning (frets 0 to 4); one fret per string is chosen by the favoring and
// shown as numbers, which the task links write into the tab, print, play or mirror.
//
// Lists here run their handlers only when the user or the panel's own code asks for it; the
// panel's code calls the handler itself after changing a selection, as the form relied on.

#include "mainwindow/panels/PanelHost.h"
#include "mainwindow/sidebar/LinkLabels.h"
#include "toolbox/ChordTypes/ChordTypes.h"

#include <QColor>
#include <QObject>
#include <QString>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QTimer;

namespace mainwindow {
class MainView;
}
namespace render {
class DrawingSurface;
}

namespace panels {

// One 9 x 9 circle of the fretboard; lit while shown.
class ChordDot : public QWidget {
    Q_OBJECT
public:
    explicit ChordDot(QWidget* parent);
    QColor FillColor;
    QColor BorderColor;

protected:
    void paintEvent(QPaintEvent*) override;
};

// Strings of the diagram, lowest first: low E, A, D, G, B, high E.
constexpr int kDiagramStrings = 6;
constexpr std::array<int, kDiagramStrings> kDiagramOpenPitch{40, 45, 50, 55, 59, 64};
// Pitch classes counted from A = 0.
constexpr std::array<int, kDiagramStrings> kDiagramOpenClass{7, 0, 5, 10, 2, 7};
const std::array<const char*, 12>& keyNames();

// The position of a key caption in the key list; 0 for a caption that is none of them.
int rootIndexOf(const QString& key);
// Dots lit by the chord: lit[string][fret], strings lowest first, frets 0..4. Only flags of exactly
// 1 count.
std::array<std::array<bool, 5>, kDiagramStrings> litDots(const toolbox::ChordTypeFlags& flags, int rootIndex);
// The root dot of a key: {string (lowest first), fret}; {-1, -1} for an unknown key.
std::pair<int, int> rootDotOf(const QString& key);

// Draws the diagram page ("Print this Chord") on a printer surface; frets lowest string first.
void PrintChordDiagram(render::DrawingSurface& printer, const QString& key, const QString& type,
                       const std::array<QString, kDiagramStrings>& frets);

class ChordsManager : public QObject {
    Q_OBJECT
public:
    ChordsManager(QWidget* picChordsManager, mainwindow::MainView& view, PanelHost& host,
                  QString chordTypesFolder);
    ~ChordsManager() override;

    void lstType_Click();
    void ShowChordOnFretboard(const toolbox::ChordTypeFlags& flags);
    void ChooseChordFingering();
    void ClearFretboard();
    void lstKey_Click();
    void lblKey_Click();
    void lblType_Click();
    void Combo2_Click();
    void lblChordOptions_Click(int Index);
    void lblChordOptions_MouseMove(int Index);
    void ChordPlayer_Timer();
    // Exchanges the left positions of two dot columns, index by index.
    static void SwapControlLefts(std::array<ChordDot*, 6>& a, std::array<ChordDot*, 6>& b);

    // Re-reads the chord-type folder (the toolbox calls it after saving or deleting a type).
    void refreshTypes();
    void setChordTypesFolder(const QString& folder);
    const QString& chordTypesFolder() const { return m_folder; }

    // The shown fret of each string, lowest first ("" for an empty label).
    std::array<QString, kDiagramStrings> fretTexts() const;
    // The surface "Print this Chord" draws on; tests give a recording one. The default is the
    // system's printer (or a PDF file when there is none).
    std::function<std::unique_ptr<render::DrawingSurface>()> printerFactory;

    QWidget* picChordsManager = nullptr;
    QLabel* lblKey = nullptr;
    QLabel* lblType = nullptr;
    QListWidget* lstKey = nullptr;
    QListWidget* lstType = nullptr;
    QLabel* Image2 = nullptr;
    QLabel* Image3 = nullptr;
    QLabel* tbE = nullptr;
    QLabel* TbB = nullptr;
    QLabel* tbG = nullptr;
    QLabel* tbD = nullptr;
    QLabel* tbA = nullptr;
    QLabel* tbLowe = nullptr;
    // dots[string][fret], strings lowest first: shpLowE, shpA, shpD, shpG, shpB, shpE.
    std::array<std::array<ChordDot*, 6>, kDiagramStrings> dots{};
    QComboBox* Combo2 = nullptr;
    QLineEdit* txtChordLoader = nullptr;
    QLabel* sayChordtasks = nullptr;
    sidebar::LabelArray lblChordOptions;  // 0..4
    QTimer* ChordPlayer = nullptr;
    int16_t ChordPlayerTick = 0;

    QColor litFill() const;
    QColor litBorder() const;
    QColor rootFill() const;

private:
    std::array<QLabel*, kDiagramStrings> fretLabels() const;  // lowest string first
    void buildDiagram();
    void printChord();
    bool selectFirstType();

    mainwindow::MainView& m_view;
    PanelHost& m_host;
    QString m_folder;
    // Guards the chain of list handlers against running into itself.
    int m_depth = 0;
};

}  // namespace panels
