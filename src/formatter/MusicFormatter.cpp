/*
 * Builds the Music Formatter panel and moves values both ways between its controls and the
 * document. SetMusicFormatter reads the chord, note and bar under the cursor into the controls.
 * Each control's handler writes its value back through FileManipulation's writable accessors. The
 * refill sets controls with signals blocked and then calls the matching handler itself. While a
 * refill runs, m_refilling is above zero and redraw only sets m_redrawHeld. The Refill guard draws
 * once when the outermost refill ends. m_focusGiven marks handlers started by a user's choice so
 * focusDocument does not hand focus back twice.
 */
#include "formatter/MusicFormatter.h"

#include "document/FileManipulation.h"
#include "document/SongLimits.h"
#include "formatter/Codes.h"
#include "mainwindow/MainView.h"
#include "mainwindow/frmMisc.h"
#include "mainwindow/panels/Choice.h"
#include "platform/controls/DropDown.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/fonts/Fonts.h"
#include "platform/vb/Vb.h"

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

namespace formatter {

namespace {

// Integer division, e.g. 720 twips give 48 px and 315 give 21.
constexpr int px(int twips) { return twips / 15; }

// Swallows every exception, so a failing handler, redraw or focus change never leaves the event
// that started it.
template <typename F> void quietly(F&& f) {
    try {
        f();
    } catch (...) {
    }
}

QPixmap applyIcon() {
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(QColor(0x40, 0x40, 0x40));
    p.setBrush(QColor(0xF0, 0xC8, 0x40));
    // A 16 x 16 icon: a filled box with four rules across it at y = 5, 7, 9 and 11.
    p.drawRect(1, 3, 13, 10);
    p.setPen(QColor(0x20, 0x20, 0x20));
    for (int y = 5; y <= 11; y += 2)
        p.drawLine(3, y, 12, y);
    return pm;
}

// The selection and the text part together, without any signal: the caller runs the handler.
void setIndexQuietly(QComboBox* box, int index) {
    const QSignalBlocker block(box);
    box->setCurrentIndex(index);
    // The text is set on its own because an editable combo keeps whatever text it had; index -1
    // empties it.
    box->setEditText(index >= 0 ? box->itemText(index) : QString());
}

// Only the text part, as the form set a combo's Text: no handler runs. The selection follows
// the text so the arrow keys step on from what is shown.
void setTextQuietly(QComboBox* box, const QString& text) {
    const QSignalBlocker block(box);
    // findText gives -1 for a text no item shows, so nothing stays selected and listIndex reports
    // -1.
    box->setCurrentIndex(box->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive));
    box->setEditText(text);
}

}  // namespace

MusicFormatter::MusicFormatter(QWidget* panel, mainwindow::MainView& view, Host host)
    : QObject(panel), picMusicFormatter(panel), m_view(view), m_host(std::move(host)) {
    build();
}

QComboBox* MusicFormatter::list(const char* name, const QStringList& items, int x, int y, int w,
                                const QString& design) {
    // Editable, but NoInsert means typed text never becomes an item, and with no completer nothing
    // is filled in while typing.
    auto* box = new controls::DropDown(picMusicFormatter);
    box->setObjectName(name);
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setCompleter(nullptr);
    box->addItems(items);
    box->setMaxVisibleItems(16);
    box->setGeometry(px(x), px(y), px(w), px(315));
    setTextQuietly(box, design);
    // Design values are text only: nothing is selected until the first refill or choice.
    const QSignalBlocker block(box);
    // Setting index -1 also empties the edit text, which is why the next line puts the design text
    // back.
    box->setCurrentIndex(-1);
    box->setEditText(design);
    return box;
}

