/*
 * Builds the metronome page on a toolbox panel and runs its clicks. The drop-downs, text boxes and
 * preset list fill the shared model fields BeatsPerBar, ClickNote and BarsToPlay. StartMetronome
 * reads the rate and the check boxes, hands the screen to the status window and enables the
 * high-precision timer. Each tick runs on the timer's thread: it advances BeatCount and BarCount,
 * sends the click, and posts the beat display to the window's thread. The last bar disables the
 * timer and posts StopMetronome, which tears down in a fixed order and shows the toolbox again.
 */
#include "toolbox/rhythm/MetronomePage.h"

#include "mainwindow/frmMisc.h"
#include "mainwindow/options/Options.h"
#include "platform/controls/ChoiceList.h"
#include "platform/controls/DropDown.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/vb/Vb.h"
#include "playback/MIDI_CMD.h"
#include "playback/ctlHiPreTimer.h"
#include "toolbox/shell/frmToolbox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QRandomGenerator>

namespace toolbox::rhythm {

namespace {

// Index i names i + 1 beats. Both the drop-down's text and ApplyMetronomePreset map through it, so
// "Four" is 4.
const char* const kWords[] = {"One", "Two", "Three", "Four", "Five"};
const char* const kPitchNames[] = {"Very Low", "Low", "Medium", "High", "Very High"};
// Note numbers for NoteOn, paired by index with kPitchNames: "High" sounds note 100.
const int16_t kPitchNotes[] = {50, 60, 90, 100, 127};
struct Tempo {
    const char* name;
    int rate;
};
// Ten tempos. metronomePresets repeats them for 1 to 4 beats per bar, so preset row r has tempo
// kTempos[r % 10] and r / 10 + 1 beats.
const Tempo kTempos[] = {{"Grave", 30},   {"Lento", 50},       {"Largo", 60},    {"Adagio", 70},
                         {"Andante", 80}, {"Moderato", 110},   {"Allegro", 140}, {"Vivace", 160},
                         {"Presto", 190}, {"Prestissimo", 240}};

// Places a label with its top-left corner at (x, y) and sizes it to its text.
QLabel* caption(const QString& text, QWidget* parent, int x, int y) {
    auto* l = new QLabel(text, parent);
    l->move(x, y);
    l->adjustSize();
    return l;
}

// The 32px border radius rounds the frame into a circle. Both colours go through qtColour.
void paintCircle(QFrame* c, uint32_t colour) {
    c->setStyleSheet(QString("background:%1; border:1px solid %2; border-radius:32px;")
                         .arg(qtColour(colour).name(), qtColour(0x80000010).name()));
}

}  // namespace

// Builds rows in the order lstBeats_Click decodes: row 0 is "1/4 Grave (30 BPM)", row 10 is "2/4
// Grave (30 BPM)" and row 39 is "4/4 Prestissimo (240 BPM)".
QStringList metronomePresets() {
    QStringList out;
    for (int n = 1; n <= 4; ++n)
        for (const Tempo& t : kTempos)
            out << QString("%1/4 %2 (%3 BPM)").arg(n).arg(t.name).arg(t.rate);
    return out;
}

// Milliseconds between clicks for a BPM text: "120" gives 60000 / 120 = 500. Callers run
// txtClickRate_Validate first, so the rate is at least 30 and the gap at most 2000.
int32_t clickInterval(const QString& rate) { return vb::CLng(60000.0 / vb::toDouble(rate)); }

MetronomePage::MetronomePage(frmToolbox& window, ToolPanel& panel) : QObject(&panel), m_window(window) {
    setObjectName("MetronomePage");
    // One generator seeded once: seeding from the clock at each draw repeated the last draw
    // within the same millisecond, and the beats per bar stuck at one.
    draw = [random = QRandomGenerator::securelySeeded()](int n) mutable {
        return static_cast<int>(random.generateDouble() * n) + 1;
    };
    caption("Beats per Bar:", &panel, 16, 12);
    lstBeatsPerBar = new controls::DropDown(&panel);
    lstBeatsPerBar->setObjectName("lstBeatsPerBar");
    // Fixed lists: a typed word was shown while the old value went on playing.
    lstBeatsPerBar->setEditable(false);
    for (const char* w : kWords)
        lstBeatsPerBar->addItem(w);
    // Index 3, "Four", matches the BeatsPerBar default of 4.
    lstBeatsPerBar->setCurrentIndex(3);
    lstBeatsPerBar->setGeometry(120, 8, 97, 21);
    // Qt emits activated only on a user's choice. Programmatic setCurrentText calls therefore set
    // BeatsPerBar themselves.
    connect(lstBeatsPerBar, &QComboBox::activated, this,
            [this] { runHandler([this] { lstBeatsPerBar_Click(); }); });

    caption("Click Pitch:", &panel, 16, 40);
    lstClickPitch = new controls::DropDown(&panel);
    lstClickPitch->setObjectName("lstClickPitch");
    lstClickPitch->setEditable(false);
    for (const char* w : kPitchNames)
        lstClickPitch->addItem(w);
    // Index 3, "High", matches the ClickNote default of 100.
    lstClickPitch->setCurrentIndex(3);
    lstClickPitch->setGeometry(120, 36, 97, 21);
    connect(lstClickPitch, &QComboBox::activated, this,
            [this] { runHandler([this] { lstClickPitch_Click(); }); });

    caption("Click Rate (BPM):", &panel, 16, 68);
    // This box has no change handler. The rate is checked on focus out through eventFilter, and
    // again by StartMetronome, which is the only place it is read.
    txtClickRate = new QLineEdit("120", &panel);
    txtClickRate->setObjectName("txtClickRate");
    txtClickRate->setMaxLength(5);
    txtClickRate->setGeometry(120, 64, 97, 21);
    txtClickRate->installEventFilter(this);

    caption("Bars to Play:", &panel, 16, 96);
    txtBarsToPlay = new QLineEdit("8", &panel);
    txtBarsToPlay->setObjectName("txtBarsToPlay");
    txtBarsToPlay->setMaxLength(5);
    txtBarsToPlay->setGeometry(120, 92, 97, 21);
    // Each edit at once re-parses the text into BarsToPlay.
    connect(txtBarsToPlay, &QLineEdit::textChanged, this,
            [this] { runHandler([this] { txtBarsToPlay_Change(); }); });

    // The three check boxes are read only when a run starts.
    chkInfiniteMetronome = new QCheckBox("Infinite Playback", &panel);
    chkInfiniteMetronome->setObjectName("chkInfiniteMetronome");
    chkInfiniteMetronome->setGeometry(16, 124, 200, 20);
    chkMetronomeEmphasis = new QCheckBox("Emphasize First Beat", &panel);
    chkMetronomeEmphasis->setObjectName("chkMetronomeEmphasis");
    chkMetronomeEmphasis->setGeometry(16, 146, 200, 20);
    chkMetronomeJam = new QCheckBox("Jam Challenge Mode", &panel);
    chkMetronomeJam->setObjectName("chkMetronomeJam");
    chkMetronomeJam->setGeometry(16, 168, 200, 20);

    caption("Preset Metronome Beats:", &panel, 240, 12);
    lstBeats = new controls::ChoiceList(&panel);
    lstBeats->setObjectName("lstBeats");
    // A chosen row is turned back into tempo and beats by its position in this same list.
    lstBeats->addItems(metronomePresets());
    lstBeats->setGeometry(240, 30, 185, 220);
    connect(static_cast<controls::ChoiceList*>(lstBeats), &controls::ChoiceList::chosen, this,
            [this] { runHandler([this] { lstBeats_Click(); }); });

    const char* links[] = {"Learn to use the Metronome...", "Hear this Metronome Beat"};
    for (int i = 0; i < 2; ++i) {
        // Link 0 sits at y 276 and link 1 at y 294. Each passes its index to
        // lblMetronomeOption_Click.
        ToolLabel* l = window.addLink("lblMetronomeOption", i, links[i], &panel, 16, 276 + 18 * i);
        l->onClick = [this, i] { lblMetronomeOption_Click(i); };
    }

    // The interval is set from the rate at each start.
    tmrMetronome = ctlHiPreTimer::create(this, 0, true, 0);
    tmrMetronome->setObjectName("tmrMetronome");
    // The click keeps time on the timer's thread; the display follows on this one.
    tmrMetronome->setThreadHandler([this] { tmrMetronome_Timer(); });

    // The window calls InitMetronomeDefaults at its MetronomeDefaults initialisation step.
    window.setInitialiser(toolbox::InitStep::MetronomeDefaults, [this] { InitMetronomeDefaults(); });
}

// Focus loss on the rate box triggers validation. The event still goes on to the base handler, so
// focus moves as usual.
bool MetronomePage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == txtClickRate && event->type() == QEvent::FocusOut)
        runHandler([this] { txtClickRate_Validate(); });
    return QObject::eventFilter(watched, event);
}

