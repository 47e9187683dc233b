/*
 * A modal wizard whose pages are group boxes stacked in one place, with only one visible at a
 * time. Form_Load shows the open dialog, opens Midifile1 and fills the track list and read-outs.
 * Page 3's OK records the import type. Choosing a row on page 5 fills the note boxes and moves to
 * page 6. Page 6's OK checks the boxes, and for a full import runs a trial import, before page 7.
 * Page 7's OK runs the conversion into Document, rolls back when Save would refuse the result, and
 * shows the summary on page 8. Midifile1 stays open from Form_Load until that last step closes it,
 * and m_rows must stay row for row with TrackList.
 */
#include "import/midiui/frmMidiImport.h"

#include "document/FileManipulation.h"
#include "document/Kz4File.h"
#include "document/SongLimits.h"
#include "import/midi/MidiConversion.h"
#include "platform/controls/ButtonKeys.h"
#include "platform/controls/DropDown.h"
#include "platform/controls/Label.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/fonts/Fonts.h"
#include "platform/vb/Vb.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleOptionButton>
#include <QStyleOptionFocusRect>

#include <utility>

namespace {

// Turns a layout given in twips into a pixel rectangle. Every control's geometry goes through it.
QRect twips(int left, int top, int width, int height) {
    return QRect(vb::twipsToPixels(left), vb::twipsToPixels(top), vb::twipsToPixels(width),
                 vb::twipsToPixels(height));
}

template <typename F> void guardedHandler(F&& f) {
    try {
        f();
    } catch (...) {
        // Handlers never let a failure reach the event loop.
    }
}

// Host callbacks may be empty. An empty one is skipped, and a failing one is swallowed.
void call(const std::function<void()>& f) {
    if (f)
        vb::guarded(f);
}

// The option texts are paragraphs; Qt's radio button draws one line only. The paragraph is a
// caption of its own beside the indicator, with the line pitch of every other caption; a click on
// it falls through to the button.
class WrappingRadioButton : public QRadioButton {
public:
    WrappingRadioButton(const QString& text, QWidget* parent) : QRadioButton(text, parent) {
        // The caption is a child label that carries the wrapped paragraph. Being transparent to
        // the mouse, it lets clicks reach the button, and hitButton accepts the whole rectangle.
        m_caption = new controls::Label(text, this);
        m_caption->setWordWrap(true);
        m_caption->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        m_caption->setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    // The caption follows the button's size; a hidden button gets its resize only when shown.
    void setPlace(const QRect& place) {
        setGeometry(place);
        m_caption->setGeometry(captionRect());
    }

protected:
    void resizeEvent(QResizeEvent* e) override {
        QRadioButton::resizeEvent(e);
        m_caption->setGeometry(captionRect());
    }
    // Only the indicator is drawn, at the top-left. The button's own one-line text is not painted;
    // the caption shows the paragraph instead.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        QStyleOptionButton opt;
        initStyleOption(&opt);
        const QRect indicator = style()->subElementRect(QStyle::SE_RadioButtonIndicator, &opt, this);
        opt.rect = QRect(0, 0, indicator.width(), indicator.height());
        style()->drawPrimitive(QStyle::PE_IndicatorRadioButton, &opt, &p, this);
        // The keyboard's place: a focus frame round the paragraph.
        if (hasFocus()) {
            QStyleOptionFocusRect focus;
            focus.initFrom(this);
            focus.rect = captionRect().adjusted(-2, 0, 1, 0);
            // The frame's height comes from the wrapped text's height at the caption's width, so
            // it hugs the paragraph instead of filling the whole button.
            focus.rect.setHeight(m_caption->heightForWidth(m_caption->width()));
            style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &p, this);
        }
    }
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }

private:
    QRect captionRect() const {
        QStyleOptionButton opt;
        initStyleOption(&opt);
        // The caption starts 4 pixels right of the indicator.
        const int left = style()->subElementRect(QStyle::SE_RadioButtonIndicator, &opt, this).width() + 4;
        return rect().adjusted(left, 0, 0, 0);
    }
    controls::Label* m_caption = nullptr;
};

