/*
 * A window whose widgets feed an OpenDialogModel and redraw from it. refresh() rebuilds the
 * look-in combo and the list from the model; selections and typing set m_pickedFile and
 * m_pickedFolder, which openClicked reads to tell a listed name from a typed one. Each model
 * answer goes to act(), which re-lists, warns in a message box or, for an accepted path, stores
 * the answer, remembers its folder and accepts the dialog.
 */
#include "platform/dialogs/OpenFileDialog.h"

#include "platform/controls/ButtonKeys.h"
#include "platform/controls/DropDown.h"
#include "platform/inputfile/InputFile.h"

#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace platform {

namespace {
// Item data role holding whether a list row is a folder; refresh sets it and every click and key
// handler reads it.
constexpr int kFolderRole = Qt::UserRole;
}

OpenFileDialog::OpenFileDialog(const FileDialogRequest& request, QWidget* parent)
    : Form(parent), m_model(request) {
    setWindowTitle(request.title.isEmpty() ? QStringLiteral("Open") : request.title);

    m_lookIn = new controls::DropDown(this);
    m_lookIn->setObjectName("lookIn");
    m_lookIn->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_lookIn->setMinimumContentsLength(30);
    auto* lookInLabel = new QLabel(QStringLiteral("Look &in:"), this);
    lookInLabel->setBuddy(m_lookIn);
    m_up = new QToolButton(this);
    m_up->setObjectName("up");
    m_up->setIcon(style()->standardIcon(QStyle::SP_FileDialogToParent));
    m_up->setToolTip(QStringLiteral("Up One Level (Backspace)"));
    m_up->setAccessibleName(QStringLiteral("Up One Level"));

    m_list = new QListWidget(this);
    m_list->setObjectName("files");
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    // The dialog watches the list's keys so Backspace can go up, in eventFilter.
    m_list->installEventFilter(this);

    m_name = new QLineEdit(this);
    m_name->setObjectName("fileName");
    auto* nameLabel = new QLabel(QStringLiteral("File &name:"), this);
    nameLabel->setBuddy(m_name);
    m_type = new controls::DropDown(this);
    m_type->setObjectName("fileType");
    auto* typeLabel = new QLabel(QStringLiteral("Files of &type:"), this);
    typeLabel->setBuddy(m_type);
    for (const FileFilter& f : m_model.filters())
        m_type->addItem(f.description);
    // The combo counts from 0 and the model from 1.
    m_type->setCurrentIndex(m_model.filterIndex() - 1);

    m_open = new QPushButton(QStringLiteral("&Open"), this);
    m_open->setObjectName("open");
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setObjectName("cancel");
    controls::confirmWith(this, m_open);

    auto* top = new QHBoxLayout;
    top->addWidget(lookInLabel);
    top->addWidget(m_lookIn, 1);
    top->addWidget(m_up);
    auto* bottom = new QGridLayout;
    bottom->addWidget(nameLabel, 0, 0);
    bottom->addWidget(m_name, 0, 1);
    bottom->addWidget(m_open, 0, 2);
    bottom->addWidget(typeLabel, 1, 0);
    bottom->addWidget(m_type, 1, 1);
    bottom->addWidget(m_cancel, 1, 2);
    bottom->setColumnStretch(1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_list, 1);
    layout->addLayout(bottom);

    setTabOrder(m_lookIn, m_up);
    setTabOrder(m_up, m_list);
    setTabOrder(m_list, m_name);
    setTabOrder(m_name, m_type);
    setTabOrder(m_type, m_open);
    setTabOrder(m_open, m_cancel);

    // Each look-in entry shows native separators but carries the model's path as its data, which
    // is what enter() gets.
    connect(m_lookIn, &QComboBox::activated, this,
            [this](int index) { enter(m_lookIn->itemData(index).toString()); });
    connect(m_up, &QToolButton::clicked, this, &OpenFileDialog::goUp);
    connect(m_type, &QComboBox::activated, this, [this](int index) {
        m_model.setFilterIndex(index + 1);
        refresh();
    });
    // A file the user selects is named in the box; the list taking the focus changes nothing.
    // A folder the user selects is what Open opens, until a name is typed.
    connect(m_list, &QListWidget::itemSelectionChanged, this, [this] {
        const QList<QListWidgetItem*> selected = m_list->selectedItems();
        // m_pickedFolder is recomputed on every change, so clearing the selection clears it too.
        m_pickedFolder = !selected.isEmpty() && selected.first()->data(kFolderRole).toBool();
        if (!selected.isEmpty() && !m_pickedFolder) {
            m_pickedFile = selected.first()->text();
            m_name->setText(m_pickedFile);
        }
    });
    // Only user typing, not setText, breaks the link to the list: Open then resolves the text
    // instead of picking.
    connect(m_name, &QLineEdit::textEdited, this, [this] {
        m_pickedFolder = false;
        m_pickedFile.clear();
    });
    // Return in the list reaches the default button, which looks at the list first.
    connect(m_list, &QListWidget::itemDoubleClicked, this, &OpenFileDialog::itemChosen);
    connect(m_open, &QPushButton::clicked, this, &OpenFileDialog::openClicked);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);

    // The name is set before refresh() so refresh can make the named file current in the list.
    m_name->setText(m_model.initialName());
    refresh();
    // At least 520 by 340, larger when the layout asks.
    resize(sizeHint().expandedTo(QSize(520, 340)));
    m_name->setFocus();
    m_name->selectAll();
}