void MusicFormatter::build() {
    picMusicFormatter->setMouseTracking(true);
    const QFont f = platform::mapFont("Tahoma", 8.25);
    picMusicFormatter->setFont(f);
    QFont heading = f;
    heading.setUnderline(true);

    auto label = [this](const QString& text, int x, int y, const QFont* font = nullptr) {
        auto* l = new QLabel(text, picMusicFormatter);
        if (font)
            l->setFont(*font);
        l->move(px(x), px(y));
        l->adjustSize();
        return l;
    };
    label("Note Properties", 120, 120, &heading);
    label("Chord Properties", 120, 1920, &heading);
    label("Bar Properties", 120, 4080, &heading);
    label("Other Properties", 120, 5400, &heading);
    label("Music Formatter Tasks", 120, 6600, &heading);

    struct Caption {
        const char* text;
        int y;
    };
    // The array order is the label number used in the object name, not the order down the panel;
    // e.g. "Text:", number 4, sits below "Technq:", number 5.
    const Caption captions[9] = {{"Value:", 510},           {"Volume:", 930},  {"Technq:", 1350},
                                 {"Length:", 2310},         {"Text:", 3390},   {"Technq:", 2670},
                                 {"Time Signature:", 4410}, {"Stroke:", 3030}, {"L. Mod:", 3750}};
    for (int i = 0; i < 9; ++i) {
        QLabel* l = label(captions[i].text, 120, captions[i].y);
        l->setObjectName(QString("MusicFormatter(%1)").arg(i));
        MusicFormatterLabels[static_cast<size_t>(i)] = l;
    }

    lstNoteValue = list("lstNoteValue", noteValueItems(), 720, 480, 1215, "(none)");
    lstNoteVolume = list("lstNoteVolume", volumeItems(), 720, 900, 855, "FFF");
    imgApplyToChord = new sidebar::Link(QString(), picMusicFormatter);
    imgApplyToChord->setObjectName("imgApplyToChord(0)");
    imgApplyToChord->setPixmap(applyIcon());
    imgApplyToChord->setToolTip("Apply to Whole Chord");
    // 1680 and 960 twips give 112 by 64 px; the icon keeps its 16 px size.
    imgApplyToChord->setGeometry(px(1680), px(960), 16, 16);
    // The member is declared as a QLabel, so the cast is needed to reach the link's click
    // callback.
    static_cast<sidebar::Link*>(imgApplyToChord)->onClick = [this] { imgApplyToChord_Click(0); };
    lstNoteTechnique = list("lstNoteTechnique", noteTechniqueItems(), 720, 1320, 1215, "(none)");
    lstChordLength = list("lstChordLength", chordLengthItems(), 720, 2280, 1215, "1/1 Note");
    lstChordTechnique = list("lstChordTechnique", chordTechniqueItems(), 720, 2640, 1215, "(none)");
    Combo3 = list("Combo3", strokeItems(), 720, 3000, 1215, "(none)");
    Text2 = new controls::TextBox(picMusicFormatter);
    Text2->setObjectName("Text2");
    Text2->setGeometry(px(720), px(3360), px(1215), px(270));
    QPalette tp = Text2->palette();
    tp.setColor(QPalette::Text, QColor(0, 0x80, 0));
    tp.setColor(QPalette::Base, Qt::white);
    Text2->setPalette(tp);
    Text2->installEventFilter(this);
    Combo4 = list("Combo4", lengthModItems(), 720, 3720, 1215, "Normal");
    lstBarTime1 = list("lstBarTime1", beatItems(), 1320, 4200, 630, "4");
    Combo1 = list("Combo1", beatUnitItems(), 1320, 4560, 630, "4");

    chkRepeat = new QCheckBox("Open Repeat x", picMusicFormatter);
    chkRepeat->setObjectName("chkRepeat(0)");
    chkRepeat->setGeometry(px(120), px(4920), px(1390), px(255));

    // The fourth entry is the repeat count, not a link: it starts at "0", gets a fixed 17 px
    // square, and only the first three get an arrow icon.
    const char* const links[4] = {"Track Properties...", "File Properties...", "How to use...", "0"};
    const int linkPos[4][2] = {{480, 5760}, {480, 6120}, {480, 6960}, {1560, 4935}};
    for (int i = 0; i < 4; ++i) {
        auto* l = new sidebar::Link(links[i], picMusicFormatter);
        l->setObjectName(QString("lblPropertiesOptions(%1)").arg(i));
        l->move(px(linkPos[i][0]), px(linkPos[i][1]));
        if (i == 3)
            l->resize(px(255), px(255));
        else
            l->adjustSize();
        // All four get the same three callbacks; MouseDown acts only on entry 3 and Click only on
        // 0..2.
        l->onMouseDown = [this, i](int button) { lblPropertiesOptions_MouseDown(i, button); };
        l->onClick = [this, i] { lblPropertiesOptions_Click(i); };
        l->onMouseMove = [this, i] { lblPropertiesOptions_MouseMove(i); };
        lblPropertiesOptions.push_back(l);
        if (i < 3) {
            auto* icon = new QLabel(picMusicFormatter);
            icon->setObjectName(QString("imgPropertiesOptions(%1)").arg(i));
            icon->setPixmap(sidebar::linkArrow());
            icon->setGeometry(px(120), px(linkPos[i][1]) - 1, 16, 16);
        }
    }

    // The user's choices, through the sidebar's focus rule: a pointer's choice hands the keyboard
    // back to the tab, a key leaves it in the box. The refill calls the handlers itself.
    auto wire = [this](QComboBox* box, void (MusicFormatter::*handler)()) {
        panels::onChoice(box, m_view, [this, handler] {
            // Because quietly catches everything, the flag is always cleared again after the
            // handler.
            m_focusGiven = true;
            quietly([&] { (this->*handler)(); });
            m_focusGiven = false;
        });
    };
    wire(lstNoteValue, &MusicFormatter::lstNoteValue_Click);
    wire(lstNoteVolume, &MusicFormatter::lstNoteVolume_Click);
    wire(lstNoteTechnique, &MusicFormatter::lstNoteTechnique_Click);
    wire(lstChordLength, &MusicFormatter::lstChordLength_Click);
    wire(lstChordTechnique, &MusicFormatter::lstChordTechnique_Click);
    wire(Combo3, &MusicFormatter::Combo3_Click);
    wire(Combo4, &MusicFormatter::Combo4_Click);
    wire(lstBarTime1, &MusicFormatter::lstBarTime1_Click);
    wire(Combo1, &MusicFormatter::Combo1_Click);
    // textEdited fires only for the user's typing, not for setText, so the refill calls
    // Text2_Change itself.
    connect(Text2, &QLineEdit::textEdited, this, [this] { quietly([&] { Text2_Change(); }); });
    // clicked fires only for the user, not for setChecked, so the refill calls chkRepeat_Click
    // itself.
    connect(chkRepeat, &QCheckBox::clicked, this, [this] { quietly([&] { chkRepeat_Click(0); }); });
}