// What the note boxes do to the chosen track's notes: drums never move by octaves.
struct NoteBoxCaptions {
    const char* minimum;
    const char* maximum;
};
NoteBoxCaptions noteBoxCaptions(const midiimport::NoteRange& range) {
    // Three wordings: rows that are all drums, mixed rows, and rows without drums. An empty range,
    // as the constructor passes, gets the last.
    if (range.drums > 0 && range.drums == range.notes)
        return {"Minimum Note. Drum notes lower than this, or lower than 35, are left out; drums are "
                "never moved.",
                "Maximum Note. Drum notes higher than this, or higher than 80, are left out; drums are "
                "never moved."};
    if (range.drums > 0)
        return {"Minimum Note. Lower notes are moved up by octaves, lower drums left out; a note no "
                "octave brings within the range is left out.",
                "Maximum Note. Higher notes are moved down by octaves, higher drums left out; a note no "
                "octave brings within the range is left out."};
    return {"Minimum Note. Lower notes are moved up by octaves; a note no octave brings within the range "
            "is left out.",
            "Maximum Note. Higher notes are moved down by octaves; a note no octave brings within the "
            "range is left out."};
}

QLabel* label(QWidget* parent, const char* name, const QString& text, QRect geometry, bool wrap = true) {
    auto* l = new controls::Label(text, parent);
    l->setObjectName(name);
    l->setGeometry(geometry);
    l->setWordWrap(wrap);
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return l;
}

QLineEdit* textBox(QWidget* parent, const char* name, const char* text, QRect geometry) {
    auto* t = new QLineEdit(QString::fromLatin1(text), parent);
    t->setObjectName(name);
    t->setGeometry(geometry);
    return t;
}

QPushButton* button(QWidget* parent, const QString& name, const char* text, int left) {
    auto* b = new QPushButton(QString::fromLatin1(text), parent);
    b->setObjectName(name);
    // Every button sits on the same bottom row of its page and differs only in its left edge.
    b->setGeometry(twips(left, 3720, 1215, 375));
    // Enter presses the page's OK, never the Cancel made before it.
    b->setAutoDefault(false);
    return b;
}

}  // namespace

