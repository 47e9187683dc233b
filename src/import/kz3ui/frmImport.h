#pragma once
// The kz3 import options dialog: reverb, assumed rests, ghost chords and their volume.

#include "import/kz3ui/Kz3ImportCommand.h"
#include "platform/controls/Form.h"

#include <QDialog>

#include <array>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

class frmImport : public controls::Form<QDialog> {
    Q_OBJECT
public:
    frmImport(const kz3::ImportHost &host, QWidget *owner = nullptr);

    void chkImportKZ3_Click(int Index);
    void Command1_Click();
    void Command2_Click();
    void Form_Unload();

    // The volume code the OK button passes on: the selected item, item 0 when none is.
    int16_t ghostVolume();

    std::array<QCheckBox *, 3> chkImportKZ3{};
    QLabel *Label3 = nullptr;
    QComboBox *lstNoteVolume = nullptr;
    QLabel *Label5 = nullptr;
    QPushButton *Command1 = nullptr;
    QPushButton *Command2 = nullptr;

protected:
    void done(int r) override;

private:
    const kz3::ImportHost &m_host;
    bool m_unloaded = false;
};
