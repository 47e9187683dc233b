#include "platform/settings/Settings.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace platform;

namespace {

class SettingsStore : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        setSettingsFolder(m_dir.path());
    }
    void TearDown() override { setSettingsFolder({}); }
    QTemporaryDir m_dir;
};

TEST_F(SettingsStore, ValuesRoundTripAsWritten) {
    const QString values[] = {
        QStringLiteral("True"),           QStringLiteral(""),
        QStringLiteral("a, b, c"),        QStringLiteral("x=y"),
        QStringLiteral(";not a comment"), QStringLiteral("@Variant(0)"),
        QStringLiteral("  padded  "),     QString::fromUtf8("Caf\u00e9 \u20ac"),
        QStringLiteral("line\nbreak"),    QStringLiteral("http://example.com/?a=1&b=2")};
    int i = 0;
    for (const QString &v : values) {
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
    SaveSetting(QStringLiteral("../../evil"), QStringLiteral("a/b"), QStringLiteral("c\\d"),
                QStringLiteral("1"));
    SaveSetting(QStringLiteral("../../evil"), QStringLiteral("a"), QStringLiteral("b/c/d"),
                QStringLiteral("2"));
    EXPECT_EQ(GetSetting(QStringLiteral("../../evil"), QStringLiteral("A/B"), QStringLiteral("C\\D")), u"1");
    EXPECT_EQ(GetSetting(QStringLiteral("../../evil"), QStringLiteral("a"), QStringLiteral("b/c/d")), u"2");
    EXPECT_EQ(GetSetting(QStringLiteral("../../evil"), QStringLiteral("a"), QStringLiteral("b")), QString());
    const QFileInfo file(settingsFile(QStringLiteral("../../evil")));
    EXPECT_EQ(file.absolutePath(), QFileInfo(m_dir.path()).absoluteFilePath());
    EXPECT_TRUE(file.exists());
}

TEST(SettingsFolder, FollowsXdgConfigHome) {
    setSettingsFolder({});
    QTemporaryDir dir;
    const QByteArray old = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", dir.path().toUtf8());
    SaveSetting(QStringLiteral("KZ35"), QStringLiteral("OPTIONS"), QStringLiteral("OPT5"),
                QStringLiteral("True"));
    EXPECT_TRUE(QFileInfo::exists(dir.path() + QStringLiteral("/Plectrona/kz35.ini")));
    qputenv("XDG_CONFIG_HOME", old);
}

} // namespace
