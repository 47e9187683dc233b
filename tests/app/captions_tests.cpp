// Every caption of both programs fits its control in the faces the font table gives: the forms are
// laid out in fixed pixels for those faces, so a wider stand-in cuts texts off or hides them.

#include "app/CommandWiring.h"
#include "document/FileManipulation.h"
#include "export/ui/frmExport.h"
#include "formatter/Install.h"
#include "import/kz3ui/frmImport.h"
#include "import/midiui/frmMidiImport.h"
#include "mainwindow/Forms.h"
#include "mainwindow/dialogs/frmAbout.h"
#include "mainwindow/dialogs/frmHelp.h"
#include "mainwindow/dialogs/frmOptions.h"
#include "mainwindow/dialogs/frmSplash.h"
#include "mainwindow/frmFileProperties.h"
#include "mainwindow/frmMain.h"
#include "mainwindow/frmMisc.h"
#include "mainwindow/panels/install/Install.h"
#include "mainwindow/sidebar/SidebarFrame.h"
#include "platform/dialogs/RecordingDialogs.h"
#include "platform/midi/MidiOut.h"
#include "platform/midi/recording/RecordingMidi.h"
#include "platform/settings/Settings.h"
#include "platform/userdata/UserData.h"
#include "playback/MIDI_OUT.h"
#include "setup/frmMain.h"
#include "toolbox/keyboard/KeyboardInstruments.h"
#include "toolbox/shell/frmToolbox.h"

#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

// Names a control in a report by its objectName, falling back to its class name when none was set,
// so unnamed controls can still be told apart in the failure list.
QString nameOf(const QWidget* w) {
    return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
}

// A control whose text the user may still change is no caption; nor is anything in a popup.
bool inPopup(const QWidget* w, const QWidget* root) {
    // Walks the parents from w up to, but not including, root: a separate window or a combo box on
    // the way means w lives in a popup or in a drop-down's own view. Stopping at root keeps root
    // itself, which is a window, from counting.
    for (const QWidget* p = w->parentWidget(); p && p != root; p = p->parentWidget())
        if (p->isWindow() || qobject_cast<const QComboBox*>(p))
            return true;
    return false;
}

// The columns a one-line text needs: its advance, or its ink where that ends sooner (a last glyph
// whose advance ends in blank space fits a box one column short of the advance).
int inkWidth(const QFontMetrics& fm, const QString& text) {
    QString shown = text;
    shown.remove(QLatin1Char('&'));
    // Ampersands are dropped because they mark a mnemonic and are not drawn. For example, an
    // advance of 40 with ink ending at column 38 gives min(40, 39) = 39. For an empty text the
    // bounding rect's right() is -1, so the result is 0.
    return std::min(fm.horizontalAdvance(shown), std::max(0, fm.boundingRect(shown).right() + 1));
}

// Where the text of a one-line label is drawn, in its parent's coordinates.
QRect labelInk(const QLabel* l) {
    // The box is the text's ink width by one line height, placed inside contentsRect by the
    // label's alignment and then shifted by pos(), so it can be compared with sibling geometries.
    const QSize text(inkWidth(l->fontMetrics(), l->text()), l->fontMetrics().height());
    return QStyle::alignedRect(Qt::LeftToRight, l->alignment(), text, l->contentsRect()).translated(l->pos());
}

// These are the sibling kinds counted as painting over a label's text: scroll areas, line edits,
// combo boxes and buttons. Other labels and plain frames are checked separately or not at all.
bool coversText(const QWidget* w) {
    return qobject_cast<const QAbstractScrollArea*>(w) || qobject_cast<const QLineEdit*>(w) ||
           qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractButton*>(w);
}

