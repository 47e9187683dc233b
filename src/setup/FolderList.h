#pragma once
// A folder list: the open folder's ancestors, the open folder, then its subfolders. A double
// click, or Return on the highlighted row, opens a folder; a single click or an arrow only
// highlights it.

#include <QListWidget>
#include <QString>

namespace setup {

class FolderList : public QListWidget {
    Q_OBJECT
public:
    explicit FolderList(QWidget* parent);

    // The open folder, without a closing separator except at the root; "" when none is open.
    QString path() const { return m_path; }
    // Opens an existing, readable folder (false otherwise, leaving the list as it was);
    // "" closes the list.
    bool setPath(const QString& folder);
    // The folder that a row stands for.
    QString folderAt(int row) const;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void fill();
    void openRow(QListWidgetItem* item);

    QString m_path;
};

}  // namespace setup
