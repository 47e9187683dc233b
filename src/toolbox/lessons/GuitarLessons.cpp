#include "toolbox/lessons/GuitarLessons.h"

#include "platform/controls/ChoiceList.h"
#include "platform/dialogs/CommonDialog.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/fonts/Fonts.h"
#include "platform/inputfile/InputFile.h"
#include "platform/printer/PrinterSurface.h"
#include "platform/savefile/SaveFile.h"
#include "platform/userdata/UserData.h"
#include "toolbox/lessons/RtfReader.h"
#include "toolbox/shell/ToolLabel.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QPointer>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QThread>

#include <memory>
#include <vector>

#include <stdexcept>

namespace toolbox::lessons {

namespace {

// A lesson is a few pages of text; a file far larger is not one.
constexpr qint64 kMaxLessonBytes = 2 << 20;

// The lesson installed under that name stays until its replacement is whole: a source that cannot
// be read must not cost the user the copy they had. A source that is not a lesson file (a folder,
// pipe, device, or more than a lesson holds) throws SourceRefused before anything is written; a
// target that cannot be written throws WriteError with the reason.
struct SourceRefused {
    QString name;
    platform::InputBytes source;
};
bool replaceWithCopy(const QString& source, const QString& target) {
    platform::InputBytes in = platform::readInputFile(source, kMaxLessonBytes);
    if (in.status == platform::InputStatus::CannotOpen)
        return false;
    if (!in.ok())
        throw SourceRefused{QFileInfo(source).fileName(), std::move(in)};
    platform::saveUserDataFileOrThrow(target, in.bytes);
    return true;
}
const QString kFolder = QStringLiteral("My Guitar Lessons");
const char* const kPrintErrorText =
    "There was an error printing. If the problem persists, please contact Tech Support.";
}  // namespace

GuitarLessons::GuitarLessons(QWidget* parent, GuitarLessonsHost host)
    : Form(parent), m_host(std::move(host)) {
    setObjectName("picTool(1)");
    resize(440, 330);
    static const char* captions[5] = {"Learn to use the Guitar Lessons Tool...",
                                      "Install a new Guitar Lesson", "Uninstall this Guitar Lesson",
                                      "No Lesson Selected", "Print this Guitar Lesson"};
    static const int rows[5] = {3, 1, 2, -1, 0};
    for (int i = 0; i < 5; ++i) {
        auto* l = new ToolLabel(QString::fromLatin1(captions[i]), this);
        l->setObjectName(QString("lblLessonOption(%1)").arg(i));
        l->setCursor(Qt::PointingHandCursor);
        l->move(16, rows[i] < 0 ? 8 : 256 + 18 * rows[i]);
        l->adjustSize();
        l->onClick = [this, i] { lblLessonOption_Click(i); };
        l->onMouseMove = [this, i] { hoverHighlight(m_options, size_t(i)); };
        m_options[size_t(i)] = l;
    }
    QFont title = m_options[3]->font();
    title.setBold(true);
    m_options[3]->setFont(title);
    m_options[3]->adjustSize();
    m_text = new QTextEdit(this);
    m_text->setObjectName("txtLesson");
    m_text->setReadOnly(true);
    // Tab goes on to the next control instead of staying in the lesson.
    m_text->setTabChangesFocus(true);
    m_text->setGeometry(16, 32, 408, 216);
    m_text->setFont(platform::mapFont("Tahoma", 8.5));
    m_text->setPlainText("Select a Lesson by clicking on the Lesson Title above.");
    m_list = new controls::ChoiceList(this);
    m_list->setObjectName("lstLessons");
    m_list->setGeometry(16, 28, 300, 160);
    m_list->hide();
    connect(static_cast<controls::ChoiceList*>(m_list), &controls::ChoiceList::chosen, this,
            [this] { lstLessons_Click(); });
    popUpKeys(m_list, [this] { return m_options[3]; });
    // The title with the list it opens, the lesson, then the links from the top.
    std::vector<QWidget*> order{m_options[3], m_list, m_text};
    for (int row = 0; row < 4; ++row)
        for (int i = 0; i < 5; ++i)
            if (rows[i] == row)
                order.push_back(m_options[size_t(i)]);
    tabChain(order);
}

void GuitarLessons::refreshList() {
    m_list->clear();
    const QString folder = platform::userDataFolder(kFolder);
    if (!folder.isEmpty())
        m_list->addItems(platform::listUserDataFiles(folder, {QStringLiteral("*.rtf")}));
}

void GuitarLessons::InitLessonFolder() {
    if (platform::ensureUserDataFolder(kFolder).isEmpty())
        throw std::runtime_error("no lessons folder");
    refreshList();
}

namespace {

// A lesson of a few pages builds at once; a larger one is built off the window's thread so the
// window keeps answering while it loads.
constexpr qsizetype kBuildAtOnceBytes = 64 * 1024;

// The page lays a paragraph out in one piece, on the window's thread: a longer one is shown as
// paragraphs that go on from each other without spacing, so no piece holds the window up.
constexpr int kMaxParagraphChars = 4 * 1024;

void splitLongParagraphs(QTextDocument& doc) {
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        if (b.length() - 1 <= kMaxParagraphChars)
            continue;
        const QString text = b.text();
        std::vector<int> cuts;  // where each continuation starts, after a blank where there is one
        for (int from = 0; text.size() - from > kMaxParagraphChars;) {
            const int blank = int(text.lastIndexOf(u' ', from + kMaxParagraphChars - 1));
            from = blank > from ? blank + 1 : from + kMaxParagraphChars;
            cuts.push_back(from);
        }
        const QTextBlockFormat format = b.blockFormat();
        QTextBlockFormat last = format;  // keeps the paragraph's spacing after it
        last.setTopMargin(0);
        last.setTextIndent(0);
        QTextBlockFormat middle = last;
        middle.setBottomMargin(0);
        QTextCursor c(&doc);
        // From the end, so the positions still to cut at stay where they were.
        for (size_t i = cuts.size(); i-- > 0;) {
            c.setPosition(b.position() + cuts[i]);
            c.insertBlock(i + 1 == cuts.size() ? last : middle);
        }
        QTextBlockFormat first = format;
        first.setBottomMargin(0);
        QTextCursor(b).setBlockFormat(first);
        b = doc.findBlockByNumber(b.blockNumber() + int(cuts.size()));
    }
}

// Built off screen, then shown: a document on screen lays itself out again at every paragraph
// it is given. Null when the bytes are not a lesson.
QTextDocument* buildLesson(const QByteArray& rtf, const QFont& font) {
    auto lesson = std::make_unique<QTextDocument>();
    lesson->setUndoRedoEnabled(false);
    lesson->setDefaultFont(font);
    if (!readRtf(rtf, *lesson))
        return nullptr;
    splitLongParagraphs(*lesson);
    return lesson.release();
}

}  // namespace

