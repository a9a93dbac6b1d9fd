// The MIDI chart reader, driven by small MIDI files that the tests write themselves.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "chart/midi.h"
#include "library/readdir.h"
#include "support/midi_writer.h"

namespace {

using TTracks = std::vector<TMidiTrackWriter>;
// Expected notes per (difficulty, instrument); every list not named must be empty.
using TExpectedLists = std::map<std::pair<int, int>, std::vector<TNoteRow>>;

const int GUITAR = 0, BASS = 1, DRUM = 2;
const int EASY = 0, EXPERT = 3;

void expectChart(const TExpectedLists& expected)
{
    for (int d = 0; d < 4; d++) {
        for (int i = 0; i < 3; i++) {
            auto found = expected.find({d, i});
            std::vector<TNoteRow> want = found == expected.end() ? std::vector<TNoteRow>() : found->second;
            EXPECT_EQ(chartList(d, i), want) << "difficulty " << d << ", instrument " << i;
        }
    }
}

class ChartReader : public ::testing::Test {
protected:
    TTempDir tmp;
    std::string midiPath() const { return tmp.path() + "/notes.mid"; }

    // Only the reader: no classification, no dropping of short lists, no delay.
    int readRaw(const TBytes& bytes)
    {
        track.reset();
        writeFile(midiPath(), bytes);
        return open_midi(midiPath().c_str());
    }
    // What song loading does.
    void loadSong(const TBytes& bytes)
    {
        writeFile(midiPath(), bytes);
        track.load(tmp.path().c_str());
    }
    void TearDown() override
    {
        track.reset();
        currentSongEntry = nullptr;
    }
};

struct TReaderCase {
    const char* name;
    TBytes file;
    TExpectedLists lists;
};

TTracks tracks(int n)
{
    return TTracks(n);
}

std::vector<TReaderCase> readerCases()
{
    std::vector<TReaderCase> cases;
    {
        // Division 480: a quarter note is 500 ms until the tempo of 250000 at tick 960.
        TTracks t = tracks(1);
        t[0].note(0, 480, 60).tempo(960, 250000).note(960, 480, 62).note(1440, 480, 61);
        cases.push_back({"worked timing example", midiFile(1, 480, t),
                         {{{EASY, GUITAR}, {{0, 1, 500, 0}, {1000, 4, 250, 0}, {1250, 2, 250, 0}}}}});
    }
    {
        TTracks t = tracks(4);
        t[0].tempo(480, 1000000);
        t[1].note(0, 240, 61).note(960, 480, 60);
        t[2].note(960, 480, 60);
        t[3].note(960, 480, 60);
        cases.push_back({"tempo in the first track re-times the others", midiFile(1, 480, t),
                         {{{EASY, GUITAR}, {{0, 2, 250, 0}, {1500, 1, 1000, 0}}},
                          {{EASY, BASS}, {{1500, 1, 1000, 0}}},
                          {{EASY, DRUM}, {{1500, 1, 1000, 0}}}}});
    }
    {
        TTracks t = tracks(4);
        t[0].note(960, 480, 60);
        t[3].tempo(480, 1000000);
        cases.push_back({"tempo in the last track re-times the first", midiFile(1, 480, t),
                         {{{EASY, GUITAR}, {{1500, 1, 1000, 0}}}}});
    }
    {
        TTracks t = tracks(1);
        t[0].timeSignature(480, 36).note(960, 480, 60);
        cases.push_back({"36 clocks per click make ticks 1.5 times as long", midiFile(1, 480, t),
                         {{{EASY, GUITAR}, {{1250, 1, 750, 0}}}}});
    }
    {
        TTracks t = tracks(2);
        t[0].timeSignature(480, 24);
        t[1].note(960, 480, 60);
        cases.push_back({"24 clocks per click change nothing", midiFile(1, 480, t),
                         {{{EASY, GUITAR}, {{1000, 1, 500, 0}}}}});
    }
    {
        TTracks t = tracks(1);
        t[0].event(0, {0x90, 60, 100}).event(480, {60, 0}).event(960, {62, 100}).event(1440, {62, 0});
        cases.push_back({"running status, velocity 0 ends the note", midiFile(1, 480, t),
                         {{{EASY, GUITAR}, {{0, 1, 500, 0}, {1000, 4, 500, 0}}}}});
    }
    {
        TTracks t = tracks(1);
        t[0].event(0, {0x9A, 60, 100}).trackName(240, "x").event(480, {60, 0});
        cases.push_back({"running status survives a meta event", midiFile(1, 480, t),
                         {{{EASY, GUITAR}, {{0, 1, 500, 0}}}}});
    }
    {
        TTracks t = tracks(1);
        t[0].event(0, {0xB0, 7, 100}).event(0, {0xC3, 5}).event(0, {6}).event(0, {0xD0, 1});
        t[0].event(0, {0xE0, 0, 64}).event(0, {0xA0, 60, 1}).event(0, {0xF0, 3, 1, 2, 0xF7});
        t[0].event(0, {0xF7, 1, 0xF7}).event(0, {0x90, 60, 0x7F}).event(480, {0x90, 60, 0});
        cases.push_back({"other channel messages and sysex are skipped", midiFile(1, 480, t),
                         {{{EASY, GUITAR}, {{0, 1, 500, 0}}}}});
    }
    {
        TTracks t = tracks(2);
        t[1].noteOn(0, 96).noteOn(0, 97).noteOff(240, 96).noteOff(480, 97);
        t[1].noteOn(960, 98).noteOn(960, 99).noteOff(1200, 99).noteOff(1440, 98);
        cases.push_back({"chords keep the length of the first release", midiFile(1, 480, t),
                         {{{EXPERT, GUITAR}, {{0, 3, 250, 0}, {1000, 12, 250, 0}}}}});
    }
    {
        TTracks t = tracks(5);
        t[4].note(0, 480, 60);
        cases.push_back({"a fifth track is ignored", midiFile(1, 480, t), {}});
    }
    {
        TTracks t = tracks(1);
        t[0].note(0, 480, 60).event(480, {0x99, 61, 100}).event(960, {0x89, 61, 0});
        cases.push_back({"format 0 fills Guitar on every channel", midiFile(0, 480, t),
                         {{{EASY, GUITAR}, {{0, 1, 500, 0}, {500, 2, 500, 0}}}}});
    }
    {
        TTracks t = tracks(4);
        for (int s = 0; s < 4; s++)
            for (int key : {0, 59, 65, 66, 67, 68, 69, 70, 71, 77, 83, 89, 95, 101, 108, 127})
                t[s].note(0, 480, key);
        cases.push_back({"keys outside the table make no notes", midiFile(1, 480, t), {}});
    }
    {
        TTracks t = tracks(1);
        t[0].noteOn(0, 60).noteOn(480, 61).noteOff(960, 61).noteOff(1920, 60);
        cases.push_back({"an earlier note released later still comes first", midiFile(1, 480, t),
                         {{{EASY, GUITAR}, {{0, 1, 2000, 0}, {500, 2, 500, 0}}}}});
    }
    {
        TTracks t = tracks(1);
        t[0].noteOff(0, 62).noteOn(0, 60).noteOn(480, 60).noteOff(960, 60).noteOff(1440, 60);
        cases.push_back({"stray note-offs are ignored, a second note-on restarts the key",
                         midiFile(1, 480, t), {{{EASY, GUITAR}, {{500, 1, 500, 0}}}}});
    }
    {
        TTracks t = tracks(1);
        t[0].event(0, {0x90, 0xFF, 100}).event(480, {0x80, 0xFF, 0}).note(960, 480, 60);
        cases.push_back({"key byte 255 is ignored", midiFile(1, 480, t),
                         {{{EASY, GUITAR}, {{1000, 1, 500, 0}}}}});
    }
    {
        TTracks t = tracks(3);
        t[1].event(0, {60, 100}).note(480, 480, 60);
        t[2].note(480, 480, 60);
        cases.push_back({"data without a status ends only that track", midiFile(1, 480, t),
                         {{{EASY, BASS}, {{500, 1, 500, 0}}}}});
    }
    {
        TTracks t = tracks(1);
        t[0].note(0, 480, 60).event(960, {0xF1, 0}).note(1440, 480, 61);
        cases.push_back({"a system message ends the track", midiFile(1, 480, t),
                         {{{EASY, GUITAR}, {{0, 1, 500, 0}}}}});
    }
    {
        TTracks t = tracks(2);
        t[0].note(0, 480, 60).event(960, {0xFF, 0x2F, 0x00}).note(1440, 480, 61);
        t[1].note(1440, 480, 62);
        cases.push_back({"end of track stops that track only", midiFile(1, 480, t),
                         {{{EASY, GUITAR}, {{0, 1, 500, 0}, {1500, 4, 500, 0}}}}});
    }
    {
        TTracks t = tracks(1);
        t[0].note(0, 480, 60);
        cases.push_back({"division 0 gives an empty chart", midiFile(1, 0, t), {}});
        cases.push_back({"time-code division gives an empty chart", midiFile(1, 0xE728, t), {}});
        cases.push_back({"no track chunks in the header count", midiFile(1, 480, {}), {}});
    }
    {
        // A header of 10 bytes: the first chunk starts at 8 + 10.
        TTracks t = tracks(1);
        t[0].note(0, 480, 60);
        TBytes file = {'M', 'T', 'h', 'd', 0, 0, 0, 10, 0, 1, 0, 1, 0x01, 0xE0, 9, 9, 9, 9};
        TBytes chunk = t[0].chunk();
        file.insert(file.end(), chunk.begin(), chunk.end());
        cases.push_back({"a longer header is skipped by its length", file,
                         {{{EASY, GUITAR}, {{0, 1, 500, 0}}}}});
    }
    {
        TTracks t = tracks(3);
        t[0].note(0, 480, 60);
        t[1].note(0, 480, 60);
        t[2].note(0, 480, 60);
        TBytes file = midiFile(1, 480, t);
        size_t second = 14 + t[0].chunk().size();
        file[second + 3] = 'X';  // "MTrX": this and all later chunks are not read
        cases.push_back({"an unknown chunk ends the list of tracks", file,
                         {{{EASY, GUITAR}, {{0, 1, 500, 0}}}}});
    }
    {
        TTracks t = tracks(1);
        t[0].note(0, 480, 60).note(960, 480, 61).withoutEnd();
        TBytes file = midiFile(1, 480, t);
        file[20] = 0x10;  // the chunk claims far more data than the file holds
        cases.push_back({"a chunk running past the file ends at the file's end", file,
                         {{{EASY, GUITAR}, {{0, 1, 500, 0}, {1000, 2, 500, 0}}}}});
    }
    return cases;
}

TEST_F(ChartReader, ReadsTheTableOfFiles)
{
    for (const TReaderCase& c : readerCases()) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(readRaw(c.file), 0);
        expectChart(c.lists);
    }
}

