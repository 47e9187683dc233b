#pragma once
// The about box: title, version, production team, terms of use, and the System Info button.

#include "mainwindow/dialogs/DialogHost.h"
#include "platform/controls/Form.h"

#include <QDialog>

class QFrame;
class QLabel;
class QPlainTextEdit;
class QPushButton;

class frmAbout : public controls::Form<QDialog> {
    Q_OBJECT
public:
    explicit frmAbout(QWidget* owner = nullptr);

    // Each opening creates the box anew and shows it modally.
    static void Show(dialogs::DialogHost& host);

    void cmdOK_Click();
    void cmdSysInfo_Click();

    QFrame* Shape1 = nullptr;
    QLabel* Image2 = nullptr;
    QLabel* lblTitle = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label4 = nullptr;
    QPlainTextEdit* Text1 = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdSysInfo = nullptr;
};
