#include "mainwindow/frmFileProperties.h"

#include "document/FileStructure.h"
#include "mainwindow/ImageButton.h"
#include "mainwindow/options/Options.h"
#include "platform/controls/ButtonKeys.h"
#include "platform/controls/TextBox.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/fonts/Fonts.h"
#include "platform/settings/Settings.h"
#include "platform/vb/Vb.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>

#include <cmath>

namespace {

// Twips become pixels at a fixed 15 per pixel, so the dialog's 4350 × 3495 becomes 290 × 233.
constexpr int tw(int twips) { return twips / 15; }

QLabel* label(const QString& text, QWidget* parent, int x, int y, int w, int h) {
    auto* l = new QLabel(text, parent);
    l->setGeometry(tw(x), tw(y), tw(w), tw(h));
    return l;
}

controls::TextBox* box(QWidget* parent, const char* name, const QString& text, int x, int y, int w, int h,
                       int limit) {
    auto* e = new controls::TextBox(text, parent);
    e->setObjectName(name);
    e->setGeometry(tw(x), tw(y), tw(w), tw(h));
    e->setTypingLimit(limit);
    return e;
}

// Every text change, typed or set by code, writes the box's text into the given Document field
// through the member pointer. The box is the connection's context, so the binding ends with the
// box.
void bindText(controls::TextBox* e, QString TabFile::*field) {
    QObject::connect(e, &QLineEdit::textChanged, e, [e, field] { Document.*field = e->text(); });
}

void bindFlag(QCheckBox* c, bool TabFile::*field) {
    // Only the two definite states write the field; a PartiallyChecked box leaves the Document
    // value as it was.
    QObject::connect(c, &QCheckBox::stateChanged, c, [field](int state) {
        if (state == Qt::Checked)
            Document.*field = true;
        else if (state == Qt::Unchecked)
            Document.*field = false;
    });
}

} // namespace

