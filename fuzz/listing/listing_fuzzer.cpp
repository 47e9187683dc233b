// Any set of names in a folder, in any bytes: the listing shows every regular file and folder once,
// under a name of its own that no other entry shares, reaches each by its own bytes through the
// shown name, and changes nothing on disk. The input is the names, split at NUL and '/'; a leading
// 0x01 makes a folder.
#include "../FolderState.h"
#include "platform/inputfile/InputFile.h"

#include <QByteArray>
#include <QFile>
#include <QSet>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

using fuzzdoor::check;
using fuzzdoor::State;
using fuzzdoor::stateOf;

namespace {

QByteArray scratchFolder() {
    static const QByteArray root = [] {
        QByteArray t = "/tmp/listing_fuzzer.XXXXXX";
        if (!mkdtemp(t.data()))
            std::abort();
        return t;
    }();
    return root;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray root = scratchFolder();
    QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    input.replace('/', '\0');
    QSet<QByteArray> files, folders;
    for (const QByteArray& piece : input.split('\0')) {
        const bool folder = piece.startsWith('\x01');
        const QByteArray name = folder ? piece.mid(1) : piece;
        if (name.isEmpty() || name == "." || name == ".." || name.size() > 255 || files.contains(name) ||
            folders.contains(name) || files.size() + folders.size() >= 16)
            continue;
        const QByteArray path = root + '/' + name;
        if (folder) {
            if (::mkdir(path.constData(), 0755) == 0)
                folders.insert(name);
        } else {
            const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
            if (fd >= 0) {
                check(::write(fd, name.constData(), size_t(name.size())) == ssize_t(name.size()));
                ::close(fd);
                files.insert(name);
            }
        }
    }
    const State before = stateOf(root);
    const QString folder = QFile::decodeName(root);
    const QList<platform::ListedFile> listedFiles = platform::listFolder(folder);
    const QList<platform::ListedFile> listedFolders = platform::listSubfolders(folder);
    check(listedFiles.size() == files.size() && listedFolders.size() == folders.size());
    QSet<QString> shown;
    for (const auto& [list, made] : {std::pair{&listedFiles, &files}, std::pair{&listedFolders, &folders}})
        for (const platform::ListedFile& f : *list) {
            check(made->contains(f.bytes));
            check(!f.name.isEmpty() && !f.name.contains(u'/') && !shown.contains(f.name));
            shown.insert(f.name);
            check(platform::inputPathBytes(folder + u'/' + f.name) == root + '/' + f.bytes);
        }
    for (const platform::ListedFile& f : listedFiles)
        check(platform::readInputFile(folder + u'/' + f.name, 1024).bytes == f.bytes);
    check(platform::folderListError(folder).isEmpty());
    check(stateOf(root) == before);
    for (const QByteArray& name : files)
        ::unlink((root + '/' + name).constData());
    for (const QByteArray& name : folders)
        ::rmdir((root + '/' + name).constData());
    return 0;
}