frmMidiImport::frmMidiImport(const midiimport::ImportHost& host, QWidget* owner)
    : Form(owner, Qt::Dialog | Qt::Tool | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                         Qt::WindowCloseButtonHint),
      m_host(host) {
    setObjectName("frmMidiImport");
    setWindowTitle("MIDI Import");
    setModal(true);
    setFont(platform::mapFont("Tahoma", 8.25));
    setFixedSize(vb::twipsToPixels(5505), vb::twipsToPixels(4395));

    // The indices are the page numbers used by showPage and currentPage, parsed from the first
    // column. Every page shares one rectangle, and only page 3 starts visible.
    static const char* const captions[][2] = {{"3", "Import Type"},
                                              {"5", "Select Track"},
                                              {"6", "Constraints"},
                                              {"7", "Default Properties"},
                                              {"8", "Importing Now..."}};
    for (const auto& c : captions) {
        const int index = QByteArray(c[0]).toInt();
        auto* g = new QGroupBox(QString::fromLatin1(c[1]), this);
        g->setObjectName(QString("grpImport(%1)").arg(index));
        g->setGeometry(twips(120, 120, 5295, 4215));
        QFont bold = font();
        bold.setBold(true);
        g->setFont(bold);
        // The bold font is for the frame's title only. Children get normal weight back, and
        // plain() below sets the dialog's font on them.
        g->setStyleSheet("QGroupBox > QWidget { font-weight: normal; }");
        g->setVisible(index == 3);
        grpImport[index] = g;
    }
    const auto plain = [this](QWidget* w) { w->setFont(font()); };

    QGroupBox* p3 = grpImport[3];
    Label10 =
        label(p3, "Label10",
              "Welcome to the Plectrona MIDI Importation Wizard. This will make importing your MIDI file "
              "quick and easy.",
              twips(120, 300, 5055, 450));
    Label11 = label(p3, "Label11", "First of all, please choose the type of importation you wish to perform.",
                    twips(120, 780, 5055, 450));
    auto* option3 = new WrappingRadioButton(
        "Full MIDI Import. This will attempt to transform your MIDI directly into Plectrona tablature. This "
        "method will work better with simpler MIDI files that contain music designed for Guitars.",
        p3);
    Option3 = option3;
    Option3->setObjectName("Option3");
    option3->setPlace(twips(240, 1260, 4935, 1020));
    Option3->setChecked(true);
    auto* option4 = new WrappingRadioButton(
        "MIDI Chord Import. This will simply extract all the chords from your MIDI file and place them one "
        "after another in a Plectrona document. This is useful when your MIDI file is too complex to be "
        "imported using the Full MIDI Import option.",
        p3);
    Option4 = option4;
    Option4->setObjectName("Option4");
    option4->setPlace(twips(240, 2340, 4935, 1260));
    cmdCancel[0] = button(p3, "cmdCancel(0)", "Cancel", 2640);
    Command3 = button(p3, "Command3", "OK", 3960);

    QGroupBox* p5 = grpImport[5];
    Label12 = label(p5, "Label12", "Which track would you like to import?", twips(120, 300, 5055, 255));
    TrackList = new QListWidget(p5);
    TrackList->setObjectName("TrackList");
    TrackList->setGeometry(twips(120, 600, 5055, 2415));
    TrackList->viewport()->installEventFilter(this);
    TrackList->installEventFilter(this);
    Label1 = label(p5, "Label1", "This track will be imported over the current track. ",
                   twips(120, 3120, 5055, 255));
    cmdCancel[2] = button(p5, "cmdCancel(2)", "Cancel", 3960);

    QGroupBox* p6 = grpImport[6];
    Label3 = label(p6, "Label3", "Please set your desired constraints.", twips(120, 300, 5055, 255));
    Text1 = textBox(p6, "Text1", "35", twips(120, 720, 735, 315));
    // Default captions, for a range with no drums, until a row is chosen.
    const NoteBoxCaptions noteBoxes = noteBoxCaptions({});
    Label4 = label(p6, "Label4", noteBoxes.minimum, twips(960, 720, 4215, 615));
    Text2 = textBox(p6, "Text2", "80", twips(120, 1440, 735, 315));
    Label5 = label(p6, "Label5(0)", noteBoxes.maximum, twips(960, 1440, 4215, 615));
    Text3 = textBox(p6, "Text3", "0.5", twips(120, 2160, 735, 315));
    Label6 = label(p6, "Label6",
                   "Minimum Time. Notes lasting less than this many 64th notes are left out.",
                   twips(960, 2160, 4215, 615));
    cmdCancel[3] = button(p6, "cmdCancel(3)", "Cancel", 2640);
    Command5 = button(p6, "Command5", "OK", 3960);

    QGroupBox* p7 = grpImport[7];
    Label16 = label(p7, "Label16", "Please specify your desired Time Signature.", twips(120, 300, 5055, 255));
    const auto combo = [&](const char* name, const QStringList& entries, int top) {
        auto* c = new controls::DropDown(p7);
        c->setObjectName(name);
        // Editable so a value can be typed, but NoInsert keeps typed text out of the entries.
        // lstBarTime1_Change and lstBarTime2_Change later accept only what is already listed.
        c->setEditable(true);
        c->setInsertPolicy(QComboBox::NoInsert);
        c->addItems(entries);
        c->setCurrentIndex(-1);
        c->setEditText("4");
        c->setFont(platform::mapFont("Tahoma", 15.75));
        c->setStyleSheet("QComboBox { background: white; }");
        c->setGeometry(twips(1200, top, 1215, 450));
        return c;
    };
    QStringList beats;
    for (int i = document::kMinBeats; i <= document::kMaxBeats; ++i)
        beats << QString::number(i);
    QStringList units;
    for (const int unit : document::kBeatUnits)
        units << QString::number(unit);
    lstBarTime1 = combo("lstBarTime1", beats, 660);
    lstBarTime2 = combo("lstBarTime2", units, 1200);
    Label2 = label(p7, "Label2", "Please specify your desired Tempo.", twips(120, 2040, 3135, 255));
    Text4 = textBox(p7, "Text4", "30", twips(120, 2400, 735, 315));
    // Three digits, matching the 1..999 that SpeedFromText keeps.
    Text4->setMaxLength(3);
    lblSpeedUnit = label(p7, "lblSpeedUnit", "64ths a second", twips(960, 2430, 2295, 255));
    cmdCancel[4] = button(p7, "cmdCancel(4)", "Cancel", 2640);
    Command8 = button(p7, "Command8", "OK", 3960);

    Label14 = label(grpImport[8], "Label14", "Please wait a moment...", twips(120, 360, 5055, 3240));
    cmdFinish = button(grpImport[8], "cmdFinish", "OK", 3960);
    cmdFinish->setVisible(false);
    // The combo boxes keep their larger font, so plain() passes them by.
    for (auto& [index, g] : grpImport)
        for (QWidget* w : g->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (w != lstBarTime1 && w != lstBarTime2)
                plain(w);

    // What the file says, beside the boxes that set the same things for the import.
    const auto readout = [p7](const char* name, const char* text, int top, bool border) {
        QLabel* l = label(p7, name, text, twips(3450, top, 1635, 285), false);
        l->setAlignment(Qt::AlignCenter);
        l->setFont(platform::mapFont("MS Sans Serif", 9.75));
        l->setStyleSheet(border ? "QLabel { color: #00FF00; background: black; border: 1px solid black; }"
                                : "QLabel { color: #00FF00; background: black; }");
        return l;
    };
    // Empty until the file is read: a read-out shows what the file holds or nothing.
    LabelTimeSignature = readout("LabelTimeSignature", "", 900, true);
    LabelTempo = readout("LabelTempo", "", 2280, true);
    LabelTicks = readout("LabelTicks", "", 2940, false);
    const auto caption = [p7](const char* name, const char* text, int top, double size) {
        QLabel* l = label(p7, name, text, twips(3360, top, 1815, 255), false);
        l->setAlignment(Qt::AlignCenter);
        l->setFont(platform::mapFont("MS Sans Serif", size));
        return l;
    };
    Label7 = caption("Label7", "Time Signature", 660, 9.75);
    Label8 = caption("Label8", "Tempo", 2040, 9.75);
    Label9 = caption("Label9", "Ticks Per Quarter Note", 2700, 8.25);

    dlgMIDI.DefaultExt = "mid";
    dlgMIDI.Filter = "MIDI Files|*.mid;*.midi|All Files|*";
    dlgMIDI.CancelError = false;

    // The track page has no OK: Return in its list goes on.
    const std::pair<int, QPushButton*> oks[] = {{3, Command3}, {6, Command5}, {7, Command8}, {8, cmdFinish}};
    for (const auto& [page, ok] : oks)
        controls::confirmWith(grpImport[page], ok);
    connect(Command3, &QPushButton::clicked, this, [this] { guardedHandler([&] { Command3_Click(); }); });
    connect(Command5, &QPushButton::clicked, this, [this] { guardedHandler([&] { Command5_Click(); }); });
    connect(Command8, &QPushButton::clicked, this, [this] { guardedHandler([&] { Command8_Click(); }); });
    for (auto& [index, b] : cmdCancel) {
        // A copy of the key, because a structured binding cannot be captured by the lambda before
        // C++20.
        const int i = index;
        connect(b, &QPushButton::clicked, this, [this, i] { guardedHandler([&] { cmdCancel_Click(i); }); });
    }
    // Finish closes the wizard with success. Unlike the other buttons, it runs no handler.
    connect(cmdFinish, &QPushButton::clicked, this, [this] { accept(); });
    // A box is checked when the user leaves it, and again before its page is left, never while
    // typing: "-" on the way to "-3" is not yet a value.
    connect(Text1, &QLineEdit::editingFinished, this, [this] { guardedHandler([&] { Text1_Change(); }); });
    connect(Text2, &QLineEdit::editingFinished, this, [this] { guardedHandler([&] { Text2_Change(); }); });
    connect(Text3, &QLineEdit::editingFinished, this, [this] { guardedHandler([&] { Text3_Change(); }); });
    connect(Text4, &QLineEdit::editingFinished, this, [this] { guardedHandler([&] { Text4_Change(); }); });
    connect(lstBarTime1->lineEdit(), &QLineEdit::editingFinished, this,
            [this] { guardedHandler([&] { lstBarTime1_Change(); }); });
    connect(lstBarTime2->lineEdit(), &QLineEdit::editingFinished, this,
            [this] { guardedHandler([&] { lstBarTime2_Change(); }); });
    showPage(3);
}

void frmMidiImport::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The keyboard's place shows from the start, not only after the first Tab; showing a window
    // clears what the toolkit keeps for that.
    setAttribute(Qt::WA_KeyboardFocusChange);
}