frmFileProperties::frmFileProperties(QWidget* owner) : Form(owner) {
    setObjectName("frmFileProperties");
    setWindowTitle("File Properties");
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(tw(4350), tw(3495));
    setFont(platform::mapFont("Tahoma", 8.25));

    label("Title:", this, 120, 120, 1335, 255)->setObjectName("Label1");
    txtTitle = box(this, "txtTitle", "Untitled", 960, 120, 3255, 285, 50);
    label("Artist:", this, 120, 480, 1335, 255)->setObjectName("Label5");
    txtArtist = box(this, "txtArtist", " ", 960, 480, 3255, 285, 50);
    label("Album:", this, 120, 840, 1335, 255)->setObjectName("Label4");
    txtAlbum = box(this, "txtAlbum", " ", 960, 840, 3255, 285, 50);
    label("Author:", this, 120, 1200, 1335, 255)->setObjectName("Label3");
    txtAuthor = box(this, "txtAuthor", " ", 960, 1200, 3255, 285, 50);
    label("Copyright:", this, 120, 1560, 1335, 255)->setObjectName("Label2");
    Text2 = box(this, "Text2", " ", 960, 1560, 2895, 285, 80);
    auto* copyright = new mainwindow::ImageButton(this);
    copyright->setText(QString(QChar(0x00A9)));
    // Label9 is this ImageButton, held through a QLabel pointer; its clicks reach Label9_Click
    // through onClick.
    copyright->onClick = [this] { Label9_Click(); };
    Label9 = copyright;
    Label9->setObjectName("Label9");
    Label9->setAlignment(Qt::AlignCenter);
    Label9->setCursor(Qt::PointingHandCursor);
    Label9->setGeometry(tw(3960), tw(1560), tw(255), tw(255));
    label("Lyrics:", this, 120, 1920, 1335, 255)->setObjectName("Label6");
    txtLyrics = box(this, "txtLyrics", " ", 960, 1920, 3255, 285, 0);
    chkReverb = new QCheckBox("Digital Reverb", this);
    chkReverb->setObjectName("chkReverb");
    // The reverb box is clipped to the dialog: tw(5895) is 393 px, wider than the 290 px dialog,
    // so it gets 290 − 8 = 282 px.
    chkReverb->setGeometry(tw(120), tw(2280), tw(5895) > width() ? width() - tw(120) : tw(5895), tw(255));
    Check1 = new QCheckBox("Shuffle Rhythm", this);
    Check1->setObjectName("Check1");
    // Check1 shares the reverb row and stays hidden, yet it is still loaded from Document.Shuffle
    // and saved as a default.
    Check1->setGeometry(tw(120), tw(2280), tw(3375), tw(255));
    Check1->hide();
    label("Playback Speed (64th Notes Per Second):", this, 120, 2640, 3015, 255)->setObjectName("Label8");
    txtSpeed = box(this, "txtSpeed", "64", 3240, 2640, 975, 285, 3);
    Command2 = new QPushButton("Set as Default Information", this);
    Command2->setObjectName("Command2");
    Command2->setGeometry(tw(120), tw(3000), tw(2655), tw(375));
    Command2->setAutoDefault(false);
    Command1 = new QPushButton("OK", this);
    Command1->setObjectName("Command1");
    Command1->setGeometry(tw(2880), tw(3000), tw(1335), tw(375));
    controls::confirmWith(this, Command1);

    // Tab runs from title through speed, then to OK, then reverb, then Command2, which is not the
    // on-screen order.
    setTabOrder(txtTitle, txtArtist);
    setTabOrder(txtArtist, txtAlbum);
    setTabOrder(txtAlbum, txtAuthor);
    setTabOrder(txtAuthor, Text2);
    setTabOrder(Text2, txtLyrics);
    setTabOrder(txtLyrics, txtSpeed);
    setTabOrder(txtSpeed, Command1);
    setTabOrder(Command1, chkReverb);
    setTabOrder(chkReverb, Command2);
    copyright->setLink(false);

    bindText(txtTitle, &TabFile::Title);
    bindText(txtArtist, &TabFile::Artist);
    bindText(txtAlbum, &TabFile::Album);
    bindText(txtAuthor, &TabFile::Author);
    bindText(Text2, &TabFile::Copyright);
    bindText(txtLyrics, &TabFile::Lyrics);
    bindFlag(chkReverb, &TabFile::Reverb);
    bindFlag(Check1, &TabFile::Shuffle);
    connect(txtSpeed, &QLineEdit::textChanged, this, [this] {
        try {
            txtSpeed_Change();
        } catch (...) {
        }
    });
    connect(Command2, &QPushButton::clicked, this, [this] {
        try {
            Command2_Click();
        } catch (...) {
        }
    });
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });

    // Form_Load runs last, once every control exists and is bound, so loading writes through the
    // bindings; the title box then takes the focus.
    Form_Load();
    txtTitle->setFocus();
}

void frmFileProperties::Form_Load() {
    // Copy first: each write below runs its rule, which writes the document back. Only the song's
    // properties: a copy of the whole song would copy every bar.
    struct Header {
        QString Title, Artist, Album, Author, Copyright, Lyrics;
        bool Shuffle, Reverb;
        int16_t Speed;
    } const header{Document.Title,     Document.Artist, Document.Album,  Document.Author,
                   Document.Copyright, Document.Lyrics, Document.Shuffle, Document.Reverb, Document.Speed};
    txtTitle->setText(header.Title);
    txtArtist->setText(header.Artist);
    txtAlbum->setText(header.Album);
    txtAuthor->setText(header.Author);
    Text2->setText(header.Copyright);
    txtLyrics->setText(header.Lyrics);
    Check1->setCheckState(header.Shuffle ? Qt::Checked : Qt::Unchecked);
    chkReverb->setCheckState(header.Reverb ? Qt::Checked : Qt::Unchecked);
    const QString speed = QString::number(header.Speed);
    // Setting the same text raises no change; the rule must still see it.
    if (txtSpeed->text() == speed)
        txtSpeed_Change();
    else
        txtSpeed->setText(speed);
}

