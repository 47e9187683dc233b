/*
 * Installs itself as the shell provider while it lives, recording each URL and program request and
 * answering every call with the preset result.
 */
#include "platform/shell/RecordingShell.h"

namespace platform {

RecordingShell::RecordingShell() {
    // Taken before setShell, so a nested double restores the one it replaced when destroyed in
    // reverse order.
    m_previous = &shell();
    setShell(this);
}

RecordingShell::~RecordingShell() {
    setShell(m_previous);
}

bool RecordingShell::openUrl(const QUrl &url) {
    opened.push_back(url);
    return result;
}

bool RecordingShell::startProgram(const QString &program, const QStringList &args) {
    started.push_back({program, args});
    return result;
}

} // namespace platform
