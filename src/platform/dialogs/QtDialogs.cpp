#include "platform/dialogs/QtDialogs.h"

#include "platform/controls/ButtonKeys.h"
#include "platform/dialogs/OpenFileDialog.h"
#include "platform/inputfile/InputFile.h"

#include "platform/vb/Vb.h"

#include <QApplication>
#include <QCloseEvent>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace platform {

namespace {

QString titleOr(const QString &title) {
    return title.isEmpty() ? QCoreApplication::applicationName() : title;
}

struct ButtonSpec {
    QMessageBox::StandardButton button;
    int answer;
};

std::vector<ButtonSpec> buttonsFor(int style) {
    switch (buttonsOf(style)) {
    case vbOKCancel:
        return {{QMessageBox::Ok, vbOK}, {QMessageBox::Cancel, vbCancel}};
    case vbAbortRetryIgnore:
        return {
            {QMessageBox::Abort, vbAbort}, {QMessageBox::Retry, vbRetry}, {QMessageBox::Ignore, vbIgnore}};
    case vbYesNoCancel:
        return {{QMessageBox::Yes, vbYes}, {QMessageBox::No, vbNo}, {QMessageBox::Cancel, vbCancel}};
    case vbYesNo:
        return {{QMessageBox::Yes, vbYes}, {QMessageBox::No, vbNo}};
    case vbRetryCancel:
        return {{QMessageBox::Retry, vbRetry}, {QMessageBox::Cancel, vbCancel}};
    default:
        return {{QMessageBox::Ok, vbOK}};
    }
}

QMessageBox::Icon iconFor(int style) {
    switch (iconOf(style)) {
    case vbCritical:
        return QMessageBox::Critical;
    case vbQuestion:
        return QMessageBox::Question;
    case vbExclamation:
        return QMessageBox::Warning;
    case vbInformation:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

// Qt's box grows to the screen's limit and then wraps its text at blanks only: a word wider than
// that (a folder name of a long path) ran past the box's right edge, cut off. Such a word gets a
// zero-width break after each character. Those would come along in a copy of the text (a path
// pasted elsewhere would name nothing), so that box's text is not selectable.
class MessageBox : public QMessageBox {
public:
    using QMessageBox::QMessageBox;
    // A box with no Cancel (Yes/No) is answered by one of its buttons alone: Escape and the
    // window's close do nothing, where Qt would take No as the answer nobody gave.
    void setAnswerNeeded(bool needed) { m_answerNeeded = needed; }

protected:
    void keyPressEvent(QKeyEvent *e) override {
        if (m_answerNeeded && e->matches(QKeySequence::Cancel)) {
            e->accept();
            return;
        }
        QMessageBox::keyPressEvent(e);
    }
    // A button's answer closes the box without this (QDialog::done keeps the event from it).
    void closeEvent(QCloseEvent *e) override {
        if (m_answerNeeded) {
            e->ignore();
            return;
        }
        QMessageBox::closeEvent(e);
    }
    void showEvent(QShowEvent *e) override {
        QMessageBox::showEvent(e);
        auto *label = findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
        const QPoint centre = geometry().center();
        // Each round may narrow the box, so a word that fitted may no longer; the box narrows no
        // further than its own lower limit, which a few rounds reach.
        int round = 0;
        for (; label && round < 4 && label->minimumSizeHint().width() > label->width(); ++round) {
            setTextInteractionFlags(Qt::NoTextInteraction);
            setText(breakableWider(text(), QFontMetricsF(label->font()), label->contentsRect().width()));
        }
        // Narrowed, it stays where it was placed: over the middle of its window.
        if (round > 0)
            move(centre - rect().center());
    }

private:
    // The text with a break after each whole character of every word wider than width.
    static QString breakableWider(const QString &text, const QFontMetricsF &metrics, int width) {
        QString out;
        qsizetype at = 0;
        while (at < text.size()) {
            qsizetype end = at;
            while (end < text.size() && !text.at(end).isSpace())
                ++end;
            const QString word = text.mid(at, end - at);
            if (metrics.horizontalAdvance(word) > width) {
                // Between whole characters only: never inside a surrogate pair, never between a
                // letter and its combining accent.
                QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, word);
                qsizetype from = 0;
                for (qsizetype to = graphemes.toNextBoundary(); to > 0; to = graphemes.toNextBoundary()) {
                    out += QStringView(word).mid(from, to - from);
                    out += QChar(0x200B);
                    from = to;
                }
            } else {
                out += word;
            }
            while (end < text.size() && text.at(end).isSpace())
                out += text.at(end++);
            at = end;
        }
        return out;
    }

    bool m_answerNeeded = false;
};

// Qt's save dialog greys Save for a name longer than the system takes, and says nothing: a line
// under the name box says why while that lasts.
void explainRefusedNames(QFileDialog& dlg) {
    auto* name = dlg.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    auto* grid = qobject_cast<QGridLayout*>(dlg.layout());
    if (!name || !grid)
        return;
    auto* why = new QLabel(&dlg);
    why->setObjectName(QStringLiteral("nameProblem"));
    why->setWordWrap(true);
    why->setTextFormat(Qt::PlainText);
    why->hide();
    grid->addWidget(why, grid->rowCount(), 0, 1, grid->columnCount());
    const auto update = [&dlg, name, why] {
        const QString text = name->text();
        const QString file = text.mid(text.lastIndexOf(u'/') + 1);
        const long limit =
            ::pathconf(QFile::encodeName(dlg.directory().absolutePath()).constData(), _PC_NAME_MAX);
        const qint64 max = limit > 0 ? limit : 255;
        const qint64 bytes = QFile::encodeName(file).size();
        why->setText(bytes > max
                         ? QStringLiteral("This name is too long: a file name may hold at most %1 bytes, and "
                                          "this one has %2.")
                               .arg(max)
                               .arg(bytes)
                         : QString());
        why->setVisible(bytes > max);
    };
    QObject::connect(name, &QLineEdit::textChanged, why, update);
    QObject::connect(&dlg, &QFileDialog::directoryEntered, why, update);
    update();
}

constexpr char kFolderLinkPrefix[] = ".plectrona-folder-";

// The folder of a save dialog's links, held locked while the dialog is up: a later start that finds
// it unlocked knows its program is gone.
class FolderLinks {
public:
    FolderLinks() : m_dir(QDir::tempPath() + u'/' + QLatin1String(kFolderLinkPrefix) + QStringLiteral("XXXXXX")) {
        if (!m_dir.isValid())
            return;
        m_fd = ::open(QFile::encodeName(m_dir.path()).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (m_fd >= 0)
            ::flock(m_fd, LOCK_EX | LOCK_NB);
    }
    ~FolderLinks() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FolderLinks(const FolderLinks&) = delete;
    FolderLinks& operator=(const FolderLinks&) = delete;
    bool isValid() const { return m_fd >= 0; }
    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    int m_fd = -1;
};

} // namespace

void removeStaleFolderLinks() {
    const QByteArray temp = QFile::encodeName(QDir::tempPath());
    DIR* dir = ::opendir(temp.constData());
    if (!dir)
        return;
    const int tempFd = ::dirfd(dir);
    while (const dirent* e = ::readdir(dir)) {
        if (std::strncmp(e->d_name, kFolderLinkPrefix, sizeof kFolderLinkPrefix - 1) != 0)
            continue;
        // Only a real folder of this user's own, never one reached through a link.
        const int fd = ::openat(tempFd, e->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat st {};
        if (::fstat(fd, &st) != 0 || st.st_uid != ::getuid() || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            continue;
        }
        // The dialog put links there and nothing else; anything else keeps the folder.
        if (DIR* inside = ::fdopendir(::dup(fd))) {
            while (const dirent* link = ::readdir(inside)) {
                struct stat ls {};
                if (::fstatat(fd, link->d_name, &ls, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(ls.st_mode))
                    ::unlinkat(fd, link->d_name, 0);
            }
            ::closedir(inside);
        }
        ::unlinkat(tempFd, e->d_name, AT_REMOVEDIR);
        ::close(fd);
    }
    ::closedir(dir);
}

int QtDialogs::msgBox(const QString &prompt, int style, const QString &title) {
    // On the heap and watched: a window that goes while the box is up (the song's status window
    // at the song's end) deletes the box, its child, with it, and exec() then returns.
    QPointer<MessageBox> owned = new MessageBox(QApplication::activeWindow());
    struct Drop {
        QPointer<MessageBox> &box;
        ~Drop() { delete box.data(); }
    } drop{owned};
    MessageBox &box = *owned;
    box.setWindowTitle(titleOr(title));
    box.setTextFormat(Qt::PlainText); // a message may carry a user's text
    box.setText(prompt);
    box.setIcon(iconFor(style));
    const std::vector<ButtonSpec> specs = buttonsFor(style);
    QMessageBox::StandardButtons all;
    for (const ButtonSpec &s : specs)
        all |= s.button;
    box.setStandardButtons(all);
    const size_t def = std::min<size_t>(size_t(defaultButtonOf(style)), specs.size() - 1);
    box.setDefaultButton(specs[def].button);
    // Escape answers Cancel where there is one and OK on a lone OK; elsewhere nothing.
    bool cancels = false;
    for (const ButtonSpec &s : specs)
        if (s.answer == vbCancel || specs.size() == 1) {
            box.setEscapeButton(s.button);
            cancels = true;
        }
    box.setAnswerNeeded(!cancels);
    box.exec();
    if (!owned)
        return specs.size() == 1 ? vbOK : vbCancel;
    QAbstractButton *clicked = box.clickedButton();
    for (const ButtonSpec &s : specs)
        if (clicked && box.button(s.button) == clicked)
            return s.answer;
    return specs.size() == 1 ? vbOK : vbCancel;
}

std::optional<QString> QtDialogs::inputBox(const QString &prompt, const QString &title, const QString &def) {
    QInputDialog dlg(QApplication::activeWindow());
    dlg.setWindowTitle(titleOr(title));
    dlg.setInputMode(QInputDialog::TextInput);
    dlg.setLabelText(prompt);
    dlg.setTextValue(def);
    if (QLabel *label = dlg.findChild<QLabel *>())
        label->setTextFormat(Qt::PlainText);
    if (auto *buttons = dlg.findChild<QDialogButtonBox *>())
        controls::confirmWith(&dlg, qobject_cast<QPushButton *>(buttons->button(QDialogButtonBox::Ok)));
    if (dlg.exec() != QDialog::Accepted)
        return std::nullopt;
    return dlg.textValue();
}

std::optional<FileDialogAnswer> QtDialogs::fileDialog(const FileDialogRequest &request) {
    // Qt's own dialog leaves out names that are not UTF-8; ours lists them in their readable form.
    if (!request.save) {
        OpenFileDialog dlg(request, QApplication::activeWindow());
        if (dlg.exec() != QDialog::Accepted)
            return std::nullopt;
        return dlg.answer();
    }
    QFileDialog dlg(QApplication::activeWindow());
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    dlg.setWindowTitle(request.title.isEmpty() ? QStringLiteral("Save As") : request.title);
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setFileMode(QFileDialog::AnyFile);
    if (!(request.flags & cdlOFNOverwritePrompt))
        dlg.setOption(QFileDialog::DontConfirmOverwrite);
    const QStringList filters = qtNameFilters(request.filter);
    dlg.setNameFilters(filters);
    const int index = std::clamp(request.filterIndex, 1, int(filters.size()));
    dlg.selectNameFilter(filters[index - 1]);
    if (!request.defaultExt.isEmpty())
        dlg.setDefaultSuffix(request.defaultExt);
    // After an open the song is unnamed: the save starts where that song was found. Qt's dialog
    // reaches no folder whose name is not UTF-8, so such a folder is shown through a link of its
    // shown name, made for this dialog alone, and a file chosen there is named in that folder.
    QString startFolder, shownAs;
    std::unique_ptr<FolderLinks> aliases;
    // The link goes first, by itself: nothing of the folder it names is ever touched.
    struct DropLink {
        const QString& link;
        const QString& shown;
        ~DropLink() {
            if (!shown.isEmpty())
                ::unlink(QFile::encodeName(link).constData());
        }
    } dropLink{startFolder, shownAs};
    for (const QString& dir : fileDialogStartFolders(request)) {
        const QByteArray bytes = inputPathBytes(dir);
        struct stat st {};
        if (bytes.isEmpty() || ::stat(bytes.constData(), &st) != 0 || !S_ISDIR(st.st_mode))
            continue;
        startFolder = QFile::decodeName(bytes);
        if (QFile::encodeName(startFolder) != bytes) {
            aliases = std::make_unique<FolderLinks>();
            const QString link = aliases->path() + u'/' + QFileInfo(dir).fileName();
            if (!aliases->isValid() || ::symlink(bytes.constData(), QFile::encodeName(link).constData()) != 0)
                continue;
            startFolder = link;
            shownAs = dir;
        }
        dlg.setDirectory(startFolder);
        break;
    }
    if (!request.fileName.isEmpty())
        dlg.selectFile(QFileInfo(request.fileName).fileName());
    explainRefusedNames(dlg);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return std::nullopt;
    FileDialogAnswer a;
    QString chosen = dlg.selectedFiles().first();
    // The links' folder goes with the dialog: a name picked in it, beside the link or through it,
    // is named in the folder the link stands for.
    if (!shownAs.isEmpty()) {
        if (chosen.startsWith(startFolder + u'/'))
            chosen = shownAs + chosen.mid(startFolder.size());
        else if (chosen.startsWith(aliases->path() + u'/'))
            chosen = shownAs + chosen.mid(aliases->path().size());
    }
    a.fileName = withDefaultExtension(chosen, request.defaultExt);
    rememberChosenFile(a.fileName);
    a.filterIndex = int(filters.indexOf(dlg.selectedNameFilter())) + 1;
    if (a.filterIndex < 1)
        a.filterIndex = index;
    return a;
}

std::optional<uint32_t> QtDialogs::colorDialog(uint32_t initial, const QString &title) {
    const QColor start(vb::red(initial), vb::green(initial), vb::blue(initial));
    // Untitled, the dialog takes the common dialog's own caption, as the file dialogs do.
    const QColor c = QColorDialog::getColor(start, QApplication::activeWindow(),
                                            title.isEmpty() ? QStringLiteral("Color") : title,
                                            QColorDialog::DontUseNativeDialog);
    if (!c.isValid())
        return std::nullopt;
    return vb::rgb(c.red(), c.green(), c.blue());
}

} // namespace platform