int frmMidiImport::currentPage() const {
    for (const auto& [index, g] : grpImport)
        if (!g->isHidden())
            return index;
    // 0 when no page is visible.
    return 0;
}

void frmMidiImport::showPage(int page) {
    for (auto& [index, g] : grpImport)
        g->setVisible(index == page);
    // Each page hands the keyboard to its first control, so Enter goes on from any page; the track
    // page has no OK, and Enter or Space in its list goes on.
    QWidget* first = nullptr;
    switch (page) {
    case 3:
        first = Option3->isChecked() ? Option3 : Option4;
        break;
    case 5:
        first = TrackList;
        break;
    case 6:
        first = Text1;
        break;
    case 7:
        first = lstBarTime1;
        break;
    // Page 8 names no control here. Command8_Click gives its Finish button the focus once the
    // import is done.
    default:
        break;
    }
    if (first)
        first->setFocus();
}

void frmMidiImport::fail(const QString& reason) {
    // Puts back any wait cursor first, so the message box does not show it. An empty reason leaves
    // only the heading line.
    QApplication::restoreOverrideCursor();
    platform::MsgBox("This MIDI file cannot be imported.\n\n" + reason,
                     platform::vbOKOnly | platform::vbExclamation, "Error");
}

bool frmMidiImport::Form_Load() {
    // false means the caller skips showing the wizard, both for a cancelled dialog and for a file
    // that cannot be read.
    if (!dlgMIDI.ShowOpen())
        return false;
    try {
        Midifile1.setMidiFileName(dlgMIDI.FileName);
        Midifile1.setAction(platform::Midifile::ActionOpen);
        if (Midifile1.TrackCount() < 1) {
            fail("It holds no tracks.");
            return false;
        }
        // Zero or negative means the file's timing is not in ticks per quarter note, which the
        // conversion needs.
        if (Midifile1.Division() <= 0) {
            fail("Its timing is not counted in ticks per quarter note.");
            return false;
        }
        QApplication::setOverrideCursor(Qt::WaitCursor);
        midiimport::SongReadouts readouts;
        const QStringList names = midiimport::FillTrackList(Midifile1, readouts);
        // Built by the same function as the names in FillTrackList, so row i of the list is
        // m_rows[i].
        m_rows = midiimport::ListTrackRows(Midifile1);
        QApplication::restoreOverrideCursor();
        TrackList->clear();
        TrackList->addItems(names);
        // The time-signature boxes start from the file's own, when they offer it.
        const QString beats = QString::number(readouts.FirstBeats);
        const QString unit = QString::number(readouts.FirstBeatUnit);
        // Both the beats and the unit must be entries of their boxes, or the boxes keep "4". A
        // file with no time signature reads as 0, so the same check covers that case.
        if (lstBarTime1->findText(beats) >= 0 && lstBarTime2->findText(unit) >= 0) {
            lstBarTime1->setEditText(beats);
            lstBarTime2->setEditText(unit);
        }
        LabelTimeSignature->setText(readouts.TimeSignature);
        LabelTempo->setText(readouts.Tempo);
        LabelTicks->setText(readouts.Ticks);
        // The speed box starts from the first tempo of track 1, changed to 64ths a second.
        Text4->setText(QString::number(midiimport::SpeedOfTempo(readouts.FirstTempo)));
        return true;
    } catch (const std::exception& e) {
        fail(QString::fromStdString(e.what()));
    } catch (...) {
        fail(QString());
    }
    return false;
}

