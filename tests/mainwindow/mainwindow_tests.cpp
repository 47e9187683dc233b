/*
 * Drives the main window, its file commands, the status window and the file properties dialog
 * through GoogleTest and QTest, and checks what reaches the user, what ends up in the global
 * Document and what is written to disk. MainWindowTest gives each test its own settings folder,
 * cleared options and a new frmMain whose modal forms are answered at once. The recording dialogs
 * and shell objects capture message boxes, file choices and opened pages, and each scripted answer
 * is used in the order the code asks for it. Most tests reset the shared Document with
 * FileManipulation::ResetDocument before acting. Files whose names are not UTF-8 are made with
 * POSIX calls and removed by hand in TearDown.
 */
#include "FocusLook.h"
#include "FolderState.h"
#include "TabChain.h"
#include "document/FileManipulation.h"
#include "document/Kz4File.h"
#include "mainwindow/FileCommands.h"
#include "mainwindow/ImageButton.h"
#include "mainwindow/PictureBox.h"
#include "mainwindow/dialogs/frmOptions.h"
#include "mainwindow/frmFileProperties.h"
#include "mainwindow/frmMain.h"
#include "mainwindow/frmMisc.h"
#include "mainwindow/options/Options.h"
#include "platform/commandline/CommandLine.h"
#include "platform/controls/TextBox.h"
#include "platform/dialogs/OpenFileDialog.h"
#include "platform/dialogs/QtDialogs.h"
#include "platform/dialogs/RecordingDialogs.h"
#include "platform/inputfile/InputFile.h"
#include "platform/midi/MidiFactory.h"
#include "platform/midi/fluidsynth/FluidSynthOut.h"
#include "platform/midi/recording/RecordingMidi.h"
#include "platform/printer/PrinterSurface.h"
#include "platform/settings/Settings.h"
#include "platform/shell/RecordingShell.h"
#include "platform/vb/Vb.h"
#include "playback/MIDI_OUT.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <algorithm>
#include <dirent.h>

#include <fcntl.h>
#include <functional>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

using platform::RecordingDialogs;
namespace pm = platform::midi;

namespace {

// Fixture for the window tests: a temporary folder that holds both the settings and the test
// files, the recording dialogs and shell, a window built with a recording modal hook, and counters
// the hook and the programEnding signal fill in.
class MainWindowTest : public ::testing::Test {
protected:
    // The settings folder is set before the options are cleared and the window is built, so
    // nothing the window reads or stores at construction touches the user's real settings. A valid
    // temporary folder is a precondition for everything that follows.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        platform::setSettingsFolder(dir.filePath("config"));
        options::ClearOptions();
        win = makeWindow();
        win->resize(1000, 800);
    }
    // The order matters. Command-line arguments are cleared first. Raw files are unlinked before
    // raw folders because rmdir only removes an empty folder, as with the song inside the
    // non-UTF-8 folder of the Open test. Then the window is destroyed, the status window unloaded
    // and pending events processed so deferred deletions run, and only after that is the settings
    // folder reset.
    void TearDown() override {
        platform::setCommandLineArguments({});
        // Names that are not UTF-8 are beyond QTemporaryDir's removal.
        for (const QByteArray& raw : rawFiles)
            ::unlink(raw.constData());
        for (const QByteArray& raw : rawFolders)
            ::rmdir(raw.constData());
        win.reset();
        frmMisc::Unload();
        QCoreApplication::processEvents();
        platform::setSettingsFolder({});
    }

    // A window whose modal forms are recorded and answered at once, and whose end is counted.
    std::unique_ptr<frmMain> makeWindow() {
        // The hook answers 1 for every modal form without running its event loop, and records each
        // form's object name in the order the forms are shown. Tests compare that list with the
        // forms they expect.
        auto w = std::make_unique<frmMain>([this](QDialog& d) {
            modalShown.push_back(d.objectName());
            // For the properties form the title and speed boxes are copied while the form is up,
            // so tests can check what start-up or New filled in before the form was answered.
            if (auto* props = qobject_cast<frmFileProperties*>(&d)) {
                shownTitle = props->txtTitle->text();
                shownSpeed = props->txtSpeed->text();
            }
            return 1;
        });
        // Counts programEnding signals. ClosePromptAnswers resets it for each row and expects one
        // end only where the close went through.
        QObject::connect(w.get(), &frmMain::programEnding, [this] { ++ended; });
        return w;
    }

    // Creates or replaces a file in the temporary folder. It returns the path even when opening
    // fails, after recording a test failure, so a later assertion shows the real cause.
    QString writeFile(const char* name, const QByteArray& bytes) {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    // A file named in bytes that are not UTF-8 (as from an old Windows disk), written with POSIX
    // calls since Qt cannot name it; the argument main would pass for it.
    platform::CommandLineArgument writeRawFile(const QByteArray& name, const QByteArray& bytes) {
        // The encoded folder path is joined with the raw name bytes, so the name reaches the file
        // system exactly as given, bytes that are not valid UTF-8 included.
        const QByteArray raw = QFile::encodeName(dir.path()) + '/' + name;
        // O_TRUNC makes a second call with the same name replace the content rather than add to
        // it.
        const int fd = ::open(raw.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        EXPECT_GE(fd, 0);
        EXPECT_EQ(::write(fd, bytes.constData(), size_t(bytes.size())), ssize_t(bytes.size()));
        ::close(fd);
        // Kept for TearDown, which unlinks these names by their bytes.
        rawFiles << raw;
        // decodeArgument turns the bytes into the argument main would build. Tests use both its
        // decoded name and its original bytes.
        return platform::decodeArgument(raw);
    }
    // Makes a folder named in raw bytes with mode 0755. It is recorded so TearDown removes it
    // after the files in it are unlinked.
    platform::CommandLineArgument makeRawFolder(const QByteArray& name) {
        const QByteArray raw = QFile::encodeName(dir.path()) + '/' + name;
        EXPECT_EQ(::mkdir(raw.constData(), 0755), 0);
        rawFolders << raw;
        return platform::decodeArgument(raw);
    }
    // Has a side effect: it resets the global Document and copies it, so the song carries the
    // reset defaults apart from the title "Song", speed 20 and a second track copied from the
    // first and named "Bass". Callers that need their own document reset or reopen it afterwards.
    static QByteArray twoTrackSong() {
        FileManipulation::ResetDocument();
        TabFile song = Document;
        song.Title = "Song";
        song.Speed = 20;
        song.Tracks.push_back(song.Tracks[0]);
        song.Tracks[1].Name = "Bass";
        return document::writeTabFile(song);
    }
    // The two-track song with one value changed as only a hostile or damaged file holds it.
    static QByteArray hostileSong(const std::function<void(TabFile&)>& change) {
        // The song is first read back so the change applies to a parsed file. It is then written
        // with a value that the open path is expected to refuse.
        TabFile song = document::readTabFile(twoTrackSong()).file;
        change(song);
        return document::writeTabFile(song);
    }
    // Counts CRLF pairs, so a last line without a CRLF is not counted. It returns -1 when the file
    // cannot be opened, which no expected count matches.
    static int lineCount(const QString& path) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return -1;
        return static_cast<int>(f.readAll().count("\r\n"));
    }

    QTemporaryDir dir;
    QList<QByteArray> rawFiles, rawFolders;
    // Records every message box and file dialog and serves the queued answers in order. The tests
    // read what it showed by kind.
    RecordingDialogs dialogs;
    platform::RecordingShell shell;
    std::unique_ptr<frmMain> win;
    // Object names of the modal forms the window showed, in order.
    std::vector<QString> modalShown;
    // The properties form's title and speed texts as they were when the form was shown.
    QString shownTitle, shownSpeed;
    int ended = 0;
};

// Defaults stored in the settings before Form_Load runs with an empty command line become the new
// document's values. The properties form shows them, the speed text "30" is held as 30 and the
// reverb "1" as true. The splash comes first, and neither a message box nor a shell page appears.
TEST_F(MainWindowTest, StartUpWithoutCommandLineShowsSplashAndPropertiesWithStoredDefaults) {
    platform::SaveSetting("KZ35", "OPTIONS", "DEFAULTFILE_TITLE", "Stored title");
    platform::SaveSetting("KZ35", "OPTIONS", "DEFAULTFILE_SPEED", "30");
    platform::SaveSetting("KZ35", "OPTIONS", "DEFAULTFILE_REVERB", "1");
    win->Form_Load("");
    EXPECT_EQ(modalShown, (std::vector<QString>{"frmSplash", "frmFileProperties"}));
    EXPECT_EQ(shownTitle, "Stored title");
    EXPECT_EQ(shownSpeed, "30");
    EXPECT_EQ(Document.Title, "Stored title");
    EXPECT_EQ(Document.Speed, 30);
    EXPECT_TRUE(Document.Reverb);
    EXPECT_TRUE(win->isVisible());
    EXPECT_EQ(BankSelectValue, 128);  // options were read
    EXPECT_TRUE(dialogs.shown().empty());
    EXPECT_TRUE(shell.opened.empty());
}

// A quoted path with blanks in it is opened whole, and neither the splash nor the properties form
// appears. With OPT7 and OPT8 stored as "True", start-up also hands two pages to the shell.
TEST_F(MainWindowTest, StartUpWithCommandLineOpensFileWithoutSplashOrProperties) {
    const QString path = writeFile("song with blanks.kz4", twoTrackSong());
    platform::SaveSetting("KZ35", "OPTIONS", "OPT7", "True");
    platform::SaveSetting("KZ35", "OPTIONS", "OPT8", "True");
    win->Form_Load("\"" + path + "\"");
    EXPECT_TRUE(modalShown.empty());
    ASSERT_EQ(Document.Tracks.size(), 2u);
    EXPECT_EQ(Document.Tracks[1].Name, "Bass");
    EXPECT_EQ(Document.Title, "Song");
    EXPECT_TRUE(win->fileDialog().FileName.isEmpty());  // opened documents are unnamed
    EXPECT_FALSE(frmMisc::isLoaded());
    ASSERT_EQ(shell.opened.size(), 2u);  // home page, then the update page, before the file
    EXPECT_EQ(shell.opened[0].toString(), options::kHomePage);
    EXPECT_EQ(shell.opened[1].toString(), options::kUpdatePage);
}

// Every row starts from the title "old" and no tracks. When a row passes, start-up has therefore
// replaced them with a new untitled document after one critical box naming the reason.
TEST_F(MainWindowTest, CommandLinesThatCannotBeOpenedSayWhyAndStartANewDocument) {
    const QString truncated = writeFile("cut.kz4", twoTrackSong().left(300));
    const QString missing = dir.filePath("missing.kz4");
    const QString folder = dir.filePath("folder.kz4");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString pipe = dir.filePath("pipe.kz4");  // no writer: opening it must not wait
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0644), 0);
    // Named in bytes that are not UTF-8: the same rules, with the name as the user reads it.
    const auto rawMissing = platform::decodeArgument(QFile::encodeName(dir.path()) + "/Gone\xe9.kz4");
    const auto rawFolder = makeRawFolder("Dossier\xe9.kz4");
    const auto rawCut = writeRawFile("Cut\xe9.kz4", twoTrackSong().left(300));
    const auto rawEmpty = writeRawFile("Empty\xe9.kz4", "");
    const QString zero = dir.filePath("zero.kz4");  // an endless source
    ASSERT_EQ(::symlink("/dev/zero", QFile::encodeName(zero).constData()), 0);
    // The file starts with a valid header line and is then grown sparsely to 2 << 30 = 2147483648
    // bytes, so its size, not its content, decides the message.
    const QString sparse = writeFile("sparse.kz4", "Plectrona 3.5\r\n");
    ASSERT_TRUE(QFile(sparse).resize(qint64(2) << 30));
    // The named field is checked with endsWith, so an empty value accepts any ending. The
    // bad-format rows therefore do not check for a path.
    struct Row {
        QString commandLine;
        QString title;
        QString prompt;  // the text, followed by the path when one is named
        QString named;
        QByteArray argument;  // the bytes main was given, when not the command line's UTF-8
    };
    const QString notFound = mainwindow::kFileNotFoundText;
    const Row rows[] = {
        {"\"", "Bad Format", mainwindow::kBadFormatText},
        {truncated, "Bad Format", mainwindow::kBadFormatText},
        {writeFile("empty.kz4", ""), "Bad Format", mainwindow::kBadFormatText},
        {writeFile("lone-cr.kz4", "Plectrona 3.5\r\n\r"), "Bad Format", mainwindow::kBadFormatText},
        {writeFile("repeat.kz4", hostileSong([](TabFile& f) { f.Tracks[1].Bars[0].RepeatCount = 32767; })),
         "Bad Format", mainwindow::kBadFormatText},
        {writeFile("tracks.kz4", hostileSong([](TabFile& f) { f.Tracks.resize(1000, f.Tracks[0]); })),
         "Bad Format", mainwindow::kBadFormatText},
        {writeFile("time.kz4", hostileSong([](TabFile& f) {
             // Zero beats over a zero beat unit: a time signature the reader must refuse rather
             // than compute with.
             f.Tracks[0].Bars[0].Beats = 0;
             f.Tracks[0].Bars[0].BeatUnit = 0;
         })),
         "Bad Format", mainwindow::kBadFormatText},
        {missing, "Error", notFound, missing},
        {"\"" + truncated + "\" more", "Error", notFound, truncated + "\" mor"},
        {folder, "Error", mainwindow::kCannotReadText, folder},
        {pipe, "Error", mainwindow::kCannotReadText, pipe},
        {zero, "Error", mainwindow::kCannotReadText, "/dev/zero"},  // named as the link resolves
        {sparse, "Error", mainwindow::kCannotReadText + QString("The file is too large."), sparse},
        {rawMissing.name, "Error", notFound, dir.filePath(u"Goneé.kz4"_qs), rawMissing.bytes},
        {rawFolder.name, "Error", mainwindow::kCannotReadText, dir.filePath(u"Dossieré.kz4"_qs),
         rawFolder.bytes},
        {rawCut.name, "Bad Format", mainwindow::kBadFormatText, "", rawCut.bytes},
        {rawEmpty.name, "Bad Format", mainwindow::kBadFormatText, "", rawEmpty.bytes},
    };
    for (const Row& row : rows) {
        const std::string name = row.commandLine.toStdString();
        // Each row gets a clean record and exactly one OK, for the one critical box it expects.
        dialogs.clear();
        dialogs.answerMsgBox(platform::vbOK);
        Document.Title = "old";
        Document.Tracks.clear();
        // Arguments are cleared for rows given only as text. Only a row's own raw bytes, when it
        // has them, reach the open through the argument list, where the name is read from.
        platform::setCommandLineArguments({});
        if (!row.argument.isEmpty())
            platform::setCommandLineArguments({platform::decodeArgument(row.argument)});
        // OpenCommandLineFile takes its text by reference and may write the long path back, so a
        // copy is passed rather than the row's value.
        QString cl = row.commandLine;
        win->OpenCommandLineFile(cl);
        const auto boxes = dialogs.shown(RecordingDialogs::Kind::MsgBox);
        ASSERT_EQ(boxes.size(), 1u) << name;
        EXPECT_EQ(boxes[0].title, row.title) << name;
        // The message must start with the row's text. A path may follow it, which the next check
        // looks at.
        EXPECT_TRUE(boxes[0].prompt.startsWith(row.prompt)) << name << ": " << boxes[0].prompt.toStdString();
        EXPECT_TRUE(boxes[0].prompt.endsWith(row.named)) << name;
        EXPECT_EQ(boxes[0].icon(), platform::vbCritical);
        EXPECT_EQ(Document.Title, "Untitled") << name;
        // A new document has exactly one track holding one bar, which shows the failed open ended
        // in a reset and not in a partly read song.
        ASSERT_EQ(Document.Tracks.size(), 1u);
        EXPECT_EQ(Document.Tracks[0].Bars.size(), 1u);
        EXPECT_TRUE(win->fileDialog().FileName.isEmpty()) << name;
        EXPECT_FALSE(frmMisc::isLoaded());
    }
}

