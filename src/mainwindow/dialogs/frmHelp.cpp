/*
 * Builds the help window as one lazily created instance, held in a guarded pointer, with one
 * hidden page widget per help page, of which ShowHelp shows exactly one. The constructor gives
 * labels map indices in creation order, keeping indices 5 and 63 for the two links added last.
 * Mouse events from the form, pages, icons and labels all pass through one event filter to
 * VB-style handlers: hovering a link turns it orange and the other blue, and moving over the form
 * or a page resets both and hides the hover icon. Closing, done() and Unload all end in
 * unloadOnce, which marks the window unloaded and schedules its deletion, so the next instance()
 * builds a fresh one.
 */
#include "mainwindow/dialogs/frmHelp.h"

#include "mainwindow/dialogs/HelpPages.h"
#include "mainwindow/options/Options.h"
#include "platform/controls/Label.h"
#include "platform/fonts/Fonts.h"
#include "platform/shell/Shell.h"
#include "platform/vb/Vb.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QUrl>
#include <QUrlQuery>

namespace {

constexpr int tw(int twips) { return vb::twipsToPixels(twips); }

// Function-local static QPointer: it reads as null once the window is deleted, so a window removed
// by deleteLater is never used.
QPointer<frmHelp>& current() {
    static QPointer<frmHelp> p;
    return p;
}

// Unpacks a &HBBGGRR value into a QColor through the vb channel helpers.
QColor colorOf(uint32_t bgr) { return QColor(vb::red(bgr), vb::green(bgr), vb::blue(bgr)); }

// A 32x32 round icon with a white centred "?", orange for the hover state and blue otherwise.
QPixmap questionMark(bool hover) {
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(hover ? colorOf(frmHelp::kLinkOrange) : colorOf(frmHelp::kLinkBlue));
    p.drawEllipse(1, 1, 30, 30);
    p.setPen(Qt::white);
    p.setFont(platform::mapFont("Tahoma", 16, true));
    p.drawText(QRect(0, 0, 32, 32), Qt::AlignCenter, "?");
    return pm;
}

}  // namespace

// A window that was closed but not yet deleted is deleted here at once, so two windows never exist
// together; owner is only used when a new window is built.
frmHelp& frmHelp::instance(QWidget* owner) {
    if (isLoaded())
        return *current();
    if (current())
        delete current().data();
    current() = new frmHelp(owner);
    return *current();
}

// Between unloadOnce and the actual deletion the pointer is still non-null, yet the window counts
// as not loaded.
bool frmHelp::isLoaded() { return current() && !current()->m_unloaded; }

void frmHelp::Unload() {
    if (isLoaded())
        current()->close();
    // If close() did not unload it (no accepted close event reached closeEvent), unloadOnce does
    // it directly.
    if (isLoaded())
        current()->unloadOnce();
}

