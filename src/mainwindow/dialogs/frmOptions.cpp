/*
 * Builds the options dialog as one instance, created and loaded on first use, with group boxes of
 * check boxes, a MIDI device list, two display scroll bars and a launch-address field, all placed
 * in twips. Form_Load asks the host to fill the device list through DeviceList and copies the
 * global options into the controls. The box and bar signals call the *_Click and scrlDisplay_*
 * handlers at once, and these update globals or the host's display. Unloading by close, done or
 * Unload runs Form_Unload once to copy the controls back, save them and refresh the drawing, then
 * schedules deletion. OpenChosenMIDIDevice opens the stored device entry, falling back to entry 0.
 */
#include "mainwindow/dialogs/frmOptions.h"

#include "mainwindow/options/Options.h"
#include "platform/controls/ButtonKeys.h"
#include "platform/controls/Label.h"
#include "platform/controls/ValueBar.h"
#include "platform/fonts/Fonts.h"
#include "platform/settings/Settings.h"
#include "platform/vb/Vb.h"
#include "playback/MIDI_CMD.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPalette>
#include <QPointer>
#include <QScrollBar>
#include <QStyleOptionButton>
#include <QStylePainter>

namespace {

constexpr int tw(int twips) { return vb::twipsToPixels(twips); }

// Function-local static QPointer that clears itself when the dialog is deleted.
QPointer<frmOptions>& current() {
    static QPointer<frmOptions> p;
    return p;
}

// Packs a QColor into the vb rgb form, &HBBGGRR.
uint32_t bgr(const QColor& c) { return vb::rgb(c.red(), c.green(), c.blue()); }

// All coordinates are twips, converted to pixels here.
QCheckBox* checkBox(QWidget* frame, const char* name, const QString& caption, bool ticked, int x, int y,
                    int w, int h) {
    auto* c = new QCheckBox(caption, frame);
    c->setObjectName(name);
    c->setChecked(ticked);
    c->setGeometry(tw(x), tw(y), tw(w), tw(h));
    return c;
}

// A check box whose caption wraps inside its height, as the two tall boxes of the MIDI frame need.
class WrapCheckBox : public QCheckBox {
public:
    using QCheckBox::QCheckBox;

protected:
    // Centres the indicator vertically and wraps the caption in the space 6 px to its right, using
    // the full height.
    void paintEvent(QPaintEvent*) override {
        QStylePainter p(this);
        QStyleOptionButton opt;
        initStyleOption(&opt);
        const QRect indicator = style()->subElementRect(QStyle::SE_CheckBoxIndicator, &opt, this);
        opt.rect = QRect(indicator.left(), (height() - indicator.height()) / 2, indicator.width(),
                         indicator.height());
        p.drawPrimitive(QStyle::PE_IndicatorCheckBox, opt);
        const int left = indicator.right() + 6;
        p.drawText(QRect(left, 0, width() - left, height()), Qt::AlignVCenter | Qt::TextWordWrap, text());
    }
    // The whole rectangle toggles the box, so clicking any line of the wrapped caption works.
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
};

QCheckBox* wrapBox(QWidget* frame, const char* name, const QString& caption, bool ticked, int x, int y, int w,
                   int h) {
    auto* c = new WrapCheckBox(caption, frame);
    c->setObjectName(name);
    c->setChecked(ticked);
    c->setGeometry(tw(x), tw(y), tw(w), tw(h));
    return c;
}

QGroupBox* frame(QWidget* parent, const char* name, const QString& caption, int x, int y, int w, int h) {
    auto* f = new QGroupBox(caption, parent);
    f->setObjectName(name);
    f->setGeometry(tw(x), tw(y), tw(w), tw(h));
    return f;
}

}  // namespace

