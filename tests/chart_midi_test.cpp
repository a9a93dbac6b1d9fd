// The MIDI chart reader, driven by small MIDI files that the tests write themselves.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <tuple>
#include <string>
#include <utility>
#include <vector>

#include "chart/chart_builder.h"
#include "chart/chart_load.h"
#include "chart/midi.h"
#include "library/readdir.h"
#include "support/midi_writer.h"

namespace {

using TTracks = std::vector<TMidiTrackWriter>;
// Expected notes per (difficulty, instrument); every list not named must be empty.
using TExpectedLists = std::map<std::pair<int, int>, std::vector<TNoteRow>>;

const int GUITAR = 0, BASS = 1, DRUM = 2;
const int EASY = 0, EXPERT = 3;

// Checks all twelve lists of the chart against the map, in the order in which the chart holds
// them: unlike the source rows they are not sorted here, so a wrong order of notes fails as well.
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

// Gives each test a folder of its own and leaves the chart empty behind it. The chart is a global
// that loadSong and readMidi both fill, so without the reset in TearDown the notes of one test
// would still be there in the next.
class ChartReader : public ::testing::Test {
protected:
    TTempDir tmp;
    std::string midiPath() const { return tmp.path() + "/notes.mid"; }

    // What song loading does.
    void loadSong(const TBytes& bytes)
    {
        writeFile(midiPath(), bytes);
        loadSongChart(track, tmp.path().c_str());
    }
    void TearDown() override
    {
        track.reset();
        // May point at a local entry of the test body, which is gone by the time TearDown runs.
        currentSongEntry = nullptr;
    }
};

// A MIDI image read into the chart with no song.ini rules, as song loading reads it.
void readMidi(const unsigned char* data, long size)
{
    TChartSource source;
    TChartRules rules;
    // The result is not looked at: when the header is cut short, buildChart still runs on a source
    // without notes and empties the chart, so nothing of an earlier call remains.
    parseMidiSource(data, size, rules, source);
    buildChart(source, rules, track);
}

TTracks tracks(int n)
{
    return TTracks(n);
}

// A source note as the tests compare it: tick, length, lane.
using TRow = std::tuple<int64_t, int64_t, int>;
using TExpectedSource = std::map<std::pair<int, int>, std::vector<TRow>>;

struct TSourceCase {
    const char* name;
    TBytes file;
    TExpectedSource lists;
};

// Files without track names, as our older charts are: the first four track chunks are Guitar,
// Guitar, Bass and Drum, whatever the channel; only the five lanes of each difficulty count.
std::vector<TSourceCase> positionalCases()
{
    std::vector<TSourceCase> cases;
    {
        TTracks t = tracks(1);
        // After the first event the status byte is left out, and 0x90 is repeated: {60, 0} at 480
        // is a note-on with velocity 0, which ends the first note. Keys 60 and 62 are Easy lanes 0
        // and 2.
        t[0].event(0, {0x90, 60, 100}).event(480, {60, 0}).event(960, {62, 100}).event(1440, {62, 0});
        cases.push_back({"running status, velocity 0 ends the note", midiFile(1, 480, t),
                         {{{EASY, GUITAR}, {TRow(0, 480, 0), TRow(960, 480, 2)}}}});
    }
    {
        TTracks t = tracks(1);
        t[0].event(0, {0x9A, 60, 100}).trackName(240, "x").event(480, {60, 0});
        cases.push_back({"running status survives a meta event", midiFile(1, 480, t),
                         {{{EASY, GUITAR}, {TRow(0, 480, 0)}}}});
    }
    {
        TTracks t = tracks(1);
        // Each message has its own size: program change and channel pressure take one data byte,
        // controller, pitch bend and key pressure two, and the lone {6} repeats the program
        // change. SysEx blocks carry a length. One wrong size would make the reader take data for
        // events and could lose the note at the end.
        t[0].event(0, {0xB0, 7, 100}).event(0, {0xC3, 5}).event(0, {6}).event(0, {0xD0, 1});
        t[0].event(0, {0xE0, 0, 64}).event(0, {0xA0, 60, 1}).event(0, {0xF0, 3, 1, 2, 0xF7});
        t[0].event(0, {0xF7, 1, 0xF7}).event(0, {0x90, 60, 0x7F}).event(480, {0x90, 60, 0});
        cases.push_back({"other channel messages and sysex are skipped", midiFile(1, 480, t),
                         {{{EASY, GUITAR}, {TRow(0, 480, 0)}}}});
    }
    {
        TTracks t = tracks(4);
        t[0].note(0, 480, 60);
        t[1].note(0, 480, 61);
        t[2].note(0, 480, 62);
        t[3].note(0, 480, 63);
        cases.push_back({"four tracks: Guitar, Guitar, Bass, Drum", midiFile(1, 480, t),
                         {{{EASY, GUITAR}, {TRow(0, 480, 0), TRow(0, 480, 1)}},
                          {{EASY, BASS}, {TRow(0, 480, 2)}},
                          {{EASY, DRUM}, {TRow(0, 480, 3)}}}});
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
                         {{{EASY, GUITAR}, {TRow(0, 480, 0), TRow(480, 480, 1)}}}});
    }
    {
        TTracks t = tracks(4);
        // The keys just outside each block of lanes are in the list: 59 and 65 around Easy's 60 to
        // 64, then 71 and 77, 83 and 89, 95 and 101. Four tracks repeat them, so no position may
        // make a note of one.
        for (int s = 0; s < 4; s++)
            for (int key : {0, 59, 65, 66, 67, 68, 69, 70, 71, 77, 83, 89, 95, 101, 103, 104, 108, 116, 127})
                t[s].note(0, 480, key);
        cases.push_back({"keys outside the lanes make no notes", midiFile(1, 480, t), {}});
    }
    {
        TTracks t = tracks(1);
        t[0].noteOn(0, 60).noteOn(480, 61).noteOff(960, 61).noteOff(1920, 60);
        cases.push_back({"an earlier note released later", midiFile(1, 480, t),
                         {{{EASY, GUITAR}, {TRow(0, 1920, 0), TRow(480, 480, 1)}}}});
    }
    {
        TTracks t = tracks(1);
        // 0xFF stands where a key belongs and must be taken as data. Read as the start of a meta
        // event it would put the reader out of step, and the good note at 960 could be lost.
        t[0].event(0, {0x90, 0xFF, 100}).event(480, {0x80, 0xFF, 0}).note(960, 480, 60);
        cases.push_back({"key byte 255 is ignored", midiFile(1, 480, t),
                         {{{EASY, GUITAR}, {TRow(960, 480, 0)}}}});
    }
    {
        TTracks t = tracks(3);
        t[1].event(0, {60, 100}).note(480, 480, 60);
        t[2].note(480, 480, 60);
        cases.push_back({"data without a status ends only that track", midiFile(1, 480, t),
                         {{{EASY, BASS}, {TRow(480, 480, 0)}}}});
    }
    {
        TTracks t = tracks(1);
        t[0].note(0, 480, 60).event(960, {0xF1, 0}).note(1440, 480, 61);
        cases.push_back({"a system message ends the track", midiFile(1, 480, t),
                         {{{EASY, GUITAR}, {TRow(0, 480, 0)}}}});
    }
    {
        TTracks t = tracks(2);
        t[0].note(0, 480, 60).event(960, {0xFF, 0x2F, 0x00}).note(1440, 480, 61);
        t[1].note(1440, 480, 62);
        cases.push_back({"end of track stops that track only", midiFile(1, 480, t),
                         {{{EASY, GUITAR}, {TRow(0, 480, 0), TRow(1440, 480, 2)}}}});
    }
    {
        TTracks t = tracks(3);
        t[0].note(0, 480, 60);
        t[1].note(0, 480, 61);
        t[2].note(0, 480, 62);
        TBytes file = midiFile(1, 480, t);
        // The second chunk begins after 14 bytes of header (4 letters, 4 of length, 6 of content)
        // and the whole first chunk. Since the skipped chunk takes no position, lane 2 goes to the
        // guitar and not to the bass.
        size_t second = 14 + t[0].chunk().size();
        file[second + 3] = 'X';  // "MTrX": skipped by its length, so the third chunk is slot 1
        cases.push_back({"an unknown chunk is skipped by its length", file,
                         {{{EASY, GUITAR}, {TRow(0, 480, 0), TRow(0, 480, 2)}}}});
    }
    return cases;
}

