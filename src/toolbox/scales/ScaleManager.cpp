/*
 * Builds the Scale Manager page and keeps its widgets in step with the selected scale. Choosing a
 * type or key reads that type's file into ScaleDigitsStore. showScale then works out which
 * fretboard dots, tablature labels and creator cells to show, and ShowScale applies the result.
 * The creator grid toggles cells on clicks or keys; saving turns the visible cells into per-string
 * groups that are written to a file, and the list is reloaded. A loop snapshots the label texts
 * and frets, sounds one note per 400 ms tick on the timer's thread, and posts the matching
 * highlight to the window's thread. Host callbacks supply prompts, help, printing and sound-off
 * timing.
 */
#include "toolbox/scales/ScaleManager.h"

#include "mainwindow/options/Options.h"
#include "platform/inputfile/InputFile.h"
#include "platform/controls/ChoiceList.h"
#include "platform/controls/ValueBar.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/savefile/SaveFile.h"
#include "platform/userdata/UserData.h"
#include "platform/vb/Vb.h"
#include "playback/MIDI_CMD.h"
#include "playback/MIDI_OUT.h"
#include "playback/ctlHiPreTimer.h"
#include "toolbox/ChordTypes/ChordTypes.h"
#include "toolbox/shell/ClickKeys.h"

#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>