// The captions of window that do not fit, one line each; only what shows with the window.
std::vector<std::string> cutCaptions(QWidget* window, const QString& title) {
    std::vector<std::string> cuts;
    // Each report is one line of the form title / control "text": what needs N, has M. Here what
    // is "width", "height", or the name of the panel or sibling that the text runs into.
    const auto report = [&](const QWidget* w, const QString& text, const QString& what, int need, int have) {
        cuts.push_back(QStringLiteral("%1 / %2 \"%3\": %4 needs %5, has %6")
                           .arg(title, nameOf(w), text, what)
                           .arg(need)
                           .arg(have)
                           .toStdString());
    };
    const QString width = QStringLiteral("width"), height = QStringLiteral("height");
    // findChildren is recursive, so controls nested in panels and group boxes are checked too.
    // Visibility is judged against window, so the pages checkPages hid are passed over.
    for (QWidget* w : window->findChildren<QWidget*>()) {
        // Controls parked outside their window's area are never seen.
        if (!w->isVisibleTo(window) || inPopup(w, window) ||
            !w->parentWidget()->rect().intersects(w->geometry()))
            continue;
        // Rich-text labels are skipped because inkWidth measures the plain string, markup
        // included.
        if (auto* l = qobject_cast<QLabel*>(w)) {
            if (l->text().isEmpty() || l->textFormat() == Qt::RichText)
                continue;
            // A wrapped label fails when its height for its current width exceeds its height. It
            // also fails when its bottom row reaches past the height of a panel other than the
            // window itself.
            if (l->wordWrap()) {
                if (l->heightForWidth(l->width()) > l->height())
                    report(l, l->text(), height, l->heightForWidth(l->width()), l->height());
                // Nor may its panel cut off its last line.
                if (l->geometry().bottom() >= l->parentWidget()->height() && l->parentWidget() != window)
                    report(l, l->text(), nameOf(l->parentWidget()), l->geometry().bottom() + 1,
                           l->parentWidget()->height());
                continue;
            }
            // Example: a contents rect 100 wide with a margin of 2 leaves 96 columns for the text.
            const int room = l->contentsRect().width() - 2 * l->margin();
            if (inkWidth(l->fontMetrics(), l->text()) > room)
                report(l, l->text(), width, inkWidth(l->fontMetrics(), l->text()), room);
            // A one-line caption lies inside its panel, no control paints over it and the next text
            // on its row keeps a blank's distance.
            const QRect ink = labelInk(l);
            // The drawn ink must start at or after column 0 of the parent and end inside its
            // width; otherwise the panel is named as what cuts the caption.
            if (ink.left() < 0 || ink.right() >= l->parentWidget()->width())
                report(l, l->text(), nameOf(l->parentWidget()), ink.right() + 1, l->parentWidget()->width());
            // Only siblings are compared, since they share the parent's coordinates that labelInk
            // returns.
            for (QObject* o : l->parentWidget()->children()) {
                auto* s = qobject_cast<QWidget*>(o);
                if (!s || s == l || !s->isVisibleTo(window))
                    continue;
                // The need reported is where the ink ends; what it has is where the covering
                // control starts.
                if (coversText(s) && s->geometry().intersects(ink))
                    report(l, l->text(), nameOf(s), ink.right() + 1, s->x());
                auto* next = qobject_cast<QLabel*>(s);
                if (next && !next->wordWrap() && !next->text().isEmpty() &&
                    next->textFormat() != Qt::RichText) {
                    const QRect other = labelInk(next);
                    // Only a label starting to the right is checked, so each pair is tested once,
                    // from its left member. Widening by 2 demands two clear columns. Example: ink
                    // ending at 50 with the next ink at 52 overlaps the widened rect and reports a
                    // need of 53 against 52; at 53 it passes. The rects must also share rows to
                    // intersect.
                    if (other.left() > ink.left() && ink.adjusted(0, 0, 2, 0).intersects(other))
                        report(l, l->text(), nameOf(next), ink.right() + 3, other.left());
                }
            }
        } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
            if (b->text().isEmpty())
                continue;
            // A button that reports height-for-width wraps its caption, so only its height is
            // checked.
            if (b->hasHeightForWidth()) {
                if (b->heightForWidth(b->width()) > b->height())
                    report(b, b->text(), height, b->heightForWidth(b->width()), b->height());
                continue;
            }
            const int need = inkWidth(b->fontMetrics(), b->text());
            int room = 0;
            // For check boxes and radio buttons the style's contents rect gives the room left
            // beside the indicator.
            if (qobject_cast<QCheckBox*>(b) || qobject_cast<QRadioButton*>(b)) {
                QStyleOptionButton opt;
                opt.initFrom(b);
                opt.text = b->text();
                const auto element = qobject_cast<QCheckBox*>(b) ? QStyle::SE_CheckBoxContents
                                                                 : QStyle::SE_RadioButtonContents;
                room = b->style()->subElementRect(element, &opt, b).width();
            } else {
                // A raised edge and a blank either side, as a Windows button keeps.
                room = b->width() - 6;
                if (!b->icon().isNull())
                    room -= b->iconSize().width() + 4;
            }
            // Boxes two lines high and more wrap their caption inside them.
            const QFontMetrics fm = b->fontMetrics();
            // A too-narrow caption is forgiven on a box at least two lines tall, provided the text
            // wrapped to the room's width fits the box's height. The 10000 only leaves that
            // wrapped height unbounded.
            if (need > room && b->height() >= 2 * fm.height()) {
                const int lines =
                    fm.boundingRect(QRect(0, 0, room, 10000), Qt::TextWordWrap, b->text()).height();
                if (lines > b->height())
                    report(b, b->text(), height, lines, b->height());
            } else if (need > room) {
                report(b, b->text(), width, need, room);
            }
        } else if (auto* list = qobject_cast<QListWidget*>(w)) {
            // The items a list is built with show whole beside its scroll bar.
            int rows = 0, widest = 0;
            // The row heights are summed to decide whether a vertical scroll bar would appear; the
            // widest item is kept as the text to report.
            QString longest;
            for (int i = 0; i < list->count(); ++i) {
                const int need = inkWidth(list->fontMetrics(), list->item(i)->text());
                rows += list->visualItemRect(list->item(i)).height();
                if (need > widest)
                    widest = need, longest = list->item(i)->text();
            }
            // Example: a list 120 wide with a 2-pixel frame leaves 112. If its rows are taller
            // than its inside, the scroll bar extent is taken off too, e.g. 17 leaves 95.
            int room = list->width() - 2 * list->frameWidth() - 4;
            if (rows > list->height() - 2 * list->frameWidth())
                room -= list->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list);
            if (widest > room)
                report(list, longest, width, widest, room);
        } else if (auto* g = qobject_cast<QGroupBox*>(w)) {
            // The 16 allows for the frame and indent around a group box title; an empty title is
            // never reported.
            const int need = inkWidth(g->fontMetrics(), g->title()) + 16;
            if (!g->title().isEmpty() && need > g->width())
                report(g, g->title(), width, need, g->width());
        }
    }
    return cuts;
}

