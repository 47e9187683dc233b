/*
 * Builds the Chords Manager page on a toolbox panel and runs it. Picking a type in the list reads
 * its file into the 22 interval items and puts its name in the name box. The Save link writes the
 * selected intervals as a mask of "0" and "1" under that name, and Delete removes the chosen file;
 * each of help, delete and save then refreshes the main window's list through the stored callback.
 * Code-driven changes to either list are made under signal blockers, so the connected handlers
 * only run for user clicks. m_shownRow remembers the row shown, so a damaged file can be backed
 * out of.
 */
#include "toolbox/chordpage/ChordTypeManager.h"

#include "platform/inputfile/InputFile.h"
#include "platform/controls/ChoiceList.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/savefile/SaveFile.h"
#include "platform/userdata/UserData.h"
#include "platform/vb/Vb.h"
#include "playback/PlayCommands.h"
#include "toolbox/shell/frmToolbox.h"

#include <QDir>
#include <QFile>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalBlocker>

#include <stdexcept>

namespace toolbox::chordpage {

namespace {

// The message for any save failure that is not a WriteError, including a missing folder.
void showSaveFailure(const QString& name) {
    platform::MsgBox("The Chord Type '" + name +
                         "' cannot be saved. Either the name is invalid or some data is corrupt. If the problem "
                         "persists, please contact Tech Support.",
                     platform::vbOKOnly | platform::vbCritical, "Validation Error");
}

// Writes text and CR LF as the file name; throws when the name is unsafe or the write fails.
void writeType(const QString& name, const QString& text) {
    // An empty folder name throws here, so SaveChordType reports it instead of writing.
    const QString folder = chordTypesFolder();
    if (folder.isEmpty())
        throw std::runtime_error("no chord type folder");
    writeChordTypeFile(folder, name, text);
}

// status tells the caller whether the file was damaged; the flags come from whatever field was
// read.
IntervalFlags readTypeFlags(const QString& name, TypeRead* status) {
    return chordTypeFlags(
        readTypeField(platform::userDataFile(QStringLiteral("My Chord Types"), name), isChordTypeMask, status));
}

}  // namespace

// Built once on first call; item order is the list's row order, so row i of the interval list is
// names[i].
const std::array<const char*, kIntervals>& intervalNames() {
    static const std::array<const char*, kIntervals> names{
        "Root",           "Minor 2nd",        "Major 2nd",   "Minor 3rd",     "Major 3rd",
        "Perfect 4th",    "Aug 4th / Dim 5th", "Perfect 5th", "Aug 5th / Minor 6th",
        "Major 6th / Dim 7th", "Minor 7th",   "Major 7th",   "1st",           "Minor 9th",
        "Major 9th",      "Augmented 9th",    "Minor 11th",  "Major 11th",    "Augmented 11th",
        "Perfect 5th",    "Minor 13th",       "Major 13th"};
    return names;
}

// Each time the toolbox builds the ChordsManager page, a new manager is made on that panel; the
// panel is its QObject parent, so the page owns it.
void install(std::function<void()> refreshMainTypes) {
    frmToolbox::registerToolPage(ChordsManager, [refreshMainTypes](frmToolbox& w, ToolPanel& p) {
        new ChordTypeManager(w, p, refreshMainTypes);
    });
}

ChordTypeManager::ChordTypeManager(frmToolbox& window, ToolPanel& panel,
                                   std::function<void()> refreshMainTypes)
    : QObject(&panel), m_window(window), m_refreshMainTypes(std::move(refreshMainTypes)) {
    setObjectName("ChordTypeManager");

    auto* heading = new QLabel("Stored Chord Types:", &panel);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    heading->move(16, 8);
    heading->adjustSize();

    // Kept as ChoiceList locally because the chosen signal below belongs to that type.
    auto* types = new controls::ChoiceList(&panel);
    m_types = types;
    m_types->setObjectName("lstChordTypes");
    m_types->setGeometry(16, 26, 161, 214);
    // Only the user's pick loads a type: a page opened with the list focused loads nothing, so a
    // Save cannot overwrite a type the user never chose.
    connect(types, &controls::ChoiceList::chosen, this,
            [this] { runHandler([this] { lstChordTypes_Click(); }); });

    auto* intervalsHeading = new QLabel("Intervals:", &panel);
    intervalsHeading->setFont(bold);
    intervalsHeading->move(192, 8);
    intervalsHeading->adjustSize();

    m_intervals = new QListWidget(&panel);
    m_intervals->setObjectName("lstChordTypeIntervals");
    // Each click toggles one interval without clearing the others.
    m_intervals->setSelectionMode(QAbstractItemView::MultiSelection);
    m_intervals->setGeometry(192, 26, 232, 240);
    for (const char* name : intervalNames())
        m_intervals->addItem(QString::fromLatin1(name));
    // Changes made by the page's own code block these signals, so this is the user's click.
    connect(m_intervals->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { runHandler([this] { lstChordTypeIntervals_Click(); }); });

    auto* nameCaption = new QLabel("Name:", &panel);
    nameCaption->move(16, 250);
    nameCaption->adjustSize();
    m_name = new QLineEdit("New Chord Type", &panel);
    m_name->setObjectName("txtChordTypeName");
    m_name->setGeometry(56, 248, 121, 19);

    const char* links[] = {"Learn to use the Chord Type Manager...", "Delete the selected Chord Type",
                           "Save the current Chord Type"};
    // The index given to the click handler picks the action: 0 help, 1 delete, 2 save.
    for (int i = 0; i < 3; ++i) {
        ToolLabel* l = window.addLink("lblChordTypeOption", i, links[i], &panel, 16, 276 + 18 * i);
        l->onClick = [this, i] { lblChordTypeOption_Click(i); };
        l->onMouseMove = [this, i] { m_window.lblChordTypeOption_MouseMove(i); };
    }

    // Folder and list are filled when the toolbox runs its ChordTypes init step, not when the page
    // is built.
    window.setInitialiser(toolbox::InitStep::ChordTypes, [this] { InitChordTypes(); });
}

ToolLabel* ChordTypeManager::lblChordTypeOption(int index) const {
    auto& a = m_window.labels("lblChordTypeOption");
    // Out-of-range indexes such as -1 or 3 give nullptr instead of throwing.
    return index >= 0 && index < static_cast<int>(a.size()) ? a[static_cast<size_t>(index)] : nullptr;
}

void ChordTypeManager::InitChordTypes() {
    // Throws when the folder still does not exist after the built-ins are made, so the init step
    // fails.
    toolbox::InitChordTypes();  // what it cannot write goes to the toolbox's loading, with the reason
    const QString folder = chordTypesFolder();
    if (folder.isEmpty() || !QDir(folder).exists())
        throw std::runtime_error("chord type folder missing");
    refreshTypes();
    // Root starts selected without running lstChordTypeIntervals_Click.
    QSignalBlocker block(m_intervals->selectionModel());
    m_intervals->item(0)->setSelected(true);
}

void ChordTypeManager::refreshTypes() {
    // Blocked so clearing and refilling the list do not look like a user's pick.
    const QSignalBlocker block(m_types);
    m_types->clear();
    m_types->addItems(listChordTypes(chordTypesFolder()));
    m_types->setCurrentRow(-1);
    // Rows are renumbered by the reload, so no row counts as shown any more.
    m_shownRow = -1;
}

void ChordTypeManager::refreshMainTypes() {
    if (m_refreshMainTypes)
        m_refreshMainTypes();
}

void ChordTypeManager::SaveChordType(const QString& nTitle, const QString& ntoSave, bool Confirmation) {
    try {
        // A failed write skips the success box and the list refresh; both catch arms end there.
        writeType(nTitle, ntoSave);
        if (Confirmation)
            platform::MsgBox("The Chord Type '" + nTitle + "' has been saved successfully.",
                             platform::vbOKOnly | platform::vbInformation, "Done");
        refreshTypes();
    } catch (const platform::WriteError& e) {
        platform::MsgBox("The Chord Type '" + nTitle + "' could not be saved. " + e.reason(),
                         platform::vbOKOnly | platform::vbCritical, "Error");
    } catch (...) {
        // Guarded so a failing message box cannot throw out of a function that promises not to.
        vb::guarded([&] { showSaveFailure(nTitle); });
    }
}

void ChordTypeManager::SetChordTypeIntervals(const IntervalFlags& flags) {
    {
        // Blocked so setting the items does not run the Root-only handler.
        const QSignalBlocker block(m_intervals->selectionModel());
        for (int i = 0; i < kIntervals; ++i)
            m_intervals->item(i)->setSelected(flags[static_cast<size_t>(i)] != 0);
    }
    // The view repaints on the selection model's signals, which were blocked, so the repaint is
    // asked for here.
    m_intervals->viewport()->update();
}

QString ChordTypeManager::intervalMask() const {
    QString mask;
    // Root, Major 3rd and Perfect 5th selected give "1000100100000000000000": rows 0, 4 and 7 set,
    // 22 characters.
    for (int i = 0; i < kIntervals; ++i)
        mask += m_intervals->item(i)->isSelected() ? QLatin1Char('1') : QLatin1Char('0');
    return mask;
}

void ChordTypeManager::lblChordTypeOption_Click(int Index) {
    switch (Index) {
    case 0:
        m_window.ShowToolHelp(9);
        break;
    case 1:
        // With no chosen type nothing is deleted and the main list is not refreshed.
        if (m_types->currentRow() < 0)
            return;
        deleteSelected();
        break;
    case 2:
        SaveChordType(m_name->text(), intervalMask(), true);
        refreshTypes();
        break;
    default:
        // Unknown indexes also skip the main list refresh.
        return;
    }
    refreshMainTypes();
}

void ChordTypeManager::deleteSelected() {
    QString name;
    // Each step is guarded on its own, so the list is refreshed even if the name or the removal
    // fails.
    vb::guarded([&] { name = m_types->currentItem()->text(); });
    vb::guarded([&] {
        if (platform::MsgBox("Are you sure you want to delete the '" + name +
                                 "' Chord Type? Deleting is not undo-able.",
                             platform::vbYesNo | platform::vbInformation, "Confirmation Required") != platform::vbYes)
            return;
        const QString path = platform::userDataFile(QStringLiteral("My Chord Types"), name);
        // A name that gives no path is not removed; declining the box also leaves the file.
        if (!path.isEmpty())
            platform::removeListedFile(path);
    });
    vb::guarded([&] { refreshTypes(); });
}

void ChordTypeManager::lstChordTypes_Click() {
    if (m_types->count() == 0)
        return;
    // A pick with no current row takes the first one, under a blocker so it does not re-enter.
    if (m_types->currentRow() < 0) {
        const QSignalBlocker block(m_types);
        m_types->setCurrentRow(0);
    }
    const QString name = m_types->currentItem()->text();
    // Flags start zeroed, and status stays Ok if the read throws.
    IntervalFlags flags{};
    TypeRead status = TypeRead::Ok;
    vb::guarded([&] { flags = readTypeFlags(name, &status); });
    // Ends what previews sound, as every preview's end does: a song playing keeps its notes.
    vb::guarded([] { playback::EndPreview(); });
    if (status == TypeRead::Damaged) {
        platform::MsgBox(damagedTypeText("chord type", name), platform::vbCritical, "Error");
        // The page goes back to the type it showed: a Save must not write that type's name
        // with nothing of its own, nor leave the damaged one looking chosen.
        const QSignalBlocker block(m_types);
        // If the page showed row 2 of 5, it goes back to row 2; if it showed none, -1 leaves no
        // row current.
        m_types->setCurrentRow(m_shownRow < m_types->count() ? m_shownRow : -1);
        if (m_types->currentRow() < 0)
            m_types->clearSelection();
        return;
    }
    SetChordTypeIntervals(flags);
    // Clears the current item without touching the selection, so no interval shows the focus
    // marker.
    m_intervals->selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    // The name box takes the file's name, so a later Save writes back to the same type.
    m_name->setText(name);
    // Only a successful load records the row, which the damaged-file path returns to.
    m_shownRow = m_types->currentRow();
}

void ChordTypeManager::lstChordTypeIntervals_Click() {
    // Root cannot be turned off: after any user click it is selected again, under a blocker so
    // this handler does not recurse.
    const QSignalBlocker block(m_intervals->selectionModel());
    m_intervals->item(0)->setSelected(true);
    m_intervals->viewport()->update();
}

}  // namespace toolbox::chordpage