// The list box as the MIDI layer sees it: entries with a 32-bit item data each.
class frmOptions::DeviceList : public MIDIDeviceList {
public:
    // NewIndex is the index of the last added entry, and -1 after Clear or before any AddItem.
    explicit DeviceList(QListWidget* list) : m_list(list) {}
    void Clear() override {
        m_list->clear();
        m_newIndex = -1;
    }
    void AddItem(const QString& text) override {
        m_list->addItem(text);
        m_newIndex = m_list->count() - 1;
    }
    int NewIndex() const override { return m_newIndex; }
    // Item data lives in Qt::UserRole of each entry.
    void SetItemData(int index, int32_t data) override { item(index)->setData(Qt::UserRole, data); }
    int32_t ItemData(int index) const override { return item(index)->data(Qt::UserRole).toInt(); }

private:
    // An out-of-range index throws vb::RangeError, which OpenChosenMIDIDevice catches to fall
    // back.
    QListWidgetItem* item(int index) const {
        QListWidgetItem* it = (index >= 0 && index < m_list->count()) ? m_list->item(index) : nullptr;
        if (!it)
            throw vb::RangeError();
        return it;
    }
    QListWidget* m_list;
    int m_newIndex = -1;
};

// Example: the stored index is 3 but the list has 2 entries. ItemData throws, entry 0's id is
// used, and index 0 is kept and stored. The id is narrowed to int16 for OpenMIDIOut.
void dialogs::OpenChosenMIDIDevice(MIDIDeviceList& devices) {
    int32_t id = 0;
    try {
        id = devices.ItemData(MIDIDeviceIndex);
    } catch (const vb::RangeError&) {
        // Entry 0 is the built-in synthesizer, which the list puts first, else the first device.
        // An empty list fails here as the stored entry did.
        id = devices.ItemData(0);
        MIDIDeviceIndex = 0;
        // The save runs inside vb::guarded, so it is kept apart from the device opening that
        // follows.
        vb::guarded([] { platform::SaveSetting(options::kApp, options::kSection, "OPTC", "0"); });
    }
    OpenMIDIOut(static_cast<int16_t>(id));
}

frmOptions& frmOptions::instance(dialogs::DialogHost& host) {
    if (isLoaded())
        return *current();
    // A closed dialog still waiting for deleteLater is deleted now, so only one exists.
    if (current())
        delete current().data();  // closed but not yet deleted
    auto* f = new frmOptions(host);
    current() = f;
    // Set before loading: the load handler's own loadMIDI comes back here for the device list.
    f->Form_Load();
    return *f;
}

bool frmOptions::isLoaded() { return current() && !current()->m_unloaded; }

// Show loads the dialog if needed and hands it to the host for modal display; closing it then runs
// unloadOnce.
void frmOptions::Show(dialogs::DialogHost& host) {
    frmOptions& f = instance(host);
    host.showModal(f);
}

void frmOptions::Unload() {
    if (isLoaded())
        current()->close();
    // A dialog that was never shown takes no close event from the toolkit.
    if (isLoaded())
        current()->unloadOnce();
}

