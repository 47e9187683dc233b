#pragma once
// The song header dialog. Every box writes its document field the moment it changes; there is
// no Cancel. Closing it redraws the document view.

#include "platform/controls/Form.h"
#include "platform/controls/TextBox.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;

class frmFileProperties : public controls::Form<QDialog> {
    Q_OBJECT
public:
    explicit frmFileProperties(QWidget* owner = nullptr);

    // Loading: the boxes take the document's header (each write runs the box's own rule).
    void Form_Load();

    void txtSpeed_Change();
    void Label9_Click();
    void Command2_Click();
    void Command1_Click();

    controls::TextBox* txtTitle = nullptr;
    controls::TextBox* txtArtist = nullptr;
    controls::TextBox* txtAlbum = nullptr;
    controls::TextBox* txtAuthor = nullptr;
    controls::TextBox* Text2 = nullptr;  // copyright
    controls::TextBox* txtLyrics = nullptr;
    QCheckBox* chkReverb = nullptr;
    QCheckBox* Check1 = nullptr;  // shuffle, never visible
    controls::TextBox* txtSpeed = nullptr;
    QLabel* Label9 = nullptr;
    QPushButton* Command2 = nullptr;
    QPushButton* Command1 = nullptr;

    // Sets a check box from a stored number as the toolkit does: 0, 1 or 2 (greyed).
    static bool setCheckValue(QCheckBox* box, int value);
    static int checkValue(const QCheckBox* box);

signals:
    // The dialog has closed (only OK closes it); the main window redraws.
    void unloaded();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void done(int r) override;
};