frmHelp::frmHelp(QWidget* owner) : Form(owner) {
    setObjectName("frmHelp");
    setWindowTitle("Plectrona Help");
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(tw(5985), tw(4635));
    const QFont tahoma = platform::mapFont("Tahoma", 8.25);
    setFont(tahoma);
    setMouseTracking(true);
    installEventFilter(this);

    const auto& pages = dialogs::helpPages();
    int next = 0;  // label indices in creation order; 5 and 63 are the two links
    // Example: the title and paragraphs of the first pages take 0 to 4, and the next label gets 6,
    // because 5 is skipped.
    auto newIndex = [&next] {
        while (next == kNeedMoreHelp || next == kNeedATool)
            ++next;
        return next++;
    };
    // Each label tracks the mouse and reports to the form's event filter, so hover and click reach
    // the handlers by index.
    auto addLabel = [this](int index, QLabel* l) {
        l->setObjectName(QString("lblHelp(%1)").arg(index));
        l->setMouseTracking(true);
        l->installEventFilter(this);
        lblHelp[index] = l;
    };
    QFont titleFont = tahoma;
    titleFont.setBold(true);
    titleFont.setUnderline(true);
    // Every page sits in the same rectangle beside the icon. The title goes at the top, and the
    // paragraphs are stacked below it, each 329 px wide, with heights from heightForWidth and a 6
    // px gap. Example: a title 13 px high puts the first paragraph at y = 21.
    for (int i = 0; i < dialogs::kHelpPages; ++i) {
        auto* page = new QWidget(this);
        page->setObjectName(QString("picHelp(%1)").arg(i));
        page->setGeometry(48, 16, 345, 257);
        page->setMouseTracking(true);
        page->installEventFilter(this);
        page->hide();
        picHelp[static_cast<size_t>(i)] = page;

        auto* title = new QLabel(pages[static_cast<size_t>(i)].title, page);
        title->setFont(titleFont);
        title->move(0, 0);
        title->adjustSize();
        addLabel(newIndex(), title);
        int y = title->height() + 8;
        for (const QString& text : pages[static_cast<size_t>(i)].paragraphs) {
            auto* body = new controls::Label(text, page);
            body->setWordWrap(true);
            body->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            const int h = body->heightForWidth(329);
            body->setGeometry(8, y, 329, h);
            addLabel(newIndex(), body);
            y += h + 6;
        }
    }

    // The topic list lives on page 4, which the hover icon opens.
    lstHelp = new QListWidget(picHelp[4]);
    lstHelp->setObjectName("lstHelp");
    lstHelp->setGeometry(8, 64, 329, 171);
    lstHelp->setCursor(Qt::PointingHandCursor);
    for (const auto& t : dialogs::helpTopics())
        lstHelp->addItem(t.text);
    // Clicks and row changes both call lstHelp_Click, so arrow keys change pages too, and clicking
    // the current row shows its page again.
    connect(lstHelp, &QListWidget::itemClicked, this, [this] { lstHelp_Click(); });
    connect(lstHelp, &QListWidget::currentRowChanged, this, [this] { lstHelp_Click(); });

    // This link belongs to the form, so it shows on every page; the tool link below belongs only
    // to page 11.
    auto* more = new QLabel("Need more help? Click Here to Mail Tech Support.", this);
    more->move(152, 272);
    addLabel(kNeedMoreHelp, more);
    auto* tool = new QLabel("I need a tool, but cannot find it.", picHelp[11]);
    tool->move(8, 136);
    addLabel(kNeedATool, tool);
    for (QLabel* link : {more, tool}) {
        QFont f = tahoma;
        f.setUnderline(true);
        link->setFont(f);
        link->setCursor(Qt::PointingHandCursor);
        link->adjustSize();
    }

    // Two icons share one spot: hovering the blue one shows the orange one on top, and
    // ResetHelpLinks hides it again.
    imgHelpIcon = new QLabel(this);
    imgHelpIcon->setObjectName("imgHelpIcon");
    imgHelpIcon->setPixmap(questionMark(false));
    imgHelpIcon->setGeometry(8, 8, 32, 32);
    imgHelpIcon->setCursor(Qt::PointingHandCursor);
    imgHelpIcon->setMouseTracking(true);
    imgHelpIcon->installEventFilter(this);
    imgHelpIcon2 = new QLabel(this);
    imgHelpIcon2->setObjectName("imgHelpIcon2");
    imgHelpIcon2->setPixmap(questionMark(true));
    imgHelpIcon2->setGeometry(8, 8, 32, 32);
    imgHelpIcon2->setCursor(Qt::PointingHandCursor);
    imgHelpIcon2->installEventFilter(this);
    imgHelpIcon2->hide();
    imgHelpIcon2->raise();  // lies over imgHelpIcon, so it takes the click

    setLinkColor(kNeedMoreHelp, kLinkBlue);
    setLinkColor(kNeedATool, kLinkBlue);
}

frmHelp::~frmHelp() = default;

// Packs the label's WindowText colour back into &HBBGGRR so it can be compared with kLinkOrange.
uint32_t frmHelp::labelColor(const QLabel* label) {
    const QColor c = label->palette().color(QPalette::WindowText);
    return vb::rgb(c.red(), c.green(), c.blue());
}

void frmHelp::setLinkColor(int index, uint32_t bgr) {
    // lblHelp.at throws for an index that has no label.
    QLabel* l = lblHelp.at(index);
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, colorOf(bgr));
    l->setPalette(pal);
}

// Number must be a valid page index (picHelp.at throws otherwise); hiding all pages first leaves
// exactly one shown.
void frmHelp::ShowHelp(int16_t Number) {
    HideHelpPages();
    picHelp.at(static_cast<size_t>(Number))->show();
}

void frmHelp::HideHelpPages() {
    for (QWidget* page : picHelp)
        page->hide();
}

int frmHelp::visiblePage() const {
    // isHidden rather than isVisible, so the answer holds even while the window itself is hidden.
    for (size_t i = 0; i < picHelp.size(); ++i)
        if (!picHelp[i]->isHidden())
            return static_cast<int>(i);
    return -1;
}

void frmHelp::ResetHelpLinks() {
    setLinkColor(kNeedMoreHelp, kLinkBlue);
    setLinkColor(kNeedATool, kLinkBlue);
    if (!imgHelpIcon2->isHidden())
        imgHelpIcon2->hide();
}