// A song whose file name is in raw bytes is opened from the command line through those bytes, then
// through File, Open by the decoded name, and then saved. An older-format file under such a name
// is refused without changing the document.
TEST_F(MainWindowTest, CommandLineNameInAnotherEncodingOpensTheSongThroughItsBytes) {
    const QByteArray song = twoTrackSong();
    const auto arg = writeRawFile("Caf\xe9 song.kz4", song);
    const QString readable = dir.filePath(u"Café song.kz4"_qs);
    // The decoded name equals the readable path built from the wide string literal, so the rest of
    // the test can use either.
    ASSERT_EQ(arg.name, readable);
    ASSERT_FALSE(QFile::exists(readable));  // Qt cannot reach the file by its decoded name

    // Start-up as main runs it, the name between quotes too.
    for (const QByteArray& given : {arg.bytes, '"' + arg.bytes + '"'}) {
        platform::setCommandLineArguments({platform::decodeArgument(given)});
        FileManipulation::ResetDocument();
        modalShown.clear();
        // commandLineText gives start-up the same text main would, built from the arguments just
        // set.
        win->Form_Load(platform::commandLineText());
        EXPECT_TRUE(modalShown.empty());
        EXPECT_TRUE(dialogs.shown(RecordingDialogs::Kind::MsgBox).empty()) << given.toStdString();
        ASSERT_EQ(Document.Tracks.size(), 2u) << given.toStdString();
        EXPECT_EQ(Document.Tracks[1].Name, "Bass");
        EXPECT_EQ(Document.Title, "Song");
        EXPECT_TRUE(win->fileDialog().FileName.isEmpty());  // opened documents are unnamed
        EXPECT_FALSE(frmMisc::isLoaded());
    }
    // The arguments still hold the quoted form from the loop's last pass, so the handed-back path
    // is the one without quotes.
    QString cl = platform::commandLineText();
    win->OpenCommandLineFile(cl);
    EXPECT_EQ(cl, readable);  // the long path handed back is the decoded one

    // File, Open with the name as it reads reaches the same file.
    dialogs.clear();
    FileManipulation::ResetDocument();
    dialogs.answerMsgBox(platform::vbNo);  // the save prompt
    dialogs.answerFile(readable);
    // The document is untitled, so the save prompt comes first and is answered No. The open dialog
    // is then answered with the readable name, and a single message box shows no error followed.
    win->mnuFileOPen_Click();
    EXPECT_EQ(dialogs.shown(RecordingDialogs::Kind::MsgBox).size(), 1u);
    ASSERT_EQ(Document.Tracks.size(), 2u);
    EXPECT_EQ(Document.Tracks[1].Name, "Bass");

    // Saving goes where the user confirms; the original stays as it was.
    dialogs.clear();
    // Yes to the save prompt, then the save dialog is given the readable name, so the song is
    // written to a new file under the UTF-8 name beside the raw one.
    dialogs.answerMsgBox(platform::vbYes);
    dialogs.answerFile(readable);
    EXPECT_TRUE(win->GiveOptionToSave());
    ASSERT_FALSE(dialogs.shown(RecordingDialogs::Kind::MsgBox).empty());
    EXPECT_EQ(dialogs.shown(RecordingDialogs::Kind::MsgBox)[0].prompt, "Save changes to Untitled?");
    EXPECT_TRUE(document::readTabFileFromPath(readable).ok());
    // The raw-named file is read by its bytes with the song size limit. It must still hold the
    // song byte for byte, showing the save went only to the readable name.
    const platform::InputBytes original = platform::readInputFile(arg.bytes, document::kMaxTabFileBytes);
    ASSERT_TRUE(original.ok());
    EXPECT_EQ(original.bytes, song);

    // A file in an older format under such a name is refused with the open's own message.
    const auto old = writeRawFile("Vieux\xe9.kz3", "Plectrona 3.0\r\n 1 \r\n");
    platform::setCommandLineArguments({old});
    dialogs.clear();
    dialogs.answerMsgBox(platform::vbOK);
    // A named and titled document is set up first, so the check afterwards shows a refused open
    // left both as they were.
    win->fileDialog().FileName = "/mine.kz4";
    Document.Title = "Mine";
    cl = old.name;
    win->OpenCommandLineFile(cl);
    // Exactly one box is shown, the refusal: no save prompt comes before a command-line open.
    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_EQ(dialogs.shown()[0].prompt, mainwindow::kWrongSignatureText);
    EXPECT_EQ(win->fileDialog().FileName, "/mine.kz4");
    EXPECT_EQ(Document.Title, "Mine");
}

// Thrown by the before-end hook to unwind out of Form_Load. A row can then see that the program
// would have ended and the loop goes on.
struct ProgramEnded {};

// The stored OPTC value is a place in the device list, where a listed synthesizer comes first as
// device -1 and the ports follow from 0: with the synthesizer and two ports, place 2 opens device
// 1. A place outside the list opens place 0 and stores "0" back. Without a listed synthesizer,
// place 5 among two ports opens device 0. When no driver opens and the device check is on, the
// sound card box is shown and the save prompt runs once before the end.
TEST_F(MainWindowTest, StartUpOpensTheStoredDeviceOrFallsBackToTheSynthesizer) {
    struct Row {
        const char* name;
        bool synth;  // a SoundFont is installed: the synthesizer is listed first
        QStringList ports;
        const char* stored;  // OPTC
        int openResult;      // of every open
        bool check;          // MIDI Device Check
        const char* opened;  // the last open
        const char* storedAfter;
        bool ends;
    };
    const Row rows[] = {
        {"stored port", true, {"Port A", "Port B"}, "2", 0, true, "open 1", "2", false},
        {"stored synthesizer", true, {"Port A"}, "0", 0, true, "open -1", "0", false},
        {"position beyond the list", true, {"Port A"}, "3", 0, true, "open -1", "0", false},
        {"position below the list", true, {}, "-4", 0, true, "open -1", "0", false},
        {"beyond the list, no synthesizer listed",
         false,
         {"Port A", "Port B"},
         "5",
         0,
         true,
         "open 0",
         "0",
         false},
        {"no audio driver opens", true, {}, "0", pm::MMSYSERR_NODRIVER, true, "open -1", "0", true},
        {"no audio driver opens, check off",
         true,
         {},
         "0",
         pm::MMSYSERR_NODRIVER,
         false,
         "open -1",
         "0",
         false},
    };
    const QString song = writeFile("song.kz4", twoTrackSong());
    // The recording provider is a single instance shared by all rows, so it is reset at the start
    // of each row and again when the test ends.
    pm::RecordingMidi& rec = pm::RecordingMidi::instance();
    pm::setProvider(&rec);
    MIDIOutHandle = 0;  // closed with the provider's change
    QStringList boxes;
    // Error boxes from the MIDI output are collected by title instead of being shown.
    SetMIDIOutErrorBox([&boxes](const QString&, const QString& title) { boxes << title; });
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        rec.reset();
        // With mapperName reset, the recording provider lists no synthesizer, as the row's synth
        // field asks.
        if (!r.synth)
            rec.mapperName.reset();
        rec.deviceNames = r.ports;
        rec.openResult = r.openResult;
        boxes.clear();
        int savePrompts = 0;
        // Counts the save prompt that comes before the end, then throws, so Form_Load does not
        // return normally in the rows where the program ends.
        SetMIDIOutBeforeEnd([&savePrompts] {
            ++savePrompts;
            throw ProgramEnded{};  // in place of the end
        });
        platform::SaveSetting("KZ35", "OPTIONS", "OPTC", r.stored);
        platform::SaveSetting("KZ35", "OPTIONS", "OPT3", r.check ? "True" : "False");
        FileManipulation::ResetDocument();
        // Each row builds its own window, so every start-up begins on a fresh form with the
        // settings just stored.
        auto w = std::make_unique<frmMain>();
        bool ended = false;
        try {
            w->Form_Load(song);
        } catch (const ProgramEnded&) {
            ended = true;
        }

        // Only the open calls are compared, and the last of them is the device start-up kept.
        const QStringList opens = rec.calls.filter(QRegularExpression("^open "));
        ASSERT_FALSE(opens.isEmpty()) << rec.calls.join(", ").toStdString();
        EXPECT_EQ(opens.last(), r.opened);
        EXPECT_EQ(platform::GetSetting("KZ35", "OPTIONS", "OPTC", ""), r.storedAfter);
        EXPECT_EQ(ended, r.ends);
        EXPECT_EQ(boxes, r.ends ? QStringList{kSoundCardTitle} : QStringList{});
        EXPECT_EQ(savePrompts, r.ends ? 1 : 0);
        if (!r.ends) {
            EXPECT_EQ(Document.Title, "Song");
            EXPECT_TRUE(w->isVisible());
        }

        // Per-row cleanup: the options form is unloaded, its deferred deletion is run and the MIDI
        // output is closed, so the next row starts with nothing open.
        frmOptions::Unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        CloseMIDIOut();
    }
    // The global hooks and the provider are put back so later tests run on the defaults.
    SetMIDIOutErrorBox({});
    SetMIDIOutBeforeEnd({});
    rec.reset();
    pm::setProvider(nullptr);
}

