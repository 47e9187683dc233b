#pragma once
// The open dialog: a folder's files through the read-only listing of platform/inputfile, so that
// a song whose name is not UTF-8 is listed and chosen like any other. What it shows and decides is
// OpenDialogModel; this is the window over it.

#include "platform/controls/Form.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/dialogs/OpenDialogModel.h"

#include <QDialog>

#include <optional>

class QComboBox;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QToolButton;

namespace platform {

class OpenFileDialog : public controls::Form<QDialog> {
public:
    explicit OpenFileDialog(const FileDialogRequest& request, QWidget* parent = nullptr);

    // The chosen file once the dialog was accepted.
    const std::optional<FileDialogAnswer>& answer() const { return m_answer; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    void openClicked();
    void itemChosen(QListWidgetItem* item);
    void enter(const QString& folder);
    void goUp();
    void act(const OpenDialogModel::Outcome& outcome);
    void choose(const QString& path);
    void folderChanged();

    OpenDialogModel m_model;
    QComboBox* m_lookIn = nullptr;
    QToolButton* m_up = nullptr;
    QListWidget* m_list = nullptr;
    QLineEdit* m_name = nullptr;
    QComboBox* m_type = nullptr;
    QPushButton* m_open = nullptr;
    QPushButton* m_cancel = nullptr;
    std::optional<FileDialogAnswer> m_answer;
    bool m_pickedFolder = false;
    // The file picked in the list while the box still shows its name as the list gave it.
    QString m_pickedFile;
};

}  // namespace platform