// Worked: item 3 is selected and the user types "3x"; the text no longer matches item 3, so the
// result is -1.
int MusicFormatter::listIndex(const QComboBox* box) {
    const int i = box->currentIndex();
    if (i < 0 || box->currentText() != box->itemText(i))
        return -1;
    return i;
}

void MusicFormatter::select(QComboBox* box, int index, void (MusicFormatter::*handler)()) {
    setIndexQuietly(box, index);
    (this->*handler)();
}

// Looks up the chord from the view's current track, bar and strum each time it is called, so it
// follows the cursor.
Chord& MusicFormatter::chord() const {
    const mainwindow::ViewState& v = m_view.view();
    return FileManipulation::chordAt(v.CurrentTrack, v.CurrentBar, v.CurrentStrum);
}

Bar& MusicFormatter::bar() const {
    const mainwindow::ViewState& v = m_view.view();
    return FileManipulation::barAt(v.CurrentTrack, v.CurrentBar);
}

Note* MusicFormatter::cursorNote() const {
    const int s = m_view.view().CurrentString;
    // Rows outside 1..7 have no note; the writable chord is reached only after this check.
    if (s < 1 || s > 7)
        return nullptr;
    return &chord().note(s);
}

const Chord& MusicFormatter::shownChord() const {
    const mainwindow::ViewState& v = m_view.view();
    return FileManipulation::readChord(v.CurrentTrack, v.CurrentBar, v.CurrentStrum);
}

const Bar& MusicFormatter::shownBar() const {
    const mainwindow::ViewState& v = m_view.view();
    return FileManipulation::readBar(v.CurrentTrack, v.CurrentBar);
}

const Note* MusicFormatter::shownNote() const {
    const int s = m_view.view().CurrentString;
    if (s < 1 || s > 7)
        return nullptr;
    return &shownChord().note(s);
}

void MusicFormatter::refreshKey() {
    // The key places the cursor by the drawing, so what the refill changed is drawn first.
    drawHeld();
    m_view.picDocument_KeyDown(84, 0);
}

void MusicFormatter::redraw() {
    // E.g. the refill runs seven handlers that each ask to redraw; each only sets the flag, and
    // drawHeld draws once.
    if (m_refilling > 0) {
        m_redrawHeld = true;
        return;
    }
    m_view.RefreshDrawing();
}

