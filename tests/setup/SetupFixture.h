/*
 * Gives each test a fresh temporary tree and points the environment and the setup globals at it,
 * then puts them back afterwards. SetUp creates the home, desktop, data and payload folders and
 * records each environment variable's earlier value through saveEnv before overwriting it. It also
 * sets the installer folder and clears InstallFolder and SystemFolder. TearDown restores the
 * variables in reverse order and unsets those that had no value. Derived fixtures call this
 * class's SetUp before their own steps and its TearDown after them.
 */
#pragma once
// A private home for each test: desktop, data and config folders, and an installer payload,
// so nothing touches the real user's folders.

#include "setup/Globals.h"

#include "platform/dialogs/RecordingDialogs.h"
#include "platform/shell/RecordingShell.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace setup_test {

inline QByteArray readAll(const QString& path) {
    QFile f(path);
    // A file that cannot be opened reads as an empty array, the same as an empty file.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline void writeFile(const QString& path, const QByteArray& data) {
    // Creates every missing parent folder first; the path must use '/' separators.
    QDir().mkpath(path.left(path.lastIndexOf(u'/')));
    QFile f(path);
    // The ASSERT returns only from writeFile, so the calling test keeps running after a failed
    // open.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(data);
}

class SetupFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // Stops the test before any path is built from an invalid temporary folder.
        ASSERT_TRUE(m_tmp.isValid());
        home = m_tmp.path() + QStringLiteral("/home");
        desktop = home + QStringLiteral("/Desktop");
        dataHome = home + QStringLiteral("/.local/share");
        payload = m_tmp.path() + QStringLiteral("/payload");
        QDir().mkpath(desktop);
        QDir().mkpath(dataHome);
        QDir().mkpath(payload);
        saveEnv("HOME", home);
        saveEnv("XDG_DATA_HOME", dataHome);
        saveEnv("XDG_CONFIG_HOME", home + QStringLiteral("/.config"));
        saveEnv("XDG_DESKTOP_DIR", desktop);
        setup::setInstallerFolder(payload);
        setup::InstallFolder.clear();
        setup::SystemFolder.clear();
    }
    void TearDown() override {
        setup::setInstallerFolder({});
        // Reversed, so a variable saved twice ends with the value it had before the first save.
        for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it) {
            if (it->second.isNull())
                qunsetenv(it->first.constData());
            else
                qputenv(it->first.constData(), it->second);
        }
    }
    void saveEnv(const char* name, const QString& value) {
        // An unset variable is stored as a default-constructed null array, which TearDown takes as
        // the sign to unset it.
        m_saved.emplace_back(name, qEnvironmentVariableIsSet(name) ? qgetenv(name) : QByteArray());
        qputenv(name, value.toUtf8());
    }
    QString tmp() const { return m_tmp.path(); }

    QString home, desktop, dataHome, payload;
    platform::RecordingDialogs dialogs;
    platform::RecordingShell shell;

private:
    // Deleted with the fixture, after TearDown has restored the environment.
    QTemporaryDir m_tmp;
    std::vector<std::pair<QByteArray, QByteArray>> m_saved;
};

}  // namespace setup_test
