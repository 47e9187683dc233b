#include "mainwindow/frmMisc.h"

#include "mainwindow/Icons.h"
#include "mainwindow/ImageButton.h"
#include "mainwindow/PictureBox.h"
#include "mainwindow/options/Options.h"
#include "platform/controls/ButtonKeys.h"
#include "platform/controls/Label.h"
#include "platform/fonts/Fonts.h"
#include "platform/vb/Vb.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>

#include <algorithm>

namespace {

QPointer<frmMisc> g_instance;
// A window unloaded after playback alone, hidden and set back as built, for the next Play: building
// it anew was half of Play's click on a large song.
QPointer<frmMisc> g_parked;

constexpr uint32_t kPlaybackOnly = 1u << 8;

// Outer size in twips to the client size: the tool window's frame takes 6 px across and 24 down.
constexpr int kFrameWidth = 6;
constexpr int kFrameHeight = 24;

// A red arrow on white pointing up at the chord that sounds: the panel is white, so the picture
// must carry its own colour to be seen.
QPixmap markerPicture() {
    QImage image(17, 17, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xC0, 0x00, 0x00));
    // Drawn in the top rows: the window's bottom edge crosses the marker's lower part.
    const QPoint head[] = {{8, 0}, {15, 7}, {1, 7}};
    p.drawPolygon(head, 3);
    p.drawRect(6, 7, 5, 5);
    p.end();
    return QPixmap::fromImage(image);
}

QLabel* icon(QWidget* parent, int x, int y) {
    auto* l = new QLabel(parent);
    l->setPixmap(mainwindow::linkIcon());
    l->setGeometry(x, y, 16, 16);
    return l;
}

QColor colour(uint32_t bgr) { return QColor(vb::red(bgr), vb::green(bgr), vb::blue(bgr)); }

void run(const std::function<void()>& f) {
    try {
        if (f)
            f();
    } catch (...) {
        // Handlers never let a failure reach the event loop.
    }
}

struct Use {
    int width;  // twips, outer
    int height;
    const char* caption;
};

} // namespace

frmMisc& frmMisc::instance(QWidget* owner) {
    if (!g_instance) {
        if (g_parked && g_parked->parentWidget() == owner) {
            g_instance = g_parked;
        } else {
            if (g_parked)
                g_parked->deleteLater();
            g_instance = new frmMisc(owner);
        }
        g_parked = nullptr;
    }
    return *g_instance;
}

bool frmMisc::isLoaded() { return !g_instance.isNull(); }

void frmMisc::Unload() {
    if (g_instance) {
        frmMisc* w = g_instance;
        g_instance = nullptr;
        w->hide();
        if (w->m_shown == kPlaybackOnly && !w->isModal()) {
            w->reset();
            if (g_parked && g_parked != w)
                g_parked->deleteLater();
            g_parked = w;
            return;
        }
        // A modal loop showing it ends here too.
        if (w->isModal())
            w->done(0);
        w->deleteLater();
    }
}

frmMisc::frmMisc(QWidget* owner) : Form(owner) {
    setObjectName("frmMisc");
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowTitle("frmMisc");
    setFont(platform::mapFont("Tahoma", 8.25));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, colour(0xDEEDEF));
    setPalette(pal);
    setFixedSize(7605 / 15 - kFrameWidth, 4545 / 15 - kFrameHeight);
    buildPanels();
}

void frmMisc::reset() {
    // What the playback panel's use changes, set back as the constructor leaves it.
    for (QWidget* panel : m_picMisc)
        if (panel)
            panel->hide();
    m_handlers = {};
    m_marker->move(32, 152);
    m_marker->show();
    m_playback->clear();
    setFixedSize(7605 / 15 - kFrameWidth, 4545 / 15 - kFrameHeight);
    setWindowTitle("frmMisc");
    // Centred over its owner again when it next comes up.
    setAttribute(Qt::WA_Moved, false);
    m_shown = 0;
}

QLabel* frmMisc::makeStopLink(QWidget* panel, const char* name, void (frmMisc::*handler)()) {
    icon(panel, 8, 8);
    auto* link = new mainwindow::ImageButton(panel);
    link->setText("Click Here to Terminate Playback");
    link->setAttribute(Qt::WA_TranslucentBackground);
    link->adjustSize();
    link->onClick = [this, handler] { (this->*handler)(); };
    link->setObjectName(name);
    link->move(30, 8);
    for (size_t i = 0; i < m_picMisc.size(); ++i)
        if (m_picMisc[i] == panel)
            m_stopLinks[i] = link;
    return link;
}