void MusicFormatter::drawHeld() {
    if (!m_redrawHeld)
        return;
    // Cleared before drawing, so a second drawHeld does nothing.
    m_redrawHeld = false;
    m_view.RefreshDrawing();
}

void MusicFormatter::focusDocument() {
    // A user's choice has had the keyboard handed back by the focus rule already.
    if (m_focusGiven)
        return;
    // Wrapped so a focus failure does not stop the caller's later steps, such as refreshKey.
    quietly([this] { m_view.focusDocument(); });
}

// ---------------------------------------------------------------------------------------------
// The refill

void MusicFormatter::SetMusicFormatter() {
    // The cursor must name a chord; without one nothing can be shown.
    shownChord();

    // Each handler the refill runs would draw the whole view again (seven times per cursor
    // move); the view is drawn once, at the end, when any of them asked.
    struct Refill {
        MusicFormatter& f;
        // A counter, not a flag, so a refill started inside another only draws when the outermost
        // one ends.
        explicit Refill(MusicFormatter& fm) : f(fm) { ++f.m_refilling; }
        ~Refill() {
            // Runs in the destructor, so it also runs when the refill leaves early by an
            // exception; quietly keeps the destructor from throwing.
            if (--f.m_refilling == 0)
                quietly([this] { f.drawHeld(); });
        }
    } refill(*this);

    // Each setting stands on its own: one that fails clears its own control and the rest go on.
    auto step = [](QComboBox* box, const std::function<void()>& f) {
        // The first failure inside f ends that setting; its control is cleared without running a
        // handler.
        try {
            f();
        } catch (...) {
            if (box)
                setIndexQuietly(box, -1);
        }
    };

    step(nullptr, [this] {
        // No box is passed, so a failure leaves the text box as it was; Text2_Change then writes
        // the text back and asks for the held redraw.
        const QSignalBlocker block(Text2);
        Text2->setText(shownChord().Text);
        Text2_Change();
    });
    step(lstChordLength, [this] {
        // Lengths are stored in reverse: code 6 is item 0 ("1/1 Note") and code 4 item 2 ("1/4
        // Note").
        const int16_t code = shownChord().Length;
        if (code < 0 || code > 6)
            throw vb::RangeError();
        select(lstChordLength, 6 - code, &MusicFormatter::lstChordLength_Click);
    });
    step(Combo3, [this] {
        const int32_t stroke = shownChord().Stroke;
        if (stroke < 0 || stroke > 2)
            throw vb::RangeError();
        select(Combo3, stroke, &MusicFormatter::Combo3_Click);
    });
    step(lstChordTechnique, [this] {
        const QString code = shownChord().Technique;
        // E.g. a stored "-1" gives item 0, whose code is "", so the round trip fails and the list
        // is cleared.
        const std::optional<int> item = chordTechniqueItem(code);
        // An item standing for another code ("8" read as Tie) would rewrite the chord on a move.
        if (!item || chordTechniqueCode(*item) != code)
            throw vb::RangeError();
        select(lstChordTechnique, *item, &MusicFormatter::lstChordTechnique_Click);
    });
    step(Combo4, [this] {
        const int16_t mod = shownChord().LengthMod;
        if (mod < 0 || mod > 2)
            throw vb::RangeError();
        select(Combo4, mod, &MusicFormatter::Combo4_Click);
    });
    step(lstNoteVolume, [this] {
        const Note* n = shownNote();
        // No note under the cursor clears the volume list, just as an out-of-range volume does.
        if (!n || n->Volume < 0 || n->Volume > 6)
            throw vb::RangeError();
        select(lstNoteVolume, n->Volume, &MusicFormatter::lstNoteVolume_Click);
    });
    step(lstNoteValue, [this] {
        const Note* n = shownNote();
        // No handler runs here, so showing a value never writes a fret; the matching item is
        // selected, e.g. "(dead)" selects item 1.
        setTextQuietly(lstNoteValue, controls::shownText(noteValueText(n ? n->Fret.str() : QString())));
    });
    step(lstNoteTechnique, [this] {
        const Note* n = shownNote();
        // Without a note the empty code is looked up, which finds item 0.
        const std::optional<int> item = noteTechniqueItem(n ? n->Technique.str() : QString());
        if (!item)
            throw vb::RangeError();
        select(lstNoteTechnique, *item, &MusicFormatter::lstNoteTechnique_Click);
    });
    // Text only, with no handler: a beat count no item shows leaves the list with nothing
    // selected.
    step(lstBarTime1, [this] { setTextQuietly(lstBarTime1, QString::number(shownBar().Beats)); });
    step(Combo1, [this] { setTextQuietly(Combo1, QString::number(shownBar().BeatUnit)); });
    step(nullptr, [this] { lblPropertiesOptions[3]->setText(QString::number(shownBar().RepeatCount)); });
    step(nullptr, [this] {
        const bool open = shownBar().OpenRepeat;
        // The handler runs only when the shown state differs. It also calls refreshKey, which can
        // start a nested refill.
        if (chkRepeat->isChecked() == open)
            return;
        {
            const QSignalBlocker block(chkRepeat);
            chkRepeat->setChecked(open);
        }
        chkRepeat_Click(0);
    });
}