// Resets only the model values, to the same numbers the widgets start with. The widgets' text is
// left as it is.
void MetronomePage::InitMetronomeDefaults() {
    BeatsPerBar = 4;
    BarsToPlay = 8;
    ClickNote = 100;
}

// Text that matches no word leaves BeatsPerBar unchanged.
void MetronomePage::lstBeatsPerBar_Click() {
    for (int i = 0; i < 5; ++i)
        if (lstBeatsPerBar->currentText() == kWords[i])
            BeatsPerBar = static_cast<int16_t>(i + 1);
}

void MetronomePage::lstClickPitch_Click() {
    for (int i = 0; i < 5; ++i)
        if (lstClickPitch->currentText() == kPitchNames[i])
            ClickNote = kPitchNotes[i];
}

// A row whose text is not a preset is ignored. Example: row 23 gives rate kTempos[3] = 70, beats
// 23 / 10 + 1 = 3, and 64 bars.
void MetronomePage::lstBeats_Click() {
    if (!lstBeats->currentItem())
        return;
    const int row = metronomePresets().indexOf(lstBeats->currentItem()->text());
    if (row < 0)
        return;
    ApplyMetronomePreset(QString::number(kTempos[row % 10].rate), static_cast<int16_t>(row / 10 + 1), 64);
}

