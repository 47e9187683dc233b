/*
 * Builds and runs the Guitar Tuner page. Seven string labels show one note each, and a hidden pick
 * list under each holds note texts starting an octave below the string's standard pitch, with row
 * 12 the standard note. Labels hold the shown state; before reading rows for saving, playing,
 * looping or applying to the track, the code brings each list in line with its label's text. Saved
 * tunings are files of seven letters in the user-data folder, presets give list rows directly, and
 * a timer thread loops the strings from pitches taken at loop start.
 */
#include "toolbox/tuner/TunerPage.h"

#include "document/FileManipulation.h"
#include "mainwindow/MainView.h"
#include "mainwindow/frmMisc.h"
#include "mainwindow/options/Options.h"
#include "platform/inputfile/InputFile.h"
#include "platform/controls/ChoiceList.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/savefile/SaveFile.h"
#include "platform/userdata/UserData.h"
#include "platform/vb/Vb.h"
#include "playback/MIDI_CMD.h"
#include "playback/MIDI_OUT.h"
#include "playback/ctlHiPreTimer.h"
#include "toolbox/shell/frmToolbox.h"
#include "toolbox/tuner/TuningFile.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPointer>
#include <QTimer>

namespace toolbox::tuner {

namespace {

const char* const kFolder = "My Tunings";

QString pitchClass(int pitch) {
    static const char* const names[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    // The double modulo keeps negative pitches in range: pitch -1 gives ((-1 % 12) + 12) % 12 =
    // 11, "B".
    return names[((pitch % 12) + 12) % 12];
}

// Draws a 16-pixel play triangle without smoothing on a transparent ground.
QPixmap playPicture() {
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setBrush(QColor(5, 132, 235));
    p.setPen(Qt::NoPen);
    const QPoint tri[3] = {{4, 2}, {13, 8}, {4, 14}};
    p.drawPolygon(tri, 3);
    return pm;
}

}  // namespace

// Each entry is the list's object name, its index in the lblTuner array and the standard note
// number (64 gives "E" through pitchClass); labels 3..9 run from high E at the top to low B.
const std::array<StringInfo, kStrings>& strings() {
    static const std::array<StringInfo, kStrings> s = {{{"lstLowB", 9, 35},
                                                        {"lstLowE", 8, 40},
                                                        {"lstA", 7, 45},
                                                        {"lstD", 6, 50},
                                                        {"lstG", 5, 55},
                                                        {"lstHiB", 4, 59},
                                                        {"lstHiE", 3, 64}}};
    return s;
}

// Item i names standardPitch - 12 + i, with "-" for the octave below, no sign at 12 and "+" above;
// for high E (64), item 0 is "-E", item 12 "E" and item 13 "+F".
QStringList noteItems(int standardPitch) {
    QStringList items;
    for (int i = 0; i < kNotes; ++i)
        items << QString(i < 12 ? "-" : i == 12 ? "" : "+") + pitchClass(standardPitch - 12 + i);
    return items;
}

// One row per string in strings() order, low B first; 12 keeps the standard note, so Dropped D's
// 10 on low E gives 40 - 12 + 10 = 38, which pitchClass names D.
const std::array<Preset, kPresetCount>& presets() {
    static const std::array<Preset, kPresetCount> p = {{
        {"Standard Tuning (Concert)", {12, 12, 12, 12, 12, 12, 12}},
        {"Dropped D (DADGBE)", {12, 10, 12, 12, 12, 12, 12}},
        {"Open A (EAEAC#E)", {12, 12, 12, 14, 14, 14, 12}},
        {"Open C (CGCGCE)", {12, 8, 10, 10, 12, 13, 12}},
        {"Open C Minor (CGCGCEb)", {12, 8, 10, 10, 12, 13, 11}},
        {"Open D (DADF#AD)", {12, 10, 12, 12, 11, 10, 10}},
        {"Open D Minor (DADFAD)", {12, 10, 12, 12, 10, 10, 10}},
        {"Open Dsus4 (DADGAD)", {12, 10, 12, 12, 12, 10, 10}},
        {"Open E (EBEG#BE)", {12, 12, 14, 14, 13, 12, 12}},
        {"Open E Minor (EBEGBE)", {12, 12, 14, 14, 12, 12, 12}},
        {"Open Esus11 (EAEGBE)", {12, 12, 12, 14, 12, 12, 12}},
        {"Open F (CFCFAC)", {12, 8, 8, 10, 10, 10, 8}},
        {"Open F (FACFCF)", {12, 13, 12, 10, 10, 13, 13}},
        {"Open G (DGDGBD)", {12, 10, 10, 12, 12, 12, 10}},
        {"Open G (GBDGBD)", {12, 15, 14, 12, 12, 12, 10}},
        {"Alternate I (EGDEAE)", {12, 12, 10, 12, 9, 10, 12}},
        {"Alternate II (CGDAEG)", {12, 8, 10, 12, 14, 5, 15}},
        {"Alternate III (CGDGBE)", {12, 8, 10, 12, 12, 12, 12}},
        {"Nashville (EADGBE)", {12, 24, 24, 24, 24, 12, 12}},
        {"Down a step (EbAbDbGbBbEb)", {11, 11, 11, 11, 11, 11, 11}},
        {"6 String Bass (BEADGC)", {12, 7, 7, 7, 7, 8, 8}},
    }};
    return p;
}

void install() {
    // Each window load makes a new page object parented to its panel, so the page is deleted with
    // the window.
    frmToolbox::registerToolPage(GuitarTuner, [](frmToolbox& w, ToolPanel& p) { new TunerPage(w, p); });
}

TunerPage::TunerPage(frmToolbox& window, ToolPanel& panel) : QObject(&panel), m_window(window) {
    setObjectName("TunerPage");
    const char* headings[] = {"Currently Stored Tunings:", "Saved Tunings:", "Preset Tunings:"};
    const QPoint headingAt[] = {{16, 8}, {16, 40}, {160, 40}};
    for (int i = 0; i < 3; ++i) {
        ToolLabel* h =
            window.addLink("lblTuner", i, headings[i], &panel, headingAt[i].x(), headingAt[i].y(), false);
        h->setCursor(Qt::ArrowCursor);
        QFont f = h->font();
        f.setBold(i == 0);
        h->setFont(f);
        h->adjustSize();
        h->onClick = [this, i] { lblTuner_Click(i); };
        // A heading's click only closes an open list: the keyboard passes it by.
        h->setLink(false);
    }
    // Index 10 sits beyond the string labels, so the lblTuner array holds headings 0..2, strings
    // 3..9, a gap, then this label.
    ToolLabel* nameHeading = window.addLink("lblTuner", 10, "Name:", &panel, 16, 250, false);
    nameHeading->setCursor(Qt::ArrowCursor);
    nameHeading->onClick = [this] { lblTuner_Click(10); };
    nameHeading->setLink(false);

    m_tunings = new controls::ChoiceList(&panel);
    m_tunings->setObjectName("lstTunings");
    m_tunings->setGeometry(16, 56, 137, 188);
    // The cast reaches ChoiceList's chosen signal; the handler runs through runHandler so no
    // exception leaves the slot.
    connect(static_cast<controls::ChoiceList*>(m_tunings), &controls::ChoiceList::chosen, this,
            [this] { runHandler([this] { lstTunings_Click(); }); });

    m_presets = new controls::ChoiceList(&panel);
    m_presets->setObjectName("List1");
    // Wide enough for the longest preset name beside the scroll bar.
    m_presets->setGeometry(160, 56, 177, 212);
    // The list order is presets() order, so row 0 is standard tuning, which the corrupt-file
    // fallback relies on.
    for (const Preset& pr : presets())
        m_presets->addItem(pr.name);
    connect(static_cast<controls::ChoiceList*>(m_presets), &controls::ChoiceList::chosen, this,
            [this] { runHandler([this] { List1_Click(); }); });

    m_name = new QLineEdit("New Tuning", &panel);
    m_name->setObjectName("txtTuningName");
    // The same text becomes the file name on save.
    m_name->setMaxLength(50);
    m_name->setGeometry(56, 248, 97, 19);

    const QPixmap play = playPicture();
    for (int s = 0; s < kStrings; ++s) {
        const StringInfo& info = strings()[static_cast<size_t>(s)];
        // Rows are 24 pixels apart from y 56: high E (label 3) at 56, low B (label 9) at 56 + 24 ×
        // 6 = 200.
        const int top = 56 + 24 * (info.label - 3);
        const QStringList items = noteItems(info.standard);
        // The label starts on item 12, the standard note's plain name.
        ToolLabel* l = window.addLink("lblTuner", info.label, items[12], &panel, 368, top, false);
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
        l->setMinimumWidth(32);
        l->adjustSize();
        const int index = info.label;
        l->onClick = [this, index] { lblTuner_Click(index); };
        l->onMouseMove = [this, index] { lblTuner_MouseMove(index); };

        // The play picture's index is label - 3, the row from the top, which its click passes to
        // imgTuner_Click.
        auto* img = new ToolLabel(QString(), &panel, info.label - 3);
        img->setObjectName(QString("imgTuner(%1)").arg(info.label - 3));
        img->setPixmap(play);
        img->setCursor(Qt::PointingHandCursor);
        img->setGeometry(344, top, 16, 16);
        img->onClick = [this, index] { imgTuner_Click(index - 3); };
    }
    // The lists pop up over the labels below them, so they are made last.
    for (int s = 0; s < kStrings; ++s) {
        const StringInfo& info = strings()[static_cast<size_t>(s)];
        auto* list = new controls::ChoiceList(&panel);
        list->setObjectName(info.list);
        list->addItems(noteItems(info.standard));
        // Each list opens 16 pixels below its label's top.
        list->setGeometry(360, 56 + 24 * (info.label - 3) + 16, 49, 106);
        list->hide();
        connect(static_cast<controls::ChoiceList*>(list), &controls::ChoiceList::chosen, this,
                [this, s] { runHandler([this, s] { lstString_Click(s); }); });
        m_lists[static_cast<size_t>(s)] = list;
        const int label = info.label;
        popUpKeys(list, [this, label] { return lblTuner(label); });
    }

    const char* links[] = {"Save the current Tuning", "Delete the selected Tuning",
                           "Learn to use the Guitar Tuner...", "Hear the current Tuning looped",
                           "Apply this tuning to the Active Track on my Tablature Document"};
    const QPoint linkAt[] = {{16, 276}, {16, 294}, {230, 276}, {230, 294}, {16, 312}};
    for (int i = 0; i < 5; ++i) {
        ToolLabel* l = window.addLink("lblTunerOption", i, links[i], &panel, linkAt[i].x(), linkAt[i].y());
        l->onClick = [this, i] { lblTunerOption_Click(i); };
    }

    // The lists, the strings from the top (each with the list it opens), the name, the links.
    std::vector<QWidget*> order{m_tunings, m_presets};
    // Tab order follows the rows from the top, whatever the strings() order: each row's play
    // picture, note label and list together.
    for (int label = 3; label <= 9; ++label)
        for (int s = 0; s < kStrings; ++s)
            if (strings()[static_cast<size_t>(s)].label == label) {
                order.push_back(panel.findChild<QWidget*>(QString("imgTuner(%1)").arg(label - 3)));
                order.push_back(lblTuner(label));
                order.push_back(m_lists[static_cast<size_t>(s)]);
            }
    order.push_back(m_name);
    for (ToolLabel* l : window.labels("lblTunerOption"))
        order.push_back(l);
    tabChain(order);

    // The looped strings keep time on the timer's thread; the lists follow on this one.
    m_looper = ctlHiPreTimer::create(this, 400, true, 0);
    m_looper->setObjectName("tmrTuningLooper");
    // The tick runs on the timer's thread, so it reads only m_loopPitches, m_loopInstrument and
    // TuningLoopStep, not the lists.
    m_looper->setThreadHandler([this] { tmrTuningLooper_Timer(); });

    // The folder is made and the list filled only when the window loads, at the TuningFolder step.
    window.setInitialiser(toolbox::InitStep::TuningFolder, [this] { this->InitTuningFolder(); });
}

ToolLabel* TunerPage::lblTuner(int index) const {
    auto& a = m_window.labels("lblTuner");
    // Null for an index outside the array.
    return index >= 0 && index < static_cast<int>(a.size()) ? a[static_cast<size_t>(index)] : nullptr;
}

QString TunerPage::tuningsFolder() const { return platform::userDataFolder(kFolder); }

// Track 0 when no main view is wired.
int TunerPage::currentTrack() { return host().mainView ? host().mainView->view().CurrentTrack : 0; }

void TunerPage::InitTuningFolder() {
    vb::guarded([] { platform::ensureUserDataFolder(kFolder); });
    vb::guarded([this] { refreshTunings(); });
}

void TunerPage::refreshTunings() {
    // The selection is carried over by name, so it survives the reload when that file still
    // exists; with no folder the list stays empty.
    const QString current = m_tunings->currentItem() ? m_tunings->currentItem()->text() : QString();
    m_tunings->clear();
    const QString folder = tuningsFolder();
    if (folder.isEmpty())
        return;
    m_tunings->addItems(platform::listUserDataFiles(folder));
    const auto found = m_tunings->findItems(current, Qt::MatchExactly);
    if (!current.isEmpty() && !found.isEmpty())
        m_tunings->setCurrentItem(found.first());
}

void TunerPage::hideLists() {
    for (QListWidget* l : m_lists)
        l->hide();
}

void TunerPage::lblTuner_Click(int Index) {
    // Every list closes first, so a heading or the Name label, which no string uses, only closes
    // an open list.
    hideLists();
    for (int s = 0; s < kStrings; ++s)
        if (strings()[static_cast<size_t>(s)].label == Index) {
            QListWidget* l = m_lists[static_cast<size_t>(s)];
            // The list opens on the note the label shows, so the arrow keys step on from it.
            const auto shown = l->findItems(lblTuner(Index)->text(), Qt::MatchExactly | Qt::MatchCaseSensitive);
            if (!shown.isEmpty())
                l->setCurrentItem(shown.first());
            l->show();
            l->raise();
            // The keys choose from the list just opened.
            l->setFocus();
        }
}

void TunerPage::lblTuner_MouseMove(int Index) {
    if (Index >= 3 && Index <= 9)
        frmToolbox::HoverHighlight(m_window.labels("lblTuner"), Index);
}

void TunerPage::lstString_Click(int s) {
    QListWidget* l = m_lists.at(static_cast<size_t>(s));
    lblTuner(strings()[static_cast<size_t>(s)].label)
        ->setText(l->currentRow() >= 0 ? l->currentItem()->text() : "");
    lblTuner(strings()[static_cast<size_t>(s)].label)->adjustSize();
    l->hide();
}

void TunerPage::selectIndex(int s, int index) {
    QListWidget* l = m_lists.at(static_cast<size_t>(s));
    // Index -1 clears both the choice and the label; anything outside -1..count-1 throws
    // vb::RangeError before any change.
    if (index < -1 || index >= l->count())
        throw vb::RangeError();
    l->setCurrentRow(index);
    lstString_Click(s);
}

void TunerPage::selectText(int s, const QString& text) {
    const auto found =
        m_lists.at(static_cast<size_t>(s))->findItems(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    // A text not among the items changes nothing, so an empty label leaves its list on the row it
    // had.
    if (!found.isEmpty())
        selectIndex(s, m_lists.at(static_cast<size_t>(s))->row(found.first()));
}

void TunerPage::bringListsInLine(bool highestFirst) {
    for (int k = 0; k < kStrings; ++k) {
        // With highestFirst the pass runs from high E, last in strings(), down to low B.
        const int s = highestFirst ? kStrings - 1 - k : k;
        selectText(s, lblTuner(strings()[static_cast<size_t>(s)].label)->text());
    }
}

void TunerPage::SetTunerLabels(int lowB, int lowE, int a, int d, int g, int hiB, int hiE) {
    const int idx[kStrings] = {lowB, lowE, a, d, g, hiB, hiE};
    for (int s = 0; s < kStrings; ++s) {
        QListWidget* l = m_lists[static_cast<size_t>(s)];
        ToolLabel* label = lblTuner(strings()[static_cast<size_t>(s)].label);
        // Only the labels change; the lists follow at the next selectText or bringListsInLine.
        label->setText(l->item(idx[s])->text());
        label->adjustSize();
    }
}

void TunerPage::List1_Click() {
    if (!m_presets->currentItem())
        return;
    const QString text = m_presets->currentItem()->text();
    m_name->setText(text);
    // A long name shows its start, not its tail.
    m_name->setCursorPosition(0);
    // Names are matched by text; every preset name is distinct, so one preset applies.
    for (const Preset& p : presets())
        if (text == p.name) {
            const auto& i = p.indices;
            SetTunerLabels(i[0], i[1], i[2], i[3], i[4], i[5], i[6]);
        }
}

void TunerPage::lblTunerOption_Click(int Index) {
    // Indices follow the lblTunerOption links: save, delete, help, loop, apply.
    switch (Index) {
    case 0:
        SaveTuning();
        break;
    case 1:
        DeleteTuning();
        break;
    case 2:
        m_window.ShowToolHelp(17);
        break;
    case 3:
        startLoop();
        break;
    case 4:
        applyToTrack();
        break;
    default:
        break;
    }
}

void TunerPage::applyToTrack() {
    // The lists are aligned from high E down, then each row gives a pitch of standard - 12 + row;
    // low E on row 10 gives 38.
    bringListsInLine(true);
    int pitch[kStrings];
    for (int s = 0; s < kStrings; ++s) {
        // A string left without a note (a damaged file) takes its standard note, as a save does.
        const int row = m_lists[static_cast<size_t>(s)]->currentRow();
        pitch[s] = strings()[static_cast<size_t>(s)].standard - 12 + (row < 0 ? 12 : row);
    }
    FileManipulation::SetTrackTuning(currentTrack(), pitch[0], pitch[1], pitch[2], pitch[3], pitch[4],
                                     pitch[5], pitch[6]);
    if (auto* v = host().mainView)
        v->RefreshDrawing();
    if (host().setTuningLabel)
        host().setTuningLabel();
    if (auto* v = host().mainView)
        v->picDocument_KeyDown(84, 0);
}

void TunerPage::SaveTuning() {
    // Lists are first brought in line with the labels, and any still unchosen takes its standard
    // row 12, so every string has a letter.
    for (int s = 0; s < kStrings; ++s)
        vb::guarded([&] { selectText(s, lblTuner(strings()[static_cast<size_t>(s)].label)->text()); });
    for (int s = 0; s < kStrings; ++s)
        if (m_lists[static_cast<size_t>(s)]->currentRow() < 0)
            selectIndex(s, 12);
    QString letters;
    for (QListWidget* l : m_lists)
        letters += QChar('A' + l->currentRow());
    const QString name = m_name->text();
    // A refused name or any other failure shows the short message, a write error adds its reason,
    // and the success message shows only after the save and refresh completed.
    try {
        // A typed name never leaves the tunings folder.
        const QString path =
            platform::isSafeFileName(name) ? platform::userDataFile(kFolder, name) : QString();
        if (path.isEmpty())
            throw std::runtime_error("unusable name");
        vb::LineWriter out;
        out.line(letters);
        // Like every user-data file: the old tuning of that name stays until the new one is whole.
        platform::saveUserDataFileOrThrow(path, out.bytes());
        refreshTunings();
    } catch (const platform::WriteError& e) {
        platform::MsgBox(
            "The tuning could not be saved. If the problem persists, please contact Tech Support.\n\n" +
                e.reason(),
            platform::vbCritical, "Error");
        return;
    } catch (...) {
        platform::MsgBox(
            "The tuning could not be saved. If the problem persists, please contact Tech Support.",
            platform::vbCritical, "Error");
        return;
    }
    platform::MsgBox("The tuning '" + name + "' has been saved successfully!", platform::vbInformation,
                     "Tuning Saved");
}

void TunerPage::DeleteTuning() {
    const QString name = m_tunings->currentItem() ? m_tunings->currentItem()->text() : QString();
    // Nothing happens without a selected tuning or a Yes answer.
    if (name.isEmpty())
        return;
    if (platform::MsgBox("Are you sure you want to delete the tuning '" + name + "' ?",
                         platform::vbYesNo | platform::vbExclamation, "Delete Tuning") != platform::vbYes)
        return;
    vb::guarded([&] {
        const QString path = platform::userDataFile(kFolder, name);
        if (!path.isEmpty())
            platform::removeListedFile(path);
    });
    vb::guarded([this] { refreshTunings(); });
}

void TunerPage::imgTuner_Click(int Index) {
    // The current track's instrument is selected and the sound-off count halted before playing,
    // then restarted so tmrSoundOff_Timer silences the note a second later. Index is the row from
    // the top, label Index + 3.
    ProgramChange(0, BankSelectValue, Document.Tracks.at(static_cast<size_t>(currentTrack())).Instrument);
    m_window.tmrSoundOff()->stop();
    SilenceAllChannels();
    if (Index >= 0 && Index <= 6)
        PlayTunerString(lblTuner(Index + 3)->text(), Index + 3);
    m_window.tmrSoundOff()->start();
}

// The string's list is brought in line with noteName first. It sounds standard + row - 12 at
// velocity 127 on channel 0, so "-E" on high E is row 0, 64 - 12 = 52.
void TunerPage::PlayTunerString(const QString& noteName, int labelIndex) {
    for (int s = 0; s < kStrings; ++s) {
        const StringInfo& info = strings()[static_cast<size_t>(s)];
        if (info.label != labelIndex)
            continue;
        selectText(s, noteName);
        const int i = m_lists[static_cast<size_t>(s)]->currentRow();
        if (i >= 0)  // a list without a note has no pitch to sound
            NoteOn(0, static_cast<int16_t>(info.standard + i - 12), 127);
    }
}

void TunerPage::SetTuningListFromLetter(int s, int item) {
    // Only the row is set; lstTunings_Click then carries it onto each label through
    // lstString_Click.
    m_lists[static_cast<size_t>(s)]->setCurrentRow(item);
    m_lists[static_cast<size_t>(s)]->update();
}

void TunerPage::lstTunings_Click() {
    const QString name = m_tunings->currentItem() ? m_tunings->currentItem()->text() : QString();
    try {
        // A file larger than any tuning is not one: refused, not read in part.
        const platform::UserDataBytes file =
            platform::readUserDataFile(platform::userDataFile(kFolder, name), kMaxTuningBytes);
        // An unreadable, oversized or damaged file, or any failure while applying its letters,
        // ends in the corrupt message below.
        if (!file.ok())
            throw std::runtime_error("open");
        const auto items = readTuning(file.bytes);
        // A file without seven letters would leave strings without a note to sound.
        if (!items)
            throw std::runtime_error("damaged");
        for (int s = 0; s < kStrings; ++s)
            SetTuningListFromLetter(s, (*items)[static_cast<size_t>(s)]);
        for (int s = 0; s < kStrings; ++s)
            lstString_Click(s);
        // The strings now show the saved tuning, not the preset chosen before it.
        m_presets->clearSelection();
        m_presets->setCurrentRow(-1);
    } catch (...) {
        platform::MsgBox("The tuning '" + name + "' is corrupt and cannot be opened.", platform::vbCritical,
                         "Error");
        // Row 0 is "Standard Tuning (Concert)", so the fallback shows and selects standard tuning.
        m_presets->setCurrentRow(0);
        List1_Click();
        // Standard tuning selects item 12 in every list, as its preset says.
        for (int s = 0; s < kStrings; ++s)
            selectIndex(s, presets()[0].indices[static_cast<size_t>(s)]);
    }
}

void TunerPage::startLoop() {
    // Starting at 0 makes each loop open with a silent tick before string 1, low B.
    TuningLoopStep = 0;
    // Taken now, with the lists brought in line as each tick does: the ticks run away from the
    // widgets, which the modal stop panel keeps unchanged.
    alignListsToLabels();
    for (int s = 0; s < kStrings; ++s) {
        const int row = m_lists[size_t(s)]->currentRow();
        // Reset first, so a list without a choice leaves that string silent in the loop.
        m_loopPitches[size_t(s)].reset();
        if (row >= 0)
            m_loopPitches[size_t(s)] = static_cast<int16_t>(strings()[size_t(s)].standard + row - 12);
    }
    m_loopInstrument.reset();
    // When the track cannot be read the instrument stays empty, and neither this nor the ticks
    // change the program.
    vb::guarded(
        [this] { m_loopInstrument = Document.Tracks.at(static_cast<size_t>(currentTrack())).Instrument; });
    // Read now: the ticks only select it.
    if (m_loopInstrument)
        UseMIDIPrograms("tuner", {{0, BankSelectValue, *m_loopInstrument}});
    m_looper->setInterval(400);
    m_looper->setEnabled(true);
    frmMisc& misc = frmMisc::instance(&m_window);
    frmMisc::Handlers& h = misc.handlers();
    QPointer<ctlHiPreTimer> looper(m_looper);
    // The handler holds a QPointer, so once the page and its timer are gone it does nothing.
    h.stopTuningLoop = [looper] {
        if (looper)
            looper->setEnabled(false);
    };
    h.programChangeForTrack = [] {
        ProgramChange(0, BankSelectValue, Document.Tracks.at(static_cast<size_t>(currentTrack())).Instrument);
    };
    misc.ShowMisc(6);
    showModal(misc);
}

void TunerPage::alignListsToLabels() {
    // Runs from high E, the last index, down to low B, the same order as bringListsInLine(true).
    for (int k = kStrings - 1; k >= 0; --k)
        vb::guarded([&] { selectText(k, lblTuner(strings()[static_cast<size_t>(k)].label)->text()); });
}

void TunerPage::tmrTuningLooper_Timer() {
    // A cycle of 10 ticks of 400 ms: step 0 is silent, steps 1..7 play low B to high E, steps 8
    // and 9 are silent, then step 10 wraps to 0.
    if (TuningLoopStep == 10)
        TuningLoopStep = 0;
    // Each tick first silences the previous string, so only one note rings at a time.
    vb::guarded([] { SilenceAllChannels(); });
    vb::guarded([this] {
        if (m_loopInstrument)
            ProgramChange(0, BankSelectValue, *m_loopInstrument);
    });
    vb::guarded([this] {
        // A list with nothing chosen sounds nothing.
        if (TuningLoopStep >= 1 && TuningLoopStep <= 7)
            if (const auto pitch = m_loopPitches[static_cast<size_t>(TuningLoopStep - 1)])
                NoteOn(0, *pitch, 127);
    });
    // Handed to post rather than run here, because this tick is on the timer's thread.
    m_looper->post([this] { alignListsToLabels(); });
    ++TuningLoopStep;
}

TunerPage::~TunerPage() {
    // Stops the timer when the page goes with its panel, so no tick runs against a destroyed page.
    if (m_looper)
        m_looper->setEnabled(false);
}

}  // namespace toolbox::tuner
