#pragma once
// The real dialogs: Qt's own (non-native) message box, input box, file and colour dialogs,
// modal over the active window.

#include "platform/dialogs/Dialogs.h"

namespace platform {

class QtDialogs : public Dialogs {
public:
    int msgBox(const QString &prompt, int style, const QString &title) override;
    std::optional<QString> inputBox(const QString &prompt, const QString &title, const QString &def) override;
    std::optional<FileDialogAnswer> fileDialog(const FileDialogRequest &request) override;
    std::optional<uint32_t> colorDialog(uint32_t initial, const QString &title) override;
};

// Removes the folder links that a save dialog of this user left behind when its program was
// killed; those of a dialog still open, and other users' ones, stay.
void removeStaleFolderLinks();

} // namespace platform
