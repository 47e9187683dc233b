#include "mainwindow/FileCommands.h"

#include "document/FileManipulation.h"
#include "document/Kz4File.h"
#include "document/SongLimits.h"
#include "mainwindow/frmFileProperties.h"
#include "mainwindow/frmMisc.h"
#include "mainwindow/options/Options.h"
#include "platform/commandline/CommandLine.h"
#include "platform/dialogs/CommonDialog.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/inputfile/InputFile.h"
#include "platform/savefile/SaveFile.h"
#include "platform/settings/Settings.h"
#include "platform/shell/Shell.h"
#include "platform/vb/Vb.h"
#include "playback/ChordSounder.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>

#include <sys/stat.h>

namespace mainwindow {

namespace {

void showBadFormat() { platform::MsgBox(kBadFormatText, platform::vbCritical, "Bad Format"); }

void refreshAfterOpen(MainView& view) {
    vb::guardedSteps({
        [&] { view.picDocument_KeyDown(84, 0); },
        [&] { view.SetMusicFormatter(); },
        [&] { view.ShowTrackProperties(); },
        [&] { view.RefreshTrackList(); },
        [&] { view.focusDocument(); },
        [&] { view.RefreshScrollBar(); },
        [] { UseSongPrograms(Document); },
    });
}

// The open once the file is read, whatever reached it: the signature check, the status window,
// the new document, "Bad Format" for a file that fails after a good signature, and the refresh.
OpenResult openRead(MainView& view, document::ReadResult read, const QString& previousName) {
    platform::CommonDialog& dlg = view.fileDialog();
    if (read.status == document::ReadStatus::CannotOpen) {
        dlg.FileName = previousName;
        return OpenResult::CannotOpen;
    }
    // Refused before a byte is read: the document stays as it was.
    if (read.status == document::ReadStatus::NotAFile || read.status == document::ReadStatus::TooLarge) {
        const QString path = dlg.FileName;
        dlg.FileName = previousName;
        platform::MsgBox(platform::withReason(QString::fromUtf8(kCannotReadText), read.error) + "\n\n" + path,
                         platform::vbCritical, "Error");
        return OpenResult::Refused;
    }
    if (!read.signatureRead) {
        dlg.FileName = previousName;
        platform::MsgBox(kWrongSignatureText, platform::vbCritical, "Error");
        return OpenResult::WrongSignature;
    }

    vb::guarded([&] {
        frmMisc& wait = view.statusWindow();
        wait.ShowMisc(7);
        wait.show();
        wait.repaint();
    });
    view.NewTab(false);
    OpenResult result = OpenResult::BadFormat;
    if (read.ok()) {
        Document = std::move(read.file);
        refreshAfterOpen(view);
        result = OpenResult::Opened;
    }
    frmMisc::Unload();
    // The new document stays: the file's half-read content would break the one-bar minimum.
    if (result == OpenResult::BadFormat)
        showBadFormat();
    return result;
}

}  // namespace

OpenResult OpenTabFile(MainView& view, bool showDialog) {
    platform::CommonDialog& dlg = view.fileDialog();
    // A file that is not opened must not become the document's name: the next save would
    // overwrite it with this document.
    const QString previousName = dlg.FileName;
    if (showDialog && !dlg.ShowOpen())
        return OpenResult::Cancelled;

    const QString path = dlg.FileName;
    // A name typed as it reads reaches a file whose name is not UTF-8, by its own bytes.
    const QByteArray bytes = platform::inputPathBytes(path);
    struct stat st {};
    // A missing or empty file changes nothing and says nothing; a folder, device or pipe is
    // refused by the reader with the reason.
    if (path.isEmpty() || ::stat(bytes.constData(), &st) != 0 || (S_ISREG(st.st_mode) && st.st_size == 0)) {
        dlg.FileName = previousName;
        return OpenResult::CannotOpen;
    }
    return openRead(view, document::readTabFileFromPath(bytes), previousName);
}

bool SaveTabFile(MainView& view) {
    // A file the reader would refuse is never written: the user hears what and where first.
    if (const std::optional<QString> why = document::whatFileCannotHold(Document)) {
        platform::MsgBox(QString::fromUtf8(kCannotHoldText) + "\n\n" + *why, platform::vbCritical, "Error");
        return false;
    }
    platform::CommonDialog& dlg = view.fileDialog();
    const QString current = dlg.FileName;
    if (!dlg.ShowSave())
        return false;
    // A target the writer refuses is refused before any question about it.
    if (const QString refused = platform::replaceRefusal(dlg.FileName); !refused.isEmpty()) {
        dlg.FileName = current;
        platform::MsgBox("Plectrona could not save this file. " + refused, platform::vbCritical, "Error");
        return false;
    }
    // Saving over the song's own file is the everyday save; any other file the user already has
    // is replaced only when they say so.
    const bool ownFile = !current.isEmpty() && QFileInfo(current) == QFileInfo(dlg.FileName);
    if (!ownFile && !platform::MayReplaceFile(dlg.FileName)) {
        dlg.FileName = current;
        return false;
    }
    // A kz4 file is Windows-1252: the user hears of what would be lost before anything is written.
    const QStringList lost = document::charactersLostInTabFile(Document);
    if (!lost.isEmpty() &&
        platform::MsgBox("A Plectrona file cannot hold these characters of the song: " + lost.join(' ') +
                             "\nThey would be saved as '?'. Save the song anyway?",
                         platform::vbYesNo | platform::vbQuestion,
                         "Confirmation Required") != platform::vbYes) {
        dlg.FileName = current;
        return false;
    }
    QString error;
    try {
        error = document::saveTabFileToPath(dlg.FileName, Document);
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
    } catch (...) {
        error = "unknown error";
    }
    if (error.isEmpty())
        return true;
    platform::MsgBox("Plectrona could not save this file. " + error, platform::vbCritical, "Error");
    return false;
}

void NewTab(MainView& view, bool DoProps) {
    ViewState& v = view.view();
    vb::guardedSteps({
        [&] { view.fileDialog().FileName.clear(); },
        [&] { FileManipulation::ResetDocument(); },
    });
    vb::guardedSteps({
        [&] {
            v.YSpace = 230;
            v.CurrentBar = 0;
            v.CurrentStrum = 0;
            v.CurrentTrack = 0;
        },
        [&] {
            const bool ignore = v.IgnoreScroll;
            v.IgnoreScroll = true;
            view.setScrollValue(0);
            view.setScrollMax(0);
            // The change handler is muted here, so it cannot catch up with the new value itself.
            v.LastScrollValue = 0;
            v.IgnoreScroll = ignore;
        },
        [&] {
            view.setCursorLeft(97);
            view.setCursorTop(165);
        },
        [&] { view.picDocument_KeyDown(84, 0); },
        [&] { v.CurrentString = 1; },
        [&] { view.focusDocument(); },
        [&] { view.RefreshDrawing(); },
        [&] { view.mnuViewRefresh_Click(); },
        [&] { view.ShowTrackProperties(); },
    });
    if (!DoProps)
        return;

    frmFileProperties* props = nullptr;
    if (!vb::guarded([&] { props = &view.loadFileProperties(); }) || !props)
        return;
    auto stored = [](const char* key, const QString& def) {
        return platform::GetSetting(options::kApp, options::kSection, key, def);
    };
    auto setCheck = [&](QCheckBox* box, const char* key) {
        const QString text = stored(key, "0");
        int16_t value = 0;
        if (options::parseInteger16(text, value))
            frmFileProperties::setCheckValue(box, value);
    };
    vb::guardedSteps({
        [&] { props->txtTitle->setText(stored("DEFAULTFILE_TITLE", "Untitled")); },
        [&] { props->txtArtist->setText(stored("DEFAULTFILE_ARTIST", "")); },
        [&] { props->txtAlbum->setText(stored("DEFAULTFILE_ALBUM", "")); },
        [&] { props->txtAuthor->setText(stored("DEFAULTFILE_AUTHOR", "")); },
        [&] { props->Text2->setText(stored("DEFAULTFILE_COPYRIGHT", "")); },
        [&] { props->txtLyrics->setText(stored("DEFAULTFILE_LYRICS", "")); },
        [&] { setCheck(props->Check1, "DEFAULTFILE_SHUFFLE"); },
        [&] { setCheck(props->chkReverb, "DEFAULTFILE_REVERB"); },
        [&] { props->txtSpeed->setText(stored("DEFAULTFILE_SPEED", QString::number(Document.Speed))); },
        [&] { view.mnuFileProperties_Click(); },
    });
}

QString GetLongFilename(const QString& sShortFilename) { return platform::longPathName(sShortFilename); }

void OpenCommandLineFile(MainView& view, QString& CommandLine) {
    auto fail = [&](const QString& text, const char* title) {
        platform::MsgBox(text, platform::vbCritical, title);
        view.NewTab(false);
    };
    try {
        QString given;
        if (CommandLine.startsWith('"')) {
            const qsizetype length = CommandLine.size() - 2;
            if (length < 0)
                throw vb::RangeError();
            given = CommandLine.mid(1, length);
        } else {
            given = CommandLine;
        }
        // Qt reaches files by UTF-8 names only: a name given in another encoding is read through
        // its own bytes, and the user sees it decoded.
        const QByteArray bytes = platform::fileNameBytes(given);
        const bool byBytes = bytes != QFile::encodeName(given);
        const QByteArray longBytes = byBytes ? platform::longPathBytes(bytes) : QByteArray();
        const QString path = !byBytes              ? GetLongFilename(given)
                             : longBytes.isEmpty() ? QString()
                                                   : platform::decodeFileName(longBytes);
        CommandLine = path;
        const QString previousName = view.fileDialog().FileName;
        view.fileDialog().FileName = path;
        if (path.isEmpty()) {
            fail(QString::fromUtf8(kFileNotFoundText) + "\n\n" + given, "Error");
            return;
        }
        // Both ways reach the file through its own bytes, through the same reader as File, Open.
        document::ReadResult read = document::readTabFileFromPath(byBytes ? longBytes : QFile::encodeName(path));
        if (read.status == document::ReadStatus::CannotOpen || read.status == document::ReadStatus::NotAFile ||
            read.status == document::ReadStatus::TooLarge) {
            fail(platform::withReason(QString::fromUtf8(kCannotReadText), read.error) + "\n\n" + path,
                 "Error");
            return;
        }
        // Not even a first line (an empty file): not a song.
        if (read.status == document::ReadStatus::ReadFailure && !read.signatureRead)
            read.status = document::ReadStatus::CannotOpen;
        const OpenResult result = openRead(view, std::move(read), path);
        switch (result) {
        case OpenResult::CannotOpen:
            fail(kBadFormatText, "Bad Format");
            break;
        case OpenResult::WrongSignature:
            // Refused unread: the save must not propose writing over that file.
            view.fileDialog().FileName = previousName;
            break;
        default:
            break;  // the open reported anything else itself
        }
    } catch (...) {
        fail(kBadFormatText, "Bad Format");
    }
}

}  // namespace mainwindow
