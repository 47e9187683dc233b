/*
 * Builds the Drum Machine page on the toolbox panel and runs it: track name and volume links, a
 * grid picture, one clear cross per group of four steps, a speed box, the option links and a
 * hidden instrument list. The hits live in DrumGrid(), indexed [step][track]. Clicks toggle cells
 * there and sound the track's note, and every change redraws the whole picture. Play copies the
 * notes and volumes into m_stepNotes and m_stepVolumes, starts the timer whose thread handler
 * walks the steps, and hides the toolbox behind frmMisc until its stop handler runs StopDrumBeat.
 * Save and Open go through CommonDialog1, whose FileName also supplies the title and the printout
 * heading.
 */
#include "toolbox/rhythm/DrumMachinePage.h"

#include "document/PercussionNames.h"
#include "mainwindow/frmMisc.h"
#include "platform/controls/DropDown.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/inputfile/InputFile.h"
#include "platform/printer/PrinterSurface.h"
#include "platform/userdata/UserData.h"
#include "platform/savefile/SaveFile.h"
#include "platform/vb/Vb.h"
#include "playback/MIDI_CMD.h"
#include "playback/ctlHiPreTimer.h"
#include "render/DrawingSurface.h"
#include "toolbox/rhythm/DrumBeatFile.h"
#include "toolbox/shell/ClickKeys.h"
#include "toolbox/shell/DrumGrid.h"
#include "toolbox/shell/frmToolbox.h"

#include <QComboBox>
#include <QDate>
#include <QEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

#include <algorithm>
#include <cmath>