TEST_F(ChartReader, FailuresPrintTheirMessages)
{
    struct {
        const char* name;
        bool create;
        TBytes content;
        int result;
        const char* message;
    } cases[] = {
        {"missing file", false, {}, -1, "MIDI: open fail"},
        {"empty file", true, {}, -1, ""},
        {"text file named notes.mid", true, {'s', 'o', 'n', 'g', '\n'}, 0, ""},
        {"three bytes", true, {'M', 'T', 'h'}, 0, ""},
        {"header cut short", true, {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1}, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        track.reset();
        remove(midiPath().c_str());
        if (c.create)
            writeFile(midiPath(), c.content);
        testing::internal::CaptureStdout();
        int result = open_midi(midiPath().c_str());
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.message);
        EXPECT_EQ(result, c.result);
        expectChart({});
    }

    // A folder named notes.mid cannot be read as a file.
    remove(midiPath().c_str());
    tmp.mkdir("notes.mid");
    testing::internal::CaptureStdout();
    EXPECT_EQ(open_midi(midiPath().c_str()), -1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "MIDI: open fail");
}

// Every cut of a file keeps the notes whose note-off lies before the cut, and reads nothing
// beyond it: the image is handed over in a buffer of exactly its size, so the address
// sanitizer catches any read past the end.
TEST_F(ChartReader, TruncatedFilesKeepWhatWasReadBeforeTheCut)
{
    TTracks t = tracks(2);
    t[0].tempo(0, 480000).trackName(0, "guitar");
    for (int n = 0; n < 12; n++)
        t[1].note(100 + n * 300, 100, 60 + n % 5).event(100 + n * 300 + 150, {0xF0, 2, 0, 0xF7});
    TBytes full = midiFile(1, 480, t);
    track.reset();
    parseMidi(full.data(), (long)full.size());
    std::vector<TNoteRow> all = chartList(EASY, GUITAR);
    ASSERT_EQ(all.size(), 12u);

    size_t kept = 0;
    for (size_t cut = 0; cut <= full.size(); cut++) {
        std::vector<unsigned char> image(full.begin(), full.begin() + (long)cut);
        track.reset();
        parseMidi(image.data(), (long)image.size());
        std::vector<TNoteRow> got = chartList(EASY, GUITAR);
        ASSERT_LE(got.size(), all.size()) << "cut at " << cut;
        EXPECT_EQ(got, std::vector<TNoteRow>(all.begin(), all.begin() + (long)got.size()))
            << "cut at " << cut;
        EXPECT_GE(got.size(), kept) << "cut at " << cut;
        kept = got.size();
    }
    EXPECT_EQ(kept, all.size());
}

