#include "app/StartupTrace.h"

#include "platform/savefile/SaveFile.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QWidget>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

namespace startuptrace {
namespace {

double nowMs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

class Trace : public QObject {
public:
    explicit Trace(QByteArray path) : m_path(std::move(path)) {}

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
        if (m_refused)
            return;
        const QString why = appendLine(m_path, what + ' ' + QByteArray::number(ms, 'f', 3));
        // Told once: a trace that cannot be written is not tried again at every paint.
        if (!why.isEmpty()) {
            m_refused = true;
            std::fprintf(stderr, "Plectrona: the start-up trace %s cannot be written (%s)\n", m_path.constData(),
                         qPrintable(why));
        }
    }

    QByteArray m_path;
    bool m_refused = false;
    QList<QPair<QEvent*, QByteArray>> m_keys;  // posted, not yet handled
    QList<QPointer<QWidget>> m_windows;        // painted once already
};

}  // namespace

QString appendLine(const QByteArray& path, const QByteArray& line) {
    QString why;
    const int fd = platform::openRegularForWriting(path, O_WRONLY | O_APPEND | O_CREAT, why);
    if (fd < 0)
        return why;
    const QByteArray bytes = line + '\n';
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            why = platform::writeErrorText(n < 0 ? errno : ENOSPC);
            break;
        }
        done += n;
    }
    ::close(fd);
    return why;
}

void installFromEnvironment() {
    // By its bytes: a name that is not UTF-8 is written as given.
    const QByteArray path = qgetenv("PLECTRONA_STARTUP_TRACE");
    if (path.isEmpty())
        return;
    auto* trace = new Trace(path);
    trace->setParent(qApp);
    qApp->installEventFilter(trace);
}

}  // namespace startuptrace