// Compares the source and not the finished chart: the chart drops lists of fewer than ten notes,
// and the lists here hold two at most. Times stay in ticks.
TEST_F(ChartReader, ReadsUnnamedTracksByPosition)
{
    for (const TSourceCase& c : positionalCases()) {
        SCOPED_TRACE(c.name);
        TChartSource source;
        ASSERT_EQ(parseMidiSource(c.file.data(), (long)c.file.size(), TChartRules(), source), 0);
        EXPECT_EQ(source.format, CHART_SOURCE_MIDI_OLD);
        for (int d = 0; d < 4; d++) {
            for (int i = 0; i < 3; i++) {
                auto found = c.lists.find({d, i});
                std::vector<TRow> want = found == c.lists.end() ? std::vector<TRow>() : found->second;
                std::vector<TRow> got;
                for (const TSourceNote& n : source.lists[d][i].notes)
                    got.push_back(TRow(n.tick, n.length, n.lane));
                std::sort(got.begin(), got.end());
                EXPECT_EQ(got, want) << "difficulty " << d << ", instrument " << i;
            }
        }
    }
}

// Ten notes a quarter apart on Expert green, then whatever a case adds.
TMidiTrackWriter tenQuarters(const char* name = nullptr)
{
    TMidiTrackWriter t;
    if (name)
        t.trackName(0, name);
    // Ten is the smallest count for which the list is kept. Each note lasts half a quarter, 250 ms
    // at the MIDI default of 500000 microseconds a quarter, which holds where a case sets no
    // tempo.
    for (uint32_t k = 0; k < 10; k++)
        t.note(480 * k, 240, 96);
    return t;
}

