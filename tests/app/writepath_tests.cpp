// Every writer of the program on a disk that gives out part way through the write: the old file
// stays byte for byte, the user hears why, and nothing claims success. The write is made to fail
// with a file-size limit (SIGXFSZ ignored, so the write returns EFBIG as on a full disk), which
// needs no root and no mount.

#include "../mainwindow/dialogs_host.h"
#include "../toolbox/ToolboxFixture.h"
#include "FileSizeLimit.h"

#include "app/CommandWiring.h"
#include "app/StartupTrace.h"
#include "document/FileManipulation.h"
#include "export/ui/frmExport.h"
#include "mainwindow/FileCommands.h"
#include "mainwindow/frmFileProperties.h"
#include "platform/inputfile/InputFile.h"
#include "platform/printer/PrinterSurface.h"
#include "platform/savefile/SaveFile.h"
#include "platform/settings/Settings.h"
#include "setup/DesktopEntry.h"
#include "toolbox/ChordTypes/ChordTypes.h"
#include "toolbox/band/BandManager.h"
#include "toolbox/chordpage/ChordTypeManager.h"
#include "toolbox/lessons/GuitarLessons.h"
#include "toolbox/rhythm/DrumMachinePage.h"
#include "toolbox/rhythm/Install.h"
#include "toolbox/scales/ScaleManager.h"
#include "toolbox/tuner/TunerPage.h"
#include "toolbox/websites/SiteManager.h"

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>

#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using platform::RecordingDialogs;

