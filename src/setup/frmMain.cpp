/*
 * Builds the five-page wizard in code, placing every control from twip coordinates, and moves
 * between pages by hiding them all and showing one. A left column holds one step label per page,
 * bold for the current page, with a pointer picture moved beside it. Each page has Previous and
 * Next buttons, and all but the last have Quit. Button and check-box signals reach their handlers
 * through guarded, which swallows standard exceptions and ignores clicks once the installer has
 * ended. Quit, the close box, Escape and the last page's buttons all end through EndInstaller;
 * cancelling asks for confirmation first.
 */
#include "setup/frmMain.h"

#include "setup/FolderList.h"
#include "setup/Globals.h"
#include "setup/Pictures.h"
#include "setup/ShapeBox.h"
#include "setup/Shortcuts.h"

#include "platform/controls/Label.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/fonts/Fonts.h"
#include "platform/shell/Shell.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStorageInfo>

#include <exception>
#include <vector>

namespace setup {

namespace {

// Integer division truncates: 7455 twips give 497 pixels, 4740 give 316 and 255 give 17.
constexpr int tw(int twips) { return twips / 15; }

QRect twipRect(int x, int y, int w, int h) { return QRect(tw(x), tw(y), tw(w), tw(h)); }

// One per page, in the same order as picInstall.
const char* const kStepLabels[frmMain::kPages] = {"Welcome to Setup", "Terms of Use", "Installation Options",
                                                  "Installing...", "Installation Complete"};

const char* const kTerms =
    "Plectrona 3.5 is provided \"as is\", without warranty of any kind, express or implied, including "
    "but not limited to the warranties of merchantability, fitness for a particular purpose and "
    "non-infringement.\r\n\r\n"
    "In no event shall the authors be liable for any claim, damages or other liability arising from, "
    "out of or in connection with the program or its use.\r\n\r\n"
    "You may install and use the program on any number of computers. You may give away unchanged copies "
    "of the installer, provided that no fee is charged for them.\r\n\r\n"
    "The sample tablature, drum beats, MIDI files and guitar lessons are for your own practice and "
    "enjoyment.\r\n\r\n"
    "The tablature you write with Plectrona is your own. Please respect the copyright of the music you "
    "transcribe.";

// Lines one Windows line height apart, as every other caption of the program.
QLabel* textLabel(QWidget* parent, const QString& text, const QRect& r, const QFont& font) {
    // Plain text, so any markup characters in a caption show as they are.
    auto* l = new controls::Label(text, parent);
    l->setGeometry(r);
    l->setTextFormat(Qt::PlainText);
    l->setFont(font);
    l->setWordWrap(true);
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return l;
}

}  // namespace

// Only std::exception is caught; any other exception still propagates.
template <typename F> void frmMain::guarded(F&& f) {
    // Nothing may reach Qt's event loop; a failure leaves the wizard where it was.
    if (m_ended)
        return;
    try {
        f();
    } catch (const std::exception&) {
    }
}

frmMain::frmMain(QWidget* owner) : Form(owner) {
    // The fonts are registered before the first mapFont call below.
    platform::registerWindowsFonts();
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Plectrona 3.5 Installation"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setWindowIcon(wizardIcon());
    setFont(platform::mapFont(QStringLiteral("Tahoma"), 8.25));
    // The window manager adds its own title bar: the client keeps the form's width and fits the pages.
    setFixedSize(tw(7455), tw(4740));

    buildColumn();
    buildPages();
    // Return goes on through the pages: Quit first would cancel setup on Return, Return.
    focusForward(0);
    // Runs last because it sets Dir2, which buildPages creates.
    Form_Load();
}

void frmMain::buildColumn() {
    const QFont plain = platform::mapFont(QStringLiteral("Tahoma"), 8.25);
    Shape1 = new ShapeBox(QColor(252, 252, 249), palette().color(QPalette::Shadow), this);
    Shape1->setObjectName(QStringLiteral("Shape1"));
    // At -8, -24 and 169 x 417 pixels, the box runs off the top, left and bottom, so only its
    // right edge shows, at x 160, just left of the pages at x 168.
    Shape1->setGeometry(twipRect(-120, -360, 2535, 6255));

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(twipRect(0, 120, 2295, 2175));
    Image1->setPixmap(sidePicture());

    for (int i = 0; i < kPages; ++i) {
        // The step labels sit 32 pixels apart, at y 16, 48, 80, 112 and 144.
        auto* l =
            textLabel(this, QLatin1String(kStepLabels[i]), twipRect(360, 240 + 480 * i, 2040, 255), plain);
        l->setObjectName(QString("lblInstall(%1)").arg(i));
        l->setWordWrap(false);
        QFont f = plain;
        // Step 0 starts bold to match page 0, which is the only page shown at first.
        f.setBold(i == 0);
        l->setFont(f);
        lblInstall[i] = l;
    }

    Image2 = new QLabel(this);
    Image2->setObjectName(QStringLiteral("Image2"));
    // Starts level with the first step label; showPage moves it down to the current step.
    Image2->setGeometry(twipRect(60, 240, 240, 240));
    Image2->setPixmap(pointerPicture());
}

void frmMain::buildPages() {
    const QFont plain = platform::mapFont(QStringLiteral("Tahoma"), 8.25);
    const QFont title = platform::mapFont(QStringLiteral("Tahoma"), 11.25, true);
    const char* const titles[kPages] = {"Welcome to Setup", "Terms and Conditions of Use",
                                        "Installation Options", "Installing...", "Installation Complete"};
    for (int i = 0; i < kPages; ++i) {
        auto* page = new QWidget(this);
        page->setObjectName(QString("picInstall(%1)").arg(i));
        // Every page takes the same 329 x 329 area right of the column; showPage keeps only one of
        // them visible.
        page->setGeometry(twipRect(2520, 0, 4935, 4935));
        page->setVisible(i == 0);
        picInstall[i] = page;
        textLabel(page, QLatin1String(titles[i]), twipRect(120, i == 0 ? 160 : 165, 4695, 375), title)
            ->setObjectName(QString("lblPageTitle(%1)").arg(i));

        if (i < 4) {
            auto* quit = new QPushButton(QStringLiteral("Quit"), page);
            quit->setObjectName(QString("cmdQuit(%1)").arg(i));
            quit->setGeometry(twipRect(840, 4320, 1215, 375));
            // i is captured by value; the inner lambda's reference capture is safe because guarded
            // runs it before returning.
            connect(quit, &QPushButton::clicked, this, [this, i] { guarded([&] { cmdQuit_Click(i); }); });
            cmdQuit[i] = quit;
        }
        // On the last page, Previous is "Yes" (start the program) and Next is "No" (just end);
        // cmdPrev_Click and cmdNext_Click branch on index 4 for this.
        auto* prev = new QPushButton(i == 4 ? QStringLiteral("Yes") : QStringLiteral("< Previous"), page);
        prev->setObjectName(QString("cmdPrev(%1)").arg(i));
        prev->setGeometry(twipRect(2160, 4320, 1215, 375));
        connect(prev, &QPushButton::clicked, this, [this, i] { guarded([&] { cmdPrev_Click(i); }); });
        cmdPrev[i] = prev;
        auto* next = new QPushButton(i == 4 ? QStringLiteral("No") : QStringLiteral("Next >"), page);
        next->setObjectName(QString("cmdNext(%1)").arg(i));
        next->setGeometry(twipRect(3480, 4320, 1215, 375));
        connect(next, &QPushButton::clicked, this, [this, i] { guarded([&] { cmdNext_Click(i); }); });
        cmdNext[i] = next;
    }
    // The first page has nowhere to go back to.
    cmdPrev[0]->setEnabled(false);
    // The install page offers no Quit, so setup cannot be cancelled while it is running.
    cmdQuit[3]->setVisible(false);

    QWidget* p0 = picInstall[0];
    textLabel(
        p0,
        QStringLiteral("Thank you for downloading Plectrona 3.5. This program will make installing Plectrona "
                       "quick and easy. "),
        twipRect(120, 600, 4575, 435), plain);
    textLabel(
        p0,
        QStringLiteral("If you have Plectrona 3.0, you may wish to remove it before continuing. However, you "
                       "can have both programs installed if you wish."),
        twipRect(120, 1080, 4575, 675), plain);
    textLabel(p0, QStringLiteral("To remove Plectrona 3.0, simply delete your Plectrona 3.0 Folder."),
              twipRect(120, 1800, 4575, 675), plain);

    QWidget* p1 = picInstall[1];
    textLabel(p1, QStringLiteral("By installing this program, you agree to the terms and conditions below."),
              twipRect(120, 600, 4695, 435), plain);
    Text1 = new QPlainTextEdit(p1);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setGeometry(twipRect(120, 1080, 4695, 3135));
    Text1->setReadOnly(true);
    Text1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Text1->setPlainText(QString::fromLatin1(kTerms).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    QPalette white = Text1->palette();
    white.setColor(QPalette::Base, Qt::white);
    Text1->setPalette(white);

    QWidget* p2 = picInstall[2];
    textLabel(
        p2,
        QStringLiteral("Double click a folder to install the program into. A new folder will be created "
                       "inside the selected folder called 'Plectrona 3.5'."),
        twipRect(120, 480, 4815, 435), plain);
    Drive2 = new QComboBox(p2);
    Drive2->setObjectName(QStringLiteral("Drive2"));
    Drive2->setGeometry(twipRect(120, 960, 4695, 315));
    Dir2 = new FolderList(p2);
    Dir2->setObjectName(QStringLiteral("Dir2"));
    Dir2->setGeometry(twipRect(120, 1320, 4695, 1215));
    textLabel(
        p2,
        QStringLiteral("You can now customize your installation. Please alter the options below to suit "
                       "your needs, then click 'Next >'."),
        twipRect(120, 2640, 4575, 795), plain);
    const char* const options[4] = {
        "Install Sample Tablature / Drum Beats / MIDI Files", "Install Shortcuts (Desktop and Start Menu)",
        "Create Association (for double-click opening of files)", "Register Dependencies"};
    const int widths[4] = {4095, 4095, 4455, 4095};
    for (int i = 0; i < 4; ++i) {
        auto* c = new QCheckBox(QLatin1String(options[i]), p2);
        c->setObjectName(QString("chkOption(%1)").arg(i));
        c->setGeometry(twipRect(360, 3120 + 240 * i, widths[i], 255));
        // The first three options start checked; the fourth starts clear because checking it asks
        // for a folder.
        c->setChecked(i < 3);
        // clicked, unlike toggled, is not emitted by setChecked, so chkOption_Click clearing the
        // box does not call itself again.
        connect(c, &QCheckBox::clicked, this, [this, i] { guarded([&] { chkOption_Click(i); }); });
        chkOption[i] = c;
    }

    QWidget* p3 = picInstall[3];
    textLabel(p3, QStringLiteral("Plectrona is now being installed. Please wait."),
              twipRect(120, 480, 4575, 435), plain);
    lblStatus =
        textLabel(p3, QStringLiteral("Copying Program Files..."), twipRect(120, 1560, 4575, 435), plain);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    const QColor shadow = palette().color(QPalette::Dark);
    Shape2 = new ShapeBox(palette().color(QPalette::Window), shadow, p3);
    Shape2->setObjectName(QStringLiteral("Shape2"));
    Shape2->setGeometry(twipRect(120, 1800, 4575, 375));
    Shape3 = new ShapeBox(palette().color(QPalette::Highlight), shadow, p3);
    Shape3->setObjectName(QStringLiteral("Shape3"));
    // The bar starts empty inside Shape2's frame; SetProgress widens it.
    Shape3->setGeometry(tw(120), tw(1800), 0, tw(375));

    textLabel(picInstall[4],
              QStringLiteral("Plectrona has been successfully installed. Would you like to launch it now?"),
              twipRect(120, 480, 4575, 435), plain)
        ->setObjectName(QStringLiteral("lblFinished"));

    // Tab reads each page as it stands, its content and then Quit, Previous and Next, so Tab from
    // Next reaches the page's content before Quit. The pages not shown are passed over.
    std::vector<QWidget*> order;
    for (int i = 0; i < kPages; ++i) {
        if (i == 1)
            order.push_back(Text1);
        if (i == 2)
            order.insert(order.end(), {Drive2, Dir2, chkOption[0], chkOption[1], chkOption[2], chkOption[3]});
        if (i < 4)
            order.push_back(cmdQuit[i]);
        order.insert(order.end(), {cmdPrev[i], cmdNext[i]});
    }
    for (size_t i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);

    // Filled before Drive2 is connected, so filling it and choosing the current item do not run
    // Drive2_Change.
    fillDrives();
    // Starts at the working folder; Form_Load replaces this with the desktop when one is found.
    Dir2->setPath(QDir::currentPath());
    connect(Drive2, &QComboBox::currentIndexChanged, this, [this] { guarded([&] { Drive2_Change(); }); });
}

void frmMain::fillDrives() {
    const QString current = QStorageInfo(QDir::currentPath()).rootPath();
    // "/" comes first; duplicate roots and volumes that are invalid or not ready are left out.
    QStringList roots{QStringLiteral("/")};
    for (const QStorageInfo& v : QStorageInfo::mountedVolumes())
        if (v.isValid() && v.isReady() && !roots.contains(v.rootPath()))
            roots << v.rootPath();
    for (const QString& r : roots) {
        const QString name = QStorageInfo(r).name();
        // The text reads "root [name]" when the volume has a name, while the item data is always
        // the root, which findData and Drive2_Change look up.
        Drive2->addItem(name.isEmpty() ? r : r + QStringLiteral(" [") + name + u']', r);
    }
    const int at = Drive2->findData(current);
    // When the working folder's root is not listed, the list falls back to "/".
    Drive2->setCurrentIndex(at < 0 ? 0 : at);
}

void frmMain::Form_Load() {
    // Each step fails on its own and silently: the list then keeps the current folder.
    const QString desktop = GetSpecialFolderPath(0, CSIDL_DESKTOP);
    if (!desktop.isEmpty())
        Dir2->setPath(desktop);
    // InstallFolder takes the desktop path, "" when none was found.
    InstallFolder = desktop;
}

int frmMain::currentPage() const {
    // isHidden rather than isVisible, so the answer holds even before the dialog is shown, when no
    // child counts as visible.
    for (int i = 0; i < kPages; ++i)
        if (!picInstall[i]->isHidden())
            return i;
    return -1;
}

void frmMain::HideAllPages() {
    for (QWidget* p : picInstall)
        p->setVisible(false);
}

// fromStep must be the step whose label is bold; going from Next on page 2 calls showPage(3, 2),
// which unbolds step 2 and bolds step 3.
void frmMain::showPage(int page, int fromStep) {
    HideAllPages();
    picInstall[page]->setVisible(true);
    QFont f = lblInstall[fromStep]->font();
    f.setBold(false);
    lblInstall[fromStep]->setFont(f);
    f.setBold(true);
    lblInstall[page]->setFont(f);
    // Only y changes; the pointer keeps its column.
    Image2->move(Image2->x(), lblInstall[page]->y());
    focusForward(page);
}

void frmMain::focusForward(int page) {
    // A page hidden with the keyboard on its Next left none, and the next Tab found Quit; left to
    // itself the dialog made a Quit its default button, so Return in the terms quit too. The last
    // page's way on is "Yes"; with the options page's Next disabled, the drive list that enables it
    // again has the keyboard.
    QPushButton* forward = page == 4 ? cmdPrev[4] : cmdNext[page];
    // Made the default even when disabled or hidden, so no Quit button takes the default role.
    forward->setDefault(true);
    if (forward->isEnabled() && !forward->isHidden())
        forward->setFocus(Qt::OtherFocusReason);
    else if (page == 2)
        Drive2->setFocus(Qt::OtherFocusReason);
}

void frmMain::SetProgress(short step, const QString& text) {
    // Single precision, as the bar was always computed: step 85 fills the frame exactly.
    const float frameTwips = float(Shape2->width() * 15);
    const float barTwips = frameTwips / float(kSteps) * float(step);
    Shape3->resize(qRound(barTwips / 15.0f), Shape3->height());
    lblStatus->setText(text + QStringLiteral("..."));
    // The observer runs after the caption is set, so it sees the same text as the label.
    if (m_progressObserver)
        m_progressObserver(step, text);
    // repaint draws now instead of waiting for the event loop; nothing is drawn while the dialog
    // is hidden.
    if (isVisible()) {
        Shape3->repaint();
        lblStatus->repaint();
    }
}

void frmMain::cmdNext_Click(int index) {
    // The last page's Next is "No": the installer ends without starting the program.
    if (index == 4) {
        EndInstaller();
        return;
    }
    showPage(index + 1, index);
    if (index != 2)
        return;
    // With no folder chosen, the wizard returns to the options page; passing 3 as fromStep unbolds
    // the installing step that showPage just made bold.
    if (Dir2->path().isEmpty()) {
        showPage(2, 3);
        platform::MsgBox(QStringLiteral("Please specify a directory to install to."),
                         platform::vbOKOnly | platform::vbExclamation, QStringLiteral("Error"));
        return;
    }
    // The run happens inside this click handler, so guarded also catches its standard exceptions.
    RunInstallation();
}

void frmMain::cmdPrev_Click(int index) {
    // The last page's Previous is "Yes": the installed program is started from InstallFolder.
    if (index == 4) {
        // The result is not examined: the installer ends either way.
        platform::startProgram(InstallFolder + u'/' + QLatin1String(kProgramFile));
        EndInstaller();
        return;
    }
    // Index 0 does nothing; its button is disabled anyway.
    if (index > 0)
        showPage(index - 1, index);
}

bool frmMain::confirmCancel() {
    // Only an explicit Yes counts as confirmed.
    return platform::MsgBox(QStringLiteral("Are you sure you want to cancel setup?"),
                            platform::vbYesNo | platform::vbQuestion,
                            QStringLiteral("Confirmation Required")) == platform::vbYes;
}

void frmMain::cmdQuit_Click(int) {
    if (confirmCancel())
        EndInstaller();
}

void frmMain::Form_Unload(int& cancel) {
    // Yes ends the installer; No sets cancel, which closeEvent turns into ignoring the close.
    if (confirmCancel())
        EndInstaller();
    else
        cancel = 1;
}

void frmMain::closeEvent(QCloseEvent* event) {
    // Once the installer has ended, a close goes through without asking again.
    if (m_ended) {
        event->accept();
        return;
    }
    int cancel = 0;
    try {
        Form_Unload(cancel);
    } catch (const std::exception&) {
        // A failure while asking keeps the window open.
        cancel = 1;
    }
    if (cancel)
        event->ignore();
    else
        event->accept();
}

void frmMain::reject() {
    // Escape asks the same question as the close box.
    close();
}

void frmMain::chkOption_Click(int index) {
    // Only the fourth option, registering dependencies, reacts to clicks.
    if (index != 3)
        return;
    // Unchecking leaves SystemFolder as it was; checking replaces it with whatever is typed.
    if (chkOption[3]->isChecked())
        SystemFolder =
            platform::InputBox(QStringLiteral("Please type the path of your Windows System Folder, "
                                              "usually C:\\Windows\\System or C:\\Windows\\System32 :"),
                               QStringLiteral("Plectrona 3.5 Setup"), QString());
    // A cancelled or empty answer clears the box again.
    if (SystemFolder.isEmpty())
        chkOption[3]->setChecked(false);
}

void frmMain::Drive2_Change() {
    const QString root = Drive2->currentData().toString();
    const QStorageInfo volume(root);
    // Next is enabled only when the volume is ready and the list can show its root; otherwise it
    // stays disabled until a usable drive is chosen.
    if (volume.isValid() && volume.isReady() && Dir2->setPath(root)) {
        cmdNext[2]->setEnabled(true);
        return;
    }
    platform::MsgBox(QStringLiteral("The device is not ready."), platform::vbOKOnly | platform::vbCritical,
                     QStringLiteral("Plectrona 3.5 Setup"));
    cmdNext[2]->setEnabled(false);
}

void frmMain::EndInstaller() {
    // Set first, so guarded ignores later clicks and closeEvent accepts without asking.
    m_ended = true;
    if (m_endHandler) {
        // With a handler set, the application and the dialog are left running.
        m_endHandler();
        return;
    }
    QCoreApplication::exit(0);
    // done closes the modal dialog, so exec in frmGradient::Form_Load returns.
    done(0);
}

}  // namespace setup
