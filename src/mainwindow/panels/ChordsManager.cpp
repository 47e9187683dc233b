/*
 * Builds and runs the sidebar's chord panel: a key link and a type link that open pop-up lists, a
 * fingering drop-down, a six-string diagram of ChordDot widgets, per-string fret labels and a list
 * of chord tasks. A key, type or fingering choice leads to lstType_Click, which reads the chosen
 * chord type file's first field into flags and lights matching dots through ShowChordOnFretboard.
 * ChooseChordFingering then writes the fret labels and may call back into the list handlers, with
 * m_depth bounding that re-entry. The fret labels are the state the tasks share: Add to this Tab
 * writes them into the current strum, the ChordPlayer timer sounds them one per tick, and printing
 * draws them on a surface from printerFactory.
 */
#include "mainwindow/panels/ChordsManager.h"

#include "document/FileManipulation.h"
#include "mainwindow/MainView.h"
#include "mainwindow/options/Options.h"
#include "mainwindow/panels/Choice.h"
#include "mainwindow/panels/Links.h"
#include "platform/controls/ChoiceList.h"
#include "platform/controls/DropDown.h"
#include "platform/controls/Label.h"
#include "platform/controls/LinkLabel.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/printer/PrinterSurface.h"
#include "platform/userdata/UserData.h"
#include "platform/vb/Vb.h"
#include "playback/ChordSounder.h"
#include "playback/MIDI_CMD.h"
#include "playback/PlayCommands.h"
#include "render/DrawingSurface.h"

#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPainter>
#include <QTimer>

#include <cmath>

