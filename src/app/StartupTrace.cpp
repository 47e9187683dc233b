#include "app/StartupTrace.h"

#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QKeyEvent>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QWidget>

#include <ctime>

namespace startuptrace {
namespace {

double nowMs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

class Trace : public QObject {
public:
    explicit Trace(QString path) : m_path(std::move(path)) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && watched->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(watched);
            if (!widget->isWindow() || !widget->isVisible() || m_windows.contains(widget))
                return false;
            m_windows << widget;
            const QByteArray name = widget->metaObject()->className();
            write("window " + name, nowMs());
            // A Shift press does nothing anywhere; it is handled when the event loop next turns,
            // whatever start-up does after this paint.
            auto* key = new QKeyEvent(QEvent::KeyPress, Qt::Key_Shift, Qt::NoModifier);
            m_keys.append({key, name});
            QCoreApplication::postEvent(widget, key);
        } else if (event->type() == QEvent::KeyPress) {
            // Only the address is compared: the posted event is the queue's.
            for (qsizetype i = 0; i < m_keys.size(); ++i)
                if (m_keys[i].first == event) {
                    write("key " + m_keys[i].second, nowMs());
                    m_keys.removeAt(i);
                    break;
                }
        }
        return false;
    }

private:
    void write(const QByteArray& what, double ms) {
        QFile f(m_path);
        if (f.open(QIODevice::Append))
            f.write(what + ' ' + QByteArray::number(ms, 'f', 3) + '\n');
    }

    QString m_path;
    QList<QPair<QEvent*, QByteArray>> m_keys;  // posted, not yet handled
    QList<QPointer<QWidget>> m_windows;        // painted once already
};

}  // namespace

void installFromEnvironment() {
    const QString path = qEnvironmentVariable("PLECTRONA_STARTUP_TRACE");
    if (path.isEmpty())
        return;
    auto* trace = new Trace(path);
    trace->setParent(qApp);
    qApp->installEventFilter(trace);
}

}  // namespace startuptrace
