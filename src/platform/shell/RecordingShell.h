#pragma once
// Test double of the shell: records what would have been opened or started.

#include "platform/shell/Shell.h"

#include <vector>

namespace platform {

class RecordingShell : public Shell {
public:
    struct Started {
        QString program;
        QStringList args;
    };

    // Installs itself as the provider; the destructor restores the previous one.
    RecordingShell();
    ~RecordingShell() override;
    RecordingShell(const RecordingShell &) = delete;
    RecordingShell &operator=(const RecordingShell &) = delete;

    bool openUrl(const QUrl &url) override;
    bool startProgram(const QString &program, const QStringList &args) override;

    std::vector<QUrl> opened;
    std::vector<Started> started;
    bool result = true; // what each call reports

private:
    Shell *m_previous = nullptr;
};

} // namespace platform