namespace panels {

namespace {

// Left edge of each string's dot column, low E first. fretboardPicture draws each string line at
// the dot's centre (left + 4) less 88, the picture's left: 85 gives 1 and 128 gives 44.
constexpr std::array<int, kDiagramStrings> kDotLeft{85, 94, 102, 110, 119, 128};
// Tops of the six dot rows, fret 0 first.
constexpr std::array<int, 6> kDotTop{24, 39, 54, 66, 76, 88};
constexpr std::array<const char*, kDiagramStrings> kDotNames{"shpLowE", "shpA", "shpD",
                                                             "shpG",    "shpB", "shpE"};

// ChooseChordFingering compares the drop-down's text with these, so a caption change here changes
// the matching too.
const char* const kOpen = "Open Favoring";
const char* const kBarre = "Barre Favoring";
const char* const kNone = "No Favoring";

// Runs nested list handlers only a few levels deep: the chain key -> type -> fingering -> key
// settles after one round, and must never run without end.
struct DepthGuard {
    // Counts itself in on construction and out on destruction, so every return from the guarded
    // handler leaves m_depth as it found it. tooDeep is true from the seventh nested entry on.
    explicit DepthGuard(int& d) : depth(d) { ++depth; }
    ~DepthGuard() { --depth; }
    bool tooDeep() const { return depth > 6; }
    int& depth;
};

// Drawn in Image2's coordinates, with the picture's top at 27 in the panel. Each fret line lands
// at y - 14, so 20 gives row 6 and 68 gives row 54. The doubled line at rows 2 and 3 marks the top
// of the board.
QPixmap fretboardPicture() {
    QPixmap pm(46, 66);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(QColor(96, 96, 96));
    // String lines through the dot columns, fret lines between the dot rows.
    for (int s = 0; s < kDiagramStrings; ++s) {
        const int x = kDotLeft[static_cast<size_t>(s)] + 4 - 88;
        p.drawLine(x, 0, x, 65);
    }
    p.drawLine(0, 2, 45, 2);
    p.drawLine(0, 3, 45, 3);
    for (int y : {20, 34, 46, 57, 68})
        p.drawLine(0, y - 27 + 13, 45, y - 27 + 13);
    return pm;
}

QPixmap tabPicture() {
    QPixmap pm(72, 51);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(QColor(128, 128, 128));
    // Six string lines ten pixels apart from the picture's first row to its last, each through its
    // fret label (label tops 30 to 81 in the panel, the picture at 35).
    for (int y = 0; y <= 50; y += 10)
        p.drawLine(0, y, 71, y);
    QFont f = tahoma(8.25, true);
    p.setFont(f);
    p.setPen(Qt::black);
    p.drawText(QRect(0, 0, 24, 51), Qt::AlignCenter, QStringLiteral("T\nA\nB"));
    return pm;
}

// An unfilled circle drawn as short lines, so any surface can take it.
void circle(render::DrawingSurface& s, int cx, int cy, int r, uint32_t colour) {
    // Joins 48 points on the circle, starting and ending at angle 0, each rounded to whole pixels.
    // The last point lands back on (cx + r, cy), so the outline closes.
    constexpr int kSteps = 48;
    int px = cx + r;
    int py = cy;
    for (int i = 1; i <= kSteps; ++i) {
        const double a = 2.0 * M_PI * i / kSteps;
        const int x = cx + static_cast<int>(std::lround(r * std::cos(a)));
        const int y = cy + static_cast<int>(std::lround(r * std::sin(a)));
        s.Line(px, py, x, y, colour);
        px = x;
        py = y;
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------------

ChordDot::ChordDot(QWidget* parent) : QWidget(parent) {
    // Mouse events pass through to whatever lies beneath, so a dot never takes a click.
    resize(9, 9);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ChordDot::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(BorderColor);
    p.setBrush(FillColor);
    // With a one-pixel pen, the ellipse covers all nine pixels of the widget across and down.
    p.drawEllipse(0, 0, 8, 8);
}

// Chromatic order from A: an index here is a count of semitones above A, as rootIndexOf and
// litDots use it.
const std::array<const char*, 12>& keyNames() {
    static const std::array<const char*, 12> k{"A",  "A#", "B", "C",  "C#", "D",
                                               "D#", "E",  "F", "F#", "G",  "G#"};
    return k;
}

// Unknown text falls back to 0, so the diagram is then worked out as if the key were A.
int rootIndexOf(const QString& key) {
    for (int i = 0; i < 12; ++i)
        if (key == QLatin1String(keyNames()[static_cast<size_t>(i)]))
            return i;
    return 0;
}

// Maps each key to one root dot: A to C# on the A string at frets 0 to 4, D and D# on the D string
// at 0 and 1, and E to G# on the low E string at 0 to 4. For example F# is index 9, giving string
// 0, fret 2. Unknown text gives (-1, -1), which ShowChordOnFretboard skips.
std::pair<int, int> rootDotOf(const QString& key) {
    for (int i = 0; i < 12; ++i) {
        if (key != QLatin1String(keyNames()[static_cast<size_t>(i)]))
            continue;
        if (i <= 4)
            return {1, i};  // A string
        if (i <= 6)
            return {2, i - 5};  // D string
        return {0, i - 7};      // low E string
    }
    return {-1, -1};
}

// flags[i] == 1 marks the pitch class i semitones above the root. Fret f of a string lights when
// (its open class + f) mod 12 is marked. With root index 3 and interval 4 flagged, class 7 is
// marked, so any string whose open class plus f is 7 mod 12 lights at fret f. Only frets 0 to 4
// are worked out.
std::array<std::array<bool, 5>, kDiagramStrings> litDots(const toolbox::ChordTypeFlags& flags,
                                                         int rootIndex) {
    std::array<bool, 12> marked{};
    for (int i = 0; i < toolbox::kChordTypeIntervals; ++i)
        if (flags[static_cast<size_t>(i)] == 1)
            marked[static_cast<size_t>((rootIndex + i) % 12)] = true;
    std::array<std::array<bool, 5>, kDiagramStrings> lit{};
    for (int s = 0; s < kDiagramStrings; ++s)
        for (int f = 0; f < 5; ++f)
            lit[static_cast<size_t>(s)][static_cast<size_t>(f)] =
                marked[static_cast<size_t>((kDiagramOpenClass[static_cast<size_t>(s)] + f) % 12)];
    return lit;
}

// Lays out, in the units set below: title and credit lines from (240, 240); a grid from x 240 to
// 640, strings 80 apart, and from y 470 to 970, a doubled top line and frets 100 apart; a circle
// at 470 + 100 × fret on each string that has a fret; and a list of letter and fret per string at
// x 750, high e first.
void PrintChordDiagram(render::DrawingSurface& pr, const QString& key, const QString& type,
                       const std::array<QString, kDiagramStrings>& frets) {
    pr.FontSize = 11;
    pr.FontName = QStringLiteral("Tahoma");
    // Printer pixels, 300 to the inch as the scale pages have them: in screen pixels the credit
    // line ran off the paper.
    pr.SetUserScale(pr.Width() * 300 / 96, pr.Height() * 300 / 96);
    pr.ForeColor = 0;
    pr.CurrentX = 240;
    pr.CurrentY = 240;
    pr.Print("Chord " + key + " " + type);
    pr.CurrentX = 240;
    pr.Print("Printed with Plectrona version 3.5 (" + options::kHomePage + ") on " +
             QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat));
    pr.Line(240, 470, 640, 470, 0);
    pr.Line(240, 478, 640, 478, 0);
    for (int y = 570; y <= 970; y += 100)
        pr.Line(240, y, 640, y, 0);
    for (int s = 0; s < kDiagramStrings; ++s)
        pr.Line(240 + 80 * s, 470, 240 + 80 * s, 970, 0);
    for (int s = 0; s < kDiagramStrings; ++s) {
        const QString& fret = frets[static_cast<size_t>(s)];
        // A string whose fret text is empty gets no circle.
        if (!fret.isEmpty())
            circle(pr, 240 + 80 * s, 470 + 100 * vb::CInt(fret), 24, 0x0000FF);
    }
    static const char* const kLetters[kDiagramStrings] = {"E", "A", "D", "G", "B", "e"};
    pr.CurrentY = 470;
    // From index 5 (high e) down to 0 (low E); each Print starts its own line below the last.
    for (int s = kDiagramStrings - 1; s >= 0; --s) {
        pr.CurrentX = 750;
        pr.Print(QString::fromLatin1(kLetters[s]) + "   " + frets[static_cast<size_t>(s)]);
    }
    pr.CurrentX = 750;
    pr.Print(QString());
    pr.CurrentX = 240;
    pr.CurrentY = 1030;
    pr.Print("Thanks for using Plectrona!");
    pr.EndDoc();
}

// ---------------------------------------------------------------------------------------------

ChordsManager::ChordsManager(QWidget* panel, mainwindow::MainView& view, PanelHost& host, QString folder)
    : QObject(panel), picChordsManager(panel), m_view(view), m_host(host), m_folder(std::move(folder)) {
    // Replaceable, so the print task can draw on another surface. printChord shows its file
    // message only when the surface is a PrinterSurface that printed to PDF.
    printerFactory = [] { return std::make_unique<platform::printer::PrinterSurface>(); };

    auto* key = new sidebar::Link(QStringLiteral("A"), panel);
    key->setObjectName("lblKey");
    key->setFont(tahoma(8.25, true));
    key->move(8, 8);
    key->adjustSize();
    // Handlers here all run through atEdge, as every handler in this panel does.
    key->onClick = [this] { atEdge([this] { lblKey_Click(); }); };
    lblKey = key;

    auto* type = new sidebar::Link(QStringLiteral("Maj"), panel);
    type->setObjectName("lblType");
    type->setFont(tahoma(8.25, true));
    type->move(24, 8);
    type->adjustSize();
    type->onClick = [this] { atEdge([this] { lblType_Click(); }); };
    lblType = type;

    Image3 = new QLabel(panel);
    Image3->setObjectName("Image3");
    Image3->setGeometry(8, 35, 72, 51);
    Image3->setPixmap(tabPicture());
    Image2 = new QLabel(panel);
    Image2->setObjectName("Image2");
    Image2->setGeometry(88, 27, 46, 66);
    Image2->setPixmap(fretboardPicture());

    // Fret labels from low E to high e, tops 81 up to 30. Each label's centre (top + 4.5) lies on
    // a line of the tab picture, which has its lines at 35 + 10 per line.
    const std::array<std::pair<const char*, int>, kDiagramStrings> labels{
        {{"tbLowe", 81}, {"tbA", 70}, {"tbD", 60}, {"tbG", 50}, {"TbB", 40}, {"tbE", 30}}};
    // Same order as labels and as fretLabels returns them: index 0 is low E.
    std::array<QLabel**, kDiagramStrings> fretSlots{&tbLowe, &tbA, &tbD, &tbG, &TbB, &tbE};
    for (int s = 0; s < kDiagramStrings; ++s) {
        auto* l = new controls::Label(QStringLiteral("0"), panel);
        l->setObjectName(labels[static_cast<size_t>(s)].first);
        l->setFont(tahoma(6.75));
        l->setAlignment(Qt::AlignCenter);
        l->setGeometry(41, labels[static_cast<size_t>(s)].second, 15, 9);
        *fretSlots[static_cast<size_t>(s)] = l;
    }

    buildDiagram();

    Combo2 = new controls::DropDown(panel);
    Combo2->setObjectName("Combo2");
    // A fixed list: typed text would leave the labels stale for Add to this Tab.
    Combo2->setEditable(false);
    Combo2->setFont(tahoma(8.25));
    Combo2->addItems({kOpen, kBarre, kNone});
    Combo2->setCurrentIndex(0);
    Combo2->setGeometry(8, 112, 129, 21);
    onChoice(Combo2, m_view, [this] { Combo2_Click(); });

    // Kept hidden; lstType_Click writes the chord type file's first field into it.
    txtChordLoader = new QLineEdit(panel);
    txtChordLoader->setObjectName("txtChordLoader");
    txtChordLoader->setGeometry(96, 112, 41, 19);
    txtChordLoader->hide();

    sayChordtasks = makeLabel(panel, "Chord Tasks", 8, 144, true);
    sayChordtasks->setObjectName("sayChordtasks");

    // Pairs of control index and caption, in display order. The index, not the row, picks the case
    // in lblChordOptions_Click, so Hear this Chord is row 0 but index 2.
    const std::array<std::pair<int, const char*>, 5> tasks{{{2, "Hear this Chord"},
                                                            {0, "Add to this Tab"},
                                                            {1, "Print this Chord"},
                                                            {3, "Edit Chord Types..."},
                                                            {4, "Swap Hands"}}};
    // Sized to five first so each link can be stored at its index rather than its row.
    lblChordOptions.assign(5, nullptr);
    for (size_t i = 0; i < tasks.size(); ++i) {
        const int index = tasks[i].first;
        const int top = 168 + 24 * static_cast<int>(i);
        sidebar::Link* l =
            makeLink(panel, QString("lblChordOptions(%1)").arg(index), tasks[i].second, 30, top, 8, top - 1);
        l->onClick = [this, index] { atEdge([this, index] { lblChordOptions_Click(index); }); };
        l->onMouseMove = [this, index] { atEdge([this, index] { lblChordOptions_MouseMove(index); }); };
        lblChordOptions[static_cast<size_t>(index)] = l;
    }

    // The lists lie over the diagram, so they come last.
    auto* keyList = new controls::ChoiceList(panel);
    lstKey = keyList;
    lstKey->setObjectName("lstKey");
    lstKey->setFont(tahoma(8.25));
    lstKey->setGeometry(8, 24, 41, 93);
    for (const char* k : keyNames())
        lstKey->addItem(QString::fromLatin1(k));
    lstKey->hide();
    onChoice(keyList, m_view, [this] { lstKey_Click(); });

    auto* typeList = new controls::ChoiceList(panel);
    lstType = typeList;
    lstType->setObjectName("lstType");
    lstType->setFont(tahoma(8.25));
    lstType->setGeometry(24, 24, 113, 119);
    lstType->hide();
    onChoice(typeList, m_view, [this] { lstType_Click(); });
    controls::popUpKeys(lstKey, [this] { return lblKey; });
    controls::popUpKeys(lstType, [this] { return lblType; });
    // Fills lstType from the folder given to the constructor with nothing selected, so the first
    // lstType_Click selects the first type.
    refreshTypes();

    ChordPlayer = new QTimer(this);
    ChordPlayer->setObjectName("ChordPlayer");
    // At 100 ms per tick, the six strings sound over the first six ticks and tick 20 ends the run,
    // about two seconds after the start.
    ChordPlayer->setInterval(100);
    connect(ChordPlayer, &QTimer::timeout, this, [this] { atEdge([this] { ChordPlayer_Timer(); }); });
}

ChordsManager::~ChordsManager() = default;

// All dot colours come from the panel's palette. rootFill darkens the active highlight when it
// equals the inactive one, so the root dot still stands out.
QColor ChordsManager::litFill() const {
    return picChordsManager->palette().color(QPalette::Inactive, QPalette::Highlight);
}
QColor ChordsManager::litBorder() const { return picChordsManager->palette().color(QPalette::Button); }
QColor ChordsManager::rootFill() const {
    const QColor c = picChordsManager->palette().color(QPalette::Active, QPalette::Highlight);
    return c == litFill() ? c.darker(170) : c;
}

// Six strings by six frets of hidden dots, placed from kDotLeft and kDotTop and given the lit
// colours.
void ChordsManager::buildDiagram() {
    for (int s = 0; s < kDiagramStrings; ++s) {
        for (int f = 0; f < 6; ++f) {
            auto* d = new ChordDot(picChordsManager);
            d->setObjectName(QString("%1(%2)").arg(kDotNames[static_cast<size_t>(s)]).arg(f));
            // The B string's fret-0 dot sits one pixel right of its column.
            const int left = kDotLeft[static_cast<size_t>(s)] + (s == 4 && f == 0 ? 1 : 0);
            d->move(left, kDotTop[static_cast<size_t>(f)]);
            d->FillColor = litFill();
            d->BorderColor = litBorder();
            d->hide();
            dots[static_cast<size_t>(s)][static_cast<size_t>(f)] = d;
        }
    }
}

std::array<QLabel*, kDiagramStrings> ChordsManager::fretLabels() const {
    return {tbLowe, tbA, tbD, tbG, TbB, tbE};
}

std::array<QString, kDiagramStrings> ChordsManager::fretTexts() const {
    std::array<QString, kDiagramStrings> t;
    const auto labels = fretLabels();
    for (size_t s = 0; s < labels.size(); ++s)
        t[s] = labels[s]->text();
    return t;
}

void ChordsManager::setChordTypesFolder(const QString& folder) {
    m_folder = folder;
    refreshTypes();
}

void ChordsManager::refreshTypes() {
    lstType->clear();
    lstType->addItems(toolbox::listChordTypes(m_folder));
}

// False on an empty list; otherwise selects row 0 and reports whether that gave a current item.
bool ChordsManager::selectFirstType() {
    if (lstType->count() == 0)
        return false;
    lstType->setCurrentRow(0);
    return lstType->currentItem() != nullptr;
}

// Reached from a type choice, from lstKey_Click, from Combo2_Click and from ChooseChordFingering.
// The guard ends the loop that forms when ChooseChordFingering calls back in before a key or type
// is selected.
void ChordsManager::lstType_Click() {
    DepthGuard guard(m_depth);
    if (guard.tooDeep())
        return;
    const QListWidgetItem* selected = lstType->currentItem();
    lblType->setText(selected ? selected->text() : QString());
    lblType->adjustSize();
    lstType->hide();

    // With nothing selected, the first type is selected and named, so the label is not left empty
    // while types exist.
    vb::guarded([this] {
        if (!lstType->currentItem() && selectFirstType()) {
            lblType->setText(lstType->currentItem()->text());
            lblType->adjustSize();
        }
    });
    QString field;
    vb::guarded([this, &field] {
        // Only a name that passes isSafeFileName is joined to the folder; otherwise field stays
        // empty and chordTypeFlags gets empty text.
        if (const QListWidgetItem* item = lstType->currentItem();
            item && platform::isSafeFileName(item->text()))
            field = toolbox::readFirstField(QDir(m_folder).filePath(item->text()));
    });
    txtChordLoader->setText(field);
    const toolbox::ChordTypeFlags flags = toolbox::chordTypeFlags(field);
    // Each step is guarded on its own, so one failure does not skip the rest. Any sounding preview
    // ends before the diagram changes, and with PlayChordsRealTime the new chord is heard at once
    // through task 2.
    vb::guarded([] { playback::EndPreview(); });
    vb::guarded([this, &flags] { ShowChordOnFretboard(flags); });
    vb::guarded([this] {
        if (m_view.view().PlayChordsRealTime)
            lblChordOptions_Click(2);
    });
}

// Also restores the lit fill, undoing the root colour that ShowChordOnFretboard gave one dot.
void ChordsManager::ClearFretboard() {
    for (int f = 0; f < 6; ++f) {
        for (int s = 0; s < kDiagramStrings; ++s) {
            ChordDot* d = dots[static_cast<size_t>(s)][static_cast<size_t>(f)];
            d->hide();
            d->FillColor = litFill();
            d->BorderColor = litBorder();
            d->update();
        }
    }
}

// The root dot is shown first in rootFill. litDots then shows every lit dot, and it includes the
// root again when interval 0 is flagged.
void ChordsManager::ShowChordOnFretboard(const toolbox::ChordTypeFlags& flags) {
    ClearFretboard();
    const QString key = lblKey->text();
    const auto [rootString, rootFret] = rootDotOf(key);
    if (rootString >= 0) {
        ChordDot* d = dots[static_cast<size_t>(rootString)][static_cast<size_t>(rootFret)];
        d->FillColor = rootFill();
        d->show();
    }
    const auto lit = litDots(flags, rootIndexOf(key));
    for (int s = 0; s < kDiagramStrings; ++s)
        for (int f = 0; f < 5; ++f)
            if (lit[static_cast<size_t>(s)][static_cast<size_t>(f)])
                dots[static_cast<size_t>(s)][static_cast<size_t>(f)]->show();
    ChooseChordFingering();
}

// Per string, takes the lowest shown fret of 0 to 4 (Open or No Favoring) or the highest (Barre),
// or 0 when none is shown. With dots at frets 1 and 3, Open and None give 1 and Barre gives 3.
// Open and Barre then hide the rest and show only the chosen dot, so a string with no dots shows
// fret 0. No Favoring leaves every dot but still writes the labels.
void ChordsManager::ChooseChordFingering() {
    const QString favoring = Combo2->currentText();
    const bool open = favoring == QLatin1String(kOpen);
    const bool barre = favoring == QLatin1String(kBarre);
    const bool none = favoring == QLatin1String(kNone);
    if (open || barre || none) {
        std::array<int, kDiagramStrings> chosen{};
        for (int s = 0; s < kDiagramStrings; ++s) {
            int pick = 0;
            bool found = false;
            for (int f = 0; f < 5; ++f) {
                if (dots[static_cast<size_t>(s)][static_cast<size_t>(f)]->isHidden())
                    continue;
                if (!found || barre)
                    pick = f;
                found = true;
            }
            chosen[static_cast<size_t>(s)] = pick;
        }
        if (open || barre) {
            const int last = open ? 5 : 4;
            for (int s = 0; s < kDiagramStrings; ++s)
                for (int f = 0; f <= last; ++f)
                    dots[static_cast<size_t>(s)][static_cast<size_t>(f)]->hide();
            for (int s = 0; s < kDiagramStrings; ++s)
                dots[static_cast<size_t>(s)][static_cast<size_t>(chosen[static_cast<size_t>(s)])]->show();
        }
        const auto labels = fretLabels();
        for (size_t s = 0; s < labels.size(); ++s)
            labels[s]->setText(QString::number(chosen[s]));
    }

    // Selects the first key, then the first type, each through its click handler when nothing is
    // selected. Both calls re-enter lstType_Click, which DepthGuard bounds.
    if (!lstKey->currentItem()) {
        lstKey->setCurrentRow(0);
        if (lstKey->currentItem())
            lstKey_Click();
    }
    // An empty chord-type folder has nothing to select: the chain stops here.
    if (!lstType->currentItem() && selectFirstType())
        lstType_Click();
}

// Moves lblType 6 px right of the resized key label, so a wider key such as C# does not run into
// it, then redraws the chord through lstType_Click.
void ChordsManager::lstKey_Click() {
    if (const QListWidgetItem* item = lstKey->currentItem()) {
        lblKey->setText(item->text());
        lblKey->adjustSize();
    }
    lstKey->hide();
    lblType->move(lblKey->x() + lblKey->width() + 6, lblType->y());
    lstType_Click();
}

// Toggles the key list and always closes the type list, so at most one list is open.
void ChordsManager::lblKey_Click() {
    lstType->hide();
    lstKey->setVisible(lstKey->isHidden());
    if (!lstKey->isHidden()) {
        lstKey->raise();
        // Opened by the keyboard: the keys choose from the list.
        if (lblKey->hasFocus())
            lstKey->setFocus(Qt::OtherFocusReason);
    }
}

void ChordsManager::lblType_Click() {
    lstKey->hide();
    lstType->setVisible(lstType->isHidden());
    if (!lstType->isHidden()) {
        lstType->raise();
        if (lblType->hasFocus())
            lstType->setFocus(Qt::OtherFocusReason);
    }
}

void ChordsManager::Combo2_Click() { lstType_Click(); }

// Index 0 adds the chord to the tab, 1 prints it, 2 sounds it, 3 opens toolbox page 3 and 4
// mirrors the diagram.
void ChordsManager::lblChordOptions_Click(int Index) {
    mainwindow::ViewState& v = m_view.view();
    switch (Index) {
    case 0: {
        const auto frets = fretTexts();
        // Strings 1..6 from high E down to low E; strings the track lacks are skipped.
        for (int s = 1; s <= kDiagramStrings; ++s)
            FileManipulation::SetNoteFret(v.CurrentTrack, v.CurrentBar, v.CurrentStrum, s,
                                          frets[static_cast<size_t>(kDiagramStrings - s)]);
        m_view.RefreshDrawing();
        if (PlayChordsFromSidebar) {
            PlayStrum(v.CurrentTrack, v.CurrentBar, v.CurrentStrum, -1, 0);
            // armStopTimer is optional; when set, it gets the interval that PreviewStopInterval
            // works out from the chord just written.
            if (m_host.armStopTimer)
                m_host.armStopTimer(playback::PreviewStopInterval(
                    FileManipulation::readChord(v.CurrentTrack, v.CurrentBar, v.CurrentStrum)));
        }
        m_view.picDocument_KeyDown(84, 0);
        break;
    }
    case 1:
        printChord();
        break;
    case 2:
        playback::EndPreview();
        // The chord player sounds on channel 0, so the program goes there too.
        ProgramChange(0, BankSelectValue, FileManipulation::trackAt(v.CurrentTrack).Instrument);
        // Stopped and set back to tick 0 first, so a second Hear click starts the run over instead
        // of carrying on.
        ChordPlayer->stop();
        ChordPlayerTick = 0;
        ChordPlayer->start();
        break;
    case 3:
        if (m_host.showToolboxPage)
            m_host.showToolboxPage(3);
        break;
    case 4:
        // Mirrors the diagram left to right by trading each string's column with its opposite; a
        // second swap restores it. Only x positions move, so the dots' string indices and the fret
        // labels stay as they were.
        SwapControlLefts(dots[0], dots[5]);
        SwapControlLefts(dots[1], dots[4]);
        SwapControlLefts(dots[2], dots[3]);
        break;
    default:
        break;
    }
}

void ChordsManager::lblChordOptions_MouseMove(int Index) { sidebar::HighlightLabel(lblChordOptions, Index); }

void ChordsManager::SwapControlLefts(std::array<ChordDot*, 6>& a, std::array<ChordDot*, 6>& b) {
    for (size_t i = 0; i < 6; ++i) {
        const int left = a[i]->x();
        a[i]->move(b[i]->x(), a[i]->y());
        b[i]->move(left, b[i]->y());
    }
}

// Steps 0 to 5 each play one string, low E first, at velocity 127, with pitch = fret + that
// string's open pitch. An empty label is skipped. Steps 6 to 19 do nothing, and step 20 stops the
// timer, resets the count and ends the preview.
void ChordsManager::ChordPlayer_Timer() {
    const int step = ChordPlayerTick;
    // The step moves on even when its note fails, so a run always ends.
    ChordPlayerTick = static_cast<int16_t>(ChordPlayerTick + 1);
    if (step <= 5) {
        const QLabel* label = fretLabels()[static_cast<size_t>(step)];
        if (!label->text().isEmpty()) {
            const PreviewScope preview;
            NoteOn(0, vb::add16(vb::CInt(label->text()), kDiagramOpenPitch[static_cast<size_t>(step)]), 127);
        }
    } else if (step >= 20) {
        ChordPlayer->stop();
        ChordPlayerTick = 0;
        playback::EndPreview();
    }
}

// A PrinterError shows its own reason after the message, and any other std::exception shows the
// plain message. Exceptions of other types leave the function.
void ChordsManager::printChord() {
    try {
        std::unique_ptr<render::DrawingSurface> printer = printerFactory();
        PrintChordDiagram(*printer, lblKey->text(), lblType->text(), fretTexts());
        if (auto* p = dynamic_cast<platform::printer::PrinterSurface*>(printer.get()); p && p->toPdf())
            platform::MsgBox("No printer is installed. The chord was printed to the file " + p->pdfFile() +
                                 ".",
                             platform::vbInformation, "Done");
    } catch (const platform::printer::PrinterError& e) {
        // The printer's reason (a full disk, say) follows the message.
        platform::MsgBox(
            "There was an error printing. If the problem persists, please contact Tech Support.\n\n" +
                QString::fromUtf8(e.what()),
            platform::vbCritical, "Printing Error");
    } catch (const std::exception&) {
        platform::MsgBox("There was an error printing. If the problem persists, please contact Tech Support.",
                         platform::vbCritical, "Printing Error");
    }
}

}  // namespace panels