namespace toolbox::rhythm {

namespace {

// The names the 16 track labels start with, top row first.
const char* const kDesign[16] = {"Crash Cymbal 1",  "Crash Cymbal 2", "Splash Cymbal",  "Chinese Cymbal",
                                 "Cowbell",         "Ride Bell",      "Ride Cymbal 2",  "Open High-Hat",
                                 "Closed High-Hat", "Pedal High-Hat", "Side Stick",     "Acoustic Snare",
                                 "Low-Mid Tom",     "Low Tom",        "High Floor Tom", "Acoustic Bass Drum"};

// kRed marks a hit cell and the clear crosses; kPale and kKhaki alternate between columns of
// blocks.
constexpr uint32_t kRed = 0x0000FF;
constexpr uint32_t kPale = 0xCFFAFE;
constexpr uint32_t kKhaki = 0xA0E6EF;

// Draws a 12-pixel box in colour 0 and, one pixel inside it, a box in the given colour.
void DrawDrumCell(render::DrawingSurface& s, int x, int y, uint32_t colour) {
    s.LineBox(x, y, x + 12, y + 12, 0);
    s.LineBox(x + 1, y + 1, x + 11, y + 11, colour);
}

// Draws the 4 by 4 block whose first cell is (step, track). A hit cell is drawn in kRed whatever
// the block's colour.
void DrawDrumBlock(render::DrawingSurface& s, int track, int step, uint32_t colour) {
    for (int t = track; t < track + 4; ++t)
        for (int st = step; st < step + 4; ++st) {
            const QPoint at = drumCellCorner(st, t);
            DrawDrumCell(s, at.x(), at.y(), DrumGrid()[st][t] ? kRed : colour);
        }
}

}  // namespace

// Step 5 gives x = 56 * 1 + 12 * 1 = 68, and step 15 gives 168 + 36 = 204. The last cell ends at
// 216, inside the 217-pixel picture.
QPoint drumCellCorner(int step, int track) {
    return {56 * (step / 4) + 12 * (step % 4), 56 * (track / 4) + 12 * (track % 4)};
}

// Name i in the list maps to note 35 + i, so the 46 names cover 35 to 80. A name that is not in
// the list, the empty name included, gives 0.
int16_t DrumNoteFromName(const QString& name) {
    for (int i = 0; i < 46; ++i)
        if (name == document::kPercussionNames[i])
            return static_cast<int16_t>(35 + i);
    return 0;
}

// Outside 35 to 80 the result is an empty name, which is why the constructor gives each track
// label a minimum size.
QString DrumNameFromNote(int note) {
    return note >= 35 && note <= 80 ? document::kPercussionNames[note - 35] : QString();
}

// Keeps the text after the last backslash and then after the last slash, so both separators work.
// "C:\beats\a.kzd" gives "a.kzd", a path with neither separator comes back whole, and an empty
// path stays empty.
QString GetShortFileName(const QString& path) {
    return path.mid(path.lastIndexOf('\\') + 1).section('/', -1);
}

// The fixed size matches the surface. Mouse tracking makes moves without a pressed button reach
// onMouseMove.
DrumGridPicture::DrumGridPicture(QWidget* parent)
    : QWidget(parent), m_surface(std::make_unique<render::ImageSurface>(217, 217)) {
    setObjectName("picDrumMachine");
    setFixedSize(217, 217);
    setMouseTracking(true);
    setCursor(Qt::PointingHandCursor);
    // Tab reaches the grid; a click does not take the keyboard from where the user left it.
    setFocusPolicy(Qt::TabFocus);
}

DrumGridPicture::~DrumGridPicture() = default;

void DrumGridPicture::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.drawImage(0, 0, m_surface->image());
    if (!hasFocus())
        return;
    // Drawn over the cell's own border, in the light of a focused link, with a white inner edge
    // so it shows on a hit as well as on an empty cell.
    const QPoint at = drumCellCorner(m_cursor.x(), m_cursor.y());
    p.setBrush(Qt::NoBrush);
    // The 2-pixel pen, centred one pixel in, lies over the cell's outer border.
    p.setPen(QPen(qtColour(kHoverColour), 2, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    p.drawRect(QRectF(at.x() + 1, at.y() + 1, 11, 11));
    p.setPen(QPen(Qt::white, 1));
    p.drawRect(QRectF(at.x() + 2.5, at.y() + 2.5, 8, 8));
}

void DrumGridPicture::mousePressEvent(QMouseEvent* e) {
    // 1 for the left button, 2 for the right and 4 for any other button.
    const int button = e->button() == Qt::LeftButton ? 1 : e->button() == Qt::RightButton ? 2 : 4;
    const QPoint at = e->position().toPoint();
    if (onMouseDown)
        runHandler([&] { onMouseDown(button, at.x(), at.y()); });
}

// Any movement over the grid clears the window's hover highlights.
void DrumGridPicture::mouseMoveEvent(QMouseEvent*) { runHandler(onMouseMove); }

void DrumGridPicture::keyPressEvent(QKeyEvent* e) {
    const QPoint was = m_cursor;
    switch (gridCursorKey(e, m_cursor, QSize(16, 16), -1)) {
    case GridKey::NotMine:
        // Keys the grid does not use, Tab among them, go on to the base class.
        QWidget::keyPressEvent(e);
        return;
    case GridKey::Press: {
        // The middle of the cell, through the mouse's own handler.
        const QPoint at = drumCellCorner(m_cursor.x(), m_cursor.y()) + QPoint(6, 6);
        if (onMouseDown)
            runHandler([&] { onMouseDown(1, at.x(), at.y()); });
        return;
    }
    case GridKey::Handled:
        // The picture is repainted only when the cursor has moved.
        if (m_cursor != was)
            update();
        return;
    }
}

void DrumGridPicture::focusInEvent(QFocusEvent* e) {
    QWidget::focusInEvent(e);
    // Repaints so the cursor ring appears or disappears with the focus.
    update();
}

void DrumGridPicture::focusOutEvent(QFocusEvent* e) {
    QWidget::focusOutEvent(e);
    update();
}

// The links are registered with addLink in index order. lblTrackInstrument(t) and
// lblTrackVolume(t) later look them up by that index, so the order here defines the track numbers.
DrumMachinePage::DrumMachinePage(frmToolbox& window, ToolPanel& panel) : QObject(&panel), m_window(window) {
    setObjectName("DrumMachinePage");
    DrumMachineTitle = new QLabel(&panel);
    DrumMachineTitle->setTextFormat(Qt::PlainText);  // a file name
    DrumMachineTitle->setObjectName("DrumMachineTitle");
    DrumMachineTitle->setGeometry(24, 6, 300, 16);
    QFont small = panel.font();
    small.setPointSizeF(7);
    for (int t = 0; t < 16; ++t) {
        // The grid's top (32) plus the row offset used by drumCellCorner, less one pixel. Track 5
        // gives 32 + 56 + 12 - 1 = 99, against a grid row that starts at 100.
        const int y = 32 + 56 * (t / 4) + 12 * (t % 4) - 1;
        ToolLabel* name = window.addLink("lblTrackInstrument", t, kDesign[t], &panel, 24, y);
        name->setFont(small);
        name->adjustSize();
        // A beat file with an unknown note leaves the name empty; it must still be clickable.
        name->setMinimumSize(40, name->height());
        name->onClick = [this, t] { lblTrackInstrument_Click(t); };
        ToolLabel* vol = window.addLink("lblTrackVolume", t, "10", &panel, 128, y);
        vol->setFont(small);
        vol->adjustSize();
        // "1" to "9" would be a target a few pixels wide: each volume is as easy to hit as "10",
        // reaching to just short of the grid.
        vol->setMinimumWidth(20);
        // Mouse-down rather than click, so the button can be read: the left button steps the
        // volume up and any other steps it down.
        vol->onMouseDown = [this, t](int button) { lblTrackVolume_MouseDown(t, button); };
        vol->installEventFilter(this);
    }
    picDrumMachine = new DrumGridPicture(&panel);
    picDrumMachine->move(152, 32);
    picDrumMachine->onMouseDown = [this](int b, int x, int y) { picDrumMachine_MouseDown(b, x, y); };
    picDrumMachine->onMouseMove = [&window] { window.ClearHoverHighlights(); };

    // x = 168 + 56k puts cross k under grid block k: 152 for the grid, plus 56k, plus 16.
    for (int k = 0; k < 4; ++k) {
        auto* cross = new ToolLabel(QString::fromUtf8("\u2716"), &panel, k);
        cross->setObjectName(QString("imgClearDrumBeat(%1)").arg(k));
        cross->setForeColor(kRed);
        cross->setCursor(Qt::PointingHandCursor);
        cross->move(168 + 56 * k, 252);
        cross->adjustSize();
        cross->onClick = [this, k] { imgClearDrumBeat_Click(k); };
    }
    auto* speedCaption = new QLabel("Speed (BPM):", &panel);
    speedCaption->move(24, 256);
    speedCaption->adjustSize();
    // The speed is kept as text. It is checked on focus out and again when the beat starts, and it
    // is saved as written.
    DrumSpeed = new QLineEdit("240", &panel);
    DrumSpeed->setObjectName("DrumSpeed");
    DrumSpeed->setMaxLength(4);
    DrumSpeed->setGeometry(104, 252, 40, 21);
    DrumSpeed->installEventFilter(this);

    const char* links[] = {"Hear this Drum Beat", "Learn to use the Drum Machine...", "Save this Drum Beat",
                           "Open a Drum Beat", "Print this Drum Beat"};
    // The index of each link selects its action in lblDrumMachineOption_Click: 0 plays, 1 shows
    // help, 2 saves, 3 opens and 4 prints.
    const QPoint at[] = {{24, 280}, {24, 298}, {230, 280}, {230, 298}, {24, 316}};
    for (int i = 0; i < 5; ++i) {
        ToolLabel* l = window.addLink("lblDrumMachineOption", i, links[i], &panel, at[i].x(), at[i].y());
        l->onClick = [this, i] { lblDrumMachineOption_Click(i); };
    }

    // The list stays hidden until a track name is clicked, and it is then moved over that name.
    lstInstruments = new controls::DropDown(&panel);
    lstInstruments->setObjectName("lstInstruments");
    // Only a listed name has a note: a typed one would play note 0 and save as -35.
    lstInstruments->setEditable(false);
    for (const char* n : document::kPercussionNames)
        lstInstruments->addItem(n);
    lstInstruments->setCurrentText("Acoustic Bass Drum");
    lstInstruments->setFixedWidth(120);
    lstInstruments->hide();
    connect(lstInstruments, &QComboBox::activated, this,
            [this] { runHandler([this] { lstInstruments_Click(); }); });
    auto* hider = new ToolLabel(QString::fromUtf8("\u00D7"), &panel);
    hider->setObjectName("imgDrumListHider");
    hider->setGeometry(8, 0, 16, 16);
    hider->hide();
    hider->onClick = [this] { imgDrumListHider_Click(); };
    imgDrumListHider = hider;
    // popUpKeys gets the label of the track being edited and the same close action as the ×
    // button.
    popUpKeys(
        lstInstruments, [this] { return lblTrackInstrument(EditedDrumTrack); },
        [this] { imgDrumListHider_Click(); });

    // The open list first; then the table row by row, the grid beside it, the row under them and
    // the links.
    std::vector<QWidget*> order{lstInstruments, hider};
    for (int t = 0; t < 16; ++t) {
        order.push_back(lblTrackInstrument(t));
        order.push_back(lblTrackVolume(t));
    }
    order.push_back(picDrumMachine);
    order.push_back(DrumSpeed);
    for (int k = 0; k < 4; ++k)
        order.push_back(panel.findChild<QWidget*>(QString("imgClearDrumBeat(%1)").arg(k)));
    for (ToolLabel* l : window.labels("lblDrumMachineOption"))
        order.push_back(l);
    tabChain(order);

    // The timer is created disabled in effect; PlayDrumBeat sets its interval and enables it.
    tmrDrumMachine = ctlHiPreTimer::create(this, 0, true, 0);
    tmrDrumMachine->setObjectName("tmrDrumMachine");
    // The beat keeps time on the timer's thread.
    tmrDrumMachine->setThreadHandler([this] { tmrDrumMachine_Timer(); });

    // One dialog serves both saving and opening, so both use this filter and extension.
    CommonDialog1.Filter = "Plectrona 3.x Drum Sequences|*.kzd";
    CommonDialog1.DefaultExt = "kzd";

    // The first drawing of the grid waits for the window's DrumMachine start-up step.
    window.setInitialiser(toolbox::InitStep::DrumMachine, [this] { InitDrumMachine(); });
}

bool DrumMachinePage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == DrumSpeed && event->type() == QEvent::FocusOut)
        runHandler([this] { DrumSpeed_Validate(); });
    // The plus key on a volume link is consumed even while it auto-repeats, so holding it down
    // steps the volume only once.
    if (event->type() == QEvent::KeyPress) {
        // Every link steps down by the keys of a right click; plus steps a volume up as Return does,
        // once a press as a click would.
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool up = key->key() == Qt::Key_Plus;
        for (int t = 0; up && t < 16; ++t)
            if (watched == lblTrackVolume(t)) {
                if (!key->isAutoRepeat())
                    runHandler([this, t] { lblTrackVolume_MouseDown(t, 1); });
                return true;
            }
    }
    return QObject::eventFilter(watched, event);
}