// The built-in synthesizer rendering into a file, as device -1 and nothing else.
class SynthOnly : public pm::DeviceProvider {
public:
    explicit SynthOnly(QString wav) : m_wav(std::move(wav)) {}
    int count() override { return 0; }
    int caps(int32_t id, pm::MIDIOUTCAPS& caps) override {
        return id == -1 ? pm::FluidSynthDevice::caps(caps) : pm::MMSYSERR_BADDEVICEID;
    }
    int open(int32_t id, std::unique_ptr<pm::OutputPort>& port) override {
        ++opens;
        if (id != -1)
            return pm::MMSYSERR_BADDEVICEID;
        return pm::FluidSynthDevice::open(port, {{}, QStringLiteral("file"), m_wav, {}});
    }
    // Counts open calls of every id, including refused ones.
    int opens = 0;

private:
    QString m_wav;
};

// Start-up followed by two rounds of showing and unloading Options opens the device again and
// again, at least seven times, yet the synthesizer-creation counter grows by at most one. If a
// synthesizer was already created before, the count stays as it was; otherwise it becomes 1, hence
// std::max(before, 1). The test is skipped when no General MIDI SoundFont is installed.
TEST_F(MainWindowTest, StartUpAndAnOptionsRoundTripReadTheSoundFontOnce) {
    if (pm::generalMidiSoundFont().isEmpty())
        GTEST_SKIP() << "no General MIDI SoundFont installed in /usr/share/sounds/sf2";
    SynthOnly synth(dir.filePath("out.wav"));
    pm::setProvider(&synth);
    MIDIOutHandle = 0;
    const int before = pm::FluidSynthDevice::synthsCreated();
    win->Form_Load(writeFile("song.kz4", twoTrackSong()));
    for (int i = 0; i < 2; ++i) {
        frmOptions::Show(*win);
        frmOptions::Unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_GE(synth.opens, 7);
    EXPECT_NE(MIDIOutHandle, 0);
    EXPECT_EQ(pm::FluidSynthDevice::synthsCreated(), std::max(before, 1));
    CloseMIDIOut();
    pm::setProvider(nullptr);
}

TEST_F(MainWindowTest, RefusedOpenKeepsTheDocumentAndItsName) {
    const QString mine = dir.filePath("mysong.kz4");
    const QString pipe = dir.filePath("pipe.kz4");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0644), 0);
    const QString zero = dir.filePath("zero.kz4");
    ASSERT_EQ(::symlink("/dev/zero", QFile::encodeName(zero).constData()), 0);
    const QString folder = dir.filePath("folder.kz4");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString sparse = writeFile("sparse.kz4", "Plectrona 3.5\r\n");
    // One byte over kMaxTabFileBytes is enough to be refused by size; the sparse file costs no
    // disk space.
    ASSERT_TRUE(QFile(sparse).resize(document::kMaxTabFileBytes + 1));
    const struct {
        QString path;
        QString prompt;  // the start of the message after the save prompt; empty for none
    } refused[] = {
        {writeFile("oldformat.kz3", "Plectrona 3.0\r\n 1 \r\n"), mainwindow::kWrongSignatureText},
        {writeFile("empty.kz4", ""), ""},
        {dir.filePath("missing.kz4"), ""},
        // Not a file, or larger than any song: refused at once, without waiting or reading it.
        {pipe, mainwindow::kCannotReadText},
        {zero, mainwindow::kCannotReadText},
        {folder, mainwindow::kCannotReadText},
        {sparse, mainwindow::kCannotReadText + QString("The file is too large.")},
    };
    // Each row starts with a document titled "Mine" and named after mysong.kz4. The save prompt is
    // answered No and the file dialog given the row's path, and an OK is queued only for rows that
    // expect an error box.
    for (const auto& r : refused) {
        const std::string name = r.path.toStdString();
        dialogs.clear();
        FileManipulation::ResetDocument();
        Document.Title = "Mine";
        win->fileDialog().FileName = mine;
        dialogs.answerMsgBox(platform::vbNo);  // the save prompt
        dialogs.answerFile(r.path);
        if (!r.prompt.isEmpty())
            dialogs.answerMsgBox(platform::vbOK);
        win->mnuFileOPen_Click();
        const auto boxes = dialogs.shown(RecordingDialogs::Kind::MsgBox);
        // One box means only the save prompt was shown, as for the empty and the missing file. Two
        // boxes mean the save prompt and then the refusal.
        ASSERT_EQ(boxes.size(), r.prompt.isEmpty() ? 1u : 2u) << name;
        if (!r.prompt.isEmpty()) {
            EXPECT_TRUE(boxes[1].prompt.startsWith(r.prompt)) << name << ": " << boxes[1].prompt.toStdString();
            EXPECT_EQ(boxes[1].icon(), platform::vbCritical);
        }
        EXPECT_EQ(Document.Title, "Mine") << name;
        EXPECT_EQ(win->fileDialog().FileName, mine) << name;
        EXPECT_FALSE(frmMisc::isLoaded());
    }

    // Named on the command line, the refused file does not become the document's name either.
    dialogs.clear();
    win->fileDialog().FileName.clear();
    dialogs.answerMsgBox(platform::vbOK);
    // The first refused file is the older-format one, whose refusal has a message of its own.
    QString cl = refused[0].path;
    win->OpenCommandLineFile(cl);
    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_EQ(dialogs.shown()[0].prompt, mainwindow::kWrongSignatureText);
    EXPECT_TRUE(win->fileDialog().FileName.isEmpty());
}

// The open dialog's own window, driven from the list as a user would: each name is made current
// in turn and Return pressed, folders first.
class ListPickingDialogs : public RecordingDialogs {
public:
    // Names chosen in turn. A folder name enters that folder; the last name must be a file in the
    // list.
    QStringList picks;
    QStringList listed;  // what the list showed, folder by folder
    std::optional<platform::FileDialogAnswer>
    fileDialog(const platform::FileDialogRequest& request) override {
        // The real dialog is built from the request and shown, and its activation is awaited so
        // the key clicks reach it.
        platform::OpenFileDialog dlg(request);
        dlg.show();
        dlg.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&dlg));
        // The list widget is looked up by its object name, "files".
        auto* list = dlg.findChild<QListWidget*>("files");
        // Before each pick the list's contents are recorded. A name with no exact match ends with
        // no answer, as a cancelled dialog would. Otherwise the item is made current and Return
        // pressed, which enters a folder or chooses a file.
        for (const QString& name : picks) {
            for (int i = 0; i < list->count(); ++i)
                listed << list->item(i)->text();
            const QList<QListWidgetItem*> found = list->findItems(name, Qt::MatchExactly);
            if (found.isEmpty())
                return std::nullopt;
            list->setFocus();
            list->setCurrentItem(found.first());
            QTest::keyClick(list, Qt::Key_Return);
        }
        // Whatever the dialog settled on after the picks is handed back as its answer.
        return dlg.answer();
    }
};

// Songs and a folder whose names are not UTF-8, next to names with blanks, wildcards and quotes,
// are each picked in the open dialog's list by the name it shows. The right song must be read, and
// the folder must be left exactly as it was.
TEST_F(MainWindowTest, FileOpenListsAndOpensSongsWhoseNamesAreNotUtf8) {
    // The songs differ only by title, so the opened title tells which file was read.
    const auto song = [](const char* title) {
        TabFile s = document::readTabFile(twoTrackSong()).file;
        s.Title = title;
        return document::writeTabFile(s);
    };
    writeRawFile("caf\xe9.kz4", song("Latin-1"));
    writeRawFile("na\xefve.kz4", song("Latin-1 naive"));
    // A valid UTF-8 name that reads the same as the raw one above. Per the rows, the list shows
    // the raw one as "naïve (2).kz4" to tell them apart.
    writeFile("na\xc3\xafve.kz4", song("UTF-8 naive"));
    // Per the rows, this name is listed with the replacement character U+FFFD in place of the byte
    // it cannot show.
    writeRawFile("c1\x81.kz4", song("C1"));
    makeRawFolder("Chans\xf3ns");
    writeRawFile("Chans\xf3ns/ol\xe9.kz4", song("In a Latin-1 folder"));
    // Names a typed name would read otherwise: picked in the list, each is that file.
    writeFile(" lead.kz4", song("Soft Arpeggios"));
    writeFile("lead.kz4", song("House"));
    writeFile("Why?.kz4", song("Why"));
    writeFile("a*b.kz4", song("Star"));
    writeFile("\"q\".kz4", song("Quoted"));
    // Snapshots of both folders taken before any pick. Compared after the loop, they show that
    // opening created, renamed and removed nothing.
    const QByteArray folder = QFile::encodeName(dir.path());
    const auto before = folderState(folder);
    const auto beforeInside = folderState(folder + "/Chans\xf3ns");

    const struct {
        QStringList picks;
        const char* title;
    } rows[] = {
        {{u"café.kz4"_qs}, "Latin-1"},
        {{u"naïve (2).kz4"_qs}, "Latin-1 naive"},
        {{u"naïve.kz4"_qs}, "UTF-8 naive"},
        {{u"c1\uFFFD.kz4"_qs}, "C1"},
        {{u"Chansóns"_qs, u"olé.kz4"_qs}, "In a Latin-1 folder"},
        {{" lead.kz4"}, "Soft Arpeggios"},
        {{"lead.kz4"}, "House"},
        {{"Why?.kz4"}, "Why"},
        {{"a*b.kz4"}, "Star"},
        {{"\"q\".kz4"}, "Quoted"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.title);
        // A new chooser for each row, so picks, the recorded list and the queued answers do not
        // carry over between rows.
        ListPickingDialogs chooser;
        chooser.picks = r.picks;
        chooser.answerMsgBox(platform::vbNo);  // the save prompt
        FileManipulation::ResetDocument();
        win->fileDialog().FileName = dir.filePath("start.kz4");
        win->mnuFileOPen_Click();
        // The list must have shown the last pick. The failure message prints everything the list
        // showed.
        EXPECT_TRUE(chooser.listed.contains(r.picks.last())) << chooser.listed.join(" | ").toStdString();
        EXPECT_EQ(Document.Title, r.title);
        ASSERT_EQ(Document.Tracks.size(), 2u);
        EXPECT_EQ(chooser.shown(RecordingDialogs::Kind::MsgBox).size(), 1u);  // the save prompt alone
    }
    EXPECT_EQ(folderState(folder), before);
    EXPECT_EQ(folderState(folder + "/Chans\xf3ns"), beforeInside);
}

