#pragma once
// The Track Properties panel: name, instrument, tuning, string count, channel and volume boost of
// the current track, the list of tracks, and adding and removing tracks.
//
// The three value labels step from the number they show and store it into the track; filling the
// panel keeps them equal to the track. The name box stores each non-empty name as it is typed and
// checks for an empty name only when editing ends, never while the panel is being filled.

#include "mainwindow/panels/PanelHost.h"
#include "mainwindow/sidebar/LinkLabels.h"
#include "platform/controls/TextBox.h"

#include <QObject>
#include <QString>

#include <array>
#include <cstdint>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QWidget;
struct Track;

namespace mainwindow {
class MainView;
}

namespace panels {

// The 128 instrument names, by General MIDI program number.
const std::array<const char*, 128>& instrumentNames();
// The standard open pitch of string 1..7 (64 .. 35).
int standardPitch(int string);
// The name of a string's open pitch on a track: pitch class in sharps, "-" below and "+" above the
// standard pitch; "" more than 12 semitones away or for a string outside 1..7.
QString stringNoteName(const Track& track, int string);
// Strings 7 to 1 joined by blanks; strings the track lacks in brackets.
QString tuningLabel(const Track& track);
// The channel after v: 0..8, 10..15, 0 (9 is never chosen).
int16_t nextChannel(int16_t v);
// The channel of a track added at index i: 0..8, then 10..15.
int16_t channelForNewTrack(int i);
// Strings code of a count 4..7, and back.
int32_t stringsCodeOf(int count);
int stringCountOf(int32_t code);  // 0 for an unknown code

inline const char* const kEmptyTrackName = "A track name must contain at least one character.";
inline const char* const kTrackLimit =
    "The maximum number of tracks per file is 15. No more tracks can be added.";
inline const char* const kOneTrack =
    "Each file must have at least one track, therefore this track cannot be removed.";
inline const char* const kConfirmRemove = "Are you sure you want to delete the current track?";
inline const char* const kStringsWarning =
    "Changing the number of strings on a track may result in some notes "
    "(on the lower strings) being lost. Continue?";

class TrackProperties : public QObject {
    Q_OBJECT
public:
    TrackProperties(QWidget* picTrackProperties, mainwindow::MainView& view, PanelHost& host);

    void ShowTrackProperties();
    void RefreshTrackList();
    void SetTuningLabel();
    QString GetStringNoteName(int16_t string) const;
    void AddTrack();
    void RemoveTrack();

    // Handlers.
    void Tr_Change();
    void Tr_EditingEnded();
    void lstInstrument_Click();
    void lblTrackStrings_MouseDown(int Button);
    void lblMIDIChannel_Click();
    void lblVolumeBoost_Click();
    void LBLtUNING_Click();
    void lstTracks_Click();
    void lblTrackOptions_Click(int Index);
    void lblTrackOptions_MouseMove(int Index);

    QWidget* picTrackProperties = nullptr;
    controls::TextBox* Tr = nullptr;
    QComboBox* lstInstrument = nullptr;
    QLabel* LBLtUNING = nullptr;
    QLabel* lblTrackStrings = nullptr;
    QLabel* lblMIDIChannel = nullptr;
    QLabel* lblVolumeBoost = nullptr;
    QListWidget* lstTracks = nullptr;
    sidebar::LabelArray lblTrackOptions;  // 0..1

private:
    Track& current() const;
    void placeCursorTop();
    void clampCursorToTrack();

    mainwindow::MainView& m_view;
    PanelHost& m_host;
    bool m_filling = false;
};

}  // namespace panels
