// Song metadata from song.ini and the high-score files.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <cstring>
#include <string>

#include "library/songinfo.h"
#include "support/midi_writer.h"

namespace {

// Each test runs in its own temporary folder, which is also the working directory, because the
// high-score files live in the working directory.
class SongInfo : public ::testing::Test {
protected:
    TTempDir tmp;
    TChdir into{tmp.path()};

    std::string song(const std::string& folder, const std::string& ini)
    {
        std::string dir = tmp.path() + "/" + folder;
        writeSong(dir, ini);
        return dir;
    }
};

std::string orNull(const char* text)
{
    return text ? text : "(null)";
}

TEST_F(SongInfo, ReadsSongIni)
{
    struct {
        const char* ini;
        const char* name;
        const char* artist;
        const char* unlock_id;
        int delay;
    } cases[] = {
        {"[song]\nName = My Song\n", "My Song", nullptr, nullptr, 0},
        {"NAME=X", "X", nullptr, nullptr, 0},
        {"names=Y\n", "Y", nullptr, nullptr, 0},
        {"", "Folder", nullptr, nullptr, 0},
        {"artist=Bar\r\n", "Folder", "Bar", nullptr, 0},
        {"delay = -250\n", "Folder", nullptr, nullptr, -250},
        {"delay=abc\n", "Folder", nullptr, nullptr, 0},
        {"delay=12ms\n", "Folder", nullptr, nullptr, 12},
        {"delay=+40\nDelay=\n", "Folder", nullptr, nullptr, 0},
        {"\t unlock_id \t=\t 07 \t\nartist = a = b\n", "Folder", "a = b", "07", 0},
        {"name=First\nname=Second\nalbum=Z\njust text\n=value\n", "Second", nullptr, nullptr, 0},
        {"name=\n", "Folder", nullptr, nullptr, 0},  // an empty title keeps the folder name
        // A UTF-8 byte-order mark before the first key, as editors save it; only at the start.
        {"\xEF\xBB\xBFname=Marked\n", "Marked", nullptr, nullptr, 0},
        {"\xEF\xBB\xBF[song]\ndelay=5\n", "Folder", nullptr, nullptr, 5},
        {"artist=A\n\xEF\xBB\xBFname=N\n", "Folder", "A", nullptr, 0},
        // Numbers too large for 32 bits stop at the end of the range instead of wrapping.
        {"delay = 99999999999999999999\n", "Folder", nullptr, nullptr, 2147483647},
        {"delay = -99999999999999999999\n", "Folder", nullptr, nullptr, -2147483647 - 1},
        {"delay = 4294967296\n", "Folder", nullptr, nullptr, 2147483647},
        {"delay = 2147483647\n", "Folder", nullptr, nullptr, 2147483647},
        {"delay = -2147483648\n", "Folder", nullptr, nullptr, -2147483647 - 1},
        {"delay = 2147483648\n", "Folder", nullptr, nullptr, 2147483647},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ini);
        TSongInfo info(song("Folder", c.ini).c_str());
        EXPECT_EQ(orNull(info.name), orNull(c.name));
        EXPECT_EQ(orNull(info.artist), orNull(c.artist));
        EXPECT_EQ(orNull(info.unlock_id), orNull(c.unlock_id));
        EXPECT_EQ(info.delay, c.delay);
        EXPECT_EQ(info.difficultyDone(), -1);
    }
}

