#include "setup/FolderList.h"
#include "setup/Globals.h"
#include "setup/InstallFiles.h"
#include "setup/Module1.h"
#include "setup/frmMain.h"
#include "setup/modKZ35INSTALL.h"

#include "platform/dialogs/Dialogs.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QPushButton>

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

    SetProgress(3, QStringLiteral("Creating Program Directories"));
    makeFolder(inChosen, InstallFolder);
    if (ticked(0)) {
        SetProgress(6, QStringLiteral("Creating Additional Program Directories"));
        makeFolder(inChosen, songs);
        makeFolder(inChosen, beats);
    }
    makeFolder(inChosen, lessons);

    for (int n = 1; n <= 8; ++n) {
        const QString& name = lessonFiles()[n - 1];
        copyFile(inChosen, include + u'/' + name, lessons, name);
        SetProgress(short(5 + 2 * n), QStringLiteral("Installing Free Guitar Lessons"));
    }

    SetProgress(23, QStringLiteral("Installing Program Files"));
    // The build leaves the program beside the installer; a packed payload has it in "include".
    const QString program = QLatin1String(kProgramFile);
    const QString packed = include + u'/' + program;
    copyFile(inChosen, QFileInfo(packed).isFile() ? packed : payload + u'/' + program, InstallFolder,
             program);
    step([&] { InstallProgramIcon(include + u'/' + QLatin1String(kIconName) + QStringLiteral(".svg")); });
    SetProgress(25, QStringLiteral("Installing Program Files"));

    const auto& components = componentFiles();
    if (!chkOption[3]->isChecked()) {
        SetProgress(32, QStringLiteral("Installing Dependencies"));
        for (int n = 1; n <= 6; ++n) {
            const Component& c = components[n - 1];
            copyFile(inChosen, payload + u'/' + QLatin1String(c.readAs), InstallFolder,
                     QLatin1String(c.writtenAs));
            SetProgress(short(32 + n), QStringLiteral("Installing Dependencies"));
        }
    } else {
        const QString backup = InstallFolder + QStringLiteral("/Backed up System Files");
        SetProgress(34, QStringLiteral("Backing up System Files"));
        makeFolder(inChosen, backup);
        for (int n = 1; n <= 6; ++n) {
            const Component& c = components[n - 1];
            copyFile(inChosen, SystemFolder + u'/' + QLatin1String(c.readAs), backup,
                     QLatin1String(c.writtenAs));
            SetProgress(short(32 + n), QStringLiteral("Registering Dependencies"));
        }
        SetProgress(36, QStringLiteral("Installing New System Files"));
        for (int n = 1; n <= 6; ++n) {
            const Component& c = components[n - 1];
            copyFile(inSystem, payload + u'/' + QLatin1String(c.readAs), SystemFolder,
                     QLatin1String(c.writtenAs));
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
            copyFile(inChosen, include + u'/' + name, songs, name);
            SetProgress(short(39 + n), QStringLiteral("Installing Free Tablature"));
        }
        SetProgress(45, QStringLiteral("Installing Free Drum Beats"));
        for (int n = 1; n <= 33; ++n) {
            const QString& name = drumBeatFiles()[n - 1];
            copyFile(inChosen, include + u'/' + name, beats, name);
            SetProgress(short(45 + n), QStringLiteral("Installing Free Drum Beats"));
        }
        SetProgress(79, QStringLiteral("Installing Free Drum Beats"));
    }

    const QString installed = InstallFolder + u'/' + program;
    // Without the program the association and shortcuts would point at nothing, and the
    // association would replace a working install's.
    const bool programInPlace = QFileInfo(installed).isFile();
    if (programInPlace && ticked(2)) {
        step([&] {
            CreateFileAssociation(QStringLiteral("kz4"), QStringLiteral("Plectrona 3.5 Music"), installed);
        });
        SetProgress(80, QStringLiteral("Creating File Association"));
    }
    if (programInPlace && ticked(1)) {
        SetProgress(85, QStringLiteral("Creating Shortcuts"));
        step([&] { CreateProgramShortcut(GetSpecialFolderPath(0, CSIDL_DESKTOP)); });
        step([&] { CreateProgramShortcut(GetSpecialFolderPath(0, CSIDL_STARTMENU)); });
    }

    cmdNext[3]->setEnabled(true);
    // Saying "successfully installed" over a folder that got no program would hide the failure.
    if (!programInPlace) {
        installationFailed();
        return;
    }
    cmdNext_Click(3);
}

void frmMain::installationFailed() {
    showPage(2, 3);
    cmdPrev[3]->setVisible(true);
    platform::MsgBox(QStringLiteral("Plectrona could not be installed into ") + InstallFolder +
                         QStringLiteral(". Please choose a folder you can write to."),
                     platform::vbOKOnly | platform::vbExclamation, QStringLiteral("Error"));
}

}  // namespace setup
