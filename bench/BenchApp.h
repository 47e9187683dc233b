#pragma once
// The one QApplication of a benchmark that drives widgets. It paints through whatever platform
// QT_QPA_PLATFORM names, offscreen when unset, so the same program runs headless or under xvfb-run.

#include <QApplication>

namespace bench {

inline QApplication& app() {
    static int argc = 1;
    static char name[] = "bench";
    static char* argv[] = {name, nullptr};
    static QApplication* a = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    return *a;
}

}  // namespace bench
