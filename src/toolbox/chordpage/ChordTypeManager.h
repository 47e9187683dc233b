#pragma once
// The Chords Manager page of the toolbox: lists the chord-type files, shows the 22 intervals of the
// chosen one, and saves and deletes types. The main window's chord-type list reads the same folder,
// so the page refreshes it after every save and delete through the function it was given.

#include "toolbox/ChordTypes/ChordTypes.h"

#include <QObject>
#include <QString>

#include <array>
#include <functional>

class QLineEdit;
class QListWidget;
class frmToolbox;

namespace toolbox {

class ToolLabel;
class ToolPanel;

namespace chordpage {

constexpr int kIntervals = kChordTypeIntervals;
using IntervalFlags = ChordTypeFlags;

// Captions of the interval list, item i = i semitones above the root.
const std::array<const char*, kIntervals>& intervalNames();

// Registers the page with the toolbox window; refreshMainTypes is frmMain.lstType.Refresh.
void install(std::function<void()> refreshMainTypes = {});

class ChordTypeManager : public QObject {
    Q_OBJECT
public:
    ChordTypeManager(frmToolbox& window, ToolPanel& panel, std::function<void()> refreshMainTypes = {});

    QListWidget* lstChordTypes() const { return m_types; }
    QListWidget* lstChordTypeIntervals() const { return m_intervals; }
    QLineEdit* txtChordTypeName() const { return m_name; }
    ToolLabel* lblChordTypeOption(int index) const;

    void InitChordTypes();
    // Writes ntoSave and CR LF as the file nTitle; reports its own failure and never throws.
    void SaveChordType(const QString& nTitle, const QString& ntoSave, bool Confirmation);
    void SetChordTypeIntervals(const IntervalFlags& flags);
    void lblChordTypeOption_Click(int Index);
    void lstChordTypes_Click();
    void lstChordTypeIntervals_Click();

    // The 22 on/off states as a mask of "0" and "1".
    QString intervalMask() const;
    // Reads the folder again; no entry stays selected.
    void refreshTypes();

private:
    void refreshMainTypes();
    void deleteSelected();

    frmToolbox& m_window;
    std::function<void()> m_refreshMainTypes;
    QListWidget* m_types = nullptr;
    int m_shownRow = -1;  // the row of the type the page shows; -1 when it shows none from the list
    QListWidget* m_intervals = nullptr;
    QLineEdit* m_name = nullptr;
};

}  // namespace chordpage
}  // namespace toolbox