void MusicFormatter::selectChordLength(int item) {
    // Runs the handler, so the chord's length is written just as when the user chooses it.
    select(lstChordLength, item, &MusicFormatter::lstChordLength_Click);
}

// ---------------------------------------------------------------------------------------------
// Note value, technique and volume

void MusicFormatter::lstNoteValue_Click() {
    const mainwindow::ViewState& v = m_view.view();
    // Typed text gives -1, hence nullopt and no write; item 0 writes an empty fret.
    if (const std::optional<QString> fret = fretOfNoteValueItem(listIndex(lstNoteValue)))
        FileManipulation::SetNoteFret(v.CurrentTrack, v.CurrentBar, v.CurrentStrum, v.CurrentString, *fret);
    focusDocument();
    refreshKey();
}

void MusicFormatter::lstNoteTechnique_Click() {
    // Typed text gives -1, whose code is "", so the note's technique is cleared.
    const QString code = noteTechniqueCode(listIndex(lstNoteTechnique));
    if (Note* n = cursorNote())
        n->Technique = code;
    redraw();
    focusDocument();
}

void MusicFormatter::lstNoteVolume_Click() {
    // -1 when the text is no item; it is stored as it is, and the next refill then finds it out of
    // range and clears the list.
    const int index = listIndex(lstNoteVolume);
    if (Note* n = cursorNote())
        n->Volume = static_cast<int16_t>(index);
    redraw();
    focusDocument();
}

void MusicFormatter::imgApplyToChord_Click(int) {
    // With no valid selection, item 0 is selected and its handler writes that volume to the cursor
    // note before it is copied to every note.
    if (listIndex(lstNoteVolume) == -1)
        select(lstNoteVolume, 0, &MusicFormatter::lstNoteVolume_Click);
    const int16_t v = static_cast<int16_t>(listIndex(lstNoteVolume));
    // Every note of the chord, including ones that have no fret.
    for (Note& n : chord().Notes)
        n.Volume = v;
    redraw();
    refreshKey();
    focusDocument();
}

// ---------------------------------------------------------------------------------------------
// Chord length, stroke, modifier and technique

void MusicFormatter::lstChordLength_Click() {
    const int i = listIndex(lstChordLength);
    // Typed text leaves the length as it was; item 2 stores length 4.
    if (i >= 0 && i <= 6)
        chord().Length = static_cast<int16_t>(6 - i);
    focusDocument();
    quietly([this] { redraw(); });
}

void MusicFormatter::Combo3_Click() {
    const int i = listIndex(Combo3);
    if (i >= 0 && i <= 2)
        chord().Stroke = i;
    redraw();
    focusDocument();
}

void MusicFormatter::Combo4_Click() {
    // The nested Combo4_Click finds item 0 and writes it; the outer call then writes the same
    // value.
    if (listIndex(Combo4) == -1)
        select(Combo4, 0, &MusicFormatter::Combo4_Click);
    chord().LengthMod = static_cast<int16_t>(listIndex(Combo4));
    redraw();
    focusDocument();
}

void MusicFormatter::lstChordTechnique_Click() {
    // Typed text gives nullopt and leaves the technique; item 9 stores "22".
    if (const std::optional<QString> code = chordTechniqueCode(listIndex(lstChordTechnique)))
        chord().Technique = *code;
    redraw();
    focusDocument();
}

// ---------------------------------------------------------------------------------------------
// Chord text and the tempo prompt

void MusicFormatter::Text2_Change() {
    // Each edit writes the whole text back.
    chord().Text = Text2->text();
    redraw();
}