// Only tempo and division set a tick's length: time signatures, whatever their denominator and
// clocks per click, change nothing. The times are those of the notes at ticks 0, 480, ... 4320.
TEST_F(ChartReader, TimesTicksByTempoAndDivisionOnly)
{
    struct TCase {
        const char* name;
        TTracks tracks;
        std::vector<int> times;
        int length;  // of the first note
    };
    std::vector<TCase> cases;
    {
        TTracks t = {TMidiTrackWriter(), tenQuarters()};
        // Two quarters at 500 ms put tick 960 at 1000 ms; from there a quarter takes 250 ms, so
        // the next note is at 1250.
        t[0].tempo(960, 250000);
        cases.push_back({"a tempo change at tick 960", t,
                         {0, 500, 1000, 1250, 1500, 1750, 2000, 2250, 2500, 2750}, 250});
    }
    {
        TTracks t = {tenQuarters(), TMidiTrackWriter()};
        // The notes come before the tempo in the file, so their times cannot be settled while the
        // tracks are being read; the tempo changes of all tracks must be known first.
        t[1].tempo(960, 250000);
        cases.push_back({"a tempo in a later track re-times an earlier one", t,
                         {0, 500, 1000, 1250, 1500, 1750, 2000, 2250, 2500, 2750}, 250});
    }
    for (int cc : {24, 36, 48}) {
        TTracks t = {TMidiTrackWriter(), tenQuarters()};
        t[0].timeSignature(480, cc);
        // The case keeps a bare pointer to its name, so it gets one of three literals; text put
        // together in the loop would be gone before the case is used.
        cases.push_back({cc == 24 ? "4/4, 24 clocks per click" : cc == 36 ? "4/4, 36 clocks per click"
                                                                       : "4/4, 48 clocks per click",
                         t, {0, 500, 1000, 1500, 2000, 2500, 3000, 3500, 4000, 4500}, 250});
    }
    {
        TTracks t = {TMidiTrackWriter(), tenQuarters()};
        t[0].timeSignature(0, 4, 1, 48);
        cases.push_back({"4/2, 48 clocks per click", t,
                         {0, 500, 1000, 1500, 2000, 2500, 3000, 3500, 4000, 4500}, 250});
    }
    {
        // A 6/8 chart at 144 quarters a minute: the dotted quarter (720 ticks) lasts 625 ms.
        TTracks t = {TMidiTrackWriter(), tenQuarters("PART GUITAR")};
        // 416667 microseconds is 60000000 / 144, rounded. The times are rounded from the start of
        // the song: three quarters make 1250, where adding up a rounded 417 would give 1251. Half
        // a quarter is 208.
        t[0].trackName(0, "Six Eight").tempo(0, 416667).timeSignature(0, 6, 3, 36);
        cases.push_back({"6/8 with 36 clocks per click, named tracks", t,
                         {0, 417, 833, 1250, 1667, 2083, 2500, 2917, 3333, 3750}, 208});
    }
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        loadSong(midiFile(1, 480, c.tracks));
        std::vector<TNoteRow> list = chartList(EXPERT, GUITAR);
        std::vector<int> times;
        for (const TNoteRow& n : list)
            times.push_back(n.time);
        EXPECT_EQ(times, c.times);
        ASSERT_FALSE(list.empty());
        EXPECT_EQ(list[0].length, c.length);
    }
}

