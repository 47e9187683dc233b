/*
 * Asks rtkit over the system D-Bus for real-time or raised thread priority. `call` makes each
 * blocking request and sets the shared g_unavailable flag when the bus is not connected or the
 * service has no owner. After that, usable() makes both public functions fail without touching the
 * bus. The limits rtkit reports are read once per process into a static Limits, and RLIMIT_RTTIME
 * is bounded once before the first real-time request.
 */
#include "platform/timer/RtKit.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QVariant>

#include <sys/resource.h>

#include <algorithm>
#include <atomic>

namespace platform::timer {

namespace {

const QString kService = QStringLiteral("org.freedesktop.RealtimeKit1");
const QString kPath = QStringLiteral("/org/freedesktop/RealtimeKit1");
// Once the bus or the service is found missing, no thread asks again.
std::atomic<bool> g_unavailable{false};
constexpr int kTimeoutMs = 500;

QDBusMessage call(const QDBusMessage& message) {
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) {
        g_unavailable = true;
        return {};
    }
    // Other errors, such as a refusal or a timeout, come back as the reply without marking rtkit
    // unavailable, so later requests try again.
    QDBusMessage reply = bus.call(message, QDBus::Block, kTimeoutMs);
    if (reply.type() == QDBusMessage::ErrorMessage &&
        (reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown") ||
         reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner")))
        g_unavailable = true;
    return reply;
}

bool property(const char* name, qlonglong* value) {
    QDBusMessage m = QDBusMessage::createMethodCall(
        kService, kPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    // Properties.Get takes the interface name and the property name; the service name doubles as
    // the interface.
    m << kService << QString::fromLatin1(name);
    const QDBusMessage reply = call(m);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return false;
    // The first argument wraps the property's value in a D-Bus variant.
    const QVariant v = qvariant_cast<QDBusVariant>(reply.arguments().first()).variant();
    bool ok = false;
    *value = v.toLongLong(&ok);
    return ok;
}

// No bus request is made before an application object exists.
bool usable() { return !g_unavailable && QCoreApplication::instance(); }

// What rtkit allows does not change while it runs: asked once per process.
struct Limits {
    bool realtime = false;  // MaxRealtimePriority and RTTimeUSecMax known and usable
    qlonglong maxPriority = 0;
    qlonglong rttime = 0;
    bool nice = false;
    qlonglong minNice = 0;
};

const Limits& limits() {
    // The lambda runs on the first call only. If rtkit was unreachable then, both flags stay false
    // for the life of the process.
    static const Limits l = [] {
        Limits r;
        // The g_unavailable check between the two reads stops the second request once the first
        // found the service missing. Both values must be at least 1.
        r.realtime = property("MaxRealtimePriority", &r.maxPriority) && !g_unavailable &&
                     property("RTTimeUSecMax", &r.rttime) && r.maxPriority >= 1 && r.rttime >= 1;
        // A minimum nice of 0 or above could raise nothing, so nice is only usable when that
        // minimum is negative.
        r.nice = !g_unavailable && property("MinNiceLevel", &r.minNice) && r.minNice < 0;
        return r;
    }();
    return l;
}

// rtkit hands out real time only to a process that bounds it; set once.
bool boundRealtime(qlonglong rttime) {
    // Only the first caller's rttime is used, and a failure is kept too: a failed setrlimit is
    // never retried.
    static const bool bounded = [rttime] {
        rlimit limit{};
        if (getrlimit(RLIMIT_RTTIME, &limit) != 0)
            return false;
        // An unlimited hard limit, or one above rtkit's, lowers both limits to rttime: infinity
        // with rttime 200000 gives 200000 for both. A hard limit at or below rttime is left as it
        // is.
        if (limit.rlim_max == RLIM_INFINITY || limit.rlim_max > rlim_t(rttime)) {
            limit.rlim_cur = limit.rlim_max = rlim_t(rttime);
            if (setrlimit(RLIMIT_RTTIME, &limit) != 0)
                return false;
        }
        return true;
    }();
    return bounded;
}

}  // namespace

bool rtkitMakeRealtime(pid_t thread, int priority, int* granted) {
    if (!usable())
        return false;
    const Limits& l = limits();
    if (!l.realtime || !boundRealtime(l.rttime))
        return false;
    // rtkit's maximum caps the request: asking 80 with a maximum of 20 sends 20.
    const int asked = int(std::min<qlonglong>(priority, l.maxPriority));
    QDBusMessage m =
        QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("MakeThreadRealtime"));
    m << quint64(thread) << quint32(asked);
    if (call(m).type() != QDBusMessage::ReplyMessage)
        return false;
    *granted = asked;
    return true;
}

bool rtkitMakeHighPriority(pid_t thread, int nice, int* granted) {
    if (!usable())
        return false;
    const Limits& l = limits();
    if (!l.nice)
        return false;
    // The request is clamped from below: asking -20 with a minimum of -15 sends -15.
    const int asked = int(std::max<qlonglong>(nice, l.minNice));
    QDBusMessage m =
        QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("MakeThreadHighPriority"));
    m << quint64(thread) << qint32(asked);
    if (call(m).type() != QDBusMessage::ReplyMessage)
        return false;
    *granted = asked;
    return true;
}

}  // namespace platform::timer
