// The replay journal: samples written and read back exactly, steady frames costing next to
// nothing, and damaged or hostile files refused with a message instead of read out of bounds.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "device/input_wiz.h"
#include "device/journal.h"
#include "device/journal_source.h"
#include "support/scripted_device.h"

namespace {

TJournalPlayer somePlayer(int number, int instrument, int difficulty, int hyperspeed,
                          int precision, int lefty, const char* name)
{
    TJournalPlayer p;
    p.number = number;
    p.instrument = instrument;
    p.difficulty = difficulty;
    p.hyperspeed = hyperspeed;
    p.precision = precision;
    p.lefty = lefty;
    p.name = name;
    return p;
}

// A play of two players: record 0 on Drum Expert and record 3 on Bass Easy, with other choices.
TJournalHeader someHeader()
{
    TJournalHeader h;
    h.gameVersion = "rules-7";
    h.kind = JOURNAL_QUICK_PLAY;
    h.seeds.flow = 0x0123456789ABCDEFull;
    h.seeds.cosmetic = 42;
    h.calibration = -120;
    h.song = "Rock/Song One";
    h.chartSignature = 0xFEDCBA9876543210ull;
    for (size_t k = 0; k < JOURNAL_HASH_SIZE; k++)
        h.chartHash[k] = (uint8_t)(0xA0 + k);
    h.players = {somePlayer(0, 2, 3, 3, 1, 1, "Ann"),
                 somePlayer(3, 1, 0, 5, 0, 0, "B\xC3\xA9la Long Name")};
    h.players[0].drums = JOURNAL_EXPERT_PLUS | JOURNAL_DRUM_STAR_BUTTON;
    return h;
}

void expectSamePlayers(const TJournalHeader& got, const TJournalHeader& want)
{
    ASSERT_EQ(got.players.size(), want.players.size());
    for (size_t k = 0; k < want.players.size(); k++) {
        SCOPED_TRACE(k);
        const TJournalPlayer& a = got.players[k];
        const TJournalPlayer& b = want.players[k];
        EXPECT_EQ(a.number, b.number);
        EXPECT_EQ(a.instrument, b.instrument);
        EXPECT_EQ(a.difficulty, b.difficulty);
        EXPECT_EQ(a.hyperspeed, b.hyperspeed);
        EXPECT_EQ(a.precision, b.precision);
        EXPECT_EQ(a.lefty, b.lefty);
        EXPECT_EQ(a.drums, b.drums);
        EXPECT_EQ(a.name, b.name);
    }
}

bool sameSample(const TFrameSample& a, const TFrameSample& b)
{
    return a.time == b.time && a.buttons == b.buttons && a.touchRead == b.touchRead &&
           a.touchX == b.touchX && a.touchY == b.touchY && a.axes == b.axes &&
           a.whammy == b.whammy && a.angle == b.angle && a.song == b.song &&
           a.songPos == b.songPos && a.songEnded == b.songEnded && strcmp(a.typed, b.typed) == 0;
}

// A mix of what frames do: menus, a play starting, steady frames, jitter, presses, the guitar's
// axes, the touch screen, typed text (once, in a frame otherwise like the one before), the clock
// wrapping, the song ending.
std::vector<TFrameSample> someFrames()
{
    std::vector<TFrameSample> frames;
    TFrameSample s;
    s.time = 1000;
    for (int k = 0; k < 400; k++) {
        // The device clock counts 31 bits and starts again at 0.
        s.time = (int)(((uint32_t)s.time + (k % 7 == 0 ? 17u : 16u)) & 0x7FFFFFFFu);
        s.buttons = (k / 20) % 3 == 0 ? 0 : (1u << 20) | (k % 40 == 5 ? 1u << 19 : 0u);
        if (k == 50) {
            s.song = 1;
            s.songPos = -3000;
        }
        if (s.song && k != 50)
            s.songPos += k % 11 == 0 ? 23 : 16;
        if (k == 120) {
            s.axes = 1;
            s.whammy = 0.5f;  // not a step of 1/255: the writer rounds it
            s.angle = -30;
        }
        if (k == 200) {
            s.touchRead = 1;
            s.touchX = 160;
            s.touchY = -5;
        }
        if (k == 250)
            s.time = 0x7FFFFFF0;  // the clock about to wrap
        if (k == 380)
            s.songEnded = 1;
        s.typed[0] = 0;
        if (k == 60 || k == 61 || k == 330)
            strcpy(s.typed, k == 61 ? "b\xC3\xA9" : (k == 60 ? "a" : "0123456789abcdefghijklmnopqrstu"));
        frames.push_back(s);
    }
    return frames;
}

std::vector<uint8_t> record(const TJournalHeader& h, std::vector<TFrameSample>& frames)
{
    TJournalWriter writer(h);
    for (TFrameSample& s : frames)
        writer.add(s);  // normalises what the journal holds less exactly
    return writer.finish();
}

TEST(ReplayJournal, FramesAndHeaderComeBackExactly)
{
    TJournalHeader h = someHeader();
    std::vector<TFrameSample> frames = someFrames();
    std::vector<uint8_t> bytes = record(h, frames);
    EXPECT_EQ(frames[120].whammy, 128 / 255.0f);  // what the journal holds

    TJournalReader reader;
    ASSERT_EQ(reader.open(bytes.data(), bytes.size()), 0) << reader.error();
    const TJournalHeader& got = reader.header();
    EXPECT_EQ(got.gameVersion, h.gameVersion);
    EXPECT_EQ(got.kind, h.kind);
    EXPECT_EQ(got.seeds.flow, h.seeds.flow);
    EXPECT_EQ(got.seeds.cosmetic, h.seeds.cosmetic);
    EXPECT_EQ(got.calibration, -120);
    EXPECT_EQ(got.song, h.song);
    EXPECT_EQ(got.chartSignature, h.chartSignature);
    EXPECT_EQ(memcmp(got.chartHash, h.chartHash, JOURNAL_HASH_SIZE), 0);
    EXPECT_TRUE(journalHasChartHash(got));
    expectSamePlayers(got, h);
    for (size_t k = 0; k < frames.size(); k++) {
        SCOPED_TRACE(k);
        TFrameSample s;
        ASSERT_EQ(reader.next(s), 1) << reader.error();
        ASSERT_TRUE(sameSample(s, frames[k]));
    }
    TFrameSample s;
    EXPECT_EQ(reader.next(s), 0);
    EXPECT_EQ(reader.next(s), 0);  // and stays ended
}

// The header of formats 1 and 2 as their writer laid it out: one player's choices.
std::vector<uint8_t> oldHeader(uint8_t format, const TJournalPlayer& p)
{
    std::vector<uint8_t> b = {'C', 'V', 'R', 'J', format, 3, 'r', '-', '1', JOURNAL_QUICK_PLAY};
    for (int k = 0; k < 16; k++)
        b.push_back((uint8_t)(k < 8 ? 7 + k : 0));  // the flow seed, then the cosmetic one
    b.insert(b.end(), {(uint8_t)p.hyperspeed, (uint8_t)p.precision, (uint8_t)p.lefty});
    b.push_back(0x03);  // calibration -2, zigzag
    b.insert(b.end(), {4, 'S', 'o', 'n', 'g'});
    b.insert(b.end(), {(uint8_t)p.instrument, (uint8_t)p.difficulty});
    for (int k = 0; k < 8; k++)
        b.push_back((uint8_t)(0x11 * (k + 1)));  // the chart signature
    return b;
}

// Format 3 journals, from before the players' drum options, still read: no Expert+, fills.
TEST(ReplayJournal, FormatThreeReadsWithoutDrumOptions)
{
    std::vector<uint8_t> b = {'C', 'V', 'R', 'J', 3, 3, 'r', '-', '1', JOURNAL_QUICK_PLAY};
    for (int k = 0; k < 16; k++)
        b.push_back((uint8_t)k);  // the two seeds
    b.push_back(0x03);            // calibration -2, zigzag
    b.insert(b.end(), {4, 'S', 'o', 'n', 'g'});
    for (int k = 0; k < 8 + (int)JOURNAL_HASH_SIZE; k++)
        b.push_back((uint8_t)(k + 1));  // the chart signature and hash
    b.push_back(1);                                  // one player
    b.insert(b.end(), {2, 2, 3, 1, 0, 1, 2, 'J', 'o'});  // record 2 on Drum Expert, "Jo"
    b.insert(b.end(), {0x03, 0x10, 0x00, 0x40, 0x02, 0x80});
    TJournalReader reader;
    ASSERT_EQ(reader.open(b.data(), b.size()), 0) << reader.error();
    TJournalHeader want;
    want.players = {somePlayer(2, 2, 3, 1, 0, 1, "Jo")};
    expectSamePlayers(reader.header(), want);
}

// Journals of the first two formats still read: their one player as record 0, no chart hash.
TEST(ReplayJournal, OlderFormatsReadAsOnePlayer)
{
    for (uint8_t format : {1, 2}) {
        SCOPED_TRACE(format);
        TJournalPlayer p = somePlayer(0, 1, 2, 4, 1, 0, "");
        std::vector<uint8_t> bytes = oldHeader(format, p);
        bytes.insert(bytes.end(), {0x03, 0x10, 0x00, 0x40, 0x02, 0x80});  // three frames, the end
        TJournalReader reader;
        ASSERT_EQ(reader.open(bytes.data(), bytes.size()), 0) << reader.error();
        const TJournalHeader& got = reader.header();
        EXPECT_EQ(got.gameVersion, "r-1");
        EXPECT_EQ(got.kind, JOURNAL_QUICK_PLAY);
        EXPECT_EQ(got.seeds.flow, 0x0E0D0C0B0A090807ull);
        EXPECT_EQ(got.calibration, -2);
        EXPECT_EQ(got.song, "Song");
        EXPECT_EQ(got.chartSignature, 0x8877665544332211ull);
        EXPECT_FALSE(journalHasChartHash(got));
        TJournalHeader want;
        want.players = {p};
        expectSamePlayers(got, want);
        TFrameSample s;
        int frames = 0;
        while (reader.next(s) > 0)
            frames++;
        EXPECT_STREQ(reader.error(), "");
        EXPECT_EQ(frames, 3);

        bytes = oldHeader(format, somePlayer(0, 3, 0, 0, 0, 0, ""));  // no fourth instrument
        bytes.push_back(0x80);
        EXPECT_NE(reader.open(bytes.data(), bytes.size()), 0);
        EXPECT_NE(std::string(reader.error()).find("out of range"), std::string::npos);
    }
}

// Four minutes of play at 60 frames a second with a press now and then: only the changes cost.
TEST(ReplayJournal, SteadyFramesCostAlmostNothing)
{
    std::vector<TFrameSample> frames;
    TFrameSample s;
    s.song = 1;
    for (int k = 0; k < 4 * 60 * 60; k++) {
        s.time += 16;
        s.songPos += 16;
        s.buttons = k % 30 < 3 ? 1u << 19 : 0u;
        frames.push_back(s);
    }
    std::vector<uint8_t> bytes = record(someHeader(), frames);
    EXPECT_LT(bytes.size(), 10000u);
}

TEST(ReplayJournal, SongFoldersAreRelativeNames)
{
    struct TCase {
        const char* song;
        bool safe;
    } cases[] = {
        {"Song", true},        {"Rock/Song One", true}, {"a..b", true},
        {"", false},           {"/etc/passwd", false},  {"../up", false},
        {"a/../../b", false},  {"a//b", false},         {"a/", false},
        {".", false},          {"a\\b", false},         {"a\nb", false},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(safeJournalSongPath(c.song), c.safe) << c.song;
}

// Reads a journal to its end: 1 clean, -1 damaged (open or a frame).
int readAll(const std::vector<uint8_t>& bytes, std::string* why)
{
    TJournalReader reader;
    if (reader.open(bytes.data(), bytes.size()) != 0) {
        *why = reader.error();
        return -1;
    }
    TFrameSample s;
    int got;
    while ((got = reader.next(s)) > 0) {
    }
    *why = reader.error();
    return got == 0 ? 1 : -1;
}

TEST(ReplayJournal, DamagedAndHostileFilesAreRefused)
{
    std::vector<TFrameSample> frames = someFrames();
    std::vector<uint8_t> good = record(someHeader(), frames);
    std::string why;
    ASSERT_EQ(readAll(good, &why), 1);

    // Every cut is refused: the end marker is missing or a field is cut.
    for (size_t n = 0; n < good.size(); n++) {
        std::vector<uint8_t> cut(good.begin(), good.begin() + (long)n);
        ASSERT_EQ(readAll(cut, &why), -1) << n;
        ASSERT_FALSE(why.empty());
    }

    TJournalHeader h = someHeader();
    std::vector<TFrameSample> none;
    std::vector<uint8_t> empty = record(h, none);
    size_t headerEnd = empty.size() - 1;  // before the end marker
    struct TCase {
        const char* name;
        std::vector<uint8_t> frames;  // bytes after the header
        const char* message;
    } cases[] = {
        {"a repeat first", {0x40, 0x05, 0x80}, "damaged"},
        {"a first frame without a clock", {0x02, 0x00, 0x80}, "damaged"},
        {"unknown flag bits", {0x03, 0x20, 0x00, 0xC3, 0x80}, "damaged"},
        {"a varint of eleven bytes",
         {0x03, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0x00, 0x80},
         "damaged"},
        {"a button word past 32 bits", {0x03, 0x20, 0x80, 0x80, 0x80, 0x80, 0x10, 0x80}, "damaged"},
        {"a repeat of zero", {0x03, 0x20, 0x00, 0x40, 0x00, 0x80}, "damaged"},
        {"a repeat past the limit", {0x03, 0x20, 0x00, 0x40, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F, 0x80},
         "damaged"},
        {"a song step without a song", {0x23, 0x20, 0x00, 0x02, 0x80}, "damaged"},
        {"an ended song state without a song", {0x13, 0x20, 0x00, 0x02, 0x80}, "damaged"},
        {"typed text before the end", {0x03, 0x20, 0x00, 0x81, 0x01, 'a', 0x80}, "damaged"},
        {"typed text before a repeat", {0x03, 0x20, 0x00, 0x81, 0x01, 'a', 0x40, 0x02, 0x80},
         "damaged"},
        {"empty typed text", {0x03, 0x20, 0x00, 0x81, 0x00, 0x00, 0x80}, "damaged"},
        {"typed text cut short", {0x03, 0x20, 0x00, 0x81}, "cut short"},
        {"typed text longer than the file", {0x03, 0x20, 0x00, 0x81, 0x05, 'a'}, "damaged"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes(empty.begin(), empty.begin() + (long)headerEnd);
        bytes.insert(bytes.end(), c.frames.begin(), c.frames.end());
        EXPECT_EQ(readAll(bytes, &why), -1);
        EXPECT_NE(why.find(c.message), std::string::npos) << why;
    }

    // Headers: another file, a newer format, settings out of range, a path for a song.
    struct THeaderCase {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* message;
    } headers[] = {
        {"not a journal", {'P', 'K', 3, 4, 1}, "not a replay file"},
        {"a newer format", {'C', 'V', 'R', 'J', 9}, "newer version"},
    };
    for (const THeaderCase& c : headers) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(readAll(c.bytes, &why), -1);
        EXPECT_NE(why.find(c.message), std::string::npos) << why;
    }
    // Longer typed text than a frame holds; typed text in a file of the first format.
    {
        std::vector<uint8_t> bytes(empty.begin(), empty.begin() + (long)headerEnd);
        std::vector<uint8_t> frame = {0x03, 0x20, 0x00, 0x81, (uint8_t)FRAME_TYPED_SIZE};
        frame.insert(frame.end(), FRAME_TYPED_SIZE, 'a');
        frame.insert(frame.end(), {0x00, 0x80});
        bytes.insert(bytes.end(), frame.begin(), frame.end());
        EXPECT_EQ(readAll(bytes, &why), -1);
        EXPECT_NE(why.find("damaged"), std::string::npos) << why;
        // A typed "a" in a frame: read from format 2 on.
        for (uint8_t format : {1, 2}) {
            bytes = oldHeader(format, TJournalPlayer());
            bytes.insert(bytes.end(), {0x81, 0x01, 'a', 0x03, 0x10, 0x00, 0x80});
            EXPECT_EQ(readAll(bytes, &why), format == 1 ? -1 : 1) << why;
            if (format == 1) {
                EXPECT_NE(why.find("damaged"), std::string::npos) << why;
            }
        }
    }
    // Players: none, more than the records, one record twice, a record past the last, a choice
    // out of range.
    struct TPlayersCase {
        const char* name;
        std::vector<TJournalPlayer> players;
    } playerCases[] = {
        {"no player", {}},
        {"six players",
         {somePlayer(0, 0, 0, 0, 0, 0, ""), somePlayer(1, 0, 0, 0, 0, 0, ""),
          somePlayer(2, 0, 0, 0, 0, 0, ""), somePlayer(3, 0, 0, 0, 0, 0, ""),
          somePlayer(4, 0, 0, 0, 0, 0, ""), somePlayer(4, 0, 0, 0, 0, 0, "")}},
        {"one record twice", {somePlayer(2, 0, 0, 0, 0, 0, ""), somePlayer(2, 1, 0, 0, 0, 0, "")}},
        {"record 5", {somePlayer(5, 0, 0, 0, 0, 0, "")}},
        {"hyperspeed 6", {somePlayer(0, 0, 0, 6, 0, 0, "")}},
        {"lefty 2", {somePlayer(1, 0, 0, 0, 0, 2, "")}},
        {"a fourth instrument", {somePlayer(1, 3, 0, 0, 0, 0, "")}},
        {"an unknown drum option", {somePlayer(1, 2, 3, 0, 0, 0, "")}},
    };
    for (const TPlayersCase& c : playerCases) {
        SCOPED_TRACE(c.name);
        TJournalHeader h = someHeader();
        h.players = c.players;
        if (std::string(c.name) == "an unknown drum option")
            h.players[0].drums = 4;
        std::vector<uint8_t> bytes = record(h, none);
        if (c.players.size() > (size_t)JOURNAL_PLAYERS_MAX) {
            // The writer keeps at most JOURNAL_PLAYERS_MAX; a file may say more.
            bytes = record(someHeader(), none);
            size_t countAt = 5 + 1 + 7 + 1 + 16 + 2 + 1 + 13 + 8 + JOURNAL_HASH_SIZE;
            ASSERT_EQ(bytes[countAt], 2);
            bytes[countAt] = 6;
        }
        EXPECT_EQ(readAll(bytes, &why), -1);
        EXPECT_NE(why.find("out of range"), std::string::npos) << why;
    }
    // A name longer than a record holds is cut by the writer, a control byte in it written as a
    // space; a file that holds either is refused by the reader.
    {
        TJournalHeader h = someHeader();
        h.players[0].name = std::string(40, 'n');
        h.players[0].name[3] = '\t';
        TJournalReader reader;
        std::vector<uint8_t> bytes = record(h, none);
        ASSERT_EQ(reader.open(bytes.data(), bytes.size()), 0) << reader.error();
        EXPECT_EQ(reader.header().players[0].name, "nnn " + std::string(JOURNAL_NAME_MAX - 4, 'n'));
        // Six choices, the drum options and the name text.
        size_t secondPlayer = 6 + 1 + 1 + h.players[1].name.size();
        size_t nameAt = bytes.size() - 1 - secondPlayer - (1 + JOURNAL_NAME_MAX);
        ASSERT_EQ(bytes[nameAt], JOURNAL_NAME_MAX);
        std::vector<uint8_t> controlByte = bytes;
        controlByte[nameAt + 4] = 0x01;
        EXPECT_EQ(readAll(controlByte, &why), -1);
        EXPECT_NE(why.find("out of range"), std::string::npos) << why;
        bytes[nameAt] = JOURNAL_NAME_MAX + 1;
        bytes.insert(bytes.begin() + (long)(nameAt + 1), 'n');
        EXPECT_EQ(readAll(bytes, &why), -1);
        EXPECT_NE(why.find("out of range"), std::string::npos) << why;
    }

    TJournalHeader bad = someHeader();
    bad.song = "../../home/x";
    EXPECT_EQ(readAll(record(bad, none), &why), -1);
    EXPECT_NE(why.find("outside the songs folder"), std::string::npos) << why;
    bad = someHeader();
    bad.players[1].difficulty = 9;
    EXPECT_EQ(readAll(record(bad, none), &why), -1);
    EXPECT_NE(why.find("out of range"), std::string::npos) << why;
}

// After its last frame a replay lets go of every button and lets the song run out, so a play
// it leaves unfinished still comes to its end.
TEST(ReplayJournal, ReplayingSourceRunsOnPastTheEndWithTheSongEnded)
{
    std::vector<TFrameSample> frames;
    TFrameSample s;
    s.song = 1;
    for (int k = 0; k < 10; k++) {
        s.time += 20;
        s.songPos += 20;
        s.buttons = 1u << 20;
        strcpy(s.typed, k == 9 ? "z" : "");
        frames.push_back(s);
    }
    TReplayingSource source(record(someHeader(), frames));
    TFrameSample got;
    for (size_t k = 0; k < frames.size(); k++) {
        source.take(got);
        ASSERT_TRUE(sameSample(got, frames[k]));
    }
    EXPECT_FALSE(source.finished());
    source.take(got);
    EXPECT_TRUE(source.finished());
    EXPECT_FALSE(source.damaged());
    EXPECT_EQ(got.buttons, 0u);
    EXPECT_STREQ(got.typed, "");  // the last frame's text is not typed again
    EXPECT_EQ(got.time, 220);
    EXPECT_EQ(got.songPos, 220);
    EXPECT_EQ(got.songEnded, 1);

    std::vector<uint8_t> garbage = {'C', 'V', 'R', 'J'};
    TReplayingSource broken(garbage);
    broken.take(got);
    EXPECT_TRUE(broken.finished());
    EXPECT_TRUE(broken.damaged());
}

// The first frame of a journal, recorded or replayed, reads what it holds as held before it: a
// button held into a recorded play from the screen before is no press in the play nor in any
// replay of it, whatever was held before the replay. Later frames press as ever.
TEST(ReplaySources, TheFirstFrameOfAJournalPressesNothing)
{
    const uint32_t PAUSE = 1u << WIZ_BUTTON_PAUSE, GREEN = 1u << WIZ_BUTTON_GREEN,
                   RED = 1u << WIZ_BUTTON_RED;
    const uint32_t WATCHED = INPUT_PAUSE | INPUT_FRET_GREEN | INPUT_FRET_RED;
    TScriptedBackend* device = installScriptedDevice();
    device->frameMs = 16;
    // Pause held into the journal from the frame before; green pressed in its first frame, red
    // in its second.
    device->press({PAUSE, PAUSE | GREEN, PAUSE | GREEN | RED});
    updateInputs(0);
    TRecordingSource recorder(someHeader(), nullptr);
    setFrameSource(&recorder);
    updateInputs(0);
    EXPECT_EQ(getInputPress(0) & WATCHED, 0u);
    EXPECT_EQ(getInputState(0) & WATCHED, INPUT_PAUSE | INPUT_FRET_GREEN);
    updateInputs(0);
    EXPECT_EQ(getInputPress(0) & WATCHED, (uint32_t)INPUT_FRET_RED);
    setFrameSource(nullptr);
    const std::vector<uint8_t> bytes = recorder.journal().finish();

    for (uint32_t before : {0u, PAUSE | GREEN | RED}) {
        SCOPED_TRACE(before);
        device->press({before});
        updateInputs(0);
        TReplayingSource replay(bytes);
        setFrameSource(&replay);
        updateInputs(0);
        EXPECT_EQ(getInputPress(0) & WATCHED, 0u);
        EXPECT_EQ(getInputState(0) & WATCHED, INPUT_PAUSE | INPUT_FRET_GREEN);
        updateInputs(0);
        EXPECT_EQ(getInputPress(0) & WATCHED, (uint32_t)INPUT_FRET_RED);
        setFrameSource(nullptr);
    }
}

}  // namespace