namespace toolbox::scales {

namespace {

// Splits a &HBBGGRR value through vb::red, vb::green and vb::blue.
QColor qcolour(uint32_t bgr) { return QColor(vb::red(bgr), vb::green(bgr), vb::blue(bgr)); }
// 15 twips to a pixel, truncating: 4695 gives 313 and 255 gives 17.
constexpr int px(int twips) { return twips / 15; }

// Fretboard picture tops in twips per string, file order (low E .. high E).
constexpr std::array<int, kStrings> kDotTop{920, 740, 560, 375, 200, 30};
// Tablature label tops in twips, in file order.
constexpr std::array<int, kStrings> kLabelTop{820, 675, 525, 375, 240, 75};
// Clear images: Index 0 = high E .. 5 = low E.
constexpr std::array<int, kStrings> kClearTop{2355, 2610, 2850, 3105, 3345, 3600};

// Dot left edges in twips. The first four are fixed, then they run 240 apart: dot 4 is at 1080,
// and dot 18 at 4440, or 296 px.
int dotLeft(int i) { return i <= 3 ? std::array<int, 4>{0, 300, 570, 840}[size_t(i)] : 840 + 240 * (i - 3); }

// Centre of dot i's column in the fretboard picture of either hand (the left hand's dots take
// the places of dots 18 - i).
int dotCentre(int i, bool left) { return px(dotLeft(left ? kFretDots - 1 - i : i)) + px(255) / 2; }

// The neck with its nut at the left (right-handed) or at the right. Dot i marks fret i: dot 0 (the
// open string) sits behind the nut, and fret line i runs between dots i and i + 1.
QPixmap fretboardPixmap(bool left) {
    // px(4695) by px(1200) gives 313 by 80 pixels.
    QPixmap pm(px(4695), px(1200));
    pm.fill(QColor(222, 184, 135));
    QPainter p(&pm);
    // The midpoint of two dot centres, rounded up. Right-handed dots 0 and 1 centre at 8 and 28,
    // which gives 18, where the nut is drawn.
    const auto between = [left](int i) { return (dotCentre(i, left) + dotCentre(i + 1, left) + 1) / 2; };
    p.setPen(QColor(120, 120, 120));
    for (int i = 1; i + 1 < kFretDots; ++i)
        p.drawLine(between(i), 0, between(i), pm.height());
    p.setPen(QPen(Qt::black, 3));
    p.drawLine(between(0), 0, between(0), pm.height());
    p.setPen(QColor(60, 60, 60));
    for (int s = 0; s < kStrings; ++s) {
        // +7 centres each string on its dots, which are px(210) = 14 px tall.
        const int y = px(kDotTop[size_t(s)]) + 7;
        p.drawLine(0, y, pm.width(), y);
    }
    return pm;
}

QPixmap tablaturePixmap() {
    QPixmap pm(px(2880), px(1110));
    pm.fill(Qt::white);
    QPainter p(&pm);
    p.setPen(QColor(128, 128, 128));
    for (int s = 0; s < kStrings; ++s) {
        // Same +7 offset as the fretboard, applied to the tablature label tops.
        const int y = px(kLabelTop[size_t(s)]) + 7;
        p.drawLine(8, y, pm.width() - 8, y);
    }
    return pm;
}

// The creator's dots are widgets over the picture, so the keyboard's cursor is drawn by a layer
// over them.
class CreatorCursor : public QWidget {
public:
    explicit CreatorCursor(QWidget* picture) : QWidget(picture) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_TranslucentBackground);
    }
    int string = kStrings - 1;  // file order: the top row, high E
    int column = 0;

protected:
    void paintEvent(QPaintEvent*) override {
        // The cursor shows only while the picture holds the focus. The picture's focus events
        // repaint this layer so it appears and disappears.
        if (!parentWidget()->hasFocus())
            return;
        QPainter p(this);
        const QRectF dot(creatorDotLeft(column), creatorDotTop(string), kCreatorDotSize, kCreatorDotSize);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(qtColour(kHoverColour), 2, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        // Kept inside the picture, where the first column's dots touch its edge.
        p.drawRect(dot.adjusted(-2, -2, 2, 2).intersected(QRectF(rect()).adjusted(1, 1, -1, -1)));
    }
};

// The grid answers the mouse, and is one stop for the keyboard: while it has the focus a cursor
// marks a position, the arrow keys move it as the positions lie on the screen, and Space, Return
// and Enter press the mouse on that position.
class CreatorPicture : public QWidget {
public:
    // The cursor layer is created before any dot, so the dots added later lie above it until
    // buildControls raises it.
    CreatorPicture(QWidget* parent, std::function<void(double, double)> down)
        : QWidget(parent), m_down(std::move(down)), m_cursor(new CreatorCursor(this)) {
        // Tab reaches the grid; a click does not take the keyboard from where the user left it.
        setFocusPolicy(Qt::TabFocus);
    }
    CreatorCursor* cursorLayer() const { return m_cursor; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        p.setPen(QColor(140, 140, 140));
        const int centre = (kCreatorDotSize - 1) / 2;
        for (int s = 0; s < kStrings; ++s)
            p.drawLine(0, creatorDotTop(s) + centre, width(), creatorDotTop(s) + centre);
        // A line through each column of dots, so a click on a line hits that column's dot.
        for (int c = 0; c < kSlots; ++c)
            p.drawLine(creatorDotLeft(c) + centre, 0, creatorDotLeft(c) + centre, height());
    }
    // The layer is kept covering the whole picture and on top of the dots.
    void resizeEvent(QResizeEvent*) override {
        m_cursor->setGeometry(rect());
        m_cursor->raise();
    }
    // The press position, in picture pixels, goes to the same handler that keyboard presses use.
    void mousePressEvent(QMouseEvent* e) override {
        if (m_down)
            m_down(e->position().x(), e->position().y());
    }
    void keyPressEvent(QKeyEvent* e) override {
        // Columns are frets; rows are strings in file order, high E (the top row) last.
        QPoint at(m_cursor->column, m_cursor->string);
        // gridCursorKey may move at within the kSlots by kStrings grid.
        switch (gridCursorKey(e, at, QSize(kSlots, kStrings), +1)) {
        // Keys it does not handle, such as Tab, go on to QWidget so focus can leave the grid.
        case GridKey::NotMine:
            QWidget::keyPressEvent(e);
            return;
        case GridKey::Press: {
            // The middle of the dot, through the mouse's own handler.
            const int centre = (kCreatorDotSize - 1) / 2;
            if (m_down)
                m_down(creatorDotLeft(at.x()) + centre, creatorDotTop(at.y()) + centre);
            return;
        }
        case GridKey::Handled:
            // The cursor keeps the moved position and repaints.
            m_cursor->column = at.x();
            m_cursor->string = at.y();
            m_cursor->update();
            return;
        }
    }
    void focusInEvent(QFocusEvent* e) override {
        QWidget::focusInEvent(e);
        m_cursor->update();
    }
    void focusOutEvent(QFocusEvent* e) override {
        QWidget::focusOutEvent(e);
        m_cursor->update();
    }

private:
    std::function<void(double, double)> m_down;
    CreatorCursor* m_cursor;
};

// The strings lie 9 to 11 pixels apart, closer than a line of text: a note label reaches down only
// to its digits' baseline, so no label covers the digits of the string below and takes their clicks.
void fitNoteLabel(ToolLabel* l) {
    // The size fits the text, then the height is cut to the first baseline.
    l->adjustSize();
    l->resize(l->width(), l->firstBaseline());
    // A slot without a note has nothing to play: the keyboard passes it by.
    l->setLink(!l->text().isEmpty());
}

// Used for every slot and timer callback on this page.
void guard(const std::function<void()>& f) {
    try {
        if (f)
            f();
    } catch (...) {
        // A handler never lets a failure reach the event loop.
    }
}

}  // namespace