// beatsPerBar must be 1 to 5 to index kWords. Setting txtBarsToPlay fires textChanged, so
// txtBarsToPlay_Change stores bars in BarsToPlay.
void MetronomePage::ApplyMetronomePreset(const QString& rate, int16_t beatsPerBar, int16_t bars) {
    txtClickRate->setText(rate);
    BeatsPerBar = beatsPerBar;
    lstBeatsPerBar->setCurrentText(kWords[beatsPerBar - 1]);
    txtBarsToPlay->setText(QString::number(bars));
}

// Only numbers above 0 that CInt can hold are kept. An OverflowError is treated like non-numeric
// text. Resetting the text to "8" fires textChanged again, and this handler then stores 8.
void MetronomePage::txtBarsToPlay_Change() {
    const QString text = txtBarsToPlay->text();
    bool ok = vb::IsNumericAndAbove(text, 0);
    if (ok) {
        try {
            BarsToPlay = vb::CInt(vb::toDouble(text));
        } catch (const vb::OverflowError&) {
            ok = false;
        }
    }
    if (!ok) {
        platform::MsgBox(
            "You have entered invalid data for the number of bars to play. Please enter a valid number "
            "between 0 and 99999. If the problem persists, please contact Tech Support.",
            platform::vbCritical, "Validation Error");
        txtBarsToPlay->setText("8");
    }
}

// Any text that is not a number above 29 becomes "30", the slowest preset. The box's five
// characters allow up to 99999, which clickInterval turns into about 0.6 ms before rounding.
void MetronomePage::txtClickRate_Validate() {
    if (!vb::IsNumericAndAbove(txtClickRate->text(), 29))
        txtClickRate->setText("30");
}

// Index 0 opens help topic 2. Index 1 sets the click program and starts a run.
void MetronomePage::lblMetronomeOption_Click(int Index) {
    if (Index == 0) {
        m_window.ShowToolHelp(2);
    } else if (Index == 1) {
        ProgramChange(0, BankSelectValue, 115);
        StartMetronome();
    }
}

