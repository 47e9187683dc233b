/*
 * Each call to the dialog provider is recorded in m_shown and then answered from that kind's own
 * queue, oldest answer first. The constructor installs this object as the provider through
 * setDialogs, and the destructor puts back the one it found, so nested recorders must be destroyed
 * in reverse order. When a queue is empty, unscripted() runs, and the call returns a cancel.
 */
#include "platform/dialogs/RecordingDialogs.h"

#include <cstdio>
#include <cstdlib>

namespace platform {

namespace {
// Names a kind only for the abort message; the return after the switch covers a value outside the
// enum.
const char *kindName(RecordingDialogs::Kind k) {
    switch (k) {
    case RecordingDialogs::Kind::MsgBox:
        return "message box";
    case RecordingDialogs::Kind::InputBox:
        return "input box";
    case RecordingDialogs::Kind::Open:
        return "open dialog";
    case RecordingDialogs::Kind::Save:
        return "save dialog";
    case RecordingDialogs::Kind::Color:
        return "colour dialog";
    }
    return "dialog";
}
} // namespace

RecordingDialogs::RecordingDialogs() {
    m_previous = &dialogs();
    setDialogs(this);
}

RecordingDialogs::~RecordingDialogs() {
    setDialogs(m_previous);
}

// Copies the matching records and keeps the order in which they were shown.
std::vector<RecordingDialogs::Shown> RecordingDialogs::shown(Kind kind) const {
    std::vector<Shown> out;
    for (const Shown &s : m_shown)
        if (s.kind == kind)
            out.push_back(s);
    return out;
}

// Drops the records and any unused answers alike, so pending() reads 0 afterwards.
void RecordingDialogs::clear() {
    m_shown.clear();
    m_msg.clear();
    m_input.clear();
    m_file.clear();
    m_color.clear();
}

void RecordingDialogs::unscripted(const Shown &s) {
    if (m_onUnscripted) {
        m_onUnscripted(s);
        return;
    }
    // Flushed before abort so the message naming the box is not lost.
    std::fprintf(stderr, "Unscripted %s: title \"%s\", prompt \"%s\"\n", kindName(s.kind),
                 qPrintable(s.title), qPrintable(s.prompt));
    std::fflush(stderr);
    std::abort();
}

int RecordingDialogs::msgBox(const QString &prompt, int style, const QString &title) {
    // Recorded before the queue is checked, so an unscripted box still shows up in shown().
    Shown s{Kind::MsgBox, prompt, title, style, {}, {}, 0};
    m_shown.push_back(s);
    if (m_msg.empty()) {
        unscripted(s);
        return vbCancel;
    }
    const int a = m_msg.front();
    m_msg.pop_front();
    return a;
}

std::optional<QString> RecordingDialogs::inputBox(const QString &prompt, const QString &title,
                                                  const QString &def) {
    Shown s{Kind::InputBox, prompt, title, 0, def, {}, 0};
    m_shown.push_back(s);
    if (m_input.empty()) {
        unscripted(s);
        return std::nullopt;
    }
    // A nullopt entry is a scripted cancel; the front is read fully before it is popped.
    const bool cancel = !m_input.front().has_value();
    const QString text = m_input.front().value_or(QString());
    m_input.pop_front();
    if (cancel)
        return std::nullopt;
    return text;
}

std::optional<FileDialogAnswer> RecordingDialogs::fileDialog(const FileDialogRequest &request) {
    Shown s{request.save ? Kind::Save : Kind::Open, {}, request.title, 0, {}, request, 0};
    m_shown.push_back(s);
    if (m_file.empty()) {
        unscripted(s);
        return std::nullopt;
    }
    const bool cancel = !m_file.front().has_value();
    FileDialogAnswer a = m_file.front().value_or(FileDialogAnswer{});
    m_file.pop_front();
    if (cancel)
        return std::nullopt;
    // A scripted index of 0 or below keeps the request's own index: with request index 2 and
    // answerFile's default 0, the answer's filterIndex is 2.
    if (a.filterIndex <= 0)
        a.filterIndex = request.filterIndex;
    return a;
}

std::optional<uint32_t> RecordingDialogs::colorDialog(uint32_t initial, const QString &title) {
    Shown s{Kind::Color, {}, title, 0, {}, {}, initial};
    m_shown.push_back(s);
    if (m_color.empty()) {
        unscripted(s);
        return std::nullopt;
    }
    std::optional<uint32_t> a = m_color.front();
    m_color.pop_front();
    return a;
}

} // namespace platform
