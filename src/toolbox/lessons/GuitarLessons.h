#pragma once
// The Guitar Lessons page of the toolbox: RTF lessons in "My Guitar Lessons", shown, printed,
// installed by copying and uninstalled by deleting.

#include "platform/controls/Form.h"

#include <QWidget>

#include <array>
#include <functional>

class QListWidget;
class QTextDocument;
class QTextEdit;

namespace toolbox {
class ToolLabel;
}

namespace toolbox::lessons {

struct GuitarLessonsHost {
    std::function<void(int)> showHelp;
};

class GuitarLessons : public controls::Form<QWidget> {
    Q_OBJECT
public:
    explicit GuitarLessons(QWidget* parent = nullptr, GuitarLessonsHost host = {});
    void setHost(GuitarLessonsHost host) { m_host = std::move(host); }

    // Lists the lessons folder, creating it when missing; throws when it cannot be made.
    void InitLessonFolder();
    void lstLessons_Click();
    void lblLessonOption_Click(int Index);
    void refreshList();
    // Prints the lesson on the default printer, or into pdfFile when given (or when there is none).
    // Without a printer the lesson goes to a PDF, at pdfFile when one is given; the user is told
    // where, or that it could not be written.
    void PrintLesson(const QString& pdfFile = QString());

    QListWidget* lstLessons() const { return m_list; }
    QTextEdit* txtLesson() const { return m_text; }
    ToolLabel* lblLessonOption(int i) const { return m_options.at(size_t(i)); }

signals:
    // A chosen lesson is on the page (a large one some time after the click).
    void lessonShown();

private:
    // The end of a click: the lesson built for click number `load`, shown unless a later click
    // came; `read` false when the file could not be read (nothing changes but the title).
    void showLesson(quint64 load, const QString& name, bool read, QTextDocument* lesson);

    GuitarLessonsHost m_host;
    QListWidget* m_list = nullptr;
    QTextEdit* m_text = nullptr;
    std::array<ToolLabel*, 5> m_options{};
    quint64 m_load = 0;  // the number of the last click on a lesson
};

}  // namespace toolbox::lessons