// Mouse-transparent, so a click on a creator dot reaches CreatorPicture::mousePressEvent
// underneath.
ShapeDot::ShapeDot(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }

void ShapeDot::SetFillColor(uint32_t bgr) {
    m_fill = bgr;
    update();
}

void ShapeDot::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(qcolour(m_fill));
    p.setPen(Qt::black);
    // Shrunk by one pixel so the outline stays inside the widget.
    p.drawEllipse(rect().adjusted(0, 0, -1, -1));
}

ScaleManager::ScaleManager(QWidget* parent, ScaleManagerHost host) : Form(parent), m_host(std::move(host)) {
    setObjectName("picTool(5)");
    buildControls();
}

void ScaleManager::buildControls() {
    // The toolbox window's page area.
    resize(440, 330);
    // Captions 4 and 5 hold the type and key names. Clicking them opens their lists.
    static const char* captions[8] = {"Save the current Scale Type",
                                      "Delete the selected Scale Type",
                                      "Swap the Hand Orientation (Left / Right)",
                                      "Learn to use the Scale Manager...",
                                      "Basic Pentatonic",
                                      "A",
                                      "Hear this Scale looped",
                                      "Print this Scale..."};
    for (int i = 0; i < 8; ++i) {
        auto* l = new ToolLabel(QString::fromLatin1(captions[i]), this);
        l->setObjectName(QString("lblScaleOption(%1)").arg(i));
        l->setCursor(Qt::PointingHandCursor);
        l->onClick = [this, i] { lblScaleOption_Click(i); };
        // Hovering a link colours it orange and the other links black.
        l->onMouseMove = [this, i] { hoverHighlight(m_options, size_t(i)); };
        m_options[size_t(i)] = l;
    }
    QFont bold = m_options[4]->font();
    bold.setBold(true);
    bold.setPointSizeF(10);
    m_options[4]->setFont(bold);
    m_options[5]->setFont(bold);
    // The key caption starts left of the type caption. scType_Click later moves the type 4 px to
    // the right of the key.
    m_options[5]->move(px(240), px(120));
    m_options[5]->adjustSize();
    m_options[4]->move(px(440), px(120));
    m_options[4]->adjustSize();
    // The task menu: one column under the marker colour. The short links come first, beside the
    // creator picture (which reaches down to y 277 from x 233); the long ones go below it.
    const int tasks[] = {7, 6, 0, 1, 3, 2};
    for (int n = 0; n < 6; ++n) {
        m_options[size_t(tasks[n])]->adjustSize();
        // One row every 15 px from y 240: the Print link at 240, down to the Swap link at 315.
        m_options[size_t(tasks[n])]->move(px(240), 240 + 15 * n);
    }

    // These two stay hidden. They only hold the pixmaps that option 2 swaps into m_fretboard.
    m_imgRight = new QLabel(this);
    m_imgRight->setObjectName("imgRightHanded");
    m_imgRight->setPixmap(fretboardPixmap(false));
    m_imgRight->hide();
    m_imgLeft = new QLabel(this);
    m_imgLeft->setObjectName("imgLeftHanded");
    m_imgLeft->setPixmap(fretboardPixmap(true));
    m_imgLeft->hide();

    m_fretboard = new QLabel(this);
    m_fretboard->setObjectName("picScaleFretboard");
    m_fretboard->setGeometry(px(240), px(480), px(4695), px(1200));
    // The page starts right-handed, matching the default of m_picture.
    m_fretboard->setPixmap(fretboardPixmap(false));
    for (int s = 0; s < kStrings; ++s)
        for (int i = 0; i < kFretDots; ++i) {
            auto* d = new ShapeDot(m_fretboard);
            static const char* names = "LADGBE";
            d->setObjectName(QString("ScaleDot%1(%2)").arg(QChar(names[s])).arg(i));
            // Each dot is 17 by 14 px, at its fret column and its string's row.
            d->setGeometry(px(dotLeft(i)), px(kDotTop[size_t(s)]), px(255), px(210));
            d->hide();
            m_dots[size_t(s)][size_t(i)] = d;
        }

    auto* tabCaption = new QLabel("Current Scale in Tablature:", this);
    tabCaption->move(px(240), px(1800));
    tabCaption->adjustSize();
    auto* tab = new QLabel(this);
    tab->setObjectName("Picture1");
    tab->setPixmap(tablaturePixmap());
    tab->setGeometry(px(240), px(2040), px(2880), px(1110));
    for (int s = 0; s < kStrings; ++s)
        for (int k = 0; k < kSlots; ++k) {
            static const char* names = "LADGBE";
            auto* l = new ToolLabel("0", tab);
            l->setObjectName(QString("nt_%1(%2)").arg(QChar(names[s])).arg(k));
            l->setAutoFillBackground(false);
            // Slot k sits at px(360 + 480k): slot 0 at 24 px, slot 1 at 56 px.
            l->move(px(360 + 480 * k), px(kLabelTop[size_t(s)]));
            fitNoteLabel(l);
            l->onClick = [this, s, k] { PlayScaleNote(s, k); };
            l->onMouseMove = [this, s, k] {
                ToolLabel* me = m_notes[size_t(s)][size_t(k)];
                me->setCursor(me->text().isEmpty() ? Qt::ArrowCursor : Qt::PointingHandCursor);
                // The host's clearing is used when it supplies one; otherwise only this page's
                // labels are reset.
                if (m_host.clearHoverHighlights)
                    m_host.clearHoverHighlights();
                else
                    ResetHoverColours();
                HoverHighlightNote(s, k);
            };
            m_notes[size_t(s)][size_t(k)] = l;
        }

    auto* markerCaption = new QLabel("Marker Color:", this);
    markerCaption->move(px(240), px(3300));
    markerCaption->adjustSize();
    m_marker = new controls::ValueBar(Qt::Horizontal, this);
    m_marker->setObjectName("MarkerEdit1");
    // The bar has 8 positions, 0 to 7, and each maps through markerColour.
    m_marker->setRange(0, 7);
    m_marker->setPageStep(1);
    // Where the caption's face runs wider than the original's, the bar moves right rather than cover it.
    m_marker->setGeometry(std::max(px(1320), markerCaption->x() + markerCaption->width() + 4), px(3300), px(1800),
                          px(255));
    connect(m_marker, &QScrollBar::valueChanged, this, [this] { guard([this] { MarkerEdit1_Change(); }); });

    auto* creatorCaption = new QLabel("Create a new Scale Type:", this);
    creatorCaption->move(px(3480), px(1800));
    creatorCaption->adjustSize();
    m_creatorPic = new CreatorPicture(this, [this](double x, double y) {
        guard([&] { PicScaleCreator_MouseDown(x, y); });
    });
    m_creatorPic->setObjectName("PicScaleCreator");
    // x is px(5280) - 119 = 233, so the picture ends 4 px before the clear marks at x 352.
    m_creatorPic->setGeometry(px(5280) - 115 - 4, px(2355) - px(240), 115, 136);
    // High E first, so each row is painted over the one above where they touch, as clicks read it.
    for (int s = kStrings - 1; s >= 0; --s)
        for (int c = 0; c < kSlots; ++c) {
            static const char* names = "LADGBE";
            auto* d = new ShapeDot(m_creatorPic);
            d->setObjectName(QString("MakeScaleDot%1(%2)").arg(QChar(names[s])).arg(c));
            d->setGeometry(creatorDotLeft(c), creatorDotTop(s), kCreatorDotSize, kCreatorDotSize);
            d->hide();
            m_creator[size_t(s)][size_t(c)] = d;
        }
    // Lifts the cursor above the dots created after it.
    static_cast<CreatorPicture*>(m_creatorPic)->cursorLayer()->raise();
    for (int i = 0; i < kStrings; ++i) {
        // Index i clears creator row kStrings - 1 - i, so Index 0 clears the top row, high E.
        auto* clear = new ToolLabel(QStringLiteral("\u00D7"), this);
        clear->setObjectName(QString("imgClearScaleString(%1)").arg(i));
        clear->setCursor(Qt::PointingHandCursor);
        clear->setGeometry(px(5280), px(kClearTop[size_t(i)]), 16, 16);
        clear->onClick = [this, i] { imgClearScaleString_Click(i); };
    }

    auto* types = new controls::ChoiceList(this);
    m_scType = types;
    m_scType->setObjectName("scType");
    m_scType->setGeometry(px(440), px(360), px(3000), px(2400));
    m_scType->hide();
    connect(types, &controls::ChoiceList::chosen, this, [this] { guard([this] { scType_Click(); }); });

    auto* keys = new controls::ChoiceList(this);
    m_scKey = keys;
    m_scKey->setObjectName("ScKey");
    m_scKey->addItems(scaleKeys());
    m_scKey->setGeometry(px(240), px(360), px(600), px(2400));
    m_scKey->hide();
    connect(keys, &controls::ChoiceList::chosen, this, [this] { guard([this] { ScKey_Click(); }); });
    popUpKeys(m_scType, [this] { return m_options[4]; });
    popUpKeys(m_scKey, [this] { return m_options[5]; });

    // The key and the type, each with the list it opens; the notes a line at a time from the top;
    // the marker and the task links down the left column; then the creator and its clear marks.
    std::vector<QWidget*> order{m_options[5], m_scKey, m_options[4], m_scType};
    // The tablature rows join the tab order from the top row, high E, down.
    for (int s = kStrings - 1; s >= 0; --s)
        for (int k = 0; k < kSlots; ++k)
            order.push_back(m_notes[size_t(s)][size_t(k)]);
    order.push_back(m_marker);
    for (int i : tasks)
        order.push_back(m_options[size_t(i)]);
    order.push_back(m_creatorPic);
    for (int i = 0; i < kStrings; ++i)
        order.push_back(findChild<QWidget*>(QString("imgClearScaleString(%1)").arg(i)));
    tabChain(order);

    // The looped notes keep time on the timer's thread; the highlights follow on this one.
    m_looper = ctlHiPreTimer::create(this, 400, true, 0);
    m_looper->setObjectName("tmrScaleLooper");
    m_looper->setThreadHandler([this] { tmrScaleLooper_Timer(); });
}

