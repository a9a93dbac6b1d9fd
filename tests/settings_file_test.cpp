// The settings file: loading rules, the fixed 60-line format, change tracking, safe rewriting.
#include <gtest/gtest.h>

#include <SDL.h>

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <string>

#include "device/hw_desktop.h"
#include "device/input_wiz.h"
#include "device/system_wiz.h"
#include "player/player.h"
#include "online/net.h"
#include "settings/settings.h"
#include "support/ogg_fixture.h"
#include "support/scripted_device.h"

namespace {

class SettingsFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        installScriptedDevice();
        for (int i = 0; i < KEYMAP_ENTRIES; i++)
            setKeyboardKey(i, 0);
        resetSettingsToDefaults();
        cwd.reset(new TChdir(dir.path()));
    }
    void TearDown() override
    {
        cwd.reset();
        resetSettingsToDefaults();
        updateOldSettings();
    }
    void load(const std::string& text)
    {
        ASSERT_TRUE(writeBytes(dir.file("settings.ini"), text));
        loadSettings();
    }
    std::string saved() { return readBytes(dir.file("settings.ini")); }

    TTempDir dir;
    std::unique_ptr<TChdir> cwd;
};

std::string defaultFile()
{
    std::string text;
    for (int n = 1; n <= 5; n++)
        text += "leftyFlip:" + std::to_string(n) + " = 0\nprecisionMode:" + std::to_string(n) +
                " = 0\nexpertPlus:" + std::to_string(n) + " = 0\ndrumStarButton:" + std::to_string(n) +
                " = 0\ninstrument:" + std::to_string(n) + " = 0\ndifficulty:" + std::to_string(n) +
                " = 0\nhyperspeed:" + std::to_string(n) + " = 0\nname:" + std::to_string(n) +
                " = Player" + std::to_string(n) + "\n";
    for (int n = 1; n <= 24; n++)
        text += "keymap:" + std::to_string(n) + " = 0\n";
    text += "useusbdrive:0 = 0\nsongsort:0 = 0\neffectVolume:0 = 7\nguitarVolume:0 = 7\nbassVolume:0 = 7\n"
            "drumVolume:0 = 7\nrhythmVolume:0 = 7\nnetkey:0 = \nnetenabled:0 = 0\nwizvolume:0 = 100\n"
            "sendreplays:0 = 1\n";
    return text;
}

TEST_F(SettingsFile, NoFileGivesDefaultsAndNoRewrite)
{
    snprintf(player[2].name, sizeof player[2].name, "Someone");
    loadSettings();
    for (int i = 0; i < 5; i++)
        EXPECT_EQ(std::string(player[i].name), "Player" + std::to_string(i + 1));
    EXPECT_EQ(effectVolume, 7);
    EXPECT_EQ(wizVolume, 100);
    EXPECT_FALSE(settingsChanged());
    saveSettings();
    EXPECT_NE(access("settings.ini", F_OK), 0);
}

TEST_F(SettingsFile, LoadingRules)
{
    load("  NAME:2 =   Ace  \n"
         "leftyFlip:0 = 1\n"
         "leftyFlip:6 = 1\n"
         "LEFTYFLIP:5=1\n"
         "keymap:16 = 5\n"
         "keymap:25 = 9\n"
         "keymap:0 = 9\n"
         "effectVolume = 3\n"
         "guitarVolume:anything = 4\n"
         "hyperspeed:3 = 2\n"
         "hyperspeed:3 = 4\n"
         "unknown:1 = 5\n"
         "netkey:0 =  abc def \n"
         "netenabled:0 = 1\n"
         "wizvolume:0 = 42\n"
         "smbserver:0 = host:445=x\n");  // a key of older versions, read by nothing
    EXPECT_EQ(std::string(player[1].name), "Ace");
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(player[i].leftyFlip, 0) << i;
    EXPECT_EQ(player[4].leftyFlip, 1);
    EXPECT_EQ(getKeyboardKey(15), 5);
    for (int i = 0; i < 15; i++)
        EXPECT_EQ(getKeyboardKey(i), 0) << i;
    EXPECT_EQ(effectVolume, 7);  // no ':' -> ignored
    EXPECT_EQ(guitarVolume, 4);  // the index of a global key does not matter
    EXPECT_EQ(player[2].hyperspeed, 4);  // a later line overrides
    EXPECT_EQ(std::string(getNetKey()), "abc def");
    EXPECT_EQ(netFeaturesEnabled(), 1);
    EXPECT_EQ(wizVolume, 42);  // applied to the device at once
    EXPECT_FALSE(settingsChanged());  // loading alone never causes a rewrite
}