ToolLabel* DrumMachinePage::lblTrackInstrument(int t) const {
    // Throws if t is outside the registered labels.
    return m_window.labels("lblTrackInstrument").at(static_cast<size_t>(t));
}

ToolLabel* DrumMachinePage::lblTrackVolume(int t) const {
    return m_window.labels("lblTrackVolume").at(static_cast<size_t>(t));
}

// Reads the label's text, which this page writes only as 1 to 10.
int DrumMachinePage::volume(int t) const { return lblTrackVolume(t)->text().toInt(); }

void DrumMachinePage::InitDrumMachine() { DrawDrumGrid(); }

// g selects the track block and h the step block. Step blocks 0 and 2 are drawn pale and 1 and 3
// khaki.
void DrumMachinePage::DrawDrumGrid(render::DrawingSurface& s) {
    for (int g = 0; g < 4; ++g)
        for (int h = 0; h < 4; ++h)
            DrawDrumBlock(s, 4 * g, 4 * h, (h % 2 == 0) ? kPale : kKhaki);
}

void DrumMachinePage::DrawDrumGrid() {
    DrawDrumGrid(picDrumMachine->surface());
    picDrumMachine->update();
}

void DrumMachinePage::picDrumMachine_MouseDown(int, int X, int Y) {
    // Takes 8 pixels off for each group gap to the left of the point, then scales the rest across
    // 16 cells. X = 60 lies past one gap, so x = 52 and 52 / 193 * 16 = 4.3, which is step 4. X =
    // 200 gives 176, which is step 14.
    auto gaps = [](int v) { return v > 168 ? 3 : v > 112 ? 2 : v > 56 ? 1 : 0; };
    const double x = X - 8 * gaps(X);
    const double y = Y - 8 * gaps(Y);
    const int step = static_cast<int>(std::floor(x / 193 * 16));
    const int track = static_cast<int>(std::floor(y / 193 * 16));
    if (step < 0 || step > 15 || track < 0 || track > 15)
        return;
    bool& cell = DrumGrid()[step][track];
    cell = !cell;
    // Only a hit being turned on sounds, on channel 9 (the percussion channel counted from zero),
    // at velocity volume * 12: volume 10 plays at 120.
    if (cell)
        NoteOn(9, DrumNoteFromName(lblTrackInstrument(track)->text()), vb::CInt(volume(track) * 12.0));
    DrawDrumGrid();
}

