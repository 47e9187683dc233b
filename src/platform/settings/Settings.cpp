#include "platform/settings/Settings.h"

#include "platform/inputfile/InputFile.h"
#include "platform/savefile/SaveFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSet>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryFile>
#include <QVariantMap>

#include <cerrno>
#include <sys/stat.h>

namespace platform {

namespace {

QString &folderOverride() {
    static QString f;
    return f;
}

// QSettings treats '/' and '\' as group separators; escape them so a key stays one key.
QString normalise(const QString &s) {
    QString out = s.toLower();
    out.replace(u'%', QStringLiteral("%25"));
    out.replace(u'/', QStringLiteral("%2f"));
    out.replace(u'\\', QStringLiteral("%5c"));
    return out;
}

QString groupKey(const QString &section, const QString &key) {
    const QString sec = section.isEmpty() ? QStringLiteral("%empty") : normalise(section);
    return sec + u'/' + normalise(key);
}

SettingsFailureHandler &failureHandler() {
    static SettingsFailureHandler h;
    return h;
}

SettingsReadFailureHandler& readFailureHandler() {
    static SettingsReadFailureHandler h;
    return h;
}

QVariantMap contents(QSettings &s) {
    QVariantMap map;
    for (const QString &k : s.allKeys())
        map.insert(k, s.value(k));
    return map;
}

// The settings file as found: QSettings would open a pipe and wait on it for ever, read a file of
// any size whole, and take a file it cannot read for an empty one, so only the one reader of files
// from outside opens it.
struct Stored {
    enum State { Missing, Read, Unreadable } state = Missing;
    QByteArray bytes;
    QString reason;
};

Stored readStored(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    InputBytes in = readInputFile(name, kMaxSettingsBytes);
    if (in.ok())
        return {Stored::Read, std::move(in.bytes), {}};
    struct stat st {};
    if (in.status == InputStatus::CannotOpen && ::stat(name.constData(), &st) != 0 && errno == ENOENT)
        return {};
    return {Stored::Unreadable, {}, in.error.isEmpty() ? inputStatusText(in.status) : in.error};
}

// Said once for each file, however many keys start-up reads.
void tellUnreadable(const QString& path, const QString& reason) {
    static QMutex mutex;
    static QSet<QString> told;
    {
        QMutexLocker lock(&mutex);
        if (told.contains(path))
            return;
        told.insert(path);
    }
    if (readFailureHandler())
        readFailureHandler()(path, reason);
}

// The values of a file's bytes, read by QSettings from a private copy under a name never read
// before (QSettings keeps what it read per name). The last file's values are kept for the next key.
QVariantMap valuesOf(const QString& path, const QByteArray& bytes) {
    static QMutex mutex;
    static QString cachedPath;
    static QByteArray cachedBytes;
    static QVariantMap cachedValues;
    QMutexLocker lock(&mutex);
    if (bytes.isEmpty())
        return {};
    if (cachedPath == path && cachedBytes == bytes)
        return cachedValues;
    QTemporaryFile copy(QDir::tempPath() + QStringLiteral("/.plectrona-settings-XXXXXX.ini"));
    if (!copy.open() || copy.write(bytes) != bytes.size() || !copy.flush())
        return {};
    copy.close();
    QSettings s(copy.fileName(), QSettings::IniFormat);
    cachedValues = contents(s);
    cachedPath = path;
    cachedBytes = bytes;
    return cachedValues;
}

// QSettings writes its file through a buffer whose write errors it never hears of, and would put
// an empty file in place of the user's settings on a full disk. So it changes a scratch copy, the
// copy is read back under a name never read before (QSettings keeps what it read per name), and
// only a copy that holds every expected value goes over the real file, through the one writer.
void changeSettings(const QString &app, const std::function<void(QSettings &)> &change) {
    const QString path = settingsFile(app);
    const Stored stored = readStored(path);
    // Written from nothing, the file would keep only this change of everything the user had.
    if (stored.state == Stored::Unreadable) {
        tellUnreadable(path, stored.reason);
        return;
    }
    const QByteArray& old = stored.bytes;
    const QString pattern = settingsFolder() + QStringLiteral("/.settings-XXXXXX.ini");
    QTemporaryFile scratch(pattern), check(pattern);
    QString error;
    if (!scratch.open() || !check.open())
        error = scratch.errorString();
    else if (scratch.write(old) != old.size() || !scratch.flush())
        error = unfinishedFileText(scratch.fileName());
    scratch.close();
    check.close();
    QVariantMap expected;
    if (error.isEmpty()) {
        QSettings s(scratch.fileName(), QSettings::IniFormat);
        change(s);
        s.sync();
        // A file the user edited by hand may read with a format error and still be written.
        if (s.status() == QSettings::AccessError)
            error = unfinishedFileText(scratch.fileName());
        expected = contents(s);
    }
    QByteArray bytes;
    if (error.isEmpty()) {
        InputBytes in = readInputFile(QFile::encodeName(scratch.fileName()), kMaxSettingsBytes);
        bytes = std::move(in.bytes);
        QFile::remove(check.fileName());
        if (!in.ok()) {
            error = in.error;
        } else if (!QFile::rename(scratch.fileName(), check.fileName())) {
            error = unfinishedFileText(scratch.fileName());
        } else {
            QSettings written(check.fileName(), QSettings::IniFormat);
            if (contents(written) != expected)
                error = unfinishedFileText(check.fileName());
        }
    }
    if (error.isEmpty())
        error = saveWholeFile(path, bytes);
    if (!error.isEmpty() && failureHandler())
        failureHandler()(error);
}

} // namespace

void setSettingsFailureHandler(SettingsFailureHandler handler) {
    failureHandler() = std::move(handler);
}

void setSettingsReadFailureHandler(SettingsReadFailureHandler handler) {
    readFailureHandler() = std::move(handler);
}

void setSettingsFolder(const QString &folder) {
    folderOverride() = folder;
}

QString settingsFolder() {
    if (!folderOverride().isEmpty())
        return folderOverride();
    // Read afresh each time: tests point XDG_CONFIG_HOME at a folder of their own.
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return base + QStringLiteral("/Plectrona");
}

QString settingsFile(const QString &app) {
    // The application name becomes a file name: keep it inside the folder.
    QString name;
    for (QChar c : app.toLower())
        name += (c.isLetterOrNumber() || c == u'-' || c == u'_' || c == u' ') ? c : QChar(u'_');
    if (name.isEmpty())
        name = QStringLiteral("_");
    return settingsFolder() + u'/' + name + QStringLiteral(".ini");
}

QString GetSetting(const QString &app, const QString &section, const QString &key, const QString &def) {
    if (key.isEmpty())
        return def;
    const QString path = settingsFile(app);
    const Stored stored = readStored(path);
    if (stored.state == Stored::Unreadable)
        tellUnreadable(path, stored.reason);
    if (stored.state != Stored::Read)
        return def;
    const QVariant v = valuesOf(path, stored.bytes).value(groupKey(section, key));
    if (!v.isValid())
        return def;
    // A hand-edited line with commas reads back as a list; give the text as written.
    if (v.typeId() == QMetaType::QStringList)
        return v.toStringList().join(QStringLiteral(", "));
    return v.toString();
}

void SaveSetting(const QString &app, const QString &section, const QString &key, const QString &value) {
    if (key.isEmpty())
        return;
    QDir().mkpath(settingsFolder());
    changeSettings(app, [&](QSettings &s) { s.setValue(groupKey(section, key), value); });
}

void SaveSettings(const QString &app, const QString &section, const QList<QPair<QString, QString>> &values) {
    QList<QPair<QString, QString>> named;
    for (const auto &v : values)
        if (!v.first.isEmpty())
            named << v;
    if (named.isEmpty())
        return;
    QDir().mkpath(settingsFolder());
    changeSettings(app, [&](QSettings &s) {
        for (const auto &[key, value] : named)
            s.setValue(groupKey(section, key), value);
    });
}

void DeleteSetting(const QString &app, const QString &section, const QString &key) {
    if (!QFileInfo::exists(settingsFile(app)))
        return;
    changeSettings(app, [&](QSettings &s) {
        if (key.isEmpty())
            s.remove(section.isEmpty() ? QStringLiteral("%empty") : normalise(section));
        else
            s.remove(groupKey(section, key));
    });
}

} // namespace platform