// A chart in which one tick is one millisecond: division 480, tempo 480000.
TBytes millisecondChart(const std::vector<std::pair<int, int>>& notes, int slot = 1)
{
    TTracks t = tracks(slot + 1);
    t[0].tempo(0, 480000);
    for (const auto& n : notes)
        for (int lane = 0; lane < 5; lane++)
            if (n.second & (1 << lane))
                t[slot].note((uint32_t)n.first, 10, 96 + lane);
    return midiFile(1, 480, t);
}

TEST_F(ChartReader, ClassifiesChordsSinglesAndHammerOns)
{
    struct {
        const char* name;
        std::vector<std::pair<int, int>> notes;  // time, frets
        std::vector<int> types;                  // of the first notes
    } cases[] = {
        {"other lane 150 ms later", {{0, 1}, {150, 2}}, {0, 2}},
        {"other lane 199 ms later", {{0, 1}, {199, 2}}, {0, 2}},
        {"other lane 200 ms later", {{0, 1}, {200, 2}}, {0, 0}},
        {"same lane 50 ms later", {{0, 1}, {50, 1}}, {0, 0}},
        {"first note at once after nothing", {{0, 4}, {100, 8}, {150, 4}}, {0, 2, 2}},
        {"after a chord holding the lane", {{0, 3}, {100, 2}}, {1, 0}},
        {"after a chord without the lane", {{0, 3}, {100, 4}}, {1, 2}},
        {"chord after a single", {{0, 1}, {100, 6}}, {0, 1}},
        {"chords of five", {{0, 31}, {100, 1}}, {1, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::pair<int, int>> notes = c.notes;
        for (int k = 0; k < 10; k++)
            notes.push_back({5000 + 1000 * k, 16});  // fill the list to 10 notes
        loadSong(millisecondChart(notes));
        std::vector<TNoteRow> list = chartList(EXPERT, GUITAR);
        ASSERT_EQ(list.size(), notes.size());
        for (size_t k = 0; k < c.types.size(); k++) {
            EXPECT_EQ(list[k].time, c.notes[k].first);
            EXPECT_EQ(list[k].frets, c.notes[k].second);
            EXPECT_EQ(list[k].type, c.types[k]) << "note " << k;
        }
    }
}

TEST_F(ChartReader, ListsUnderTenNotesAreDropped)
{
    for (int count : {9, 10}) {
        SCOPED_TRACE(count);
        TTracks t = tracks(4);
        for (int n = 0; n < count; n++) {
            t[1].note(480 * (uint32_t)n, 100, 96);    // Expert Guitar
            t[3].note(480 * (uint32_t)n, 100, 60);    // Easy Drum, same count
        }
        for (int n = 0; n < 12; n++)
            t[2].note(480 * (uint32_t)n, 100, 84);    // Hard Bass always stays
        loadSong(midiFile(1, 480, t));
        EXPECT_EQ(countNotes(track.difficulty[EXPERT].notes[GUITAR]), count == 10 ? 10 : 0);
        EXPECT_EQ(countNotes(track.difficulty[EASY].notes[DRUM]), count == 10 ? 10 : 0);
        EXPECT_EQ(countNotes(track.difficulty[2].notes[BASS]), 12);
    }
}

TEST_F(ChartReader, SongDelayShiftsEveryNote)
{
    std::vector<std::pair<int, int>> notes;
    for (int k = 0; k < 10; k++)
        notes.push_back({50 * k, 1 << (k % 2)});
    TBytes file = millisecondChart(notes);

    loadSong(file);
    std::vector<TNoteRow> plain = chartList(EXPERT, GUITAR);
    int32_t plainSignature = track.calcSignature();

    writeFile(tmp.path() + "/song.ini", std::string("[song]\ndelay = -100\n"));
    TDirBase parent = {"/", 0};
    std::string dirName = tmp.path().substr(1);  // the temp folder as an entry under "/"
    TDirEntry song(&parent, nullptr, dirName.c_str());
    ASSERT_EQ(song.kind, DIRENTRY_SONG);
    currentSongEntry = &song;
    loadSong(file);
    currentSongEntry = nullptr;

    std::vector<TNoteRow> shifted = chartList(EXPERT, GUITAR);
    ASSERT_EQ(shifted.size(), plain.size());
    for (size_t k = 0; k < plain.size(); k++) {
        TNoteRow want = plain[k];
        want.time -= 100;
        EXPECT_EQ(shifted[k], want);
    }
    EXPECT_EQ(shifted[0].time, -100);
    EXPECT_EQ(track.calcSignature(), plainSignature - 100 * 10);
}

TEST_F(ChartReader, LoadReplacesTheChartAndSurvivesBrokenFiles)
{
    std::vector<std::pair<int, int>> notes;
    for (int k = 0; k < 10; k++)
        notes.push_back({100 * k, 1});
    loadSong(millisecondChart(notes));
    ASSERT_EQ(countNotes(track.difficulty[EXPERT].notes[GUITAR]), 10);

    testing::internal::CaptureStdout();
    loadSong({'n', 'o', 't', ' ', 'm', 'i', 'd', 'i'});
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    expectChart({});

    loadSong(millisecondChart(notes));
    remove(midiPath().c_str());
    testing::internal::CaptureStdout();
    track.load(tmp.path().c_str());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "MIDI: open fail");
    expectChart({});
}

}  // namespace
