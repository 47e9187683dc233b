/*
 * Registers builders for the four toolbox pages with frmToolbox and installs the chord-type page
 * with the main window's refresh callback. Each builder creates its page in the given panel, links
 * its labels into the window's label arrays, gives it a host of window callbacks and sets
 * initialisers for the window's InitSteps. Callbacks that outlive the build hold the page through
 * a QPointer and do nothing once it is gone; they capture the window by reference.
 */
#include "toolbox/pages/ToolboxPages.h"

#include "mainwindow/frmMisc.h"
#include "scaleprint/ScalePrinter.h"
#include "toolbox/band/BandManager.h"
#include "toolbox/chordpage/ChordTypeManager.h"
#include "toolbox/lessons/GuitarLessons.h"
#include "toolbox/scales/ScaleManager.h"
#include "toolbox/shell/frmToolbox.h"
#include "toolbox/websites/SiteManager.h"

#include <QLineEdit>
#include <QPointer>

namespace toolbox::pages {

namespace {

// The page's links join the window's array of that name, so the window's hover reset and hover
// rule cover them as they cover its own. The Site Manager's links are left out: they stay lit.
template <class Link> void shareLinks(frmToolbox& w, const QString& name, int count, Link link) {
    // The array only grows. Entries beyond count, such as the window's own help link, stay in
    // place.
    frmToolbox::Labels& a = w.labels(name);
    if (static_cast<int>(a.size()) < count)
        a.resize(static_cast<size_t>(count), nullptr);
    for (int i = 0; i < count; ++i)
        a[static_cast<size_t>(i)] = link(i);
}

// The page fills its panel; the panel keeps the window's hover reset.
template <class Page> Page* placePage(ToolPanel& panel, Page* page) {
    // Sized to the panel once; the page is not resized if the panel later is.
    page->setGeometry(0, 0, panel.width(), panel.height());
    page->setMouseTracking(true);
    page->show();
    return page;
}

// Copies only the overlap of the two label grids, so a smaller source leaves the remaining labels
// at their defaults.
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

// frmMisc is one shared instance. Handlers set in prepare are installed after ShowMisc and before
// the modal run, so they are ready when the user acts.
void showMiscPanel(frmToolbox& w, int index, const std::function<void(frmMisc&)>& prepare = {}) {
    frmMisc& misc = frmMisc::instance(&w);
    misc.ShowMisc(index);
    if (prepare)
        prepare(misc);
    toolbox::showModal(misc);
}

void buildScalePage(frmToolbox& w, ToolPanel& panel) {
    auto* page = placePage(panel, new scales::ScaleManager(&panel));
    // Used by every callback instead of page, so that a callback run after the page is destroyed
    // does nothing.
    QPointer<scales::ScaleManager> guard(page);
    scales::ScaleManagerHost h;
    h.restartSoundOff = [&w] { w.restartSoundOff(); };
    h.showHelp = [&w](int topic) { w.ShowToolHelp(static_cast<int16_t>(topic)); };
    h.clearHoverHighlights = [&w] { w.ClearHoverHighlights(); };
    h.showSavePrompt = [&w, guard] {
        showMiscPanel(w, 4, [guard](frmMisc& misc) {
            misc.handlers().saveScale = [guard] {
                const QString name =
                    frmMisc::isLoaded() ? frmMisc::instance().txtScaleName()->text() : QString();
                // A failed save is swallowed, and the prompt still closes.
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
            // Parented to misc; the QPointer lets the button handler ignore clicks once the panel
            // is gone.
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

    // The toolbox's own help link is item 8 of the Scale Manager's links: one of the nine lit at a time.
    shareLinks(w, "lblScaleOption", 8, [page](int i) { return page->lblScaleOption(i); });
    for (int i = 0; i < 8; ++i)
        page->lblScaleOption(i)->onMouseMove = [&w, i] { w.lblScaleOption_MouseMove(i); };
    // Present only when the window's array already holds a ninth entry.
    if (ToolLabel* help = w.labels("lblScaleOption").size() > 8 ? w.labels("lblScaleOption")[8] : nullptr)
        help->onClick = [&w] { w.ShowToolHelp(11); };
    static const char* const noteArrays[scales::kStrings] = {"nt_L", "nt_A", "nt_D", "nt_G", "nt_B", "nt_E"};
    // One shared array per string, each kSlots wide, holding that string's note labels.
    for (int s = 0; s < scales::kStrings; ++s)
        shareLinks(w, noteArrays[s], scales::kSlots, [page, s](int k) { return page->noteLabel(s, k); });
}

}  // namespace

// The Site Manager's host gets the main window's site refresh, so edits can update the main list.
void install(MainLists lists) {
    chordpage::install(lists.refreshChordTypes);

    frmToolbox::registerToolPage(GuitarLessons, [](frmToolbox& w, ToolPanel& panel) {
        auto* page = placePage(panel, new lessons::GuitarLessons(&panel));
        shareLinks(w, "lblLessonOption", 5, [page](int i) { return page->lblLessonOption(i); });
        page->setHost({[&w](int topic) { w.ShowToolHelp(static_cast<int16_t>(topic)); }});
        QPointer<lessons::GuitarLessons> guard(page);
        w.setInitialiser(InitStep::LessonFolder, [guard] {
            if (guard)
                guard->InitLessonFolder();
        });
    });
    frmToolbox::registerToolPage(BandManager, [](frmToolbox& w, ToolPanel& panel) {
        auto* page = placePage(panel, new band::BandManager(&panel));
        shareLinks(w, "lblBandOption", 6, [page](int i) { return page->lblBandOption(i); });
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
    frmToolbox::registerToolPage(SiteManager, [refreshSites = lists.refreshSites](frmToolbox& w,
                                                                                  ToolPanel& panel) {
        auto* page = placePage(panel, new websites::SiteManager(&panel));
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
