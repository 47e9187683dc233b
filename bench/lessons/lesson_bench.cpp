// What the user waits on when opening a large lesson: the longest time the window does not answer
// (a 5 ms timer stands in for a key) from the click until the lesson is on the page, for two
// generated lessons just under the lesson limit: 419k short paragraphs, and one paragraph of 419k
// words. The whole load is reported beside it.
#include "BenchApp.h"

#include "platform/userdata/UserData.h"
#include "toolbox/lessons/GuitarLessons.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>

namespace {

QByteArray lesson(bool paragraphs) {
    QByteArray rtf("{\\rtf1\\ansi{\\fonttbl{\\f0 Tahoma;}}\\f0 ");
    const QByteArray unit = paragraphs ? QByteArray("x\\par\n") : QByteArray("word ");
    while (rtf.size() + unit.size() + 1 < (2 << 20))
        rtf += unit;
    rtf += '}';
    return rtf;
}

void BM_OpenLargeLesson(benchmark::State& state) {
    bench::app();
    const bool paragraphs = state.range(0) == 0;
    QTemporaryDir root;
    platform::setUserDataRoot(root.path());
    const QString folder = platform::ensureUserDataFolder(QStringLiteral("My Guitar Lessons"));
    {
        QFile f(folder + QStringLiteral("/Large.rtf"));
        if (!f.open(QIODevice::WriteOnly) || f.write(lesson(paragraphs)) < 0) {
            state.SkipWithError("cannot write the lesson");
            return;
        }
    }
    double worstStall = 0, worstLoad = 0;
    for (auto _ : state) {
        toolbox::lessons::GuitarLessons page;
        page.resize(440, 330);
        page.show();
        page.InitLessonFolder();
        page.lstLessons()->setCurrentRow(0);
        QEventLoop loop;
        bool shown = false;
        QObject::connect(&page, &toolbox::lessons::GuitarLessons::lessonShown, &loop, [&] {
            shown = true;
            loop.quit();
        });
        QElapsedTimer clock, sinceTick;
        double stall = 0;
        QTimer key;
        QObject::connect(&key, &QTimer::timeout, [&] {
            stall = std::max(stall, sinceTick.nsecsElapsed() / 1e9);
            sinceTick.restart();
        });
        key.start(5);
        clock.start();
        sinceTick.start();
        page.lstLessons_Click();
        stall = std::max(stall, sinceTick.nsecsElapsed() / 1e9);
        sinceTick.restart();
        QTimer::singleShot(120000, &loop, &QEventLoop::quit);
        if (!shown)
            loop.exec();
        // Paint it once: what the user sees next.
        page.repaint();
        stall = std::max(stall, sinceTick.nsecsElapsed() / 1e9);
        const double load = clock.nsecsElapsed() / 1e9;
        const QString text = page.txtLesson()->document()->toPlainText();
        if (!(paragraphs ? page.txtLesson()->document()->blockCount() > 300000 : text.count(u' ') > 300000)) {
            state.SkipWithError("the lesson was not shown whole");
            return;
        }
        state.SetIterationTime(stall);
        worstStall = std::max(worstStall, stall);
        worstLoad = std::max(worstLoad, load);
    }
    state.counters["longest_stall_s"] = worstStall;
    state.counters["load_s"] = worstLoad;
    platform::setUserDataRoot({});
}
BENCHMARK(BM_OpenLargeLesson)->Arg(0)->Arg(1)->ArgNames({"one_word_paragraphs_0_or_one_paragraph_1"})->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);

}  // namespace