void GuitarLessons::lstLessons_Click() {
    QListWidgetItem* item = m_list->currentItem();
    if (!item)
        return;
    const QString name = item->text();
    // A lesson still being built for an earlier click is not shown.
    const quint64 load = ++m_load;
    const platform::UserDataBytes file = platform::readUserDataFile(platform::userDataFile(kFolder, name), kMaxLessonBytes);
    if (file.status == platform::UserDataBytes::TooLarge) {
        m_list->hide();
        platform::MsgBox("The lesson '" + platform::displayText(name) + "' is too large to be a lesson and was not opened.",
                         platform::vbCritical, "Error");
        return;
    }
    const QFont font = m_text->document()->defaultFont();
    if (!file.ok() || file.bytes.size() <= kBuildAtOnceBytes) {
        showLesson(load, name, file.ok(), file.ok() ? buildLesson(file.bytes, font) : nullptr);
        return;
    }
    m_list->hide();
    const QPointer<GuitarLessons> self(this);
    QThread* const windowThread = thread();
    QThread* builder = QThread::create([self, load, name, bytes = file.bytes, font, windowThread] {
        QTextDocument* lesson = buildLesson(bytes, font);
        if (lesson)
            lesson->moveToThread(windowThread);
        QMetaObject::invokeMethod(
            qApp,
            [self, load, name, lesson] {
                if (self)
                    self->showLesson(load, name, true, lesson);
                else
                    delete lesson;
            },
            Qt::QueuedConnection);
    });
    connect(builder, &QThread::finished, builder, &QObject::deleteLater);
    builder->start();
}

void GuitarLessons::showLesson(quint64 load, const QString& name, bool read, QTextDocument* lesson) {
    if (load != m_load) {
        delete lesson;
        return;
    }
    if (read && !lesson) {
        m_list->hide();
        platform::MsgBox("The lesson '" + platform::displayText(name) + "' is corrupt and cannot be opened.",
                         platform::vbCritical, "Error");
        return;
    }
    if (lesson) {
        lesson->setParent(m_text);
        // The editor deletes the document it made itself; one of ours goes here.
        const QPointer<QTextDocument> shown = m_text->document();
        m_text->setDocument(lesson);
        if (shown && shown->parent() == m_text)
            delete shown.data();
    }
    m_text->moveCursor(QTextCursor::Start);
    m_text->setFocus();
    m_list->hide();
    m_options[3]->setText(name);
    m_options[3]->adjustSize();
    emit lessonShown();
}