QString ScaleManager::folder() const { return scaleTypesFolder(); }

// Selects a row and shows it at once, since setting the row alone does not run scType_Click.
void ScaleManager::selectType(int row) {
    m_scType->setCurrentRow(row);
    scType_Click();
}

// Built-in types are ensured in the folder first. If the folder still lists none, this throws.
// Otherwise row 0 is selected with m_selecting raised, and then shown.
void ScaleManager::InitScaleTypes() {
    const QString dir = folder();
    ensureBuiltInScaleTypes(dir);
    m_scType->clear();
    m_scType->addItems(listScaleTypes(dir));
    if (m_scType->count() == 0)
        throw std::runtime_error("no scale types");
    m_selecting = true;
    m_scType->setCurrentRow(0);
    m_selecting = false;
    scType_Click();
}

// item is taken by reference in the steps below, and the third step may replace it with row 0.
void ScaleManager::scType_Click() {
    QListWidgetItem* item = m_scType->currentItem();
    vb::guardedSteps({
        [&] {
            m_options[4]->setText(item ? item->text() : QString());
            m_options[4]->adjustSize();
            m_scType->hide();
        },
        [&] {
            // With no key yet, row 0 is chosen with signals blocked, so the list's own handlers do
            // not fire during the default.
            if (!m_scKey->currentItem()) {
                m_scKey->blockSignals(true);
                m_scKey->setCurrentRow(0);  // "A"
                m_scKey->blockSignals(false);
                m_options[5]->setText(QStringLiteral("A"));
                m_options[5]->adjustSize();
            }
        },
        [&] {
            if (!item && m_scType->count() > 0) {
                m_selecting = true;
                m_scType->setCurrentRow(0);
                m_selecting = false;
                item = m_scType->currentItem();
            }
        },
    });
    // Missing key text is passed as an empty string.
    const int offset = keyOffset(m_scKey->currentItem() ? m_scKey->currentItem()->text() : QString());
    toolbox::TypeRead status = toolbox::TypeRead::Ok;
    // With no type selected, txt_scale becomes empty and status stays Ok.
    txt_scale = item ? toolbox::readTypeField(QDir(folder()).filePath(item->text()), isScaleLine, &status)
                     : QString();
    if (status == toolbox::TypeRead::Damaged) {
        // Nothing of it is shown, nor left of the type before it for the creator to start from.
        platform::MsgBox(toolbox::damagedTypeText("scale type", item->text()), platform::vbCritical, "Error");
        ClearScaleCreator();
    }
    // Kept for ShowScale and later overwritten by SaveUserScale.
    ScaleDigitsStore = digitsOfLine(txt_scale);
    vb::guarded([&] { ShowScale(offset, ScaleDigitsStore); });
    // Places the type caption 4 px right of the key caption, whose width may have changed.
    m_options[4]->move(m_options[5]->x() + m_options[5]->width() + 4, m_options[4]->y());
}

