/*
 * Options dialog for the kz3 import, with every position given in twips. OK reads the ghost-chord
 * choices and runs the import. Only when the import replaced Document does it apply the reverb and
 * rest choices, and it then redraws and closes the dialog. Whichever way the dialog closes, done()
 * runs Form_Unload exactly once, and that refreshes the track list. Each handler is wrapped so
 * that a failure stops at the dialog.
 */
#include "import/kz3ui/frmImport.h"

#include "import/kz3/Kz3Reader.h"
#include "platform/controls/ButtonKeys.h"
#include "platform/controls/DropDown.h"
#include "platform/controls/Label.h"
#include "platform/fonts/Fonts.h"
#include "platform/vb/Vb.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>

namespace {

QRect twips(int left, int top, int width, int height) {
    return QRect(vb::twipsToPixels(left), vb::twipsToPixels(top), vb::twipsToPixels(width),
                 vb::twipsToPixels(height));
}

// Swallows every exception, so the functions it wraps return normally even when they throw.
template <typename F> void guardedHandler(F &&f) {
    try {
        f();
    } catch (...) {
        // Handlers never let a failure reach the event loop.
    }
}

} // namespace

frmImport::frmImport(const kz3::ImportHost &host, QWidget *owner)
    : Form(owner, Qt::Dialog | Qt::Tool | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                         Qt::WindowCloseButtonHint),
      m_host(host) {
    setObjectName("frmImport");
    setWindowTitle("Import KZ3 Music");
    setModal(true);
    setFont(platform::mapFont("Tahoma", 8.25));
    setFixedSize(vb::twipsToPixels(4800), vb::twipsToPixels(2970));

    struct Box {
        int index;
        const char *text;
        int top;
        bool ticked;
    };
    // A box's index is its slot in chkImportKZ3, and the handlers read the boxes by these slots: 0
    // is ghost chords (ticked at start), 1 is reverb and 2 is removing rests.
    for (const Box &b :
         {Box{1, "Import reverb setting", 120, false}, Box{2, "Remove all assumed rests", 420, false},
          Box{0, "Add ghost chords where space is found", 720, true}}) {
        auto *c = new QCheckBox(QString::fromLatin1(b.text), this);
        c->setObjectName(QString("chkImportKZ3(%1)").arg(b.index));
        c->setGeometry(twips(120, b.top, 4095, 255));
        c->setChecked(b.ticked);
        chkImportKZ3[size_t(b.index)] = c;
        // The index is copied out because b refers to an element of the temporary list, which does
        // not outlive this loop.
        const int index = b.index;
        connect(c, &QCheckBox::clicked, this,
                [this, index] { guardedHandler([&] { chkImportKZ3_Click(index); }); });
    }

    Label3 = new QLabel("Ghost chord volume:", this);
    Label3->setObjectName("Label3");
    Label3->setGeometry(twips(120, 1080, 1815, 255));

    lstNoteVolume = new controls::DropDown(this);
    lstNoteVolume->setObjectName("lstNoteVolume");
    lstNoteVolume->setGeometry(twips(1680, 1080, 2895, 315));
    lstNoteVolume->setEditable(true);
    lstNoteVolume->setInsertPolicy(QComboBox::NoInsert);
    lstNoteVolume->setStyleSheet("QComboBox { background: white; }");
    lstNoteVolume->addItems({"FFF", "FF", "F", "MF", "MP", "P", "PP"});
    // No item is selected and the text only shows "FFF", so ghostVolume falls back to item 0
    // unless the user picks an item.
    lstNoteVolume->setCurrentIndex(-1);
    lstNoteVolume->setEditText("FFF");

    Label5 = new controls::Label(
        "NOTE: Due to the free-form nature of Plectrona 3.0 files, Plectrona 3.5 is unable to "
        "import information about repeat loops. These will need to manually reset after the "
        "file has been imported.",
        this);
    Label5->setObjectName("Label5");
    Label5->setGeometry(twips(120, 1440, 4455, 855));
    Label5->setWordWrap(true);
    Label5->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    Command2 = new QPushButton("Cancel", this);
    Command2->setObjectName("Command2");
    Command2->setGeometry(twips(1680, 2520, 1455, 375));
    Command2->setAutoDefault(false);

    Command1 = new QPushButton("OK", this);
    Command1->setObjectName("Command1");
    Command1->setGeometry(twips(3240, 2520, 1455, 375));
    controls::confirmWith(this, Command1);

    connect(Command1, &QPushButton::clicked, this, [this] { guardedHandler([&] { Command1_Click(); }); });
    connect(Command2, &QPushButton::clicked, this, [this] { guardedHandler([&] { Command2_Click(); }); });
}

// The index is ignored: a click on any box re-reads box 0 and enables the volume controls only
// while ghost chords are ticked.
void frmImport::chkImportKZ3_Click(int /*Index*/) {
    const bool ghosts = chkImportKZ3[0]->isChecked();
    Label3->setEnabled(ghosts);
    lstNoteVolume->setEnabled(ghosts);
}

// The item's position is the volume code (0 FFF .. 6 PP). For example, picking "MF" (index 3) and
// then typing over it makes the text differ from item 3, so the index resets to 0 and gives FFF.
int16_t frmImport::ghostVolume() {
    // Text typed over a chosen item unselects it, as the edit field of a combo box does.
    const int i = lstNoteVolume->currentIndex();
    if (i < 0 || lstNoteVolume->currentText() != lstNoteVolume->itemText(i))
        lstNoteVolume->setCurrentIndex(0);
    return int16_t(lstNoteVolume->currentIndex());
}

void frmImport::Command1_Click() {
    const bool ghostChords = chkImportKZ3[0]->isChecked();
    const int16_t volume = ghostVolume();
    // If ImportKZ3 throws, imported stays false and the choices are not applied.
    bool imported = false;
    try {
        imported = kz3::ImportKZ3(ghostChords, volume, m_host);
    } catch (...) {
        // The import reports its own failures; the dialog still closes.
    }
    // The choices only ever touch a song just imported, never the one the user had open.
    if (imported)
        kz3::ApplyImportChoices(chkImportKZ3[1]->isChecked(), chkImportKZ3[2]->isChecked());
    // The redraw runs whether or not the import succeeded.
    if (m_host.RefreshDrawing)
        m_host.RefreshDrawing();
    accept();
}

void frmImport::Command2_Click() {
    reject();
}

void frmImport::Form_Unload() {
    if (m_host.RefreshTrackList)
        m_host.RefreshTrackList();
}

// accept, reject and closing the window all come through here; m_unloaded keeps Form_Unload from
// running a second time.
void frmImport::done(int r) {
    if (!m_unloaded) {
        m_unloaded = true;
        guardedHandler([&] { Form_Unload(); });
    }
    QDialog::done(r);
}
