#include "app/CommandWiring.h"
#include "mainwindow/frmMain.h"

#include <QAction>
#include <QMenu>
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