void GuitarLessons::PrintLesson(const QString& pdfFile) {
    QPrinter printer(QPrinter::HighResolution);
    QString pdf = pdfFile;
    if (pdf.isEmpty() && !platform::printer::hasDefaultPrinter())
        pdf = platform::printer::defaultPdfPath();
    if (pdf.isEmpty()) {
        printer.setDocName(QStringLiteral("Plectrona"));
        printer.setPageSize(platform::printer::paperSize());
        m_text->document()->print(&printer);
        return;
    }
    platform::printer::PdfOutput output(pdf);
    QString failure;
    if (output.scratchPath().isEmpty()) {
        failure = output.finish();
    } else {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(output.scratchPath());
        printer.setDocName(QStringLiteral("Plectrona"));
        printer.setPageSize(platform::printer::paperSize());
        m_text->document()->print(&printer);
        // The print itself reports nothing: the PDF is checked whole before it takes its name.
        failure = output.finish();
    }
    if (failure.isEmpty())
        platform::MsgBox("No printer is installed. The lesson was printed to the file " + pdf + ".",
                         platform::vbInformation, "Done");
    else
        platform::MsgBox(QString::fromLatin1(kPrintErrorText) + "\n\n" + failure,
                         platform::vbOKOnly | platform::vbCritical, "Printing Error");
}

void GuitarLessons::lblLessonOption_Click(int Index) {
    try {
        switch (Index) {
        case 4:
            PrintLesson();
            break;
        case 0:
            if (m_host.showHelp)
                m_host.showHelp(6);
            break;
        case 1: {
            try {
                platform::CommonDialog dlg;
                dlg.DefaultExt = QStringLiteral("rtf");
                dlg.DialogTitle = QStringLiteral("Install Lesson");
                dlg.Filter = QStringLiteral("Plectrona Lessons (RTF) |*.rtf");
                if (dlg.ShowOpen()) {
                    const QString name = QFileInfo(dlg.FileName).fileName();
                    const QString target = platform::userDataFile(kFolder, name);
                    if (target.isEmpty())
                        throw std::runtime_error("bad lesson name");
                    if (platform::isSameFile(dlg.FileName, target))
                        throw std::runtime_error("lesson is its own copy");
                    if (!replaceWithCopy(dlg.FileName, target))
                        throw std::runtime_error("lesson not copied");
                    platform::MsgBox("The '" + name + "' lesson has been installed successfully.",
                                     platform::vbOKOnly | platform::vbInformation, "Lesson Installed");
                }
            } catch (const SourceRefused& e) {
                const QString name = platform::displayText(e.name);
                platform::MsgBox(e.source.status == platform::InputStatus::TooLarge
                                     ? "The lesson '" + name + "' is too large to be a lesson and was not installed."
                                     : platform::withReason("The lesson could not be installed.", e.source.error),
                                 platform::vbOKOnly | platform::vbCritical, "Error");
            } catch (const platform::WriteError& e) {
                // A full disk is not a bad lesson: the user hears why their copy was not made.
                platform::MsgBox(platform::withReason("The lesson could not be installed.", e.reason()),
                                 platform::vbOKOnly | platform::vbCritical, "Error");
            } catch (...) {
                // A failed install reports nothing.
            }
            refreshList();
            break;
        }
        case 2:
            if (QListWidgetItem* item = m_list->currentItem()) {
                const QString name = item->text();
                if (platform::MsgBox("Are you sure you wish to uninstall the " + name + " lesson?",
                                     platform::vbYesNo, "Confirmation Required") == platform::vbYes) {
                    const QString path = platform::userDataFile(kFolder, name);
                    if (!path.isEmpty())
                        platform::removeListedFile(path);
                }
                refreshList();
            }
            break;
        case 3:
            m_list->setVisible(!m_list->isVisible());
            if (m_list->isVisible()) {
                m_list->raise();
                // The keys choose from the list just opened.
                m_list->setFocus();
            }
            break;
        default:
            break;
        }
    } catch (...) {
        // Printing reports nothing of its own.
    }
}

}  // namespace toolbox::lessons