void frmMidiImport::Form_Unload() {
    // Runs whether or not an import happened, after the wizard closes.
    call(m_host.RefreshTrackList);
    call(m_host.RefreshDrawing);
    call(m_host.RefreshScrollBar);
}

void frmMidiImport::Command3_Click() {
    // Fixed here for the rest of the wizard. It decides the target strings, whether a trial import
    // runs, and whether the save prompt appears.
    FullImport = Option3->isChecked();
    showPage(5);
}

void frmMidiImport::TrackList_MouseUp() {
    // The conversion needs a track: the page stays until one is chosen.
    const int row = TrackList->currentRow();
    if (row < 0 || size_t(row) >= m_rows.size())
        return;
    const midiimport::NoteRange range = midiimport::NoteRangeOfRow(Midifile1, m_rows[size_t(row)]);
    // A track without notes, such as a file's first track that holds only its tempo, would leave
    // the current track empty.
    if (FullImport && range.notes == 0 &&
        platform::MsgBox("This track holds no notes. Importing it will leave the current track empty.\n\n"
                         "Import it anyway?",
                         platform::vbYesNo | platform::vbQuestion | platform::vbDefaultButton2,
                         "MIDI Import") != platform::vbYes)
        return;
    // The row's own range, kept when the target strings below cannot be read.
    midiimport::ImportOptions start = midiimport::StartingOptions(Midifile1, m_rows[size_t(row)]);
    // Moved onto the strings the import writes to; a target that cannot be read keeps the row's own.
    vb::guarded([&] {
        // A full import writes to the host's current track, or to track 0 when the host gives
        // none. The chord import writes to track 0 of a new song, which StringsOfNewSong builds
        // without touching the open song.
        const midiimport::TrackStrings target =
            FullImport ? midiimport::StringsOfTrack(m_host.currentTrack ? m_host.currentTrack() : 0)
                       : midiimport::StringsOfNewSong();
        start = midiimport::StartingOptions(Midifile1, m_rows[size_t(row)], target);
    });
    const NoteBoxCaptions noteBoxes = noteBoxCaptions(range);
    Label4->setText(QString::fromLatin1(noteBoxes.minimum));
    Label5->setText(QString::fromLatin1(noteBoxes.maximum));
    // Kept as the values Text1 and Text2 fall back to when their text is not a number above 0.
    m_minNote = start.MinNote;
    m_maxNote = start.MaxNote;
    Text1->setText(m_minNote);
    Text2->setText(m_maxNote);
    showPage(6);
}

