#pragma once
// Each entry of a folder with its change time, byte for byte: what a backup or sync tool compares,
// so a test can tell that something only read the folder.

#include <QByteArray>

#include <algorithm>
#include <utility>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>

using FolderState = std::vector<std::pair<QByteArray, long>>;

inline FolderState folderState(const QByteArray& folder) {
    FolderState out;
    DIR* d = opendir(folder.constData());
    while (const dirent* e = d ? readdir(d) : nullptr) {
        struct stat st {};
        const QByteArray path = folder + '/' + e->d_name;
        ::lstat(path.constData(), &st);
        out.emplace_back(path, long(st.st_ctim.tv_sec) ^ long(st.st_ctim.tv_nsec));
    }
    if (d)
        closedir(d);
    std::sort(out.begin(), out.end());
    return out;
}