// Unnamed files keep the older rules where the named ones differ: a chord keeps the length of
// its key released first, short sustains stay, and markers mean nothing.
TEST_F(ChartReader, UnnamedFilesKeepTheOlderRules)
{
    TTracks t = tracks(2);
    t[0].tempo(0, 480000);
    // The chord is one note with frets 1 + 2 = 3. Key 96 is released at 240 and key 97 at 480; the
    // earlier release gives the length 240.
    t[1].noteOn(0, 96).noteOn(0, 97).noteOff(240, 96).noteOff(480, 97);
    t[1].note(1000, 10, 98).note(1000, 10, 101);   // a short sustain under a forcing marker
    t[1].note(1100, 10, 99).note(1100, 10, 102);   // a hammer-on under a strum marker
    for (uint32_t k = 0; k < 10; k++)
        t[1].note(100000 + 1000 * k, 10, 100);
    loadSong(midiFile(1, 480, t));
    std::vector<TNoteRow> list = chartList(EXPERT, GUITAR);
    ASSERT_EQ(list.size(), 13u);
    // The fields are time, frets as a bit mask, length and type: 0 strummed single, 1 chord, 2
    // hammer-on, 3 tap.
    EXPECT_EQ(list[0], (TNoteRow{0, 3, 240, 1}));
    EXPECT_EQ(list[1], (TNoteRow{1000, 4, 10, 0}));
    EXPECT_EQ(list[2], (TNoteRow{1100, 8, 10, 2}));
    EXPECT_EQ(track.format, CHART_SOURCE_MIDI_OLD);
}

// A chart with one tick a millisecond (division 480, tempo 480000) and a named guitar part:
// the case's notes, then ten orange notes far later so that the list is kept.
TBytes namedMillisecondChart(const std::function<void(TMidiTrackWriter&)>& fill)
{
    TTracks t(2);
    t[0].tempo(0, 480000);
    t[1].trackName(0, "PART GUITAR");
    fill(t[1]);
    // These come last in time, so the case's notes are the first in the list and can be compared
    // as its beginning. Without them the list would be dropped for having fewer than ten notes.
    for (uint32_t k = 0; k < 10; k++)
        t[1].note(100000 + 1000 * k, 10, 100);
    return midiFile(1, 480, t);
}

