#include "../ToolboxFixture.h"

#include "platform/inputfile/InputFile.h"
#include "playback/ctlHiPreTimer.h"
#include "toolbox/band/BandManager.h"
#include "toolbox/chordpage/ChordTypeManager.h"
#include "toolbox/lessons/GuitarLessons.h"
#include "toolbox/pages/ToolboxPages.h"
#include "toolbox/rhythm/DrumMachinePage.h"
#include "toolbox/rhythm/Install.h"
#include "toolbox/shell/DrumGrid.h"
#include "toolbox/scales/ScaleManager.h"
#include "toolbox/tuner/TunerPage.h"
#include "toolbox/websites/SiteManager.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDirIterator>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest/QTest>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <map>

using namespace toolbox;

namespace {

class ToolboxPagesTest : public ToolboxFixture {
protected:
    // Found by type alone, as any caller would: an unrelated widget here means a missing meta-object.
    template <class Page> Page* page(int) const { return window->findChild<Page*>(); }
    void installPages() override { pages::install(); }
    void SetUp() override {
        ToolboxFixture::SetUp();
        scale = page<scales::ScaleManager>(ScaleManager);
        ASSERT_NE(scale, nullptr);
    }
    scales::ScaleManager* scale = nullptr;
};

TEST_F(ToolboxPagesTest, EachPageSitsInItsPanelAndItsInitialiserRan) {
    struct Row {
        int index;
        QObject* found;
        const char* folder;
    } rows[] = {
        {GuitarLessons, page<lessons::GuitarLessons>(GuitarLessons), "My Guitar Lessons"},
        {BandManager, page<band::BandManager>(BandManager), "My Gigs"},
        {ChordsManager, window->findChild<chordpage::ChordTypeManager*>(), "My Chord Types"},
        {SiteManager, page<websites::SiteManager>(SiteManager), "My Websites"},
        {ScaleManager, scale, "My Scale Types"},
    };
    for (const Row& r : rows) {
        ASSERT_NE(r.found, nullptr) << r.index;
        EXPECT_EQ(r.found->parent(), window->picTool(r.index)) << r.index;
        EXPECT_TRUE(QDir(platform::userDataFolder(r.folder)).exists()) << r.folder;
    }
    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_GT(scale->scType()->count(), 0);
    auto* members = window->findChild<QComboBox*>("lstMembers");
    ASSERT_NE(members, nullptr);
    EXPECT_EQ(members->count(), 6);
    window->lblToolmenu_Click(ScaleManager);
    EXPECT_EQ(window->windowTitle(), "Guitar Toolbox (Scale Manager)");
    EXPECT_TRUE(window->picTool(ScaleManager)->isVisibleTo(window));
}

// The whole toolbox as the program wires it.
class AllPagesTest : public ToolboxFixture {
protected:
    void installPages() override {
        rhythm::install();
        tuner::install();
        pages::install();
    }
};

// One name rule and one listing for every user-data folder: dots inside or in front of a name are
// the user's choice, and a saved name is listed where it was saved.
TEST_F(AllPagesTest, EveryUserDataPageSavesAndListsNamesWithDots) {
    auto* scales = window->findChild<scales::ScaleManager*>();
    auto* tunings = window->findChild<tuner::TunerPage*>();
    auto* chords = window->findChild<chordpage::ChordTypeManager*>();
    auto* band = window->findChild<band::BandManager*>();
    auto* sites = window->findChild<websites::SiteManager*>();
    auto* lessons = window->findChild<lessons::GuitarLessons*>();
    ASSERT_TRUE(scales && tunings && chords && band && sites && lessons);
    QTemporaryDir source;
    ASSERT_TRUE(source.isValid());
    auto items = [](QListWidget* l) {
        QStringList out;
        for (int i = 0; i < l->count(); ++i)
            out << l->item(i)->text();
        return out;
    };
    struct Row {
        const char* folder;
        const char* suffix;  // the file name is the typed name plus this
        std::function<void(const QString&)> save;
        std::function<QStringList()> listed;
    };
    const Row rows[] = {
        {"My Scale Types", "", [&](const QString& n) { scales->SaveUserScale(n); },
         [&] { return items(scales->scType()); }},
        {"My Tunings", "",
         [&](const QString& n) {
             tunings->txtTuningName()->setText(n);
             tunings->SaveTuning();
         },
         [&] { return items(tunings->lstTunings()); }},
        {"My Chord Types", "",
         [&](const QString& n) { chords->SaveChordType(n, "1000100100000000000000", true); },
         [&] { return items(chords->lstChordTypes()); }},
        {"My Websites", "",
         [&](const QString& n) {
             sites->siteName()->setText(n);
             sites->siteURL()->setText("http://example.org");
             sites->SaveWebsite();
         },
         [&] { return items(sites->sitesList()); }},
        {"My Guitar Lessons", ".rtf",
         [&](const QString& n) {
             const QString path = source.filePath(n + ".rtf");
             writeFile(path, "{\\rtf1 Lesson}");
             boxes.answerFile(path);
             lessons->lblLessonOption_Click(1);
         },
         [&] { return items(lessons->lstLessons()); }},
    };
    boxes.onUnscripted([](const platform::RecordingDialogs::Shown&) {});
    for (const Row& r : rows)
        for (const QString& name : {QStringLiteral("Blues... in A"), QStringLiteral(".Drop D")}) {
            SCOPED_TRACE(std::string(r.folder) + " / " + name.toStdString());
            boxes.clear();
            r.save(name);
            for (const auto& shown : boxes.shown())
                EXPECT_FALSE(shown.title.contains("Error")) << shown.prompt.toStdString();
            EXPECT_TRUE(QFile::exists(platform::userDataFile(r.folder, name + r.suffix)));
            EXPECT_TRUE(r.listed().contains(name + r.suffix));
        }
    // A gig's file name ends with its venue.
    boxes.clear();
    band->txtname()->setText("The Pub...");
    band->lblBandOption_Click(4);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].title, "Done");
    ASSERT_EQ(band->File2()->count(), 1);
    EXPECT_TRUE(band->File2()->item(0)->text().endsWith(" -- The Pub..."));
}

