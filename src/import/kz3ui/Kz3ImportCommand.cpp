/*
 * Runs the kz3 import command: the menu handler offers to save and then shows the options dialog
 * modally, and that dialog's OK calls ImportKZ3. ImportKZ3 asks for a file through one shared open
 * dialog and reads it with ReadKz3File. Only when the read succeeds does it move the song into
 * Document and call the host's hooks; otherwise it shows an error box. A list of what the import
 * changed, when there is one, follows in an information box.
 */
#include "import/kz3ui/Kz3ImportCommand.h"

#include "import/kz3/Kz3Reader.h"
#include "import/kz3ui/frmImport.h"
#include "platform/dialogs/CommonDialog.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/inputfile/InputFile.h"

namespace kz3 {

namespace {

// Every ImportHost member may be empty, and an empty one is skipped.
void call(const std::function<void()> &f) {
    if (f)
        f();
}

} // namespace

platform::CommonDialog &ImportKZ3Dialog() {
    // The dialog is built and its filter set only on the first call, so later calls get the same
    // object with the last file name.
    static platform::CommonDialog dialog = [] {
        platform::CommonDialog d;
        d.Filter = QString::fromUtf16(kOpenFilter);
        return d;
    }();
    return dialog;
}

bool ImportKZ3(bool GhostChords, int16_t GhostVolume, const ImportHost &host) {
    platform::CommonDialog &dialog = ImportKZ3Dialog();
    dialog.CancelError = false;
    if (!dialog.ShowOpen())
        return false;
    ReadResult read = ReadKz3File(dialog.FileName, GhostChordOptions{GhostChords, GhostVolume});
    // An empty refusal means the read stopped partway, and that case shows the restart advice.
    if (!read.ok()) {
        // A refusal touched nothing: it says why instead of advising a restart.
        const QString text = read.refusal.isEmpty()
                                 ? QString::fromUtf16(kImportFailedText)
                                 : platform::withReason(QString::fromUtf16(kImportRefusedText), read.refusal);
        platform::MsgBox(text, platform::vbOKOnly | platform::vbCritical, QString::fromUtf16(kImportFailedTitle));
        return false;
    }
    // Document is replaced before the hooks run, so documentReplaced and the refresh see the
    // imported song.
    Document = std::move(*read.song);
    call(host.documentReplaced);
    call(host.mnuViewRefresh_Click);
    if (!read.changes.isEmpty())
        platform::MsgBox(read.changes.join(u'\n'), platform::vbOKOnly | platform::vbInformation,
                         QString::fromUtf16(kImportDoneTitle));
    return true;
}

void mnuFileImportKZ3_Click(QWidget *owner, const ImportHost &host) {
    try {
        if (host.offerToSave && !host.offerToSave())
            return;
        frmImport dialog(host, owner);
        dialog.exec();
    } catch (...) {
        // A menu command never lets a failure reach the event loop.
    }
}

} // namespace kz3