// The key caption is updated first, the scale re-shown in the new key, and the list closed.
void ScaleManager::ScKey_Click() {
    QListWidgetItem* item = m_scKey->currentItem();
    m_options[5]->setText(item ? item->text() : QString());
    m_options[5]->adjustSize();
    scType_Click();
    m_scKey->hide();
}

void ScaleManager::ClearScaleFretboard() {
    for (auto& s : m_dots)
        for (ShapeDot* d : s)
            d->hide();
    for (auto& s : m_notes)
        for (ToolLabel* l : s) {
            l->setText(QString());
            fitNoteLabel(l);
        }
}

void ScaleManager::ClearScaleCreator() {
    for (auto& s : m_creator)
        for (ShapeDot* d : s)
            d->hide();
}

void ScaleManager::ShowScale(int offset, const ScaleDigits& digits) {
    // The fretboard is cleared before showScale. If it throws, the fretboard stays empty and the
    // creator keeps its previous cells.
    ClearScaleFretboard();
    const ScaleShown shown = showScale(offset, digits);  // throws before the creator is touched
    ClearScaleCreator();
    for (int s = 0; s < kStrings; ++s) {
        for (int c = 0; c < kSlots; ++c)
            m_creator[size_t(s)][size_t(c)]->setVisible(shown.creator[size_t(s)][size_t(c)]);
        for (int i = 0; i < kFretDots; ++i)
            if (shown.dots[size_t(s)][size_t(i)])
                m_dots[size_t(s)][size_t(i)]->show();
        for (int k = 0; k < kSlots; ++k) {
            m_notes[size_t(s)][size_t(k)]->setText(shown.labels[size_t(s)][size_t(k)]);
            fitNoteLabel(m_notes[size_t(s)][size_t(k)]);
        }
    }
}