// The tags of community song.ini files: listing metadata, and the values that change how the
// chart is read. -1 and non-numbers leave a number unset; comments and rich-text tags are
// skipped.
TEST_F(SongInfo, ReadsListingMetadataAndChartRules)
{
    TSongInfo info(song("Folder",
                        "\xEF\xBB\xBF\r\n[Song]\r\n; name = commented\r\n# artist = also\r\n"
                        "name = <color=#00FF00>Green</color> <b>Bold</b> a<b\r\n"
                        "artist = Band <3\r\nalbum = LP\r\ngenre = rock\r\nyear = 1999\r\n"
                        "charter = <i>Someone</i>\r\nsong_length = 215000\r\n"
                        "preview_start_time = -1\r\ndiff_guitar = 4\r\ndiff_bass = -1\r\n"
                        "diff_drums = x\r\ndiff_guitar_coop = 6\r\ndiff_keys = 2\r\nfrets = 0\r\n"
                        "delay = 120\r\nhopo_frequency = 170\r\neighthnote_hopo = True\r\n"
                        "sustain_cutoff_threshold = 40\r\nmultiplier_note = 103\r\n"
                        "pro_drums = false\r\nfive_lane_drums = 1\r\n")
                       .c_str());
    EXPECT_STREQ(info.name, "Green Bold a<b");
    EXPECT_STREQ(info.artist, "Band <3");
    EXPECT_STREQ(info.album, "LP");
    EXPECT_STREQ(info.genre, "rock");
    EXPECT_STREQ(info.year, "1999");
    EXPECT_STREQ(info.charter, "Someone");
    EXPECT_EQ(info.song_length, 215000);
    EXPECT_EQ(info.preview_start_time, -1);
    EXPECT_EQ(info.diff_guitar, 4);
    EXPECT_EQ(info.diff_bass, -1);
    EXPECT_EQ(info.diff_drums, -1);
    EXPECT_EQ(info.diff_rhythm, -1);
    EXPECT_EQ(info.diff_keys, 2);
    EXPECT_EQ(info.delay, 120);
    EXPECT_EQ(info.rules.delayMs, 120);
    EXPECT_EQ(info.rules.hopoFrequency, 170);
    EXPECT_TRUE(info.rules.eighthNoteHopo);
    EXPECT_EQ(info.rules.sustainCutoff, 40);
    EXPECT_EQ(info.rules.multiplierNote, 103);
    EXPECT_EQ(info.rules.proDrums, 0);
    EXPECT_EQ(info.rules.fiveLaneDrums, 1);

    // The same rules without a record, as chart loading reads them; defaults without song.ini.
    TChartRules rules;
    readChartRules((tmp.path() + "/Folder").c_str(), rules);
    EXPECT_EQ(rules.hopoFrequency, 170);
    EXPECT_EQ(rules.delayMs, 120);
    readChartRules((tmp.path() + "/nowhere").c_str(), rules);
    EXPECT_EQ(rules.hopoFrequency, -1);
    EXPECT_EQ(rules.delayMs, 0);
    EXPECT_FALSE(rules.eighthNoteHopo);

    TSongInfo unset(song("Unset", "hopo_frequency = -1\nsustain_cutoff_threshold = abc\n"
                                  "eighthnote_hopo = 0\nmultiplier_note = 50\n").c_str());
    EXPECT_EQ(unset.rules.hopoFrequency, -1);
    EXPECT_EQ(unset.rules.sustainCutoff, -1);
    EXPECT_FALSE(unset.rules.eighthNoteHopo);
    EXPECT_EQ(unset.rules.multiplierNote, 0);
    EXPECT_EQ(unset.album, nullptr);
}

TEST_F(SongInfo, LongLinesAreReadInPieces)
{
    // A line is read 1023 characters at a time; each piece is parsed as a line of its own.
    std::string ini = "artist=" + std::string(1016, 'x') + "name=Tail\n";
    TSongInfo info(song("Long", ini).c_str());
    ASSERT_NE(info.artist, nullptr);
    EXPECT_EQ(strlen(info.artist), 1023u - 7u);
    EXPECT_EQ(orNull(info.name), "Tail");
}

TEST_F(SongInfo, FoldersThatAreNoSongsStayEmpty)
{
    tmp.mkdir("NoIni");
    writeFile(tmp.path() + "/plain.txt", std::string("name=x"));
    for (std::string dir : {tmp.path() + "/NoIni", tmp.path() + "/missing", tmp.path() + "/plain.txt"}) {
        TSongInfo info(dir.c_str());
        EXPECT_EQ(info.name, nullptr);
        EXPECT_EQ(info.artist, nullptr);
        EXPECT_EQ(info.delay, 0);
    }
    // A song.ini that cannot be opened as a file: no keys, the folder name is the title.
    tmp.mkdir("Odd/song.ini");
    TSongInfo odd((tmp.path() + "/Odd").c_str());
    EXPECT_EQ(orNull(odd.name), "Odd");
}

