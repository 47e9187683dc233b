/*
 * Runs every gtest case in one QApplication. The Qt platform defaults to offscreen, and what
 * isolateTestFolders returns is held until the tests end.
 */
#include "TestFolders.h"
#include "platform/controls/ButtonKeys.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const auto folders = isolateTestFolders();
    QApplication app(argc, argv);
    controls::installButtonKeys();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