frmOptions::frmOptions(dialogs::DialogHost& host) : Form(host.ownerWindow()), m_host(host) {
    setObjectName("frmOptions");
    setWindowTitle("Plectrona Configuration");
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(tw(7875), tw(5385));
    setFont(platform::mapFont("Tahoma", 8.25));

    Frame1 = frame(this, "Frame1", "Startup Options", 120, 120, 4335, 3495);
    Check3 = checkBox(Frame1, "Check3", "MIDI Device Check", true, 120, 360, 3000, 255);
    Check4 = checkBox(Frame1, "Check4", "Check for Tool Initialization Errors", true, 120, 737, 2895, 255);
    Check5 = checkBox(Frame1, "Check5", "Show Splash Screen", true, 120, 1114, 2895, 255);
    Check9 = checkBox(Frame1, "Check9", "Show Sidebar", true, 120, 1491, 2895, 255);
    Check6 = checkBox(Frame1, "Check6", "Launch plectrona.example.org", false, 120, 1868, 2895, 255);
    Check8 = checkBox(Frame1, "Check8", "Check for new versions and updates", false, 120, 2245, 3000, 255);
    Check10 = checkBox(Frame1, "Check10", "Play a random chord", true, 120, 2622, 3000, 255);
    Check7 = checkBox(Frame1, "Check7", "Launch:", false, 120, 3000, 2895, 255);
    // The home-page default is replaced by LaunchAddress in Form_Load.
    Text1 = new QLineEdit(options::kHomePage, Frame1);
    Text1->setObjectName("Text1");
    Text1->setGeometry(tw(1080), tw(3000), tw(3135), tw(285));
    // Only the close box ends the dialog, storing what it shows.
    controls::confirmWith(this, nullptr);

    Frame2 = frame(this, "Frame2", "MIDI Device Options", 4560, 120, 3255, 3015);
    lstDevices = new QListWidget(Frame2);
    lstDevices->setObjectName("lstDevices");
    lstDevices->setGeometry(tw(120), tw(240), tw(3015), tw(1230));
    // These two boxes are 615 twips tall so their captions can wrap.
    Check1 = wrapBox(Frame2, "Check1", "Check this box if sounds do not match instrument names", false, 120,
                     1560, 3015, 615);
    chkMIDI1 = wrapBox(Frame2, "chkMIDI(1)", "Play chords when they are selected from the sidebar", true, 120,
                       2160, 3015, 615);

    Frame3 = frame(this, "Frame3", "Display Options", 120, 3720, 4335, 1575);
    auto* lbl20 = new QLabel("Cursor Color:", Frame3);
    lbl20->setObjectName("lblMisc(20)");
    lbl20->move(tw(120), tw(360));
    auto* lbl21 = new QLabel("Cursor Shape:", Frame3);
    lbl21->setObjectName("lblMisc(21)");
    lbl21->move(tw(120), tw(720));
    for (int i = 0; i < 2; ++i) {
        auto* s = new controls::ValueBar(Qt::Horizontal, Frame3);
        s->setObjectName(QString("scrlDisplay(%1)").arg(i));
        // Ranges 0–7 and 0–3 match the 8 entries of kCursorColors and the 4 of kCursorShapes,
        // which the bar values index.
        s->setRange(0, i == 0 ? 7 : 3);
        s->setPageStep(1);
        s->setGeometry(tw(1200), tw(i == 0 ? 360 : 720), tw(3015), tw(255));
        // Change comes when the thumb is let go; while it is dragged, Scroll does the same work.
        s->setTracking(false);
        scrlDisplay[static_cast<size_t>(i)] = s;
    }
    Check11 = checkBox(Frame3, "Check11", "Show Header Info", false, 120, 1080, 2895, 195);
    // The box is laid out 195 twips tall, but its minimum height is raised to 255 twips.
    Check11->setMinimumHeight(tw(255));

    Frame4 = frame(this, "Frame4", "Playback Option", 4560, 3240, 3255, 2055);
    Label1 = new controls::Label(
        "If you have problems with playback accuracy, clear 'Follow Tab Playback' and/or check "
        "'Maximize Sequencing Precision'.",
        Frame4);
    Label1->setObjectName("Label1");
    Label1->setWordWrap(true);
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Label1->setGeometry(tw(120), tw(360), tw(3015), tw(855));
    Check2 = checkBox(Frame4, "Check2", "Follow Tab Playback", true, 120, 1320, 2295, 255);
    CheckX = checkBox(Frame4, "CheckX", "Maximize Sequencing Precision ", false, 120, 1680, 3000, 255);

    // The hidden shapes start with the system's window-text and window-background colours.
    const QPalette pal = QApplication::palette();
    m_cursorColor = bgr(pal.color(QPalette::Active, QPalette::WindowText));
    m_backColor = bgr(pal.color(QPalette::Active, QPalette::Base));

    // Must exist before Form_Load, because loadMIDI fills the list through deviceList().
    m_devices = std::make_unique<DeviceList>(lstDevices);

    // stateChanged also fires when Form_Load sets a box, so the handlers run during loading too;
    // exceptions from them are swallowed.
    auto on = [this](QCheckBox* box, void (frmOptions::*handler)()) {
        connect(box, &QCheckBox::stateChanged, this, [this, handler] {
            try {
                (this->*handler)();
            } catch (...) {
            }
        });
    };
    on(Check1, &frmOptions::Check1_Click);
    on(Check2, &frmOptions::Check2_Click);
    on(Check6, &frmOptions::Check6_Click);
    on(Check7, &frmOptions::Check7_Click);
    on(Check8, &frmOptions::Check8_Click);
    connect(chkMIDI1, &QCheckBox::stateChanged, this, [this] { chkMIDI_Click(1); });
    // Selection, not the current row: the view makes the first entry current (unselected) when it gets
    // the focus, which must not open a device.
    connect(lstDevices, &QListWidget::itemSelectionChanged, this, [this] {
        if (selectedDevice() >= 0)
            lstDevices_Click();
    });
    for (int i = 0; i < 2; ++i) {
        connect(scrlDisplay[static_cast<size_t>(i)], &QScrollBar::valueChanged, this,
                [this, i] { scrlDisplay_Change(i); });
        connect(scrlDisplay[static_cast<size_t>(i)], &QScrollBar::sliderMoved, this, [this, i](int value) {
            // sliderMoved comes before the bar takes the value; the look follows the thumb.
            QScrollBar* s = scrlDisplay[static_cast<size_t>(i)];
            // Blocking stops valueChanged during a drag, so only scrlDisplay_Scroll runs until the
            // thumb is released.
            QSignalBlocker block(s);
            s->setValue(value);
            scrlDisplay_Scroll(i);
        });
    }
}

