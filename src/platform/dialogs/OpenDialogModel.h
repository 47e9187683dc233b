#pragma once
// What the open dialog shows and decides, without a window: the folder it looks in, the files the
// chosen filter lets through and what a typed name means. Folders are listed through the
// read-only listing of platform/inputfile, so a name that is not UTF-8 is shown in its readable
// form and the path given back reaches it.

#include "platform/dialogs/Dialogs.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace platform {

// One entry of a "Desc|*.a;*.b|..." filter list.
struct FileFilter {
    QString description;
    QStringList patterns;
};
// The entries of a filter list; "All Files|*" when it names none.
QList<FileFilter> parseFileFilters(const QString& vbFilter);

class OpenDialogModel {
public:
    struct Item {
        QString name;  // as shown, and as typed to reach it
        bool folder = false;
        bool operator==(const Item&) const = default;
    };

    // What a typed name or path came to.
    struct Outcome {
        enum Kind {
            Nothing,     // an empty box
            Entered,     // a folder: the dialog now looks in it
            Filtered,    // a pattern ("*.txt"): the list now shows what it lets through
            Accepted,    // a file: path is the answer
            NotFound,    // nothing there when the file or its folder must exist: path names it
            Unreadable,  // a folder this user may not list: path names it, reason says why
        } kind = Nothing;
        QString path;
        QString reason = {};
    };

    // Starts in the first of fileDialogStartFolders that can be listed.
    explicit OpenDialogModel(const FileDialogRequest& request);

    const QString& folder() const { return m_folder; }
    // The folder and the ones above it, the top first; then the home folder when it is not one.
    QStringList lookIn() const;
    // False, and the folder stays, when folder cannot be listed; error() then says why.
    bool setFolder(const QString& folder);
    bool up();
    const QString& error() const { return m_error; }

    const QList<FileFilter>& filters() const { return m_filters; }
    int filterIndex() const { return m_filterIndex; }  // 1-based
    void setFilterIndex(int index);

    // The subfolders, then the files the filter (or a typed pattern) lets through, each by name,
    // digits read as numbers ("9" before "10") and letter case aside, as Qt's file dialog sorts.
    // Hidden names (a leading dot) are left out; typed, they still open.
    QList<Item> items() const;
    // The name the box starts with: the request's file name without its folder.
    QString initialName() const { return m_initialName; }

    // What a typed name or path means: blanks around it and quotes pasted with it go, "*" and "?"
    // make a pattern, a name without an extension may have the default one.
    Outcome resolve(const QString& typed);
    // A name as the list shows it, taken as it stands: the folder's entry of exactly that name.
    Outcome pick(const QString& name);

private:
    QString pathOf(const QString& typed) const;
    Outcome enterOrRefuse(const QString& folder);
    // A folder there is entered, anything else there is the choice; nothing when nothing is there.
    std::optional<Outcome> reach(const QString& path);
    QString m_folder;
    QString m_error;
    QList<FileFilter> m_filters;
    int m_filterIndex = 1;
    QStringList m_typedPatterns;
    QString m_initialName;
    QString m_defaultExt;
    int m_flags = 0;
};

}  // namespace platform
