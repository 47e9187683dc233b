/*
 * Models the open dialog without widgets: a current folder, the parsed filters with a 1-based
 * index, and any typed patterns. m_folder changes only in setFolder, and only to a path checked to
 * be a listable folder; otherwise m_error keeps the reason. resolve and pick both go through
 * reach, which enters a folder and accepts anything else that exists, so the window acts on the
 * returned Outcome alone.
 */
#include "platform/dialogs/OpenDialogModel.h"

#include "platform/inputfile/InputFile.h"

#include <QCollator>
#include <QDir>
#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace platform {

namespace {

enum class Kind { None, File, Folder, Other };

// stat follows links and reads the path's bytes from inputPathBytes; an empty path or a failed
// stat is None, and a pipe or a device is Other.
Kind kindOf(const QString& path) {
    struct stat st {};
    if (path.isEmpty() || ::stat(inputPathBytes(path).constData(), &st) != 0)
        return Kind::None;
    return S_ISDIR(st.st_mode) ? Kind::Folder : S_ISREG(st.st_mode) ? Kind::File : Kind::Other;
}

bool isPattern(const QString& s) { return s.contains(u'*') || s.contains(u'?'); }

// Splits on ";" and trims each part: " *.a ; ;*.b" gives "*.a" and "*.b", with blank parts
// dropped.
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
        // The wildcard becomes a regular expression for the whole name, without case: "*.txt"
        // takes "A.TXT" but not "a.txt.bak".
        const QRegularExpression re(QRegularExpression::wildcardToRegularExpression(p),
                                    QRegularExpression::CaseInsensitiveOption);
        return re.match(name).hasMatch();
    });
}

// Sorted by keys made once per name: a folder of 20,000 songs compares keys, not names.
QStringList sortedByName(const QStringList& names) {
    // The C locale collates by code point alone, with no numbers and letter case first: a session
    // without a language still sorts as people read.
    QLocale locale;
    if (locale.language() == QLocale::C)
        locale = QLocale(QLocale::English, QLocale::UnitedStates);
    QCollator collator(locale);
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::vector<std::pair<QCollatorSortKey, qsizetype>> keys;
    keys.reserve(size_t(names.size()));
    for (qsizetype i = 0; i < names.size(); ++i)
        keys.emplace_back(collator.sortKey(names[i]), i);
    // Names the collation holds equal ("a" and "A") keep one order, whatever the folder's.
    std::sort(keys.begin(), keys.end(), [&](const auto& a, const auto& b) {
        const int c = a.first.compare(b.first);
        // Equal keys fall back to the names' code-unit order, so "A" sorts before "a" every time.
        return c != 0 ? c < 0 : names[a.second] < names[b.second];
    });
    QStringList out;
    out.reserve(names.size());
    for (const auto& k : keys)
        out << names[k.second];
    return out;
}

}  // namespace

QList<FileFilter> parseFileFilters(const QString& vbFilter) {
    QList<FileFilter> out;
    const QStringList parts = vbFilter.split(u'|');
    // Parts are read two at a time and an unpaired last part is dropped: "Text|*.txt|Odd" gives
    // one filter.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        out.append({parts[i], patternsOf(parts[i + 1])});
    if (out.isEmpty())
        out.append({QStringLiteral("All Files"), {QStringLiteral("*")}});
    return out;
}

OpenDialogModel::OpenDialogModel(const FileDialogRequest& request)
    : m_filters(parseFileFilters(request.filter)), m_defaultExt(request.defaultExt), m_flags(request.flags) {
    // m_filters is never empty, so the clamp has a valid range: an index of 0 or 9 with two
    // filters becomes 1 or 2.
    m_filterIndex = std::clamp(request.filterIndex, 1, int(m_filters.size()));
    m_initialName = request.fileName.mid(request.fileName.lastIndexOf(u'/') + 1);
    for (const QString& start : fileDialogStartFolders(request))
        if (setFolder(start))
            break;
    // Start folders that failed to list leave no error behind, whichever one was entered.
    m_error.clear();
}

