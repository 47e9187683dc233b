#include "setup/DesktopEntry.h"
#include "setup/FileAssociation.h"
#include "setup/FolderList.h"
#include "setup/Globals.h"
#include "setup/InstallFiles.h"
#include "setup/Shortcuts.h"
#include "setup/frmMain.h"

#include "platform/dialogs/Dialogs.h"
#include "platform/savefile/SaveFile.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>

#include <cerrno>
#include <exception>

namespace setup {

namespace {

// Every statement of the run is guarded: a failure skips it and the run goes on.
template <typename F> void step(F&& f) {
    try {
        f();
    } catch (const std::exception&) {
    }
}

}  // namespace

void frmMain::RunInstallation() {
    cmdNext[3]->setEnabled(false);
    cmdPrev[3]->setVisible(false);
    SetProgress(1, QStringLiteral("Getting Ready"));

    const QString chosen = Dir2->path();
    InstallFolder = chosen + u'/' + QLatin1String(kProgramFolder);
    const QString payload = installerFolder();
    const QString include = payload + QStringLiteral("/include");

    // Nothing is written outside the chosen folder, but for the system-folder copies, which
    // stay inside the user's own home.
    WriteGuard inChosen;
    inChosen.allow(chosen);
    WriteGuard inSystem;
    inSystem.allow(QDir::homePath());

    const auto ticked = [this](int i) { return chkOption[i]->isChecked(); };
    const QString lessons = InstallFolder + QStringLiteral("/My Guitar Lessons");
    const QString songs = InstallFolder + QStringLiteral("/Sample Music");
    const QString beats = InstallFolder + QStringLiteral("/Sample Drumbeats");

    // Each step goes on past a failure; what it did not make is told at the end, with the reason.
    QStringList notMade;
    const auto quoted = [](const QString& name) { return u'"' + name + u'"'; };
    const auto check = [&](const QString& why, const QString& what) {
        if (!why.isEmpty())
            notMade << what + QStringLiteral(": ") + why;
    };

    SetProgress(3, QStringLiteral("Creating Program Directories"));
    const QFileInfo folderBefore(InstallFolder);
    const bool fresh = !folderBefore.exists() && !folderBefore.isSymLink();
    QString folderWhy;
    const bool madeFolder = makeFolder(inChosen, InstallFolder, &folderWhy);
    if (ticked(0)) {
        SetProgress(6, QStringLiteral("Creating Additional Program Directories"));
        makeFolder(inChosen, songs);
        makeFolder(inChosen, beats);
    }
    makeFolder(inChosen, lessons);

    for (int n = 1; n <= 8; ++n) {
        const QString& name = lessonFiles()[n - 1];
        check(copyFile(inChosen, include + u'/' + name, lessons, name), QStringLiteral("the lesson ") + quoted(name));
        SetProgress(short(5 + 2 * n), QStringLiteral("Installing Free Guitar Lessons"));
    }

    SetProgress(23, QStringLiteral("Installing Program Files"));
    // The build leaves the program beside the installer; a packed payload has it in "include".
    const QString program = QLatin1String(kProgramFile);
    const QString packed = include + u'/' + program;
    const QString programWhy =
        copyFile(inChosen, QFileInfo(packed).isFile() ? packed : payload + u'/' + program, InstallFolder, program);
    check(programWhy, QStringLiteral("the program ") + quoted(program));
    if (programWhy.isEmpty())
        check(InstallProgramIcon(include + u'/' + QLatin1String(kIconName) + QStringLiteral(".svg")),
              QStringLiteral("the program icon"));
    SetProgress(25, QStringLiteral("Installing Program Files"));

    const auto& components = componentFiles();
    // The Windows components are shipped only where a payload has them.
    const auto checkComponent = [&](const QString& why, const Component& c, const QString& where) {
        if (why != notInPayloadText())
            check(why, QStringLiteral("the component ") + quoted(QLatin1String(c.writtenAs)) + where);
    };
    if (!chkOption[3]->isChecked()) {
        SetProgress(32, QStringLiteral("Installing Dependencies"));
        for (int n = 1; n <= 6; ++n) {
            const Component& c = components[n - 1];
            checkComponent(copyFile(inChosen, payload + u'/' + QLatin1String(c.readAs), InstallFolder,
                                    QLatin1String(c.writtenAs)),
                           c, {});
            SetProgress(short(32 + n), QStringLiteral("Installing Dependencies"));
        }
    } else {
        const QString backup = InstallFolder + QStringLiteral("/Backed up System Files");
        SetProgress(34, QStringLiteral("Backing up System Files"));
        makeFolder(inChosen, backup);
        for (int n = 1; n <= 6; ++n) {
            const Component& c = components[n - 1];
            // A system folder without the file has nothing to back up.
            copyFile(inChosen, SystemFolder + u'/' + QLatin1String(c.readAs), backup, QLatin1String(c.writtenAs));
            SetProgress(short(32 + n), QStringLiteral("Registering Dependencies"));
        }
        SetProgress(36, QStringLiteral("Installing New System Files"));
        for (int n = 1; n <= 6; ++n) {
            const Component& c = components[n - 1];
            checkComponent(copyFile(inSystem, payload + u'/' + QLatin1String(c.readAs), SystemFolder,
                                    QLatin1String(c.writtenAs)),
                           c, QStringLiteral(" in the system folder"));
            SetProgress(short(32 + n), QStringLiteral("Registering Dependencies"));
        }
        platform::MsgBox(
            QStringLiteral("System files have been backed up to ") + InstallFolder +
                QStringLiteral("/Backed up System Files. If you recieve program errors, copy these "
                               "files back to your system folder and choose 'yes' when asked to "
                               "overwrite. Installation will now continue."),
            platform::vbOKOnly | platform::vbInformation, QStringLiteral("Backup"));
    }

    if (ticked(0)) {
        SetProgress(39, QStringLiteral("Installing Free Tablature"));
        for (int n = 1; n <= 5; ++n) {
            const QString& name = sampleSongFiles()[n - 1];
            check(copyFile(inChosen, include + u'/' + name, songs, name),
                  QStringLiteral("the sample tablature ") + quoted(name));
            SetProgress(short(39 + n), QStringLiteral("Installing Free Tablature"));
        }
        SetProgress(45, QStringLiteral("Installing Free Drum Beats"));
        for (int n = 1; n <= 33; ++n) {
            const QString& name = drumBeatFiles()[n - 1];
            check(copyFile(inChosen, include + u'/' + name, beats, name), QStringLiteral("the drum beat ") + quoted(name));
            SetProgress(short(45 + n), QStringLiteral("Installing Free Drum Beats"));
        }
        SetProgress(79, QStringLiteral("Installing Free Drum Beats"));
    }

    const QString installed = InstallFolder + u'/' + program;
    // Without the program the association and shortcuts would point at nothing, and the
    // association would replace a working install's. A copy that failed over an earlier install
    // leaves that one's program, which they may still name.
    const bool programInPlace = QFileInfo(installed).isFile();
    if (programInPlace && ticked(2)) {
        QString why;
        step([&] {
            why = CreateFileAssociation(QStringLiteral("kz4"), QStringLiteral("Plectrona 3.5 Music"), installed);
        });
        check(why, QStringLiteral("the file association for .kz4 documents"));
        SetProgress(80, QStringLiteral("Creating File Association"));
    }
    const QString desktop = GetSpecialFolderPath(0, CSIDL_DESKTOP);
    if (programInPlace && ticked(1)) {
        SetProgress(85, QStringLiteral("Creating Shortcuts"));
        const auto shortcut = [&](const QString& folder, const QString& what) {
            try {
                CreateProgramShortcut(folder);
            } catch (const std::exception& e) {
                check(QString::fromStdString(e.what()), what);
            }
        };
        if (desktop.isEmpty())
            notMade << QStringLiteral("the desktop shortcut: no desktop folder was found");
        else
            shortcut(desktop, QStringLiteral("the desktop shortcut"));
        shortcut(GetSpecialFolderPath(0, CSIDL_STARTMENU), QStringLiteral("the Start menu shortcut"));
    }

    cmdNext[3]->setEnabled(true);
    // Saying "successfully installed" over a folder that got no program would hide the failure;
    // a first install that failed takes away what it made.
    if (!programInPlace) {
        if (fresh && madeFolder)
            QDir(InstallFolder).removeRecursively();
        installationFailed(folderWhy.isEmpty() ? programWhy : folderWhy);
        return;
    }
    cmdNext_Click(3);
    reportNotMade(notMade, programWhy.isEmpty());
}

void frmMain::reportNotMade(const QStringList& notMade, bool programCopied) {
    auto* finished = findChild<QLabel*>(QStringLiteral("lblFinished"));
    // The last page's heading and its step say what the page says.
    const QString incomplete = QStringLiteral("Installation Incomplete");
    const QString heading = notMade.isEmpty() ? QStringLiteral("Installation Complete") : incomplete;
    if (auto* title = findChild<QLabel*>(QStringLiteral("lblPageTitle(4)")))
        title->setText(heading);
    if (lblInstall[4])
        lblInstall[4]->setText(heading);
    if (notMade.isEmpty()) {
        if (finished)
            finished->setText(
                QStringLiteral("Plectrona has been successfully installed. Would you like to launch it now?"));
        return;
    }
    // A program that could not be replaced leaves the earlier one: that is no installation.
    if (finished)
        finished->setText(programCopied ? QStringLiteral("Plectrona has been installed, but not all of it could be "
                                                         "made. Would you like to launch it now?")
                                        : QStringLiteral("Plectrona could not be installed; the program in this "
                                                         "folder is the earlier one. Would you like to launch it now?"));
    // A whole folder that could not be written would fill the screen; the first ones tell the tale.
    constexpr int kShown = 12;
    QStringList lines = notMade.mid(0, kShown);
    if (notMade.size() > kShown)
        lines << QStringLiteral("and %1 more").arg(notMade.size() - kShown);
    platform::MsgBox((programCopied ? QStringLiteral("Plectrona has been installed, but these were not made:\n\n")
                                    : QStringLiteral("Plectrona could not be installed. These were not made:\n\n")) +
                         lines.join(u'\n'),
                     platform::vbOKOnly | platform::vbExclamation, incomplete);
}

void frmMain::installationFailed(const QString& why) {
    showPage(2, 3);
    cmdPrev[3]->setVisible(true);
    // A folder the user may not write is theirs to change; any other reason (a full disk) is told.
    QString reason = why;
    if (why.isEmpty() || why == outsideText() || why == platform::writeErrorText(EACCES) ||
        why == platform::writeErrorText(EPERM) || why == platform::writeErrorText(EROFS))
        reason = QStringLiteral("Please choose a folder you can write to.");
    else if (why == notInPayloadText())
        reason = QStringLiteral("The program is not among the installation files.");
    platform::MsgBox(QStringLiteral("Plectrona could not be installed into ") + InstallFolder + QStringLiteral(". ") +
                         reason,
                     platform::vbOKOnly | platform::vbExclamation, QStringLiteral("Error"));
}

}  // namespace setup