namespace {

const QByteArray kOld = "The user's file as it was before the save.\r\n";

void put(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(f.write(bytes), bytes.size());
}

class WritePath : public ToolboxFixture {
protected:
    void installPages() override {
        toolbox::rhythm::install();
        toolbox::tuner::install();
        toolbox::chordpage::install();
    }
    void SetUp() override {
        ToolboxFixture::SetUp();
        // A box nobody scripted is answered by its cancel; it is still on the record.
        boxes.onUnscripted([](const RecordingDialogs::Shown&) {});
        Document.Title = QStringLiteral("A song long enough to pass the limit");
        WireSettingsFailures();
    }
    void TearDown() override {
        platform::setSettingsFailureHandler({});
        ToolboxFixture::TearDown();
    }
    template <typename Page> Page* page(const char* name) {
        auto* p = window->findChild<Page*>(name);
        EXPECT_NE(p, nullptr) << name;
        return p;
    }
    QString file(const QString& name) const { return scratch.filePath(name); }
    QTemporaryDir scratch;
};

TEST_F(WritePath, EveryWriterThatFailsPartWayKeepsTheOldFileAndSaysWhy) {
    enum class Report { MessageBox, Throws };
    struct Row {
        const char* writer;
        std::function<QString()> target;  // the file the writer replaces
        std::function<void()> write;      // the user's action, scripted
        Report report = Report::MessageBox;
    };
    std::unique_ptr<frmExport> exporter;
    const auto exportAs = [&](int type, const QString& path) {
        exporter = std::make_unique<frmExport>(nullptr, 0, QStringLiteral("E A D G B E"));
        exporter->ExportType_Click(type);
        boxes.answerFile(path);
        boxes.answerMsgBox(platform::vbYes);  // replace the file that is there
        if (type == 2)
            exporter->Command3_Click();
        exporter->Command1_Click();
    };
    const QString lessonSource = file("source/Scales.rtf");
    put(lessonSource, "{\\rtf1 A new lesson, longer than the limit allows.\\par}");

    const std::vector<Row> rows = {
        {"kz4 save", [&] { return file("song.kz4"); },
         [&] {
             view.fileDialog().FileName = file("song.kz4");
             boxes.answerFile(file("song.kz4"));
             mainwindow::SaveTabFile(view);
         }},
        {"ASCII export", [&] { return file("song.txt"); }, [&] { exportAs(0, file("song.txt")); }},
        {"HTML export", [&] { return file("song.htm"); }, [&] { exportAs(1, file("song.htm")); }},
        {"PDF export", [&] { return file("song.pdf"); }, [&] { exportAs(3, file("song.pdf")); }},
        {"MIDI export", [&] { return file("song.mid"); }, [&] { exportAs(2, file("song.mid")); }},
        {"drum beat", [&] { return file("beat.drm"); },
         [&] {
             boxes.answerFile(file("beat.drm"));
             boxes.answerMsgBox(platform::vbYes);
             page<toolbox::rhythm::DrumMachinePage>("DrumMachinePage")->SaveDrumBeat();
         }},
        {"drum beat printout", [&] { return file("drums.pdf"); },
         [&] { page<toolbox::rhythm::DrumMachinePage>("DrumMachinePage")->PrintDrumTab(file("drums.pdf")); }},
        {"printout", [&] { return file("tab.pdf"); },
         [&] {
             platform::printer::PrinterSurface printer(file("tab.pdf"));
             printer.Line(10, 10, 400, 10, 0);
             printer.EndDoc();
         },
         Report::Throws},
        {"lesson printout", [&] { return file("lesson.pdf"); },
         [&] { toolbox::lessons::GuitarLessons().PrintLesson(file("lesson.pdf")); }},
        {"lesson install", [&] { return platform::userDataFile("My Guitar Lessons", "Scales.rtf"); },
         [&] {
             toolbox::lessons::GuitarLessons lessons;
             lessons.InitLessonFolder();
             boxes.answerFile(lessonSource);
             lessons.lblLessonOption_Click(1);
         }},
        {"tuning", [&] { return platform::userDataFile("My Tunings", "Mine"); },
         [&] {
             auto* tuner = page<toolbox::tuner::TunerPage>("TunerPage");
             tuner->txtTuningName()->setText("Mine");
             tuner->SaveTuning();
         }},
        {"chord type", [&] { return platform::userDataFile("My Chord Types", "Mine"); },
         [&] {
             page<toolbox::chordpage::ChordTypeManager>("ChordTypeManager")
                 ->SaveChordType("Mine", "1001000100100000000000", true);
         }},
        {"scale type", [&] { return platform::userDataFile("My Scale Types", "Mine"); },
         [&] {
             toolbox::scales::ScaleManager scales;
             scales.InitScaleTypes();
             scales.SaveUserScale("Mine");
         }},
        {"gig", [&] { return platform::userDataFile("My Gigs", "01-02-2003 -- Club"); },
         [&] {
             toolbox::band::BandManager band;
             band.InitGigManager();
             band.txtname()->setText("Club");
             band.txtmonth()->setText("01");
             band.txtday()->setText("02");
             band.txtyear()->setText("2003");
             band.txtmemo()->setPlainText("Bring the spare strings and the long cable.");
             band.lblBandOption_Click(4);  // Save this gig
         }},
        {"site", [&] { return platform::userDataFile("My Websites", "Mine"); },
         [&] {
             toolbox::websites::SiteManager sites;
             sites.InitWebsiteFolder();
             sites.siteName()->setText("Mine");
             sites.siteURL()->setText("https://example.org/tabs");
             sites.txtDesc()->setPlainText("Tabs");
             sites.SaveWebsite();
         }},
        {"settings", [&] { return platform::settingsFile("KZ3101"); },
         [&] { platform::SaveSetting("KZ3101", "Options", "Recent", "a value longer than the limit"); }},
        {"desktop entry", [&] { return file("applications/plectrona.desktop"); },
         [&] {
             setup::writeDesktopEntry(file("applications/plectrona.desktop"), {{"Name", "Plectrona"}});
         },
         Report::Throws},
    };

    for (const Row& r : rows) {
        SCOPED_TRACE(r.writer);
        const QString target = r.target();
        ASSERT_FALSE(target.isEmpty());
        put(target, kOld);
        const QStringList before =
            QDir(QFileInfo(target).absolutePath()).entryList(QDir::Files | QDir::Hidden);
        boxes.clear();
        bool threw = false;
        {
            // Smaller than any of the new files: each write gets a few bytes in, then fails.
            FileSizeLimit limit(4);
            try {
                r.write();
            } catch (const std::exception&) {
                threw = true;
            }
        }
        exporter.reset();
        QFile old(target);
        ASSERT_TRUE(old.open(QIODevice::ReadOnly));
        EXPECT_EQ(old.readAll(), kOld);
        // No scratch or half-written file is left beside it.
        EXPECT_EQ(QDir(QFileInfo(target).absolutePath()).entryList(QDir::Files | QDir::Hidden), before);
        bool told = false;
        for (const auto& b : boxes.shown(RecordingDialogs::Kind::MsgBox)) {
            EXPECT_NE(b.icon(), platform::vbInformation) << b.prompt.toStdString();
            EXPECT_FALSE(b.prompt.contains("success")) << b.prompt.toStdString();
            told = told || (b.icon() == platform::vbCritical &&
                            b.prompt.contains("There is not enough space on the disk."));
        }
        if (r.report == Report::MessageBox) {
            EXPECT_TRUE(told);
            EXPECT_FALSE(threw);
        } else {
            EXPECT_TRUE(threw);
        }
    }
}

// What a node is, to see that a refused write left it as it was.
struct NodeState {
    mode_t type = 0;
    off_t size = -1;
    ino_t inode = 0;
    bool operator==(const NodeState&) const = default;
};

NodeState nodeState(const QString& path, bool follow) {
    struct stat st {};
    const QByteArray name = QFile::encodeName(path);
    if ((follow ? ::stat(name.constData(), &st) : ::lstat(name.constData(), &st)) != 0)
        return {};
    return {mode_t(st.st_mode & S_IFMT), st.st_size, st.st_ino};
}

// Every writer writes only a regular file or a new name, through a link or not: a pipe, a device
// or a folder, and a link to one, is refused with the reader's words and left as it was. A link to
// a missing file in a folder that is there makes that file. Devices need root to be made.
TEST_F(WritePath, NothingButAFileOrANewNameIsWrittenOver) {
    const bool root = ::geteuid() == 0;
    const QString notAFile = "It is not a file but a folder, a device or a pipe.";
    const QString folderText = "Is a directory";
    const QString nodes = file("nodes");
    ASSERT_TRUE(QDir().mkpath(nodes));
    int made = 0;
    const auto fifo = [](const QString& at) {
        return ::mkfifo(QFile::encodeName(at).constData(), 0644) == 0;
    };
    const auto device = [](const QString& at) {
        return ::mknod(QFile::encodeName(at).constData(), S_IFCHR | 0666, makedev(1, 3)) == 0;
    };
    const auto folder = [](const QString& at) { return QDir().mkdir(at); };
    // The node itself, at a name of its own under nodes/; a link to it at the target.
    const auto linked = [&](const std::function<bool(const QString&)>& make) {
        return [&, make](const QString& at) {
            const QString node = nodes + "/node" + QString::number(++made);
            return make(node) &&
                   ::symlink(QFile::encodeName(node).constData(), QFile::encodeName(at).constData()) == 0;
        };
    };
    enum class Expect { Refused, Saved, MadeThroughLink };
    struct Kind {
        const char* what;
        std::function<bool(const QString&)> make;  // empty: a new name
        QString told;
        Expect expect;
        bool needsRoot = false;
    };
    const Kind kinds[] = {
        {"a pipe", fifo, notAFile, Expect::Refused},
        {"a character device", device, notAFile, Expect::Refused, true},
        {"a link to a pipe", linked(fifo), notAFile, Expect::Refused},
        {"a link to a character device", linked(device), notAFile, Expect::Refused, true},
        {"a folder", folder, folderText, Expect::Refused},
        {"a link to a folder", linked(folder), folderText, Expect::Refused},
        {"a link to a missing file in a folder that is there",
         [&](const QString& at) {
             const QString missing = nodes + "/missing" + QString::number(++made);
             return ::symlink(QFile::encodeName(missing).constData(), QFile::encodeName(at).constData()) == 0;
         },
         {},
         Expect::MadeThroughLink},
        {"a new name", {}, {}, Expect::Saved},
        {"a regular file",
         [](const QString& at) {
             put(at, kOld);
             return true;
         },
         {},
         Expect::Saved},
    };

    std::unique_ptr<frmExport> exporter;
    int settingsRow = 0;
    struct Writer {
        const char* name;
        std::function<QString()> target;
        std::function<void(const QString&)> write;
    };
    const Writer writers[] = {
        {"kz4 save", [&] { return file("song.kz4"); },
         [&](const QString& path) {
             view.fileDialog().FileName.clear();
             boxes.answerFile(path);
             boxes.answerMsgBox(platform::vbYes);  // replace what is there
             mainwindow::SaveTabFile(view);
         }},
        {"ASCII export", [&] { return file("song.txt"); },
         [&](const QString& path) {
             exporter = std::make_unique<frmExport>(nullptr, 0, QStringLiteral("E A D G B E"));
             exporter->ExportType_Click(0);
             boxes.answerFile(path);
             boxes.answerMsgBox(platform::vbYes);
             exporter->Command1_Click();
             exporter.reset();
         }},
        {"tuning", [&] { return platform::userDataFile("My Tunings", "Mine"); },
         [&](const QString&) {
             auto* tuner = page<toolbox::tuner::TunerPage>("TunerPage");
             tuner->txtTuningName()->setText("Mine");
             tuner->SaveTuning();
         }},
        // Each row its own settings file: an unreadable one is told once in a run.
        {"settings", [&] { return platform::settingsFile("Nodes" + QString::number(++settingsRow)); },
         [&](const QString&) {
             platform::SaveSetting("Nodes" + QString::number(settingsRow), "Options", "Recent", "a value");
         }},
    };

    for (const Writer& w : writers)
        for (const Kind& k : kinds) {
            SCOPED_TRACE(std::string(w.name) + ", " + k.what);
            if (k.needsRoot && !root)
                continue;  // mknod needs root
            const QString target = w.target();
            ASSERT_FALSE(target.isEmpty());
            ASSERT_TRUE(QDir().mkpath(QFileInfo(target).absolutePath()));
            QFile::remove(target);
            QDir(target).removeRecursively();
            if (k.make)
                ASSERT_TRUE(k.make(target));
            const NodeState link = nodeState(target, false), node = nodeState(target, true);
            boxes.clear();
            w.write(target);
            QStringList prompts;
            for (const auto& b : boxes.shown(RecordingDialogs::Kind::MsgBox))
                prompts << b.prompt;
            const QString said = prompts.join("\n---\n");
            EXPECT_FALSE(said.contains("success") && k.expect == Expect::Refused) << said.toStdString();
            switch (k.expect) {
            case Expect::Refused:
                EXPECT_TRUE(said.contains(k.told)) << said.toStdString();
                EXPECT_EQ(nodeState(target, false), link);
                EXPECT_EQ(nodeState(target, true), node);
                break;
            case Expect::Saved:
                EXPECT_FALSE(said.contains(notAFile)) << said.toStdString();
                EXPECT_EQ(nodeState(target, false).type, S_IFREG);
                EXPECT_GT(nodeState(target, false).size, 0);
                if (k.make)
                    EXPECT_NE(platform::readInputFile(target, 1 << 20).bytes, kOld);
                break;
            case Expect::MadeThroughLink:
                EXPECT_FALSE(said.contains(notAFile)) << said.toStdString();
                EXPECT_EQ(nodeState(target, false), link) << "the link stays a link";
                EXPECT_EQ(nodeState(target, true).type, S_IFREG);
                EXPECT_GT(nodeState(target, true).size, 0);
                break;
            }
            QFile::remove(target);
            QDir(target).removeRecursively();
        }
    if (!root)
        GTEST_SKIP() << "the device rows need root to make a device";
}

// A writer asks nothing about a target it refuses: a pipe or a device (also behind a link) is
// refused at once with the writer's words, without "Do you want to replace it?" or any other
// question first (the song and the notes hold a character a file cannot, which is asked about
// before a write that goes on). Nothing reaches the pipe, which has a reader here so that a write
// would not wait, and the node stays as it was.
TEST_F(WritePath, ATargetThatIsRefusedIsRefusedBeforeAnyQuestion) {
    const QString notAFile = "It is not a file but a folder, a device or a pipe.";
    const QString nodes = file("refused");
    ASSERT_TRUE(QDir().mkpath(nodes));
    int made = 0;
    const auto link = [&](const QString& to, const QString& at) {
        return ::symlink(QFile::encodeName(to).constData(), QFile::encodeName(at).constData()) == 0;
    };
    const auto fifo = [](const QString& at) { return ::mkfifo(QFile::encodeName(at).constData(), 0644) == 0; };
    struct Kind {
        const char* what;
        // Makes the node at the writer's target; the pipe made, if any, is named in fifoAt.
        std::function<bool(const QString& at, QString& fifoAt)> make;
        bool deviceItself = false;  // the target is /dev/null itself
    };
    const Kind kinds[] = {
        {"a pipe",
         [&](const QString& at, QString& fifoAt) {
             fifoAt = at;
             return fifo(at);
         }},
        {"a link to a pipe",
         [&](const QString& at, QString& fifoAt) {
             fifoAt = nodes + "/pipe" + QString::number(++made);
             return fifo(fifoAt) && link(fifoAt, at);
         }},
        {"a link to a device", [&](const QString& at, QString&) { return link("/dev/null", at); }},
        {"a device", {}, true},
    };

    std::unique_ptr<frmExport> exporter;
    struct Writer {
        const char* name;
        std::function<QString()> target;
        std::function<QString(const QString&)> write;  // what the user was told
        // The target can be /dev/null by its name: not a user-data file, nor a name the save
        // dialog gives an extension.
        bool takesDeviceName = true;
    };
    const auto said = [&] {
        QStringList prompts;
        for (const auto& b : boxes.shown(RecordingDialogs::Kind::MsgBox))
            prompts << b.prompt;
        return prompts.join("\n---\n");
    };
    const Writer writers[] = {
        {"kz4 save", [&] { return file("song.kz4"); },
         [&](const QString& path) {
             view.fileDialog().FileName.clear();
             Document.Title = QStringLiteral("A song \u266A");
             boxes.answerFile(path);
             mainwindow::SaveTabFile(view);
             return said();
         }},
        {"ASCII export", [&] { return file("song.txt"); },
         [&](const QString& path) {
             exporter = std::make_unique<frmExport>(nullptr, 0, QStringLiteral("E A D G B E"));
             exporter->ExportType_Click(0);
             boxes.answerFile(path);
             exporter->Command1_Click();
             exporter.reset();
             return said();
         }},
        {"MIDI export", [&] { return file("song.mid"); },
         [&](const QString& path) {
             exporter = std::make_unique<frmExport>(nullptr, 0, QStringLiteral("E A D G B E"));
             exporter->ExportType_Click(2);
             boxes.answerFile(path);
             exporter->Command3_Click();  // taken unasked; the export refuses it
             exporter->Command1_Click();
             exporter.reset();
             return said();
         },
         false},
        {"drum beat", [&] { return file("beat.drm"); },
         [&](const QString& path) {
             boxes.answerFile(path);
             page<toolbox::rhythm::DrumMachinePage>("DrumMachinePage")->SaveDrumBeat();
             return said();
         },
         false},
        {"gig", [&] { return platform::userDataFile("My Gigs", "01-02-2003 -- Club"); },
         [&](const QString&) {
             toolbox::band::BandManager band;
             band.InitGigManager();
             band.txtname()->setText("Club");
             band.txtmonth()->setText("01");
             band.txtday()->setText("02");
             band.txtyear()->setText("2003");
             band.txtmemo()->setPlainText("Bring the spare strings \u266A");
             band.lblBandOption_Click(4);  // Save this gig
             return said();
         },
         false},
        {"site", [&] { return platform::userDataFile("My Websites", "Mine"); },
         [&](const QString&) {
             toolbox::websites::SiteManager sites;
             sites.InitWebsiteFolder();
             sites.siteName()->setText("Mine");
             sites.siteURL()->setText("https://example.org/tabs");
             sites.txtDesc()->setPlainText("Tabs \u266A");
             sites.SaveWebsite();
             return said();
         },
         false},
        {"start-up trace", [&] { return file("trace.txt"); },
         [&](const QString& path) {
             return startuptrace::appendLine(QFile::encodeName(path), "window frmMain 12.500");
         }},
    };

    for (const Writer& w : writers)
        for (const Kind& k : kinds) {
            SCOPED_TRACE(std::string(w.name) + ", " + k.what);
            if (k.deviceItself && !w.takesDeviceName)
                continue;
            QString target = w.target(), fifoAt;
            ASSERT_TRUE(QDir().mkpath(QFileInfo(target).absolutePath()));
            QFile::remove(target);
            if (k.deviceItself)
                target = "/dev/null";
            else
                ASSERT_TRUE(k.make(target, fifoAt));
            const int reader =
                fifoAt.isEmpty() ? -1 : ::open(QFile::encodeName(fifoAt).constData(), O_RDONLY | O_NONBLOCK);
            ASSERT_TRUE(fifoAt.isEmpty() || reader >= 0);
            const NodeState link = nodeState(target, false), node = nodeState(target, true);
            boxes.clear();
            const QString told = w.write(target);
            EXPECT_TRUE(told.contains(notAFile)) << told.toStdString();
            EXPECT_FALSE(told.contains("success")) << told.toStdString();
            for (const auto& b : boxes.shown(RecordingDialogs::Kind::MsgBox))
                EXPECT_EQ(b.buttons(), platform::vbOKOnly) << "asked: " << b.prompt.toStdString();
            EXPECT_EQ(nodeState(target, false), link);
            EXPECT_EQ(nodeState(target, true), node);
            if (reader >= 0) {
                char byte = 0;
                EXPECT_LE(::read(reader, &byte, 1), 0) << "something was written into the pipe";
                ::close(reader);
            }
            if (!k.deviceItself)
                QFile::remove(target);
            if (!fifoAt.isEmpty())
                QFile::remove(fifoAt);
        }
}

// The start-up trace and the kz4 save meet the same file with one rule and one refusal: a file its
// owner made read-only is refused by both (root, who opens anything, too) and keeps its bytes; a
// file that may be written is written by both.
TEST_F(WritePath, TheStartUpTraceIsRefusedWhereTheSaveIsAndInItsWords) {
    struct Row {
        const char* what;
        mode_t mode;  // of the file there; 0 for a new name
        bool throughLink = false;
    };
    const Row rows[] = {
        {"the user's own file, read-only", 0444},
        {"the user's own file, writable by the group and others only", 0466},
        {"a link to the user's own read-only file", 0444, true},
        {"the user's own file, writable", 0644},
        {"a new name", 0},
    };
    const auto said = [&] {
        QStringList prompts;
        for (const auto& b : boxes.shown(RecordingDialogs::Kind::MsgBox))
            prompts << b.prompt;
        return prompts.join("\n---\n");
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const QString real = file("trace-target.kz4");
        const QString target = r.throughLink ? file("trace-link.kz4") : real;
        if (r.mode) {
            put(real, kOld);
            ASSERT_EQ(::chmod(QFile::encodeName(real).constData(), r.mode), 0);
        }
        if (r.throughLink) {
            ASSERT_EQ(::symlink(QFile::encodeName(real).constData(), QFile::encodeName(target).constData()),
                      0);
        }
        const bool refused = r.mode && !(r.mode & S_IWUSR);

        const QString traced = startuptrace::appendLine(QFile::encodeName(target), "window frmMain 12.500");
        EXPECT_EQ(traced, platform::replaceRefusal(target));
        if (refused) {
            EXPECT_EQ(traced, "Permission denied.");
            EXPECT_EQ(platform::readInputFile(real, 1 << 20).bytes, kOld);
        } else {
            EXPECT_TRUE(platform::readInputFile(real, 1 << 20).bytes.endsWith("window frmMain 12.500\n"));
        }

        boxes.clear();
        view.fileDialog().FileName.clear();
        boxes.answerFile(target);
        boxes.answerMsgBox(platform::vbYes);  // replace what is there
        EXPECT_EQ(mainwindow::SaveTabFile(view), !refused);
        if (refused) {
            EXPECT_EQ(said(), "Plectrona could not save this file. " + traced);
            EXPECT_EQ(platform::readInputFile(real, 1 << 20).bytes, kOld);
        }
        QFile::remove(target);
        QFile::remove(real);
    }
}

// A first start whose writes fail: one message, which says why; the next start with room writes
// the built-in chord types.
TEST_F(WritePath, AFirstStartOnAFullDiskSaysWhyAndTheNextStartWritesTheChordTypes) {
    frmToolbox::Unload();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const QString folder = toolbox::chordTypesFolder();
    ASSERT_FALSE(folder.isEmpty());
    QDir(folder).removeRecursively();
    boxes.clear();
    {
        FileSizeLimit limit(4);
        EXPECT_EQ(frmToolbox::Load(), nullptr);
    }
    const auto shown = boxes.shown(RecordingDialogs::Kind::MsgBox);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].title, "Initialization Failed");
    EXPECT_TRUE(shown[0].prompt.endsWith("\n\nThe built-in chord types could not be written. There is not enough "
                                         "space on the disk."))
        << shown[0].prompt.toStdString();
    EXPECT_TRUE(toolbox::listChordTypes(folder).isEmpty());

    boxes.clear();
    window = frmToolbox::Load();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_EQ(toolbox::listChordTypes(folder).size(), toolbox::kBuiltInChordTypeCount);
}

