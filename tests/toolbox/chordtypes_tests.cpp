/*
 * Checks the chord-type storage functions directly, with the user-data root set to a temporary
 * folder in each case. InitChordTypes seeds the 33 built-ins into the chord-type folder, returning
 * true when it seeded and false when the folder was left as it was; failures come as
 * platform::WriteError with a reason. A ".My Chord Types.unfinished" marker beside the folder lets
 * a start whose writes failed be completed later. Other tests check the built-in table against the
 * intervals the names mean, and how a file's first field becomes 22 flags.
 */
#include "FileSizeLimit.h"
#include "platform/savefile/SaveFile.h"
#include "platform/userdata/UserData.h"
#include "toolbox/ChordTypes/ChordTypes.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

class ChordTypesTest : public ::testing::Test {
protected:
    void SetUp() override { platform::setUserDataRoot(root.path()); }
    void TearDown() override { platform::setUserDataRoot({}); }
    // "<missing>" stands for a file that cannot be opened.
    QByteArray bytesOf(const QString& name) const {
        QFile f(QDir(toolbox::chordTypesFolder()).filePath(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    QTemporaryDir root;
};

TEST_F(ChordTypesTest, FirstStartWritesAllBuiltInsAndTheyComeBackWhenTheFolderIsDeleted) {
    // The second run starts from a deleted folder and must seed it again in full.
    for (int run = 0; run < 2; ++run) {
        ASSERT_TRUE(toolbox::InitChordTypes());
        const QStringList files = toolbox::listChordTypes(toolbox::chordTypesFolder());
        EXPECT_EQ(files.size(), 33);
        for (const auto& t : toolbox::builtInChordTypes()) {
            const QByteArray bytes = bytesOf(QString::fromLatin1(t.name));
            // 24 bytes: a 22-character mask plus CRLF.
            EXPECT_EQ(bytes.size(), 24) << t.name;
            EXPECT_EQ(bytes, QByteArray(t.mask) + "\r\n") << t.name;
        }
        ASSERT_TRUE(QDir(toolbox::chordTypesFolder()).removeRecursively());
    }
}

TEST_F(ChordTypesTest, AnExistingFolderKeepsTheUsersChanges) {
    ASSERT_TRUE(toolbox::InitChordTypes());
    const QString folder = toolbox::chordTypesFolder();
    ASSERT_TRUE(QFile::remove(QDir(folder).filePath("Maj")));
    // The file is written as "1001" plus CRLF, with no padding to 22 characters.
    toolbox::writeChordTypeFile(folder, "m", "1001");
    // The folder already exists, so nothing is seeded and "Maj" stays missing.
    EXPECT_FALSE(toolbox::InitChordTypes());
    EXPECT_EQ(bytesOf("Maj"), QByteArray("<missing>"));
    EXPECT_EQ(bytesOf("m"), QByteArray("1001\r\n"));
    EXPECT_EQ(toolbox::listChordTypes(folder).size(), 32);
}

// A start whose writes fail (a full disk) says why, and the next start with room writes what is
// missing; a folder an earlier version left empty is filled too. Deletions after that last.
TEST_F(ChordTypesTest, BuiltInsAStartCouldNotWriteAreWrittenByTheNext) {
    const QString folder = toolbox::chordTypesFolder();
    {
        // The limit holds only in this scope; the start under it must throw, not return.
        FileSizeLimit limit(4);
        try {
            toolbox::InitChordTypes();
            ADD_FAILURE() << "no failure told";
        } catch (const platform::WriteError& e) {
            EXPECT_EQ(e.reason(), "The built-in chord types could not be written. There is not enough space on the disk.");
        }
    }
    // The failed start leaves no listed type behind.
    EXPECT_TRUE(toolbox::listChordTypes(folder).isEmpty());
    ASSERT_TRUE(toolbox::InitChordTypes());
    EXPECT_EQ(toolbox::listChordTypes(folder).size(), 33);
    EXPECT_EQ(bytesOf("m13"), QByteArray("1001000100100010010001\r\n"));
    ASSERT_TRUE(QFile::remove(QDir(folder).filePath("m13")));
    // A deletion made after a completed seeding stays deleted.
    EXPECT_FALSE(toolbox::InitChordTypes());
    EXPECT_EQ(toolbox::listChordTypes(folder).size(), 32);

    ASSERT_TRUE(QDir(folder).removeRecursively());
    // An existing but empty folder is seeded again.
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(toolbox::InitChordTypes());
    EXPECT_EQ(toolbox::listChordTypes(folder).size(), 33);
    // Nothing of the seeding's own is left in the user-data root beside the folders.
    EXPECT_EQ(QDir(root.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"My Chord Types"});
}

// The mark that lets the next start go on is written before any type; one that cannot be written
// says why and leaves the folder as it was, to be seeded whole by a start that can.
TEST_F(ChordTypesTest, ASeedingThatCannotMarkItsProgressWritesNothingAndSaysWhy) {
    const QString folder = toolbox::chordTypesFolder();
    // The marker sits in the user-data root beside the folder.
    const QString marker = root.filePath(".My Chord Types.unfinished");
    // A directory with a child in the marker's place makes it impossible to write; the reason ends
    // with the system's error text.
    ASSERT_TRUE(QDir().mkpath(marker + "/held"));
    try {
        toolbox::InitChordTypes();
        ADD_FAILURE() << "no failure told";
    } catch (const platform::WriteError& e) {
        EXPECT_EQ(e.reason(), "The built-in chord types could not be written. Is a directory.");
    }
    EXPECT_TRUE(toolbox::listChordTypes(folder).isEmpty());
    // With the marker's path free, the next start seeds the whole folder.
    ASSERT_TRUE(QDir(marker).removeRecursively());
    ASSERT_TRUE(toolbox::InitChordTypes());
    EXPECT_EQ(toolbox::listChordTypes(folder).size(), 33);
}

TEST_F(ChordTypesTest, BuiltInMasksMatchTheirIntervals) {
    // Each mask is 22 characters of 0/1 with the root set; names are unique.
    QStringList names;
    for (const auto& t : toolbox::builtInChordTypes()) {
        const QString mask = QString::fromLatin1(t.mask);
        EXPECT_EQ(mask.size(), 22) << t.name;
        EXPECT_EQ(mask.at(0), QLatin1Char('1')) << t.name;
        EXPECT_TRUE(QRegularExpression("^[01]+$").match(mask).hasMatch()) << t.name;
        names << t.name;
    }
    names.removeDuplicates();
    EXPECT_EQ(names.size(), 33);
    // The table's order is fixed: index 23 is "6 9" and index 32 holds the maj13 mask.
    EXPECT_STREQ(toolbox::builtInChordTypes()[23].name, "6 9");
    EXPECT_STREQ(toolbox::builtInChordTypes()[32].mask, "1000100100010010010001");
}

TEST_F(ChordTypesTest, BuiltInTypesHoldTheIntervalsTheirNamesMean) {
    // Semitones above the root: 3 minor third, 4 major, 6 flat fifth, 8 sharp fifth, 9 sixth,
    // 10 minor seventh, 11 major, 13 flat ninth, 14 ninth, 15 sharp ninth, 17 eleventh, 21 13th.
    const std::map<std::string, std::vector<int>> meant = {
        {"Maj", {0, 4, 7}},           {"m", {0, 3, 7}},           {"7", {0, 4, 7, 10}},
        {"m7", {0, 3, 7, 10}},        {"maj7", {0, 4, 7, 11}},    {"sus4", {0, 5, 7}},
        {"7sus4", {0, 5, 7, 10}},     {"6", {0, 4, 7, 9}},        {"m6", {0, 3, 7, 9}},
        {"+", {0, 4, 8}},             {"0", {0, 3, 6, 9}},        {"7-5", {0, 4, 6, 10}},
        {"7+5", {0, 4, 8, 10}},       {"m7-5", {0, 3, 6, 10}},    {"m maj7", {0, 3, 7, 11}},
        {"maj7+5", {0, 4, 8, 11}},    {"maj7-5", {0, 4, 6, 11}},  {"9", {0, 4, 7, 10, 14}},
        {"m9", {0, 3, 7, 10, 14}},    {"maj9", {0, 4, 7, 11, 14}}, {"7+9", {0, 4, 7, 10, 15}},
        {"7-9", {0, 4, 7, 10, 13}},   {"7+9-5", {0, 4, 6, 10, 15}}, {"6 9", {0, 4, 7, 9, 14}},
        {"9+5", {0, 4, 8, 10, 14}},   {"9-5", {0, 4, 6, 10, 14}}, {"m9-5", {0, 3, 6, 10, 14}},
        {"11", {0, 4, 7, 10, 14, 17}}, {"m11", {0, 3, 7, 10, 14, 17}}, {"11-9", {0, 4, 7, 10, 13, 17}},
        {"13", {0, 4, 7, 10, 14, 17, 21}}, {"m13", {0, 3, 7, 10, 14, 17, 21}},
        {"maj13", {0, 4, 7, 11, 14, 17, 21}},
    };
    ASSERT_EQ(meant.size(), 33u);
    for (const auto& t : toolbox::builtInChordTypes()) {
        std::vector<int> set;
        // Collects the positions of '1' up to the terminating zero.
        for (int i = 0; t.mask[i] != 0; ++i)
            if (t.mask[i] == '1')
                set.push_back(i);
        // Every built-in name must be a key of the map, exactly once.
        ASSERT_EQ(meant.count(t.name), 1u) << t.name;
        EXPECT_EQ(set, meant.at(t.name)) << t.name;
    }
}

TEST(ChordTypeField, FirstFieldAndFlags) {
    struct Row {
        QByteArray bytes;
        QString field;
        std::vector<int> set;  // positions with a nonzero flag
    };
    // The field is trimmed and unquoted, and a quoted comma stays in it. Flags count every
    // character: "10,01" sets 0 and 4. '0' and non-digits set no flag, so "1x2-9" sets 0, 2 and 4.
    // A leading blank line gives an empty field.
    const Row rows[] = {
        {"1000100100000000000000\r\n", "1000100100000000000000", {0, 4, 7}},
        {"1001", "1001", {0, 3}},
        {"1000100100000000000000,extra text\r\nsecond", "1000100100000000000000", {0, 4, 7}},
        {"  1001  \r\n", "1001", {0, 3}},
        {"\"10,01\"\r\n", "10,01", {0, 4}},
        {"1x2-9\r\n", "1x2-9", {0, 2, 4}},
        {"", "", {}},
        {"\r\n1001\r\n", "", {}},
        // Characters after the 22nd are ignored.
        {"0000000000000000000001111", "0000000000000000000001111", {21}},
    };
    for (const Row& r : rows) {
        const QString field = toolbox::firstField(r.bytes);
        EXPECT_EQ(field, r.field) << r.bytes.constData();
        const auto flags = toolbox::chordTypeFlags(field);
        std::vector<int> set;
        // Only the first 22 flags are read.
        for (int i = 0; i < 22; ++i)
            if (flags[static_cast<size_t>(i)] != 0)
                set.push_back(i);
        EXPECT_EQ(set, r.set) << r.bytes.constData();
    }
    // A flag keeps its digit's value: '2' gives 2, not 1.
    EXPECT_EQ(toolbox::chordTypeFlags("12")[1], 2);
}

TEST_F(ChordTypesTest, UnsafeNamesAndMissingFilesAreRefused) {
    const QString folder = root.path();
    // An empty name, "..", or a name with a slash or a parent step is refused with
    // std::runtime_error.
    for (const QString& bad : {QString(), QString("../x"), QString("a/b"), QString("..")})
        EXPECT_THROW(toolbox::writeChordTypeFile(folder, bad, "1"), std::runtime_error) << bad.toStdString();
    EXPECT_FALSE(QFile::exists(root.path() + "/../x"));
    // A missing file and an empty path both give an empty field.
    EXPECT_EQ(toolbox::readFirstField(folder + "/nothing here"), QString());
    EXPECT_EQ(toolbox::readFirstField({}), QString());
}

}  // namespace
