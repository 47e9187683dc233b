/*
 * Two tool windows turn the computer keyboard into instruments. Key events are turned into a
 * virtual-key code and a Shift/Ctrl/Alt mask and passed through runHandler to Form_KeyDown and
 * Form_KeyUp. In the drum kit, nine letter keys strike notes on channel 9, and their labels turn
 * yellow while held. In the piano, digit keys pick an octave and 18 letter keys play notes in it,
 * while the piano outlines the matching key of the 60 drawn in red. Colours are &HBBGGRR values.
 */
#include "toolbox/keyboard/KeyboardInstruments.h"

#include "platform/fonts/Fonts.h"
#include "platform/vb/Vb.h"
#include "playback/MIDI_CMD.h"
#include "playback/PlayCommands.h"
#include "toolbox/shell/ToolLabel.h"
#include "toolbox/shell/frmToolbox.h"

#include <QFrame>
#include <QKeyEvent>
#include <QPainter>

#include <algorithm>
#include <optional>

using toolbox::ToolLabel;

namespace {

// In &HBBGGRR order 0x0000FF is red and 0x00FFFF yellow.
constexpr uint32_t kRedText = 0x0000FF;
constexpr uint32_t kYellowText = 0x00FFFF;
constexpr uint32_t kGrey = 0xC0C0C0;
// These widths are pixels, used in the key rectangles without conversion.
constexpr int kWhiteKeyWidth = 17;  // 255 twips
constexpr int kOutlineWidth = 2;

// code is the virtual-key code that strikes it, label the index into m_labels, x and y the label's
// place in twips, note the drum note sent.
struct DrumKey {
    int code;
    int label;
    int x, y;  // twips
    int16_t note;
};
// Label indexes 0..8 each appear once, so every slot of m_labels is filled.
const DrumKey kDrumKeys[] = {{88, 0, 480, 3720, 42},  {90, 1, 2400, 2880, 35}, {67, 2, 2040, 1800, 38},
                             {86, 3, 3600, 1920, 41}, {66, 4, 840, 1440, 51},  {83, 5, 1200, 120, 57},
                             {65, 6, 3360, 120, 55},  {78, 7, 1920, 960, 48},  {77, 8, 2880, 960, 47}};

// The position k of a code is the semitone offset above the octave's first note, so 18 codes span
// an octave and a half.
const int kPianoCodes[18] = {65, 83, 68, 70, 71, 72, 74, 75, 76, 81, 87, 69, 82, 84, 89, 85, 73, 79};

constexpr Qt::WindowFlags kToolWindow =
    Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;

// A main-keyboard key as its virtual-key code; keypad keys are not handled.
int16_t keyCode(const QKeyEvent* e) {
    // Keypad digits would otherwise give the same codes as the main-keyboard digits.
    if (e->modifiers() & Qt::KeypadModifier)
        return 0;
    // Qt's letter and digit key values equal the capital letter and digit codes, so they pass
    // through unchanged; anything else gives 0, which no table holds.
    const int k = e->key();
    if ((k >= Qt::Key_A && k <= Qt::Key_Z) || (k >= Qt::Key_0 && k <= Qt::Key_9))
        return static_cast<int16_t>(k);
    return 0;
}

int16_t shiftState(const QKeyEvent* e) {
    // Ctrl with Alt gives 2 | 4 = 6.
    return static_cast<int16_t>(((e->modifiers() & Qt::ShiftModifier) ? 1 : 0) |
                                ((e->modifiers() & Qt::ControlModifier) ? 2 : 0) |
                                ((e->modifiers() & Qt::AltModifier) ? 4 : 0));
}

QFrame* shape(QWidget* parent, int x, int y, int w, int h, const QString& style) {
    auto* f = new QFrame(parent);
    f->setGeometry(vb::twipsToPixels(x), vb::twipsToPixels(y), vb::twipsToPixels(w), vb::twipsToPixels(h));
    f->setStyleSheet(style);
    return f;
}

}  // namespace

