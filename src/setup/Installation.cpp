#include "setup/DesktopEntry.h"
#include "setup/FileAssociation.h"
#include "setup/FolderList.h"
#include "setup/Globals.h"
#include "setup/InstallFiles.h"
#include "setup/Shortcuts.h"
#include "setup/frmMain.h"

#include "platform/dialogs/Dialogs.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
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
    const QString desktop = GetSpecialFolderPath(0, CSIDL_DESKTOP);
    if (programInPlace && ticked(1)) {
        SetProgress(85, QStringLiteral("Creating Shortcuts"));
        step([&] { CreateProgramShortcut(desktop); });
        step([&] { CreateProgramShortcut(GetSpecialFolderPath(0, CSIDL_STARTMENU)); });
    }

    cmdNext[3]->setEnabled(true);
    // Saying "successfully installed" over a folder that got no program would hide the failure.
    if (!programInPlace) {
        installationFailed();
        return;
    }

    // Every step above is guarded and goes on, so what is missing is found by looking. A copy
    // that replaced a file of another letter case kept that file's name.
    QStringList notMade;
    const auto expect = [&](const QString& path, const QString& what) {
        if (QFileInfo::exists(path))
            return;
        const QFileInfo wanted(path);
        for (const QString& other : wanted.dir().entryList(QDir::Files | QDir::Hidden | QDir::System))
            if (other.compare(wanted.fileName(), Qt::CaseInsensitive) == 0)
                return;
        notMade << what;
    };
    const auto quoted = [](const QString& name) { return u'"' + name + u'"'; };
    for (const QString& name : lessonFiles())
        expect(lessons + u'/' + name, QStringLiteral("the lesson ") + quoted(name));
    for (const Component& c : components) {
        // The Windows components are shipped only where a payload has them.
        if (!QFileInfo::exists(payload + u'/' + QLatin1String(c.readAs)))
            continue;
        const QString folder = ticked(3) ? SystemFolder : InstallFolder;
        expect(folder + u'/' + QLatin1String(c.writtenAs),
               QStringLiteral("the component ") + quoted(QLatin1String(c.writtenAs)) +
                   (ticked(3) ? QStringLiteral(" in the system folder") : QString()));
    }
    if (ticked(0)) {
        for (const QString& name : sampleSongFiles())
            expect(songs + u'/' + name, QStringLiteral("the sample tablature ") + quoted(name));
        for (const QString& name : drumBeatFiles())
            expect(beats + u'/' + name, QStringLiteral("the drum beat ") + quoted(name));
    }
    expect(userDataHome() + QStringLiteral("/icons/hicolor/scalable/apps/") + QLatin1String(kIconName) +
               QStringLiteral(".svg"),
           QStringLiteral("the program icon"));
    if (ticked(2))
        expect(userDataHome() + QStringLiteral("/applications/") + program + QStringLiteral(".desktop"),
               QStringLiteral("the file association for .kz4 documents"));
    if (ticked(1)) {
        const QString entry = u'/' + QLatin1String(kProgramFolder) + QStringLiteral(".desktop");
        if (desktop.isEmpty())
            notMade << QStringLiteral("the desktop shortcut: no desktop folder was found");
        else
            expect(desktop + entry, QStringLiteral("the desktop shortcut"));
        expect(GetSpecialFolderPath(0, CSIDL_STARTMENU) + entry, QStringLiteral("the Start menu shortcut"));
    }
    reportNotMade(notMade);
    cmdNext_Click(3);
}

void frmMain::reportNotMade(const QStringList& notMade) {
    auto* finished = findChild<QLabel*>(QStringLiteral("lblFinished"));
    if (notMade.isEmpty()) {
        if (finished)
            finished->setText(
                QStringLiteral("Plectrona has been successfully installed. Would you like to launch it now?"));
        return;
    }
    if (finished)
        finished->setText(QStringLiteral(
            "Plectrona has been installed, but not all of it could be made. Would you like to launch it now?"));
    // A whole folder that could not be written would fill the screen; the first ones tell the tale.
    constexpr int kShown = 12;
    QStringList lines = notMade.mid(0, kShown);
    if (notMade.size() > kShown)
        lines << QStringLiteral("and %1 more").arg(notMade.size() - kShown);
    platform::MsgBox(QStringLiteral("Plectrona has been installed, but these were not made:\n\n") +
                         lines.join(u'\n'),
                     platform::vbOKOnly | platform::vbExclamation, QStringLiteral("Installation Incomplete"));
}

void frmMain::installationFailed() {
    showPage(2, 3);
    cmdPrev[3]->setVisible(true);
    platform::MsgBox(QStringLiteral("Plectrona could not be installed into ") + InstallFolder +
                         QStringLiteral(". Please choose a folder you can write to."),
                     platform::vbOKOnly | platform::vbExclamation, QStringLiteral("Error"));
}

}  // namespace setup
