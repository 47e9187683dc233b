/*
 * Tests the settings store through its free functions. Values round-trip exactly, application,
 * section and key names ignore case, and names holding separators stay inside the settings folder.
 * Without an override, the folder follows XDG_CONFIG_HOME. A settings file that is not a readable
 * regular file of allowed size is never changed: reads give defaults, writes are dropped, and the
 * read failure handler fires once. The folder and both handlers are process-wide, so each test
 * sets them and resets them to empty afterwards; the tests that fork switch the child to uid 65534
 * so permission checks apply.
 */
#include "platform/settings/Settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace platform;

namespace {

class SettingsStore : public ::testing::Test {
protected:
    // Each test gets a fresh temporary folder as the settings folder.
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        setSettingsFolder(m_dir.path());
    }
    // Going back to the default folder keeps later tests from writing into this folder once it is
    // deleted.
    void TearDown() override { setSettingsFolder({}); }
    QTemporaryDir m_dir;
};

TEST_F(SettingsStore, ValuesRoundTripAsWritten) {
    // Values that look like INI syntax or need escaping: a leading ';', an '@Variant(' prefix,
    // commas, '=', surrounding spaces, non-ASCII text, a newline and '&'. Each must come back
    // unchanged.
    const QString values[] = {
        QStringLiteral("True"),           QStringLiteral(""),
        QStringLiteral("a, b, c"),        QStringLiteral("x=y"),
        QStringLiteral(";not a comment"), QStringLiteral("@Variant(0)"),
        QStringLiteral("  padded  "),     QString::fromUtf8("Caf\u00e9 \u20ac"),
        QStringLiteral("line\nbreak"),    QStringLiteral("http://example.com/?a=1&b=2")};
    int i = 0;
    for (const QString &v : values) {
        // Keys K0 to K9 keep every value in its own entry.
        const QString key = QStringLiteral("K%1").arg(i++);
        SaveSetting(QStringLiteral("KZ35"), QStringLiteral("OPTIONS"), key, v);
        EXPECT_EQ(GetSetting(QStringLiteral("KZ35"), QStringLiteral("OPTIONS"), key, QStringLiteral("def")),
                  v)
            << qPrintable(v);
    }
}

TEST_F(SettingsStore, KeysSectionsAndApplicationsIgnoreCase) {
    SaveSetting(QStringLiteral("KZ35"), QStringLiteral("OPTIONS"), QStringLiteral("OPT1"),
                QStringLiteral("0"));
    EXPECT_EQ(GetSetting(QStringLiteral("kz35"), QStringLiteral("Options"), QStringLiteral("opt1")), u"0");
    // Differing only in case, this save overwrites the same entry instead of adding one, so the
    // upper-case read gives "5".
    SaveSetting(QStringLiteral("kz35"), QStringLiteral("options"), QStringLiteral("Opt1"),
                QStringLiteral("5"));
    EXPECT_EQ(GetSetting(QStringLiteral("KZ35"), QStringLiteral("OPTIONS"), QStringLiteral("OPT1")), u"5");
    // Sections and applications stay apart.
    EXPECT_EQ(GetSetting(QStringLiteral("KZ35"), QStringLiteral("Band"), QStringLiteral("OPT1"),
                         QStringLiteral("d")),
              u"d");
    EXPECT_EQ(GetSetting(QStringLiteral("Other"), QStringLiteral("OPTIONS"), QStringLiteral("OPT1"),
                         QStringLiteral("d")),
              u"d");
}

TEST_F(SettingsStore, MissingKeyGivesDefaultAndDeleteForgets) {
    EXPECT_EQ(GetSetting(QStringLiteral("KZ35"), QStringLiteral("OPTIONS"), QStringLiteral("OPTB")),
              QString());
    EXPECT_EQ(GetSetting(QStringLiteral("KZ35"), QStringLiteral("OPTIONS"), QStringLiteral("OPTB"),
                         QStringLiteral("x")),
              u"x");
    SaveSetting(QStringLiteral("KZ35"), QStringLiteral("OPTIONS"), QStringLiteral("OPTB"),
                QStringLiteral("y"));
    // A lower-case key deletes the entry stored as OPTB.
    DeleteSetting(QStringLiteral("KZ35"), QStringLiteral("OPTIONS"), QStringLiteral("optb"));
    EXPECT_EQ(GetSetting(QStringLiteral("KZ35"), QStringLiteral("OPTIONS"), QStringLiteral("OPTB"),
                         QStringLiteral("x")),
              u"x");
    // An empty key is never stored.
    SaveSetting(QStringLiteral("KZ35"), QStringLiteral("OPTIONS"), QString(), QStringLiteral("v"));
    EXPECT_EQ(GetSetting(QStringLiteral("KZ35"), QStringLiteral("OPTIONS"), QString(), QStringLiteral("d")),
              u"d");
}

