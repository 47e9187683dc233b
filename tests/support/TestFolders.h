#pragma once
// ctest runs the cases of one test program as separate processes side by side, so every process
// gets settings, user-data and temporary folders of its own; otherwise two cases race over the
// same files.

#include <QByteArray>
#include <QDir>
#include <QTemporaryDir>

#include <memory>

inline std::unique_ptr<QTemporaryDir> isolateTestFolders() {
    auto dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + "/plectrona-test-XXXXXX");
    if (!dir->isValid())
        return dir;
    const auto sub = [&](const char* name) {
        QDir(dir->path()).mkpath(name);
        return QFile::encodeName(dir->path() + '/' + name);
    };
    qputenv("XDG_CONFIG_HOME", sub("config"));
    qputenv("XDG_DATA_HOME", sub("data"));
    qputenv("PLECTRONA_USER_DATA", sub("program"));
    qputenv("TMPDIR", sub("tmp"));
    return dir;
}
