/*
 * Builds and runs the sidebar's Track Properties panel, whose controls all edit the track the view
 * marks as current (CurrentTrack). Each handler writes to that Track through current(), then
 * updates the view state, the cursor and the scroll bar through MainView. ShowTrackProperties
 * copies the track back into the controls with m_filling set, so the empty-name check is skipped
 * while the box is refilled. Free helpers turn tuning pitches into note names, map string counts
 * to and from StringsCode, and step MIDI channels. The add and remove links grow and shrink the
 * track array and then put the cursor back inside the track that is now current.
 */
#include "mainwindow/panels/TrackProperties.h"

#include "document/FileManipulation.h"
#include "mainwindow/MainView.h"
#include "mainwindow/panels/Choice.h"
#include "mainwindow/panels/Links.h"
#include "platform/controls/ChoiceList.h"
#include "platform/controls/DropDown.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/vb/Vb.h"
#include "playback/ChordSounder.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QWidget>

namespace panels {

namespace FM = FileManipulation;

namespace {

}  // namespace

// Row i of the instrument drop-down is entry i, and a track's Instrument holds that row number.
// The static array is built once and shared by every call.
const std::array<const char*, 128>& instrumentNames() {
    static const std::array<const char*, 128> names{"Piano (Warm)",
                                                    "Piano (Mid)",
                                                    "Piano (Treble)",
                                                    "Piano (HT)",
                                                    "E. Piano (Soft)",
                                                    "E. Piano (Mid)",
                                                    "Harpsichord",
                                                    "Clavinet",
                                                    "Celesta",
                                                    "Glockenspiel",
                                                    "Music Box",
                                                    "Vibraphone",
                                                    "Marimba",
                                                    "Xylophone",
                                                    "Tubular bell",
                                                    "Dulcimer",
                                                    "Organ (Soft)",
                                                    "Organ (Wooden)",
                                                    "Organ (Mid)",
                                                    "Church Organ",
                                                    "Reed Organ",
                                                    "Accordion",
                                                    "Harmonica",
                                                    "Tango Accordion",
                                                    "A. Guitar (Nylon)",
                                                    "A. Guitar (Steel)",
                                                    "E. Guitar (Jazz)",
                                                    "E. Guitar (Clean)",
                                                    "E. Guitar (Muted)",
                                                    "E. Guitar (OD)",
                                                    "E. Guitar (Dist.)",
                                                    "Guitar Harmonics",
                                                    "Acoustic Bass",
                                                    "Fingered Bass",
                                                    "Picked Bass",
                                                    "Fretless Bass",
                                                    "Slap Bass 1",
                                                    "Slap Bass 2",
                                                    "Synth Bass 1",
                                                    "Synth Bass 2",
                                                    "Violin",
                                                    "Viola",
                                                    "Cello",
                                                    "Contrabass",
                                                    "Tremolo Strings",
                                                    "Pizzicato",
                                                    "Harp",
                                                    "Timpani",
                                                    "Strings",
                                                    "Slow Strings",
                                                    "Syn Strings 1",
                                                    "Syn Strings 2",
                                                    "Choir Aahs",
                                                    "Voice Oohs",
                                                    "SynVox",
                                                    "Orchestra Hit",
                                                    "Trumpet",
                                                    "Trombone",
                                                    "Tuba",
                                                    "Muted Trumpet",
                                                    "French Horn",
                                                    "Brass 1",
                                                    "Synth Brass 1",
                                                    "Synth Brass 2",
                                                    "Soprano Sax",
                                                    "Alto Sax",
                                                    "Tenor Sax",
                                                    "Baritone Sax",
                                                    "Oboe",
                                                    "English Horn",
                                                    "Basson",
                                                    "Clarinet",
                                                    "Piccolo",
                                                    "Flute",
                                                    "Recorder",
                                                    "Pan Flute",
                                                    "Bottle Blow",
                                                    "Shakuhachi",
                                                    "Whistle",
                                                    "Ocarina",
                                                    "Square Wave",
                                                    "Saw Wave",
                                                    "Syn. Calliope",
                                                    "Chiffer Lead",
                                                    "Charang",
                                                    "Solo Vox",
                                                    "5th Saw Wave",
                                                    "Bass&Lead",
                                                    "Fantasia",
                                                    "Warm Pad",
                                                    "PolySynth",
                                                    "Space Voice",
                                                    "Bowed Glass",
                                                    "Metal Pad",
                                                    "Halo Pad",
                                                    "Sweep Pad",
                                                    "Ice Rain",
                                                    "Sound Track",
                                                    "Crystal",
                                                    "Atmosphere",
                                                    "Brightness",
                                                    "Goblin",
                                                    "Echo Drops",
                                                    "Star Theme",
                                                    "Sitar",
                                                    "Banjo",
                                                    "Shamisen",
                                                    "Koto",
                                                    "Kalimba",
                                                    "Bag Pipe",
                                                    "Fiddle",
                                                    "Shanai",
                                                    "Tinkle Bell",
                                                    "Agogo",
                                                    "Steel Drums",
                                                    "Woodblock",
                                                    "Taiko",
                                                    "Melo Tom 1",
                                                    "Synth Drum",
                                                    "Reverse Cymbal",
                                                    "Guitar FretNoise",
                                                    "Breath Noise",
                                                    "Seashore",
                                                    "Bird",
                                                    "Telephone 1",
                                                    "Helicopter",
                                                    "Applause",
                                                    "Gun Shot"};
    return names;
}

int standardPitch(int string) {
    // Entry 0 is unused so a string number can index the table directly: string 1 is the highest
    // at 64 and string 7 the lowest at 35. A number outside 1..7 gives 0.
    static const int pitch[8] = {0, 64, 59, 55, 50, 45, 40, 35};
    return string >= 1 && string <= 7 ? pitch[string] : 0;
}

QString stringNoteName(const Track& track, int string) {
    if (string < 1 || string > 7)
        return {};
    static const char* const kClass[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    // Tuning is stored from the lowest string up, so string 7 reads element 0 and string 1 reads
    // element 6.
    const int p = track.Tuning[static_cast<size_t>(7 - string)];
    const int s = standardPitch(string);
    // A pitch more than an octave from the string's standard pitch gives an empty name.
    if (p < s - 12 || p > s + 12)
        return {};
    // Example: string 6 tuned to 41 against a standard of 40 gives 41 % 12 = 5, "F", and then "+F"
    // because it is above standard.
    const QString name = QString::fromLatin1(kClass[((p % 12) + 12) % 12]);
    if (p < s)
        return "-" + name;
    if (p > s)
        return "+" + name;
    return name;
}

// A code that StringCountOfCode does not recognise gives 0, and callers read 0 as "leave the
// string count as it is".
int stringCountOf(int32_t code) { return FileManipulation::StringCountOfCode(code).value_or(0); }

int32_t stringsCodeOf(int count) {
    // Only 4, 5 and 7 have their own codes. Any other count, 6 included, gives 0, which is also
    // the code AddTrack gives a new track.
    switch (count) {
    case 4:
        return 1;
    case 5:
        return 2;
    case 7:
        return 3;
    default:
        return 0;
    }
}

QString tuningLabel(const Track& track) {
    const int count = stringCountOf(track.StringsCode);
    QStringList parts;
    // Strings are listed from 7 down to 1, and strings the track does not have are put in
    // parentheses. With the standard tuning and 6 strings this gives "(B) E A D G B E"; with 4
    // strings it gives "(B) (E) (A) D G B E". A count of 0 is shown like 6.
    for (int s = 7; s >= 1; --s) {
        const bool missing =
            (s == 7 && count != 7) || (s == 6 && (count == 4 || count == 5)) || (s == 5 && count == 4);
        const QString name = stringNoteName(track, s);
        parts << (missing ? "(" + name + ")" : name);
    }
    return parts.join(QLatin1Char(' '));
}

int16_t nextChannel(int16_t v) {
    // Channel 15 wraps to 0, and the step from 8 skips 9 and goes straight to 10. Stepping from 0
    // therefore never lands on 9.
    if (v == 15)
        return 0;
    const int16_t n = vb::add16(v, 1);
    return n == 9 ? int16_t(10) : n;
}

// Track indices above 8 move up one, so index 8 gets channel 8, 9 gets 10 and 14 gets 15. This
// skips channel 9 the same way nextChannel does.
int16_t channelForNewTrack(int i) { return static_cast<int16_t>(i > 8 ? i + 1 : i); }

// ---------------------------------------------------------------------------------------------

TrackProperties::TrackProperties(QWidget* panel, mainwindow::MainView& view, PanelHost& host)
    : QObject(panel), picTrackProperties(panel), m_view(view), m_host(host) {
    makeLabel(panel, "Track Name", 8, 8, true);
    Tr = new controls::TextBox(QStringLiteral("Track 0"), panel);
    Tr->setObjectName("Tr");
    Tr->setFont(tahoma(8.25));
    Tr->setTypingLimit(50);
    Tr->setGeometry(8, 24, 121, 19);
    // QLineEdit emits textEdited only for the user's edits, not for setText, which is why
    // ShowTrackProperties calls Tr_Change itself.
    connect(Tr, &QLineEdit::textEdited, this, [this] { atEdge([this] { Tr_Change(); }); });
    // The empty-name check runs only when editing ends, so the box can be empty for a moment while
    // the user retypes a name.
    connect(Tr, &QLineEdit::editingFinished, this, [this] { atEdge([this] { Tr_EditingEnded(); }); });

    makeLabel(panel, "Instrument Used", 8, 56, true);
    lstInstrument = new controls::DropDown(panel);
    lstInstrument->setObjectName("lstInstrument");
    lstInstrument->setFont(tahoma(8.25));
    for (const char* name : instrumentNames())
        lstInstrument->addItem(QString::fromLatin1(name));
    // The box starts at row 0 until ShowTrackProperties copies in the current track's instrument.
    lstInstrument->setCurrentIndex(0);
    lstInstrument->setGeometry(8, 72, 121, 21);
    onChoice(lstInstrument, m_view, [this] { lstInstrument_Click(); });

    makeLabel(panel, "Tuning", 8, 104, true);
    auto* tuning = new sidebar::Link(QStringLiteral("B E A D G B E"), panel);
    tuning->setObjectName("LBLtUNING");
    tuning->setFont(tahoma(8.25));
    tuning->setWordWrap(true);
    tuning->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    tuning->setGeometry(16, 120, 121, 33);
    // Clicking the tuning opens page 7 of the toolbox through the host; nothing in this panel
    // changes the tuning itself.
    tuning->onClick = [this] { atEdge([this] { LBLtUNING_Click(); }); };
    LBLtUNING = tuning;

    makeLabel(panel, "Miscellaneous", 8, 160, true);
    // A value keeps a blank's distance from its caption where the face runs wider than the design's.
    const auto valueX = [](QLabel* caption, int x) { return std::max(x, caption->geometry().right() + 4); };
    QLabel* stringsCaption = makeLabel(panel, "Number of Strings:", 16, 176);
    auto* strings = new sidebar::Link(QStringLiteral("6"), panel);
    strings->setObjectName("lblTrackStrings");
    strings->setFont(tahoma(8.25));
    strings->move(valueX(stringsCaption, 112), 176);
    strings->resize(20, 14);
    // This link takes the mouse button rather than a plain click, because
    // lblTrackStrings_MouseDown steps up for button 1 and down for any other button.
    strings->onMouseDown = [this](int button) {
        atEdge([this, button] { lblTrackStrings_MouseDown(button); });
    };
    lblTrackStrings = strings;

    QLabel* channelCaption = makeLabel(panel, "Output Channel:", 16, 192);
    auto* channel = new sidebar::Link(QStringLiteral("0"), panel);
    channel->setObjectName("lblMIDIChannel");
    channel->setFont(tahoma(8.25));
    channel->move(valueX(channelCaption, 96), 192);
    channel->resize(20, 14);
    onChoice(channel, m_view, [this] { lblMIDIChannel_Click(); });
    lblMIDIChannel = channel;

    QLabel* boostCaption = makeLabel(panel, "Volume Boost:", 16, 208);
    auto* boost = new sidebar::Link(QStringLiteral("0"), panel);
    boost->setObjectName("lblVolumeBoost");
    boost->setFont(tahoma(8.25));
    boost->move(valueX(boostCaption, 88), 208);
    boost->resize(20, 14);
    onChoice(boost, m_view, [this] { lblVolumeBoost_Click(); });
    lblVolumeBoost = boost;

    makeLabel(panel, "Current Track", 8, 232, true);
    auto* tracks = new controls::ChoiceList(panel);
    lstTracks = tracks;
    lstTracks->setObjectName("lstTracks");
    lstTracks->setFont(tahoma(8.25));
    lstTracks->setGeometry(8, 248, 129, 108);
    // This placeholder matches the name box's first text until RefreshTrackList rebuilds the list
    // from the document.
    lstTracks->addItem(QStringLiteral("Track 0"));
    onChoice(tracks, m_view, [this] { lstTracks_Click(); });

    makeLabel(panel, "Track Tasks", 8, 360, true);
    // Both slots exist before the loop fills them, and HighlightLabel indexes this array by the
    // link's number.
    lblTrackOptions.assign(2, nullptr);
    const char* const captions[2] = {"Add a new track", "Remove this track"};
    for (int i = 0; i < 2; ++i) {
        // The links sit at 376 and 392, and each icon sits one pixel higher at x 8.
        const int top = 376 + 16 * i;
        sidebar::Link* l =
            makeLink(panel, QString("lblTrackOptions(%1)").arg(i), captions[i], 29, top, 8, top - 1);
        l->onClick = [this, i] { atEdge([this, i] { lblTrackOptions_Click(i); }); };
        l->onMouseMove = [this, i] { atEdge([this, i] { lblTrackOptions_MouseMove(i); }); };
        lblTrackOptions[static_cast<size_t>(i)] = l;
    }
}

// The track is looked up again on every call, so once a handler changes CurrentTrack, later calls
// reach the new track.
Track& TrackProperties::current() const { return FM::trackAt(m_view.view().CurrentTrack); }

void TrackProperties::ShowTrackProperties() {
    // The guard sets m_filling for the whole body and clears it on every exit, including an
    // exception thrown by a nested handler.
    struct Filling {
        explicit Filling(bool& f) : flag(f) { flag = true; }
        ~Filling() { flag = false; }
        bool& flag;
    } filling(m_filling);

    const Track& t = current();
    // The comparison has to come before setText, because after it the box and the track always
    // match.
    const bool renamed = Tr->text() != t.Name;
    Tr->setText(t.Name);  // even the same name: the box's history is the last track's
    if (renamed)
        Tr_Change();
    // A program outside the list (from a file) shows no entry and is left as it is.
    if (t.Instrument >= 0 && t.Instrument < lstInstrument->count()) {
        lstInstrument->setCurrentIndex(t.Instrument);
        // lstInstrument_Click writes the same index back and also runs UseSongPrograms for the
        // whole document.
        lstInstrument_Click();
    } else {
        lstInstrument->setCurrentIndex(-1);
    }
    // A count of 0 keeps whatever number the label showed last.
    if (const int count = stringCountOf(t.StringsCode); count != 0)
        lblTrackStrings->setText(QString::number(count));
    SetTuningLabel();
    lblMIDIChannel->setText(QString::number(t.MIDIChannel));
    lblVolumeBoost->setText(QString::number(t.VolumeBoost));
}

void TrackProperties::RefreshTrackList() {
    // The list is rebuilt row by row from track 0 to the last one, so row numbers equal track
    // indices. No row is selected afterwards, and lstTracks_Click returns early for a row below 0.
    lstTracks->clear();
    const int last = FM::LastTrackIndex();
    for (int i = 0; i <= last; ++i)
        lstTracks->addItem(controls::shownText(Document.Tracks[static_cast<size_t>(i)].Name));
    lstTracks->setCurrentRow(-1);
}

void TrackProperties::SetTuningLabel() { LBLtUNING->setText(tuningLabel(current())); }

QString TrackProperties::GetStringNoteName(int16_t string) const { return stringNoteName(current(), string); }

void TrackProperties::Tr_Change() {
    // An empty box is looked at when editing ends.
    if (Tr->text().isEmpty())
        return;
    current().Name = Tr->text();
    RefreshTrackList();
}

void TrackProperties::Tr_EditingEnded() {
    // This runs only when the user leaves the box empty; while ShowTrackProperties is refilling
    // the box, the check is skipped.
    if (m_filling || !Tr->text().isEmpty())
        return;
    platform::MsgBox(kEmptyTrackName, platform::vbOKOnly + platform::vbCritical, "Error");
    // The track kept its name; the box shows it again.
    Tr->setText(current().Name);
}

void TrackProperties::lstInstrument_Click() {
    // An index of -1, shown for a program outside the list, leaves Instrument as it is, but
    // UseSongPrograms is still called.
    const int index = lstInstrument->currentIndex();
    if (index >= 0)
        current().Instrument = static_cast<int16_t>(index);
    UseSongPrograms(Document);
}

void TrackProperties::placeCursorTop() {
    const mainwindow::ViewState& v = m_view.view();
    // The top of string 1 in the first visible row is 165, the same value AddTrack uses, and each
    // string below it adds 10. Example: bar 3 with scroll 1, YSpace 100 and string 2 gives 2 * 100
    // + 165 + 10 = 375.
    m_view.setCursorTop((v.CurrentBar - m_view.scrollValue()) * v.YSpace + 165 + (v.CurrentString - 1) * 10);
}

void TrackProperties::lblTrackStrings_MouseDown(int Button) {
    const int c = vb::CInt(lblTrackStrings->text());
    auto confirmed = [] {
        return platform::MsgBox(kStringsWarning, platform::vbYesNo + platform::vbExclamation, "Warning") ==
               platform::vbYes;
    };
    int n = 0;
    // Button 1 steps 4 to 5 to 6 to 7 and wraps 7 back to 4 only after the warning is confirmed.
    // Any other button wraps 4 to 7 without asking, but every step down asks first, because any
    // move to fewer strings clears the notes on the strings that are dropped.
    if (Button == 1) {
        if (c == 7) {
            if (!confirmed())
                return;
            n = 4;
        } else {
            n = c + 1;
        }
    } else if (c == 4) {
        n = 7;
    } else {
        if (!confirmed())
            return;
        n = c - 1;
    }
    mainwindow::ViewState& v = m_view.view();
    lblTrackStrings->setText(QString::number(n));
    current().StringsCode = stringsCodeOf(n);
    // A cursor on a string that no longer exists moves to the new lowest string.
    if (n < v.CurrentString)
        v.CurrentString = static_cast<int16_t>(n);
    // Strings n + 1 to 7 of the current track are cleared; when n is 7 the loop does nothing.
    for (int s = n + 1; s <= 7; ++s)
        FM::ClearStringInTrack(v.CurrentTrack, s);
    // The cursor's top and the tuning label are worked out again after CurrentString may have
    // changed.
    placeCursorTop();
    SetTuningLabel();
    m_view.picDocument_KeyDown(84, 0);
    m_view.focusDocument();
}

void TrackProperties::lblMIDIChannel_Click() {
    // The next channel is worked out from the label's text rather than from the track, so the
    // label and MIDIChannel have to agree. ShowTrackProperties keeps them in step.
    const int16_t n = nextChannel(vb::CInt(lblMIDIChannel->text()));
    lblMIDIChannel->setText(QString::number(n));
    current().MIDIChannel = n;
}

void TrackProperties::lblVolumeBoost_Click() {
    const int16_t v = vb::CInt(lblVolumeBoost->text());
    // The boost goes round from 0 to 18 and back to 0. Example: 5 becomes 6, and 18 becomes 0.
    const int16_t n = v == 18 ? int16_t(0) : vb::add16(v, 1);
    lblVolumeBoost->setText(QString::number(n));
    current().VolumeBoost = n;
}

void TrackProperties::LBLtUNING_Click() {
    // An empty host slot leaves the tuning link doing nothing.
    if (m_host.showToolboxPage)
        m_host.showToolboxPage(7);
}

void TrackProperties::lstTracks_Click() {
    const int row = lstTracks->currentRow();
    // A click that selects no row, such as the state RefreshTrackList leaves behind, changes
    // nothing.
    if (row < 0)
        return;
    mainwindow::ViewState& v = m_view.view();
    // Here the scroll bar is reset to 0 and the bar and strum go to 0 before the track changes, so
    // the old track's scroll range is never applied to the new track. IgnoreScroll is held true
    // around each change to the scroll bar in this handler.
    v.IgnoreScroll = true;
    v.LastScrollValue = 0;
    m_view.setScrollValue(0);
    m_view.setScrollMax(0);
    v.CurrentBar = 0;
    v.CurrentStrum = 0;
    v.IgnoreScroll = false;

    v.CurrentTrack = static_cast<int16_t>(row);
    // A count of 0 leaves CurrentString as it is; a larger count lowers it to fit the new track's
    // strings.
    const int n = stringCountOf(current().StringsCode);
    if (n != 0 && v.CurrentString > n)
        v.CurrentString = static_cast<int16_t>(n);

    v.IgnoreScroll = true;
    // The scroll range is rebuilt for the new track before the value is set back to CurrentBar,
    // which is 0 at this point.
    m_view.RefreshScrollBar();
    m_view.setScrollValue(v.CurrentBar);
    v.IgnoreScroll = false;

    // CurrentStrum is 0 here, so this puts the cursor at 97, the left edge that AddTrack also
    // uses.
    m_view.setCursorLeft(FM::readBar(v.CurrentTrack, v.CurrentBar).ChordSpacing * v.CurrentStrum + 97);
    placeCursorTop();

    v.IgnoreScroll = true;
    m_view.RefreshScrollBar();
    v.IgnoreScroll = false;

    // The drawing is redone first, then the controls are refilled for the newly chosen track.
    m_view.RefreshDrawing();
    ShowTrackProperties();
    m_view.picDocument_KeyDown(84, 0);
    m_view.focusDocument();
}

void TrackProperties::lblTrackOptions_Click(int Index) {
    // Index 0 adds a track, and index 1 removes the current one after a Yes. ShowTrackProperties
    // runs for every index, even when the removal is cancelled or refused.
    if (Index == 0) {
        AddTrack();
    } else if (Index == 1) {
        if (platform::MsgBox(kConfirmRemove, platform::vbYesNo + platform::vbQuestion,
                             "Confirmation Required") == platform::vbYes)
            RemoveTrack();
    }
    ShowTrackProperties();
}

void TrackProperties::lblTrackOptions_MouseMove(int Index) {
    sidebar::HighlightLabel(lblTrackOptions, Index);
}

void TrackProperties::AddTrack() {
    // Indices 0 to 14 allow at most 15 tracks, and the highest channel channelForNewTrack hands
    // out is 15.
    if (FM::LastTrackIndex() >= 14) {
        platform::MsgBox(kTrackLimit, platform::vbOKOnly + platform::vbCritical, "Error");
        return;
    }
    mainwindow::ViewState& v = m_view.view();
    FM::ResizeTracks(FM::LastTrackIndex() + 1);
    // The new index is read back after the resize, and the new track becomes the current one.
    const int i = FM::LastTrackIndex();
    v.CurrentTrack = static_cast<int16_t>(i);
    // The new track starts with bar 0 and chord 0, and chord 0 is cleared further down.
    FM::ResizeBars(i, 0);
    FM::ResizeChords(i, 0, 0);
    v.CurrentBar = 0;
    v.CurrentStrum = 0;
    v.CurrentString = 1;
    m_view.setCursorLeft(97);
    m_view.setCursorTop(165);

    Track& t = FM::trackAt(i);
    t.Name = QStringLiteral("Track %1").arg(i);
    // Entry 24 of instrumentNames is "A. Guitar (Nylon)".
    t.Instrument = 24;
    t.StringsCode = 0;
    // These pitches equal standardPitch for strings 7 to 1, so the tuning label shows plain note
    // names with no + or -.
    FM::SetTrackTuning(i, 35, 40, 45, 50, 55, 59, 64);
    t.VolumeBoost = 0;
    t.MIDIChannel = channelForNewTrack(i);
    // Bar 0 of the new track gets a time signature of 4 and 4.
    FM::SetTimeSignature(i, 0, 4, 4);
    FM::ClearChord(i, 0, 0);

    // Scroll value, LastScrollValue and scroll range are reset together so they match the new,
    // one-bar track.
    v.IgnoreScroll = true;
    m_view.setScrollValue(0);
    v.LastScrollValue = 0;
    m_view.RefreshScrollBar();
    v.IgnoreScroll = false;

    // The rebuilt list includes the new track, but no row is selected and the controls keep what
    // they showed until the caller runs ShowTrackProperties.
    RefreshTrackList();
    m_view.picDocument_KeyDown(84, 0);
    m_view.focusDocument();
}

void TrackProperties::clampCursorToTrack() {
    mainwindow::ViewState& v = m_view.view();
    const int lastBar = FM::LastBarIndex(v.CurrentTrack);
    if (v.CurrentBar > lastBar)
        v.CurrentBar = static_cast<int16_t>(lastBar);
    if (v.CurrentBar < 0)
        v.CurrentBar = 0;
    // The strum is kept within the last chord of the bar that has just been clamped, so bar and
    // strum always end up together.
    const int lastChord = vb::emptyAsZero(FM::LastChordIndex(v.CurrentTrack, v.CurrentBar));
    if (v.CurrentStrum > lastChord)
        v.CurrentStrum = static_cast<int16_t>(lastChord);
    if (v.CurrentStrum < 0)
        v.CurrentStrum = 0;
    const int strings = stringCountOf(current().StringsCode);
    // A count of 0 leaves CurrentString as it is.
    if (strings != 0 && v.CurrentString > strings)
        v.CurrentString = static_cast<int16_t>(strings);

    v.IgnoreScroll = true;
    m_view.RefreshScrollBar();
    const int first = m_view.scrollValue();
    // The view scrolls only when the bar is outside the visible rows. Example: with the first row
    // at 10 and 4 rows visible, bars 10 to 13 stay in place, while bar 14 makes the view scroll to
    // 14.
    if (v.CurrentBar < first || v.CurrentBar >= first + m_view.VisibleBarRows())
        m_view.setScrollValue(v.CurrentBar);
    // LastScrollValue takes the value the scroll bar really holds, which RefreshScrollBar may
    // already have changed.
    v.LastScrollValue = static_cast<int16_t>(m_view.scrollValue());
    v.IgnoreScroll = false;
    placeCursorTop();
}

void TrackProperties::RemoveTrack() {
    // The only track left cannot be removed.
    if (FM::LastTrackIndex() == 0) {
        platform::MsgBox(kOneTrack, platform::vbOKOnly + platform::vbExclamation,
                         "Track Removal Not Possible");
        return;
    }
    mainwindow::ViewState& v = m_view.view();
    // Every track after the current one moves down one slot, writing over the current track, and
    // then the last slot is dropped. Example: with tracks 0 to 3, removing 1 copies 2 into 1 and 3
    // into 2. When the last track is removed, nothing is copied.
    for (int i = v.CurrentTrack; i != FM::LastTrackIndex(); ++i)
        Document.Tracks[static_cast<size_t>(i)] = Document.Tracks[static_cast<size_t>(i + 1)];
    FM::ResizeTracks(FM::LastTrackIndex() - 1);
    RefreshTrackList();
    // Only the removal of the last track moves CurrentTrack, one step back onto the new last
    // track.
    if (v.CurrentTrack > FM::LastTrackIndex())
        v.CurrentTrack = static_cast<int16_t>(v.CurrentTrack - 1);
    // The track now current may be shorter or have fewer strings than the cursor needs.
    clampCursorToTrack();
    m_view.picDocument_KeyDown(84, 0);
    m_view.focusDocument();
}

}  // namespace panels
