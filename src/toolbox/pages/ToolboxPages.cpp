#include "toolbox/pages/ToolboxPages.h"

#include "mainwindow/frmMisc.h"
#include "scaleprint/ScalePrinter.h"
#include "toolbox/band/BandManager.h"
#include "toolbox/chordpage/ChordTypeManager.h"
#include "toolbox/lessons/GuitarLessons.h"
#include "toolbox/scales/ScaleManager.h"
#include "toolbox/shell/frmToolbox.h"
#include "toolbox/websites/SiteManager.h"

#include <QEvent>
#include <QLineEdit>
#include <QPointer>

namespace toolbox::pages {

namespace {

// Label arrays of the pages that keep their own link labels; the window's hover reset covers
// them too, except the Site Manager's, which stay lit.
bool resetByWindow(const QString& name) {
    static const char* const arrays[] = {"lblScaleOption(", "lblBandOption(", "lblLessonOption(", "nt_L(", "nt_A(",
                                         "nt_D(", "nt_G(", "nt_B(", "nt_E("};
    for (const char* a : arrays)
        if (name.startsWith(QLatin1String(a)))
            return true;
    return false;
}

void clearHoverHighlights(frmToolbox& w) {
    w.ClearHoverHighlights();
    for (ClickLabel* l : w.findChildren<ClickLabel*>())
        if (resetByWindow(l->objectName()))
            l->SetForeColor(0);
}

// The window's own pointer moves reach the shell's handler; this adds the pages' labels.
class HoverReset : public QObject {
public:
    explicit HoverReset(frmToolbox& w) : QObject(&w), m_window(w) {}

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() == QEvent::MouseMove && watched == &m_window)
            runHandler([this] { clearHoverHighlights(m_window); });
        return false;
    }

private:
    frmToolbox& m_window;
};

// The page fills its panel; the panel's pointer moves keep the window's hover reset.
template <class Page> Page* placePage(frmToolbox& w, ToolPanel& panel, Page* page) {
    page->setGeometry(0, 0, panel.width(), panel.height());
    page->setMouseTracking(true);
    page->show();
    panel.onMouseMove = [&w] { clearHoverHighlights(w); };
    return page;
}

scaleprint::ScaleSource printSourceOf(const scales::ScaleManager& page) {
    const scales::ScalePrintSource s = page.printSource();
    scaleprint::ScaleSource out;
    out.key = s.key;
    out.type = s.type;
    for (size_t k = 0; k < out.labels.size() && k < s.labels.size(); ++k)
        for (size_t n = 0; n < out.labels[k].size() && n < s.labels[k].size(); ++n)
            out.labels[k][n] = s.labels[k][n];
    out.leftHanded = s.leftHanded;
    return out;
}

void showMiscPanel(frmToolbox& w, int index, const std::function<void(frmMisc&)>& prepare = {}) {
    frmMisc& misc = frmMisc::instance(&w);
    misc.ShowMisc(index);
    if (prepare)
        prepare(misc);
    toolbox::showModal(misc);
}

