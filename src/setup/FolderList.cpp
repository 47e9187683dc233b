/*
 * A list widget showing the open folder's path from the root down, followed by its subfolders one
 * indent level deeper. Each row keeps its full folder path in item data, separate from the
 * indented text it displays. setPath checks and stores a folder, then fill rebuilds every row. A
 * double click, or Return on a row other than the open folder, passes that row's stored path back
 * into setPath.
 */
#include "setup/FolderList.h"

#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QStyle>

namespace setup {

namespace {
// Holds each row's full, cleaned folder path, since the displayed text is indented and shortened;
// setPath, folderAt and keyPressEvent read this role, never the text.
constexpr int kFolderRole = Qt::UserRole;
}

FolderList::FolderList(QWidget* parent) : QListWidget(parent) {
    setSelectionMode(QAbstractItemView::SingleSelection);
    connect(this, &QListWidget::itemDoubleClicked, this, &FolderList::openRow);
}

// Rejects relative paths and folders that cannot be listed or entered (read and execute bits)
// without touching m_path or the rows; cleanPath drops a closing separator, so "/home/u/" becomes
// "/home/u".
bool FolderList::setPath(const QString& folder) {
    if (folder.isEmpty()) {
        m_path.clear();
        clear();
        return true;
    }
    const QFileInfo info(folder);
    if (!QDir::isAbsolutePath(folder) || !info.isDir() || !info.isReadable() || !info.isExecutable())
        return false;
    m_path = QDir::cleanPath(info.absoluteFilePath());
    fill();
    return true;
}

QString FolderList::folderAt(int row) const {
    const QListWidgetItem* it = item(row);
    return it ? it->data(kFolderRole).toString() : QString();
}

void FolderList::openRow(QListWidgetItem* item) {
    // A row whose folder has since vanished makes setPath return false, and the list stays as it
    // was.
    if (item)
        setPath(item->data(kFolderRole).toString());
}

void FolderList::keyPressEvent(QKeyEvent* event) {
    // Return opens the highlighted folder; on the folder already open it goes on as the window's
    // default button does.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Return with a modifier, or on the open folder's own row, falls through to QListWidget so the
    // dialog's default button still sees it.
    if (enter && event->modifiers() == Qt::NoModifier && currentItem() &&
        currentItem()->data(kFolderRole).toString() != m_path) {
        openRow(currentItem());
        event->accept();
        return;
    }
    QListWidget::keyPressEvent(event);
}

void FolderList::fill() {
    clear();
    QStringList chain;
    // Prepends each level while climbing with cdUp, so "/home/u" yields "/", "/home", "/home/u";
    // stops at the root or when cdUp fails.
    for (QDir d(m_path);;) {
        chain.prepend(d.absolutePath());
        if (d.isRoot() || !d.cdUp())
            break;
    }
    const QIcon closed = style()->standardIcon(QStyle::SP_DirClosedIcon);
    const QIcon open = style()->standardIcon(QStyle::SP_DirOpenIcon);
    int depth = 0;
    for (const QString& f : chain) {
        // The root row shows its full path because its fileName is empty; deeper rows are indented
        // two spaces per level.
        const QString name = depth == 0 ? f : QFileInfo(f).fileName();
        auto* it = new QListWidgetItem(open, QString(depth * 2, u' ') + name, this);
        it->setData(kFolderRole, f);
        ++depth;
    }
    setCurrentRow(count() - 1);
    // At this point depth equals the chain length, so subfolders sit one level below the open
    // folder; "." and ".." are left out.
    const QFileInfoList subs =
        QDir(m_path).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& s : subs) {
        auto* it = new QListWidgetItem(closed, QString(depth * 2, u' ') + s.fileName(), this);
        it->setData(kFolderRole, QDir::cleanPath(s.absoluteFilePath()));
    }
}

}  // namespace setup