// Every dot on both grids takes the same colour, so any creator dot holds the current marker
// colour.
void ScaleManager::MarkerEdit1_Change() {
    const uint32_t c = markerColour(m_marker->value());
    for (auto& s : m_dots)
        for (ShapeDot* d : s)
            d->SetFillColor(c);
    for (auto& s : m_creator)
        for (ShapeDot* d : s)
            d->SetFillColor(c);
}

void ScaleManager::ClearScaleHighlights() {
    // Reads the marker colour from a creator dot, because the loop's highlight only repaints
    // fretboard dots. This restores them after a highlight.
    const uint32_t c = m_creator[0][0]->FillColor();
    for (auto& s : m_dots)
        for (ShapeDot* d : s)
            d->SetFillColor(c);
}

// Swaps the x of dot i with dot 18 - i for i from 0 to 8. Dot 9 stays, and two calls restore the
// original positions. Example: dot 0 at x 0 trades places with dot 18 at x 296.
void ScaleManager::MirrorScaleDots(std::array<ShapeDot*, kFretDots>& dots) {
    for (int i = 0; i <= 8; ++i) {
        ShapeDot* a = dots[size_t(i)];
        ShapeDot* b = dots[size_t(18 - i)];
        const int ax = a->x();
        a->move(b->x(), a->y());
        b->move(ax, b->y());
    }
}

void ScaleManager::DeleteScale() {
    QListWidgetItem* item = m_scType->currentItem();
    if (!item)
        return;
    vb::guardedSteps({
        [&] {
            // Only a file in the user's My Scale Types folder is removed. An empty path deletes
            // nothing.
            const QString path = platform::userDataFile(QStringLiteral("My Scale Types"), item->text());
            if (!path.isEmpty())
                platform::removeListedFile(path);
        },
        [&] {
            // After reloading, row 0 is selected when any type remains and the page re-shows. With
            // none left, scType_Click shows an empty type.
            m_selecting = true;
            m_scType->clear();
            m_scType->addItems(listScaleTypes(folder()));
            m_selecting = false;
        },
        [&] {
            if (m_scType->count() > 0) {
                m_selecting = true;
                m_scType->setCurrentRow(0);
                m_selecting = false;
            }
            scType_Click();
        },
    });
}

