// The MIDI reader on its own: small files written by the tests, read into a chart source in the
// file's own ticks (no tempo map, no rules of play).
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "chart/midi.h"
#include "support/midi_writer.h"

namespace {

using TTracks = std::vector<TMidiTrackWriter>;

const int GUITAR = 0, BASS = 1, DRUM = 2;
// The first index into source.lists, with the instrument as the second. Each difficulty's five
// lanes start 12 keys above the one before: Easy at 60, Normal at 72, Hard at 84 and Expert at 96.
// Key 98 in a case is therefore Expert lane 2, and 73 is Normal lane 1.
const int EASY = 0, NORMAL = 1, HARD = 2, EXPERT = 3;

// A source note as the tests compare it: tick, length, lane.
using TRow = std::tuple<int64_t, int64_t, int>;
using TRanges = std::vector<std::pair<int64_t, int64_t>>;

// Turns the notes into tuples in a fixed order (tick, length, lane), so that a test states which
// notes exist and not the order in which the reader closed them. Duplicates survive, so a note
// read twice still fails a comparison.
std::vector<TRow> rows(const TSourceList& list)
{
    std::vector<TRow> out;
    for (const TSourceNote& n : list.notes)
        out.push_back(TRow(n.tick, n.length, n.lane));
    std::sort(out.begin(), out.end());
    return out;
}

// The end kept here is the last tick inside the range, not the one after it: a marker note from 0
// to 480 reads {0, 479}, while a tap phrase from 0 to 480 reads {0, 480}.
TRanges ranges(const std::vector<TTickRange>& list)
{
    TRanges out;
    for (const TTickRange& r : list)
        out.push_back({r.start, r.end});
    std::sort(out.begin(), out.end());
    return out;
}

TChartSource read(const TBytes& file, const TChartRules& rules = TChartRules())
{
    TChartSource source;
    // This check does not stop the test: a failed parse is recorded and the source is returned as
    // it is, so the caller's comparisons still run. Files that must be refused are given to
    // parseMidiSource directly.
    EXPECT_EQ(parseMidiSource(file.data(), (long)file.size(), rules, source), 0);
    return source;
}

bool hasWarning(const TChartSource& source, const std::string& part)
{
    for (const std::string& line : source.warnings)
        if (line.find(part) != std::string::npos)
            return true;
    return false;
}

std::string allWarnings(const TChartSource& source)
{
    std::string out;
    for (const std::string& line : source.warnings)
        out += line + "\n";
    return out;
}

// Expected notes per (difficulty, instrument); every list not named must be empty.
using TExpected = std::map<std::pair<int, int>, std::vector<TRow>>;

void expectLists(const TChartSource& source, const TExpected& expected)
{
    // Walks all lists and not just the expected ones, so a note that lands on the wrong instrument
    // fails twice: once where it is missing and once where it should not be.
    for (int d = 0; d < DIFFICULTY_COUNT; d++)
        for (int i = 0; i < INSTRUMENT_COUNT; i++) {
            auto found = expected.find({d, i});
            std::vector<TRow> want = found == expected.end() ? std::vector<TRow>() : found->second;
            EXPECT_EQ(rows(source.lists[d][i]), want) << "difficulty " << d << ", instrument " << i;
            EXPECT_EQ(source.lists[d][i].present, !want.empty()) << "difficulty " << d << ", instrument " << i;
        }
}

struct TTrackCase {
    const char* name;
    TBytes file;
    int format;
    TExpected lists;
    const char* warning;  // a part of a warning line that must be there, or nullptr for none
};

// A track named name (none when empty) holding one note on key at tick.
TMidiTrackWriter part(const std::string& name, uint32_t tick, int key)
{
    // With an empty name no name event is written at all, which is how the cases make a track that
    // has no name. The fixed length of 120 ticks is the middle number in their rows.
    TMidiTrackWriter t;
    if (!name.empty())
        t.trackName(0, name);
    t.note(tick, 120, key);
    return t;
}

// A first track with a title and 500000 microseconds a quarter, but no notes. Its title is not a
// part name, and standing first it makes the next track number 2 in the warnings.
TMidiTrackWriter conductor()
{
    TMidiTrackWriter t;
    t.trackName(0, "My Song").tempo(0, 500000);
    return t;
}

// The key tells the tracks apart: rival tracks hold different lanes, so the row that comes back
// proves which one was read.
std::vector<TTrackCase> trackCases()
{
    std::vector<TTrackCase> cases;
    cases.push_back({"named tracks in any order",
                     midiFile(1, 480, {conductor(), part("PART DRUMS", 0, 60), part("EVENTS", 0, 96),
                                       part("PART BASS", 480, 97), part("PART GUITAR", 960, 98)}),
                     CHART_SOURCE_MIDI,
                     {{{EASY, DRUM}, {TRow(0, 120, 0)}},
                      {{EXPERT, BASS}, {TRow(480, 120, 1)}},
                      {{EXPERT, GUITAR}, {TRow(960, 120, 2)}}},
                     nullptr});
    cases.push_back({"PART RHYTHM is the bass when there is no PART BASS",
                     midiFile(1, 480, {conductor(), part("PART RHYTHM", 0, 72)}), CHART_SOURCE_MIDI,
                     {{{NORMAL, BASS}, {TRow(0, 120, 0)}}}, nullptr});
    // The losing track stands first in the file, so the names of all tracks must be known before
    // one is given to the bass. Key 73, lane 1, wins over key 72, lane 0.
    cases.push_back({"PART BASS wins over PART RHYTHM",
                     midiFile(1, 480, {part("PART RHYTHM", 0, 72), part("PART BASS", 0, 73)}),
                     CHART_SOURCE_MIDI, {{{NORMAL, BASS}, {TRow(0, 120, 1)}}},
                     "track 1 \"PART RHYTHM\" is a part the game does not play"});
    cases.push_back({"T1 GEMS is the guitar", midiFile(1, 480, {conductor(), part("T1 GEMS", 0, 84)}),
                     CHART_SOURCE_MIDI, {{{HARD, GUITAR}, {TRow(0, 120, 0)}}}, nullptr});
    cases.push_back({"PART GUITAR wins over T1 GEMS",
                     midiFile(1, 480, {part("T1 GEMS", 0, 84), part("PART GUITAR", 0, 85)}),
                     CHART_SOURCE_MIDI, {{{HARD, GUITAR}, {TRow(0, 120, 1)}}}, "\"T1 GEMS\""});
    cases.push_back({"a second PART GUITAR is skipped",
                     midiFile(1, 480, {part("PART GUITAR", 0, 84), part("PART GUITAR", 0, 85)}),
                     CHART_SOURCE_MIDI, {{{HARD, GUITAR}, {TRow(0, 120, 0)}}},
                     "track 2 is a second \"PART GUITAR\"; only the first is read"});
    // "PART REAL_GUITAR" contains the word GUITAR, so names have to match as a whole. A skipped
    // part read by mistake would add lane 0 from key 96.
    cases.push_back({"parts we do not play are skipped",
                     midiFile(1, 480, {part("PART KEYS", 0, 96), part("PART REAL_GUITAR", 0, 96),
                                       part("PART VOCALS", 0, 96), part("BEAT", 0, 12),
                                       part("PART GUITAR", 0, 97)}),
                     CHART_SOURCE_MIDI, {{{EXPERT, GUITAR}, {TRow(0, 120, 1)}}},
                     "track 2 \"PART REAL_GUITAR\" is a part the game does not play; it is skipped"});
    // One known name switches the whole file to names. By position the first two tracks would both
    // have gone to the guitar.
    cases.push_back({"unnamed tracks in a named file are skipped",
                     midiFile(1, 480, {part("", 0, 60), part("", 0, 61),
                                       part("PART BASS", 0, 62)}),
                     CHART_SOURCE_MIDI, {{{EASY, BASS}, {TRow(0, 120, 2)}}},
                     "track 2 has no name, so its notes are skipped"});
    cases.push_back({"more than four tracks by name",
                     midiFile(1, 480, {conductor(), part("VENUE", 0, 60), part("PART VOCALS", 0, 60),
                                       part("BEAT", 0, 12), part("EVENTS", 0, 60),
                                       part("PART DRUMS", 0, 61)}),
                     CHART_SOURCE_MIDI, {{{EASY, DRUM}, {TRow(0, 120, 1)}}},
                     "track 3 \"PART VOCALS\" is a part the game does not play"});
    // The length 11 is given because the name holds a NUL after its ten characters. A string built
    // from the literal alone would end before the NUL, and the case would not test it.
    cases.push_back({"names in any case, trailing spaces and NUL",
                     midiFile(1, 480, {part("part bass ", 0, 60), part(std::string("PART DRUMS\0", 11), 0, 61)}),
                     CHART_SOURCE_MIDI,
                     {{{EASY, BASS}, {TRow(0, 120, 0)}}, {{EASY, DRUM}, {TRow(0, 120, 1)}}}, nullptr});
    // "My Song" and "lead" are names, but not part names, so they do not stop the reading by
    // position. Tracks one and two share the guitar list, hence two notes at tick 0, and the fifth
    // track with key 64 is left out without a warning.
    cases.push_back({"no known name: by position, Guitar, Guitar, Bass, Drum",
                     midiFile(1, 480, {part("My Song", 0, 60), part("lead", 0, 61), part("", 0, 62),
                                       part("", 0, 63), part("", 0, 64)}),
                     CHART_SOURCE_MIDI_OLD,
                     {{{EASY, GUITAR}, {TRow(0, 120, 0), TRow(0, 120, 1)}},
                      {{EASY, BASS}, {TRow(0, 120, 2)}},
                      {{EASY, DRUM}, {TRow(0, 120, 3)}}},
                     nullptr});
    cases.push_back({"format 0 without a known name is Guitar",
                     midiFile(0, 480, {part("", 0, 99)}), CHART_SOURCE_MIDI_OLD,
                     {{{EXPERT, GUITAR}, {TRow(0, 120, 3)}}}, nullptr});
    cases.push_back({"format 0 named PART BASS is Bass",
                     midiFile(0, 480, {part("PART BASS", 0, 99)}), CHART_SOURCE_MIDI,
                     {{{EXPERT, BASS}, {TRow(0, 120, 3)}}}, nullptr});
    return cases;
}

TEST(MidiSource, FindsTracksByNameOrElseByPosition)
{
    for (const TTrackCase& c : trackCases()) {
        SCOPED_TRACE(c.name);
        TChartSource source = read(c.file);
        EXPECT_EQ(source.format, c.format);
        EXPECT_EQ(source.resolution, 480);
        expectLists(source, c.lists);
        // Without an expected warning the source must hold none at all; with one, further warnings
        // are allowed.
        if (c.warning)
            EXPECT_TRUE(hasWarning(source, c.warning)) << allWarnings(source);
        else
            EXPECT_TRUE(source.warnings.empty()) << allWarnings(source);
    }
}

// Positional files keep our older reader's ways: lanes only, a note-on of a held key restarts
// it, every note-off ends the last note-on once more, markers mean nothing.
TEST(MidiSource, PositionalFilesReadOnlyTheFiveLanes)
{
    TTracks t(2);
    // None of these keys is one of the five lanes. In a named guitar track 101 and 102 would
    // force, 104 would mark taps, and 116 and 103 would give star power or a solo.
    t[1].note(0, 100, 101).note(0, 100, 102).note(0, 100, 95).note(0, 100, 116).note(0, 100, 103);
    t[1].note(0, 100, 104).phrase(0, 3, 4, true).phrase(100, 3, 4, false);
    // The note-off of 62 has no note-on and gives nothing. The note-on at 480 replaces the one at
    // 0, so the note-off at 960 makes 480 ticks from 480, and the one at 1440 ends the same
    // note-on again, making 960 ticks.
    t[1].noteOff(0, 62).noteOn(0, 60).noteOn(480, 60).noteOff(960, 60).noteOff(1440, 60);
    TChartSource source = read(midiFile(1, 480, t));
    EXPECT_EQ(source.format, CHART_SOURCE_MIDI_OLD);
    expectLists(source, {{{EASY, GUITAR}, {TRow(480, 480, 0), TRow(480, 960, 0)}}});
    for (int d = 0; d < DIFFICULTY_COUNT; d++) {
        const TSourceList& l = source.lists[d][GUITAR];
        EXPECT_TRUE(l.forceHopo.empty() && l.forceStrum.empty() && l.taps.empty());
        EXPECT_TRUE(l.starPower.empty() && l.solos.empty());
    }
}

TMidiTrackWriter guitar()
{
    TMidiTrackWriter t;
    t.trackName(0, "PART GUITAR");
    return t;
}

TBytes namedFile(const TMidiTrackWriter& track)
{
    return midiFile(1, 480, {conductor(), track});
}

TEST(MidiSource, ReadsTheFiveFretMarkers)
{
    TMidiTrackWriter t = guitar();
    t.note(0, 240, 96).note(480, 0, 97);                          // Expert green, red
    // A marker held for n ticks covers its start to start + n - 1: 960 + 240 - 1 is 1199. The one
    // of length 0 still covers its own tick, 1440.
    t.note(0, 480, 101).note(960, 240, 102).note(1440, 0, 101);   // forced HOPO, strum
    // Forcing keys lie 5 and 6 above a difficulty's first lane: Hard 84 + 5 is 89, Easy 60 + 6 is
    // 66. They touch just that difficulty.
    t.note(0, 480, 89).note(0, 480, 66);                          // Hard HOPO, Easy strum
    t.note(1920, 480, 104);                                       // tap, every difficulty
    TChartSource source = read(namedFile(t));
    const TSourceList& expert = source.lists[EXPERT][GUITAR];
    EXPECT_EQ(rows(expert), (std::vector<TRow>{TRow(0, 240, 0), TRow(480, 0, 1)}));
    EXPECT_EQ(ranges(expert.forceHopo), (TRanges{{0, 479}, {1440, 1440}}));
    EXPECT_EQ(ranges(expert.forceStrum), (TRanges{{960, 1199}}));
    EXPECT_EQ(ranges(source.lists[HARD][GUITAR].forceHopo), (TRanges{{0, 479}}));
    EXPECT_EQ(ranges(source.lists[EASY][GUITAR].forceStrum), (TRanges{{0, 479}}));
    for (int d = 0; d < DIFFICULTY_COUNT; d++)
        EXPECT_EQ(ranges(source.lists[d][GUITAR].taps), (TRanges{{1920, 2399}})) << d;
    // Markers alone do not make a part: Easy keeps its strum range but has no notes and is not
    // present.
    EXPECT_TRUE(source.lists[EASY][GUITAR].notes.empty());
    EXPECT_FALSE(source.lists[EASY][GUITAR].present);
}

TEST(MidiSource, OpenNotesNeedEnhancedOpensAtTheTrackStart)
{
    struct {
        const char* name;
        uint32_t textTick;  // where [ENHANCED_OPENS] sits; UINT32_MAX: nowhere
        bool opens;
    } cases[] = {{"at tick 0", 0, true}, {"later", 10, false}, {"missing", UINT32_MAX, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TMidiTrackWriter t = guitar();
        t.note(0, 120, 95).note(480, 120, 83).note(480, 120, 96);
        // At tick 10 the text stands before the Hard note at 480, yet that note must stay unread:
        // the switch counts for the whole track or not at all.
        if (c.textTick != UINT32_MAX)
            t.text(c.textTick, "[ENHANCED_OPENS]");
        TChartSource source = read(namedFile(t));
        std::vector<TRow> expert = {TRow(480, 120, 0)};
        if (c.opens)
            expert.insert(expert.begin(), TRow(0, 120, LANE_OPEN));
        EXPECT_EQ(rows(source.lists[EXPERT][GUITAR]), expert);
        EXPECT_EQ(rows(source.lists[HARD][GUITAR]),
                  c.opens ? std::vector<TRow>{TRow(480, 120, LANE_OPEN)} : std::vector<TRow>());
    }
}

// Tap phrases include their end tick; open phrases turn the green notes starting inside
// [start, end) into open notes.
TEST(MidiSource, PhraseMessagesMarkTapsAndOpenNotes)
{
    TMidiTrackWriter t = guitar();
    for (uint32_t tick : {0u, 240u, 480u, 960u})
        t.note(tick, 60, 96).note(tick, 60, 84);
    t.note(240, 60, 97);
    // The arguments after the tick are the difficulty, the kind (1 open, 4 tap) and start or end.
    // The green note at 480 stands on the end tick and stays green.
    t.phrase(0, 3, 1, true).phrase(480, 3, 1, false);      // Expert open phrase
    t.phrase(960, 0xFF, 4, true).phrase(1440, 0xFF, 4, false);  // taps, every difficulty
    t.phrase(0, 2, 4, true).phrase(480, 2, 4, false);      // Hard taps
    t.phrase(2000, 1, 4, false);                            // an end without a start
    t.phrase(2000, 0, 7, true);                             // another kind of phrase
    TChartSource source = read(namedFile(t));
    EXPECT_EQ(rows(source.lists[EXPERT][GUITAR]),
              (std::vector<TRow>{TRow(0, 60, LANE_OPEN), TRow(240, 60, 1), TRow(240, 60, LANE_OPEN),
                                 TRow(480, 60, 0), TRow(960, 60, 0)}));
    EXPECT_EQ(ranges(source.lists[EXPERT][GUITAR].taps), (TRanges{{960, 1440}}));
    EXPECT_EQ(ranges(source.lists[HARD][GUITAR].taps), (TRanges{{0, 480}, {960, 1440}}));
    EXPECT_EQ(ranges(source.lists[NORMAL][GUITAR].taps), (TRanges{{960, 1440}}));
    EXPECT_EQ(rows(source.lists[HARD][GUITAR]).size(), 4u);
    for (const TRow& row : rows(source.lists[HARD][GUITAR]))
        EXPECT_EQ(std::get<2>(row), 0);
}

TEST(MidiSource, StarPowerIs116OrElse103)
{
    // When 103 is not star power it marks solos, so its range moves from one list to the other. In
    // the third case the forced 103 gives 960 to 1439 as star power, and the 116 notes in the file
    // give nothing.
    struct {
        const char* name;
        bool with116;
        int multiplierNote;
        TRanges starPower, solos;
    } cases[] = {
        {"116 and 103", true, 0, {{0, 479}}, {{960, 1439}}},
        {"103 without 116 is star power", false, 0, {{960, 1439}}, {}},
        {"multiplier_note 103 forces it", true, 103, {{960, 1439}}, {}},
        {"multiplier_note 116 forbids it", false, 116, {}, {{960, 1439}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TTracks tracks = {conductor(), guitar(), TMidiTrackWriter()};
        tracks[1].note(0, 120, 96);
        tracks[2].trackName(0, "PART DRUMS").note(0, 120, 96).note(960, 480, 103);
        if (c.with116) {
            tracks[1].note(0, 480, 116);
            tracks[2].note(0, 480, 116);
        }
        tracks[1].note(960, 480, 103);
        TChartRules rules;
        rules.multiplierNote = c.multiplierNote;
        TChartSource source = read(midiFile(1, 480, tracks), rules);
        for (int i : {GUITAR, DRUM})
            for (int d = 0; d < DIFFICULTY_COUNT; d++) {
                EXPECT_EQ(ranges(source.lists[d][i].starPower), c.starPower) << d << " " << i;
                EXPECT_EQ(ranges(source.lists[d][i].solos), c.solos) << d << " " << i;
            }
    }
}

TEST(MidiSource, ReadsDrumLanesAndKitEvidence)
{
    TMidiTrackWriter drums;
    drums.trackName(0, "PART DRUMS");
    drums.note(0, 10, 96).note(0, 10, 97).note(0, 10, 98).note(0, 10, 99).note(0, 10, 100);
    drums.note(240, 10, 95);    // Expert+ 2x kick
    // On guitar 101 forces a hammer-on; on drums it is a lane, and it sets fiveLaneGreen.
    drums.note(480, 10, 101);   // five-lane green
    drums.note(480, 10, 102).note(480, 10, 104);  // no forcing or taps on drums
    drums.phrase(480, 3, 4, true).phrase(720, 3, 4, false);
    drums.noteOn(720, 98, 127).noteOff(730, 98).noteOn(960, 98, 1).noteOff(970, 98);
    TChartSource plain = read(namedFile(drums));
    EXPECT_EQ(rows(plain.lists[EXPERT][DRUM]),
              (std::vector<TRow>{TRow(0, 10, 0), TRow(0, 10, 1), TRow(0, 10, 2), TRow(0, 10, 3),
                                 TRow(0, 10, 4), TRow(240, 10, LANE_DRUM_DOUBLE_KICK),
                                 TRow(480, 10, LANE_DRUM_FIVE_GREEN),
                                 TRow(720, 10, 2), TRow(960, 10, 2)}));
    const TSourceList& l = plain.lists[EXPERT][DRUM];
    EXPECT_TRUE(l.forceHopo.empty() && l.forceStrum.empty() && l.taps.empty());
    EXPECT_TRUE(plain.fiveLaneGreen);
    EXPECT_FALSE(plain.proDrumMarkers);

    // The writer is used again, so this file is the earlier one plus a single note, and that note
    // alone turns proDrumMarkers on.
    drums.note(1200, 10, 110);  // a yellow tom marker: the kit is a pro kit
    TChartSource pro = read(namedFile(drums));
    EXPECT_TRUE(pro.proDrumMarkers);
    EXPECT_EQ(rows(pro.lists[EXPERT][DRUM]).size(), 9u);
}

// Pairing per note number and track, first in first out; velocity 0 ends a note; running
// status, also kept across meta and SysEx events; other channel messages are skipped.
TEST(MidiSource, PairsNotesFirstInFirstOut)
{
    TMidiTrackWriter t = guitar();
    // The note-off at 480 ends the older note-on, from 0, and the one at 960 ends that from 240,
    // which gives lengths 480 and 720.
    t.noteOn(0, 96).noteOn(240, 96).noteOff(480, 96).noteOff(960, 96);  // overlapping
    t.noteOff(1000, 97);                                                // stray note-off
    t.event(1200, {0x91, 98, 100}).text(1300, "x").event(1300, {0xF0, 1, 0xF7});
    // Two data bytes alone repeat 0x91: key 98 with velocity 0, which ends the note begun at 1200
    // after 240 ticks.
    t.event(1440, {98, 0});  // running status across the meta and SysEx events
    // Controller and pitch bend take two data bytes, program change one. A wrong count would put
    // the reader out of step for the notes that follow.
    t.event(1500, {0xB0, 7, 100}).event(1500, {0xC0, 5}).event(1500, {0xE0, 0, 64});
    t.event(1500, {0x90, 99, 1}).event(1600, {0x80, 99, 0});
    t.noteOn(2000, 100);  // never released
    TChartSource source = read(namedFile(t));
    EXPECT_EQ(rows(source.lists[EXPERT][GUITAR]),
              (std::vector<TRow>{TRow(0, 480, 0), TRow(240, 720, 0), TRow(1200, 240, 2),
                                 TRow(1500, 100, 3)}));
    EXPECT_TRUE(hasWarning(source, "track 2 (PART GUITAR): key 100 (Expert orange) is switched on "
                                   "and never released; the game drops such notes"))
        << allWarnings(source);
}

TEST(MidiSource, ReadsSectionsAndTheEnd)
{
    TMidiTrackWriter events;
    // The section name is what follows "section " or "section_" or "prc_", and the last spelling
    // shows that the brackets may be missing. [music_start] and [lighting (chase)] are other
    // events and give no section.
    events.trackName(0, "EVENTS").text(0, "[music_start]").text(480, "[section Verse 1]");
    events.text(960, "[section_chorus]").text(1440, "[prc_bridge_a]").text(1920, "section outro");
    events.text(2400, "[end]").text(2880, "[end]").text(3000, "[lighting (chase)]");
    TChartSource source = read(midiFile(1, 480, {conductor(), events, part("PART GUITAR", 0, 96)}));
    std::vector<std::pair<int64_t, std::string>> sections;
    for (const TTextEvent& s : source.sections)
        sections.push_back({s.tick, s.text});
    EXPECT_EQ(sections, (std::vector<std::pair<int64_t, std::string>>{
                            {480, "Verse 1"}, {960, "chorus"}, {1440, "bridge_a"}, {1920, "outro"}}));
    EXPECT_EQ(source.endTick, 2400);

    // Section texts in another track are no sections.
    TMidiTrackWriter lead = guitar();
    lead.text(480, "[section Verse 1]").note(0, 10, 96);
    EXPECT_TRUE(read(namedFile(lead)).sections.empty());
}

// Tempo and time signatures, from any track. Time signatures only feed beat lines: clocks per
// click and the denominator never change a tick's length, so only the tempo is kept for timing.
TEST(MidiSource, ReadsTempoMapAndTimeSignatures)
{
    TTracks t = {TMidiTrackWriter(), guitar()};
    t[0].tempo(0, 400000).timeSignature(0, 6, 3, 36).timeSignature(1440, 4, 2, 48);
    // All four events are dropped: two tempos of 0, a signature with 0 beats, and one whose
    // denominator would be 2 to the 40th, too large for a 32-bit int.
    t[0].tempo(960, 0).tempo(1920, 0).timeSignature(2400, 0, 2, 24).timeSignature(2400, 4, 40, 24);
    t[1].note(0, 10, 96).tempo(2880, 300000);
    TChartSource source = read(midiFile(1, 480, t));
    ASSERT_EQ(source.tempos.size(), 2u);
    EXPECT_EQ(source.tempos[0].tick, 0);
    EXPECT_EQ(source.tempos[0].usPerQuarter, 400000u);
    EXPECT_EQ(source.tempos[1].tick, 2880);
    EXPECT_EQ(source.tempos[1].usPerQuarter, 300000u);
    ASSERT_EQ(source.signatures.size(), 2u);
    EXPECT_EQ(source.signatures[0].numerator, 6);
    EXPECT_EQ(source.signatures[0].denominator, 8);
    EXPECT_EQ(source.signatures[1].tick, 1440);
    EXPECT_EQ(source.signatures[1].denominator, 4);
    EXPECT_TRUE(hasWarning(source, "a tempo of 0 at tick 960 is dropped; the tempo before it goes on"))
        << allWarnings(source);
    EXPECT_TRUE(hasWarning(source, "2 tempo events of 0 in all are dropped")) << allWarnings(source);
}

TEST(MidiSource, RefusesFilesThatCannotBeTimed)
{
    TTracks t = {part("PART GUITAR", 0, 96)};
    // The set top bit marks SMPTE time. Taken as a plain number the field would be 59176 ticks per
    // quarter, and the notes would get wrong times.
    TBytes smpte = midiFile(1, 0xE728, t);  // -25 frames per second, 40 ticks per frame
    struct {
        const char* name;
        TBytes file;
        const char* warning;
    } cases[] = {
        {"SMPTE division", smpte,
         "uses SMPTE time-code timing; the game reads only charts timed in ticks per quarter note"},
        {"division 0", midiFile(1, 0, t), "its header gives 0 ticks per quarter note; no note can be timed"},
        {"no MIDI file", {'s', 'o', 'n', 'g'}, "not a MIDI file (it does not start with an \"MThd\" header)"},
        {"nothing", {}, "not a MIDI file (it does not start with an \"MThd\" header)"},
        {"header cut short", {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1}, "the MIDI header is cut short"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TChartSource source;
        EXPECT_EQ(parseMidiSource(c.file.data(), (long)c.file.size(), TChartRules(), source), -1);
        EXPECT_EQ(source.format, CHART_SOURCE_NONE);
        EXPECT_EQ(source.warnings, std::vector<std::string>{c.warning});
        expectLists(source, {});
    }
}

TEST(MidiSource, HeaderAndChunksByTheirLengths)
{
    TMidiTrackWriter a = part("PART GUITAR", 0, 96), b = part("PART BASS", 0, 96);
    TBytes ca = a.chunk(), cb = b.chunk();
    // A header of 10 bytes, then an unknown chunk, then the two tracks the header counts.
    TBytes file = {'M', 'T', 'h', 'd', 0, 0, 0, 10, 0, 1, 0, 2, 0x01, 0xE0, 9, 9, 9, 9};
    // Its three bytes look like the start of "MTrk": a reader that searched for the letters
    // instead of using the length could go astray. The chunk also does not use up one of the two
    // tracks counted in the header.
    TBytes unknown = {'X', 'Y', 'Z', 'W', 0, 0, 0, 3, 'M', 'T', 'r'};
    file.insert(file.end(), unknown.begin(), unknown.end());
    file.insert(file.end(), ca.begin(), ca.end());
    file.insert(file.end(), cb.begin(), cb.end());
    TChartSource source = read(file);
    expectLists(source, {{{EXPERT, GUITAR}, {TRow(0, 120, 0)}}, {{EXPERT, BASS}, {TRow(0, 120, 0)}}});
    EXPECT_TRUE(source.warnings.empty()) << allWarnings(source);

    // A header counting one track reads one.
    file[11] = 1;
    // Byte 11 is the low byte of the track count, after 4 letters, 4 bytes of length and 2 of
    // format. The bass chunk is still in the file but is no longer read.
    expectLists(read(file), {{{EXPERT, GUITAR}, {TRow(0, 120, 0)}}});
}

// Damaged and hostile tracks end where the damage is, with a line saying so; what came before
// stays, and no other track suffers.
TEST(MidiSource, DamagedTracksKeepWhatCameBefore)
{
    struct TDamage {
        const char* name;
        TBytes bytes;  // written at tick 960 in the guitar track, after one good note
        const char* warning;
    };
    // The first case opens with a complete empty text event, so its next bytes stand where a delta
    // time is due. The length 8F FF FF 7F in two others is 33554431, far more than the track
    // holds.
    const TDamage cases[] = {
        {"a delta time of five bytes", {0xFF, 0x01, 0x00, 0x80, 0x80, 0x80, 0x80, 0x00, 0x90, 97, 100},
         "track 2 (PART GUITAR) breaks off at byte"},
        {"a system message", {0xF1, 0x00}, "a system message that has no place in a MIDI file"},
        {"a meta event longer than the track", {0xFF, 0x01, 0x8F, 0xFF, 0xFF, 0x7F, 'x'},
         "track 2 (PART GUITAR) is cut short"},
        {"a SysEx longer than the track", {0xF0, 0x8F, 0xFF, 0xFF, 0x7F, 0xF7},
         "track 2 (PART GUITAR) is cut short"},
        {"a length of five bytes", {0xFF, 0x01, 0x80, 0x80, 0x80, 0x80, 0x01, 'x'},
         "a delta time or length longer than four bytes"},
    };
    for (const TDamage& c : cases) {
        SCOPED_TRACE(c.name);
        TTracks t = {conductor(), guitar(), part("PART BASS", 1440, 60)};
        // One good note lies before the damage and one after it; the second must not appear, even
        // though its own bytes are sound.
        t[1].note(0, 480, 96).event(960, c.bytes).note(1440, 480, 98);
        TChartSource source = read(midiFile(1, 480, t));
        EXPECT_EQ(rows(source.lists[EXPERT][GUITAR]), (std::vector<TRow>{TRow(0, 480, 0)}));
        EXPECT_EQ(rows(source.lists[EASY][BASS]), (std::vector<TRow>{TRow(1440, 120, 0)}));
        EXPECT_TRUE(hasWarning(source, c.warning)) << allWarnings(source);
    }

    // Data bytes before any channel message have no status to repeat.
    TTracks bare = {conductor(), guitar(), part("PART BASS", 0, 60)};
    // The track name before these bytes is a meta event and gives no status to repeat, so the note
    // at 480 is lost with the rest of the track.
    bare[1].event(0, {0x40, 0x40}).note(480, 10, 96);
    TChartSource broken = read(midiFile(1, 480, bare));
    EXPECT_TRUE(broken.lists[EXPERT][GUITAR].notes.empty());
    EXPECT_EQ(rows(broken.lists[EASY][BASS]), (std::vector<TRow>{TRow(0, 120, 0)}));
    EXPECT_TRUE(hasWarning(broken, "a data byte where an event should start")) << allWarnings(broken);

    // A chunk whose length runs past the file ends at the file's end.
    TTracks t = {conductor(), guitar()};
    t[1].note(0, 480, 96).note(960, 480, 97).withoutEnd();
    TBytes file = midiFile(1, 480, t);
    size_t second = 14 + t[0].chunk().size();
    // Byte 4 of a chunk is the top byte of its length; 0x10 there claims 268435456 bytes more than
    // the chunk holds. The notes themselves are complete, so both are kept.
    file[second + 4] = 0x10;
    TChartSource source = read(file);
    EXPECT_EQ(rows(source.lists[EXPERT][GUITAR]), (std::vector<TRow>{TRow(0, 480, 0), TRow(960, 480, 1)}));
    EXPECT_TRUE(hasWarning(source, "track 2 (PART GUITAR) is cut short")) << allWarnings(source);
}

// Delta times of the largest four-byte size add up in 64 bits: no wrap at 2^31 or 2^32.
TEST(MidiSource, LongDeltaTimesAddUpWithoutWrapping)
{
    // The largest value of four bytes with 7 bits each, 268435455. Nine of them pass 2^31 and
    // seventeen pass 2^32; forty make 10737418200.
    const int64_t big = (1 << 28) - 1;
    // The guitar chunk by hand: 40 empty text events each 2^28 - 1 ticks apart, then a note.
    TBytes chunk;
    // The length 15 is needed because the first byte is a NUL: 4 bytes for delta time, event and
    // length 0x0B, then the 11 characters of the name.
    for (uint8_t c : std::string("\x00\xFF\x03\x0BPART GUITAR", 15))
        chunk.push_back(c);
    for (int k = 0; k < 40; k++) {
        appendVarLen(chunk, (uint32_t)big);
        chunk.insert(chunk.end(), {0xFF, 0x01, 0x00});
    }
    // 0x83 0x60 is 3 * 128 + 96 = 480. The bytes 96, 0 after it have no status of their own and
    // repeat 0x90, ending the note by velocity 0.
    chunk.insert(chunk.end(), {0x00, 0x90, 96, 100, 0x83, 0x60, 96, 0});  // 480 ticks long
    chunk.insert(chunk.end(), {0x00, 0xFF, 0x2F, 0x00});
    TBytes tracks = conductor().chunk();
    TBytes out = midiHeader(1, 2, 480);
    out.insert(out.end(), tracks.begin(), tracks.end());
    out.insert(out.end(), {'M', 'T', 'r', 'k'});
    appendBig32(out, (uint32_t)chunk.size());
    out.insert(out.end(), chunk.begin(), chunk.end());
    TChartSource source = read(out);
    EXPECT_EQ(rows(source.lists[EXPERT][GUITAR]), (std::vector<TRow>{TRow(40 * big, 480, 0)}));
    EXPECT_TRUE(source.warnings.empty()) << allWarnings(source);
}

}  // namespace
