#include "platform/settings/Settings.h"

#include "platform/savefile/SaveFile.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryFile>
#include <QVariantMap>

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

QVariantMap contents(QSettings &s) {
    QVariantMap map;
    for (const QString &k : s.allKeys())
        map.insert(k, s.value(k));
    return map;
}

// QSettings writes its file through a buffer whose write errors it never hears of, and would put
// an empty file in place of the user's settings on a full disk. So it changes a scratch copy, the
// copy is read back under a name never read before (QSettings keeps what it read per name), and
// only a copy that holds every expected value goes over the real file, through the one writer.
void changeSettings(const QString &app, const std::function<void(QSettings &)> &change) {
    const QString path = settingsFile(app);
    QByteArray old;
    {
        QFile in(path);
        if (in.open(QIODevice::ReadOnly))
            old = in.readAll();
    }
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
        QFile in(scratch.fileName());
        if (in.open(QIODevice::ReadOnly))
            bytes = in.readAll();
        QFile::remove(check.fileName());
        if (!QFile::rename(scratch.fileName(), check.fileName())) {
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
    QSettings s(settingsFile(app), QSettings::IniFormat);
    const QVariant v = s.value(groupKey(section, key));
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