void MusicFormatter::Text2_KeyDown(int KeyCode, int) {
    // 13 comes from eventFilter, for Return or Enter.
    if (KeyCode == 13)
        focusDocument();
}

void MusicFormatter::ShowTempoPrompt() {
    frmMisc& misc = m_view.statusWindow();
    // Set again each time the prompt opens, so OK and Cancel reach this formatter.
    misc.handlers().tempoOk = [this] { Command7_Click(); };
    misc.handlers().tempoCancel = [this] { Command8_Click(); };
    misc.ShowMisc(9);
    misc.Text1()->setText(QString::number(Document.Speed));
    m_view.showModal(misc);
}

void MusicFormatter::Command7_Click() {
    // OK can arrive after the prompt has been unloaded; then nothing is done.
    if (!frmMisc::isLoaded())
        return;
    const QString text = frmMisc::instance().Text1()->text();
    // On failure the prompt stays open with the text as typed.
    if (!vb::IsNumericAndAbove(text, 10)) {
        platform::MsgBox("Please insert an integer between 10 and 999.", platform::vbCritical, "Error");
        return;
    }
    // E.g. "120" becomes the chord text "t=120".
    chord().Text = "t=" + text;
    redraw();
    frmMisc::Unload();
    // The box shows the marker at once, so the next keystroke there cannot write the old text back.
    const QSignalBlocker block(Text2);
    Text2->setText(shownChord().Text);
}

void MusicFormatter::Command8_Click() { frmMisc::Unload(); }

// ---------------------------------------------------------------------------------------------
// Bar properties and the task links

void MusicFormatter::lstBarTime1_Click() {
    // The text is converted with CInt, so e.g. "7" gives 7; a count beatsHeld rejects leaves the
    // bar unchanged.
    const int16_t beats = vb::CInt(lstBarTime1->currentText());
    if (document::beatsHeld(beats))
        bar().Beats = beats;
    redraw();
}

void MusicFormatter::Combo1_Click() {
    const int16_t unit = vb::CInt(Combo1->currentText());
    if (document::beatUnitHeld(unit))
        bar().BeatUnit = unit;
    redraw();
}

void MusicFormatter::chkRepeat_Click(int) {
    // Any state other than unchecked counts as open.
    bar().OpenRepeat = chkRepeat->checkState() != Qt::Unchecked;
    redraw();
    focusDocument();
    quietly([this] { refreshKey(); });
}

void MusicFormatter::lblPropertiesOptions_MouseDown(int Index, int Button) {
    if (Index != 3)
        return;
    QLabel* count = lblPropertiesOptions[3];
    const QString caption = count->text();
    QString next;
    // Button 1 steps up, any other button steps down, and both wrap: the maximum goes up to "0"
    // and "0" goes down to the maximum. E.g. "3" becomes "4" or "2".
    if (Button == 1)
        next = caption == QString::number(document::kMaxRepeatCount)
                   ? QStringLiteral("0")
                   : QString::number(vb::add16(vb::CInt(caption), 1));
    else
        next = caption == QLatin1String("0") ? QString::number(document::kMaxRepeatCount)
                                             : QString::number(vb::sub16(vb::CInt(caption), 1));
    count->setText(next);
    // The bar takes the new count from the label's text, so label and bar agree.
    bar().RepeatCount = vb::CInt(next);
    redraw();
    focusDocument();
    refreshKey();
}

void MusicFormatter::lblPropertiesOptions_Click(int Index) {
    // Entry 3, the repeat count, has no click action; it is handled in MouseDown.
    switch (Index) {
    case 0:
        if (m_host.showSidebarOption)
            m_host.showSidebarOption(2);
        break;
    case 1:
        m_view.mnuFileProperties_Click();
        break;
    case 2:
        if (m_host.showHelp)
            m_host.showHelp(12);
        break;
    default:
        break;
    }
}

void MusicFormatter::lblPropertiesOptions_MouseMove(int Index) {
    sidebar::HighlightLabel(lblPropertiesOptions, Index);
}

bool MusicFormatter::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Text2 && event->type() == QEvent::KeyPress) {
        const auto* k = static_cast<QKeyEvent*>(event);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter)
            quietly([this] { Text2_KeyDown(13, 0); });
    }
    // The filter only watches: the base result is returned, so the Return key still reaches the
    // box.
    return QObject::eventFilter(watched, event);
}

}  // namespace formatter