TEST_F(AllPagesTest, EveryControlOfEveryPageLiesInsideThePageArea) {
    for (int index = 0; index < kToolCount; ++index) {
        ToolPanel* panel = window->picTool(index);
        EXPECT_EQ(panel->size(), QSize(frmToolbox::kPageWidth, frmToolbox::kPageHeight));
        for (QWidget* w : panel->findChildren<QWidget*>()) {
            // A drop-down's list is a popup of its own, wherever it sits before it opens.
            bool inPopup = w->isWindow();
            for (QWidget* p = w->parentWidget(); p && p != panel; p = p->parentWidget())
                inPopup = inPopup || p->isWindow() || qobject_cast<QComboBox*>(p);
            // Inside a hidden list the parts keep their unlaid-out default geometry.
            if (!w->isVisibleTo(panel) || inPopup)
                continue;
            const QRect r(w->mapTo(panel, QPoint(0, 0)), w->size());
            EXPECT_TRUE(panel->rect().contains(r))
                << index << " " << w->objectName().toStdString() << " " << r.x() << "," << r.y() << " "
                << r.width() << "x" << r.height();
        }
    }
    EXPECT_TRUE(window->rect().contains(window->labels("lblScaleOption")[8]->geometry()));
}

TEST_F(ToolboxPagesTest, HelpLinksReachTheHelpWindowWithTheirTopics) {
    page<websites::SiteManager>(SiteManager)->lblWebsiteOption_Click(0);
    scale->lblScaleOption_Click(3);
    window->labels("lblScaleOption")[8]->click();
    window->findChild<chordpage::ChordTypeManager*>()->lblChordTypeOption_Click(0);
    EXPECT_EQ(calls, QStringList({"help 0", "help 5", "help 11", "help 9"}));
}

TEST_F(ToolboxPagesTest, SaveScalePromptSavesOrCancelsAndClosesEitherWay) {
    const QString folder = platform::userDataFolder("My Scale Types");
    struct Row {
        QString name;
        bool save;
        QString boxTitle;
    } rows[] = {
        {"my scale", true, "Scale Added"},
        {"other", false, ""},
        {"../bad", true, "Validation Error"},
    };
    for (const Row& r : rows) {
        boxes.clear();
        calls.clear();
        scale->lblScaleOption_Click(0);
        EXPECT_EQ(calls, QStringList{"modal Save Scale"});
        ASSERT_TRUE(frmMisc::isLoaded());
        EXPECT_EQ(frmMisc::instance().txtScaleName()->text(), "New Scale");
        frmMisc::instance().txtScaleName()->setText(r.name);
        if (!r.boxTitle.isEmpty())
            boxes.answerMsgBox(platform::vbOK);
        if (r.save)
            frmMisc::instance().handlers().saveScale();
        else
            frmMisc::instance().handlers().cancelScaleSave();
        EXPECT_FALSE(frmMisc::isLoaded()) << r.name.toStdString();
        QStringList titles;
        for (const auto& s : boxes.shown())
            titles << s.title;
        EXPECT_EQ(titles, r.boxTitle.isEmpty() ? QStringList{} : QStringList{r.boxTitle});
        EXPECT_EQ(QFile::exists(QDir(folder).filePath(r.name)), r.boxTitle == "Scale Added")
            << r.name.toStdString();
    }
}

TEST_F(ToolboxPagesTest, ScaleLoopStopAndPrintPanelGoThroughTheStatusWindow) {
    scale->lblScaleOption_Click(6);
    EXPECT_EQ(calls, QStringList{"modal Playing..."});
    EXPECT_TRUE(scale->tmrScaleLooper()->Enabled());
    frmMisc::instance().lblStopScale_Click();
    EXPECT_FALSE(scale->tmrScaleLooper()->Enabled());
    EXPECT_FALSE(frmMisc::isLoaded());

    calls.clear();
    scale->lblScaleOption_Click(7);
    EXPECT_EQ(calls, QStringList{"modal Print Scale"});
    ASSERT_TRUE(frmMisc::isLoaded());
    const auto printButton = frmMisc::instance().handlers().scalePrintButton;
    printButton(4);  // Neither
    EXPECT_FALSE(frmMisc::isLoaded());
    // A button of a closed panel does nothing.
    printButton(4);
}

TEST_F(ToolboxPagesTest, ANotePreviewRestartsTheSoundOffTimer) {
    EXPECT_FALSE(window->tmrSoundOff()->isActive());
    scale->PlayCreatorNote(60);
    EXPECT_TRUE(window->tmrSoundOff()->isActive());
}

TEST_F(ToolboxPagesTest, HoverResetCoversThePagesLabelsButNotTheSiteLinks) {
    auto* lessons = page<lessons::GuitarLessons>(GuitarLessons);
    auto* sites = page<websites::SiteManager>(SiteManager);
    auto* bandLink = dynamic_cast<ToolLabel*>(window->findChild<QLabel*>("lblBandOption(0)"));
    ASSERT_NE(bandLink, nullptr);
    lessons->lblLessonOption(1)->setForeColor(kHoverColour);
    bandLink->setForeColor(kHoverColour);
    scale->lblScaleOption(2)->setForeColor(kHoverColour);
    sites->lblWebsiteOption(3)->setForeColor(kHoverColour);
    window->picTool(ScaleManager)->onMouseMove();
    EXPECT_EQ(lessons->lblLessonOption(1)->ForeColor(), kBlack);
    EXPECT_EQ(bandLink->ForeColor(), kBlack);
    EXPECT_EQ(scale->lblScaleOption(2)->ForeColor(), kBlack);
    EXPECT_EQ(sites->lblWebsiteOption(3)->ForeColor(), kHoverColour);

    // The window's own background resets them as well.
    bandLink->setForeColor(kHoverColour);
    QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), QPointF(5, 5), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(window, &move);
    EXPECT_EQ(bandLink->ForeColor(), kBlack);

    // The toolbox help link and the Scale Manager's links light one at a time.
    ToolLabel* help = window->labels("lblScaleOption")[8];
    help->mouseMove();
    EXPECT_EQ(help->ForeColor(), kHoverColour);
    scale->lblScaleOption(0)->onMouseMove();
    EXPECT_EQ(help->ForeColor(), kBlack);
    EXPECT_EQ(scale->lblScaleOption(0)->ForeColor(), kHoverColour);
    help->mouseMove();
    EXPECT_EQ(scale->lblScaleOption(0)->ForeColor(), kBlack);
}