void ScaleManager::lblScaleOption_Click(int Index) {
    switch (Index) {
    case 0:
        if (m_host.showSavePrompt)
            m_host.showSavePrompt();
        break;
    case 1: {
        // With no types there is nothing to delete. Without a selection, row 0 is selected first
        // so the prompt has a name.
        if (m_scType->count() == 0)
            return;
        vb::guardedSteps({
            [&] {
                if (!m_scType->currentItem())
                    selectType(0);
            },
            [&] {
                const QString name = m_scType->currentItem()->text();
                const int answer = platform::MsgBox(
                    "Are you sure you would like to delete the '" + name +
                        "' Scale Type? Deleting is not undo-able.",
                    platform::vbYesNo | platform::vbQuestion, "Confirmation Required");
                if (answer == platform::vbYes)
                    DeleteScale();
            },
        });
        break;
    }
    case 2:
        // Mirrors each string's dots and toggles m_picture, then shows the matching picture.
        for (int s = kStrings - 1; s >= 0; --s)  // high E first
            MirrorScaleDots(m_dots[size_t(s)]);
        m_picture = m_picture == FretboardPicture::LeftHanded ? FretboardPicture::RightHanded
                                                              : FretboardPicture::LeftHanded;
        m_fretboard->setPixmap((m_picture == FretboardPicture::LeftHanded ? m_imgLeft : m_imgRight)->pixmap());
        break;
    case 3:
        if (m_host.showHelp)
            m_host.showHelp(5);
        break;
    case 4:
        // Each list toggles on its own caption. Opening either list closes the other.
        m_scType->setVisible(!m_scType->isVisible());
        if (m_scType->isVisible()) {
            m_scType->raise();
            // The keys choose from the list just opened.
            m_scType->setFocus();
        }
        m_scKey->hide();
        break;
    case 5:
        m_scType->hide();
        m_scKey->setVisible(!m_scKey->isVisible());
        if (m_scKey->isVisible()) {
            m_scKey->raise();
            m_scKey->setFocus();
        }
        break;
    case 6:
        StartScaleLoop();
        break;
    case 7:
        if (m_host.showPrintPanel)
            m_host.showPrintPanel();
        break;
    default:
        break;
    }
}

void ScaleManager::PicScaleCreator_MouseDown(double X, double Y) {
    // The creator's visible cells are snapshotted, creatorMouseDown decides which notes to play
    // and which cell was hit, and that cell takes the state left in dots. A negative string means
    // no cell was hit.
    CreatorDots dots{};
    for (int s = 0; s < kStrings; ++s)
        for (int c = 0; c < kSlots; ++c)
            dots[size_t(s)][size_t(c)] = !m_creator[size_t(s)][size_t(c)]->isHidden();
    const CreatorClick click = creatorMouseDown(dots, X, Y);
    for (int16_t note : click.notes)
        PlayCreatorNote(note);
    if (click.string >= 0)
        m_creator[size_t(click.string)][size_t(click.column)]->setVisible(
            dots[size_t(click.string)][size_t(click.column)]);
}

void ScaleManager::imgClearScaleString_Click(int Index) {
    // Index values outside 0 to kStrings - 1 are ignored.
    if (Index < 0 || Index >= kStrings)
        return;
    for (ShapeDot* d : m_creator[size_t(kStrings - 1 - Index)])
        d->hide();
}

void ScaleManager::SaveUserScale(const QString& tName) {
    CreatorDots dots{};
    for (int s = 0; s < kStrings; ++s)
        for (int c = 0; c < kSlots; ++c)
            dots[size_t(s)][size_t(c)] = !m_creator[size_t(s)][size_t(c)]->isHidden();
    // Each string's group gives one character per slot to ScaleDigitsStore at s * kSlots + i. For
    // example, string 1, slot 2 goes to index kSlots + 2. A slot past the group's end gets an
    // empty string.
    const auto groups = creatorGroups(dots);
    for (int s = 0; s < kStrings; ++s)
        for (int i = 0; i < kSlots; ++i)
            ScaleDigitsStore[size_t(s * kSlots + i)] = groups[size_t(s)].mid(i, 1);
    try {
        WriteScaleFile(folder(), tName, groups);
    } catch (const platform::WriteError& e) {
        platform::MsgBox("The scale '" + tName + "' could not be saved. " + e.reason(),
                         platform::vbOKOnly | platform::vbCritical, "Error");
        return;
    } catch (const std::exception&) {
        platform::MsgBox("The scale '" + tName +
                             "' cannot be saved. The filename is too long, blank, or contains invalid "
                             "characters. Please rename your scale and try again. If the problem persists "
                             "please contact Tech Support.",
                         platform::vbOKOnly | platform::vbCritical, "Validation Error");
        return;
    }
    // The list shows the new name; the page keeps showing its type.
    const QString shownName = m_scType->currentItem() ? m_scType->currentItem()->text() : QString();
    m_selecting = true;
    m_scType->clear();
    m_scType->addItems(listScaleTypes(folder()));
    const auto found = m_scType->findItems(shownName, Qt::MatchExactly);
    if (!found.isEmpty())
        m_scType->setCurrentItem(found.first());
    m_selecting = false;
    platform::MsgBox("The new scale '" + tName + "' has successfully been added to your list.",
                     platform::vbOKOnly | platform::vbInformation, "Scale Added");
}

