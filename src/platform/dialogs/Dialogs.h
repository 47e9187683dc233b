#pragma once
// Message box, input box and the common dialogs, all through one swappable provider so that
// tests script the answers (RecordingDialogs) instead of waiting on a window.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace platform {

// Buttons, icons and default button of MsgBox; add one of each.
enum MsgBoxStyle : int {
    vbOKOnly = 0,
    vbOKCancel = 1,
    vbAbortRetryIgnore = 2,
    vbYesNoCancel = 3,
    vbYesNo = 4,
    vbRetryCancel = 5,
    vbCritical = 16,
    vbQuestion = 32,
    vbExclamation = 48,
    vbInformation = 64,
    vbDefaultButton1 = 0,
    vbDefaultButton2 = 256,
    vbDefaultButton3 = 512,
    vbApplicationModal = 0,
};

// The button the user pressed.
enum MsgBoxResult : int {
    vbOK = 1,
    vbCancel = 2,
    vbAbort = 3,
    vbRetry = 4,
    vbIgnore = 5,
    vbYes = 6,
    vbNo = 7
};

constexpr int buttonsOf(int style) { return style & 0x0F; }
constexpr int iconOf(int style) { return style & 0x70; }
constexpr int defaultButtonOf(int style) { return (style & 0x300) >> 8; }  // 0 = first button

// What an open or save dialog is asked to show.
struct FileDialogRequest {
    bool save = false;
    QString title;
    QString filter;       // "Description|*.ext|Other|*.a;*.b"
    int filterIndex = 1;  // 1-based, as the common dialog counts
    QString fileName;
    QString initDir;
    QString defaultExt;  // without the dot
    int flags = 0;       // cdlOFN* below
};

// Flags of the common dialog that change behaviour here.
enum CommonDialogFlags : int {
    cdlCCRGBInit = 0x1,
    cdlOFNOverwritePrompt = 0x2,
    cdlOFNHideReadOnly = 0x4,
    cdlOFNPathMustExist = 0x800,
    cdlOFNFileMustExist = 0x1000,
};

struct FileDialogAnswer {
    QString fileName;
    int filterIndex = 1;
};

// The provider every box goes through.
class Dialogs {
public:
    virtual ~Dialogs() = default;
    virtual int msgBox(const QString& prompt, int style, const QString& title) = 0;
    // nullopt when cancelled.
    virtual std::optional<QString> inputBox(const QString& prompt, const QString& title,
                                            const QString& def) = 0;
    virtual std::optional<FileDialogAnswer> fileDialog(const FileDialogRequest& request) = 0;
    // Colours as &HBBGGRR; nullopt when cancelled.
    virtual std::optional<uint32_t> colorDialog(uint32_t initial, const QString& title) = 0;
};

// The provider in use: the Qt one unless a test set another.
Dialogs& dialogs();
// Not owned; nullptr restores the Qt provider.
void setDialogs(Dialogs* provider);

// Shows a message box; gives one of vbOK..vbNo. An empty title shows the application's name.
int MsgBox(const QString& prompt, int style = vbOKOnly, const QString& title = {});
// Shows an input box; Cancel gives "" (and sets *cancelled when asked).
QString InputBox(const QString& prompt, const QString& title = {}, const QString& def = {},
                 bool* cancelled = nullptr);

// True when path may be written: it names no file yet, or the user agreed to replace the file it
// names ("... already exists. Do you want to replace it?", No by default). A node the writer
// refuses (replaceRefusal) is not asked about: true, and the writer says why.
bool MayReplaceFile(const QString& path);

// Where a file dialog may start, the first that can be shown: the request's folder, the folder of
// its file name, the folder last chosen in an open or a save dialog (as the working folder of a
// Windows program followed its dialogs), the working folder, the home folder.
QStringList fileDialogStartFolders(const FileDialogRequest& request);
// The folder of a file just chosen in an open or a save dialog, for the next one.
void rememberChosenFile(const QString& path);

// "Desc|*.a;*.b|..." as Qt name filters ("Desc (*.a *.b)").
QStringList qtNameFilters(const QString& vbFilter);
// The chosen name with defaultExt added when the typed name has no extension.
QString withDefaultExtension(const QString& fileName, const QString& defaultExt);

}  // namespace platform