// A real pointer move over a page's link lights it and stops there: the panel under it would
// otherwise reset every link at once.
TEST_F(ToolboxPagesTest, APointerMoveOverAPageLinkLeavesItLit) {
    for (const char* name : {"lblBandOption(1)", "lblLessonOption(2)", "lblScaleOption(3)", "nt_A(0)"}) {
        auto* link = window->findChild<ToolLabel*>(name);
        ASSERT_NE(link, nullptr) << name;
        QMouseEvent move(QEvent::MouseMove, QPointF(1, 1), link->mapToGlobal(QPointF(1, 1)), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(link, &move);
        EXPECT_EQ(link->ForeColor(), kHoverColour) << name;
    }
}

// A fixed list takes no typed value: the old choice stays, shown as it is.
TEST_F(AllPagesTest, FixedListCombosTakeOnlyTheirItems) {
    for (const char* name : {"lstBeatsPerBar", "lstClickPitch", "lstInstruments"}) {
        auto* box = window->findChild<QComboBox*>(name);
        ASSERT_NE(box, nullptr) << name;
        const int count = box->count();
        const QString before = box->currentText();
        QTest::keyClicks(box, "Zither");
        QTest::keyClick(box, Qt::Key_Return);
        EXPECT_EQ(box->count(), count) << name;
        EXPECT_EQ(box->currentText(), before) << name;
    }
}

// Every file under the user-data root, by path, with its bytes.
std::map<QString, QByteArray> userFiles() {
    std::map<QString, QByteArray> files;
    QDirIterator it(platform::userDataRoot(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        files[path] = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    return files;
}

QString textOf(QWidget* w) {
    if (auto* l = qobject_cast<QLabel*>(w))
        return l->text();
    if (auto* e = qobject_cast<QLineEdit*>(w))
        return e->text();
    return {};
}

// A page opened with its list focused has picked nothing: no row is loaded, and its Delete link
// deletes nothing. The arrow keys then choose, each step applied as a click applies it.
TEST_F(AllPagesTest, PageListsActOnlyOnTheUsersPickAndTheKeysChoose) {
    writeFile(platform::userDataFile("My Tunings", "Alpha"), "AAAAAAA\r\n");
    writeFile(platform::userDataFile("My Tunings", "Beta"), "BBBBBBB\r\n");
    writeFile(platform::userDataFile("My Websites", "One"), "https://one.example.com/\r\nfirst\r\n");
    writeFile(platform::userDataFile("My Websites", "Two"), "https://two.example.com/\r\nsecond\r\n");
    writeFile(platform::userDataFile("My Gigs", "01-02-2027 -- Hall"), "notes one\r\n");
    writeFile(platform::userDataFile("My Gigs", "03-04-2027 -- Club"), "notes two\r\n");
    writeFile(platform::userDataFile("My Guitar Lessons", "a.rtf"), "{\\rtf1 Lesson A}");
    writeFile(platform::userDataFile("My Guitar Lessons", "b.rtf"), "{\\rtf1 Lesson B}");
    // The pages read their folders when the window loads.
    frmToolbox::Unload();
    window = frmToolbox::Load();
    window->show();
    QApplication::setActiveWindow(window);

    struct Row {
        int page;
        const char* list;
        const char* opener;              // a link that shows a hidden list first
        const char* deleter;             // the page's Delete link, when it has one
        std::vector<const char*> shows;  // controls whose text shows what is loaded
    };
    const Row rows[] = {
        {Metronome, "lstBeats", nullptr, nullptr, {"txtClickRate", "txtBarsToPlay"}},
        {GuitarTuner, "List1", nullptr, nullptr, {"txtTuningName", "lblTuner(4)"}},
        {GuitarTuner, "lstTunings", nullptr, "lblTunerOption(1)", {"lblTuner(3)", "lblTuner(9)"}},
        {ChordsManager, "lstChordTypes", nullptr, "lblChordTypeOption(1)", {"txtChordTypeName"}},
        {SiteManager, "sitesList", nullptr, "lblWebsiteOption(1)", {"siteName", "siteURL"}},
        {BandManager, "File2", nullptr, "lblBandOption(3)", {"txtname", "txtmonth"}},
        {GuitarLessons, "lstLessons", "lblLessonOption(3)", "lblLessonOption(2)", {"lblLessonOption(3)"}},
        // Lists that show the page's current setting start on it and step on from it.
        {GuitarTuner, "lstD", "lblTuner(6)", nullptr, {"lblTuner(6)"}},
        {ScaleManager, "ScKey", "lblScaleOption(5)", nullptr, {"lblScaleOption(5)"}},
        {ScaleManager, "scType", "lblScaleOption(4)", nullptr, {"lblScaleOption(4)"}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.list);
        auto shown = [&] {
            QStringList out;
            for (const char* name : r.shows) {
                QWidget* w = window->findChild<QWidget*>(name);
                out << (w ? textOf(w) : QString("<no %1>").arg(name));
            }
            return out;
        };
        const auto filesBefore = userFiles();
        window->lblToolmenu_Click(r.page);
        auto* list = window->findChild<QListWidget*>(r.list);
        ASSERT_NE(list, nullptr);
        ASSERT_GE(list->count(), 2);
        if (r.opener)
            QTest::mouseClick(window->findChild<QWidget*>(r.opener), Qt::LeftButton);
        const QStringList before = shown();
        const int start = list->currentRow();
        list->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(list->hasFocus());
        EXPECT_EQ(list->currentRow(), start);
        if (r.deleter) {
            EXPECT_EQ(start, -1);
        }
        if (r.deleter) {
            QTest::mouseClick(window->findChild<QWidget*>(r.deleter), Qt::LeftButton);
            EXPECT_TRUE(boxes.shown().empty()) << boxes.shown().front().prompt.toStdString();
        }
        EXPECT_EQ(shown(), before);
        EXPECT_EQ(userFiles(), filesBefore);

        QStringList seen{before.join('|')};
        for (int row : {start + 1, start + 2}) {
            if (list->isHidden() && r.opener)
                QTest::mouseClick(window->findChild<QWidget*>(r.opener), Qt::LeftButton);
            list->setFocus(Qt::TabFocusReason);
            QTest::keyClick(list, Qt::Key_Down);
            // A list a link pops up moves on the arrow and chooses on Return.
            if (r.opener)
                QTest::keyClick(list, Qt::Key_Return);
            EXPECT_EQ(list->currentRow(), row);
            EXPECT_FALSE(seen.contains(shown().join('|'))) << shown().join('|').toStdString();
            seen << shown().join('|');
        }
        EXPECT_TRUE(boxes.shown().empty());
        EXPECT_EQ(userFiles(), filesBefore);
    }
}

// A folder's names as bytes, as `ls -b` would tell them apart.
QList<QByteArray> folderBytes(const QString& folder) {
    QList<QByteArray> names;
    for (const platform::ListedFile& f : platform::listFolder(folder))
        names << f.bytes;
    std::sort(names.begin(), names.end());
    return names;
}

QByteArray rawPath(const char* folder, const QByteArray& name) {
    return QFile::encodeName(platform::userDataFolder(QString::fromLatin1(folder))) + '/' + name;
}

void writeRaw(const QByteArray& path, const QByteArray& bytes) {
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0) << path.constData();
    ASSERT_EQ(::write(fd, bytes.constData(), size_t(bytes.size())), bytes.size());
    ::close(fd);
}

QByteArray readRaw(const QByteArray& path) {
    platform::InputBytes in = platform::readInputFile(path, 1 << 20);
    return in.ok() ? in.bytes : QByteArray("<missing>");
}

// An entry named by another system (Latin-1 bytes) is picked in its page's list under its readable
// name and saved: the save goes over that very file, by its own bytes. The folder's names stay
// byte for byte what they were, and the file holds what the page wrote.
TEST_F(AllPagesTest, EveryUserDataPageSavesALatin1EntryOverTheFileItOpened) {
    auto* scales = window->findChild<scales::ScaleManager*>();
    auto* tunings = window->findChild<tuner::TunerPage*>();
    auto* chords = window->findChild<chordpage::ChordTypeManager*>();
    auto* band = window->findChild<band::BandManager*>();
    auto* sites = window->findChild<websites::SiteManager*>();
    auto* lessons = window->findChild<lessons::GuitarLessons*>();
    ASSERT_TRUE(scales && tunings && chords && band && sites && lessons);
    QTemporaryDir source;
    ASSERT_TRUE(source.isValid());
    struct Row {
        int page;
        const char* folder;
        QByteArray name;  // on disk
        QByteArray old;   // what the file held
        QListWidget* list;
        std::function<void()> save;  // after the pick: an edit, then the page's Save
        QByteArray now;              // what the file holds after the save
    };
    const Row rows[] = {
        {ChordsManager, "My Chord Types", "caf\xe9", "1000100100000000000000\r\n", chords->lstChordTypes(),
         [&] {
             chords->lstChordTypeIntervals()->item(10)->setSelected(true);
             QTest::mouseClick(window->findChild<QWidget*>("lblChordTypeOption(2)"), Qt::LeftButton);
         },
         "1000100100100000000000\r\n"},
        {ScaleManager, "My Scale Types", "Gamme \xe9", "023990239902499029990145999999\r\n", scales->scType(),
         [&] { scales->SaveUserScale(scales->scType()->currentItem()->text()); }, ""},
        {GuitarTuner, "My Tunings", "Accord\xe9", "AAAAAAA\r\n", tunings->lstTunings(),
         [&] {
             // The pick loads the tuning; its name is typed as the list shows it.
             tunings->txtTuningName()->setText(tunings->lstTunings()->currentItem()->text());
             QTest::mouseClick(window->findChild<QWidget*>("lblTunerOption(0)"), Qt::LeftButton);
         },
         ""},
        {SiteManager, "My Websites", "Caf\xe9 site", "https://old.example/\r\nold\r\n", sites->sitesList(),
         [&] {
             sites->siteURL()->setText("https://new.example/");
             QTest::mouseClick(window->findChild<QWidget*>("lblWebsiteOption(2)"), Qt::LeftButton);
         },
         "https://new.example/\r\nold\r\n"},
        {BandManager, "My Gigs", "01-02-2027 -- Caf\xe9", "old notes\r\n", band->File2(),
         [&] {
             band->txtmemo()->setPlainText("new notes");
             QTest::mouseClick(window->findChild<QWidget*>("lblBandOption(4)"), Qt::LeftButton);
         },
         "new notes\r\n"},
        {GuitarLessons, "My Guitar Lessons", "Le\xe7on.rtf", "{\\rtf1 Old}", lessons->lstLessons(),
         [&] {
             const QString from = source.filePath(lessons->lstLessons()->currentItem()->text());
             writeFile(from, "{\\rtf1 New}");
             boxes.answerFile(from);
             QTest::mouseClick(window->findChild<QWidget*>("lblLessonOption(1)"), Qt::LeftButton);
         },
         "{\\rtf1 New}"},
    };
    for (const Row& r : rows)
        writeRaw(rawPath(r.folder, r.name), r.old);
    // The pages read their folders when the window loads.
    frmToolbox::Unload();
    window = frmToolbox::Load();
    window->show();
    QApplication::setActiveWindow(window);
    scales = window->findChild<scales::ScaleManager*>();
    tunings = window->findChild<tuner::TunerPage*>();
    chords = window->findChild<chordpage::ChordTypeManager*>();
    band = window->findChild<band::BandManager*>();
    sites = window->findChild<websites::SiteManager*>();
    lessons = window->findChild<lessons::GuitarLessons*>();
    QListWidget* lists[] = {chords->lstChordTypes(), scales->scType(), tunings->lstTunings(), sites->sitesList(),
                            band->File2(), lessons->lstLessons()};
    boxes.onUnscripted([](const platform::RecordingDialogs::Shown&) {});
    for (size_t i = 0; i < std::size(rows); ++i) {
        const Row& r = rows[i];
        SCOPED_TRACE(r.folder);
        QListWidget* list = lists[i];
        const QString folder = platform::userDataFolder(QString::fromLatin1(r.folder));
        const QList<QByteArray> before = folderBytes(folder);
        window->lblToolmenu_Click(r.page);
        if (r.page == GuitarLessons)
            QTest::mouseClick(window->findChild<QWidget*>("lblLessonOption(3)"), Qt::LeftButton);
        const QString shown = QString::fromLatin1(r.name);  // its Windows-1252 reading
        const QList<QListWidgetItem*> found = list->findItems(shown, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << shown.toStdString();
        list->scrollToItem(found[0]);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(found[0]).center());
        ASSERT_EQ(list->currentItem(), found[0]);
        boxes.clear();
        r.save();
        for (const auto& box : boxes.shown())
            EXPECT_FALSE(box.title.contains("Error")) << box.prompt.toStdString();
        EXPECT_EQ(folderBytes(folder), before);
        const QByteArray now = readRaw(rawPath(r.folder, r.name));
        if (r.now.isEmpty())
            EXPECT_NE(now, "<missing>");
        else
            EXPECT_EQ(now, r.now);
        EXPECT_EQ(list->findItems(shown, Qt::MatchExactly).size(), 1);
    }
}

}  // namespace

#include "TabChain.h"

namespace {

// Tab goes round the window in reading order: the tool menu and the help link down the left column,
// then the page, a column read top down before the one to its right (a table row by row, a list
// that a link opens right after the link); a multi-line box hands Tab on instead of keeping it. A
// link is a control of its own; a caption, and a note slot with no note, are not.
TEST_F(AllPagesTest, TabReachesEveryControlOfEachPage) {
    window->show();
    QStringList left;
    for (int i = 0; i < kToolCount; ++i)
        left << QString("lblToolmenu(%1)").arg(i);
    left << "lblScaleOption(8)";
    auto series = [](const QString& name, int from, int to) {
        QStringList out;
        for (int i = from; i <= to; ++i)
            out << QString("%1(%2)").arg(name).arg(i);
        return out;
    };
    QStringList drumTable;
    for (int t = 0; t < 16; ++t)
        drumTable << QString("lblTrackInstrument(%1)").arg(t) << QString("lblTrackVolume(%1)").arg(t);
    QStringList strings;
    for (int i = 0; i < 7; ++i)
        strings << QString("imgTuner(%1)").arg(i) << QString("lblTuner(%1)").arg(i + 3);
    const struct {
        int page;
        std::function<void()> prepare;
        QStringList chain;
    } pages[] = {
        {DrumMachine, {},
         drumTable + QStringList{"picDrumMachine", "DrumSpeed"} + series("imgClearDrumBeat", 0, 3) +
             series("lblDrumMachineOption", 0, 4)},
        {GuitarLessons, {},
         {"lblLessonOption(3)", "txtLesson", "lblLessonOption(4)", "lblLessonOption(1)", "lblLessonOption(2)",
          "lblLessonOption(0)"}},
        {BandManager, {},
         {"optBandOption(0)", "lstMembers", "txtMemberName", "txtMemberAddress", "txtMemberTelephone",
          "txtMemberEmail", "txtMemberInstrument", "txtMemberEquipment", "lblBandOption(1)", "lblBandOption(5)",
          "lblBandOption(0)"}},
        {BandManager, [this] { QTest::mouseClick(window->findChild<QWidget*>("optBandOption(1)"), Qt::LeftButton); },
         {"optBandOption(1)", "txtname", "txtmonth", "txtday", "txtyear", "txtmemo", "File2", "lblBandOption(4)",
          "lblBandOption(3)", "lblBandOption(2)"}},
        {ChordsManager, {},
         QStringList{"lstChordTypes", "lstChordTypeIntervals", "txtChordTypeName"} +
             series("lblChordTypeOption", 0, 2)},
        {SiteManager, {},
         QStringList{"siteName", "siteURL", "txtDesc", "sitesList"} + series("lblWebsiteOption", 0, 3)},
        // The first scale type listed, "2nd Mode of In Sen" in A, has notes on the three low strings
        // only; a slot without a note is passed by.
        {ScaleManager, {},
         QStringList{"lblScaleOption(5)", "lblScaleOption(4)", "nt_D(0)", "nt_D(1)", "nt_A(0)", "nt_A(1)",
                     "nt_L(0)", "nt_L(1)", "MarkerEdit1", "lblScaleOption(7)", "lblScaleOption(6)", "lblScaleOption(0)",
                     "lblScaleOption(1)", "lblScaleOption(3)", "lblScaleOption(2)", "PicScaleCreator"} +
             series("imgClearScaleString", 0, 5)},
        {Metronome, {},
         QStringList{"lstBeatsPerBar", "lstClickPitch", "txtClickRate", "txtBarsToPlay", "chkInfiniteMetronome",
                     "chkMetronomeEmphasis", "chkMetronomeJam", "lstBeats"} +
             series("lblMetronomeOption", 0, 1)},
        {GuitarTuner, {},
         QStringList{"lstTunings", "List1"} + strings + QStringList{"txtTuningName"} + series("lblTunerOption", 0, 4)},
    };
    auto* menu = window->findChild<QWidget*>("lblToolmenu(0)");
    ASSERT_NE(menu, nullptr);
    for (const auto& p : pages) {
        SCOPED_TRACE(p.page);
        window->lblToolmenu_Click(p.page);
        if (p.prepare)
            p.prepare();
        EXPECT_EQ(tabchain::walk(window, menu).join(u' '), (left + p.chain).join(u' '));
    }
    // The marker bar moves by the arrow keys, Right to the next colour.
    window->lblToolmenu_Click(ScaleManager);
    auto* marker = window->findChild<QScrollBar*>("MarkerEdit1");
    ASSERT_NE(marker, nullptr);
    marker->setFocus(Qt::TabFocusReason);
    QTest::keyClick(marker, Qt::Key_Right);
    EXPECT_EQ(marker->value(), 1);
}

// The window opens with the keyboard on its page, not on the menu, which stays as it was designed.
TEST_F(AllPagesTest, TheOpenedWindowGivesTheKeyboardToItsPage) {
    window->show();
    QApplication::setActiveWindow(window);
    EXPECT_EQ(tabchain::nameOf(QApplication::focusWidget()), "DrumSpeed");
    for (int i = 0; i < kToolCount; ++i)
        EXPECT_EQ(window->lblToolmenu(i)->ForeColor(), kButtonTextColour) << i;
    // A page chosen by the pointer takes the keyboard from the page it hides; chosen by the
    // keyboard, the menu keeps it.
    QTest::mouseClick(window->lblToolmenu(Metronome), Qt::LeftButton);
    EXPECT_EQ(tabchain::nameOf(QApplication::focusWidget()), "lstBeatsPerBar");
    window->lblToolmenu(ChordsManager)->setFocus(Qt::TabFocusReason);
    QTest::keyClick(window->lblToolmenu(ChordsManager), Qt::Key_Return);
    EXPECT_EQ(window->windowTitle(), "Guitar Toolbox (Chords Manager)");
    EXPECT_EQ(tabchain::nameOf(QApplication::focusWidget()), "lblToolmenu(3)");
}

ToolLabel* link(frmToolbox* window, const char* name) { return window->findChild<ToolLabel*>(name); }

// Keys by letter: < > ^ v the arrows, ' ' Space, r Return, e Enter.
void pressKeys(QWidget* w, const std::string& keys) {
    static const std::map<char, Qt::Key> byLetter{{'<', Qt::Key_Left},  {'>', Qt::Key_Right},
                                                  {'^', Qt::Key_Up},    {'v', Qt::Key_Down},
                                                  {' ', Qt::Key_Space}, {'r', Qt::Key_Return},
                                                  {'e', Qt::Key_Enter}};
    for (char c : keys)
        QTest::keyClick(w, byLetter.at(c));
}

// A grid that is one Tab stop: what each row's keys do (from the top-left position, walked to
// against the edges first) is what clicks on the row's positions do, sounds included, and a held
// key acts once. The cursor shows only while the grid has the keyboard.
struct GridKeysRow {
    std::string keys;
    std::vector<std::pair<int, int>> clicks;  // (column, row) from the top-left
};

// One row on a grid: walked home against the edges, its keys then a held key give the state
// that clicks on its positions give, and each position ends on when clicked an odd number of times.
void expectKeysActAsClicks(QWidget* grid, const std::string& home, Qt::Key heldKey, const GridKeysRow& r,
                           const std::function<QStringList()>& state, const std::function<void()>& reset,
                           const std::function<QPoint(int, int)>& clickAt,
                           const std::function<bool(int, int)>& isOn) {
    SCOPED_TRACE(r.keys);
    reset();
    grid->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(grid->hasFocus());
    pressKeys(grid, home);
    EXPECT_EQ(state(), QStringList());
    pressKeys(grid, r.keys);
    QKeyEvent held(QEvent::KeyPress, heldKey, Qt::NoModifier, QString(), true);
    QApplication::sendEvent(grid, &held);
    const QStringList byKeys = state();

    reset();
    for (auto [column, row] : r.clicks)
        QTest::mouseClick(grid, Qt::LeftButton, {}, clickAt(column, row));
    EXPECT_EQ(byKeys, state());
    std::map<std::pair<int, int>, int> times;
    for (auto at : r.clicks)
        ++times[at];
    for (auto [at, n] : times)
        EXPECT_EQ(isOn(at.first, at.second), n % 2 == 1) << at.first << "," << at.second;
}

TEST_F(AllPagesTest, TheDrumGridTakesTheKeysAsClicksOnItsCells) {
    window->show();
    QApplication::setActiveWindow(window);
    window->lblToolmenu_Click(DrumMachine);
    auto* grid = window->findChild<rhythm::DrumGridPicture*>("picDrumMachine");
    auto* page = window->findChild<rhythm::DrumMachinePage*>();
    ASSERT_TRUE(grid && page);
    // Track 2 plays a cowbell at volume 5, so each hit sounds its own track.
    link(window, "lblTrackVolume(2)")->setText("5");
    const GridKeysRow rows[] = {
        {" ", {{0, 0}}},
        {"<^r", {{0, 0}}},
        {">>ve", {{2, 1}}},
        {"  ", {{0, 0}, {0, 0}}},
        // Across the gaps between groups of four.
        {">>>> vvvv >>>>r", {{4, 0}, {4, 4}, {8, 4}}},
        {std::string(20, '>') + std::string(20, 'v') + " " + std::string(20, '<') + " ", {{15, 15}, {0, 15}}},
        {std::string(15, 'v') + "^^^ " + std::string(15, '>') + "<<<<" + " ", {{0, 12}, {11, 12}}},
    };
    auto state = [&] {
        QStringList out;
        for (int t = 0; t < 16; ++t)
            for (int st = 0; st < 16; ++st)
                if (DrumGrid()[st][t])
                    out << QString("%1,%2").arg(st).arg(t);
        return out + sent();
    };
    auto reset = [&] {
        for (auto& step : DrumGrid())
            step.fill(false);
        page->DrawDrumGrid();
        rec.clearRecord();
    };
    for (const GridKeysRow& r : rows) {
        expectKeysActAsClicks(
            grid, std::string(16, '<') + std::string(16, '^'), Qt::Key_Space, r, state, reset,
            [](int step, int track) { return rhythm::drumCellCorner(step, track) + QPoint(6, 6); },
            [](int step, int track) { return DrumGrid()[step][track]; });
        EXPECT_EQ(grid->cursorCell(), QPoint(r.clicks.back().first, r.clicks.back().second));
    }

    reset();
    grid->clearFocus();
    const QImage plain = grid->grab().toImage();
    grid->setFocus(Qt::TabFocusReason);
    EXPECT_NE(grid->grab().toImage(), plain);
    QTest::keyClick(grid, Qt::Key_Tab);
    EXPECT_EQ(tabchain::nameOf(QApplication::focusWidget()), "DrumSpeed");
    EXPECT_EQ(grid->grab().toImage(), plain);
    // A click toggles its cell and leaves the keyboard where it was.
    QTest::mouseClick(grid, Qt::LeftButton, {}, QPoint(6, 6));
    EXPECT_TRUE(DrumGrid()[0][0]);
    EXPECT_EQ(tabchain::nameOf(QApplication::focusWidget()), "DrumSpeed");
}

TEST_F(AllPagesTest, TheScaleCreatorTakesTheKeysAsClicksOnItsPositions) {
    window->show();
    QApplication::setActiveWindow(window);
    window->lblToolmenu_Click(ScaleManager);
    auto* page = window->findChild<scales::ScaleManager*>();
    ASSERT_NE(page, nullptr);
    QWidget* creator = page->PicScaleCreator();
    // Positions as they lie on the screen: columns are frets 0 to 4, rows the strings from high E
    // at the top (file order 5) down to low E (file order 0).
    auto centre = [](int column, int row) {
        const int middle = (scales::kCreatorDotSize - 1) / 2;
        return QPoint(scales::creatorDotLeft(column) + middle,
                      scales::creatorDotTop(scales::kStrings - 1 - row) + middle);
    };
    const GridKeysRow rows[] = {
        {" ", {{0, 0}}},
        {"<^r", {{0, 0}}},
        {"v>>e", {{2, 1}}},
        {"  ", {{0, 0}, {0, 0}}},
        {" v v v ", {{0, 0}, {0, 1}, {0, 2}, {0, 3}}},
        {std::string(8, '>') + std::string(8, 'v') + " " + std::string(8, '^') + " ", {{4, 5}, {4, 0}}},
        {"vvvvv>> ^^ <<<<<r", {{2, 5}, {2, 3}, {0, 3}}},
    };
    auto state = [&] {
        QStringList out;
        for (int s = 0; s < scales::kStrings; ++s)
            for (int c = 0; c < scales::kSlots; ++c)
                if (page->creatorDot(s, c)->isVisibleTo(creator))
                    out << QString("%1,%2").arg(s).arg(c);
        return out + sent();
    };
    auto reset = [&] {
        page->ClearScaleCreator();
        rec.clearRecord();
    };
    for (const GridKeysRow& r : rows)
        expectKeysActAsClicks(creator, std::string(6, '<') + std::string(7, '^'), Qt::Key_Return, r, state, reset,
                              centre, [&](int column, int row) {
                                  return page->creatorDot(scales::kStrings - 1 - row, column)->isVisibleTo(creator);
                              });

    // The cursor is drawn over the dots, and only while the creator has the keyboard.
    reset();
    QTest::mouseClick(creator, Qt::LeftButton, {}, centre(0, 0));
    creator->clearFocus();
    const QImage plain = creator->grab().toImage();
    creator->setFocus(Qt::TabFocusReason);
    pressKeys(creator, std::string(6, '<') + std::string(7, '^'));
    EXPECT_NE(creator->grab().toImage(), plain);
    QTest::keyClick(creator, Qt::Key_Tab);
    EXPECT_EQ(tabchain::nameOf(QApplication::focusWidget()), "imgClearScaleString(0)");
    EXPECT_EQ(creator->grab().toImage(), plain);
}

// Return, Enter and Space on a focused link do what its click does; a held key acts once. A
// caption takes no focus, and its keys do nothing.
TEST_F(AllPagesTest, TheKeysOnAFocusedLinkActAsItsClick) {
    window->show();
    QApplication::setActiveWindow(window);
    const struct {
        int page;
        const char* link;
        Qt::Key key;
        std::function<QString()> effect;  // what the link changes
        QString expected;
    } rows[] = {
        {DrumMachine, "lblToolmenu(6)", Qt::Key_Return, [this] { return window->windowTitle(); },
         "Guitar Toolbox (Metronome)"},
        {Metronome, "lblMetronomeOption(0)", Qt::Key_Space, [this] { return calls.join(','); }, "help 2"},
        {GuitarTuner, "lblTunerOption(2)", Qt::Key_Enter, [this] { return calls.join(','); }, "help 17"},
        // A volume acts on the left button going down: 10 goes round to 1.
        {DrumMachine, "lblTrackVolume(3)", Qt::Key_Return, [this] { return link(window, "lblTrackVolume(3)")->text(); },
         "1"},
        {DrumMachine, "imgClearDrumBeat(1)", Qt::Key_Space,
         [] { return QString::number(DrumGrid()[5][2]); }, "0"},
        {GuitarTuner, "lblTuner(6)", Qt::Key_Space,
         [this] { return QString::number(window->findChild<QWidget*>("lstD")->isVisible()); }, "1"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.link);
        window->lblToolmenu_Click(r.page);
        DrumGrid()[5][2] = true;
        calls.clear();
        ToolLabel* l = link(window, r.link);
        ASSERT_NE(l, nullptr);
        EXPECT_TRUE(l->isLink());
        l->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(l->hasFocus());
        QTest::keyClick(l, r.key);
        QKeyEvent repeat(QEvent::KeyPress, r.key, Qt::NoModifier, QString(), true);
        QApplication::sendEvent(l, &repeat);
        EXPECT_EQ(r.effect(), r.expected);
    }

    window->lblToolmenu_Click(GuitarTuner);
    for (const char* name : {"lblTuner(0)", "lblTuner(10)"}) {
        ToolLabel* caption = link(window, name);
        ASSERT_NE(caption, nullptr) << name;
        EXPECT_FALSE(caption->isLink()) << name;
        EXPECT_EQ(caption->focusPolicy(), Qt::NoFocus) << name;
    }
    // A label with no action is a caption until it is given one.
    ToolLabel bare("Caption", window->picTool(GuitarTuner));
    bare.show();
    EXPECT_EQ(bare.focusPolicy(), Qt::NoFocus);
    bool clicked = false;
    ToolLabel made("Link", window->picTool(GuitarTuner));
    made.onClick = [&] { clicked = true; };
    made.show();
    EXPECT_NE(made.focusPolicy() & Qt::TabFocus, 0);
    made.setFocus(Qt::TabFocusReason);
    QTest::keyClick(&made, Qt::Key_A);
    EXPECT_FALSE(clicked);
    QTest::keyClick(&made, Qt::Key_Space);
    EXPECT_TRUE(clicked);
}
// A list that a link opens takes the keys at once: the arrows move through it without choosing,
// Return or Space chooses the row shown, Escape closes it unchosen whatever the arrows did, and
// either way the keyboard goes back to the link (a chosen lesson keeps it to read).
TEST_F(AllPagesTest, AListALinkOpensTakesTheKeysAndHandsThemBack) {
    writeFile(platform::userDataFile("My Guitar Lessons", "a.rtf"), "{\\rtf1 Lesson A}");
    writeFile(platform::userDataFile("My Guitar Lessons", "b.rtf"), "{\\rtf1 Lesson B}");
    writeFile(platform::userDataFile("My Guitar Lessons", "c.rtf"), "{\\rtf1 Lesson C}");
    frmToolbox::Unload();
    window = frmToolbox::Load();
    window->show();
    QApplication::setActiveWindow(window);
    const struct {
        int page;
        const char* link;
        const char* list;
        const char* focusAfterChoice;
        bool opensOnLinkText;  // the list starts on what the link shows, and Down steps on from it
    } rows[] = {
        {DrumMachine, "lblTrackInstrument(2)", "lstInstruments", "lblTrackInstrument(2)", true},
        {GuitarTuner, "lblTuner(6)", "lstD", "lblTuner(6)", true},
        {ScaleManager, "lblScaleOption(5)", "ScKey", "lblScaleOption(5)", true},
        {ScaleManager, "lblScaleOption(4)", "scType", "lblScaleOption(4)", true},
        {GuitarLessons, "lblLessonOption(3)", "lstLessons", "txtLesson", false},
    };
    // The list's current text, and the text of the row n after one.
    auto current = [](QWidget* list) {
        if (auto* combo = qobject_cast<QComboBox*>(list))
            return combo->currentText();
        auto* l = qobject_cast<QListWidget*>(list);
        return l && l->currentItem() ? l->currentItem()->text() : QString("<none>");
    };
    auto after = [](QWidget* list, const QString& text, int n) {
        if (auto* combo = qobject_cast<QComboBox*>(list))
            return combo->itemText(combo->findText(text) + n);
        auto* l = qobject_cast<QListWidget*>(list);
        const auto found = l->findItems(text, Qt::MatchExactly);
        return found.isEmpty() ? QString("<none>") : l->item(l->row(found.first()) + n)->text();
    };
    auto focus = [] { return tabchain::nameOf(QApplication::focusWidget()); };
    auto press = [](Qt::Key key) { QTest::keyClick(QApplication::focusWidget(), key); };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.link);
        window->lblToolmenu_Click(r.page);
        ToolLabel* l = link(window, r.link);
        auto* list = window->findChild<QWidget*>(r.list);
        ASSERT_TRUE(l && list);
        const QString before = l->text();
        l->setFocus(Qt::TabFocusReason);
        QTest::keyClick(l, Qt::Key_Return);
        EXPECT_TRUE(list->isVisible());
        EXPECT_EQ(focus(), r.list);
        const QString opened = current(list);
        if (r.opensOnLinkText) {
            EXPECT_EQ(opened, before);
        }
        press(Qt::Key_Down);
        press(Qt::Key_Down);
        EXPECT_TRUE(list->isVisible());
        EXPECT_EQ(l->text(), before);
        press(Qt::Key_Escape);
        EXPECT_FALSE(list->isVisible());
        EXPECT_EQ(focus(), r.link);
        EXPECT_EQ(l->text(), before);
        EXPECT_EQ(current(list), opened);

        for (Qt::Key choose : {Qt::Key_Return, Qt::Key_Space}) {
            SCOPED_TRACE(choose);
            const QString from = l->text();
            l->setFocus(Qt::TabFocusReason);
            QTest::keyClick(l, Qt::Key_Return);
            ASSERT_TRUE(list->isVisible());
            const QString start = current(list);
            press(Qt::Key_Down);
            press(Qt::Key_Down);
            press(choose);
            EXPECT_FALSE(list->isVisible());
            if (r.opensOnLinkText) {
                EXPECT_EQ(l->text(), after(list, from, 2));
            } else {
                EXPECT_NE(current(list), start);
                EXPECT_NE(l->text(), from);
            }
            EXPECT_EQ(focus(), r.focusAfterChoice);
        }
    }
    EXPECT_TRUE(boxes.shown().empty());
}