void DrumMachinePage::imgClearDrumBeat_Click(int Index) {
    // Cross k clears steps 4k to 4k + 3 on every track.
    for (int s = 4 * Index; s < 4 * Index + 4 && s < 16; ++s)
        DrumGrid().at(static_cast<size_t>(s)).fill(false);
    DrawDrumGrid();
}

void DrumMachinePage::lblTrackInstrument_Click(int Index) {
    ToolLabel* l = lblTrackInstrument(Index);
    lstInstruments->move(l->pos());
    lstInstruments->show();
    lstInstruments->raise();
    // Runs before the list takes the focus, so the list opens on the track's current name.
    lstInstruments->setCurrentText(l->text());
    // The keys choose from the list the user has just opened, not in the speed box.
    lstInstruments->setFocus();
    imgDrumListHider->move(imgDrumListHider->x(), lstInstruments->y() + 2);
    imgDrumListHider->show();
    imgDrumListHider->raise();
    // Recorded so that lstInstruments_Click and popUpKeys know which track is being edited.
    EditedDrumTrack = static_cast<int16_t>(Index);
}

void DrumMachinePage::lstInstruments_Click() {
    ToolLabel* l = lblTrackInstrument(EditedDrumTrack);
    l->setText(lstInstruments->currentText());
    // The width follows the new name.
    l->adjustSize();
    imgDrumListHider_Click();
}