// The counters reset before the timer starts, so the first tick sounds beat 0 of bar 0.
void MetronomePage::StartMetronome() {
    BeatCount = 0;
    BarCount = 0;
    // A start straight from the link skips the box's own check; apply it first.
    txtClickRate_Validate();
    frmMisc& misc = frmMisc::instance(&m_window);
    // Through the QPointer, a stop from the status window after the page is gone does nothing
    // instead of calling into a freed page.
    misc.handlers().stopMetronome = [self = QPointer<MetronomePage>(this)] {
        if (self)
            self->StopMetronome();
    };
    misc.ShowMisc(1);
    m_window.hide();
    misc.show();
    // Taken now: the ticks run away from the widgets, which stay hidden while the clicks sound.
    m_infinite = chkInfiniteMetronome->isChecked();
    m_emphasis = chkMetronomeEmphasis->isChecked();
    m_jam = chkMetronomeJam->isChecked();
    // The interval is set before the timer is enabled, so the first gap already uses the new rate.
    tmrMetronome->setInterval(clickInterval(txtClickRate->text()));
    tmrMetronome->setEnabled(true);
}

// Runs on the timer's thread. With 4 beats and 8 bars, ticks sound beats 0 to 3 of each bar. The
// tick that finds BeatCount at 4 starts the next bar, and in bar 7 it stops instead, after 32
// clicks.
void MetronomePage::tmrMetronome_Timer() {
    if (BeatCount == BeatsPerBar) {
        if (!m_infinite && BarCount == BarsToPlay - 1) {
            // The timer is disabled here. The teardown, which touches widgets, is posted to the
            // window's thread.
            tmrMetronome->setEnabled(false);
            tmrMetronome->post([this] { runHandler([this] { StopMetronome(); }); }, true);
            return;
        }
        ++BarCount;
        BeatCount = 0;
        // On about one bar in ten, jam mode draws a new count from 1 to 5.
        if (m_jam && draw(10) == 1)
            BeatsPerBar = static_cast<int16_t>(draw(5));
    }
    // When emphasis is on, only beat 0 is accented: velocity 127 against 90.
    const bool accent = BeatCount == 0 && m_emphasis;
    vb::guarded([&] {
        ProgramChange(0, BankSelectValue, 115);
        NoteOn(0, ClickNote, accent ? 127 : 90);
    });
    // The window follows once the click is out.
    const int16_t beat = BeatCount;
    const int16_t beats = BeatsPerBar;
    tmrMetronome->post([this, beat, beats] {
        // Keeps the drop-down showing the count that jam mode drew.
        if (m_jam && lstBeatsPerBar->currentIndex() != beats - 1)
            lstBeatsPerBar->setCurrentText(kWords[beats - 1]);
        // A stop that ran first may already have unloaded the status window.
        if (!frmMisc::isLoaded())
            return;
        frmMisc& misc = frmMisc::instance();
        QLabel* number = misc.lblMetronome();
        number->show();
        for (int i = 0; i < 5; ++i)
            paintCircle(misc.shpMetronome(i), 0x80000003);
        // All circles are reset, then the current beat's circle is painted and the number label
        // moved 22 px into it.
        if (beat >= 0 && beat < 5) {
            QFrame* c = misc.shpMetronome(beat);
            paintCircle(c, 0x80000002);
            number->move(c->x() + 22, number->y());
        }
        number->setText(QString::number(beat + 1));
        number->adjustSize();
    });
    ++BeatCount;
}

// The window's order: silence, restore the display, unload the status window, restore program 24,
// then show the toolbox.
void MetronomePage::StopMetronome() {
    vb::guardedSteps({
        // First, joining the timer's thread: no click comes after the silence.
        [this] { tmrMetronome->setEnabled(false); },
        [this] {
            BarCount = 0;
            BeatCount = 0;
        },
        [] { SilenceAllChannels(); },
        [] {
            if (frmMisc::isLoaded()) {
                frmMisc::instance().lblMetronome()->hide();
                for (int i = 0; i < 5; ++i)
                    paintCircle(frmMisc::instance().shpMetronome(i), 0x80000003);
            }
        },
        [] { frmMisc::Unload(); },
        [] { ProgramChange(0, BankSelectValue, 24); },
        [this] { m_window.show(); },
    });
}

// Covers a page destroyed mid-run, when StopMetronome never ran.
MetronomePage::~MetronomePage() {
    if (tmrMetronome)
        tmrMetronome->setEnabled(false);
}

}  // namespace toolbox::rhythm