void frmMisc::buildPanels() {
    static const QSize sizes[kPanels] = {{201, 33}, {417, 121}, {0, 0},    {201, 33},  {321, 249},
                                         {313, 209}, {201, 33}, {177, 49}, {577, 305}, {217, 73}};
    for (int i = 0; i < kPanels; ++i) {
        if (i == 2)
            continue;  // no panel 2
        QWidget* p = (i == 8) ? m_playback = new mainwindow::PictureBox(this) : new QWidget(this);
        p->setObjectName(QString("picMisc(%1)").arg(i));
        p->setGeometry(0, 0, sizes[i].width(), sizes[i].height());
        p->hide();
        m_picMisc[static_cast<size_t>(i)] = p;
    }

    makeStopLink(m_picMisc[0], "lblStopDrumMachine", &frmMisc::lblStopDrumMachine_Click);

    QWidget* p1 = m_picMisc[1];
    makeStopLink(p1, "Label1", &frmMisc::Label1_Click);
    for (int i = 0; i < 5; ++i) {
        auto* c = new QFrame(p1);
        c->setObjectName(QString("shpMetronome(%1)").arg(i));
        c->setGeometry(8 + 72 * i, 32, 73, 65);
        c->setStyleSheet(QString("background:%1; border:1px solid %2; border-radius:32px;")
                             .arg(palette().color(QPalette::Inactive, QPalette::Highlight).name(),
                                  palette().color(QPalette::Dark).name()));
        m_shpMetronome[static_cast<size_t>(i)] = c;
    }
    m_lblMetronome = new QLabel("1", p1);
    m_lblMetronome->setObjectName("lblMetronome");
    m_lblMetronome->setFont(platform::mapFont("Tahoma", 30, true));
    m_lblMetronome->move(32, 40);
    m_lblMetronome->adjustSize();
    m_lblMetronome->hide();

    makeStopLink(m_picMisc[3], "lblStopScale", &frmMisc::lblStopScale_Click);

    QWidget* p4 = m_picMisc[4];
    icon(p4, 8, 16);
    auto* q4 = new QLabel("What would you like to name this new scale?", p4);
    q4->move(32, 16);
    q4->adjustSize();
    m_scaleName = new QLineEdit("New Scale", p4);
    m_scaleName->setObjectName("txtScaleName");
    m_scaleName->setGeometry(32, 40, 265, 19);
    auto* cancelScale = new QPushButton("Cancel", p4);
    cancelScale->setObjectName("cmdCancelScaleSave");
    cancelScale->setGeometry(144, 80, 73, 25);
    auto* saveScale = new QPushButton("Save", p4);
    saveScale->setObjectName("cmdSaveScale");
    saveScale->setGeometry(224, 80, 73, 25);
    controls::confirmWith(p4, saveScale);
    connect(cancelScale, &QPushButton::clicked, this, [this] { run(handlers().cancelScaleSave); });
    connect(saveScale, &QPushButton::clicked, this, [this] { run(handlers().saveScale); });

    QWidget* p5 = m_picMisc[5];
    icon(p5, 16, 16);
    auto* q5 =
        new controls::Label("Would you like to print the scale in Tablature form, or on the fretboard?", p5);
    q5->setWordWrap(true);
    q5->setGeometry(40, 16, 260, 40);
    const char* buttons[] = {"Options", "Fretboard", "Tablature", "Both", "Neither"};
    for (int i = 0; i < 5; ++i) {
        auto* b = new QPushButton(buttons[i], p5);
        b->setGeometry(8 + 60 * i, 64, 57, 25);
        connect(b, &QPushButton::clicked, this, [this, i] {
            try {
                if (handlers().scalePrintButton)
                    handlers().scalePrintButton(i);
            } catch (...) {
            }
        });
    }
    auto* opts = new QLabel("Scale Printing Options:", p5);
    QFont u = opts->font();
    u.setUnderline(true);
    opts->setFont(u);
    opts->move(16, 100);
    opts->adjustSize();
    const char* rows[] = {"Line Color:", "Number Color:", "Circle Color:", "Text Color:"};
    for (int i = 0; i < 4; ++i) {
        auto* l = new QLabel(rows[i], p5);
        l->move(24, 120 + 20 * i);
        l->adjustSize();
        auto* swatch = new QFrame(p5);
        swatch->setObjectName(QString("picScaleColor(%1)").arg(i));
        swatch->setGeometry(120, 120 + 20 * i, 40, 15);
        swatch->setFrameShape(QFrame::Box);
        auto* more = new QPushButton("...", p5);
        more->setObjectName(QString("cmdScaleColor(%1)").arg(i));
        more->setGeometry(168, 118 + 20 * i, 25, 19);
    }

    makeStopLink(m_picMisc[6], "Label6", &frmMisc::Label6_Click);

    QWidget* p7 = m_picMisc[7];
    auto* pic7 = new QLabel(p7);
    pic7->setPixmap(mainwindow::waitPicture());
    pic7->setGeometry(8, 8, 32, 32);
    auto* wait = new QLabel("Please wait...", p7);
    wait->setObjectName("lblPleaseWait");
    wait->move(48, 16);
    wait->adjustSize();

    QWidget* p8 = m_picMisc[8];
    auto* strip = new QFrame(p8);
    strip->setGeometry(-8, 0, 577, 33);
    strip->setFrameShape(QFrame::Box);
    makeStopLink(p8, "Label11", &frmMisc::Label11_Click);
    auto* marker = new QLabel(p8);
    marker->setObjectName("PicMarker");
    marker->setGeometry(32, 152, 17, 17);
    marker->setPixmap(markerPicture());
    m_marker = marker;

    QWidget* p9 = m_picMisc[9];
    icon(p9, 8, 16);
    auto* q9 = new QLabel("Change tempo to:", p9);
    q9->setObjectName("Label13");
    q9->move(32, 16);
    q9->adjustSize();
    m_text1 = new QLineEdit(p9);
    m_text1->setObjectName("Text1");
    m_text1->setMaxLength(3);
    // A font wider than the design one would hide the end of the caption under the box: the box
    // then gives up width on its left, keeping its right edge, as three digits still fit.
    const int boxRight = 128 + 65;
    const int boxLeft = std::max(128, q9->geometry().right() + 4);
    m_text1->setGeometry(boxLeft, 16, std::max(boxRight - boxLeft, 40), 19);
    auto* cancel = new QPushButton("Cancel", p9);
    cancel->setObjectName("Command8");
    cancel->setGeometry(64, 40, 65, 25);
    auto* ok = new QPushButton("OK", p9);
    ok->setObjectName("Command7");
    ok->setGeometry(136, 40, 65, 25);
    // The box, then the button that takes what is typed, then the one that drops it.
    QWidget::setTabOrder(m_text1, ok);
    QWidget::setTabOrder(ok, cancel);
    // The tempo prompt keeps Return for the button that has the keyboard.
    controls::confirmWith(p9, nullptr);
    connect(ok, &QPushButton::clicked, this, [this] { run(handlers().tempoOk); });
    connect(cancel, &QPushButton::clicked, this, [this] { run(handlers().tempoCancel); });
}

