/*
 * Copies the public members into a request for the current dialogs() provider and writes the
 * answer back only when one comes; a cancel sets m_cancelled, then throws DialogCancelled under
 * CancelError or returns false.
 */
#include "platform/dialogs/CommonDialog.h"

namespace platform {

bool CommonDialog::showFile(bool save) {
    FileDialogRequest r;
    r.save = save;
    r.title = DialogTitle;
    r.filter = Filter;
    r.filterIndex = FilterIndex;
    r.fileName = FileName;
    r.initDir = InitDir;
    r.defaultExt = DefaultExt;
    r.flags = Flags;
    const std::optional<FileDialogAnswer> a = dialogs().fileDialog(r);
    m_cancelled = !a.has_value();
    if (m_cancelled) {
        if (CancelError)
            throw DialogCancelled();
        return false;
    }
    // "notes" with DefaultExt "txt" becomes "notes.txt"; an index of 0 or less from the provider
    // keeps the old FilterIndex.
    FileName = withDefaultExtension(a->fileName, DefaultExt);
    if (a->filterIndex > 0)
        FilterIndex = a->filterIndex;
    return true;
}

bool CommonDialog::ShowOpen() {
    return showFile(false);
}
bool CommonDialog::ShowSave() {
    return showFile(true);
}

bool CommonDialog::ShowColor() {
    const std::optional<uint32_t> c = dialogs().colorDialog(Color, DialogTitle);
    m_cancelled = !c.has_value();
    if (m_cancelled) {
        if (CancelError)
            throw DialogCancelled();
        return false;
    }
    Color = *c;
    return true;
}

} // namespace platform