// Shapes made later lie over earlier siblings, so the ovals sit over the bars and the letters over
// both.
frmSecDrum::frmSecDrum(QWidget* owner) : Form(owner, kToolWindow) {
    setObjectName("frmSecDrum");
    setWindowTitle(" ");
    setFixedSize(vb::twipsToPixels(4860), vb::twipsToPixels(4590));
    const int ovals[9][4] = {{1560, 1080, 855, 495}, {2640, 1080, 855, 495}, {1680, 1920, 855, 495},
                             {3360, 1920, 855, 495}, {2160, 2760, 855, 855}, {240, 3840, 855, 495},
                             {960, 240, 855, 495},   {3240, 240, 855, 495},  {600, 1560, 855, 495}};
    const int bars[8][4] = {{960, 2040, 135, 1935}, {840, 2040, 855, 135},   {2520, 2040, 855, 135},
                            {960, 1320, 2895, 135}, {3720, 1440, 135, 2655}, {2400, 3600, 375, 615},
                            {1320, 720, 135, 735},  {3480, 720, 135, 735}};
    for (const auto& b : bars)
        shape(this, b[0], b[1], b[2], b[3], "background:black;");
    for (int i = 0; i < 9; ++i) {
        const auto& o = ovals[i];
        // A radius of half the smaller side in pixels rounds each shape; the 855 by 855 one
        // becomes a circle.
        QFrame* f = shape(this, o[0], o[1], o[2], o[3],
                          QString("background:#FFFF80; border:1px solid black; border-radius:%1px;")
                              .arg(vb::twipsToPixels(std::min(o[2], o[3])) / 2));
        f->setObjectName(QString("Shape1(%1)").arg(i));
    }
    const QFont font = platform::mapFont("Trebuchet MS", 27.75, true);
    for (const DrumKey& k : kDrumKeys) {
        auto* l = new ToolLabel(QString(QChar(k.code)), this, k.label);
        l->setObjectName(QString("Label1(%1)").arg(k.label));
        l->setFont(font);
        l->setForeColor(kRedText);
        l->move(vb::twipsToPixels(k.x), vb::twipsToPixels(k.y));
        l->adjustSize();
        m_labels[static_cast<size_t>(k.label)] = l;
    }
}

void frmSecDrum::Form_KeyDown(int16_t KeyCode, int16_t) {
    // Presses, auto-repeats included, strike again at velocity 127; release only restores the
    // label colour and sends no note off.
    for (const DrumKey& k : kDrumKeys)
        if (k.code == KeyCode) {
            NoteOn(9, k.note, 127);
            m_labels[static_cast<size_t>(k.label)]->setForeColor(kYellowText);
        }
}

void frmSecDrum::Form_KeyUp(int16_t KeyCode, int16_t) {
    for (const DrumKey& k : kDrumKeys)
        if (k.code == KeyCode)
            m_labels[static_cast<size_t>(k.label)]->setForeColor(kRedText);
}

void frmSecDrum::keyPressEvent(QKeyEvent* e) {
    const int16_t code = keyCode(e);
    const int16_t shift = shiftState(e);
    toolbox::runHandler([&] { Form_KeyDown(code, shift); });
    // Every key but Escape is taken here.
    if (e->key() != Qt::Key_Escape)
        e->accept();
}

void frmSecDrum::keyReleaseEvent(QKeyEvent* e) {
    // The keyboard's auto-repeat only repeats the press.
    if (e->isAutoRepeat())
        return;
    const int16_t code = keyCode(e);
    const int16_t shift = shiftState(e);
    toolbox::runHandler([&] { Form_KeyUp(code, shift); });
}

namespace toolbox {

int pianoNoteKey(int keyCode) {
    // Linear search; a code not in the table, such as a digit, gives -1.
    for (int k = 0; k < 18; ++k)
        if (kPianoCodes[k] == keyCode)
            return k;
    return -1;
}

void ShowDrumKit(QWidget* owner) {
    // The window lives on this stack frame: it is destroyed once showModal returns.
    frmSecDrum w(owner);
    showModal(w);
}

void ShowPiano(QWidget* owner) {
    frmsecPiano w(owner);
    showModal(w);
}

}  // namespace toolbox

frmsecPiano::frmsecPiano(QWidget* owner) : Form(owner, kToolWindow) {
    setObjectName("frmsecPiano");
    // An empty title would show the program's name; a blank shows nothing, as on the drum kit.
    setWindowTitle(" ");
    // The design width ends inside the last white key (left 8160, 255 wide): the window is widened
    // to that key's right edge and its outline, so all 35 white keys show whole.
    const int keysRight = vb::twipsToPixels(240 * 34) + kWhiteKeyWidth + kOutlineWidth;
    // If twipsToPixels maps 15 twips to a pixel, keysRight is 544 + 17 + 2 = 563 against 559 for
    // the design width, so 563 is used.
    setFixedSize(std::max(vb::twipsToPixels(8385), keysRight), vb::twipsToPixels(1770));
    // Every outline starts grey, the colour a released key goes back to.
    m_outline.fill(kGrey);
    auto* l = new QLabel("Press number for octave, then use keys to play.", this);
    l->setObjectName("Label1");
    l->setFont(platform::mapFont("Tahoma", 8.25));
    l->move(0, vb::twipsToPixels(1440));
    l->adjustSize();
    Form_Load();
}