// Walks up by the last slash, prepending each step: "/home/u/music" gives "/", "/home", "/home/u",
// "/home/u/music"; the home folder is appended only when it is not already among them.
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
    // A relative folder is taken from the current one and cleaned: "../c" from "/a/b" becomes
    // "/a/c".
    const QString clean = QDir::cleanPath(QDir(m_folder).absoluteFilePath(folder));
    if (const Kind kind = kindOf(clean); kind != Kind::Folder) {
        m_error = qt_error_string(kind == Kind::None ? ENOENT : ENOTDIR);
        return false;
    }
    // A folder this user may not read would show as an empty one.
    if (const QString why = folderListError(clean); !why.isEmpty()) {
        m_error = why;
        return false;
    }
    m_error.clear();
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
    // A changed filter drops any typed pattern, or items() would go on showing the typed one.
    m_typedPatterns.clear();
}

QList<OpenDialogModel::Item> OpenDialogModel::items() const {
    // Typed patterns win over the chosen filter; folders are never filtered.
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
    QList<Item> out;
    for (const QString& f : sortedByName(folders))
        out.append({f, true});
    for (const QString& f : sortedByName(files))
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
    // A name that is there as typed, blanks and quotes included, is that file; a pattern still filters.
    if (!typed.trimmed().isEmpty() && !isPattern(typed.mid(typed.lastIndexOf(u'/') + 1)))
        if (const QString exact = pathOf(typed); kindOf(exact) != Kind::None)
            if (const std::optional<Outcome> there = reach(exact))
                return *there;
    // Only reached when the text as typed named nothing or its last part was a pattern; from here
    // blanks and pasted quotes are stripped.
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
        if (kindOf(parent) != Kind::Folder)
            return {Outcome::NotFound, parent};
        if (const Outcome entered = enterOrRefuse(parent); entered.kind != Outcome::Entered)
            return entered;
        m_typedPatterns = patternsOf(name);
        return {Outcome::Filtered, QString()};
    }
    if (const std::optional<Outcome> there = reach(path))
        return *there;
    // A name typed without its extension finds the file that has the default one.
    if (!m_defaultExt.isEmpty() && !name.contains(u'.')) {
        // "song" with default extension "mp3" is accepted as "song.mp3" only when that is a
        // regular file.
        const QString withExt = path + u'.' + m_defaultExt;
        if (kindOf(withExt) == Kind::File)
            return {Outcome::Accepted, withExt};
    }
    // With neither flag a missing file is accepted as typed; FileMustExist refuses it,
    // PathMustExist refuses it only when its folder is missing.
    if ((m_flags & cdlOFNFileMustExist) ||
        ((m_flags & cdlOFNPathMustExist) && kindOf(parent) != Kind::Folder))
        return {Outcome::NotFound, path};
    return {Outcome::Accepted, path};
}

OpenDialogModel::Outcome OpenDialogModel::pick(const QString& name) {
    // A listed name never holds a slash; one that does names nothing of this folder.
    if (name.isEmpty() || name.contains(u'/'))
        return {Outcome::NotFound, m_folder + u'/' + name};
    const QString path = m_folder == u"/" ? u'/' + name : m_folder + u'/' + name;
    if (const std::optional<Outcome> there = reach(path))
        return *there;
    return {Outcome::NotFound, path};
}

std::optional<OpenDialogModel::Outcome> OpenDialogModel::reach(const QString& path) {
    switch (kindOf(path)) {
    case Kind::Folder:
        return enterOrRefuse(path);
    case Kind::File:
    case Kind::Other:
        return Outcome{Outcome::Accepted, path};
    case Kind::None:
        break;
    }
    return std::nullopt;
}

OpenDialogModel::Outcome OpenDialogModel::enterOrRefuse(const QString& folder) {
    // On failure the folder stays and the reason is copied from m_error for the window to show.
    if (!setFolder(folder))
        return {Outcome::Unreadable, folder, m_error};
    return {Outcome::Entered, QString()};
}

}  // namespace platform