void frmMidiImport::Command5_Click() {
    // Bad text is replaced first, so both the trial and the import see accepted values.
    Text1_Change();
    Text2_Change();
    Text3_Change();
    // Constraints that keep none of a track's notes would leave the current track empty.
    if (FullImport) {
        const midiimport::ImportSummary trial = trialImport();
        // A row with no notes was already asked about on the track page. This question covers only
        // notes that all fall to the constraints.
        if (trial.read > 0 && trial.written == 0 &&
            platform::MsgBox(QStringLiteral("None of this track's %1 notes can be imported with these "
                                            "constraints. Importing it will leave the current track "
                                            "empty.\n\nImport it anyway?")
                                 .arg(trial.read),
                             platform::vbYesNo | platform::vbQuestion | platform::vbDefaultButton2,
                             "MIDI Import") != platform::vbYes) {
            // The user stays on the page, with the minimum note selected for editing.
            Text1->setFocus();
            Text1->selectAll();
            return;
        }
    }
    showPage(7);
}

midiimport::TrackRow frmMidiImport::chosenRow() const {
    const int row = TrackList->currentRow();
    // With no valid selection, the row number plus one is used as the track, on all channels; a
    // current row of -1 gives track 0.
    return row >= 0 && size_t(row) < m_rows.size() ? m_rows[size_t(row)] : midiimport::TrackRow{row + 1, -1, {}};
}

midiimport::ImportOptions frmMidiImport::boxOptions() const {
    // The order follows ImportOptions: MinNote, MaxNote, MinTicks, Beats, BeatUnit.
    return {Text1->text(), Text2->text(), Text3->text(), lstBarTime1->currentText(), lstBarTime2->currentText()};
}

midiimport::ImportSummary frmMidiImport::trialImport() {
    // The import runs on a copy; the song itself is set aside untouched and put back.
    TabFile song = Document;
    std::swap(song, Document);
    const midiimport::TrackRow chosen = chosenRow();
    midiimport::MidiConverter converter(Midifile1, boxOptions());
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // A failing trial is swallowed. The summary then counts whatever was reached before the
    // failure.
    vb::guarded([&] {
        converter.ImportTrackOverCurrent(chosen.track, m_host.currentTrack ? m_host.currentTrack() : 0,
                                         chosen.channel);
    });
    QApplication::restoreOverrideCursor();
    // The second swap puts the original song back. The trial's changes stay only in the local
    // copy, which is then dropped.
    std::swap(song, Document);
    return converter.summary();
}

void frmMidiImport::cmdCancel_Click(int) { reject(); }

void frmMidiImport::ResetDocumentView() {
    // Host callbacks in a fixed order, each skipped when the host gave none.
    call(m_host.resetCursor);
    call(m_host.refreshKey);
    call(m_host.RefreshDrawing);
    call(m_host.refreshKey);
    call(m_host.RefreshDrawing);
    call(m_host.resetCursor);
    call(m_host.RefreshDrawing);
    call(m_host.refreshKey);
}

