#pragma once
// The per-user settings store: application / section / key, string values with defaults.
// One INI file per application in $XDG_CONFIG_HOME/Plectrona; sections and keys ignore letter case.

#include <QList>
#include <QPair>
#include <QString>

#include <functional>

namespace platform {

// The stored value, or def when the key was never saved.
QString GetSetting(const QString &app, const QString &section, const QString &key, const QString &def = {});
// A setting that cannot be written leaves the file as it was and goes to the failure handler.
void SaveSetting(const QString &app, const QString &section, const QString &key, const QString &value);
// Several keys of one section as one change: one file written, one failure told.
void SaveSettings(const QString &app, const QString &section, const QList<QPair<QString, QString>> &values);
// Removes one key, or the whole section when key is empty.
void DeleteSetting(const QString &app, const QString &section, const QString &key = {});

// Told the reason whenever the settings file could not be written; the program shows it.
using SettingsFailureHandler = std::function<void(const QString &reason)>;
void setSettingsFailureHandler(SettingsFailureHandler handler);

// No settings file is read past this size.
inline constexpr qint64 kMaxSettingsBytes = 16 * 1024 * 1024;
// A settings file that is there but is no readable regular file of at most kMaxSettingsBytes
// (a pipe, a device, a folder, one this user may not read) is never opened to wait on and never
// written over: every key reads as its default and every change is dropped, so nothing the user
// had is lost. The handler hears of it once, with the file and the reason.
using SettingsReadFailureHandler = std::function<void(const QString& path, const QString& reason)>;
void setSettingsReadFailureHandler(SettingsReadFailureHandler handler);

// The folder holding the INI files; an empty folder restores the XDG default.
void setSettingsFolder(const QString &folder);
QString settingsFolder();
// The INI file of one application (its name reduced to safe, lower-case characters).
QString settingsFile(const QString &app);

} // namespace platform