// The Options dialog writes its sixteen values, and "Set as Default Information" its nine, as one
// change of the settings file: a full disk is told once, and the old file stays.
TEST_F(WritePath, ADialogsSettingsAreOneWriteAndAFullDiskOneMessage) {
    QTemporaryDir settings;
    platform::setSettingsFolder(settings.path());
    platform::SaveSetting(options::kApp, options::kSection, "OPT5", "False");
    const QString file = platform::settingsFile(options::kApp);
    const QByteArray before = readFile(file);
    TestHost host;
    frmOptions::instance(host);
    frmFileProperties properties;
    for (const auto& [what, write] : std::vector<std::pair<const char*, std::function<void()>>>{
             {"Options closed", [] { frmOptions::Unload(); }},
             {"Set as Default Information", [&] { properties.Command2_Click(); }},
         }) {
        SCOPED_TRACE(what);
        boxes.clear();
        {
            FileSizeLimit limit(4);
            write();
        }
        const auto shown = boxes.shown(RecordingDialogs::Kind::MsgBox);
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_TRUE(shown[0].prompt.endsWith("There is not enough space on the disk."));
        EXPECT_EQ(readFile(file), before);
        EXPECT_EQ(QDir(settings.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QFileInfo(file).fileName()});
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    boxes.clear();
    properties.txtArtist->setText("Someone");
    properties.Command2_Click();
    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_EQ(platform::GetSetting(options::kApp, options::kSection, "DEFAULTFILE_ARTIST"), "Someone");
    EXPECT_EQ(platform::GetSetting(options::kApp, options::kSection, "OPT5"), "False");
    platform::setSettingsFolder({});
}

// A settings file that cannot be read (a pipe here) is told of once, with the reason and the file,
// however many keys are read and written after; it is still a pipe afterwards.
TEST_F(WritePath, ASettingsFileThatCannotBeReadIsToldOnceAndKept) {
    QTemporaryDir settings;
    platform::setSettingsFolder(settings.path());
    const QString file = platform::settingsFile(options::kApp);
    ASSERT_EQ(::mkfifo(QFile::encodeName(file).constData(), 0644), 0);
    boxes.clear();
    EXPECT_EQ(platform::GetSetting(options::kApp, options::kSection, "OPT5", "True"), "True");
    EXPECT_EQ(platform::GetSetting(options::kApp, options::kSection, "OPT6", "False"), "False");
    frmFileProperties properties;
    properties.Command2_Click();  // "Set as Default Information"
    const auto shown = boxes.shown(RecordingDialogs::Kind::MsgBox);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].prompt,
              "Plectrona could not read its settings. It is not a file but a folder, a device or a "
              "pipe. It goes on with its default settings, and changes to them are not saved, so "
              "that the settings file stays as it is.\n\n" +
                  file);
    EXPECT_EQ(shown[0].icon(), platform::vbExclamation);
    EXPECT_TRUE(QFileInfo(file).isFile() == false && QFileInfo::exists(file));
    platform::setSettingsReadFailureHandler({});
    platform::setSettingsFolder({});
}

// The PDF export's working copy goes to the temporary folder first: when that cannot be written,
// the message says it was the temporary folder, not the file the user chose.
TEST_F(WritePath, APdfExportWhoseTemporaryFolderIsFullNamesThatFolder) {
    boxes.clear();
    {
        frmExport exporter(nullptr, 0, QStringLiteral("E A D G B E"));
        exporter.ExportType_Click(3);
        boxes.answerFile(file("song.pdf"));
        FileSizeLimit limit(4);
        exporter.Command1_Click();
    }
    const auto shown = boxes.shown(RecordingDialogs::Kind::MsgBox);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(shown[0].prompt.endsWith("The temporary folder " + QDir::toNativeSeparators(QDir::tempPath()) +
                                         " could not hold the working copy of the export. There is not enough "
                                         "space on the disk."))
        << shown[0].prompt.toStdString();
    EXPECT_FALSE(QFileInfo::exists(file("song.pdf")));
}

}  // namespace