void OpenFileDialog::refresh() {
    m_lookIn->clear();
    const QStringList folders = m_model.lookIn();
    for (const QString& f : folders)
        m_lookIn->addItem(style()->standardIcon(QStyle::SP_DirIcon), QDir::toNativeSeparators(f), f);
    m_lookIn->setCurrentIndex(int(folders.indexOf(m_model.folder())));
    m_up->setEnabled(m_model.folder() != u"/");

    m_list->clear();
    const QIcon folderIcon = style()->standardIcon(QStyle::SP_DirIcon);
    const QIcon fileIcon = style()->standardIcon(QStyle::SP_FileIcon);
    for (const OpenDialogModel::Item& i : m_model.items()) {
        auto* item = new QListWidgetItem(i.folder ? folderIcon : fileIcon, i.name, m_list);
        item->setData(kFolderRole, i.folder);
    }
    // The file named in the box is the one shown current, as far as the list has it.
    const QList<QListWidgetItem*> named = m_list->findItems(m_name->text(), Qt::MatchExactly);
    // Only a file row of that exact name is made current; a folder of that name is left alone.
    if (!named.isEmpty() && !named.first()->data(kFolderRole).toBool()) {
        m_list->setCurrentItem(named.first());
        m_list->scrollToItem(named.first());
    }
}

void OpenFileDialog::enter(const QString& folder) {
    // A refused folder keeps the model where it was; the message names the folder asked for, with
    // the model's reason.
    if (!m_model.setFolder(folder)) {
        act({OpenDialogModel::Outcome::Unreadable, folder, m_model.error()});
        return;
    }
    folderChanged();
}

// A name from the folder just left names nothing in the new one.
void OpenFileDialog::folderChanged() {
    m_name->clear();
    m_pickedFile.clear();
    refresh();
}

void OpenFileDialog::goUp() {
    // Both are read before up() changes the folder: from selects the folder just left, above names
    // the target in a refusal message; "/a" gives from "a" and above "/".
    const QString from = m_model.folder().mid(m_model.folder().lastIndexOf(u'/') + 1);
    const QString above = m_model.folder().left(std::max<qsizetype>(m_model.folder().lastIndexOf(u'/'), 1));
    if (m_model.folder() == u"/")
        return;
    if (!m_model.up()) {
        act({OpenDialogModel::Outcome::Unreadable, above, m_model.error()});
        return;
    }
    folderChanged();
    // The folder just left is where the user goes on from.
    for (int i = 0; i < m_list->count(); ++i)
        if (m_list->item(i)->data(kFolderRole).toBool() && m_list->item(i)->text() == from) {
            m_list->setCurrentRow(i);
            m_list->scrollToItem(m_list->item(i));
        }
}

void OpenFileDialog::itemChosen(QListWidgetItem* item) {
    if (!item)
        return;
    if (item->data(kFolderRole).toBool()) {
        // The separator is added only when the folder does not end in one, so "/" and "x" give
        // "/x".
        enter(m_model.folder() + (m_model.folder().endsWith(u'/') ? "" : "/") + item->text());
        return;
    }
    // A name from the list is taken as it stands: no pattern, no trimming, no quotes.
    m_pickedFile = item->text();
    // The text is set before pick so it still matches m_pickedFile if the pick ends in a warning
    // and Open is pressed again.
    m_name->setText(m_pickedFile);
    act(m_model.pick(m_pickedFile));
}

void OpenFileDialog::openClicked() {
    QListWidgetItem* current = m_list->currentItem();
    // Return with the list focused chooses its current row, file or folder.
    const bool fromList = m_list->hasFocus() && current;
    // Without list focus, a folder row is entered only while it is still the selected one the user
    // picked; otherwise a name that came from the list is picked as it stands and anything else is
    // resolved.
    if (current &&
        (fromList || (current->data(kFolderRole).toBool() && m_pickedFolder && current->isSelected()))) {
        itemChosen(current);
        return;
    }
    if (!m_pickedFile.isEmpty() && m_name->text() == m_pickedFile) {
        act(m_model.pick(m_pickedFile));
        return;
    }
    act(m_model.resolve(m_name->text()));
}

void OpenFileDialog::act(const OpenDialogModel::Outcome& outcome) {
    // Every Outcome lands here; only Accepted closes the dialog.
    switch (outcome.kind) {
    case OpenDialogModel::Outcome::Nothing:
        return;
    case OpenDialogModel::Outcome::Entered:
    case OpenDialogModel::Outcome::Filtered:
        // Entering or filtering empties the name box and re-lists.
        folderChanged();
        return;
    case OpenDialogModel::Outcome::Unreadable:
        // The user stays where they were, and hears why.
        MsgBox(QDir::toNativeSeparators(outcome.path) + u'\n' +
                   withReason(QStringLiteral("The folder cannot be opened."), outcome.reason),
               vbExclamation, windowTitle());
        // refresh() puts the look-in combo back on the folder still in use, since activating
        // another entry already changed its shown item.
        refresh();
        return;
    case OpenDialogModel::Outcome::NotFound:
        MsgBox(QDir::toNativeSeparators(outcome.path) +
                   QStringLiteral("\nFile not found.\nCheck the file name and try again."),
               vbExclamation, windowTitle());
        // The name stays and is selected so the user can correct it.
        m_name->setFocus();
        m_name->selectAll();
        return;
    case OpenDialogModel::Outcome::Accepted:
        choose(outcome.path);
        return;
    }
}

void OpenFileDialog::choose(const QString& path) {
    // The answer carries the 1-based filter index in use along with the path.
    m_answer = FileDialogAnswer{path, m_model.filterIndex()};
    rememberChosenFile(path);
    accept();
}

bool OpenFileDialog::eventFilter(QObject* watched, QEvent* event) {
    // Backspace in the list goes up a folder.
    if (watched == m_list && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Backspace) {
        goUp();
        // Consuming the key keeps the list from handling Backspace itself.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace platform
