/*
 * Tests how the options load from and save to the settings store. Each test points the settings at
 * a new temporary folder and clears the options in memory. It then calls LoadOptions and checks
 * the global option variables, and may change them and call SaveOptions. The cases are an empty
 * store, a store holding bad text for some keys, and values that must survive a save followed by a
 * fresh load.
 */
#include "mainwindow/options/Options.h"
#include "platform/settings/Settings.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class OptionStore : public ::testing::Test {
protected:
    // Each test gets its own temporary settings folder before ClearOptions runs, so no test can
    // read values another test saved.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        platform::setSettingsFolder(dir.path());
        options::ClearOptions();
    }
    // Resetting the folder stops later code from writing into this temporary folder, which
    // QTemporaryDir deletes along with the fixture.
    void TearDown() override { platform::setSettingsFolder({}); }
    // Reads the saved text of a key, or "<missing>" when the key is absent, so an unsaved key
    // fails the comparison instead of matching an empty string.
    static QString stored(const char* key) { return platform::GetSetting("KZ35", "OPTIONS", key, "<missing>"); }
    QTemporaryDir dir;
};

TEST_F(OptionStore, EmptyStoreGivesDefaultsAndSavesAllSixteen) {
    options::LoadOptions();
    EXPECT_EQ(BankSelectValue, 128);
    EXPECT_EQ(MIDIDeviceIndex, 0);
    EXPECT_EQ(LaunchAddress, options::kHomePage);
    const bool trueOnes[] = {FollowTabPlayback, MIDIDeviceCheck, CheckToolInitErrors, ShowSplashScreen,
                             ShowSidebar,       PlayRandomChord, PlayChordsFromSidebar, ShowHeaderInfo};
    for (bool b : trueOnes)
        EXPECT_TRUE(b);
    const bool falseOnes[] = {LaunchSiteAtStart, CheckForUpdates, LaunchAddressAtStart, SoundsMismatchFix,
                              MaxSequencingPrecision};
    for (bool b : falseOnes)
        EXPECT_FALSE(b);

    options::SaveOptions();
    // Fifteen keys are compared as text. Booleans are written "True" or "False" and numbers in
    // decimal. OPTB holds the launch address and is checked on its own against kHomePage, which
    // makes sixteen keys in all.
    const std::pair<const char*, const char*> expected[] = {
        {"OPT1", "128"},  {"OPT2", "True"},  {"OPT3", "True"}, {"OPT4", "True"},  {"OPT5", "True"},
        {"OPT6", "True"}, {"OPT7", "False"}, {"OPT8", "False"}, {"OPT9", "True"}, {"OPTA", "False"},
        {"OPTC", "0"},    {"OPTD", "False"}, {"OPTE", "True"}, {"OPTF", "True"}, {"OPTG", "False"}};
    for (const auto& [key, text] : expected)
        EXPECT_EQ(stored(key), text) << key;
    EXPECT_EQ(stored("OPTB"), options::kHomePage);
}

TEST_F(OptionStore, BadValuesAreSkippedAndKeepTheEarlierValue) {
    struct Row {
        const char* key;
        const char* text;
    };
    // The rows mix text that does not convert (letters, "maybe", 40000 beyond 16 bits, empty) with
    // text that converts loosely (numeric 0 and -1, lower-case "true").
    const Row rows[] = {{"OPT1", "abc"}, {"OPT2", "maybe"}, {"OPTC", "40000"}, {"OPT3", ""}, {"OPT5", "0"},
                        {"OPT6", "-1"},  {"OPT7", "true"}};
    for (const Row& r : rows)
        platform::SaveSetting("KZ35", "OPTIONS", r.key, r.text);
    // Each key is read on its own. A key whose text fails keeps the value ClearOptions left, and
    // keys not written here still take their defaults, as ShowHeaderInfo shows.
    options::LoadOptions();
    EXPECT_EQ(BankSelectValue, 0);       // not the default 128
    EXPECT_FALSE(FollowTabPlayback);     // not a Boolean
    EXPECT_EQ(MIDIDeviceIndex, 0);       // out of 16 bits
    EXPECT_FALSE(MIDIDeviceCheck);       // empty text does not convert
    EXPECT_FALSE(ShowSplashScreen);      // numeric 0
    EXPECT_TRUE(ShowSidebar);            // numeric, not 0
    EXPECT_TRUE(LaunchSiteAtStart);      // any letter case
    EXPECT_TRUE(ShowHeaderInfo);         // others still read
    // Saving writes the 0 that was kept, not the bad text that was skipped.
    options::SaveOptions();
    EXPECT_EQ(stored("OPT1"), "0");
}

TEST_F(OptionStore, TextFormsRoundTrip) {
    options::LoadOptions();
    // A negative number and an empty address test the edges of the text forms. The empty address
    // must come back empty rather than as the home page.
    BankSelectValue = -5;
    LaunchAddress = "";
    MIDIDeviceIndex = 3;
    options::SaveOptions();
    // Clearing between the save and the load makes the checks below read values from the store,
    // not values left in memory.
    options::ClearOptions();
    options::LoadOptions();
    EXPECT_EQ(BankSelectValue, -5);
    EXPECT_EQ(LaunchAddress, "");
    EXPECT_EQ(MIDIDeviceIndex, 3);
    EXPECT_EQ(stored("OPT1"), "-5");
}

} // namespace