// Cancel at the save prompt stops both Open and New before any dialog or form. No open dialog is
// recorded, no modal form is shown, and the title and file name stay as they were.
TEST_F(MainWindowTest, OpenCancelledAtThePromptChangesNothing) {
    FileManipulation::ResetDocument();
    Document.Title = "Mine";
    win->fileDialog().FileName = "/some/song.kz4";
    dialogs.answerMsgBox(platform::vbCancel);
    win->mnuFileOPen_Click();
    dialogs.answerMsgBox(platform::vbCancel);
    win->mnuFileNew_Click();
    EXPECT_EQ(Document.Title, "Mine");
    EXPECT_EQ(win->fileDialog().FileName, "/some/song.kz4");
    EXPECT_TRUE(dialogs.shown(RecordingDialogs::Kind::Open).empty());
    EXPECT_TRUE(modalShown.empty());
}

// New, after No to the save prompt, shows the properties form with "Untitled" and speed 10. Save
// then asks for a name, adds the default extension, keeps the full name as the document's file
// name and writes 56 CRLF lines. The filter text is "description|pattern".
TEST_F(MainWindowTest, NewThenSaveWritesTheFiftySixLineFile) {
    dialogs.answerMsgBox(platform::vbNo);
    win->mnuFileNew_Click();
    ASSERT_EQ(modalShown.size(), 1u);
    EXPECT_EQ(shownTitle, "Untitled");
    EXPECT_EQ(shownSpeed, "10");
    const QString path = dir.filePath("new");
    dialogs.answerFile(path);
    win->mnuFileSave_Click();
    EXPECT_EQ(win->fileDialog().FileName, path + ".kz4");
    EXPECT_EQ(lineCount(path + ".kz4"), 56);
    const auto saves = dialogs.shown(RecordingDialogs::Kind::Save);
    ASSERT_EQ(saves.size(), 1u);
    EXPECT_EQ(saves[0].file.filter, "Plectrona 3.5 Music|*.kz4");
    EXPECT_EQ(saves[0].file.defaultExt, "kz4");
}

// The song's own file is saved over without a word; any other file the user has is asked about.
TEST_F(MainWindowTest, SaveAsksBeforeReplacingAnotherFile) {
    struct Row {
        const char* name;
        const char* target;
        int answer;  // 0: no question expected
        bool written;
    };
    const Row rows[] = {
        {"own file", "mine.kz4", 0, true},
        {"other file, no", "other.kz4", platform::vbNo, false},
        {"other file, yes", "other.kz4", platform::vbYes, true},
        {"new file", "fresh.kz4", 0, true},
    };
    FileManipulation::ResetDocument();
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // Both existing files are refilled with "kept" and fresh.kz4 is removed before every row,
        // so each row starts from the same disk.
        for (const char* name : {"mine.kz4", "other.kz4"}) {
            QFile f(dir.filePath(name));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write("kept");
        }
        QFile::remove(dir.filePath("fresh.kz4"));
        dialogs.clear();
        // The document's own file is mine.kz4 in every row.
        win->fileDialog().FileName = dir.filePath("mine.kz4");
        dialogs.answerFile(dir.filePath(r.target));
        if (r.answer)
            dialogs.answerMsgBox(r.answer);
        win->mnuFileSave_Click();
        const auto boxes = dialogs.shown(RecordingDialogs::Kind::MsgBox);
        ASSERT_EQ(boxes.size(), r.answer ? 1u : 0u);
        if (r.answer) {
            // The message gives the path with native separators, then asks whether to replace the
            // file.
            EXPECT_EQ(boxes[0].prompt, QDir::toNativeSeparators(dir.filePath(r.target)) +
                                           " already exists.\nDo you want to replace it?");
            EXPECT_EQ(boxes[0].defaultButton(), 1);
        }
        QFile target(dir.filePath(r.target));
        ASSERT_TRUE(target.open(QIODevice::ReadOnly));
        EXPECT_EQ(target.readAll() != "kept", r.written);
        // A declined replace keeps the old file name, while a written save takes the target's
        // name.
        EXPECT_EQ(win->fileDialog().FileName, dir.filePath(r.written ? r.target : "mine.kz4"));
    }
}

// A kz4 file is Windows-1252: characters it cannot hold are named before anything is written.
TEST_F(MainWindowTest, SaveNamesTheCharactersAKz4FileCannotHoldAndAsksFirst) {
    struct Row {
        const char* name;
        QString title, artist, chordText;
        int answer;  // 0: no question expected
        const char* lost;
        bool written;
    };
    // "Café €" and "Bjørk" fit Windows-1252, so no question is asked. In the third row the only
    // character that does not fit is in a chord text, which shows chord texts are checked too.
    const Row rows[] = {
        {"all Windows-1252", QString::fromUtf8("Café €"), "Bjørk", "", 0, "", true},
        {"lost, no", QString::fromUtf8("Café ł 日本"), QString::fromUtf8("Łukasz"), "", platform::vbNo,
         "Ł ł 日 本", false},
        {"lost in a chord text, yes", "Plain", "Plain", QString::fromUtf8("→ chorus"), platform::vbYes, "→",
         true},
    };
    const QString path = dir.filePath("song.kz4");
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        FileManipulation::ResetDocument();
        Document.Title = r.title;
        Document.Artist = r.artist;
        Document.Tracks[0].Bars[0].Chords[0].Text = r.chordText;
        QFile::remove(path);
        dialogs.clear();
        win->fileDialog().FileName = path;
        dialogs.answerFile(path);
        if (r.answer)
            dialogs.answerMsgBox(r.answer);
        win->mnuFileSave_Click();
        const auto boxes = dialogs.shown(RecordingDialogs::Kind::MsgBox);
        ASSERT_EQ(boxes.size(), r.answer ? 1u : 0u);
        if (r.answer) {
            EXPECT_EQ(boxes[0].prompt,
                      QString::fromUtf8("A Plectrona file cannot hold these characters of the song: ") +
                          QString::fromUtf8(r.lost) + "\nThey would be saved as '?'. Save the song anyway?");
            EXPECT_EQ(boxes[0].icon(), platform::vbQuestion);
        }
        // Answering Yes writes anyway; answering No writes nothing, so the removed file is not
        // there.
        EXPECT_EQ(QFile::exists(path), r.written);
    }
}

TEST_F(MainWindowTest, SaveRefusesASongTheFileCannotHoldBeforeAnything) {
    struct Row {
        const char* name;
        std::function<void(TabFile&)> change;
        const char* where;  // the place the message names
    };
    const Row rows[] = {
        {"lower number 64", [](TabFile& s) { s.Tracks[1].Bars[1].BeatUnit = 64; },
         "Track 2 (\"Bass\"), bar 2: the time signature's lower number 64 is not 1, 2, 4, 8, 16 or 32."},
        {"upper number 40", [](TabFile& s) { s.Tracks[0].Bars[0].Beats = 40; },
         "Track 1 (\"Track 0\"), bar 1: the time signature's upper number 40 is outside 1..32."},
        {"repeat count 16", [](TabFile& s) { s.Tracks[0].Bars[1].RepeatCount = 16; },
         "Track 1 (\"Track 0\"), bar 2: the repeat count 16 is outside 0..15."},
        {"17 tracks", [](TabFile& s) { s.Tracks.resize(17, s.Tracks[0]); },
         "The song: the song has 17 tracks, more than 16."},
        {"lyrics one over the longest line",
         [](TabFile& s) { s.Lyrics = QString(qsizetype(document::kMaxTextLength) + 1, u'l'); },
         "The song: the lyrics text has 67108865 characters, more than 67108864."},
    };
    const QString path = writeFile("kept.kz4", "old content");
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        FileManipulation::ResetDocument();
        // Two bars and a second track named "Bass" are made, so rows can reach track 2, bar 2.
        // Messages count tracks and bars from 1 and quote the track's name, so the first track
        // reads "Track 1 (\"Track 0\")".
        Document.Tracks[0].Bars.resize(2, Document.Tracks[0].Bars[0]);
        Document.Tracks.push_back(Document.Tracks[0]);
        Document.Tracks[1].Name = "Bass";
        r.change(Document);
        // A copy of the refused song, compared afterwards to show the refusal changed nothing in
        // the document.
        const TabFile before = Document;
        dialogs.clear();
        win->fileDialog().FileName = path;
        // A single OK for the refusal box; any further box would find no answer queued.
        dialogs.answerMsgBox(platform::vbOK);
        EXPECT_FALSE(mainwindow::SaveTabFile(*win));
        const auto boxes = dialogs.shown(RecordingDialogs::Kind::MsgBox);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].prompt, QString::fromUtf8(mainwindow::kCannotHoldText) + "\n\n" + r.where);
        EXPECT_EQ(boxes[0].icon(), platform::vbCritical);
        // No dialog, nothing written, nothing changed.
        EXPECT_TRUE(dialogs.shown(RecordingDialogs::Kind::Save).empty());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), "old content");
        EXPECT_TRUE(Document.sameContent(before));
        EXPECT_EQ(win->fileDialog().FileName, path);
        // The document layer refuses the same song on its own.
        EXPECT_EQ(document::saveTabFileToPath(path, Document), QString::fromUtf8(r.where));
    }
}

// Exit goes through the close prompt. Yes with a saved file and No both end the program, while
// Cancel and a cancelled save dialog keep the window up. The prompt's text, title, buttons and
// icon are the same in every case.
TEST_F(MainWindowTest, ClosePromptAnswers) {
    struct Row {
        const char* name;
        int answer;
        bool scriptSave;  // the save dialog is answered with a path
        bool cancelSave;  // the save dialog is cancelled
        bool ends;
    };
    const Row rows[] = {
        {"yes, saved", platform::vbYes, true, false, true},
        {"yes, save cancelled", platform::vbYes, false, true, false},
        {"no", platform::vbNo, false, false, true},
        {"cancel", platform::vbCancel, false, false, false},
    };
    int n = 0;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        ++n;
        // A fresh, shown window for each row, so its visibility after Exit shows whether it
        // closed.
        auto w = makeWindow();
        w->show();
        ended = 0;
        dialogs.clear();
        dialogs.answerMsgBox(r.answer);
        // A distinct path per row, so a file from an earlier row cannot satisfy the exists check.
        const QString path = dir.filePath(QString("close-%1.kz4").arg(n));
        if (r.scriptSave)
            dialogs.answerFile(path);
        if (r.cancelSave)
            dialogs.cancelFile();
        FileManipulation::ResetDocument();
        w->mnuFileExit_Click();  // Exit takes the close path
        const auto boxes = dialogs.shown(RecordingDialogs::Kind::MsgBox);
        ASSERT_GE(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].prompt, "Save changes to Untitled?");
        EXPECT_EQ(boxes[0].title, "Confirmation Required");
        EXPECT_EQ(boxes[0].buttons(), platform::vbYesNoCancel);
        EXPECT_EQ(boxes[0].icon(), platform::vbQuestion);
        EXPECT_EQ(ended, r.ends ? 1 : 0);
        EXPECT_EQ(w->isVisible(), !r.ends);
        EXPECT_EQ(QFile::exists(path), r.scriptSave);
        // No answer is left over: every queued box answer and file answer was used by the close.
        EXPECT_EQ(dialogs.pending(), 0u);
    }
}