// The rows of the community table for named-track files at division 480.
TEST_F(ChartReader, NamedTracksFollowTheTickRules)
{
    struct TCase {
        const char* name;
        std::function<void(TMidiTrackWriter&)> fill;
        std::vector<TNoteRow> first;  // the first notes of Expert Guitar
    };
    // With one tick a millisecond, times and ticks are the same number. A note of 10 ticks gets
    // length 0, since sustains under 160 ticks are cut; the step from hammer-on to strum lies
    // between 161 and 162 ticks. A fret mask of 0 is an open note.
    const TCase cases[] = {
        {"G@0, R@161: hammer-on", [](TMidiTrackWriter& t) { t.note(0, 10, 96).note(161, 10, 97); },
         {{0, 1, 0, 0}, {161, 2, 0, 2}}},
        {"G@0, R@162: strum", [](TMidiTrackWriter& t) { t.note(0, 10, 96).note(162, 10, 97); },
         {{0, 1, 0, 0}, {162, 2, 0, 0}}},
        {"sustain 159 is cut, 160 kept",
         [](TMidiTrackWriter& t) { t.note(0, 159, 96).note(1000, 160, 97); },
         {{0, 1, 0, 0}, {1000, 2, 160, 0}}},
        {"102 on a natural hammer-on: strum",
         [](TMidiTrackWriter& t) { t.note(0, 10, 96).note(100, 10, 97).note(100, 1, 102); },
         {{0, 1, 0, 0}, {100, 2, 0, 0}}},
        {"101 on a far note: hammer-on",
         [](TMidiTrackWriter& t) { t.note(0, 10, 96).note(1000, 10, 97).note(1000, 1, 101); },
         {{0, 1, 0, 0}, {1000, 2, 0, 2}}},
        {"a tap phrase ending on a note: tap",
         [](TMidiTrackWriter& t) {
             t.note(0, 10, 96).note(500, 10, 97).phrase(400, 3, 4, true).phrase(500, 3, 4, false);
         },
         {{0, 1, 0, 0}, {500, 2, 0, 3}}},
        {"an open phrase ending on a note: not open",
         [](TMidiTrackWriter& t) {
             // The same end tick as in the tap phrase above, but here it is left out: the green
             // note at 0 becomes frets 0, and the one at 500 keeps frets 1.
             t.note(0, 10, 96).note(500, 10, 96).phrase(0, 3, 1, true).phrase(500, 3, 1, false);
         },
         {{0, 0, 0, 0}, {500, 1, 0, 0}}},
        {"104 makes a tap", [](TMidiTrackWriter& t) { t.note(0, 10, 96).note(0, 10, 104); },
         {{0, 1, 0, 3}}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        loadSong(namedMillisecondChart(c.fill));
        std::vector<TNoteRow> list = chartList(EXPERT, GUITAR);
        ASSERT_GE(list.size(), c.first.size());
        EXPECT_EQ(std::vector<TNoteRow>(list.begin(), list.begin() + (long)c.first.size()), c.first);
    }

    // 103 without 116 is star power.
    loadSong(namedMillisecondChart([](TMidiTrackWriter& t) { t.note(0, 10, 96).note(0, 480, 103); }));
    ASSERT_EQ(track.difficulty[EXPERT].starPower[GUITAR].size(), 1u);
    EXPECT_EQ(track.difficulty[EXPERT].starPower[GUITAR][0].start, 0);
    EXPECT_EQ(track.difficulty[EXPERT].starPower[GUITAR][0].end, 479);
    EXPECT_TRUE(track.difficulty[EXPERT].solos[GUITAR].empty());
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
        {"missing file", false, {}, CHART_LOAD_UNREADABLE, "MIDI: open fail"},
        {"empty file", true, {}, CHART_LOAD_UNREADABLE, ""},
        {"text file named notes.mid", true, {'s', 'o', 'n', 'g', '\n'}, CHART_LOAD_DAMAGED, ""},
        {"three bytes", true, {'M', 'T', 'h'}, CHART_LOAD_DAMAGED, ""},
        {"header cut short", true, {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1}, CHART_LOAD_DAMAGED, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        remove(midiPath().c_str());
        if (c.create)
            writeFile(midiPath(), c.content);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        int result = loadChartFile(track, tmp.path().c_str(), CHART_SOURCE_MIDI, "notes.mid", TChartRules());
        // Both streams are captured before the load and each has to be fetched once: gtest allows
        // one capture per stream at a time, so one left open would break the next case.
        std::string err = testing::internal::GetCapturedStderr();
        // Nothing on standard output, which a program's own output (JSON) may use; the
        // message is one whole line on standard error, naming the file.
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        // An empty message stands for no output at all; the reason then shows up in
        // track.warnings.
        EXPECT_EQ(err, *c.message ? std::string(c.message) + ": " + midiPath() + "\n" : "");
        EXPECT_EQ(result, c.result);
        EXPECT_FALSE(track.warnings.empty()) << "the checker is told why";
        expectChart({});
    }

    // A folder named notes.mid cannot be read as a file.
    remove(midiPath().c_str());
    // Opening a directory can succeed on Linux and fail at the first read, so the open alone does
    // not settle whether the file is readable. The outcome must be the same as for a missing file.
    tmp.mkdir("notes.mid");
    testing::internal::CaptureStderr();
    EXPECT_EQ(loadChartFile(track, tmp.path().c_str(), CHART_SOURCE_MIDI, "notes.mid", TChartRules()),
              CHART_LOAD_UNREADABLE);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "MIDI: open fail: " + midiPath() + "\n");
}

