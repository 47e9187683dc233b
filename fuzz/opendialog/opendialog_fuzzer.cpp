// Any filter list and typed text in the open dialog, over a folder of names that typed text would
// read otherwise (patterns, blanks, quotes, Latin-1): nothing crashes or writes; the dialog always
// looks at a folder; and every name it then lists, picked, reaches exactly its own file or folder.
// The input is the filter list, a newline, then the typed text; the first byte sets the flags.
#include "../FolderState.h"
#include "platform/dialogs/OpenDialogModel.h"
#include "platform/inputfile/InputFile.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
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

// Each file holds its own name, so the file an answer reaches can be told.
void makeFile(const QByteArray& folder, const QByteArray& name) {
    const QByteArray path = folder + '/' + name;
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    check(fd >= 0 && ::write(fd, name.constData(), size_t(name.size())) == ssize_t(name.size()));
    ::close(fd);
}

QByteArray songFolder() {
    static const QByteArray root = [] {
        QByteArray t = "/tmp/opendialog_fuzzer.XXXXXX";
        check(mkdtemp(t.data()) != nullptr);
        for (const char* name :
             {"Why?.kz4", "a*b.kz4", " lead.kz4", "lead.kz4", "lead.kz4 ", "\"q\".kz4", "\"r\"",
              "caf\xE9.kz4", "caf\xC3\xA9.kz4", "10.kz4", "9.kz4", "noext", ".hidden.kz4", "*"})
            makeFile(t, name);
        for (const char* name : {"Chans\xF3ns", " sub ", "*.kz4 dir"})
            check(::mkdir((t + '/' + name).constData(), 0755) == 0);
        makeFile(t + "/Chans\xF3ns", "ol\xE9.kz4");
        return t;
    }();
    return root;
}

bool isFolder(const QString& path) {
    struct stat st {};
    return ::stat(platform::inputPathBytes(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray root = songFolder();
    const QString folder = QFile::decodeName(root);
    static const State before = stateOf(root);
    if (size == 0)
        return 0;
    const QByteArray rest(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
    const qsizetype newline = rest.indexOf('\n');
    platform::FileDialogRequest request;
    request.initDir = folder;
    request.defaultExt = QStringLiteral("kz4");
    request.flags =
        (data[0] & 1 ? platform::cdlOFNFileMustExist : 0) | (data[0] & 2 ? platform::cdlOFNPathMustExist : 0);
    request.filterIndex = (data[0] >> 2) & 3;
    request.filter =
        newline < 0 ? QStringLiteral("Plectrona 3.5 Music|*.kz4") : QString::fromUtf8(rest.left(newline));
    const QString typed = QString::fromUtf8(newline < 0 ? rest : rest.mid(newline + 1));

    platform::OpenDialogModel model(request);
    check(model.folder() == folder);
    check(!model.filters().isEmpty());
    check(model.filterIndex() >= 1 && model.filterIndex() <= model.filters().size());
    const platform::OpenDialogModel::Outcome typedOutcome = model.resolve(typed);
    check(isFolder(model.folder()));
    if (typedOutcome.kind == platform::OpenDialogModel::Outcome::Accepted)
        check(!typedOutcome.path.isEmpty());
    // What the dialog lists where it now looks, when that is still the song folder or below it: a
    // typed path may have taken it anywhere on the disk.
    if (model.folder() == folder || model.folder().startsWith(folder + u'/')) {
        const QList<platform::OpenDialogModel::Item> items = model.items();
        for (const platform::OpenDialogModel::Item& item : items) {
            platform::FileDialogRequest at = request;
            at.initDir = model.folder();
            platform::OpenDialogModel picker(at);
            const platform::OpenDialogModel::Outcome picked = picker.pick(item.name);
            if (item.folder) {
                check(picked.kind == platform::OpenDialogModel::Outcome::Entered);
                check(picker.folder() == model.folder() + u'/' + item.name);
            } else {
                check(picked.kind == platform::OpenDialogModel::Outcome::Accepted);
                const QByteArray bytes = platform::inputPathBytes(picked.path);
                const QByteArray content = platform::readInputFile(picked.path, 1024).bytes;
                check(bytes.endsWith('/' + content));
            }
        }
    }
    check(stateOf(root) == before);
    return 0;
}
