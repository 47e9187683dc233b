#include "platform/settings/Settings.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>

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

} // namespace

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
    QSettings s(settingsFile(app), QSettings::IniFormat);
    s.setValue(groupKey(section, key), value);
    s.sync();
}

void DeleteSetting(const QString &app, const QString &section, const QString &key) {
    QSettings s(settingsFile(app), QSettings::IniFormat);
    if (key.isEmpty())
        s.remove(section.isEmpty() ? QStringLiteral("%empty") : normalise(section));
    else
        s.remove(groupKey(section, key));
    s.sync();
}

} // namespace platform
