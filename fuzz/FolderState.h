#pragma once
// What the door's fuzz targets share: a failed check aborts (the fuzzer's crash), and a folder's
// state is its names with their change times, so a target can tell that nothing was written.

#include <QByteArray>

#include <algorithm>
#include <cstdlib>
#include <dirent.h>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace fuzzdoor {

inline void check(bool ok) {
    if (!ok)
        std::abort();
}

using State = std::vector<std::pair<QByteArray, long>>;

inline State stateOf(const QByteArray& folder) {
    State out;
    DIR* d = opendir(folder.constData());
    while (const dirent* e = d ? readdir(d) : nullptr) {
        // The folder above is anyone's (/tmp): its change time is not ours to compare.
        if (QByteArray(e->d_name) == "..")
            continue;
        struct stat st {};
        ::lstat((folder + '/' + e->d_name).constData(), &st);
        out.emplace_back(QByteArray(e->d_name), long(st.st_ctim.tv_sec) ^ long(st.st_ctim.tv_nsec));
    }
    if (d)
        closedir(d);
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace fuzzdoor