void buildScalePage(frmToolbox& w, ToolPanel& panel) {
    auto* page = placePage(w, panel, new scales::ScaleManager(&panel));
    QPointer<scales::ScaleManager> guard(page);
    scales::ScaleManagerHost h;
    h.restartSoundOff = [&w] { w.restartSoundOff(); };
    h.showHelp = [&w](int topic) { w.ShowToolHelp(static_cast<int16_t>(topic)); };
    h.clearHoverHighlights = [&w] { clearHoverHighlights(w); };
    h.showSavePrompt = [&w, guard] {
        showMiscPanel(w, 4, [guard](frmMisc& misc) {
            misc.handlers().saveScale = [guard] {
                const QString name = frmMisc::isLoaded() ? frmMisc::instance().txtScaleName()->text() : QString();
                try {
                    if (guard)
                        guard->SaveUserScale(name);
                } catch (...) {
                }
                // The prompt closes whatever the outcome.
                frmMisc::Unload();
            };
            misc.handlers().cancelScaleSave = [] { frmMisc::Unload(); };
        });
    };
    h.showLoopStop = [&w, guard] {
        showMiscPanel(w, 3, [guard](frmMisc& misc) {
            misc.handlers().stopScaleLoop = [guard] {
                if (guard)
                    guard->StopScaleLoop();
            };
            misc.handlers().clearScaleHighlights = [guard] {
                if (guard)
                    guard->ClearScaleHighlights();
            };
        });
    };
    h.showPrintPanel = [&w, guard] {
        showMiscPanel(w, 5, [guard](frmMisc& misc) {
            scaleprint::PanelHooks hooks;
            hooks.source = [guard] { return guard ? printSourceOf(*guard) : scaleprint::ScaleSource{}; };
            hooks.unload = [] { frmMisc::Unload(); };
            QPointer<scaleprint::ScalePrintPanel> printPanel =
                new scaleprint::ScalePrintPanel(&misc, misc.picMisc(5), std::move(hooks));
            misc.handlers().scalePrintButton = [printPanel](int button) {
                if (printPanel)
                    printPanel->button(button);
            };
        });
    };
    page->setHost(std::move(h));
    w.setInitialiser(InitStep::ScaleTypes, [guard] {
        if (guard)
            guard->InitScaleTypes();
    });

    // The toolbox's own help link belongs to the Scale Manager's links: one of them lit at a time.
    auto& links = w.labels("lblScaleOption");
    if (links.size() > 8 && links[8]) {
        ToolLabel* help = links[8];
        help->onClick = [&w] { w.ShowToolHelp(11); };
        help->onMouseMove = [&w, guard] {
            w.lblScaleOption_MouseMove(8);
            if (guard)
                for (int i = 0; i < 8; ++i)
                    guard->lblScaleOption(i)->SetForeColor(0);
        };
        for (int i = 0; i < 8; ++i) {
            ClickLabel* l = page->lblScaleOption(i);
            l->onHover = [prev = l->onHover, help] {
                if (prev)
                    prev();
                help->setForeColor(kBlack);
            };
        }
    }
}

}  // namespace

void install(MainLists lists) {
    chordpage::install(lists.refreshChordTypes);

    frmToolbox::registerToolPage(GuitarLessons, [](frmToolbox& w, ToolPanel& panel) {
        w.installEventFilter(new HoverReset(w));
        auto* page = placePage(w, panel, new lessons::GuitarLessons(&panel));
        page->setHost({[&w](int topic) { w.ShowToolHelp(static_cast<int16_t>(topic)); }});
        QPointer<lessons::GuitarLessons> guard(page);
        w.setInitialiser(InitStep::LessonFolder, [guard] {
            if (guard)
                guard->InitLessonFolder();
        });
    });
    frmToolbox::registerToolPage(BandManager, [](frmToolbox& w, ToolPanel& panel) {
        auto* page = placePage(w, panel, new band::BandManager(&panel));
        page->setHost({[&w](int topic) { w.ShowToolHelp(static_cast<int16_t>(topic)); }});
        QPointer<band::BandManager> guard(page);
        w.setInitialiser(InitStep::GigManager, [guard] {
            if (guard)
                guard->InitGigManager();
        });
        w.setInitialiser(InitStep::FirstMember, [guard] {
            if (guard)
                guard->LoadFirstMember();
        });
    });
    frmToolbox::registerToolPage(SiteManager, [refreshSites = lists.refreshSites](frmToolbox& w, ToolPanel& panel) {
        auto* page = placePage(w, panel, new websites::SiteManager(&panel));
        page->setHost({[&w](int topic) { w.ShowToolHelp(static_cast<int16_t>(topic)); }, refreshSites});
        QPointer<websites::SiteManager> guard(page);
        w.setInitialiser(InitStep::WebsiteFolder, [guard] {
            if (guard)
                guard->InitWebsiteFolder();
        });
    });
    frmToolbox::registerToolPage(ScaleManager, buildScalePage);
}

}  // namespace toolbox::pages