// What a key starts a key stops: each loop the toolbox starts from a link, started by Return, shows
// the status window with the keyboard on its stop link, and Return, Space or Escape there stops it;
// nothing more is sent after the stop.
TEST_F(AllPagesTest, WhatAKeyStartsAKeyInTheStatusWindowStops) {
    const struct {
        const char* name;
        int page;
        const char* start;
        const char* stopLink;
    } loops[] = {
        {"drum beat", DrumMachine, "lblDrumMachineOption(0)", "lblStopDrumMachine"},
        {"infinite metronome", Metronome, "lblMetronomeOption(1)", "Label1"},
        {"scale loop", ScaleManager, "lblScaleOption(6)", "lblStopScale"},
        {"tuning loop", GuitarTuner, "lblTunerOption(3)", "Label6"},
    };
    for (const auto& loop : loops) {
        for (Qt::Key stop : {Qt::Key_Return, Qt::Key_Space, Qt::Key_Escape}) {
            SCOPED_TRACE(QString("%1, %2").arg(loop.name).arg(stop).toStdString());
            window->show();
            QApplication::setActiveWindow(window);
            window->lblToolmenu_Click(loop.page);
            DrumGrid()[0][0] = true;
            if (auto* infinite = window->findChild<QCheckBox*>("chkInfiniteMetronome"))
                infinite->setChecked(true);
            ToolLabel* l = link(window, loop.start);
            ASSERT_NE(l, nullptr);
            l->setFocus(Qt::TabFocusReason);
            QTest::keyClick(l, Qt::Key_Return);
            ASSERT_TRUE(frmMisc::isLoaded());
            frmMisc& misc = frmMisc::instance();
            ASSERT_NE(misc.stopLink(), nullptr);
            EXPECT_EQ(misc.stopLink()->objectName(), loop.stopLink);
            EXPECT_EQ(misc.focusWidget(), misc.stopLink());
            QApplication::setActiveWindow(&misc);
            EXPECT_EQ(QApplication::focusWidget(), misc.stopLink());
            EXPECT_NE(misc.stopLink()->grab().toImage(), QImage());

            const uint32_t id = timers.liveId();
            ASSERT_NE(id, 0u);
            rec.clearRecord();
            for (int i = 0; i < 3; ++i)
                timers.fire(id);
            QCoreApplication::processEvents();
            EXPECT_FALSE(sent().isEmpty());

            QTest::keyClick(QApplication::focusWidget(), stop);
            EXPECT_FALSE(frmMisc::isLoaded());
            EXPECT_FALSE(timers.isLive(id));
            QCoreApplication::processEvents();
            rec.clearRecord();
            EXPECT_FALSE(timers.fire(id));
            QCoreApplication::processEvents();
            EXPECT_TRUE(sent().isEmpty()) << sent().join(' ').toStdString();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
}

// The keyboard lights a link as the pointer does and puts it out as it leaves; every link, one
// without a light of its own too, looks other while it has the focus.
TEST_F(AllPagesTest, AFocusedLinkIsLitAndLooksFocused) {
    window->show();
    QApplication::setActiveWindow(window);
    window->lblToolmenu_Click(Metronome);
    ToolLabel* first = link(window, "lblMetronomeOption(0)");
    ToolLabel* second = link(window, "lblMetronomeOption(1)");
    ASSERT_TRUE(first && second);
    first->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(first->ForeColor(), kHoverColour);
    QTest::keyClick(first, Qt::Key_Tab);
    EXPECT_EQ(second->ForeColor(), kHoverColour);
    EXPECT_EQ(first->ForeColor(), kBlack);
    QTest::keyClick(second, Qt::Key_Tab);
    EXPECT_EQ(window->lblToolmenu(0)->ForeColor(), kHoverColour);
    EXPECT_EQ(second->ForeColor(), kBlack);

    int seen = 0;
    for (int page = 0; page < kToolCount; ++page) {
        window->lblToolmenu_Click(page);
        for (ToolLabel* l : window->findChildren<ToolLabel*>()) {
            if (!l->isVisible() || !l->isLink())
                continue;
            l->setFocus(Qt::TabFocusReason);
            const QImage on = l->grab().toImage();
            l->clearFocus();
            EXPECT_NE(on, l->grab().toImage()) << l->objectName().toStdString();
            ++seen;
        }
    }
    EXPECT_GT(seen, 100);
}

}  // namespace