// The save prompt before the end a lost sound card forces offers only what will happen: Yes and
// No. A Yes whose save dialog is cancelled asks again, never reporting a save that did not
// happen; the file holds the song only where a name was given, edited or not.
TEST_F(MainWindowTest, TheLastSavePromptOffersYesAndNoAndSavesOnlyWhereAnswered) {
    struct Row {
        const char* name;
        std::vector<int> answers;   // the prompts' answers, in turn
        std::vector<bool> dialog;   // the save dialogs: true gives a name, false cancels
        bool saved;
    };
    const Row rows[] = {
        {"yes, a name", {platform::vbYes}, {true}, true},
        {"yes, the dialog cancelled, then no", {platform::vbYes, platform::vbNo}, {false}, false},
        {"yes, the dialog cancelled, then yes, a name", {platform::vbYes, platform::vbYes}, {false, true}, true},
        {"no", {platform::vbNo}, {}, false},
        // The box went with the window it belonged to: no answer was given.
        {"no answer, then no", {platform::vbCancel, platform::vbNo}, {}, false},
        {"no answer, then yes, a name", {platform::vbCancel, platform::vbYes}, {true}, true},
    };
    const QByteArray original = twoTrackSong();
    int n = 0;
    // Both an unchanged and an edited song get the prompt, so it is asked even when nothing
    // changed since the open.
    for (const bool edited : {false, true}) {
        for (const Row& r : rows) {
            SCOPED_TRACE(std::string(r.name) + (edited ? ", edited" : ", not edited"));
            ++n;
            // A new file per run, opened from the command line, so every run starts from the
            // two-track song.
            const QString song = writeFile(qPrintable(QString("last-%1.kz4").arg(n)), original);
            const QString named = dir.filePath(QString("named-%1.kz4").arg(n));
            QString cl = song;
            win->OpenCommandLineFile(cl);
            ASSERT_EQ(Document.Title, "Song");
            if (edited) {
                Document.Title = "Edited";
                Document.Tracks[0].Bars[0].Chords[0].note(1).Fret = "5";
            }
            // The bytes the current document writes to, compared with what the named file
            // receives.
            const QByteArray expected = document::writeTabFile(Document);
            dialogs.clear();
            for (int a : r.answers)
                dialogs.answerMsgBox(a);
            for (bool given : r.dialog) {
                if (given)
                    dialogs.answerFile(named);
                else
                    dialogs.cancelFile();
            }
            win->GiveLastOptionToSave();
            EXPECT_EQ(dialogs.pending(), 0u);
            const auto boxes = dialogs.shown(RecordingDialogs::Kind::MsgBox);
            // One box per queued answer: each cancelled dialog and each Cancel answer brings the
            // prompt back.
            ASSERT_EQ(boxes.size(), r.answers.size());
            for (const auto& box : boxes) {
                EXPECT_EQ(box.prompt, "Save changes to Untitled?");
                EXPECT_EQ(box.title, "Confirmation Required");
                EXPECT_EQ(box.buttons(), platform::vbYesNo);
                EXPECT_EQ(box.icon(), platform::vbQuestion);
            }
            QFile opened(song);
            ASSERT_TRUE(opened.open(QIODevice::ReadOnly));
            EXPECT_EQ(opened.readAll(), original) << "the file opened is left as it was";
            EXPECT_EQ(QFile::exists(named), r.saved);
            if (r.saved) {
                QFile f(named);
                ASSERT_TRUE(f.open(QIODevice::ReadOnly));
                EXPECT_EQ(f.readAll(), expected);
            }
            // The file name is cleared so every round starts on an unnamed document.
            win->fileDialog().FileName.clear();
        }
    }
}

// The last save prompt as the user meets it, on an edited song: Escape or the window's close
// leaves it up, Return saves as Yes does (Yes is the default), and the program goes on to its end
// only after a save or a No.
TEST_F(MainWindowTest, TheLastSavePromptLetsTheProgramEndOnlyAfterASaveOrANo) {
    // The prompt is Qt's box on the screen; the save dialog gives a name.
    class ScreenPrompt : public platform::QtDialogs {
    public:
        // The path every file dialog hands back.
        QString name;
        // Answers every file dialog with the stored name and 1 without showing anything, while
        // message boxes go through Qt's real boxes.
        std::optional<platform::FileDialogAnswer> fileDialog(const platform::FileDialogRequest&) override {
            return platform::FileDialogAnswer{name, 1};
        }
    };
    enum Act { Escape, Close, Return, Yes, No };
    struct Row {
        const char* name;
        std::vector<Act> acts;  // on the prompt, in turn; all but the last leave it up
        bool saved;
    };
    const Row rows[] = {
        {"Escape, then No", {Escape, No}, false},
        {"Escape, then Return", {Escape, Return}, true},
        {"the window closed, Escape, then Yes", {Close, Escape, Yes}, true},
        {"Return", {Return}, true},
        {"Yes", {Yes}, true},
        {"No", {No}, false},
    };
    const QByteArray original = twoTrackSong();
    ScreenPrompt screen;
    int n = 0;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        ++n;
        // A new file per row, opened from the command line and then made unnamed, so the save goes
        // through the file dialog.
        QString cl = writeFile(qPrintable(QString("screen-%1.kz4").arg(n)), original);
        win->OpenCommandLineFile(cl);
        win->fileDialog().FileName.clear();
        Document.Title = "Edited";
        const QByteArray expected = document::writeTabFile(Document);
        screen.name = dir.filePath(QString("screen-named-%1.kz4").arg(n));
        // The real boxes are installed only for this call; the fixture's recorder is put back
        // right after it.
        platform::setDialogs(&screen);
        int prompts = 0;
        std::vector<bool> upAfter;
        // Each prompt as it comes up; one more than expected is answered No, so none waits.
        QTimer driver;
        // The box already driven. A QPointer turns null when its box is deleted, so a later box
        // that happens to share the address is still seen as new.
        QPointer<QMessageBox> seen;
        // Polls the active modal widget every 10 ms, because the prompt's modal loop blocks
        // GiveLastOptionToSave until the box is answered.
        QObject::connect(&driver, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || box == seen.data())
                return;
            seen = box;
            if (++prompts > 1) {
                box->button(QMessageBox::No)->click();
                return;
            }
            EXPECT_EQ(box->text(), "Save changes to Untitled?");
            for (Act a : r.acts) {
                // Keys go to the widget with focus, so Escape and Return act as they do for a
                // user; the box itself is used when nothing inside it has focus.
                QWidget* keys = box->focusWidget() ? box->focusWidget() : box;
                switch (a) {
                case Escape:
                    QTest::keyClick(keys, Qt::Key_Escape);
                    break;
                case Close:
                    box->close();
                    break;
                case Return:
                    QTest::keyClick(keys, Qt::Key_Return);
                    break;
                case Yes:
                    box->button(QMessageBox::Yes)->click();
                    break;
                case No:
                    box->button(QMessageBox::No)->click();
                    break;
                }
                // After each act the test records whether the box is still up, and it stops at the
                // first act that takes it down.
                upAfter.push_back(box->isVisible());
                if (!upAfter.back())
                    return;
            }
            // If every act left the box up, No takes it down so the run cannot wait for ever.
            box->button(QMessageBox::No)->click();
        });
        driver.start(10);
        win->GiveLastOptionToSave();
        platform::setDialogs(&dialogs);
        EXPECT_EQ(prompts, 1);
        // The expected pattern: every act but the last leaves the box up.
        std::vector<bool> expectedUp(r.acts.size(), true);
        expectedUp.back() = false;
        EXPECT_EQ(upAfter, expectedUp);
        EXPECT_EQ(QFile::exists(screen.name), r.saved);
        if (r.saved) {
            QFile f(screen.name);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_EQ(f.readAll(), expected);
        }
        win->fileDialog().FileName.clear();
    }
}

// Yes, then a save dialog answered with a path in a folder that does not exist, so the write
// fails. A second box titled "Error" with the critical icon reports it, GiveOptionToSave returns
// false and the program goes on.
TEST_F(MainWindowTest, FailedWriteIsReportedAndKeepsTheProgramRunning) {
    win->show();
    dialogs.answerMsgBox(platform::vbYes);
    dialogs.answerFile(dir.filePath("no-such-folder/song.kz4"));
    dialogs.answerMsgBox(platform::vbOK);
    FileManipulation::ResetDocument();
    EXPECT_FALSE(win->GiveOptionToSave());
    const auto boxes = dialogs.shown(RecordingDialogs::Kind::MsgBox);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].title, "Error");
    EXPECT_EQ(boxes[1].icon(), platform::vbCritical);
}

// With no printer, File, Print writes every bar from the one at the top of the view to the track's
// last into the documents folder, five rows to a page, and says where and on how many pages.
TEST_F(MainWindowTest, PrintPutsEveryBarFromTheViewsFirstOnPaper) {
    if (platform::printer::hasDefaultPrinter())
        GTEST_SKIP() << "a printer is installed";
    // Runs a tool, waits up to 30 seconds and returns its standard output, which the checks below
    // parse.
    const auto run = [](const QStringList& args) {
        QProcess p;
        p.start(args.front(), args.mid(1));
        p.waitForFinished(30000);
        return QString::fromUtf8(p.readAllStandardOutput());
    };
    const QByteArray oldHome = qgetenv("HOME"), oldConfig = qgetenv("XDG_CONFIG_HOME");
    // HOME points into the temporary folder and XDG_CONFIG_HOME at a folder that does not exist,
    // so no user-dirs file moves the documents folder away from HOME/Documents.
    qputenv("HOME", QFile::encodeName(dir.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath("no-user-dirs")));
    const QString pdf = dir.filePath("Documents/Plectrona.pdf");
    struct Row {
        int bars, scrollTo, pages;
    };
    // Five bars go to a page. For example, 38 bars from bar 1 fill 8 pages (7 full and one of 3),
    // from bar 8 the remaining 31 bars fill 7, and from bar 34 the last 5 bars fill 1. Likewise 12
    // bars from bar 3 leave 10 bars on 2 pages.
    const Row rows[] = {{1, 0, 1},  {5, 0, 1},  {5, 2, 1},  {6, 0, 2},  {6, 1, 1},
                        {12, 0, 3}, {12, 2, 2}, {38, 0, 8}, {38, 7, 7}, {38, 33, 1}};
    win->resize(1000, 500);
    win->show();
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.bars << " bars from bar " << r.scrollTo + 1);
        FileManipulation::ResetDocument();
        // A 4/4 first bar that the resize copies to every bar, so each page carries known numbers.
        Document.Tracks[0].Bars[0].Beats = 4;
        Document.Tracks[0].Bars[0].BeatUnit = 4;
        Document.Tracks[0].Bars.resize(static_cast<size_t>(r.bars), Document.Tracks[0].Bars[0]);
        win->RefreshScrollBar();
        win->VScroll1->setValue(r.scrollTo);
        // The scroll range must allow the row's value, or the print would start from a different
        // bar.
        ASSERT_EQ(win->VScroll1->value(), r.scrollTo);
        dialogs.answerMsgBox(platform::vbOK);
        win->PrintTab();
        const auto boxes = dialogs.shown(RecordingDialogs::Kind::MsgBox);
        ASSERT_FALSE(boxes.empty());
        EXPECT_EQ(boxes.back().prompt, "No printer is installed. The tab was printed to the file " + pdf +
                                           (r.pages == 1 ? QString(". The printout has 1 page.")
                                                         : QString(". The printout has %1 pages.").arg(r.pages)));
        EXPECT_EQ(boxes.back().title, "Done");
        ASSERT_TRUE(QFile::exists(pdf));
        // pdfinfo's page count must match the count the message gave.
        EXPECT_TRUE(run({"pdfinfo", pdf}).contains(QRegularExpression(QString("Pages:\\s+%1\\n").arg(r.pages))));
        // On a page of rests the numbers are the bars' and each row's time signature, 4 over 4.
        int next = r.scrollTo + 1;
        for (int page = 1; page <= r.pages; ++page) {
            const QString text = run({"pdftotext", "-f", QString::number(page), "-l", QString::number(page), pdf, "-"});
            QList<int> numbers;
            for (const auto& m : QRegularExpression("\\d+").globalMatch(text))
                numbers << m.captured().toInt();
            QList<int> want;
            for (int i = 0; i < 5 && next <= r.bars; ++i)
                want << next++;
            // Each bar brings two 4s of its time signature. Removing two 4s per bar leaves the bar
            // numbers: a page with bars 1 to 5 holds eleven 4s, ten are removed and one is left
            // for bar 4.
            for (qsizetype i = 0; i < 2 * want.size(); ++i)
                EXPECT_TRUE(numbers.removeOne(4)) << "page " << page << ": " << text.toStdString();
            std::sort(numbers.begin(), numbers.end());
            EXPECT_EQ(numbers, want) << "page " << page << ": " << text.toStdString();
        }
        // Every bar from the first shown to the last was printed, none twice.
        EXPECT_EQ(next, r.bars + 1);
        QFile::remove(pdf);
    }
    qputenv("HOME", oldHome);
    // XDG_CONFIG_HOME is unset again when it was not set before, rather than left empty.
    oldConfig.isNull() ? qunsetenv("XDG_CONFIG_HOME") : qputenv("XDG_CONFIG_HOME", oldConfig);
}

