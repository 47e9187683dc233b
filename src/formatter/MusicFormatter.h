#pragma once
// The Music Formatter panel: shows the note, chord and bar under the cursor and edits them.
//
// VB raised a list's Click and a box's Change whenever code set them; Qt does not. Each handler
// here is an ordinary method, the widgets' user signals call it, and the refill calls it after
// each setting it makes, so a refill writes back exactly what it has just read. A value that a
// list cannot show clears that one list and runs no handler: moving the cursor never changes the
// document, and a bad value never leaves the previous chord's values on show.

#include "mainwindow/sidebar/LinkLabels.h"
#include "platform/controls/TextBox.h"

#include <QObject>

#include <array>
#include <cstdint>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QTimer;
class QWidget;
struct Chord;
struct Bar;
struct Note;

namespace mainwindow {
class MainView;
}

namespace formatter {

// What the formatter needs of the main window beyond MainView.
struct Host {
    // frmMain.mnuViewSidebarOption_Click.
    std::function<void(int Index)> showSidebarOption;
    // ShowHelp(page), then the help window shown modally over the main window.
    std::function<void(int page)> showHelp;
};

class MusicFormatter : public QObject {
    Q_OBJECT
public:
    // Builds the panel's controls inside picMusicFormatter.
    MusicFormatter(QWidget* picMusicFormatter, mainwindow::MainView& view, Host host = {});

    // The main-window commands the links start; the help window's owner fills showHelp.
    Host& host() { return m_host; }

    // The refill: copies the bar, chord and note under the cursor into the controls.
    void SetMusicFormatter();

    // Toolbar buttons 8..14 select entry Index - 8 of the length list.
    void selectChordLength(int item);

    // Tempo prompt (panel 9 of frmMisc): opens it modally with the song's speed.
    void ShowTempoPrompt();
    void Command7_Click();  // "OK"
    void Command8_Click();  // "Cancel"

    // Editors.
    void lstNoteValue_Click();
    void lstNoteTechnique_Click();
    void lstNoteVolume_Click();
    void imgApplyToChord_Click(int Index = 0);
    void lstChordLength_Click();
    void Combo3_Click();
    void Combo4_Click();
    void lstChordTechnique_Click();
    void Text2_Change();
    void Text2_KeyDown(int KeyCode, int Shift);
    void lstBarTime1_Click();
    void Combo1_Click();
    void chkRepeat_Click(int Index = 0);
    void lblPropertiesOptions_MouseDown(int Index, int Button);
    void lblPropertiesOptions_Click(int Index);
    void lblPropertiesOptions_MouseMove(int Index);

    // The selected item of a drop-down list: -1 while its text is not the item's (typed text).
    static int listIndex(const QComboBox* box);

    QWidget* picMusicFormatter = nullptr;
    QComboBox* lstNoteValue = nullptr;
    QComboBox* lstNoteVolume = nullptr;
    QLabel* imgApplyToChord = nullptr;
    QComboBox* lstNoteTechnique = nullptr;
    QComboBox* lstChordLength = nullptr;
    QComboBox* lstChordTechnique = nullptr;
    QComboBox* Combo3 = nullptr;
    controls::TextBox* Text2 = nullptr;
    QComboBox* Combo4 = nullptr;
    QComboBox* lstBarTime1 = nullptr;
    QComboBox* Combo1 = nullptr;
    QCheckBox* chkRepeat = nullptr;
    std::array<QLabel*, 9> MusicFormatterLabels{};
    sidebar::LabelArray lblPropertiesOptions;  // 0..3; 3 is the repeat count

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    QComboBox* list(const char* name, const QStringList& items, int x, int y, int w, const QString& design);
    // Sets the selection as code would and runs the list's handler, as the form's echo did.
    void select(QComboBox* box, int index, void (MusicFormatter::*handler)());
    // For writing: the cursor's bar becomes the document's own (see FileManipulation::barAt).
    Chord& chord() const;
    Bar& bar() const;
    // The cursor note, or nullptr when the cursor row is outside 1..7.
    Note* cursorNote() const;
    // For showing: read without copying anything.
    const Chord& shownChord() const;
    const Bar& shownBar() const;
    const Note* shownNote() const;
    void refreshKey();
    void focusDocument();
    // The view's redraw, or during a refill a note to draw once at its end.
    void redraw();
    void drawHeld();

    mainwindow::MainView& m_view;
    Host m_host;
    bool m_focusGiven = false;  // while a user's choice runs its handler
    int m_refilling = 0;        // SetMusicFormatter's depth: the refresh key can start another
    bool m_redrawHeld = false;
};

}  // namespace formatter