TEST_F(SongInfo, HighscoreFileNames)
{
    struct {
        const char* folder;
        const char* ini;
        const char* file;
    } cases[] = {
        {"Foo", "artist=Bar", "./highscore_Bar_Foo.dat"},
        {"x", "artist=AC/DC\nname=T.N.T.", "./highscore_AC_DC_T.N.T..dat"},
        {"x", "name=My Song\nartist=The Band", "./highscore_The_Band_My_Song.dat"},
        {"x", "name=Song\nunlock_id=3", "./highscore_Song.dat"},
        {"x", "name=Song\nartist=A\nunlock_id=0 1", "./highscore_A_Song_0_1.dat"},
        {"x", "name=..\\*?<>|:\"", "./highscore_..________.dat"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ini);
        TSongInfo info(song(c.folder, c.ini).c_str());
        char file[1024];
        info.highscoreFilename(file, sizeof file);
        EXPECT_STREQ(file, c.file);
    }
    TSongInfo info(song("Foo", "artist=Bar").c_str());
    char small[8];
    info.highscoreFilename(small, sizeof small);
    EXPECT_STREQ(small, "./highs");
}

TBytes little32(int32_t value)
{
    uint32_t v = (uint32_t)value;
    return {(uint8_t)v, (uint8_t)(v >> 8), (uint8_t)(v >> 16), (uint8_t)(v >> 24)};
}

TBytes cellBytes(int32_t score, const char* name, int32_t percentage, const char* pname)
{
    TBytes out = little32(score);
    TBytes field(16, 0);
    memcpy(field.data(), name, strnlen(name, 16));
    out.insert(out.end(), field.begin(), field.end());
    TBytes p = little32(percentage);
    out.insert(out.end(), p.begin(), p.end());
    field.assign(16, 0);
    memcpy(field.data(), pname, strnlen(pname, 16));
    out.insert(out.end(), field.begin(), field.end());
    return out;
}

TEST_F(SongInfo, ReadsVersionOneAndTwo)
{
    std::string dir = song("Foo", "artist=Bar");
    const std::string file = "highscore_Bar_Foo.dat";

    TBytes v1 = little32(1);
    for (int k = 1; k <= 12; k++) {
        TBytes s = little32(k);
        v1.insert(v1.end(), s.begin(), s.end());
    }
    writeFile(file, v1);
    {
        TSongInfo info(dir.c_str());
        for (int i = 0; i < 3; i++) {
            for (int d = 0; d < 4; d++) {
                EXPECT_EQ(info.highscore[i][d].score, 4 * i + d + 1);
                EXPECT_STREQ(info.highscore[i][d].scoreName, "Unknown");
                EXPECT_EQ(info.highscore[i][d].percentage, 0);
                EXPECT_STREQ(info.highscore[i][d].percentageName, "");
            }
        }
        EXPECT_EQ(info.difficultyDone(), 3);
    }

    TBytes v2 = little32(2);
    for (int k = 0; k < 12; k++) {
        TBytes c = cellBytes(k == 10 ? 5 : 0, k == 10 ? "Ann" : "", k == 10 ? 9876 : 0,
                             k == 10 ? "0123456789ABCDEF" : "");
        v2.insert(v2.end(), c.begin(), c.end());
    }
    ASSERT_EQ(v2.size(), 484u);
    writeFile(file, v2);
    TSongInfo info(dir.c_str());
    EXPECT_EQ(info.highscore[2][2].score, 5);  // Drum Hard
    EXPECT_STREQ(info.highscore[2][2].scoreName, "Ann");
    EXPECT_EQ(info.highscore[2][2].percentage, 9876);
    EXPECT_STREQ(info.highscore[2][2].percentageName, "0123456789ABCDE");  // no zero byte: 15
    EXPECT_EQ(info.highscore[0][0].score, 0);
    EXPECT_EQ(info.difficultyDone(), 2);
}