void ScaleManager::soundNote(int16_t note) {
    // All channels are silenced first, so one note sounds at a time, on program 25 of channel 0.
    SilenceAllChannels();
    ProgramChange(0, BankSelectValue, 25);
    NoteOn(0, note, 127);
}

void ScaleManager::PlayScaleNote(int string, int index) {
    const QString text = m_notes.at(size_t(string)).at(size_t(index))->text();
    if (text.isEmpty())
        return;
    // The label text is a fret number added to the string's open pitch. An empty label plays
    // nothing.
    soundNote(vb::add16(kOpenPitch[size_t(string)], vb::CInt(text)));
    if (m_host.restartSoundOff)
        m_host.restartSoundOff();
}

void ScaleManager::PlayCreatorNote(int16_t note) {
    soundNote(note);
    if (m_host.restartSoundOff)
        m_host.restartSoundOff();
}

void ScaleManager::HoverHighlightNote(int string, int index) {
    hoverHighlight(m_notes[size_t(string)], size_t(index));
}

void ScaleManager::ResetHoverColours() {
    resetLabelColours(m_options);
    for (auto& s : m_notes)
        resetLabelColours(s);
}

void ScaleManager::StartScaleLoop() {
    ScaleLoopStep = 0;
    // Taken now: the steps run away from the labels, which cannot change while the loop plays.
    for (int n = 0; n < kDigits; ++n) {
        // Label n belongs to string n / kSlots and slot n % kSlots.
        m_loopLabels[size_t(n)] = m_notes[size_t(n / kSlots)][size_t(n % kSlots)]->text();
        // Read here: reading a number on the tick would allocate.
        m_loopFrets[size_t(n)].reset();
        // reset then guard: a label CInt cannot read leaves an empty optional, and that step plays
        // no note.
        guard([&] { m_loopFrets[size_t(n)] = vb::CInt(m_loopLabels[size_t(n)]); });
    }
    UseMIDIPrograms("scales", {{0, BankSelectValue, 25}});  // read now: the ticks only select it
    m_looper->setInterval(400);
    // The timer is enabled only after the snapshots and the program, so no tick reads a
    // half-filled array.
    m_looper->setEnabled(true);
    if (m_host.showLoopStop)
        m_host.showLoopStop();
}

// Disabling the timer comes before the colours are restored, so no later tick repaints a
// highlight.
void ScaleManager::StopScaleLoop() {
    m_looper->setEnabled(false);
    ClearScaleHighlights();
}

void ScaleManager::tmrScaleLooper_Timer() {
    const std::optional<int> step = loopTick(ScaleLoopStep, m_loopLabels);
    // loopTick advances ScaleLoopStep over the snapshot labels. An empty result means this tick
    // does nothing.
    if (!step)
        return;
    const int s = *step / kSlots;
    const int k = *step % kSlots;
    const std::optional<int16_t> read = m_loopFrets[size_t(*step)];
    const int fret = read.value_or(0);
    // A failure while sending is swallowed, so the highlight is still posted.
    try {
        if (read)
            soundNote(vb::add16(kOpenPitch[size_t(s)], fret));
    } catch (...) {
    }
    // s, k and fret are copied for the window's thread. A fret outside 0 to kFretDots - 1
    // highlights no dot.
    m_looper->post([this, s, k, fret] {
        guard([&] {
            if (m_host.clearHoverHighlights)
                m_host.clearHoverHighlights();
            else
                ResetHoverColours();
            HoverHighlightNote(s, k);
            ClearScaleHighlights();
            if (fret >= 0 && fret < kFretDots)
                m_dots[size_t(s)][size_t(fret)]->SetFillColor(kHighlight);
        });
    });
}

// Takes the key and type from the captions and the labels as shown, along with the hand
// orientation.
ScalePrintSource ScaleManager::printSource() const {
    ScalePrintSource src;
    src.key = m_options[5]->text();
    src.type = m_options[4]->text();
    for (int s = 0; s < kStrings; ++s)
        for (int k = 0; k < kSlots; ++k)
            src.labels[size_t(s)][size_t(k)] = m_notes[size_t(s)][size_t(k)]->text();
    src.leftHanded = m_picture == FretboardPicture::LeftHanded;
    return src;
}

// Disables the looper in case the page is destroyed while a loop still runs.
ScaleManager::~ScaleManager() {
    if (m_looper)
        m_looper->setEnabled(false);
}

}  // namespace toolbox::scales