TEST_F(SettingsFile, WritesTheExactSeventyFiveLines)
{
    loadSettings();
    effectVolume = 8;
    saveSettings();
    std::string expected = defaultFile();
    expected.replace(expected.find("effectVolume:0 = 7"), 18, "effectVolume:0 = 8");
    EXPECT_EQ(saved(), expected);
    EXPECT_EQ(std::count(expected.begin(), expected.end(), '\n'), 75);
    struct stat info;
    ASSERT_EQ(stat("settings.ini", &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_FALSE(settingsChanged());

    // Every value finds its line, and reads back the same.
    player[3].leftyFlip = 1;
    player[3].precisionMode = 1;
    player[3].instrument = 2;
    player[3].difficulty = 3;
    player[3].hyperspeed = 5;
    snprintf(player[3].name, sizeof player[3].name, "Zed");
    setKeyboardKey(4, 1073741882);
    useUSBdrive = 1;
    guitarVolume = 1;
    bassVolume = 2;
    drumVolume = 3;
    rhythmVolume = 11;
    setNetKey("k3y");
    netEnabled = 1;
    SetVolume(55);
    sendReplays = 0;
    saveSettings();
    std::string text = saved();
    for (const char* line : {"leftyFlip:4 = 1\n", "precisionMode:4 = 1\n", "instrument:4 = 2\n",
                             "difficulty:4 = 3\n", "hyperspeed:4 = 5\n", "name:4 = Zed\n",
                             "keymap:5 = 1073741882\n", "useusbdrive:0 = 1\n", "guitarVolume:0 = 1\n",
                             "bassVolume:0 = 2\n", "drumVolume:0 = 3\n", "rhythmVolume:0 = 11\n",
                             "netkey:0 = k3y\n", "netenabled:0 = 1\n", "wizvolume:0 = 55\n",
                             "sendreplays:0 = 0\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line;
    resetSettingsToDefaults();
    setKeyboardKey(4, 0);
    loadSettings();
    EXPECT_FALSE(settingsChanged());
    EXPECT_EQ(player[3].hyperspeed, 5);
    EXPECT_EQ(std::string(player[3].name), "Zed");
    EXPECT_EQ(getKeyboardKey(4), 1073741882);
    EXPECT_EQ(rhythmVolume, 11);
    EXPECT_EQ(wizVolume, 55);
    EXPECT_EQ(sendReplays, 0);
}

// A file of the game's own making, every value away from its default, comes back byte for
// byte when it is rewritten: players' files and other tools rely on the exact lines.
// The keyboard's second key set is saved line by line only where a key is mapped, so files of
// one player keep their lines; what is saved loads back, an index past the set is ignored.
TEST_F(SettingsFile, TheSecondKeySetIsWrittenOnlyWhereItIsMapped)
{
    loadSettings();
    setKeyboardKey(KEYMAP_SIZE + 0, 113);
    setKeyboardKey(KEYMAP_SIZE + 5, 119);
    ASSERT_EQ(saveSettings(), 0);
    std::string text = saved();
    EXPECT_NE(text.find("keymap2:1 = 113\n"), std::string::npos) << text;
    EXPECT_NE(text.find("keymap2:6 = 119\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("keymap2:2 "), std::string::npos) << text;
    for (int i = 0; i < KEYMAP_ENTRIES; i++)
        setKeyboardKey(i, 0);
    load(text + "keymap2:17 = 5\n");
    EXPECT_EQ(getKeyboardKey(KEYMAP_SIZE + 0), 113);
    EXPECT_EQ(getKeyboardKey(KEYMAP_SIZE + 5), 119);
    EXPECT_EQ(getKeyboardKey(KEYMAP_SIZE + 1), 0);
    EXPECT_EQ(getKeyboardKey(0), 0);
    EXPECT_FALSE(settingsChanged());
    for (int i = 0; i < KEYMAP_ENTRIES; i++)
        setKeyboardKey(i, 0);
}

TEST_F(SettingsFile, AFullFileRoundTripsByteForByte)
{
    std::string text;
    for (int n = 1; n <= 5; n++) {
        std::string i = std::to_string(n);
        text += "leftyFlip:" + i + " = " + std::to_string(n % 2) + "\nprecisionMode:" + i + " = " +
                std::to_string((n + 1) % 2) + "\nexpertPlus:" + i + " = " + std::to_string(n % 2) +
                "\ndrumStarButton:" + i + " = " + std::to_string((n + 1) % 2) +
                "\ninstrument:" + i + " = " + std::to_string(n % 3) +
                "\ndifficulty:" + i + " = " + std::to_string(n % 4) + "\nhyperspeed:" + i + " = " +
                std::to_string(n) + "\nname:" + i + " = Name " + i + "!\n";
    }
    for (int n = 1; n <= 24; n++)
        text += "keymap:" + std::to_string(n) + " = " + std::to_string(96 + n) + "\n";
    text += "useusbdrive:0 = 1\nsongsort:0 = 7\neffectVolume:0 = 1\nguitarVolume:0 = 2\n"
            "bassVolume:0 = 3\ndrumVolume:0 = 11\nrhythmVolume:0 = 0\nnetkey:0 = K3y-value\n"
            "netenabled:0 = 1\nwizvolume:0 = 30\nsendreplays:0 = 0\n";
    load(text);
    EXPECT_FALSE(settingsChanged());
    // Change one value and save, then undo it and save again: the second file is the first.
    bassVolume = 4;
    ASSERT_EQ(saveSettings(), 0);
    EXPECT_NE(saved(), text);
    bassVolume = 3;
    EXPECT_TRUE(settingsChanged());
    ASSERT_EQ(saveSettings(), 0);
    EXPECT_EQ(saved(), text);
}

// Every persisted value decides on its own whether the file is rewritten; a value set back to
// what was loaded counts as unchanged.
TEST_F(SettingsFile, EveryValueCountsAsAChange)
{
    struct TCase {
        const char* what;
        void (*change)();
        bool tracked;
    } cases[] = {
        {"leftyFlip", [] { player[4].leftyFlip = 1; }, true},
        {"precisionMode", [] { player[4].precisionMode = 1; }, true},
        {"instrument", [] { player[4].instrument = 2; }, true},
        {"difficulty", [] { player[4].difficulty = 3; }, true},
        {"hyperspeed", [] { player[4].hyperspeed = 5; }, true},
        {"name", [] { snprintf(player[4].name, sizeof player[4].name, "Player6"); }, true},
        {"keymap", [] { setKeyboardKey(15, 'q'); }, true},
        {"useusbdrive", [] { useUSBdrive = 1; }, true},
        {"songsort", [] { songSortOrder = 3; }, true},
        {"effectVolume", [] { effectVolume = 1; }, true},
        {"guitarVolume", [] { guitarVolume = 1; }, true},
        {"bassVolume", [] { bassVolume = 1; }, true},
        {"drumVolume", [] { drumVolume = 1; }, true},
        {"rhythmVolume", [] { rhythmVolume = 1; }, true},
        {"netkey", [] { setNetKey("x"); }, true},
        {"netenabled", [] { netEnabled = 1; }, true},
        {"wizvolume", [] { SetVolume(90); }, true},
        {"sendreplays", [] { sendReplays = 0; }, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        setKeyboardKey(15, 0);
        resetSettingsToDefaults();
        loadSettings();  // no file: the defaults are the snapshot
        ASSERT_FALSE(settingsChanged());
        c.change();
        EXPECT_EQ(settingsChanged(), c.tracked);
        setKeyboardKey(15, 0);
        resetSettingsToDefaults();
        EXPECT_FALSE(settingsChanged());
    }
}

TEST_F(SettingsFile, NoRewriteWhenNothingChanged)
{
    // A hand-written file that sets nothing different: kept as it is.
    std::string text = "# my settings\neffectVolume:0 = 7\nname:1 = Player1\n";
    load(text);
    saveSettings();
    EXPECT_EQ(saved(), text);
    // A change and its undo before the save: still nothing to write.
    bassVolume = 3;
    EXPECT_TRUE(settingsChanged());
    bassVolume = 7;
    saveSettings();
    EXPECT_EQ(saved(), text);
}

// The network share lines of older versions (a password among them, in the clear) are read by
// nothing; the next rewrite leaves them out.
TEST_F(SettingsFile, ARewriteDropsTheOldShareLines)
{
    load("smbuser:0 = alice\nsmbpass:0 = s3cret pass\nsmbshare:0 = music\nsmbserver:0 = nas\n");
    EXPECT_FALSE(settingsChanged());
    drumVolume = 2;
    saveSettings();
    std::string text = saved();
    EXPECT_EQ(text.find("smb"), std::string::npos);
    EXPECT_EQ(text.find("s3cret"), std::string::npos);
    EXPECT_NE(text.find("drumVolume:0 = 2\n"), std::string::npos);
}

TEST_F(SettingsFile, OverlongTextsAreCut)
{
    load("name:1 = ABCDEFGHIJKLMNOPQRST\n"
         "netkey:0 = " + std::string(40, 'k') + "\n");
    EXPECT_EQ(std::string(player[0].name), "ABCDEFGHIJKLMNO");
    EXPECT_EQ(std::string(getNetKey()), std::string(31, 'k'));
}

TEST_F(SettingsFile, LoadedIntegersAreClampedToTheirRanges)
{
    struct Case {
        const char* line;
        int (*value)();
        int expected;
    } cases[] = {
        {"instrument:1 = 7", [] { return player[0].instrument; }, 2},
        {"difficulty:2 = -1", [] { return player[1].difficulty; }, 0},
        {"difficulty:2 = 9", [] { return player[1].difficulty; }, 3},
        {"hyperspeed:3 = 99", [] { return player[2].hyperspeed; }, 5},
        {"leftyFlip:4 = 2", [] { return player[3].leftyFlip; }, 1},
        {"precisionMode:5 = -4", [] { return player[4].precisionMode; }, 0},
        {"effectVolume:0 = 50", [] { return effectVolume.load(); }, 11},
        {"rhythmVolume:0 = -3", [] { return rhythmVolume.load(); }, 0},
        {"guitarVolume:0 = 99999999999999999999", [] { return guitarVolume.load(); }, 11},
        {"bassVolume:0 = -99999999999999999999", [] { return bassVolume.load(); }, 0},
        {"drumVolume:0 = loud", [] { return drumVolume.load(); }, 0},
        {"wizvolume:0 = 150", [] { return wizVolume.load(); }, 100},
        {"netenabled:0 = 5", [] { return netEnabled; }, 1},
        {"useusbdrive:0 = 3", [] { return useUSBdrive; }, 1},
        {"name:99999999999 = X", [] { return (int)(player[0].name[0] == 'X'); }, 0},
    };
    for (const Case& c : cases) {
        resetSettingsToDefaults();
        load(std::string(c.line) + "\n");
        EXPECT_EQ(c.value(), c.expected) << c.line;
    }
}

// A keymap value that names no key keeps the entry's default, in memory and in the next save:
// taking it as 0 would unbind the key (Enter, say) for good.
TEST_F(SettingsFile, KeymapValuesThatNameNoKeyKeepTheDefault)
{
    const int enter = 13;
    const char* bad[] = {"banana", "", "-1", "0", "99999999999", "-99999999999", "4294967309",
                         "13abc", "1 3", "0x0d", "+"};
    for (const char* value : bad) {
        SCOPED_TRACE(std::string("keymap:8 = ") + value);
        setKeyboardKey(7, enter);
        load(std::string("keymap:8 = ") + value + "\n");
        EXPECT_EQ(getKeyboardKey(7), enter);
        effectVolume = 3;  // something to save
        saveSettings();
        EXPECT_NE(saved().find("keymap:8 = 13\n"), std::string::npos);
        effectVolume = 7;
    }
    struct Good {
        const char* value;
        int key;
    } good[] = {{"27", 27}, {"  1073741882 ", 1073741882}, {"+32", 32}};
    for (const Good& g : good) {
        setKeyboardKey(7, enter);
        load(std::string("keymap:8 = ") + g.value + "\n");
        EXPECT_EQ(getKeyboardKey(7), g.key) << g.value;
    }
}

// The desktop's keyboard takes SDL key codes: characters by code point, other keys as a
// scancode with bit 30 set.
TEST(DesktopKeyCodes, OnlySdlKeyCodesNameAKey)
{
    struct Case {
        int key;
        bool valid;
    } cases[] = {
        {13, true},          {'a', true},           {0x10FFFF, true},   {0x4000003A, true},
        {0x40000000 + 511, true}, {0, false},       {-1, false},        {0x110000, false},
        {0x40000000, false}, {0x40000000 + 512, false}, {0x7FFFFFFF, false}, {INT_MIN, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isDesktopKeyCode(c.key), c.valid) << c.key;
}

TEST_F(SettingsFile, GarbageLoadsWhatItCan)
{
    std::string text = "effectVolume:0 = 2\n";
    text += std::string(3000, 'x') + "\n";                        // a line longer than the buffer
    text += std::string("\x01\xff\xfe:=\x00zz\n", 9);             // control bytes and a zero byte
    text += "::::====\n=:\n:\n=\nname:\n:3 = 4\nname:3=\n";
    text += "name:2 = " + std::string(1500, 'N') + "\n";          // cut, its tail is a junk line
    text += "bassVolume:0 = 9";                                    // no final line break
    load(text);
    EXPECT_EQ(effectVolume, 2);
    EXPECT_EQ(bassVolume, 9);
    EXPECT_EQ(std::string(player[1].name), std::string(15, 'N'));
    EXPECT_EQ(std::string(player[2].name), "");  // an empty name is taken as written
}

// A folder where nothing can be created: nothing is written and the snapshot keeps the old
// state, so the next save tries again.
TEST_F(SettingsFile, UnwritableFolderLeavesTheSnapshot)
{
    loadSettings();
    effectVolume = 4;
    {
        TTempDir gone;
        TChdir inside(gone.path());
        ASSERT_EQ(rmdir(gone.path().c_str()), 0);  // fails to create even for root
        saveSettings();
        EXPECT_TRUE(settingsChanged());
    }
    saveSettings();
    EXPECT_FALSE(settingsChanged());
    EXPECT_NE(saved().find("effectVolume:0 = 4\n"), std::string::npos);
}

// The rename over the old file fails: the old file stays whole and no temporary file is left.
TEST_F(SettingsFile, FailedReplaceKeepsTheOldFileAndCleansUp)
{
    ASSERT_EQ(mkdir("settings.ini", 0700), 0);
    ASSERT_TRUE(writeBytes(dir.file("settings.ini/keep"), "x"));
    effectVolume = 5;
    saveSettings();
    EXPECT_TRUE(settingsChanged());
    FILE* pipe = popen(("ls -A '" + dir.path() + "'").c_str(), "r");
    char names[256] = {};
    size_t n = fread(names, 1, sizeof names - 1, pipe);
    pclose(pipe);
    EXPECT_EQ(std::string(names, n), "settings.ini\n");
}

// The replacement is private to its owner whatever the old file's mode was.
TEST_F(SettingsFile, RewrittenFileIsPrivate)
{
    load("effectVolume:0 = 3\n");
    ASSERT_EQ(chmod("settings.ini", 0644), 0);
    effectVolume = 6;
    saveSettings();
    struct stat info;
    ASSERT_EQ(stat("settings.ini", &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

// The star-power key took keymap:13, which files written before it hold as 0: such a file keeps
// the default Right Shift, and the next save writes it; a key given there is kept. The same for
// the drum keys of keymap:17 to 24.
TEST(SettingsFileKeymap, TheStarPowerKeyLoadsFromOlderFilesAndSaves)
{
    TTempDir dir;
    TChdir cwd(dir.path());
    struct TCase {
        const char* line;
        int key;
    } cases[] = {{"keymap:13 = 0\n", SDLK_RSHIFT}, {"", SDLK_RSHIFT}, {"keymap:13 = 32\n", ' '}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.line);
        // Only the keyboard map is read from the desktop backend: the platform stays on the
        // scripted one, which is put back before the desktop one goes out of scope.
        TDeviceBackend* scripted = installScriptedDevice();
        TDesktopBackend desktop;
        setDeviceBackend(&desktop);
        std::string old = std::string("keymap:12 = 45\n") + c.line + "keymap:14 = 0\n";
        ASSERT_TRUE(writeBytes(dir.file("settings.ini"), old));
        loadSettings();
        EXPECT_EQ(getKeyboardKey(12), c.key);
        EXPECT_EQ(getKeyboardKey(13), 0);
        EXPECT_FALSE(settingsChanged());
        effectVolume = 3;
        ASSERT_EQ(saveSettings(), 0);
        std::string saved = readBytes(dir.file("settings.ini"));
        EXPECT_NE(saved.find("keymap:13 = " + std::to_string(c.key) + "\n"), std::string::npos);
        EXPECT_NE(saved.find("keymap:14 = 0\n"), std::string::npos);
        // Files from before drums had keys have no keymap:17 to 24: the drum keys keep their
        // defaults and the save writes them.
        EXPECT_EQ(getKeyboardKey(16), SDLK_x);
        EXPECT_NE(saved.find("keymap:17 = 120\nkeymap:18 = 97\n"), std::string::npos);
        EXPECT_NE(saved.find("keymap:24 = 114\n"), std::string::npos);
        EXPECT_EQ(std::count(saved.begin(), saved.end(), '\n'), 75);
        setDeviceBackend(scripted);
        resetSettingsToDefaults();
        updateOldSettings();
    }
}

}  // namespace

// The ends of the 32- and 64-bit ranges and a step past each, as an index and as a value: an
// index outside the tables leaves every entry alone, a value is taken at the nearest end of its
// range. The smallest int as an index once overflowed the reader's arithmetic.
TEST_F(SettingsFile, ExtremeNumbersAreIgnoredOrClamped)
{
    struct TCase {
        const char* number;
        int clamped;  // instrument:1 = number, clamped to 0..2
    };
    const TCase cases[] = {
        {"-2147483648", 0}, {"2147483647", 2}, {"-2147483649", 0}, {"2147483648", 2},
        {"-9223372036854775808", 0}, {"9223372036854775807", 2},
        {"-9223372036854775809", 0}, {"9223372036854775808", 2},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.number);
        std::string n = c.number;
        load("keymap:" + n + " = 13\nname:" + n + " = Nobody\nleftyFlip:" + n +
             " = 1\ninstrument:1 = " + n + "\n");
        for (int i = 0; i < KEYMAP_SIZE; i++)
            EXPECT_EQ(getKeyboardKey(i), 0) << i;
        for (int i = 0; i < MAX_PLAYERS; i++) {
            EXPECT_EQ(std::string(player[i].name), "Player" + std::to_string(i + 1));
            EXPECT_EQ(player[i].leftyFlip, 0);
        }
        EXPECT_EQ(player[0].instrument, c.clamped);
        EXPECT_FALSE(settingsChanged());
    }
}