TEST_F(MainWindowTest, FileMenuCaptionsAndShortcuts) {
    struct Row {
        const char* name;
        const char* caption;
        const char* shortcut;
    };
    const Row rows[] = {{"mnuFileNew", "&New", "Ctrl+N"},
                        {"mnuFileOPen", "&Open...", "Ctrl+O"},
                        {"mnuFileSave", "&Save", "Ctrl+S"},
                        {"mnuFilePrint", "&Print", "Ctrl+P"},
                        {"mnuFileExport", "&Export", "Ctrl+E"},
                        {"mnuFileImportKZ3", "&Plectrona 3.0 Music", ""},
                        {"mnuFileImportMIDI", "&MIDI File", ""},
                        {"mnuFileProperties", "P&roperties", "F2"},
                        {"mnuFileExit", "E&xit", ""},
                        {"mnuViewSidebarToggle", "T&oggle", "Shift+F1"},
                        {"mnuViewRefresh", "&Refresh", ""},
                        {"mnuToolsGuitarToolbox", "&Guitar Toolbox", ""},
                        {"mnuHelpContactTechSupport", "Contact &Technical Support", ""},
                        {"mnuVersion", "Check for &updates", ""},
                        {"mnuHelpAbout", "&About", ""}};
    for (const Row& r : rows) {
        QAction* a = win->action(r.name);
        ASSERT_NE(a, nullptr) << r.name;
        EXPECT_EQ(a->text(), r.caption) << r.name;
        EXPECT_EQ(a->shortcut().toString(), r.shortcut) << r.name;
    }
    QMenu* file = win->menu("mnuFile");
    ASSERT_NE(file, nullptr);
    QStringList order;
    // Separators are written as "-" so the menu's layout can be compared as one string.
    for (QAction* a : file->actions())
        order << (a->isSeparator() ? "-" : a->text());
    EXPECT_EQ(order.join('|'), "&New|&Open...|-|&Save|-|&Print|&Export|&Import|-|P&roperties|-|E&xit");
    // Sidebar option 0 is the checked one when the window starts.
    EXPECT_TRUE(win->action("mnuViewSidebarOption(0)")->isChecked());
    // Commands of parts not wired yet are present but disabled.
    EXPECT_FALSE(win->action("mnuFileExport")->isEnabled());
    // Giving the export command a handler and updating the command states enables the item.
    win->commands.showExport = [] {};
    win->updateCommandStates();
    EXPECT_TRUE(win->action("mnuFileExport")->isEnabled());
}

// An access key chooses its item at once only where no other item of the same menu shares it.
TEST_F(MainWindowTest, NoTwoItemsOfAMenuShareAnAccessKey) {
    // The access key is the character after the first '&', lowercased, so "S" and "s" clash. It is
    // null when there is no '&' or the '&' is the last character.
    const auto keyOf = [](const QString& text) {
        const int at = text.indexOf(u'&');
        return at >= 0 && at + 1 < text.size() ? text.at(at + 1).toLower() : QChar();
    };
    // The menu bar's own items make one list, and every QMenu under the window adds its own.
    QList<QList<QAction*>> menus{win->menuBar()->actions()};
    for (QMenu* m : win->findChildren<QMenu*>())
        menus << m->actions();
    // More than five lists must be found, so an empty search cannot pass.
    ASSERT_GT(menus.size(), 5);
    for (const QList<QAction*>& items : menus) {
        QMap<QChar, QString> seen;
        for (QAction* a : items) {
            // Separators and hidden items are skipped: they can never be chosen by a key.
            if (a->isSeparator() || !a->isVisible())
                continue;
            const QChar key = keyOf(a->text());
            EXPECT_FALSE(key.isNull()) << qPrintable(a->text());
            if (seen.contains(key))
                ADD_FAILURE() << qPrintable(seen[key]) << " and " << qPrintable(a->text()) << " share a key";
            seen[key] = a->text();
        }
    }
}

TEST_F(MainWindowTest, ToolbarTooltipsPlacesAndHoverMarker) {
    const char* tips[16] = {
        "New", "Open", "Save", "Print", "Options", "Play", "Play from here", "Stop Sound",
        "1",   "1/2",  "1/4",  "1/8",   "1/16",    "1/32", "1/64",           "Music Formatter"};
    // Button i sits at xs[i], 4 down, 16 by 16. The gaps are not even: for example 52 then 86
    // after Save, and 192 then 224 after Stop Sound.
    const int xs[16] = {5, 28, 52, 86, 112, 144, 168, 192, 224, 248, 272, 296, 320, 344, 368, 392};
    for (int i = 0; i < 16; ++i) {
        auto* b = win->imgToolbar[static_cast<size_t>(i)];
        EXPECT_EQ(b->toolTip(), tips[i]);
        EXPECT_EQ(b->geometry(), QRect(xs[i], 4, 16, 16)) << i;
    }
    // The hover marker waits off-screen at x -200 until a button is hovered.
    EXPECT_EQ(win->shpToolbar->x(), -200);
    win->imgToolbar_MouseMove(3);
    // Hovering button 3, at x 86, puts the marker at 83,2 with size 21 by 20: 3 to the left of the
    // button and 2 above it.
    EXPECT_EQ(win->shpToolbar->geometry(), QRect(83, 2, 21, 20));
}

// The rows relate view height, rows shown and scroll range. A 700-pixel view shows 3 rows, so 10
// bars give a maximum of 7 and 3 bars give 0; a 920-pixel view shows 4 rows, and its single bar
// also gives 0, so the maximum never goes below zero.
TEST_F(MainWindowTest, LayoutRowsAndScrollRange) {
    struct Row {
        int viewHeight;
        int bars;
        int rows;
        int max;
    };
    const Row rows[] = {{700, 10, 3, 7}, {700, 3, 3, 0}, {200, 4, 1, 3}, {920, 1, 4, 0}};
    win->show();
    for (const Row& r : rows) {
        FileManipulation::ResetDocument();
        Document.Tracks[0].Bars.resize(static_cast<size_t>(r.bars), Document.Tracks[0].Bars[0]);
        // The window's height is the view's height plus the toolbar and menu bar, so the document
        // view gets exactly the row's height.
        win->resize(1000, r.viewHeight + frmMain::kToolbarHeight + win->menuBar()->height());
        QCoreApplication::processEvents();
        ASSERT_EQ(win->picDocument->height(), r.viewHeight);
        EXPECT_EQ(win->VisibleBarRows(), r.rows) << r.viewHeight;
        win->RefreshScrollBar();
        EXPECT_EQ(win->VScroll1->maximum(), r.max) << r.viewHeight << " " << r.bars;
        EXPECT_EQ(win->picDocument->x(), frmMain::kSidebarOpen);
        // The scroll bar sits 17 pixels in from the document view's right edge.
        EXPECT_EQ(win->VScroll1->x(), win->picDocument->width() - 17);
    }
    // In a window 300 wide, the address box is 100 wide and its text box 80, and the go button
    // sits 7 pixels after the box.
    win->resize(300, 700);
    QCoreApplication::processEvents();
    EXPECT_EQ(win->shpTextBox0->width(), 100);
    EXPECT_EQ(win->txtWebAddress->width(), 80);
    EXPECT_EQ(win->imgGotoSite->x(), win->shpTextBox0->x() + 100 + 7);
}

// NewTab resets the stored scroll value to 0. Scrolling afterwards then moves the cursor by the
// rows scrolled since the reset: scrolling to 1 after having been at 5 lands on bar 1, not on bar
// 1 - 5.
TEST_F(MainWindowTest, ScrollAfterNewDocumentMovesTheCursorByTheScrolledRowsOnly) {
    struct Row {
        int scrolledBefore;
        int scrollTo;
        int16_t bar;
    };
    const Row rows[] = {{5, 1, 1}, {8, 3, 3}, {0, 2, 2}};
    win->resize(1000, 400);
    win->show();
    QCoreApplication::processEvents();
    for (const Row& r : rows) {
        FileManipulation::ResetDocument();
        Document.Tracks[0].Bars.resize(20, Document.Tracks[0].Bars[0]);
        win->RefreshScrollBar();
        win->VScroll1->setValue(r.scrolledBefore);
        win->NewTab(false);
        EXPECT_EQ(win->view().LastScrollValue, 0);
        Document.Tracks[0].Bars.resize(20, Document.Tracks[0].Bars[0]);
        win->RefreshScrollBar();
        win->VScroll1->setValue(r.scrollTo);
        EXPECT_EQ(win->view().CurrentBar, r.bar) << r.scrolledBefore << " -> " << r.scrollTo;
    }
}

// Toggling closes the sidebar to its closed width and the view takes the rest of the inner width.
// Option 2 reopens it, and only that option stays checked.
TEST_F(MainWindowTest, SidebarToggleNarrowsAndWidensTheView) {
    win->show();
    QCoreApplication::processEvents();
    const int inner = win->centralWidget()->width();
    win->mnuViewSidebarToggle_Click();
    EXPECT_EQ(win->picSidebar->width(), frmMain::kSidebarClosed);
    EXPECT_EQ(win->picDocument->width(), inner - frmMain::kSidebarClosed);
    win->mnuViewSidebarOption_Click(2);
    EXPECT_EQ(win->picSidebar->width(), frmMain::kSidebarOpen);
    EXPECT_EQ(win->picDocument->width(), inner - frmMain::kSidebarOpen);
    EXPECT_TRUE(win->action("mnuViewSidebarOption(2)")->isChecked());
    EXPECT_FALSE(win->action("mnuViewSidebarOption(0)")->isChecked());
}

// The track-properties hook throws for instrument 200. The track list must still be refilled and
// the file read whole, with no status window left loaded.
TEST_F(MainWindowTest, RefreshStepsRunOnTheirOwn) {
    // A track-properties step that refuses an instrument must not stop the track list refill.
    int listRefills = 0;
    win->hooks.showTrackProperties = [](mainwindow::MainView&) {
        throw std::runtime_error("instrument 200");
    };
    win->hooks.refreshTrackList = [&](mainwindow::MainView&) { ++listRefills; };
    // The song is built by a lambda called on the spot, so it starts from a reset document with
    // instrument 200 on its first track.
    const QString path = writeFile("i200.kz4", [] {
        FileManipulation::ResetDocument();
        TabFile song = Document;
        song.Tracks[0].Instrument = 200;
        return document::writeTabFile(song);
    }());
    win->fileDialog().FileName = path;
    // Reads the file named in the dialog's FileName, without a dialog.
    win->OpenTabFile(false);
    EXPECT_EQ(Document.Tracks[0].Instrument, 200);
    EXPECT_GE(listRefills, 2);  // once from the new document, once after the read
    EXPECT_FALSE(frmMisc::isLoaded());
}