TEST_F(SettingsStore, NamesWithSeparatorsStayInsideTheFolderAndKey) {
    // The application, section and key hold '..', '/' and '\', none of which may become folders.
    SaveSetting(QStringLiteral("../../evil"), QStringLiteral("a/b"), QStringLiteral("c\\d"),
                QStringLiteral("1"));
    SaveSetting(QStringLiteral("../../evil"), QStringLiteral("a"), QStringLiteral("b/c/d"),
                QStringLiteral("2"));
    EXPECT_EQ(GetSetting(QStringLiteral("../../evil"), QStringLiteral("A/B"), QStringLiteral("C\\D")), u"1");
    EXPECT_EQ(GetSetting(QStringLiteral("../../evil"), QStringLiteral("a"), QStringLiteral("b/c/d")), u"2");
    // Nothing is stored under "b", so "b/c/d" is one key name, not a path.
    EXPECT_EQ(GetSetting(QStringLiteral("../../evil"), QStringLiteral("a"), QStringLiteral("b")), QString());
    const QFileInfo file(settingsFile(QStringLiteral("../../evil")));
    // The settings file sits directly in the test folder, whatever path parts the application name
    // holds.
    EXPECT_EQ(file.absolutePath(), QFileInfo(m_dir.path()).absoluteFilePath());
    EXPECT_TRUE(file.exists());
}

TEST(SettingsFolder, FollowsXdgConfigHome) {
    // Without an override, the folder is derived from XDG_CONFIG_HOME; the file is the lower-cased
    // application name under Plectrona.
    setSettingsFolder({});
    QTemporaryDir dir;
    const QByteArray old = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", dir.path().toUtf8());
    SaveSetting(QStringLiteral("KZ35"), QStringLiteral("OPTIONS"), QStringLiteral("OPT5"),
                QStringLiteral("True"));
    EXPECT_TRUE(QFileInfo::exists(dir.path() + QStringLiteral("/Plectrona/kz35.ini")));
    qputenv("XDG_CONFIG_HOME", old);
}

// What lies at a path, as a backup tool would compare it: type, size, inode, change time, bytes.
QByteArray stateOf(const QString& path) {
    struct stat st {};
    // lstat describes a link itself, not its target. The change time shows any chmod or chown even
    // when the bytes are the same.
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return "missing";
    QByteArray out = QByteArray::number(st.st_mode) + ' ' + QByteArray::number(qint64(st.st_size)) + ' ' +
                     QByteArray::number(qulonglong(st.st_ino)) + ' ' +
                     QByteArray::number(qint64(st.st_ctim.tv_sec)) + '.' +
                     QByteArray::number(qint64(st.st_ctim.tv_nsec));
    // Only small regular files are read, so a pipe or device is never opened here.
    if (S_ISREG(st.st_mode) && st.st_size < 4096) {
        QFile f(path);
        if (f.open(QIODevice::ReadOnly))
            out += ' ' + f.readAll();
    }
    return out;
}

// Everything the program does with its settings: reads at start-up, the options dialog's write,
// a delete. Gives whether every read gave its default.
bool useSettings() {
    // Mirrors the program: three reads at start-up, a single write, a batch write and a delete.
    // The final read of OPT1 must still give "def", so a true result means every change was
    // dropped.
    const QString app = QStringLiteral("KZ35"), section = QStringLiteral("OPTIONS");
    bool defaults = true;
    for (int i = 0; i < 3; ++i)
        defaults =
            defaults && GetSetting(app, section, QStringLiteral("OPT1"), QStringLiteral("def")) == u"def";
    SaveSetting(app, section, QStringLiteral("OPT1"), QStringLiteral("changed"));
    SaveSettings(
        app, section,
        {{QStringLiteral("OPT2"), QStringLiteral("a")}, {QStringLiteral("OPT3"), QStringLiteral("b")}});
    DeleteSetting(app, section, QStringLiteral("OPT4"));
    return defaults && GetSetting(app, section, QStringLiteral("OPT1"), QStringLiteral("def")) == u"def";
}