void DrumMachinePage::imgDrumListHider_Click() {
    lstInstruments->hide();
    imgDrumListHider->hide();
}

void DrumMachinePage::lblTrackVolume_MouseDown(int Index, int Button) {
    int v = volume(Index);
    // The left button (1) steps up and wraps 10 to 1; any other button steps down and wraps 1 to
    // 10.
    v = Button == 1 ? (v >= 10 ? 1 : v + 1) : (v <= 1 ? 10 : v - 1);
    lblTrackVolume(Index)->setText(QString::number(v));
    lblTrackVolume(Index)->adjustSize();
}

void DrumMachinePage::DrumSpeed_Validate() {
    // Anything that is not a number above 29 becomes 30, so the slowest speed is 30 BPM.
    if (!vb::IsNumericAndAbove(DrumSpeed->text(), 29))
        DrumSpeed->setText("30");
}

void DrumMachinePage::lblDrumMachineOption_Click(int Index) {
    switch (Index) {
    case 0:
        PlayDrumBeat();
        break;
    case 1:
        m_window.ShowToolHelp(1);
        break;
    case 2:
        vb::guarded([this] { SaveDrumBeat(); });
        break;
    case 3:
        vb::guarded([this] { OpenDrumBeat(); });
        break;
    case 4:
        PrintDrumTab();
        break;
    default:
        return;
    }
    // Runs after every listed option, not only save and open. The title shows the dialog's last
    // file name, empty when none has been chosen.
    DrumMachineTitle->setText(GetShortFileName(CommonDialog1.FileName));
}