TEST(PictureBoxPaint, ExposedPartsShowTheDrawingOverTheBackColour) {
    // The image is black and white only, so a coloured back shows through it exactly.
    struct Row {
        uint32_t back;
        QRect exposed;
    };
    // A colour neither drawn nor used as back. Pixels outside the exposed rectangle must keep it,
    // which shows the render touched only what it was asked to.
    const QColor sentinel(0x12, 0x34, 0x56);
    const Row rows[] = {{0xFFFFFF, QRect(0, 0, 260, 140)},  {0xFFFFFF, QRect(150, 60, 100, 70)},
                        {0xFFFFFF, QRect(10, 10, 30, 20)},  {0x00C0FF, QRect(0, 0, 260, 140)},
                        {0x00C0FF, QRect(180, 80, 60, 50)}, {0x00C0FF, QRect(205, 0, 40, 140)}};
    for (const Row& r : rows) {
        mainwindow::PictureBox box;
        box.resize(200, 100);
        render::DrawingSurface& s = box.surface();
        // A diagonal and a box drawn in colour 0, the black the check below counts as drawing.
        s.Line(0, 0, 199, 99, 0);
        s.LineBox(20, 20, 60, 40, 0);
        const QImage drawn = box.image();
        box.setBackColor(r.back);
        box.resize(260, 140);  // the image no longer covers the whole view
        QImage target(260, 140, QImage::Format_RGB32);
        target.fill(sentinel);
        // Only the exposed region is rendered, at its own offset, into the target filled with the
        // sentinel.
        box.render(&target, r.exposed.topLeft(), QRegion(r.exposed), QWidget::RenderFlags());
        const QColor back(vb::red(r.back), vb::green(r.back), vb::blue(r.back));
        int wrong = 0;
        for (int y = 0; y < target.height(); ++y)
            for (int x = 0; x < target.width(); ++x) {
                QColor want = sentinel;
                // Inside the exposed region a pixel must be black where the image is black, and
                // the back colour everywhere else, including the part the image no longer covers.
                if (r.exposed.contains(x, y))
                    want = drawn.rect().contains(x, y) && drawn.pixelColor(x, y) == Qt::black
                               ? QColor(Qt::black)
                               : back;
                wrong += target.pixelColor(x, y) != want;
            }
        EXPECT_EQ(wrong, 0) << std::hex << r.back << std::dec << " " << r.exposed.x() << "," << r.exposed.y();
    }
}

// Each panel sets the window's caption and size from twips: the width is twips / 15 - 6 and the
// height twips / 15 - 24. For example, 3105 by 855 gives 201 by 33 pixels. Panel 8 is larger with
// FollowTabPlayback set.
TEST(StatusWindow, ShowMiscSizesAndCaptions) {
    struct Row {
        int index;
        bool follow;
        int width, height;  // twips
        const char* caption;
    };
    const Row rows[] = {{0, false, 3105, 855, "Playing..."},  {1, false, 5835, 2070, "Playing..."},
                        {4, false, 4740, 2100, "Save Scale"}, {5, false, 4920, 1875, "Print Scale"},
                        {7, false, 2655, 1095, "Opening"},    {8, false, 3105, 855, "Playing..."},
                        {8, true, 8000, 2850, "Playing..."},  {9, false, 3180, 1410, "Change Tempo"}};
    for (const Row& r : rows) {
        FollowTabPlayback = r.follow;
        frmMisc& w = frmMisc::instance();
        EXPECT_EQ(w.windowTitle(), "frmMisc");
        w.ShowMisc(r.index);
        EXPECT_TRUE(w.picMisc(r.index)->isVisibleTo(&w));
        // Every other panel must be hidden, panel 2 excepted, which this check leaves out.
        for (int i = 0; i < frmMisc::kPanels; ++i)
            if (i != 2 && i != r.index)
                EXPECT_FALSE(w.picMisc(i)->isVisibleTo(&w));
        EXPECT_EQ(w.windowTitle(), r.caption);
        EXPECT_EQ(w.width(), r.width / 15 - 6) << r.index;
        EXPECT_EQ(w.height(), r.height / 15 - 24) << r.index;
        frmMisc::Unload();
        EXPECT_FALSE(frmMisc::isLoaded());
    }
    // The global is put back so later tests start with it off.
    FollowTabPlayback = false;
}

// The tempo caption must stay readable beside its box whatever font the desktop gives.
TEST(StatusWindow, TempoCaptionIsNotCoveredByItsBox) {
    // For 6, 8.25, 9 and 10 point fonts, the tempo caption must not overlap its box, the box must
    // fit inside the panel, and the box must be wide enough for "999" in its own font.
    const QFont original = QApplication::font();
    for (const qreal points : {6.0, 8.25, 9.0, 10.0}) {
        QFont f = original;
        f.setPointSizeF(points);
        QApplication::setFont(f);
        frmMisc& w = frmMisc::instance();
        w.ShowMisc(9);
        const auto* caption = w.picMisc(9)->findChild<QLabel*>("Label13");
        ASSERT_NE(caption, nullptr);
        const QRect box = w.Text1()->geometry();
        EXPECT_FALSE(caption->geometry().intersects(box)) << points;
        EXPECT_LE(box.right(), w.picMisc(9)->width()) << points;
        EXPECT_GE(box.width(), w.Text1()->fontMetrics().horizontalAdvance("999")) << points;
        frmMisc::Unload();
    }
    QApplication::setFont(original);
}

// Handlers set after ShowMisc run in order when their stop link is clicked, and the window unloads
// afterwards. After a fresh load the handlers are empty, so a third click adds no step.
TEST(StatusWindow, StopLinksRunTheirStepsAndUnload) {
    std::vector<std::string> steps;
    frmMisc::instance().ShowMisc(3);
    frmMisc::instance().handlers().stopScaleLoop = [&] { steps.push_back("scale timer"); };
    frmMisc::instance().handlers().clearScaleHighlights = [&] { steps.push_back("highlights"); };
    frmMisc::instance().lblStopScale_Click();
    EXPECT_FALSE(frmMisc::isLoaded());
    frmMisc::instance().ShowMisc(6);
    frmMisc::instance().handlers().stopTuningLoop = [&] { steps.push_back("tuning timer"); };
    frmMisc::instance().handlers().programChangeForTrack = [&] { steps.push_back("program"); };
    frmMisc::instance().Label6_Click();
    EXPECT_FALSE(frmMisc::isLoaded());
    EXPECT_EQ(steps, (std::vector<std::string>{"scale timer", "highlights", "tuning timer", "program"}));
    // A window loaded afresh runs nothing left from the last use.
    frmMisc::instance().ShowMisc(3);
    frmMisc::instance().lblStopScale_Click();
    EXPECT_EQ(steps.size(), 4u);
}

// Each test starts from a reset document with speed 10; the recorder catches the dialog's message
// boxes.
class FilePropertiesTest : public ::testing::Test {
protected:
    void SetUp() override {
        FileManipulation::ResetDocument();
        Document.Speed = 10;
    }
    RecordingDialogs dialogs;
};

// A typed speed is rounded half to even, so 1.5 and 2.5 both give 2. Text that does not give a
// valid speed, such as 0.4, ".5", 0, -5, empty or non-numeric, becomes 64 in both the document and
// the box after one error box.
TEST_F(FilePropertiesTest, SpeedRule) {
    struct Row {
        const char* typed;
        int speed;
        const char* boxAfter;
        bool message;
    };
    const Row rows[] = {{"1.5", 2, "1.5", false}, {"2.5", 2, "2.5", false}, {"30", 30, "30", false},
                        {"0.4", 64, "64", true},  {".5", 64, "64", true},   {"-5", 64, "64", true},
                        {"0", 64, "64", true},    {"", 64, "64", true},     {"abc", 64, "64", true}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.typed);
        Document.Speed = 10;
        frmFileProperties dlg;
        dialogs.clear();
        if (r.message)
            dialogs.answerMsgBox(platform::vbOK);
        dlg.txtSpeed->setText(r.typed);
        EXPECT_EQ(Document.Speed, r.speed);
        EXPECT_EQ(dlg.txtSpeed->text(), r.boxAfter);
        const auto boxes = dialogs.shown(RecordingDialogs::Kind::MsgBox);
        ASSERT_EQ(boxes.size(), r.message ? 1u : 0u);
        if (r.message) {
            EXPECT_EQ(boxes[0].prompt, "Playback speed must be a numeric value between 1 and 999 SFNPS.");
            EXPECT_EQ(boxes[0].title, "Error");
            EXPECT_EQ(boxes[0].icon(), platform::vbCritical);
        }
    }
}

// Tab reaches every box, the check box and both buttons in the dialog's keyboard order, from the
// title box that has the focus when it opens.
TEST_F(FilePropertiesTest, TabReachesEveryControlInTheKeyboardOrder) {
    // The walk starts at the title box, which has the focus when the dialog opens, and follows Tab
    // through every control.
    frmFileProperties dlg;
    EXPECT_EQ(tabchain::walk(&dlg, dlg.txtTitle).join(u' '),
              QStringList({"txtTitle", "txtArtist", "txtAlbum", "txtAuthor", "Text2", "txtLyrics", "txtSpeed",
                           "Command1", "chkReverb", "Command2"}).join(u' '));
}

TEST_F(FilePropertiesTest, OkShowsWhenItHasTheKeyboard) {
    frmFileProperties dlg;
    EXPECT_TRUE(focuslook::defaultButtonShowsFocus(dlg.Command1, dlg.txtSpeed));
}

// Building the dialog on a speed of zero resets it to 64 and shows one message.
TEST_F(FilePropertiesTest, LoadingASpeedOfZeroResetsItTo64) {
    Document.Speed = 0;
    dialogs.answerMsgBox(platform::vbOK);
    frmFileProperties dlg;
    EXPECT_EQ(Document.Speed, 64);
    EXPECT_EQ(dialogs.shown().size(), 1u);
}

// Building the dialog must leave texts of 100000 characters whole in the document.
TEST_F(FilePropertiesTest, ShowingTheBoxesKeepsTextsOfAnyLength) {
    const QString longText(100000, u'x');
    Document.Speed = 10;
    Document.Title = Document.Artist = Document.Album = longText;
    Document.Author = Document.Copyright = Document.Lyrics = longText;
    frmFileProperties dlg;
    for (const QString* text : {&Document.Title, &Document.Artist, &Document.Album, &Document.Author,
                                &Document.Copyright, &Document.Lyrics})
        EXPECT_EQ(text->size(), longText.size());
}