// Puts each failure on its own line, so the expectation's message lists all of them.
std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines)
        out += l + "\n";
    return out;
}

// The fixture points settings and user data into a temporary folder, records MIDI instead of
// playing it, and gives dialogs a modal runner that returns at once with 1 without running them.
class CaptionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::setSettingsFolder(dir.filePath("config"));
        platform::setUserDataRoot(dir.filePath("data"));
        platform::midi::setProvider(&rec);
        rec.reset();
        mainwindow::setModalRunner([](QDialog&) { return 1; });
        OpenMIDIOut(-1);
        FileManipulation::ResetDocument();
    }
    void TearDown() override {
        // The singletons are unloaded first. Posted deferred deletes are then flushed, so widgets
        // freed by deleteLater are gone before MIDI output closes and the folders are cleared.
        frmMisc::Unload();
        frmToolbox::Unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        CloseMIDIOut();
        platform::midi::setProvider(nullptr);
        mainwindow::setModalRunner(nullptr);
        platform::setUserDataRoot({});
        platform::setSettingsFolder({});
    }
    // Checks window; with PLECTRONA_SHOTS set, also saves a picture of it there to look at.
    void check(QWidget* window, const QString& title) {
        // The picture is named after the title, so each page of a window of pages gets its own
        // file.
        if (const QString shots = qEnvironmentVariable("PLECTRONA_SHOTS"); !shots.isEmpty())
            window->grab().save(shots + QLatin1Char('/') + title + QStringLiteral(".png"));
        const std::vector<std::string> cuts = cutCaptions(window, title);
        // Failures from all windows are gathered, and one run reports every cut caption rather
        // than only the first window's.
        all.insert(all.end(), cuts.begin(), cuts.end());
    }
    // Each page of a window of pages in turn, the others hidden.
    void checkPages(QWidget* window, const std::vector<QWidget*>& pages, const QString& title) {
        for (size_t i = 0; i < pages.size(); ++i) {
            // A null entry is skipped but keeps its index, so the numbers in the titles stay the
            // positions of the pages.
            if (!pages[i])
                continue;
            // Only page i is left visible; the others fail isVisibleTo and their captions are not
            // checked with it.
            for (QWidget* p : pages)
                if (p)
                    p->setVisible(p == pages[i]);
            check(window, title + QStringLiteral(" %1").arg(i));
        }
    }

    QTemporaryDir dir;
    // rec refers to the process-wide RecordingMidi instance, which SetUp installs as the provider
    // and resets.
    platform::midi::RecordingMidi& rec = platform::midi::RecordingMidi::instance();
    platform::RecordingDialogs boxes;
    std::vector<std::string> all;
};