// Every cut of a file keeps the notes whose note-off lies before the cut, and reads nothing
// beyond it: the image is handed over in a buffer of exactly its size, so the address
// sanitizer catches any read past the end.
TEST_F(ChartReader, TruncatedFilesKeepWhatWasReadBeforeTheCut)
{
    for (bool named : {false, true}) {
        SCOPED_TRACE(named ? "named tracks" : "tracks by position");
        TTracks t = tracks(2);
        // "guitar" is not a part name the reader knows, so without the second name the file is
        // read by position.
        t[0].tempo(0, 480000).trackName(0, "guitar");
        if (named)
            t[1].trackName(0, "PART GUITAR");
        // Each note starts 300 ticks after the last, lasts 100 and is followed by a SysEx at +150.
        // The cuts therefore fall inside notes, delta times and SysEx blocks alike.
        for (int n = 0; n < 12; n++)
            t[1].note(100 + n * 300, 100, 60 + n % 5).event(100 + n * 300 + 150, {0xF0, 2, 0, 0xF7});
        TBytes full = midiFile(1, 480, t);
        readMidi(full.data(), (long)full.size());
        std::vector<TNoteRow> all = chartList(EASY, GUITAR);
        ASSERT_EQ(all.size(), 12u);

        size_t kept = 0;
        // Runs from an empty image to the whole file; one more byte kept can complete a note but
        // must not take one away. Lists under ten notes are dropped, so the count may jump
        // straight from 0 to 10.
        for (size_t cut = 0; cut <= full.size(); cut++) {
            std::vector<unsigned char> image(full.begin(), full.begin() + (long)cut);
            readMidi(image.data(), (long)image.size());
            std::vector<TNoteRow> got = chartList(EASY, GUITAR);
            ASSERT_LE(got.size(), all.size()) << "cut at " << cut;
            EXPECT_EQ(got, std::vector<TNoteRow>(all.begin(), all.begin() + (long)got.size()))
                << "cut at " << cut;
            EXPECT_GE(got.size(), kept) << "cut at " << cut;
            kept = got.size();
        }
        EXPECT_EQ(kept, all.size());
    }
}

// A chart in which one tick is one millisecond: division 480, tempo 480000.
TBytes millisecondChart(const std::vector<std::pair<int, int>>& notes, int slot = 1)
{
    TTracks t = tracks(slot + 1);
    t[0].tempo(0, 480000);
    // Bit n of the frets is key 96 + n at the same tick: 6 becomes keys 97 and 98, a chord.
    for (const auto& n : notes)
        for (int lane = 0; lane < 5; lane++)
            if (n.second & (1 << lane))
                t[slot].note((uint32_t)n.first, 10, 96 + lane);
    return midiFile(1, 480, t);
}

TEST_F(ChartReader, ClassifiesChordsSinglesAndHammerOns)
{
    // Without names the limit is in milliseconds: another lane 199 ms later is a hammer-on, 200 ms
    // later a strum. After a chord its lanes count too: frets 3 then 2 is a plain note, as the
    // chord already held that lane, while 3 then 4 is a hammer-on.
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
        // Nine notes leave an empty list, not nine: the whole list goes. Each list is counted by
        // itself, so the bass with twelve stays while guitar and drums go.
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
    // The leading slash is cut off since the parent "/" supplies it. The entry is made after
    // notes.mid and song.ini are in the folder, because its kind must already be that of a song.
    std::string dirName = tmp.path().substr(1);  // the temp folder as an entry under "/"
    TDirEntry song(&parent, nullptr, dirName.c_str());
    ASSERT_EQ(song.kind, DIRENTRY_SONG);
    currentSongEntry = &song;
    loadSong(file);
    // song is a local, so the global pointer must be cleared before the test returns.
    currentSongEntry = nullptr;

    std::vector<TNoteRow> shifted = chartList(EXPERT, GUITAR);
    ASSERT_EQ(shifted.size(), plain.size());
    for (size_t k = 0; k < plain.size(); k++) {
        TNoteRow want = plain[k];
        want.time -= 100;
        EXPECT_EQ(shifted[k], want);
    }
    EXPECT_EQ(shifted[0].time, -100);
    // Ten notes, each 100 ms earlier, lower the signature by 1000. The note at -100 counts like
    // the others: a time before 0 is kept and not raised to 0.
    EXPECT_EQ(track.calcSignature(), plainSignature - 100 * 10);
}

TEST_F(ChartReader, LoadReplacesTheChartAndSurvivesBrokenFiles)
{
    std::vector<std::pair<int, int>> notes;
    for (int k = 0; k < 10; k++)
        notes.push_back({100 * k, 1});
    loadSong(millisecondChart(notes));
    // The chart has to be full first, or the empty one expected below would prove nothing.
    ASSERT_EQ(countNotes(track.difficulty[EXPERT].notes[GUITAR]), 10);

    testing::internal::CaptureStdout();
    loadSong({'n', 'o', 't', ' ', 'm', 'i', 'd', 'i'});
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    expectChart({});

    loadSong(millisecondChart(notes));
    remove(midiPath().c_str());
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    // Called directly, because loadSong would write the file again. The chart was filled once more
    // before, so the failed load itself must empty it.
    loadSongChart(track, tmp.path().c_str());
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(err, "MIDI: open fail: " + midiPath() + "\n");
    expectChart({});
}

}  // namespace