frmOptions::~frmOptions() = default;

void frmOptions::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The keyboard's place shows from the start, not only after the first Tab; showing a window
    // clears what the toolkit keeps for that.
    setAttribute(Qt::WA_KeyboardFocusChange);
}

MIDIDeviceList& frmOptions::deviceList() { return *m_devices; }

// The bool overload maps true to -1 and false to 0.
void frmOptions::SetCheck(QCheckBox* checkbox, int GlobalVar) {
    if (GlobalVar == -1)
        checkbox->setCheckState(Qt::Checked);
    else if (GlobalVar == 0)
        checkbox->setCheckState(Qt::Unchecked);
}

void frmOptions::SetFromCheck(const QCheckBox* checkbox, bool& GlobalVar) {
    if (checkbox->checkState() == Qt::Checked)
        GlobalVar = true;
    else if (checkbox->checkState() == Qt::Unchecked)
        GlobalVar = false;
}

void frmOptions::lblOption_Click(int) {}

void frmOptions::Form_Load() {
    // A stored device that is gone must not keep the user out of the dialog that picks another.
    vb::guarded([this] { m_host.loadMIDI(); });
    // Each box set here fires its handler. Example: with LaunchSiteAtStart and
    // LaunchAddressAtStart both true, Check6 is ticked first, and ticking Check7 later clears
    // Check6 and Check8.
    SetCheck(Check2, FollowTabPlayback);
    SetCheck(Check3, MIDIDeviceCheck);
    SetCheck(Check4, CheckToolInitErrors);
    SetCheck(Check5, ShowSplashScreen);
    SetCheck(Check9, ShowSidebar);
    SetCheck(Check6, LaunchSiteAtStart);
    SetCheck(Check8, CheckForUpdates);
    SetCheck(Check10, PlayRandomChord);
    SetCheck(Check7, LaunchAddressAtStart);
    SetCheck(Check11, ShowHeaderInfo);
    SetCheck(CheckX, MaxSequencingPrecision);
    Text1->setText(LaunchAddress);
    // A stored index outside the list selects nothing and opens no device.
    if (MIDIDeviceIndex >= 0 && MIDIDeviceIndex < lstDevices->count()) {
        lstDevices->setCurrentRow(MIDIDeviceIndex);
        lstDevices_Click();
    }
    // Check1 and chkMIDI1 are set last; their handlers set BankSelectValue and the host's
    // PlayChordsRealTime.
    SetCheck(Check1, SoundsMismatchFix);
    SetCheck(chkMIDI1, PlayChordsFromSidebar);
}

void frmOptions::Form_Unload() {
    SetFromCheck(Check2, FollowTabPlayback);
    SetFromCheck(Check3, MIDIDeviceCheck);
    SetFromCheck(Check4, CheckToolInitErrors);
    SetFromCheck(Check5, ShowSplashScreen);
    SetFromCheck(Check9, ShowSidebar);
    SetFromCheck(Check6, LaunchSiteAtStart);
    SetFromCheck(Check8, CheckForUpdates);
    SetFromCheck(Check10, PlayRandomChord);
    SetFromCheck(Check7, LaunchAddressAtStart);
    SetFromCheck(CheckX, MaxSequencingPrecision);
    SetFromCheck(Check11, ShowHeaderInfo);
    LaunchAddress = Text1->text();
    const int index = selectedDevice();
    // With no selection, 0 is stored.
    MIDIDeviceIndex = static_cast<int16_t>(index < 0 ? 0 : index);
    SetFromCheck(Check1, SoundsMismatchFix);
    SetFromCheck(chkMIDI1, PlayChordsFromSidebar);
    // Saving and refreshing are guarded separately, so a failure in one does not stop the other.
    vb::guarded([] { SaveOptions(); });
    vb::guarded([this] { m_host.RefreshDrawing(); });
}