void frmMidiImport::Command8_Click() {
    // The boxes are set to accepted values before they are read.
    lstBarTime1_Change();
    lstBarTime2_Change();
    Text4_Change();
    const midiimport::TrackRow chosen = chosenRow();
    const int trackNumber = chosen.track;
    const midiimport::ImportOptions options = boxOptions();
    // The save prompt comes before anything changes. Cancelling it closes the wizard with the song
    // untouched.
    if (!FullImport && m_host.offerToSave && !m_host.offerToSave()) {
        reject();
        return;
    }
    showPage(8);
    // Paints the "Please wait" page at once, before the conversion holds up the event loop.
    repaint();
    ResetDocumentView();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    midiimport::MidiConverter converter(Midifile1, options);
    // The old song goes only when the new one is there and can be saved: a copy shares its records.
    const TabFile before = Document;
    int t = 0;
    if (FullImport) {
        t = m_host.currentTrack ? m_host.currentTrack() : 0;
        converter.ImportTrackOverCurrent(trackNumber, t, chosen.channel);
    } else {
        // Made in the document alone; the window starts a new song only for one that is kept.
        try {
            // Only Document is reset here. The host's NewTab, which also forgets the file name and
            // moves the cursor, runs later and only for a result that is kept.
            converter.ImportChordsToNewDocument(trackNumber, [] { FileManipulation::ResetDocument(); },
                                                chosen.channel);
        } catch (...) {
            Document = before;
            call(m_host.resetCursor);
            fail(QString());
            reject();
            return;
        }
    }
    // t stays 0 for the chord import, which writes to track 0.
    vb::guarded([&] { midiimport::ClearMissingStrings(t); });
    vb::guarded([&] { Document.Speed = midiimport::SpeedFromText(Text4->text()); });
    // Read before the file is closed on the next line.
    const QString endsEarly = Midifile1.EndsEarlyText();
    vb::guarded([&] { Midifile1.setAction(platform::Midifile::ActionClose); });
    // Nothing comes in that Save would refuse: the song stays as it was, and the user hears why.
    if (const std::optional<QString> why = document::whySaveRefuses(Document)) {
        Document = before;
        call(m_host.resetCursor);
        fail(*why);
        reject();
        return;
    }
    if (!FullImport && m_host.NewTab) {
        // NewTab resets Document, so the imported song is set aside first and moved back in after
        // it.
        TabFile imported = Document;
        m_host.NewTab();
        Document = std::move(imported);
    }
    QApplication::restoreOverrideCursor();
    ResetDocumentView();
    grpImport[8]->setTitle("Import Finished");
    const QString summary = midiimport::SummaryText(converter.summary());
    // The file's ends-early note, when there is one, goes on its own line above the summary.
    Label14->setText(endsEarly.isEmpty() ? summary : endsEarly + u'\n' + summary);
    cmdFinish->setVisible(true);
    cmdFinish->setFocus();
}

void frmMidiImport::Text1_Change() {
    if (!vb::IsNumericAndAbove(Text1->text(), 0))
        Text1->setText(m_minNote);
}

void frmMidiImport::Text2_Change() {
    if (!vb::IsNumericAndAbove(Text2->text(), 0))
        Text2->setText(m_maxNote);
}

void frmMidiImport::Text3_Change() {
    const QString t = Text3->text();
    // Anything not a number from 0 to 50 becomes "0".
    if (!vb::IsNumeric(t) || vb::toDouble(t) < 0 || vb::toDouble(t) > 50)
        Text3->setText("0");
}

void frmMidiImport::Text4_Change() {
    // Anything not a number above 0 becomes the design value "30".
    if (!vb::IsNumericAndAbove(Text4->text(), 0))
        Text4->setText("30");
}

// A time signature is one of the box's entries; anything else goes back to the design "4".
void frmMidiImport::lstBarTime1_Change() {
    if (lstBarTime1->findText(lstBarTime1->currentText().trimmed()) < 0)
        lstBarTime1->setEditText("4");
}

void frmMidiImport::lstBarTime2_Change() {
    if (lstBarTime2->findText(lstBarTime2->currentText().trimmed()) < 0)
        lstBarTime2->setEditText("4");
}

bool frmMidiImport::eventFilter(QObject* watched, QEvent* event) {
    // A mouse release is not consumed, so the list still handles it. TrackList_MouseUp does
    // nothing when no row is current.
    if (watched == TrackList->viewport() && event->type() == QEvent::MouseButtonRelease)
        guardedHandler([&] { TrackList_MouseUp(); });
    if (watched == TrackList && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
            // Return, Enter and Space are consumed, so the list never acts on them itself.
            guardedHandler([&] { TrackList_MouseUp(); });
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
