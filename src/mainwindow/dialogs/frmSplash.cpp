/*
 * Shows the start-up splash: a painted banner and, when PlayRandomChord is set, an arpeggio of one
 * of seven chords played one note per tick of the Waiter timer. Show builds the dialog on the
 * stack. Form_Load then either closes it at once or picks a chord and starts the timer. Each
 * Waiter_Timer tick advances NoteStep until closeSplash ends the modal loop. A click closes it
 * early through the same closeSplash, and m_closed lets late ticks and Show see that it is gone.
 */
#include "mainwindow/dialogs/frmSplash.h"

#include "mainwindow/options/Options.h"
#include "platform/fonts/Fonts.h"
#include "platform/vb/Vb.h"
#include "playback/MIDI_CMD.h"
#include "playback/ctlHiPreTimer.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>

#include <chrono>
#include <random>

namespace {
constexpr int tw(int twips) { return vb::twipsToPixels(twips); }
constexpr uint32_t kBackColor = 0xDEEDEF;
}  // namespace

const std::array<std::vector<int16_t>, 7>& frmSplash::chords() {
    // Built once on the first call and shared after that. Each row holds MIDI note numbers, and
    // its size sets how many ticks the arpeggio takes.
    static const std::array<std::vector<int16_t>, 7> c{{
        {45, 52, 57, 61, 64},      // A
        {47, 54, 59, 63, 66},      // B
        {48, 52, 55, 60, 64},      // C
        {45, 50, 57, 62, 66},      // D
        {40, 47, 52, 56, 59, 64},  // E
        {41, 48, 53, 57, 60, 65},  // F
        {43, 47, 50, 55, 59, 67},  // G
    }};
    return c;
}

frmSplash::frmSplash(QWidget* owner) : Form(owner) {
    setObjectName("frmSplash");
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setFixedSize(tw(5205), tw(3630));
    setCursor(Qt::PointingHandCursor);
    Waiter = ctlHiPreTimer::create(this, 40, true, 0);
    Waiter->setObjectName("Waiter");
    // The lambda swallows every exception, so none reaches the event loop. That includes the
    // std::out_of_range that chords().at would throw for a ChosenChord outside 0..6.
    connect(Waiter, &ctlHiPreTimer::Timer, this, [this] {
        try {
            Waiter_Timer();
        } catch (...) {
        }
    });
}

frmSplash::~frmSplash() { Form_Terminate(); }

void frmSplash::Show(dialogs::DialogHost& host) {
    // The dialog lives on the stack, so it is destroyed when Show returns, and its destructor
    // stops the timer.
    frmSplash splash(host.ownerWindow());
    splash.Form_Load();
    // Form_Load closes the splash when no chord is wanted; showing it then would put up a window
    // with no timer to close it.
    if (!splash.isClosed())
        host.showModal(splash);
}

void frmSplash::Form_Load() {
    if (!PlayRandomChord) {
        closeSplash();
        return;
    }
    vb::guarded([this] {
        // The generator is seeded from the clock, so each start can pick a different chord; the
        // distribution spans 0 to 6, one index per row of chords().
        std::mt19937 rng(static_cast<uint32_t>(std::chrono::system_clock::now().time_since_epoch().count()));
        ChosenChord = static_cast<int16_t>(std::uniform_int_distribution<int>(0, 6)(rng));
    });
    vb::guarded([this] { Waiter->setEnabled(true); });
    // Setting the interval restarts the running timer: the first note comes 90 ms after the load.
    vb::guarded([this] { Waiter->setInterval(90); });
}

void frmSplash::Waiter_Timer() {
    if (m_closed)
        return;  // a tick already queued when a click closed the window
    const auto& notes = chords().at(static_cast<size_t>(ChosenChord));
    const int n = static_cast<int>(notes.size());
    // With n notes, ticks 0 to n−1 play them, tick n stretches the interval so the last note
    // rings, and tick n+1 closes. For chord A (5 notes) that gives five notes 90 ms apart, a 90 ms
    // wait, then 1000 ms before closing.
    if (NoteStep < n)
        NoteOn(0, notes[static_cast<size_t>(NoteStep)], 127);
    if (NoteStep == n)
        Waiter->setInterval(1000);
    if (NoteStep == n + 1)
        closeSplash();
    ++NoteStep;
}

void frmSplash::Form_MouseDown(int, int, float, float) { closeSplash(); }

void frmSplash::Form_Terminate() {
    if (Waiter)
        vb::guarded([this] { Waiter->setEnabled(false); });
}

void frmSplash::closeSplash() {
    // The notes already sent keep sounding; only the timer stops.
    Form_Terminate();
    m_closed = true;
    // Form_Load can call this before the dialog is shown. In that case there is no modal loop to
    // end, and only m_closed records the close.
    if (isVisible())
        done(QDialog::Accepted);
}

void frmSplash::mousePressEvent(QMouseEvent* event) {
    try {
        Form_MouseDown(static_cast<int>(event->button()), 0, static_cast<float>(event->position().x()),
                       static_cast<float>(event->position().y()));
    } catch (...) {
    }
}

void frmSplash::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QColor back(vb::red(kBackColor), vb::green(kBackColor), vb::blue(kBackColor));
    p.fillRect(rect(), back);
    QLinearGradient band(0, 0, width(), 0);
    band.setColorAt(0, QColor(36, 78, 155));
    band.setColorAt(1, QColor(122, 134, 138));
    p.fillRect(QRect(0, 0, width(), 64), band);
    // Six strings across the lower half, as on a fretboard.
    p.setPen(QColor(122, 134, 138));
    // Strings lie at y 150, 162 … 210. The six frets span exactly that height, 60 px apart
    // starting from x 24.
    for (int s = 0; s < 6; ++s)
        p.drawLine(24, 150 + s * 12, width() - 24, 150 + s * 12);
    for (int f = 0; f < 6; ++f)
        p.drawLine(24 + f * 60, 150, 24 + f * 60, 210);
    p.setPen(Qt::white);
    p.setFont(platform::mapFont("Tahoma", 20, true));
    p.drawText(QRect(16, 8, width() - 32, 48), Qt::AlignLeft | Qt::AlignVCenter, "Plectrona");
    p.setPen(QColor(36, 78, 155));
    p.setFont(platform::mapFont("Tahoma", 9));
    p.drawText(QRect(16, 80, width() - 32, 40), Qt::AlignLeft | Qt::AlignTop,
               "Guitar tablature editor\nVersion 3.5");
    p.setPen(QColor(122, 134, 138));
    p.setBrush(Qt::NoBrush);
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}
