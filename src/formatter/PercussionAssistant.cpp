#include "formatter/PercussionAssistant.h"

#include "document/FileManipulation.h"
#include "formatter/Codes.h"
#include "mainwindow/MainView.h"
#include "platform/controls/ChoiceList.h"
#include "playback/ChordSounder.h"
#include "playback/PlayCommands.h"

#include <QListWidget>
#include <QTimer>

namespace formatter {

PercussionAssistant::PercussionAssistant(QListWidget* list, mainwindow::MainView& view, QTimer* tmrStopSnd)
    : QObject(list), lstPercussion(list), m_view(view), m_tmrStopSnd(tmrStopSnd) {
    lstPercussion->clear();
    lstPercussion->addItems(percussionEntries());
    QPalette pal = lstPercussion->palette();
    pal.setColor(QPalette::Base, Qt::white);
    lstPercussion->setPalette(pal);

    auto run = [this] {
        try {
            lstPercussion_Click();
        } catch (...) {
        }
    };
    // A click chooses even the entry already highlighted. Each choice writes into the tab, so the
    // keys (arrows, a typed "d4") only move and Return, Enter or Space write; the keyboard's focus
    // alone chooses nothing.
    if (auto* choices = qobject_cast<controls::ChoiceList*>(lstPercussion)) {
        choices->setConfirmByKey(true);
        connect(choices, &controls::ChoiceList::chosen, this, run);
    }
}

void PercussionAssistant::lstPercussion_Click() {
    const int entry = lstPercussion->currentRow();
    if (entry < 0)
        return;
    const mainwindow::ViewState& v = m_view.view();
    Chord& c = FileManipulation::chordAt(v.CurrentTrack, v.CurrentBar, v.CurrentStrum);
    if (v.CurrentString >= 1 && v.CurrentString <= 7)
        c.note(v.CurrentString).Fret = percussionCode(entry);
    m_view.RefreshDrawing();
    PlayStrum(v.CurrentTrack, v.CurrentBar, v.CurrentStrum, -1, 0);
    if (m_tmrStopSnd)
        playback::ArmPreviewStop(*m_tmrStopSnd, playback::PreviewStopInterval(c));
    try {
        m_view.focusDocument();
    } catch (...) {
    }
    m_view.picDocument_KeyDown(84, 0);
}

}  // namespace formatter