TEST_F(CaptionsTest, EveryCaptionOfEveryWindowFitsItsControl) {
    frmMain w;
    WireImportExport(w);
    WireToolbox(w);
    formatter::Install(w);
    panels::Install(w);
    // The main window is laid out at 1024 by 768 through Form_Resize before any of its pages are
    // measured.
    w.resize(1024, 768);
    w.Form_Resize();
    std::vector<QWidget*> sidebarPanels;
    for (int i = 0; i < sidebar::kPanelCount; ++i)
        sidebarPanels.push_back(w.sidebarFrame->panel(i));
    checkPages(&w, sidebarPanels, QStringLiteral("frmMain"));

    frmToolbox* toolbox = frmToolbox::Load();
    ASSERT_NE(toolbox, nullptr);
    std::vector<QWidget*> tools;
    for (int i = 0; i < toolbox::kToolCount; ++i)
        tools.push_back(toolbox->picTool(i));
    checkPages(toolbox, tools, QStringLiteral("frmToolbox"));
    // The band page's other half.
    auto* gigs = toolbox->findChild<QRadioButton*>(QStringLiteral("optBandOption(1)"));
    ASSERT_NE(gigs, nullptr);
    // Clicking the second band option switches the Band Manager page to its other half before that
    // page alone is shown and checked again.
    gigs->click();
    for (QWidget* p : tools)
        p->setVisible(p == toolbox->picTool(toolbox::BandManager));
    check(toolbox, QStringLiteral("frmToolbox gigs"));

    frmMisc& misc = frmMisc::instance(&w);
    std::vector<QWidget*> panels;
    for (int i = 0; i < frmMisc::kPanels; ++i)
        panels.push_back(i == 2 ? nullptr : misc.picMisc(i));
    checkPages(&misc, panels, QStringLiteral("frmMisc"));

    frmHelp& help = frmHelp::instance(&w);
    std::vector<QWidget*> helpPages;
    for (int i = 0; i < 23; ++i)
        helpPages.push_back(help.findChild<QWidget*>(QStringLiteral("picHelp(%1)").arg(i)));
    checkPages(&help, helpPages, QStringLiteral("frmHelp"));

    check(&frmOptions::instance(w), QStringLiteral("frmOptions"));
    frmAbout about(&w);
    check(&about, QStringLiteral("frmAbout"));
    frmSplash splash(&w);
    check(&splash, QStringLiteral("frmSplash"));
    frmFileProperties properties(&w);
    check(&properties, QStringLiteral("frmFileProperties"));
    frmExport exporter(&w, 0, QStringLiteral("Standard Tuning"));
    check(&exporter, QStringLiteral("frmExport"));
    frmImport kz3(kz3::ImportHost{}, &w);
    check(&kz3, QStringLiteral("frmImport"));
    frmMidiImport midi(midiimport::ImportHost{}, &w);
    std::vector<QWidget*> midiPages;
    for (int i : {3, 5, 6, 7, 8})
        midiPages.push_back(midi.findChild<QWidget*>(QStringLiteral("grpImport(%1)").arg(i)));
    checkPages(&midi, midiPages, QStringLiteral("frmMidiImport"));
    frmSecDrum drum(&w);
    check(&drum, QStringLiteral("frmSecDrum"));
    frmsecPiano piano(&w);
    check(&piano, QStringLiteral("frmsecPiano"));

    setup::frmMain installer;
    std::vector<QWidget*> steps;
    for (int i = 0; i < setup::frmMain::kPages; ++i)
        steps.push_back(installer.findChild<QWidget*>(QStringLiteral("picInstall(%1)").arg(i)));
    checkPages(&installer, steps, QStringLiteral("setup"));

    // A single expectation at the end fails once, with every cut caption of every window in its
    // message.
    EXPECT_TRUE(all.empty()) << joined(all);
    // Closing the toolbox shows the main window, so it goes while that still exists.
    frmToolbox::Unload();
    frmMisc::Unload();
    // The toolbox host is emptied so later tests do not see this test's wiring.
    toolbox::host() = {};
}

}  // namespace
