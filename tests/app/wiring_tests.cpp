#include "app/CommandWiring.h"
#include "document/FileStructure.h"
#include "import/kz3ui/frmImport.h"
#include "mainwindow/frmMain.h"
#include "mainwindow/panels/install/Install.h"
#include "platform/dialogs/RecordingDialogs.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

TEST(CommandWiring, ImportAndExportCommandsBecomeAvailable) {
    frmMain w;
    const char* names[] = {"mnuFileExport", "mnuFileImportKZ3", "mnuFileImportMIDI"};
    for (const char* name : names) {
        ASSERT_NE(w.action(name), nullptr) << name;
        EXPECT_FALSE(w.action(name)->isEnabled()) << name;
    }
    WireImportExport(w);
    for (const char* name : names)
        EXPECT_TRUE(w.action(name)->isEnabled()) << name;
    ASSERT_NE(w.menu("mnuFileImport"), nullptr);
    EXPECT_TRUE(w.menu("mnuFileImport")->menuAction()->isEnabled());
}

TEST(CommandWiring, Kz3ImportShowsTheImportedTuningOnTheTrackProperties) {
    frmMain w;
    WireImportExport(w);
    panels::Install(w);
    auto* tuning = w.findChild<QLabel*>(QStringLiteral("LBLtUNING"));
    ASSERT_NE(tuning, nullptr);

    // One track of two bars, every string two semitones down.
    QTemporaryDir dir;
    const QString path = dir.filePath("low.kz3");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    QByteArray text = "Low\r\nMe\r\nFalse\r\n280\r\n\r\n0\r\n1\r\n0\r\n0\r\n2\r\nLead\r\n0\r\nTrue\r\n24\r\n";
    text += QByteArray("11\r\n").repeated(6) + QByteArray("\r\n").repeated(31 * 6);
    file.write(text);
    file.close();

    platform::RecordingDialogs dialogs;
    dialogs.answerMsgBox(platform::vbNo);  // the save prompt
    dialogs.answerFile(path);
    QTimer::singleShot(0, [] {
        if (auto* form = qobject_cast<frmImport*>(QApplication::activeModalWidget()))
            form->Command1->click();
    });
    w.commands.showImportKZ3();
    ASSERT_EQ(Document.Title, "Low");
    EXPECT_EQ(tuning->text(), "(B) -D -G -C -F -A -D");
}
