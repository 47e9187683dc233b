#include "../ToolboxFixture.h"

#include "playback/ctlHiPreTimer.h"
#include "toolbox/band/BandManager.h"
#include "toolbox/chordpage/ChordTypeManager.h"
#include "toolbox/lessons/GuitarLessons.h"
#include "toolbox/pages/ToolboxPages.h"
#include "toolbox/rhythm/Install.h"
#include "toolbox/scales/ScaleManager.h"
#include "toolbox/tuner/TunerPage.h"
#include "toolbox/websites/SiteManager.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QTimer>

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
    void TearDown() override {
        ToolboxFixture::TearDown();
        chordpage::mainTypesRefresher() = {};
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
    void TearDown() override {
        ToolboxFixture::TearDown();
        chordpage::mainTypesRefresher() = {};
    }
};

TEST_F(AllPagesTest, EveryControlOfEveryPageLiesInsideThePageArea) {
    for (int index = 0; index < kToolCount; ++index) {
        ToolPanel* panel = window->picTool(index);
        EXPECT_EQ(panel->size(), QSize(frmToolbox::kPageWidth, frmToolbox::kPageHeight));
        for (QWidget* w : panel->findChildren<QWidget*>()) {
            // A drop-down's list is a popup of its own, wherever it sits before it opens.
            bool inPopup = w->isWindow();
            for (QWidget* p = w->parentWidget(); p && p != panel; p = p->parentWidget())
                inPopup = inPopup || p->isWindow() || qobject_cast<QComboBox*>(p);
            if (w->isHidden() || inPopup)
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
            frmMisc::handlers().saveScale();
        else
            frmMisc::handlers().cancelScaleSave();
        EXPECT_FALSE(frmMisc::isLoaded()) << r.name.toStdString();
        QStringList titles;
        for (const auto& s : boxes.shown())
            titles << s.title;
        EXPECT_EQ(titles, r.boxTitle.isEmpty() ? QStringList{} : QStringList{r.boxTitle});
        EXPECT_EQ(QFile::exists(QDir(folder).filePath(r.name)), r.boxTitle == "Scale Added") << r.name.toStdString();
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
    frmMisc::handlers().scalePrintButton(4);  // Neither
    EXPECT_FALSE(frmMisc::isLoaded());
    // A button of a closed panel does nothing.
    frmMisc::handlers().scalePrintButton(4);
}

TEST_F(ToolboxPagesTest, ANotePreviewRestartsTheSoundOffTimer) {
    EXPECT_FALSE(window->tmrSoundOff()->isActive());
    scale->PlayCreatorNote(60);
    EXPECT_TRUE(window->tmrSoundOff()->isActive());
}

TEST_F(ToolboxPagesTest, HoverResetCoversThePagesLabelsButNotTheSiteLinks) {
    auto* lessons = page<lessons::GuitarLessons>(GuitarLessons);
    auto* sites = page<websites::SiteManager>(SiteManager);
    auto* bandLink = dynamic_cast<ClickLabel*>(window->findChild<QLabel*>("lblBandOption(0)"));
    ASSERT_NE(bandLink, nullptr);
    lessons->lblLessonOption(1)->SetForeColor(kHoverColour);
    bandLink->SetForeColor(kHoverColour);
    scale->lblScaleOption(2)->SetForeColor(kHoverColour);
    static_cast<ClickLabel*>(sites->lblWebsiteOption(3))->SetForeColor(kHoverColour);
    window->picTool(ScaleManager)->onMouseMove();
    EXPECT_EQ(lessons->lblLessonOption(1)->ForeColor(), kBlack);
    EXPECT_EQ(bandLink->ForeColor(), kBlack);
    EXPECT_EQ(scale->lblScaleOption(2)->ForeColor(), kBlack);
    EXPECT_EQ(static_cast<ClickLabel*>(sites->lblWebsiteOption(3))->ForeColor(), kHoverColour);

    // The window's own background resets them as well.
    bandLink->SetForeColor(kHoverColour);
    QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), QPointF(5, 5), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &move);
    EXPECT_EQ(bandLink->ForeColor(), kBlack);

    // The toolbox help link and the Scale Manager's links light one at a time.
    ToolLabel* help = window->labels("lblScaleOption")[8];
    help->mouseMove();
    EXPECT_EQ(help->ForeColor(), kHoverColour);
    scale->lblScaleOption(0)->onHover();
    EXPECT_EQ(help->ForeColor(), kBlack);
    EXPECT_EQ(scale->lblScaleOption(0)->ForeColor(), kHoverColour);
    help->mouseMove();
    EXPECT_EQ(scale->lblScaleOption(0)->ForeColor(), kBlack);
}

}  // namespace