// A settings file that is not a readable regular file of a sane size is never waited on and never
// written over: every key reads as its default, every change is dropped, and it is said once.
TEST(SettingsFile, OneThatCannotBeReadIsLeftAsItIsAndSaidOnce) {
    struct Row {
        const char* what;
        std::function<void(const QByteArray& path)> make;
        QString reason;
    };
    const Row rows[] = {
        {"a pipe", [](const QByteArray& p) { ASSERT_EQ(::mkfifo(p.constData(), 0644), 0); },
         QStringLiteral("It is not a file but a folder, a device or a pipe.")},
        {"a device", [](const QByteArray& p) { ASSERT_EQ(::symlink("/dev/zero", p.constData()), 0); },
         QStringLiteral("It is not a file but a folder, a device or a pipe.")},
        {"a folder", [](const QByteArray& p) { ASSERT_EQ(::mkdir(p.constData(), 0755), 0); },
         qt_error_string(EISDIR)},
        {"too large",
         [](const QByteArray& p) {
             QFile f(QFile::decodeName(p));
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.write("[options]\nopt1=kept\n");
             // The file starts with a valid section but is one byte over kMaxSettingsBytes, so
             // only its size can cause the refusal.
             ASSERT_TRUE(f.resize(kMaxSettingsBytes + 1));
         },
         QStringLiteral("The file is too large.")},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        QTemporaryDir dir;
        setSettingsFolder(dir.path());
        const QString path = settingsFile(QStringLiteral("KZ35"));
        r.make(QFile::encodeName(path));
        const QByteArray before = stateOf(path);
        QStringList told;
        // Both handlers feed one list. Expecting exactly {path, reason} means one read report and
        // no write report.
        setSettingsReadFailureHandler([&](const QString& file, const QString& why) { told << file << why; });
        setSettingsFailureHandler([&](const QString& why) { told << QStringLiteral("write: ") + why; });
        EXPECT_TRUE(useSettings());
        EXPECT_EQ(told, (QStringList{path, r.reason}));
        EXPECT_EQ(stateOf(path), before);
        // The folder holds only the original entry: no scratch or backup file is left behind.
        EXPECT_EQ(
            QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
            QStringList{QFileInfo(path).fileName()});
        // The handlers capture `told` by reference and are global, so they are cleared before it
        // goes out of scope.
        setSettingsReadFailureHandler({});
        setSettingsFailureHandler({});
        setSettingsFolder({});
    }
}

// A settings file this user may not read (root reads them all, so a child runs as nobody): the
// file keeps every setting, though the folder would let the write through.
TEST(SettingsFile, OneThisUserMayNotReadKeepsEverySetting) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root, to be another user";
    QTemporaryDir dir(QStringLiteral("/tmp/plectrona-settings-XXXXXX"));
    ASSERT_TRUE(dir.isValid());
    // The folder is under /tmp and open to all, so the child running as nobody could create files
    // there. Only the file's 0600 mode, with root as owner, keeps it unreadable.
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0777), 0);
    setSettingsFolder(dir.path());
    SaveSetting(QStringLiteral("KZ35"), QStringLiteral("OPTIONS"), QStringLiteral("OPT1"),
                QStringLiteral("kept"));
    SaveSetting(QStringLiteral("KZ35"), QStringLiteral("OPTIONS"), QStringLiteral("OPT9"),
                QStringLiteral("also kept"));
    const QString path = settingsFile(QStringLiteral("KZ35"));
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0600), 0);
    const QByteArray before = stateOf(path);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (setgid(65534) != 0 || setuid(65534) != 0)
            _exit(10);
        int told = 0;
        QString reason;
        // A read report adds 1 and a write report adds 100, so told == 1 means exactly one read
        // report and none for writing.
        setSettingsReadFailureHandler([&](const QString&, const QString& why) { ++told, reason = why; });
        setSettingsFailureHandler([&](const QString&) { told += 100; });
        if (!useSettings())
            _exit(11);
        // Separate exit codes show which step failed in the child.
        _exit(told == 1 && reason == qt_error_string(EACCES) ? 0 : 12);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // Back as root, the file is byte- and metadata-identical and still holds OPT9.
    EXPECT_EQ(stateOf(path), before);
    EXPECT_EQ(GetSetting(QStringLiteral("KZ35"), QStringLiteral("OPTIONS"), QStringLiteral("OPT9")),
              u"also kept");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QFileInfo(path).fileName()});
    setSettingsFolder({});
}

} // namespace