void frmHelp::lstHelp_Click() {
    const int row = lstHelp->currentRow();
    // currentRow is -1 when no row is current; each topic row maps to its page through helpTopics.
    if (row < 0 || row >= dialogs::kHelpTopics)
        return;
    ShowHelp(static_cast<int16_t>(dialogs::helpTopics()[static_cast<size_t>(row)].page));
}

void frmHelp::imgHelpIcon_MouseMove(int, int, float, float) { imgHelpIcon2->show(); }

void frmHelp::imgHelpIcon2_Click() { ShowHelp(4); }

// Only the two link indices react; the hovered link turns orange (set only when it is not already)
// and the other goes back to blue.
void frmHelp::lblHelp_MouseMove(int Index, int, int, float, float) {
    int other = 0;
    if (Index == kNeedMoreHelp)
        other = kNeedATool;
    else if (Index == kNeedATool)
        other = kNeedMoreHelp;
    else
        return;
    if (labelColor(lblHelp.at(Index)) != kLinkOrange)
        setLinkColor(Index, kLinkOrange);
    setLinkColor(other, kLinkBlue);
}

void frmHelp::Form_MouseMove(int, int, float, float) { ResetHelpLinks(); }

void frmHelp::picHelp_MouseMove(int, int, int, float, float) { ResetHelpLinks(); }

void frmHelp::lblHelp_Click(int Index) {
    if (Index == kNeedATool) {
        // A mailto URL with a fixed subject; FullyEncoded percent-encodes the subject's spaces.
        QUrl url;
        url.setScheme("mailto");
        url.setPath(options::kSupportMail);
        QUrlQuery q;
        q.addQueryItem("subject", "I have an idea for a tool...");
        url.setQuery(q);
        platform::openUrl(url.toString(QUrl::FullyEncoded));
    } else if (Index == kNeedMoreHelp) {
        // The main window handles this link through the signal.
        emit contactTechSupportRequested();
    }
}

// Only mouse moves and releases are routed. Button is the mask of buttons held and Shift is always
// 0. Exceptions from handlers are swallowed, and the event then falls through to the base filter.
bool frmHelp::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseMove && type != QEvent::MouseButtonRelease)
        return QDialog::eventFilter(watched, event);
    // The type check above guarantees a mouse event here.
    auto* me = static_cast<QMouseEvent*>(event);
    const int button = static_cast<int>(me->buttons());
    const float x = static_cast<float>(me->position().x());
    const float y = static_cast<float>(me->position().y());
    try {
        if (watched == this) {
            if (type == QEvent::MouseMove)
                Form_MouseMove(button, 0, x, y);
            // False lets the form's own mouse handling go on.
            return false;
        }
        for (size_t i = 0; i < picHelp.size(); ++i)
            if (watched == picHelp[i]) {
                if (type == QEvent::MouseMove)
                    picHelp_MouseMove(static_cast<int>(i), button, 0, x, y);
                return true;
            }
        if (watched == imgHelpIcon) {
            if (type == QEvent::MouseMove)
                imgHelpIcon_MouseMove(button, 0, x, y);
            return true;
        }
        if (watched == imgHelpIcon2) {
            // On a release, button() is the button let go, which buttons() no longer includes.
            if (type == QEvent::MouseButtonRelease && me->button() == Qt::LeftButton)
                imgHelpIcon2_Click();
            return true;
        }
        for (const auto& [index, label] : lblHelp)
            if (watched == label) {
                if (type == QEvent::MouseMove)
                    lblHelp_MouseMove(index, button, 0, x, y);
                else if (me->button() == Qt::LeftButton)
                    lblHelp_Click(index);
                // A label takes its own mouse events, so the page behind it does not reset the links.
                return true;
            }
    } catch (...) {
    }
    // Unwatched objects, such as the topic list, reach here.
    return QDialog::eventFilter(watched, event);
}

// Runs once however many close paths fire; deleteLater defers deletion until the current event is
// handled, after which the QPointer clears.
void frmHelp::unloadOnce() {
    if (m_unloaded)
        return;
    m_unloaded = true;
    deleteLater();
}

void frmHelp::closeEvent(QCloseEvent* event) {
    // Only an accepted close unloads the window.
    QDialog::closeEvent(event);
    if (event->isAccepted())
        unloadOnce();
}

void frmHelp::done(int r) {
    // Accepting or rejecting the dialog unloads it too.
    QDialog::done(r);
    unloadOnce();
}

void frmHelp::keyPressEvent(QKeyEvent* event) {
    // Only the close button closes the window.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    // Keys other than Escape behave as in any dialog.
    QDialog::keyPressEvent(event);
}
