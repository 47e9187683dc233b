// Any path as a user could type or paste it, under a folder of songs with Latin-1 names: the bytes
// it reaches are its own UTF-8 bytes whenever those name something, any other answer names an
// existing entry, and looking it up never changes the folder. The input is the path, in UTF-8,
// taken under the folder unless it starts with '/'.
#include "../FolderState.h"
#include "platform/inputfile/InputFile.h"

#include <QByteArray>
#include <QFile>
#include <QString>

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

void makeFile(const QByteArray& path) {
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    check(fd >= 0);
    ::close(fd);
}

QByteArray songFolder() {
    static const QByteArray root = [] {
        QByteArray t = "/tmp/inputpath_fuzzer.XXXXXX";
        check(mkdtemp(t.data()) != nullptr);
        for (const char* name :
             {"caf\xE9.kz4", "na\xEFve.kz4", "na\xC3\xAFve.kz4", "c1\x81.kz4", "plain.kz4"})
            makeFile(t + '/' + name);
        for (const char* name : {"Chans\xF3ns", "Chans\xF3ns/\xE9t\xE9", "sub"})
            check(::mkdir((t + '/' + name).constData(), 0755) == 0);
        makeFile(t + "/Chans\xF3ns/ol\xE9.kz4");
        makeFile(t + "/Chans\xF3ns/\xE9t\xE9/x.kz4");
        return t;
    }();
    return root;
}

// The parts of a path: the separators once repeated ones are taken as one.
qsizetype slashes(QByteArray path) {
    while (path.contains("//"))
        path.replace("//", "/");
    return path.count('/');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray root = songFolder();
    static const State before = stateOf(root);
    const QString typed = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    // A path from the root is not followed into the whole disk: only its own answer is checked.
    const QString path = typed.startsWith(u'/') ? typed.left(64) : QFile::decodeName(root) + u'/' + typed;
    const QByteArray bytes = platform::inputPathBytes(path);
    if (path.contains(QChar(0))) {
        check(bytes.isEmpty());
        return 0;
    }
    const QByteArray direct = QFile::encodeName(path);
    struct stat st {};
    if (::lstat(direct.constData(), &st) == 0)
        check(bytes == direct);
    // Looked up part by part, each part stands for one entry: as many parts as were given.
    check(slashes(bytes) == slashes(direct));
    check(path.isEmpty() || !bytes.isEmpty());
    platform::isSameFile(path, path);
    platform::folderListError(path);
    check(stateOf(root) == before);
    return 0;
}