void frmOptions::Check1_Click() {
    // Ticked gives 127, clear gives 128, and a greyed state leaves BankSelectValue unchanged.
    if (Check1->checkState() == Qt::Checked)
        BankSelectValue = 127;
    else if (Check1->checkState() == Qt::Unchecked)
        BankSelectValue = 128;
}

void frmOptions::Check2_Click() {
    if (Check2->checkState() == Qt::Checked)
        FollowTabPlayback = true;
    else if (Check2->checkState() == Qt::Unchecked)
        FollowTabPlayback = false;
}

// At most one of the three start-up launches stays ticked.
void frmOptions::Check6_Click() {
    // Clearing the other boxes fires their handlers, which act only on a tick, so no chain
    // follows.
    if (Check6->checkState() == Qt::Checked) {
        Check7->setChecked(false);
        Check8->setChecked(false);
    }
}

void frmOptions::Check7_Click() {
    if (Check7->checkState() == Qt::Checked) {
        Check6->setChecked(false);
        Check8->setChecked(false);
    }
}

void frmOptions::Check8_Click() {
    if (Check8->checkState() == Qt::Checked) {
        Check7->setChecked(false);
        Check6->setChecked(false);
    }
}

void frmOptions::chkMIDI_Click(int) {
    // PlayChordsRealTime returns a reference that is assigned directly; a greyed state changes
    // nothing.
    try {
        if (chkMIDI1->checkState() == Qt::Checked)
            m_host.PlayChordsRealTime() = true;
        else if (chkMIDI1->checkState() == Qt::Unchecked)
            m_host.PlayChordsRealTime() = false;
    } catch (...) {
    }
}

void frmOptions::lstDevices_Click() {
    // With nothing selected the lookup fails and nothing is opened.
    vb::guarded([this] { OpenMIDIOut(static_cast<int16_t>(m_devices->ItemData(selectedDevice()))); });
}

int frmOptions::selectedDevice() const {
    const QList<QListWidgetItem*> items = lstDevices->selectedItems();
    // The row of the first selected item; an empty selection gives -1.
    return items.isEmpty() ? -1 : lstDevices->row(items.front());
}

void frmOptions::scrlDisplay_Change(int Index) {
    if (Index == 0)
        m_cursorColor = kCursorColors.at(static_cast<size_t>(scrlDisplay[0]->value()));
    else if (Index == 1)
        m_cursorShape = kCursorShapes.at(static_cast<size_t>(scrlDisplay[1]->value()));
    // Colour and shape always go together: moving one bar brings the other's preview state along.
    // The dialog takes the focus, except from a bar the keyboard is moving.
    if (!(Index >= 0 && Index < 2 && scrlDisplay[static_cast<size_t>(Index)]->hasFocus()))
        vb::guarded([this] { setFocus(); });
    // The host gets the background colour (from the palette's Base) with the current colour and
    // shape.
    vb::guarded([this] { m_host.FormatDisplay(m_backColor, m_cursorColor, m_cursorShape); });
    vb::guarded([this] { m_host.RefreshDrawing(); });
}

// Scrolling does the same work as a change, so the preview follows the thumb.
void frmOptions::scrlDisplay_Scroll(int Index) { scrlDisplay_Change(Index); }

void frmOptions::unloadOnce() {
    if (m_unloaded)
        return;
    // Marked before Form_Unload, so a close that re-enters during it returns at once; a throwing
    // Form_Unload still leads to deletion.
    m_unloaded = true;
    try {
        Form_Unload();
    } catch (...) {
    }
    deleteLater();
}

void frmOptions::closeEvent(QCloseEvent* event) {
    QDialog::closeEvent(event);
    // Only an accepted close writes the options back and unloads.
    if (event->isAccepted())
        unloadOnce();
}

void frmOptions::done(int r) {
    QDialog::done(r);
    // Accepting or rejecting the dialog also writes back and unloads.
    unloadOnce();
}

void frmOptions::keyPressEvent(QKeyEvent* event) {
    // No Cancel: Escape does not close the dialog, only the close box does.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    // Keys other than Escape keep the normal dialog behaviour.
    QDialog::keyPressEvent(event);
}