void frmFileProperties::txtSpeed_Change() {
    const QString text = txtSpeed->text();
    // A numeric entry is rounded half to even and kept only within 1..32767. '12.5' becomes 12 and
    // is stored, while '0' or '40000' goes to the '###' branch.
    if (vb::IsNumeric(text)) {
        const double v = vb::roundHalfEven(vb::toDouble(text));
        if (v >= 1.0 && v <= 32767.0) {
            Document.Speed = static_cast<int16_t>(v);
            return;
        }
        txtSpeed->setText("###");  // runs this rule again, which reports it
        return;
    }
    // Non-numeric text, including the '###' set above, reports the error and resets the box to 64.
    // That change fires the rule again, which stores 64.
    platform::MsgBox("Playback speed must be a numeric value between 1 and 999 SFNPS.", platform::vbCritical,
                     "Error");
    txtSpeed->setText("64");
}

void frmFileProperties::Label9_Click() {
    vb::guarded([this] { Text2->insert(QString(QChar(0x00A9))); });
    vb::guarded([this] { Text2->setFocus(); });
}

void frmFileProperties::Command2_Click() {
    using options::kApp;
    using options::kSection;
    // The nine as one write: a store that cannot take them says so once.
    platform::SaveSettings(kApp, kSection,
                           {
                               {"DEFAULTFILE_TITLE", txtTitle->text()},
                               {"DEFAULTFILE_ARTIST", txtArtist->text()},
                               {"DEFAULTFILE_ALBUM", txtAlbum->text()},
                               {"DEFAULTFILE_AUTHOR", txtAuthor->text()},
                               {"DEFAULTFILE_COPYRIGHT", Text2->text()},
                               {"DEFAULTFILE_LYRICS", txtLyrics->text()},
                               {"DEFAULTFILE_SHUFFLE", QString::number(checkValue(Check1))},
                               {"DEFAULTFILE_REVERB", QString::number(checkValue(chkReverb))},
                               {"DEFAULTFILE_SPEED", txtSpeed->text()},
                           });
}

void frmFileProperties::Command1_Click() { accept(); }

// Any value outside 0..2 returns false and changes nothing. Only 2 switches on the tristate mode
// that the greyed state needs.
bool frmFileProperties::setCheckValue(QCheckBox* box, int value) {
    switch (value) {
    case 0:
        box->setCheckState(Qt::Unchecked);
        return true;
    case 1:
        box->setCheckState(Qt::Checked);
        return true;
    case 2:
        box->setTristate(true);
        box->setCheckState(Qt::PartiallyChecked);
        return true;
    default:
        return false;  // not a value a check box takes
    }
}

int frmFileProperties::checkValue(const QCheckBox* box) {
    switch (box->checkState()) {
    case Qt::Checked:
        return 1;
    case Qt::PartiallyChecked:
        return 2;
    default:
        return 0;
    }
}

void frmFileProperties::keyPressEvent(QKeyEvent* event) {
    // Escape is ignored rather than passed on, since QDialog's own handler would reject and close
    // the dialog.
    if (event->key() == Qt::Key_Escape) {
        event->ignore();
        return;
    }
    QDialog::keyPressEvent(event);
}

// No close box: only OK closes it.
void frmFileProperties::closeEvent(QCloseEvent* event) {
    // A close is also accepted while the dialog is not visible, so hiding or tearing it down is
    // never blocked.
    if (result() == QDialog::Accepted || !isVisible())
        event->accept();
    else
        event->ignore();
}

void frmFileProperties::done(int r) {
    // unloaded is emitted after QDialog::done, so the owner redraws once the dialog has already
    // closed.
    QDialog::done(r);
    emit unloaded();
}