void DrumMachinePage::PlayDrumBeat() {
    DrumStep = 0;
    m_window.repaint();
    // A start straight from the link skips the box's own check; apply it first.
    DrumSpeed_Validate();
    // Taken now: the steps run away from the labels, which stay hidden while the beat plays.
    for (int t = 0; t < 16; ++t) {
        m_stepNotes[size_t(t)] = DrumNoteFromName(lblTrackInstrument(t)->text());
        m_stepVolumes[size_t(t)] = volume(t);
    }
    // One step per beat: 240 BPM gives 60000 / 240 = 250 ms between steps.
    tmrDrumMachine->setInterval(vb::CLng(60000.0 / vb::toDouble(DrumSpeed->text())));
    tmrDrumMachine->setEnabled(true);
    m_window.hide();
    frmMisc& misc = frmMisc::instance(&m_window);
    // The stop handler goes through a QPointer, so a page that has been destroyed is not called.
    misc.handlers().stopDrumBeat = [self = QPointer<DrumMachinePage>(this)] {
        if (self)
            self->StopDrumBeat();
    };
    misc.show();
    misc.ShowMisc(0);
}

// Runs on the timer's thread and sounds every hit in column DrumStep from the copied notes and
// volumes. Each note is guarded on its own, so one that fails does not silence the rest. After
// step 15 it wraps to 0.
void DrumMachinePage::tmrDrumMachine_Timer() {
    for (int t = 0; t < 16; ++t)
        if (DrumGrid()[DrumStep][t])
            vb::guarded(
                [&] { NoteOn(9, m_stepNotes[size_t(t)], vb::CInt(m_stepVolumes[size_t(t)] * 12.0)); });
    DrumStep = DrumStep == 15 ? 0 : static_cast<int16_t>(DrumStep + 1);
}

void DrumMachinePage::StopDrumBeat() {
    // The timer first, joining its thread: no step sounds after the stop.
    vb::guardedSteps({[this] { tmrDrumMachine->setEnabled(false); }, [] { frmMisc::Unload(); },
                      [this] {
                          m_window.repaint();
                          m_window.show();
                      }});
}

QByteArray DrumMachinePage::drumBeatBytes() const {
    vb::LineWriter out;
    // 16 × 1600 lines of at most 7 bytes ("False" and its line end), plus the header lines.
    out.reserve(16 * 1600 * 7 + 400);
    for (int t = 0; t < 16; ++t)
        out.line(QString::number(DrumNoteFromName(lblTrackInstrument(t)->text()) - 35));
    for (int t = 0; t < 16; ++t)
        out.line(QString::number(volume(t) * 12));
    out.line(DrumSpeed->text());
    for (int t = 0; t < 16; ++t)
        for (int k = 0; k < 1600; ++k)
            out.line(std::string_view(k < 16 && DrumGrid()[k][t] ? "True" : "False"));
    return out.take();
}

void DrumMachinePage::SaveDrumBeat() {
    // Nothing is written if the dialog is cancelled or replacing an existing file is declined.
    if (!CommonDialog1.ShowSave() || !platform::MayReplaceFile(CommonDialog1.FileName))
        return;
    // A beat the disk refused must not look saved, and a half-written one must not replace the
    // file that was there.
    const QString error = platform::saveWholeFile(CommonDialog1.FileName, drumBeatBytes());
    // An empty error text means the file was written.
    if (!error.isEmpty())
        platform::MsgBox("Plectrona could not save this file. " + error, platform::vbCritical, "Error");
}