void frmsecPiano::Form_Load() {
    // Each step is guarded on its own, so a failing program change still leaves Octave at 1.
    vb::guardedSteps({[this] { Octave = 1; }, [] { ProgramChange(0, 128, 0); }});
}

void frmsecPiano::setOutline(int key, uint32_t colour) {
    // Keys lie in 0..59; with octave 6, key 0 gives (6 - 1) * 12 + 0 = 60 and throws, and the
    // guarded caller goes on with the note already sent.
    if (key < 0 || key >= kKeys)
        throw vb::RangeError();
    m_outline[static_cast<size_t>(key)] = colour;
    update();
}

void frmsecPiano::Form_KeyDown(int16_t KeyCode, int16_t) {
    if (KeyCode >= 49 && KeyCode <= 54) {
        // Digit codes 49..54 give octaves 1..6: 51 sets octave 3.
        vb::guarded([&] { Octave = static_cast<int16_t>(KeyCode - 48); });
        return;
    }
    const int k = toolbox::pianoNoteKey(KeyCode);
    if (k < 0)
        return;
    // A preview like the editor's: its key-up ends only what it alone holds, never a key a
    // playing song sounds.
    vb::guarded([&] {
        const PreviewScope preview;
        // Octave 1, key 0 sends note 36; octave 3, key 5 sends 3 * 12 + 24 + 5 = 65.
        NoteOn(0, static_cast<int16_t>(Octave * 12 + 24 + k), 127);
    });
    // Octave 1, key 0 outlines drawn key 0.
    vb::guarded([&] { setOutline((Octave - 1) * 12 + k, kRedText); });
}

void frmsecPiano::Form_KeyUp(int16_t KeyCode, int16_t) {
    const int k = toolbox::pianoNoteKey(KeyCode);
    if (k >= 0) {
        // While a song plays, a preview's end; otherwise the key ends whoever struck it before (a
        // splash note left ringing sounds from the piano's strike now).
        vb::guarded([&] {
            // The scope is made only while a song plays.
            std::optional<PreviewScope> preview;
            if (playback::SongPlaying())
                preview.emplace();
            NoteOff(0, static_cast<int16_t>(Octave * 12 + 24 + k));
        });
        vb::guarded([&] { setOutline((Octave - 1) * 12 + k, kGrey); });
    }
    // Releasing any digit from 48 to 56 turns every outline grey, even for digits that set no
    // octave.
    if (KeyCode >= 48 && KeyCode <= 56)
        for (int i = 0; i < kKeys; ++i)
            vb::guarded([&] { setOutline(i, kGrey); });
}

void frmsecPiano::keyPressEvent(QKeyEvent* e) {
    const int16_t code = keyCode(e);
    const int16_t shift = shiftState(e);
    toolbox::runHandler([&] { Form_KeyDown(code, shift); });
    if (e->key() != Qt::Key_Escape)
        e->accept();
}

void frmsecPiano::keyReleaseEvent(QKeyEvent* e) {
    if (e->isAutoRepeat())
        return;
    const int16_t code = keyCode(e);
    const int16_t shift = shiftState(e);
    toolbox::runHandler([&] { Form_KeyUp(code, shift); });
}

void frmsecPiano::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // whiteBefore counts the white keys already placed, and each white key is 240 twips to the
    // right of the last. Key 0 is white at 0 and key 1 black at 240 - 45 = 195, across the first
    // gap.
    auto keyRect = [](int i, int& whiteBefore) {
        const int pos = i % 12;
        const bool white = pos == 0 || pos == 2 || pos == 4 || pos == 5 || pos == 7 || pos == 9 || pos == 11;
        const int left = 240 * whiteBefore;
        if (white) {
            ++whiteBefore;
            return std::pair{true, QRect(vb::twipsToPixels(left), 16, kWhiteKeyWidth, 73)};
        }
        return std::pair{false, QRect(vb::twipsToPixels(left - 45), 16, 9, 41)};
    };
    // White keys first: the black ones lie over them.
    for (int pass = 0; pass < 2; ++pass) {
        // Each pass counts white keys from zero again, so both passes place a key in the same
        // spot.
        int whiteBefore = 0;
        for (int i = 0; i < kKeys; ++i) {
            auto [white, r] = keyRect(i, whiteBefore);
            if (white != (pass == 0))
                continue;
            p.setBrush(white ? Qt::white : Qt::black);
            // A key's outline colour shows whether it is held: red while pressed, grey otherwise.
            p.setPen(QPen(toolbox::qtColour(m_outline[static_cast<size_t>(i)]), kOutlineWidth));
            p.drawRect(r);
        }
    }
}
