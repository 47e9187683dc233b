#include "platform/dialogs/OpenDialogModel.h"

#include "platform/inputfile/InputFile.h"

#include <QDir>
#include <QRegularExpression>

#include <algorithm>
#include <sys/stat.h>

namespace platform {

namespace {

QString& lastFolder() {
    static QString folder;
    return folder;
}

enum class Kind { None, File, Folder, Other };

Kind kindOf(const QString& path) {
    struct stat st {};
    if (path.isEmpty() || ::stat(inputPathBytes(path).constData(), &st) != 0)
        return Kind::None;
    return S_ISDIR(st.st_mode) ? Kind::Folder : S_ISREG(st.st_mode) ? Kind::File : Kind::Other;
}

bool isPattern(const QString& s) { return s.contains(u'*') || s.contains(u'?'); }

QStringList patternsOf(const QString& list) {
    QStringList out;
    for (const QString& p : list.split(u';', Qt::SkipEmptyParts))
        if (!p.trimmed().isEmpty())
            out << p.trimmed();
    return out;
}

bool matchesAny(const QString& name, const QStringList& patterns) {
    return std::any_of(patterns.begin(), patterns.end(), [&](const QString& p) {
        // "*.*" lets every name through, with a dot or without, as users expect of it.
        if (p == u"*" || p == u"*.*")
            return true;
        const QRegularExpression re(QRegularExpression::wildcardToRegularExpression(p),
                                    QRegularExpression::CaseInsensitiveOption);
        return re.match(name).hasMatch();
    });
}

bool byName(const QString& a, const QString& b) {
    const int c = a.compare(b, Qt::CaseInsensitive);
    return c != 0 ? c < 0 : a < b;
}

}  // namespace

QList<FileFilter> parseFileFilters(const QString& vbFilter) {
    QList<FileFilter> out;
    const QStringList parts = vbFilter.split(u'|');
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        out.append({parts[i], patternsOf(parts[i + 1])});
    if (out.isEmpty())
        out.append({QStringLiteral("All Files"), {QStringLiteral("*")}});
    return out;
}

OpenDialogModel::OpenDialogModel(const FileDialogRequest& request)
    : m_filters(parseFileFilters(request.filter)), m_defaultExt(request.defaultExt), m_flags(request.flags) {
    m_filterIndex = std::clamp(request.filterIndex, 1, int(m_filters.size()));
    const qsizetype slash = request.fileName.lastIndexOf(u'/');
    m_initialName = request.fileName.mid(slash + 1);
    const QString nameFolder = slash < 0    ? QString()
                               : slash == 0 ? QStringLiteral("/")
                                            : request.fileName.left(slash);
    for (const QString& start :
         {request.initDir, nameFolder, lastFolder(), QDir::currentPath(), QDir::homePath()})
        if (!start.isEmpty() && setFolder(QDir(start).absolutePath()))
            break;
}

void OpenDialogModel::remember(const QString& folder) { lastFolder() = folder; }

QStringList OpenDialogModel::lookIn() const {
    QStringList out;
    QString at = m_folder;
    for (;;) {
        out.prepend(at);
        const qsizetype slash = at.lastIndexOf(u'/');
        if (at == u"/" || slash < 0)
            break;
        at = slash == 0 ? QStringLiteral("/") : at.left(slash);
    }
    const QString home = QDir::homePath();
    if (!out.contains(home))
        out.append(home);
    return out;
}

bool OpenDialogModel::setFolder(const QString& folder) {
    const QString clean = QDir::cleanPath(QDir(m_folder).absoluteFilePath(folder));
    if (kindOf(clean) != Kind::Folder)
        return false;
    m_folder = clean;
    return true;
}

bool OpenDialogModel::up() {
    const qsizetype slash = m_folder.lastIndexOf(u'/');
    if (m_folder == u"/" || slash < 0)
        return false;
    return setFolder(slash == 0 ? QStringLiteral("/") : m_folder.left(slash));
}

void OpenDialogModel::setFilterIndex(int index) {
    m_filterIndex = std::clamp(index, 1, int(m_filters.size()));
    m_typedPatterns.clear();
}

QList<OpenDialogModel::Item> OpenDialogModel::items() const {
    const QStringList& patterns =
        m_typedPatterns.isEmpty() ? m_filters[m_filterIndex - 1].patterns : m_typedPatterns;
    QStringList folders;
    QStringList files;
    for (const ListedFile& f : listSubfolders(m_folder))
        if (!f.name.startsWith(u'.'))
            folders << f.name;
    for (const ListedFile& f : listFolder(m_folder))
        if (!f.name.startsWith(u'.') && matchesAny(f.name, patterns))
            files << f.name;
    std::sort(folders.begin(), folders.end(), byName);
    std::sort(files.begin(), files.end(), byName);
    QList<Item> out;
    for (const QString& f : folders)
        out.append({f, true});
    for (const QString& f : files)
        out.append({f, false});
    return out;
}

QString OpenDialogModel::pathOf(const QString& typed) const {
    QString t = typed;
    if (t == u"~" || t.startsWith(u"~/"))
        t = QDir::homePath() + t.mid(1);
    return QDir::cleanPath(t.startsWith(u'/') ? t : m_folder + u'/' + t);
}

OpenDialogModel::Outcome OpenDialogModel::resolve(const QString& typed) {
    QString t = typed.trimmed();
    // A name pasted with its quotes is still the name.
    if (t.size() >= 2 && t.startsWith(u'"') && t.endsWith(u'"'))
        t = t.mid(1, t.size() - 2).trimmed();
    if (t.isEmpty())
        return {};
    const QString path = pathOf(t);
    const qsizetype slash = path.lastIndexOf(u'/');
    const QString name = path.mid(slash + 1);
    const QString parent = slash <= 0 ? QStringLiteral("/") : path.left(slash);
    if (isPattern(name)) {
        if (!setFolder(parent))
            return {Outcome::NotFound, parent};
        m_typedPatterns = patternsOf(name);
        return {Outcome::Filtered, QString()};
    }
    switch (kindOf(path)) {
    case Kind::Folder:
        setFolder(path);
        return {Outcome::Entered, QString()};
    case Kind::File:
    case Kind::Other:
        return {Outcome::Accepted, path};
    case Kind::None:
        break;
    }
    // A name typed without its extension finds the file that has the default one.
    if (!m_defaultExt.isEmpty() && !name.contains(u'.')) {
        const QString withExt = path + u'.' + m_defaultExt;
        if (kindOf(withExt) == Kind::File)
            return {Outcome::Accepted, withExt};
    }
    if ((m_flags & cdlOFNFileMustExist) ||
        ((m_flags & cdlOFNPathMustExist) && kindOf(parent) != Kind::Folder))
        return {Outcome::NotFound, path};
    return {Outcome::Accepted, path};
}

}  // namespace platform