void DrumMachinePage::OpenDrumBeat() {
    // Kept so that a refused file restores the name shown in the title.
    const QString before = CommonDialog1.FileName;
    if (!CommonDialog1.ShowOpen())
        return;
    // A file that is not opened leaves the title naming the beat still shown.
    const auto refuse = [&](const QString& text) {
        platform::MsgBox(text, platform::vbCritical, "Error");
        CommonDialog1.FileName = before;
    };
    const platform::InputBytes file = platform::readInputFile(CommonDialog1.FileName, kMaxDrumBeatBytes);
    // An oversized file gets its own message before any other read error is considered.
    if (file.status == platform::InputStatus::TooLarge) {
        refuse("The file '" + platform::displayText(GetShortFileName(CommonDialog1.FileName)) +
               "' is too large to be a drum beat and was not opened.");
        return;
    }
    if (!file.ok()) {
        refuse(platform::withReason("Plectrona could not open this file.", file.error));
        return;
    }
    const QByteArray& bytes = file.bytes;
    // Checked whole before the grid takes any of it: a damaged beat shows nothing of itself.
    struct Check : DrumBeatSink {
        void instrument(int, int) override {}
        void volume(int, int) override {}
        void speed(const QString&) override {}
        void hit(int, int, bool) override {}
    } check;
    try {
        rhythm::readDrumBeat(bytes, check);
    } catch (...) {
        refuse("The drum beat '" + platform::displayText(GetShortFileName(CommonDialog1.FileName)) +
               "' is corrupt and cannot be opened.");
        return;
    }
    // The second pass fills the page, which is why the file is parsed twice.
    vb::guarded([&] { readDrumBeat(bytes); });
    DrawDrumGrid();
}

void DrumMachinePage::readDrumBeat(const QByteArray& bytes) {
    // Writes each value into its label, the speed box or DrumGrid()[step][track]. A note outside
    // 35 to 80 leaves the track name empty.
    struct Page : DrumBeatSink {
        DrumMachinePage& p;
        explicit Page(DrumMachinePage& page) : p(page) {}
        void instrument(int t, int note) override {
            p.lblTrackInstrument(t)->setText(DrumNameFromNote(note));
            p.lblTrackInstrument(t)->adjustSize();
        }
        void volume(int t, int v) override {
            p.lblTrackVolume(t)->setText(QString::number(v));
            p.lblTrackVolume(t)->adjustSize();
        }
        void speed(const QString& text) override { p.DrumSpeed->setText(text); }
        void hit(int t, int k, bool on) override { DrumGrid()[k][t] = on; }
    } page(*this);
    rhythm::readDrumBeat(bytes, page);
}

// True when the track has no hit in any of the 16 steps.
bool DrumMachinePage::DrumLineIsBlank(int tLine) const {
    for (int s = 0; s < 16; ++s)
        if (DrumGrid()[s][tLine])
            return false;
    return true;
}

void DrumMachinePage::PrintDrumTab(const QString& pdfFile) {
    QString pdf;
    // Replaced by the printer's own report only when printing gets past the last step.
    QString failure = QStringLiteral("The printout did not end.");
    try {
        platform::printer::PrinterSurface printer(pdfFile);
        pdf = printer.pdfFile();
        PrintDrumTab(printer);
        // The printout's steps go on past a failure: the printer keeps what went wrong.
        failure = printer.failure();
    } catch (...) {
        // A missing printer yields no page.
    }
    // When no PDF file name was obtained, no message is shown.
    if (pdf.isEmpty())
        return;
    if (failure.isEmpty())
        platform::MsgBox("No printer is installed. The drum beat was printed to the file " + pdf + ".",
                         platform::vbInformation, "Done");
    else
        platform::MsgBox(
            "There was an error printing. If the problem persists, please contact Tech Support.\n\n" +
                failure,
            platform::vbOKOnly | platform::vbCritical, "Printing Error");
}

