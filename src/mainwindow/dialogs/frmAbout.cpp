/*
 * Builds the about box in code, placing each control at a fixed position given in twips and
 * converted to pixels. It wires the two buttons: OK accepts the dialog, and System Info hands off
 * to dialogs::StartSysInfo. Show creates a new box for each opening and runs it modally through
 * the DialogHost.
 */
#include "mainwindow/dialogs/frmAbout.h"

#include "mainwindow/dialogs/SysInfo.h"
#include "platform/controls/ButtonKeys.h"
#include "platform/fonts/Fonts.h"
#include "platform/vb/Vb.h"

#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

// Every position and size below is written in twips and converted here, so the layout keeps its
// twip figures.
constexpr int tw(int twips) { return vb::twipsToPixels(twips); }

// The label is a child of parent, which owns and deletes it. It sizes itself to its text, and its
// transparent background lets whatever is behind it show through.
QLabel* label(QWidget* parent, const char* name, const QString& text, int x, int y) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setAttribute(Qt::WA_TranslucentBackground);
    l->setStyleSheet("QLabel { color: black; background: transparent; }");
    l->move(tw(x), tw(y));
    l->adjustSize();
    return l;
}

// The program's icon: a pick with a tab staff line through it.
QPixmap programIcon() {
    // Drawn at 32 by 32 pixels on a transparent fill. Two cubic curves run from the tip at (16,
    // 30) up to (16, 3) and back to form the pick, and three white lines at y 11, 15 and 19 cross
    // it.
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(36, 78, 155), 1));
    p.setBrush(QColor(235, 132, 5));
    QPainterPath pick;
    pick.moveTo(16, 30);
    pick.cubicTo(4, 18, 2, 4, 16, 3);
    pick.cubicTo(30, 4, 28, 18, 16, 30);
    p.drawPath(pick);
    p.setPen(Qt::white);
    for (int y = 11; y <= 19; y += 4)
        p.drawLine(8, y, 24, y);
    return pm;
}

const char* const kTerms =
    "plectrona.example.org - Plectrona - Version 3.5\n"
    "\n"
    "Terms of use\n"
    "\n"
    "This program is provided as it is, without warranty of any kind, express or implied. "
    "In no event shall the authors be liable for any claim, damages or other liability arising "
    "from the use of the program.\n"
    "\n"
    "You may use the program, and share the tab files you write with it, freely. "
    "Songs you tab may be protected by copyright: respect the rights of their owners.";

}  // namespace

frmAbout::frmAbout(QWidget* owner) : Form(owner) {
    setObjectName("frmAbout");
    setWindowTitle("About Plectrona");
    // No control box: the OK button (or Enter, or Escape) is the way out.
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    // The size is fixed, so the absolutely placed controls below can never be left in a resized
    // window.
    setFixedSize(tw(4575), tw(5100));
    setFont(platform::mapFont("Tahoma", 8.25));

    Shape1 = new QFrame(this);
    Shape1->setObjectName("Shape1");
    Shape1->setStyleSheet("QFrame#Shape1 { background: white; border: 1px solid #8a867a; }");
    // The white band starts 120 twips left of the window and 360 above it, and it is 5415 wide,
    // more than the window's 4575 twips. Of its border, only the bottom edge shows, at 615 twips,
    // as a line under the header.
    Shape1->setGeometry(tw(-120), tw(-360), tw(5415), tw(975));
    Image2 = new QLabel(this);
    Image2->setObjectName("Image2");
    Image2->setPixmap(programIcon());
    Image2->setGeometry(tw(120), tw(60), tw(480), tw(480));
    lblTitle = new QLabel("Plectrona For Windows", this);
    lblTitle->setObjectName("lblTitle");
    QFont bold = font();
    bold.setBold(true);
    lblTitle->setFont(bold);
    lblTitle->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblTitle->setStyleSheet("QLabel { color: black; background: transparent; }");
    // The bold title is right-aligned in its box and sits over the white band, beside the icon.
    lblTitle->setGeometry(tw(720), tw(180), tw(2445), tw(240));

    Label3 = label(this, "Label3", "Production Team:", 120, 720);
    // These three labels are held by the dialog only as children; no member points at them.
    label(this, "Label5", "Ada Lindqvist - Design and Programming", 480, 960);
    label(this, "Label6", "Tomas Ferreira - Music Notation and Playback", 480, 1200);
    label(this, "Label7", "Mei Tanaka - Help, Lessons and Testing", 480, 1440);

    Text1 = new QPlainTextEdit(this);
    Text1->setObjectName("Text1");
    Text1->setReadOnly(true);
    // Without wrapping, long lines of the terms scroll sideways. Both scroll bars stay shown
    // whether they are needed or not.
    Text1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Text1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Text1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Text1->setStyleSheet("QPlainTextEdit { background: white; }");
    Text1->setPlainText(kTerms);
    Text1->setGeometry(tw(120), tw(1800), tw(4335), tw(2175));

    cmdOK = new QPushButton("OK", this);
    cmdOK->setObjectName("cmdOK");
    cmdOK->setAutoDefault(true);
    controls::confirmWith(this, cmdOK);
    cmdOK->setGeometry(tw(3120), tw(4080), tw(1260), tw(345));
    cmdSysInfo = new QPushButton("&System Info...", this);
    cmdSysInfo->setObjectName("cmdSysInfo");
    // With auto-default off, focus on System Info does not take Enter away from OK.
    cmdSysInfo->setAutoDefault(false);
    cmdSysInfo->setGeometry(tw(3120), tw(4560), tw(1245), tw(345));
    Label4 = label(this, "Label4", "Version 3.5", 120, 4800);

    // The lambdas use this as their context, so the connections end when the dialog is destroyed.
    connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
    connect(cmdSysInfo, &QPushButton::clicked, this, [this] {
        // Exceptions from the System Info handler are caught here, so none leaves the slot into
        // Qt's event loop.
        try {
            cmdSysInfo_Click();
        } catch (...) {
        }
    });
    // Escape rejects the dialog, which closes it as OK does.
}

void frmAbout::Show(dialogs::DialogHost& host) {
    // The box lives on the stack, parented to the owner window, and is destroyed when Show returns
    // after the modal run. The result of showModal is not used.
    frmAbout about(host.ownerWindow());
    host.showModal(about);
}

// accept() ends the modal run with the accepted result.
void frmAbout::cmdOK_Click() { accept(); }

void frmAbout::cmdSysInfo_Click() { dialogs::StartSysInfo(); }
