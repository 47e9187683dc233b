#include "platform/dialogs/Dialogs.h"

#include "platform/dialogs/OpenDialogModel.h"
#include "platform/dialogs/QtDialogs.h"
#include "platform/inputfile/InputFile.h"
#include "platform/savefile/SaveFile.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <sys/stat.h>

namespace platform {

namespace {
Dialogs*& current() {
    static Dialogs* p = nullptr;
    return p;
}

// By its own bytes: a folder whose name is not UTF-8 is found again however it was shown.
QByteArray& lastChosenFolder() {
    static QByteArray folder;
    return folder;
}

QString folderOf(const QString& path) {
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash < 0 ? QString() : slash == 0 ? QStringLiteral("/") : path.left(slash);
}
}  // namespace

QStringList fileDialogStartFolders(const FileDialogRequest& request) {
    QStringList out;
    for (const QString& f : {request.initDir, folderOf(request.fileName), readablePath(lastChosenFolder()),
                             QDir::currentPath(), QDir::homePath()})
        if (!f.isEmpty())
            out << QDir(f).absolutePath();
    return out;
}

void rememberChosenFile(const QString& path) {
    const QString folder = folderOf(QDir(QDir::currentPath()).absoluteFilePath(path));
    if (!folder.isEmpty())
        lastChosenFolder() = inputPathBytes(folder);
}

Dialogs& dialogs() {
    if (current())
        return *current();
    static QtDialogs qt;
    return qt;
}

void setDialogs(Dialogs* provider) { current() = provider; }

int MsgBox(const QString& prompt, int style, const QString& title) {
    return dialogs().msgBox(prompt, style, title);
}

QString InputBox(const QString& prompt, const QString& title, const QString& def, bool* cancelled) {
    const std::optional<QString> r = dialogs().inputBox(prompt, title, def);
    if (cancelled)
        *cancelled = !r.has_value();
    return r.value_or(QString());
}

bool MayReplaceFile(const QString& path) {
    // The file the writers would reach, also in a folder that is reached only by its shown name.
    const QByteArray bytes = writePathBytes(path);
    struct stat st {};
    if (::stat(bytes.constData(), &st) != 0)
        return true;
    // Only a file the writer can replace is asked about: a pipe, a device, a folder or a file this
    // user may not write goes on unasked to the writer, which refuses it in its own words.
    if (!replaceRefusalAt(bytes).isEmpty())
        return true;
    return MsgBox(QDir::toNativeSeparators(path) +
                      QStringLiteral(" already exists.\nDo you want to replace it?"),
                  vbYesNo | vbExclamation | vbDefaultButton2, QStringLiteral("Save As")) == vbYes;
}

QStringList qtNameFilters(const QString& vbFilter) {
    QStringList out;
    for (const FileFilter& f : parseFileFilters(vbFilter)) {
        // Qt reads the patterns from the last parentheses of the description.
        QString desc = f.description;
        desc.replace(u'(', u'[').replace(u')', u']');
        out << desc + QStringLiteral(" (") + f.patterns.join(u' ') + u')';
    }
    return out;
}

QString withDefaultExtension(const QString& fileName, const QString& defaultExt) {
    if (fileName.isEmpty() || defaultExt.isEmpty())
        return fileName;
    if (!QFileInfo(fileName).fileName().contains(u'.'))
        return fileName + u'.' + defaultExt;
    return fileName;
}

}  // namespace platform