void DrumMachinePage::PrintDrumTab(render::DrawingSurface& p) const {
    // Each step is guarded, so a failed drawing call does not stop the steps after it.
    auto step = [](const std::function<void()>& f) { vb::guarded(f); };
    step([&] {
        p.FontName = "tahoma";
        p.FontSize = 9;
    });
    // The headings stand in twips; a surface unit is a screen pixel, 15 twips.
    step([&] {
        // 240 twips are 16 pixels, and 290 twips are about 19.
        p.CurrentX = vb::twipsToPixels(240);
        p.CurrentY = vb::twipsToPixels(290);
        p.Print("Drum Beat: " + CommonDialog1.FileName);
    });
    step([&] {
        p.CurrentX = vb::twipsToPixels(240);
        p.Print("Printed with Plectrona 3.5 (" + QString("https://plectrona.example.org/") + ") on " +
                QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat));
    });
    // Printer pixels from here on: 300 to the inch, or finer where the paper's printable width is
    // narrower than the grid with its last step number (2700 pixels), so no step is lost.
    step([&] {
        // A page 816 pixels wide gives 816 * 300 / 96 = 2550, which is raised to 2700. The height
        // is scaled by the same ratio to keep the shape, and max(1, ...) keeps a zero width from
        // dividing.
        const int across = std::max(p.Width() * 300 / 96, 2700);
        p.SetUserScale(across, p.Height() * across / std::max(1, p.Width()));
    });
    // The top line of the tablature runs from 750 to 2610, which is 15.5 steps of 120.
    step([&] { p.Line(750, 600, 2610, 600, 0); });
    std::vector<int> rows;
    for (int t = 0; t < 16; ++t) {
        // Blank tracks get no row, so rows close up. If only tracks 3 and 9 have hits, they get
        // rows 0 and 1, with lines at 600 and 700.
        if (DrumLineIsBlank(t))
            continue;
        const int r = static_cast<int>(rows.size());
        step([&] {
            p.CurrentX = 240;
            p.CurrentY = 580 + 100 * r;
            p.Print(lblTrackInstrument(t)->text());
        });
        step([&] { p.Line(750, 600 + 100 * r, 2610, 600 + 100 * r, 0); });
        rows.push_back(t);
    }
    // The index of the last row; the two side lines drop from the top line to that row's line.
    const int n = static_cast<int>(rows.size()) - 1;
    step([&] { p.Line(750, 600, 750, 600 + 100 * n, 0); });
    step([&] { p.Line(2610, 600, 2610, 600 + 100 * n, 0); });
    step([&] { p.FontSize = 12; });
    for (int i = 0; i <= n; ++i)
        for (int s = 0; s < 16; ++s)
            if (DrumGrid()[s][rows[static_cast<size_t>(i)]])
                step([&] {
                    // Step s of row i is marked at x = 770 + 120s and y = 570 + 100i.
                    p.CurrentX = 770 + 120 * s;
                    p.CurrentY = 570 + 100 * i;
                    p.Print("X");
                });
    for (int s = 0; s < 16; ++s)
        step([&] {
            p.CurrentX = 750 + 120 * s;
            p.CurrentY = 670 + 100 * n;
            // Beat numbers 1 to 4 repeat under the last row: step 5 prints 2.
            p.PrintNumber(s % 4 + 1);
        });
    step([&] { p.Print(""); });
    step([&] {
        p.CurrentX = 240;
        p.Print("Thanks for using Plectrona!");
    });
    step([&] { p.EndDoc(); });
}

DrumMachinePage::~DrumMachinePage() {
    // The timer is disabled first because its handler reads the step notes, the volumes and
    // DrumStep.
    if (tmrDrumMachine)
        tmrDrumMachine->setEnabled(false);
}

}  // namespace toolbox::rhythm