// A title of many megabytes (from a hostile file) is shown by its beginning, at once, and the song
// keeps it whole; selecting it all and typing replaces the whole of it.
TEST_F(FilePropertiesTest, AHugeTitleIsShownCutAndKeptWhole) {
    // 8 << 20 = 8388608 characters.
    const QString huge(8 << 20, u'T');
    Document.Speed = 10;
    Document.Title = huge;
    {
        frmFileProperties dlg;
        EXPECT_EQ(Document.Title.size(), huge.size());
        EXPECT_EQ(dlg.txtTitle->text().size(), huge.size());
        // The cast reaches the line edit's own text, which holds at most kShownChars, while the
        // box's text gives back the whole title.
        EXPECT_LE(static_cast<QLineEdit*>(dlg.txtTitle)->text().size(), controls::TextBox::kShownChars);
        QTest::keyClick(dlg.txtTitle, Qt::Key_End);
        // End then X: the title is over the typing limit, so the character is refused and the size
        // stays.
        QTest::keyClick(dlg.txtTitle, Qt::Key_X);
        EXPECT_EQ(Document.Title.size(), huge.size());
        dlg.Command2_Click();  // stores the whole text, as the box holds it
    }
    EXPECT_EQ(Document.Title.size(), huge.size());
    frmFileProperties dlg;
    // Select all then S replaces the whole huge title with one letter.
    QTest::keyClick(dlg.txtTitle, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(dlg.txtTitle, Qt::Key_S);
    EXPECT_EQ(Document.Title, "s");
    EXPECT_FALSE(dlg.txtTitle->isReadOnly());
    // A program write takes effect in the document at once.
    dlg.txtTitle->setText("Short");
    EXPECT_EQ(Document.Title, "Short");
}

// What the user does to a long text is what is saved: each box over a text of 40,000 characters
// (longer than the typing limit of the limited ones), driven by keys, then OK, Save and a reread:
// the song holds what the box showed. A limited box holding more than its limit refuses typing.
TEST_F(FilePropertiesTest, WhatTheBoxShowsIsWhatIsSaved) {
    // 40000 characters cycling through a to z.
    QString text;
    for (int i = 0; i < 40000; ++i)
        text += QChar(u'a' + i % 26);
    struct Row {
        const char* what;
        std::function<void(QWidget*)> keys;
        // A null QString marks the End row, while QStringLiteral("") is an empty but non-null
        // expectation, so the two are told apart.
        QString shown;  // what the box shows afterwards; null: typing at the end, see below
    };
    const Row rows[] = {
        {"End, type",
         [](QWidget* b) {
             QTest::keyClick(b, Qt::Key_End);
             QTest::keyClicks(b, "!?");
         },
         {}},
        {"select all, Delete",
         [](QWidget* b) {
             QTest::keyClick(b, Qt::Key_A, Qt::ControlModifier);
             QTest::keyClick(b, Qt::Key_Delete);
         },
         QStringLiteral("")},
        {"select all, type",
         [](QWidget* b) {
             QTest::keyClick(b, Qt::Key_A, Qt::ControlModifier);
             QTest::keyClicks(b, "New");
         },
         QStringLiteral("New")},
        {"Home, Delete twice",
         [](QWidget* b) {
             QTest::keyClick(b, Qt::Key_Home);
             QTest::keyClick(b, Qt::Key_Delete);
             QTest::keyClick(b, Qt::Key_Delete);
         },
         text.mid(2)},
    };
    struct Box {
        // Member pointers pair each box with the field of the song it writes.
        controls::TextBox* frmFileProperties::*box;
        QString TabFile::*field;
        bool limited;
    };
    const Box boxes[] = {{&frmFileProperties::txtTitle, &TabFile::Title, true},
                         {&frmFileProperties::txtArtist, &TabFile::Artist, true},
                         {&frmFileProperties::txtAlbum, &TabFile::Album, true},
                         {&frmFileProperties::txtAuthor, &TabFile::Author, true},
                         {&frmFileProperties::Text2, &TabFile::Copyright, true},
                         {&frmFileProperties::txtLyrics, &TabFile::Lyrics, false}};
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("long.kz4");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        FileManipulation::ResetDocument();
        Document.Speed = 10;
        for (const Box& b : boxes)
            Document.*b.field = text;
        std::vector<QString> shown;
        {
            frmFileProperties dlg;
            dlg.show();
            for (const Box& b : boxes) {
                controls::TextBox* box = dlg.*b.box;
                box->setFocus();
                row.keys(box);
                shown.push_back(box->text());
                QString expected = row.shown;
                if (expected.isNull())  // typing at the end: refused where the box holds more than its limit
                    expected = b.limited ? text : text + "!?";
                EXPECT_EQ(shown.back(), expected) << box->objectName().toStdString();
            }
            // OK, then a save and a reread: the file must hold what each box showed.
            dlg.Command1_Click();
        }
        ASSERT_EQ(document::saveTabFileToPath(path, Document), QString());
        const document::ReadResult read = document::readTabFileFromPath(path);
        ASSERT_TRUE(read.ok());
        for (size_t i = 0; i < std::size(boxes); ++i)
            EXPECT_EQ(read.file.*boxes[i].field, shown[i]) << i;
    }
}

// The typing limit binds the user's edits only: a paste keeps what fits, a box over its limit
// takes deleting and refuses lengthening, and the program's writes are never cut.
TEST_F(FilePropertiesTest, TypingLimitBindsOnlyTheUser) {
    // The title's typing limit is 50. A paste of 60 keeps 50, Q at 50 is refused, and Backspace
    // then Q gives 49 p plus q. A program write of 70 is kept whole, Home then Q is refused over
    // the limit, and Delete shortens it to 69. The speed box keeps three characters: 10 plus
    // "0000" reads "100".
    frmFileProperties dlg;
    dlg.show();
    QGuiApplication::clipboard()->setText(QString(60, u'p'));
    dlg.txtTitle->setFocus();
    QTest::keyClick(dlg.txtTitle, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(dlg.txtTitle, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(Document.Title, QString(50, u'p'));
    QTest::keyClick(dlg.txtTitle, Qt::Key_Q);
    EXPECT_EQ(Document.Title, QString(50, u'p'));
    QTest::keyClick(dlg.txtTitle, Qt::Key_Backspace);
    QTest::keyClick(dlg.txtTitle, Qt::Key_Q);
    EXPECT_EQ(Document.Title, QString(49, u'p') + u'q');
    dlg.txtTitle->setText(QString(70, u'w'));
    EXPECT_EQ(Document.Title, QString(70, u'w'));
    QTest::keyClick(dlg.txtTitle, Qt::Key_Home);
    QTest::keyClick(dlg.txtTitle, Qt::Key_Q);
    EXPECT_EQ(Document.Title, QString(70, u'w'));
    QTest::keyClick(dlg.txtTitle, Qt::Key_Delete);
    EXPECT_EQ(Document.Title, QString(69, u'w'));
    dlg.txtSpeed->setFocus();
    QTest::keyClick(dlg.txtSpeed, Qt::Key_End);
    QTest::keyClicks(dlg.txtSpeed, "0000");
    EXPECT_EQ(dlg.txtSpeed->text(), "100");
}

TEST_F(FilePropertiesTest, BoxesWriteTheHeaderAndDefaultsAreStored) {
    QTemporaryDir dir;
    // A settings folder of its own, so the stored defaults can be read back.
    platform::setSettingsFolder(dir.path());
    Document.Title = std::string(70, 'x').c_str();  // longer than the typing limit: kept whole
    frmFileProperties dlg;
    EXPECT_EQ(Document.Title.size(), 70);
    dlg.txtArtist->setText("Artist");
    dlg.Text2->setText("2024 Me");
    dlg.Text2->setSelection(0, 4);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(2, 2), dlg.Label9->mapToGlobal(QPointF(2, 2)),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(dlg.Label9, &release);  // a click on the copyright sign
    EXPECT_EQ(Document.Copyright, QString(QChar(0x00A9)) + " Me");
    dlg.chkReverb->setChecked(true);
    EXPECT_TRUE(Document.Reverb);
    EXPECT_EQ(Document.Artist, "Artist");
    // The second button stores the current values as defaults: artist, reverb "1", shuffle "0" and
    // speed "10".
    dlg.Command2_Click();
    EXPECT_EQ(platform::GetSetting("KZ35", "OPTIONS", "DEFAULTFILE_ARTIST"), "Artist");
    EXPECT_EQ(platform::GetSetting("KZ35", "OPTIONS", "DEFAULTFILE_REVERB"), "1");
    EXPECT_EQ(platform::GetSetting("KZ35", "OPTIONS", "DEFAULTFILE_SHUFFLE"), "0");
    EXPECT_EQ(platform::GetSetting("KZ35", "OPTIONS", "DEFAULTFILE_SPEED"), "10");
    EXPECT_EQ(dlg.Check1->isVisibleTo(&dlg), false);
    platform::setSettingsFolder({});
}

// A settings file start-up cannot read (here a pipe, which would hold the start for ever) leaves
// the program on its defaults, is told of once, and is still a pipe afterwards.
TEST_F(MainWindowTest, StartsOnItsDefaultsBesideASettingsFileItCannotRead) {
    // The settings file's path is made a FIFO with no writer, so a read that waited for data would
    // never end.
    ASSERT_TRUE(QDir().mkpath(dir.filePath("config")));
    const QByteArray path = QFile::encodeName(platform::settingsFile("KZ35"));
    ASSERT_EQ(::mkfifo(path.constData(), 0644), 0);
    int told = 0;
    // Counts the read-failure reports; start-up must make exactly one.
    platform::setSettingsReadFailureHandler([&](const QString&, const QString&) { ++told; });
    win->Form_Load("");
    platform::setSettingsReadFailureHandler({});
    EXPECT_EQ(told, 1);
    EXPECT_EQ(modalShown, (std::vector<QString>{"frmSplash", "frmFileProperties"}));
    EXPECT_EQ(shownTitle, "Untitled");
    EXPECT_EQ(BankSelectValue, 128);
    EXPECT_TRUE(win->isVisible());
    // lstat examines the entry itself, showing start-up did not replace the FIFO with a regular
    // file.
    struct stat st {};
    ASSERT_EQ(::lstat(path.constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

// The wheel over the view or its scroll bar steps the rows as the bar's arrows do, one a notch;
// a touchpad's pixels count a row per row height; the cursor keeps its row of the view.
TEST_F(MainWindowTest, WheelOverTheViewScrollsItsRows) {
    // A wheel step sent to the scroll bar when onBar is set and to the document view otherwise,
    // with pixel and angle deltas.
    struct Turn {
        bool onBar;
        QPoint pixels, angle;
    };
    struct Row {
        const char* what;
        int start;  // -1: the last row
        std::vector<Turn> turns;
        int moved;
    };
    const QPoint none;
    // 120 angle units make a notch and a row, so -120 moves down one and three -40 add up to one.
    // A touchpad's -230 pixels make one row, 460 make two up, and -100, -100, -30 add up to -230.
    // Turning the other way does not cancel: -80 then +120 moves up one. At the end, two notches
    // down are held at the maximum and one up then moves back one. Above the top nothing moves.
    const Row rows[] = {
        {"a notch down", 5, {{false, none, {0, -120}}}, 1},
        {"a notch up", 5, {{false, none, {0, 120}}}, -1},
        {"three notches down", 5, {{false, none, {0, -360}}}, 3},
        {"thirds of a notch add up",
         5,
         {{false, none, {0, -40}}, {false, none, {0, -40}}, {false, none, {0, -40}}},
         1},
        {"a notch over the bar", 5, {{true, none, {0, -120}}}, 1},
        {"a notch up over the bar", 5, {{true, none, {0, 120}}}, -1},
        {"across, over the view", 5, {{false, none, {-120, 0}}, {false, none, {120, 0}}}, 0},
        {"across, over the bar", 5, {{true, none, {-120, 0}}}, 0},
        {"a row height of touchpad", 5, {{false, {0, -230}, {0, -24}}}, 1},
        {"two row heights up", 5, {{false, {0, 460}, {0, 48}}}, -2},
        {"pixels add up",
         5,
         {{false, {0, -100}, none}, {false, {0, -100}, none}, {false, {0, -30}, none}},
         1},
        {"back the other way", 5, {{false, none, {0, -80}}, {false, none, {0, 120}}}, -1},
        {"past the end and back",
         -1,
         {{false, none, {0, -120}}, {false, none, {0, -120}}, {false, none, {0, 120}}},
         -1},
        {"past the top", 0, {{false, none, {0, 120}}}, 0},
    };
    win->resize(1000, 500);
    win->show();
    QCoreApplication::processEvents();
    FileManipulation::ResetDocument();
    Document.Tracks[0].Bars.resize(30, Document.Tracks[0].Bars[0]);
    win->RefreshScrollBar();
    ASSERT_GE(win->VScroll1->maximum(), 20);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // A start of -1 means the scroll bar's maximum.
        const int start = r.start < 0 ? win->VScroll1->maximum() : r.start;
        win->VScroll1->setValue(start);
        // The cursor's bar before the turns; it must move by the same rows as the view.
        const int bar = win->view().CurrentBar;
        for (const Turn& t : r.turns) {
            QWidget* target = t.onBar ? static_cast<QWidget*>(win->VScroll1) : win->picDocument;
            // Each event is sent to the middle of its target.
            const QPointF at(target->width() / 2.0, target->height() / 2.0);
            QWheelEvent e(at, target->mapToGlobal(at), t.pixels, t.angle, Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
            QApplication::sendEvent(target, &e);
        }
        EXPECT_EQ(win->VScroll1->value(), start + r.moved);
        EXPECT_EQ(win->view().CurrentBar, bar + r.moved);
    }
    // The playback panel's picture follows the song, not the wheel: it lets the wheel pass.
    QWidget* panel = frmMisc::instance().playbackView();
    const int value = win->VScroll1->value();
    QWheelEvent e(QPointF(5, 5), panel->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, -120), Qt::NoButton,
                  Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(panel, &e);
    EXPECT_FALSE(e.isAccepted());
    EXPECT_EQ(win->VScroll1->value(), value);
}

}  // namespace