void frmMisc::ShowMisc(int Index) {
    static const Use uses[kPanels] = {{3105, 855, "Playing..."}, {5835, 2070, "Playing..."}, {0, 0, ""},
                                      {3105, 855, "Playing..."}, {4740, 2100, "Save Scale"},
                                      {4920, 1875, "Print Scale"}, {3105, 855, "Playing..."},
                                      {2655, 1095, "Opening"},     {3105, 855, "Playing..."},
                                      {3180, 1410, "Change Tempo"}};
    if (Index < 0 || Index >= kPanels || Index == 2)
        throw vb::RangeError();
    m_picMisc[static_cast<size_t>(Index)]->show();
    m_shown |= 1u << Index;
    Use u = uses[Index];
    if (Index == 8) {
        if (FollowTabPlayback) {
            u.width = 8000;
            u.height = 2850;
        }
    }
    setFixedSize(u.width / 15 - kFrameWidth, u.height / 15 - kFrameHeight);
    setWindowTitle(QString::fromLatin1(u.caption));
    // A caller may show the window before it picks the panel.
    if (isVisible()) {
        focusStopLink();
        focusPromptText();
    }
}

QLabel* frmMisc::stopLink() const {
    for (size_t i = 0; i < m_picMisc.size(); ++i)
        if (m_stopLinks[i] && m_picMisc[i]->isVisibleTo(this))
            return m_stopLinks[i];
    return nullptr;
}

void frmMisc::focusStopLink() {
    QLabel* link = stopLink();
    if (!link)
        return;
    // The windows that started the loop are hidden: this one must take the keys.
    raise();
    activateWindow();
    link->setFocus(Qt::ActiveWindowFocusReason);
}

void frmMisc::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    focusStopLink();
    focusPromptText();
}

// A prompt's proposed text comes up selected, as in an input box: what is typed replaces it.
void frmMisc::focusPromptText() {
    for (QLineEdit* box : {m_scaleName, m_text1}) {
        if (!box->isVisibleTo(this))
            continue;
        box->setFocus(Qt::OtherFocusReason);
        box->selectAll();
        return;
    }
}

void frmMisc::lblStopDrumMachine_Click() { run(handlers().stopDrumBeat); }

void frmMisc::Label1_Click() { run(handlers().stopMetronome); }

void frmMisc::lblStopScale_Click() {
    run(handlers().stopScaleLoop);
    run(handlers().clearScaleHighlights);
    Unload();
}

void frmMisc::Label6_Click() {
    run(handlers().stopTuningLoop);
    run(handlers().programChangeForTrack);
    Unload();
}

void frmMisc::Label11_Click() {
    run(handlers().stopTab);
    Unload();
}

// No close button: each use closes through its own links and buttons. Where the panel has a stop
// link, Escape, Return, Enter and Space stop what plays wherever the keyboard is in the window;
// elsewhere Escape does nothing, as the prompts close only through their buttons.
void frmMisc::keyPressEvent(QKeyEvent* event) {
    auto* link = qobject_cast<mainwindow::ImageButton*>(stopLink());
    const bool stopKey = event->key() == Qt::Key_Escape || controls::isClickKey(event);
    if (link && stopKey) {
        event->accept();
        if (!event->isAutoRepeat())
            run(link->onClick);
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        event->ignore();
        return;
    }
    QDialog::keyPressEvent(event);
}

void frmMisc::closeEvent(QCloseEvent* event) { event->ignore(); }