TEST_F(SongInfo, ShortFilesAndOtherVersions)
{
    std::string dir = song("Foo", "artist=Bar");
    const std::string file = "highscore_Bar_Foo.dat";
    TBytes twoCells = little32(2);
    for (int k = 0; k < 3; k++) {
        TBytes c = cellBytes(100 + k, "P", 50 + k, "Q");
        twoCells.insert(twoCells.end(), c.begin(), c.end());
    }
    twoCells.resize(4 + 40 * 2 + 39);  // the third cell is one byte short

    TBytes v1Short = little32(1);
    TBytes s = little32(77);
    v1Short.insert(v1Short.end(), s.begin(), s.end());
    v1Short.push_back(1);

    TBytes v3 = little32(3);
    TBytes cell = cellBytes(1, "x", 1, "y");
    v3.insert(v3.end(), cell.begin(), cell.end());

    struct {
        const char* name;
        TBytes data;
        int cellsRead;
        int firstScore;
    } cases[] = {
        {"version 2, two and a half cells", twoCells, 2, 100},
        {"version 1, one and a quarter scores", v1Short, 1, 77},
        {"version 3", v3, 0, 0},
        {"version 0", TBytes(484, 0), 0, 0},
        {"three bytes", {2, 0, 0}, 0, 0},
        {"empty", {}, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(file, c.data);
        TSongInfo info(dir.c_str());
        int read = 0;
        for (int i = 0; i < 3; i++)
            for (int d = 0; d < 4; d++)
                read += info.highscore[i][d].score != 0;
        EXPECT_EQ(read, c.cellsRead);
        EXPECT_EQ(info.highscore[0][0].score, c.firstScore);
        EXPECT_EQ(info.highscore[0][2].score, 0);
        EXPECT_STREQ(info.highscore[0][2].scoreName, "");
    }
}

TEST_F(SongInfo, DifficultyDoneIsTheHighestScoredDifficulty)
{
    TSongInfo info(song("Foo", "").c_str());
    EXPECT_EQ(info.difficultyDone(), -1);
    info.highscore[1][0].score = 1;
    EXPECT_EQ(info.difficultyDone(), 0);
    info.highscore[0][1].percentage = 100;  // a hit rate without a score does not count
    info.highscore[2][3].score = -5;        // nor does a score that is not above 0
    EXPECT_EQ(info.difficultyDone(), 0);
    info.highscore[2][1].score = 7;
    EXPECT_EQ(info.difficultyDone(), 1);
    info.highscore[0][3].score = 7;
    EXPECT_EQ(info.difficultyDone(), 3);
}

TEST_F(SongInfo, SaveAndReloadKeepEveryValue)
{
    std::string dir = song("Foo", "name=Song\nartist=Band\nunlock_id=4");
    {
        TSongInfo info(dir.c_str());
        for (int i = 0; i < 3; i++) {
            for (int d = 0; d < 4; d++) {
                THighscore& cell = info.highscore[i][d];
                cell.score = 1000 * i + 10 * d + 1;
                snprintf(cell.scoreName, sizeof cell.scoreName, "Score%d%d", i, d);
                cell.percentage = 9999 - i - d;
                snprintf(cell.percentageName, sizeof cell.percentageName, "%015d", i * 4 + d);
                cell.stars = (i * 4 + d) % 6;
            }
        }
        info.highscore[1][1].score = -3;
        EXPECT_EQ(info.saveHighscores(), 0);
    }
    struct stat saved;
    ASSERT_EQ(stat("highscore_Band_Song_4.dat", &saved), 0);
    EXPECT_EQ(saved.st_size, 500);  // the table, then the stars
    EXPECT_NE(stat("highscore_Band_Song_4.dat.tmp", &saved), 0);  // no temporary left behind

    TSongInfo again(dir.c_str());
    for (int i = 0; i < 3; i++) {
        for (int d = 0; d < 4; d++) {
            SCOPED_TRACE(4 * i + d);
            const THighscore& cell = again.highscore[i][d];
            EXPECT_EQ(cell.score, i == 1 && d == 1 ? -3 : 1000 * i + 10 * d + 1);
            EXPECT_EQ(std::string(cell.scoreName), "Score" + std::to_string(i) + std::to_string(d));
            EXPECT_EQ(cell.percentage, 9999 - i - d);
            EXPECT_EQ(atoi(cell.percentageName), i * 4 + d);
            EXPECT_EQ(strlen(cell.percentageName), 15u);
            EXPECT_EQ(cell.stars, (i * 4 + d) % 6);
        }
    }

    // What a game that knows the table alone reads: the same scores and names; and a file
    // without the stars block (or with a damaged one) has no stars.
    TBytes file;
    if (FILE* in = fopen("highscore_Band_Song_4.dat", "rb")) {
        unsigned char buffer[1024];
        size_t n = fread(buffer, 1, sizeof buffer, in);
        file.assign(buffer, buffer + n);
        fclose(in);
    }
    ASSERT_EQ(file.size(), 500u);
    TSongInfo older(dir.c_str());
    memset(older.highscore, 0, sizeof older.highscore);
    older.readHighscores(file.data(), 484);
    EXPECT_EQ(older.highscore[2][3].score, 2031);
    EXPECT_STREQ(older.highscore[2][3].scoreName, "Score23");
    EXPECT_EQ(older.highscore[2][3].stars, 0);
    TBytes damaged = file;
    damaged[484] = 'X';
    damaged[488 + 5] = 9;
    writeFile("highscore_Band_Song_4.dat", damaged);
    EXPECT_EQ(TSongInfo(dir.c_str()).highscore[1][1].stars, 0);
    damaged[484] = 'S';
    writeFile("highscore_Band_Song_4.dat", damaged);
    EXPECT_EQ(TSongInfo(dir.c_str()).highscore[1][1].stars, 0);  // out of range: none
    EXPECT_EQ(TSongInfo(dir.c_str()).highscore[1][2].stars, 0);
    EXPECT_EQ(TSongInfo(dir.c_str()).highscore[1][3].stars, 1);
}

// Drum Expert+ keeps its own cell after the stars: written once it holds a score, read back
// apart from Drum Expert, and left alone by a reader of the table and stars.
TEST_F(SongInfo, ExpertPlusScoresAreKeptApart)
{
    std::string dir = song("Kit", "name=Kit\nartist=Band");
    {
        TSongInfo info(dir.c_str());
        info.highscore[2][3].score = 500;
        info.highscore[2][3].stars = 2;
        info.expertPlus.score = 777;
        snprintf(info.expertPlus.scoreName, sizeof info.expertPlus.scoreName, "Feet");
        info.expertPlus.percentage = 9876;
        snprintf(info.expertPlus.percentageName, sizeof info.expertPlus.percentageName, "Twin");
        info.expertPlus.stars = 4;
        EXPECT_EQ(info.saveHighscores(), 0);
    }
    struct stat saved;
    ASSERT_EQ(stat("highscore_Band_Kit.dat", &saved), 0);
    EXPECT_EQ(saved.st_size, HIGHSCORE_FILE_MAX);
    TSongInfo again(dir.c_str());
    EXPECT_EQ(again.highscore[2][3].score, 500);
    EXPECT_EQ(again.highscore[2][3].stars, 2);
    EXPECT_EQ(again.expertPlus.score, 777);
    EXPECT_STREQ(again.expertPlus.scoreName, "Feet");
    EXPECT_EQ(again.expertPlus.percentage, 9876);
    EXPECT_STREQ(again.expertPlus.percentageName, "Twin");
    EXPECT_EQ(again.expertPlus.stars, 4);

    // Without an Expert+ score the file is the table and the stars again.
    again.expertPlus = THighscore();
    EXPECT_EQ(again.saveHighscores(), 0);
    ASSERT_EQ(stat("highscore_Band_Kit.dat", &saved), 0);
    EXPECT_EQ(saved.st_size, HIGHSCORE_FILE_WITH_STARS);
    EXPECT_EQ(TSongInfo(dir.c_str()).expertPlus.score, 0);
}

int countFilesStartingWith(const char* folder, const std::string& prefix)
{
    int count = 0;
    if (DIR* dir = opendir(folder)) {
        while (dirent* entry = readdir(dir))
            count += std::string(entry->d_name).compare(0, prefix.size(), prefix) == 0;
        closedir(dir);
    }
    return count;
}

// Saving writes a temporary file and renames it over the old table, so a save that fails
// leaves the old table as it was. A file-size limit below the table's size makes the write
// fail as on a full disk.
TEST_F(SongInfo, FailedSaveKeepsTheOldTable)
{
    std::string dir = song("Foo", "artist=Bar");
    TSongInfo info(dir.c_str());
    info.highscore[0][0].score = 10;
    strcpy(info.highscore[0][0].scoreName, "Old");
    ASSERT_EQ(info.saveHighscores(), 0);

    info.highscore[0][0].score = 20;
    rlimit saved;
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    small.rlim_cur = 100;
    void (*oldHandler)(int) = signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &small);
    int result = info.saveHighscores();
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, oldHandler);
    EXPECT_NE(result, 0);
    EXPECT_EQ(info.highscore[0][0].score, 20);  // the table in memory keeps the new value
    TSongInfo old(dir.c_str());
    EXPECT_EQ(old.highscore[0][0].score, 10);
    EXPECT_STREQ(old.highscore[0][0].scoreName, "Old");

    // The file name taken by a folder: nothing is saved and no temporary file stays.
    remove("highscore_Bar_Foo.dat");
    tmp.mkdir("highscore_Bar_Foo.dat");
    EXPECT_NE(info.saveHighscores(), 0);
    EXPECT_EQ(countFilesStartingWith(".", "highscore_Bar_Foo.dat."), 0);
}

}  // namespace
