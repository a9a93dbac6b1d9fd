// The .chart reader, on small charts written here, and loading song folders that hold them.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "chart/chart_builder.h"
#include "chart/chart_load.h"
#include "chart/chart_text.h"
#include "library/readdir.h"
#include "support/midi_writer.h"

namespace {

// Follows a .chart text from raw bytes to a playable chart and then to a song folder. The first
// tests hand text to parse and inspect the TChartSource it fills; others pass that source on to
// buildChart and compare the resulting notes or beat lines. The ChartFolder tests write real files
// and check which chart is picked, how song.ini alters the load and which folders count as songs.
// The constants index the lists as [difficulty][instrument].
const int EXPERT = 3, GUITAR = 0, BASS = 1, DRUM = 2;

int parse(const std::string& text, TChartSource& out)
{
    // The size goes along explicitly, so texts with zero bytes inside, such as the UTF-16 ones,
    // arrive whole.
    return parseChartText(reinterpret_cast<const unsigned char*>(text.data()), (long)text.size(), out);
}

bool hasLine(const std::vector<std::string>& lines, const std::string& line)
{
    for (const std::string& l : lines)
        if (l == line)
            return true;
    return false;
}

std::string joinedLines(const std::vector<std::string>& lines)
{
    std::string all;
    for (const std::string& l : lines)
        all += l + "\n";
    return all;
}

// A chart with one tick per millisecond (res 192 at 312.5 BPM) holding the given Expert Guitar
// lines, padded with ten notes long after them.
std::string guitarChart(const std::vector<std::string>& lines, const std::string& song = "")
{
    // B counts thousandths of a beat per minute: 312.5 BPM is 60000 / 312.5 = 192 ms per beat, and
    // with 192 ticks per beat a tick lasts 1 ms. The song lines land inside [Song], so each must
    // bring its own line end.
    std::string text = "[Song]\n{\n  Resolution = 192\n" + song + "}\n[SyncTrack]\n{\n  0 = B 312500\n}\n"
                       "[ExpertSingle]\n{\n";
    for (const std::string& l : lines)
        text += "  " + l + "\n";
    // These ten notes, at ticks 100000 to 109000, are part of the list: a test that counts the
    // whole list has to add ten to its own notes.
    for (int k = 0; k < 10; k++)
        text += "  " + std::to_string(100000 + 1000 * k) + " = N 4 0\n";
    return text + "}\n";
}

// Returns at most the first count notes as plain rows, which keeps the padding out of the
// comparison. The values are copied while the local chart still exists.
std::vector<TNoteRow> guitarRows(const std::string& text, size_t count, const TChartRules& rules = TChartRules())
{
    TChartSource src;
    // EXPECT and not ASSERT, because a fatal assertion returns without a value and so compiles
    // only in functions returning void.
    EXPECT_EQ(parse(text, src), CHART_TEXT_OK);
    TTrackInfo chart;
    EXPECT_EQ(buildChart(src, rules, chart), CHART_BUILD_OK);
    std::vector<TNoteRow> rows;
    for (const TNote* n = chart.difficulty[EXPERT].notes[GUITAR]; n && rows.size() < count; n = n->next)
        rows.push_back({n->time, n->frets, n->length, n->type});
    return rows;
}

TEST(ChartText, ReadsEverySectionItUses)
{
    // One text packs in a byte-order mark, CRLF line ends, tabs, quotes within quotes, known and
    // unknown keys, and parts that compete for the same instrument. The expectations below depend
    // on its exact ticks.
    std::string text =
        "\xEF\xBB\xBF[Song]\r\n{\r\n"
        "  Name = \"Say \"Hi\"\"\r\n  Artist = \"Band\"\r\n  Year = \", 2005\"\r\n  Charter = \"Me\"\r\n"
        "  Offset = 0.25\r\n  Resolution = 480\r\n  MusicStream = \"song.ogg\"\r\n"
        "  Drum2Stream = \"C:\\x\\snare.wav\"\r\n  Unknown = 3\r\n}\r\n"
        "[SyncTrack]\r\n{\r\n  0 = TS 6 3\r\n  0 = B 120000\r\n  960 = A 123\r\n  1920 = B 0\r\n"
        "  1920 = TS 4\r\n  2880 = B 90500\r\n}\r\n"
        "[Events]\r\n{\r\n  0 = E \"section Intro\"\r\n  480 = E \"[section_Verse_1]\"\r\n"
        "  500 = E \"prc_chorus\"\r\n  600 = E \"lyric hello\"\r\n  9000 = E \"end\"\r\n}\r\n"
        "[ExpertSingle]\r\n{\r\n"
        "\t0 = N 0 0\r\n\t0 = N 1 120\r\n\t100 = N 7 0\r\n\t100 = N 5 0\r\n\t200 = N 2 0\r\n"
        "\t200 = N 6 0\r\n\t300 = S 2 100\r\n\t300 = S 0 100\r\n\t400 = E solo\r\n\t500 = E soloend\r\n"
        "\t600 = S 2 0\r\n\t700 = N 9 0\r\n}\r\n"
        "[ExpertDoubleBass]\r\n{\r\n  0 = N 4 10\r\n}\r\n"
        "[ExpertDoubleRhythm]\r\n{\r\n  0 = N 3 10\r\n}\r\n"
        "[HardDoubleRhythm]\r\n{\r\n  0 = N 2 10\r\n}\r\n"
        "[EasyDrums]\r\n{\r\n  0 = N 0 0\r\n  0 = N 32 0\r\n  10 = N 2 0\r\n  10 = N 66 0\r\n"
        "  20 = N 5 0\r\n  30 = N 34 0\r\n}\r\n"
        "[ExpertKeyboard]\r\n{\r\n  0 = N 0 0\r\n}\r\n[HardKeyboard]\r\n{\r\n  0 = N 0 0\r\n}\r\n"
        "[ExpertVocals]\r\n{\r\n}\r\n[SomethingNew]\r\n{\r\n  0 = X 1\r\n}\r\n";
    TChartSource src;
    ASSERT_EQ(parse(text, src), CHART_TEXT_OK);
    EXPECT_EQ(src.format, CHART_SOURCE_TEXT);
    EXPECT_EQ(src.resolution, 480);
    EXPECT_DOUBLE_EQ(src.offsetSeconds, 0.25);
    // Only the outer pair of quotes is taken off; the inner pair belongs to the name.
    EXPECT_EQ(src.name, "Say \"Hi\"");
    EXPECT_EQ(src.artist, "Band");
    // The text holds ", 2005"; the leading comma and space are stripped.
    EXPECT_EQ(src.year, "2005");
    EXPECT_EQ(src.charter, "Me");
    ASSERT_EQ(src.streams.size(), 2u);
    // Each stream pairs a name derived from the key with the file: MusicStream becomes song,
    // Drum2Stream becomes drums_2.
    EXPECT_EQ(src.streams[0], std::make_pair(std::string("song"), std::string("song.ogg")));
    EXPECT_EQ(src.streams[1].first, "drums_2");

    ASSERT_EQ(src.tempos.size(), 2u);  // B 0 is dropped
    // 60e9 / 120000 = 500000 microseconds per beat. The A line at tick 960 adds no tempo of its
    // own.
    EXPECT_EQ(src.tempos[0].usPerQuarter, 500000u);
    EXPECT_EQ(src.tempos[1].tick, 2880);
    EXPECT_EQ(src.tempos[1].usPerQuarter, 662983u);  // 60e9 / 90500 rounded
    ASSERT_EQ(src.signatures.size(), 2u);
    EXPECT_EQ(src.signatures[0].numerator, 6);
    // The second number of TS is a power of two, so 3 means 2^3 = 8. Left out, as at tick 1920, it
    // gives 4.
    EXPECT_EQ(src.signatures[0].denominator, 8);
    EXPECT_EQ(src.signatures[1].denominator, 4);
    // Three spellings make a section: "section X", "[section_X_Y]" with underscores turned into
    // spaces, and "prc_X". The lyric makes none, and "end" only sets endTick.
    ASSERT_EQ(src.sections.size(), 3u);
    EXPECT_EQ(src.sections[0].text, "Intro");
    EXPECT_EQ(src.sections[1].text, "Verse 1");
    EXPECT_EQ(src.sections[2].text, "chorus");
    EXPECT_EQ(src.endTick, 9000);

    const TSourceList& guitar = src.lists[EXPERT][GUITAR];
    // Of the N lines, 0, 1, 7 and 2 are notes. N 5 and N 6 mark their tick as flipped or tap, and
    // N 9 is dropped with a warning.
    ASSERT_EQ(guitar.notes.size(), 4u);
    EXPECT_EQ(guitar.notes[1].length, 120);
    EXPECT_EQ(guitar.notes[2].lane, LANE_OPEN);
    EXPECT_EQ(guitar.flipTicks, std::vector<int64_t>{100});
    ASSERT_EQ(guitar.taps.size(), 1u);
    EXPECT_EQ(guitar.taps[0].start, 200);
    ASSERT_EQ(guitar.starPower.size(), 2u);
    // The end is the last tick covered: 300 + 100 - 1 = 399. A phrase of length 0 still covers its
    // own tick, so the one at 600 ends at 600. S 0 adds no phrase.
    EXPECT_EQ(guitar.starPower[0].end, 399);
    EXPECT_EQ(guitar.starPower[1].end, 600);
    ASSERT_EQ(guitar.solos.size(), 1u);
    // A solo includes the tick of its soloend line, with nothing subtracted.
    EXPECT_EQ(guitar.solos[0].end, 500);

    // Bass: DoubleBass where it exists, else DoubleRhythm.
    ASSERT_EQ(src.lists[EXPERT][BASS].notes.size(), 1u);
    // Lane 4 comes from DoubleBass; lane 3 would show that DoubleRhythm had been read instead.
    EXPECT_EQ(src.lists[EXPERT][BASS].notes[0].lane, 4);
    ASSERT_EQ(src.lists[2][BASS].notes.size(), 1u);
    // Hard has no DoubleBass part, so its DoubleRhythm note fills the bass list. The choice is
    // made for each difficulty.
    EXPECT_EQ(src.lists[2][BASS].notes[0].lane, 2);

    // Note numbers mean different things here than on guitar: N 5 is a note and not a flip mark, N
    // 32 is the second kick, and N 66 and N 34 only mark other notes.
    const TSourceList& drums = src.lists[0][DRUM];
    ASSERT_EQ(drums.notes.size(), 4u);  // the second kick is a note of its own kind
    EXPECT_EQ(drums.notes[1].lane, LANE_DRUM_DOUBLE_KICK);
    EXPECT_EQ(drums.notes[3].lane, LANE_DRUM_FIVE_GREEN);
    ASSERT_EQ(drums.drumMarks.size(), 2u);  // the yellow cymbal flag and the red accent
    EXPECT_EQ(drums.drumMarks[0].kind, DRUM_MARK_CYMBAL);
    EXPECT_EQ(drums.drumMarks[1].kind, DRUM_MARK_ACCENT);
    EXPECT_TRUE(src.proDrumMarkers);
    EXPECT_TRUE(src.fiveLaneGreen);

    // Two Keyboard parts share one warning, the empty Vocals part still gets one, and the unknown
    // section SomethingNew gets none.
    const char* lines[] = {
        "the chart's keys part (Keyboard) is not played",
        "the chart's vocals part (Vocals) is not played",
        "the chart's rhythm guitar part (DoubleRhythm) is not played: its bass part (DoubleBass) is",
        "notes of an unknown kind (N 9) are left out",
        "[SyncTrack]: a tempo of 0 at tick 1920 is ignored; the tempo before it stays",
    };
    for (const char* line : lines)
        EXPECT_TRUE(hasLine(src.warnings, line)) << line << "\n" << joinedLines(src.warnings);
    // All five lines differ and were found above, so an equal count proves that there is no sixth
    // warning.
    EXPECT_EQ(src.warnings.size(), sizeof lines / sizeof lines[0]) << joinedLines(src.warnings);
}

// Puts the byte-order mark first and widens each character with a zero byte, before it for big
// endian and after it for little endian. That is right for ASCII input only.
std::string utf16(const std::string& ascii, bool bigEndian)
{
    std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (char c : ascii) {
        out += bigEndian ? '\0' : c;
        out += bigEndian ? c : '\0';
    }
    return out;
}

TEST(ChartText, EncodingsAndLineEndsReadAlike)
{
    std::string plain = "[Song]\n{\n  Resolution = 192\n  Name = \"Tune\"\n}\n[SyncTrack]\n{\n  0 = B 150000\n}\n"
                        "[ExpertSingle]\n{\n  0 = N 0 0\n  96 = N 1 48\n}\n";
    std::string crlf, tabs;
    for (char c : plain) {
        if (c == '\n')
            crlf += '\r';
        crlf += c;
    }
    // Replaces every space, so tabs also stand around the equals signs and between the fields of a
    // note line.
    for (char c : plain)
        tabs += c == ' ' ? '\t' : c;
    struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"plain", plain},
        {"UTF-8 byte-order mark", "\xEF\xBB\xBF" + plain},
        {"CRLF", crlf},
        {"tabs", tabs},
        {"UTF-16 LE", utf16(plain, false)},
        {"UTF-16 BE", utf16(crlf, true)},
        {"no line end at the end", plain.substr(0, plain.size() - 1)},
    };
    // Every variant must give the same tempo (60e9 / 150000 = 400000), the same notes and no
    // warning, so an encoding cannot change what is read.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TChartSource src;
        ASSERT_EQ(parse(c.text, src), CHART_TEXT_OK);
        EXPECT_EQ(src.name, "Tune");
        ASSERT_EQ(src.tempos.size(), 1u);
        EXPECT_EQ(src.tempos[0].usPerQuarter, 400000u);
        const TSourceList& list = src.lists[EXPERT][GUITAR];
        ASSERT_EQ(list.notes.size(), 2u);
        EXPECT_EQ(list.notes[1].tick, 96);
        EXPECT_EQ(list.notes[1].lane, 1);
        EXPECT_EQ(list.notes[1].length, 48);
        EXPECT_TRUE(src.warnings.empty()) << joinedLines(src.warnings);
    }

    // A name outside ASCII survives the conversion from UTF-16 (U+00E9, U+1F3B8).
    std::string le = "\xFF\xFE";
    std::string name = "[Song]\n{\nName = \"Caf";
    // Widened by hand because the text goes on below with characters that utf16 cannot produce.
    for (char c : name)
        le += std::string(1, c) + '\0';
    // The lengths are given because these literals hold zero bytes, at which a plain conversion to
    // std::string would stop. E9 00 is U+00E9; 3C D8 B8 DF is the surrogate pair D83C DFB8, which
    // joins to U+1F3B8. The last six bytes are the closing quote, a line end and the brace.
    le += std::string("\xE9\x00", 2) + std::string("\x3C\xD8\xB8\xDF", 4) + std::string("\"\x00\n\x00}\x00", 6);
    TChartSource src;
    ASSERT_EQ(parse(le, src), CHART_TEXT_OK);
    EXPECT_EQ(src.name, "Caf\xC3\xA9\xF0\x9F\x8E\xB8");
}

// The reader's part of the reference table, through the builder.
TEST(ChartText, NoteKindsFromTheText)
{
    // A wanted row is time, frets, length, type. Frets is a bit mask, lane 0 = 1, lane 1 = 2, lane
    // 2 = 4, so G+R is 3 and an open note 0. The types seen are 0 strum, 1 chord, 2 hammer-on and
    // 3 tap. With the default rules a hammer-on reaches 65 ticks back but not 66, which is why the
    // reordered note at 96 is a strum.
    struct {
        const char* name;
        std::vector<std::string> lines;
        std::vector<TNoteRow> want;
    } cases[] = {
        {"R 65 ticks after G: hammer-on", {"0 = N 0 0", "65 = N 1 0"}, {{0, 1, 0, 0}, {65, 2, 0, 2}}},
        {"R 66 ticks after G: strum", {"0 = N 0 0", "66 = N 1 0"}, {{0, 1, 0, 0}, {66, 2, 0, 0}}},
        {"G, G 48 later: strum", {"0 = N 0 0", "48 = N 0 0"}, {{0, 1, 0, 0}, {48, 1, 0, 0}}},
        {"Y, G+R 48 later: chord", {"0 = N 2 0", "48 = N 0 0", "48 = N 1 0"}, {{0, 4, 0, 0}, {48, 3, 0, 1}}},
        {"G, G with N 5: hammer-on", {"0 = N 0 0", "48 = N 0 0", "48 = N 5 0"}, {{0, 1, 0, 0}, {48, 1, 0, 2}}},
        {"Y, G+R with N 5: hammer-on chord", {"0 = N 2 0", "48 = N 5 0", "48 = N 0 0", "48 = N 1 0"},
         {{0, 4, 0, 0}, {48, 3, 0, 2}}},
        {"N 5 and N 6: tap", {"0 = N 0 0", "300 = N 6 0", "300 = N 5 0", "300 = N 1 0"},
         {{0, 1, 0, 0}, {300, 2, 0, 3}}},
        {"length 1 stays", {"0 = N 0 1"}, {{0, 1, 1, 0}}},
        {"open note after G", {"0 = N 0 0", "50 = N 7 20"}, {{0, 1, 0, 0}, {50, 0, 20, 2}}},
        {"lines out of order", {"96 = N 1 0", "0 = N 0 0"}, {{0, 1, 0, 0}, {96, 2, 0, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Comparing only as many rows as the case wants leaves out the padding notes.
        EXPECT_EQ(guitarRows(guitarChart(c.lines), c.want.size()), c.want);
    }
}

// Ticks follow tempo and resolution only: a 6/8 (or 7/16) signature times notes as 4/4 does,
// and changes only the beat lines.
TEST(ChartText, TimeSignaturesNeverChangeTiming)
{
    // Builds the same ten notes under the given signature lines, returns their times and hands the
    // beat lines back through the parameter.
    auto times = [](const std::string& signature, std::vector<TBeatLine>& beats) {
        std::string text = "[Song]\n{\nResolution = 192\n}\n[SyncTrack]\n{\n0 = B 120000\n" +
                           signature + "\n}\n[ExpertSingle]\n{\n";
        // 288 ticks are one and a half beats, so the notes fall both on and between the quarter
        // lines.
        for (int k = 0; k < 10; k++)
            text += std::to_string(288 * k) + " = N 0 0\n";
        text += "}\n";
        TChartSource src;
        parse(text, src);
        TTrackInfo chart;
        buildChart(src, TChartRules(), chart);
        beats = chart.beats;
        std::vector<int> out;
        for (const TNote* n = chart.difficulty[EXPERT].notes[GUITAR]; n; n = n->next)
            out.push_back(n->time);
        return out;
    };
    std::vector<TBeatLine> common, compound, odd;
    std::vector<int> want = times("0 = TS 4", common);
    ASSERT_EQ(want.size(), 10u);
    // 288 / 192 = 1.5 beats of 500 ms each.
    EXPECT_EQ(want[1], 750);
    EXPECT_EQ(times("0 = TS 6 3", compound), want);
    // The change to 3/4 at tick 500 falls inside a 7/16 measure and off its 48-tick grid, and the
    // note times must still not move.
    EXPECT_EQ(times("0 = TS 7 4\n500 = TS 3", odd), want);
    EXPECT_EQ(common.size(), 14u);    // quarters up to tick 2592
    EXPECT_EQ(compound.size(), 28u);  // eighths
    EXPECT_EQ(compound[6].time, 1500);
    EXPECT_TRUE(compound[6].measure);
}

TEST(ChartText, DamagedAndHostileTextIsBounded)
{
    // Reused for every text below. The exact counts hold only because each parse starts from an
    // empty source.
    TChartSource src;
    EXPECT_EQ(parse("", src), CHART_TEXT_EMPTY);
    EXPECT_EQ(src.format, CHART_SOURCE_NONE);
    EXPECT_EQ(parse("just some words\nand more", src), CHART_TEXT_EMPTY);
    // Built with a length, or the string would end at its first zero byte. An opening bracket
    // alone makes no section.
    EXPECT_EQ(parse(std::string("\0\0\0[", 4), src), CHART_TEXT_EMPTY);
    EXPECT_EQ(parseChartText(nullptr, 0, src), CHART_TEXT_EMPTY);

    // No Resolution: 192 and a warning; no [SyncTrack]: 120 BPM and a warning.
    ASSERT_EQ(parse("[Song]\n{\n}\n[ExpertSingle]\n{\n0 = N 0 0\n}\n", src), CHART_TEXT_OK);
    EXPECT_EQ(src.resolution, 192);
    EXPECT_TRUE(hasLine(src.warnings, "[Song] gives no Resolution; 192 ticks per beat assumed"));
    EXPECT_TRUE(hasLine(src.warnings, "no [SyncTrack]: the chart plays at 120 beats per minute"));
    ASSERT_EQ(parse("[Song]\n{\nResolution = 0\n}\n", src), CHART_TEXT_OK);
    // A resolution of 0 cannot be used to turn ticks into beats, so it falls back to 192 as if the
    // line were absent.
    EXPECT_EQ(src.resolution, 192);

    // A line of 1 MB, in a part and as a section name: read past, nothing large kept.
    std::string huge(1 << 20, 'x');
    ASSERT_EQ(parse(guitarChart({"0 = N 0 0", "5 = E " + huge, huge, "10 = N 1 " + huge, "20 = N 2 0"}),
                    src),
              CHART_TEXT_OK);
    // Three notes and the ten of padding. The N 1 line counts although its length is a megabyte of
    // letters; the E line and the bare one add no note.
    EXPECT_EQ(src.lists[EXPERT][GUITAR].notes.size(), 13u);
    ASSERT_EQ(parse("[Events]\n{\n0 = E \"section " + huge + "\"\n}\n", src), CHART_TEXT_OK);
    ASSERT_EQ(src.sections.size(), 1u);
    EXPECT_LE(src.sections[0].text.size(), 256u);

    // Ticks at the end of the 64-bit range are kept; beyond it or negative, refused.
    ASSERT_EQ(parse(guitarChart({"9223372036854775807 = N 0 9223372036854775807",
                                 "9223372036854775808 = N 1 0", "-5 = N 2 0",
                                 "99999999999999999999999 = N 3 0", "7 = N 1 99999999999999999999"}),
                    src),
              CHART_TEXT_OK);
    const std::vector<TSourceNote>& notes = src.lists[EXPERT][GUITAR].notes;
    // Only the lines at ticks 9223372036854775807 and 7 survive, plus ten of padding. They stay in
    // file order here, so the largest tick comes first.
    ASSERT_EQ(notes.size(), 12u);
    EXPECT_EQ(notes[0].tick, INT64_MAX);
    EXPECT_EQ(notes[1].tick, 7);
    // An unreadable length costs the note only its sustain, while an unreadable tick costs the
    // whole line.
    EXPECT_EQ(notes[1].length, 0);
    // Three ticks are refused but only the first is reported, which keeps the warnings short for a
    // badly damaged file.
    EXPECT_EQ(joinedLines(src.warnings),
              "a line with the tick \"9223372036854775808\" (not a whole number from 0 to 2^63) is left out\n");
    TTrackInfo chart;
    // The builder has to place a note whose tick plus length would overflow 64 bits, and lose none
    // of the twelve.
    EXPECT_EQ(buildChart(src, TChartRules(), chart), CHART_BUILD_OK);
    EXPECT_EQ(countNotes(chart.difficulty[EXPERT].notes[GUITAR]), 12);

    // A part repeated many times, each with a solo left open: every one closes at its own last
    // line, at once, and the reader says so once.
    std::string repeated;
    for (int k = 0; k < 100000; k++)
        repeated += "[ExpertSingle]\n{\n" + std::to_string(k) + " = N 0 0\n" + std::to_string(k) +
                    " = E solo\n}\n";
    ASSERT_EQ(parse(repeated, src), CHART_TEXT_OK);
    ASSERT_EQ(src.lists[EXPERT][GUITAR].solos.size(), 100000u);
    EXPECT_EQ(src.lists[EXPERT][GUITAR].solos[7].end, 7);
    // A bound and not an exact count: what matters is that 100000 open solos do not add a line
    // each.
    EXPECT_LE(src.warnings.size(), 3u);

    // Tempos of 0, negative or absurd.
    ASSERT_EQ(parse("[SyncTrack]\n{\n0 = B 0\n10 = B -5\n20 = B 1\n30 = B 999999999999999\n}\n", src),
              CHART_TEXT_OK);
    // 0 and -5 are dropped; the other two are kept but clamped. B 1 would be 60e9 microseconds per
    // beat, more than 32 bits hold, so it becomes 4294967295. The absurdly fast one rounds to 0
    // and is raised to 1, so a beat always lasts some time.
    ASSERT_EQ(src.tempos.size(), 2u);
    EXPECT_EQ(src.tempos[0].usPerQuarter, 4294967295u);
    EXPECT_EQ(src.tempos[1].usPerQuarter, 1u);
}

TEST(ChartText, HugePartsAreRefusedOrCut)
{
    // Ten million notes do not fit the size a chart may have: refused whole, at once.
    std::string line = "0=N 0 0\n";
    // This header is 17 bytes long, the number used when the text is cut further down.
    std::string text = "[ExpertSingle]\n{\n";
    // Each line is 8 bytes, so the text is about 80 MB; reserving it once avoids repeated copying
    // as it grows.
    text.reserve(text.size() + line.size() * 10000000);
    for (int k = 0; k < 10000000; k++)
        text += line;
    TChartSource src;
    EXPECT_EQ(parse(text, src), CHART_TEXT_TOO_LARGE);
    EXPECT_TRUE(src.lists[EXPERT][GUITAR].notes.empty());

    // Within the size, the notes kept stop at the bound and the reader says so.
    text.resize(17 + line.size() * (CHART_TEXT_MAX_EVENTS + 5000));
    // The cut text is the header and whole lines, 5000 more than the bound, and it has no closing
    // brace: a part that runs to the end of the text is still read.
    ASSERT_EQ(parse(text, src), CHART_TEXT_OK);
    EXPECT_EQ(src.lists[EXPERT][GUITAR].notes.size(), (size_t)CHART_TEXT_MAX_EVENTS);
    EXPECT_TRUE(hasLine(src.warnings, "the chart holds more than 1000000 notes and markers; the rest "
                                      "are left out"));
}

// Gives each test its own temporary folder to build a song in. The loading test fills the shared
// track, so it is emptied afterwards for whichever test runs next.
class ChartFolder : public ::testing::Test {
protected:
    TTempDir tmp;
    void TearDown() override { track.reset(); }
    std::string write(const std::string& name, const std::string& text)
    {
        writeFile(tmp.file(name), text);
        return tmp.file(name);
    }
};

TEST_F(ChartFolder, PicksTheChartFile)
{
    // The rules the table fixes: notes.mid wins over notes.chart, letter case does not matter, a
    // name with [Y] or (f) wins over one without, and otherwise the first by name is taken. [Y]
    // also wins over [N], although N sorts first.
    struct {
        std::vector<const char*> files;
        const char* want;
        int kind;
    } cases[] = {
        {{}, "", CHART_SOURCE_NONE},
        {{"song.ini", "other.txt"}, "", CHART_SOURCE_NONE},
        {{"notes.chart", "notes.mid"}, "notes.mid", CHART_SOURCE_MIDI},
        {{"Notes.Chart", "z.chart"}, "Notes.Chart", CHART_SOURCE_TEXT},
        {{"song.chart", "song [Y].chart", "song [N].chart"}, "song [Y].chart", CHART_SOURCE_TEXT},
        {{"b (f).chart", "a.chart"}, "b (f).chart", CHART_SOURCE_TEXT},
        {{"b.chart", "a.chart"}, "a.chart", CHART_SOURCE_TEXT},
        {{"NOTES.MID"}, "NOTES.MID", CHART_SOURCE_MIDI},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.want);
        // A fresh folder for each case, so that files of an earlier one cannot be picked.
        TTempDir dir;
        for (const char* f : c.files)
            writeFile(dir.file(f), std::string("x"));
        char name[CHART_FILE_NAME_SIZE];
        // Every file holds just "x", so the kind can only come from the name.
        EXPECT_EQ(findChartFile(dir.path().c_str(), name, sizeof name), c.kind);
        // The buffer starts uninitialised, so the cases without a chart also prove that an empty
        // name is written.
        EXPECT_STREQ(name, c.want);
    }
    // A folder named like a chart is no chart.
    TTempDir dir;
    dir.mkdir("notes.mid");
    char name[CHART_FILE_NAME_SIZE];
    EXPECT_EQ(findChartFile(dir.path().c_str(), name, sizeof name), CHART_SOURCE_NONE);
}

TEST_F(ChartFolder, LoadsATextChartWithOffsetAndDelay)
{
    std::vector<std::string> lines;
    // Notes at 0 to 9000 ms, so the time of the first one shows the shift directly.
    for (int k = 0; k < 10; k++)
        lines.push_back(std::to_string(1000 * k) + " = N 0 0");
    write("notes.chart", guitarChart(lines, "  Offset = 2\n"));

    // A delay other than 0 replaces the chart's Offset and is not added to it: 2000 stays 2000 and
    // not 4000, and -300 gives -300 and not 1700. A delay of 0 leaves the Offset of 2 seconds in
    // force. The section name is matched in any letter case.
    struct {
        const char* ini;
        int firstTime;
    } cases[] = {
        {nullptr, 2000},
        {"[song]\ndelay = 2000\n", 2000},
        {"[Song]\ndelay = 0\n", 2000},
        {"[SONG]\r\ndelay = -300\r\n", -300},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ini ? c.ini : "no song.ini");
        // Clears the song.ini of the previous case. In the first round there is none, and the
        // failed remove is harmless.
        remove(tmp.file("song.ini").c_str());
        if (c.ini)
            write("song.ini", c.ini);
        EXPECT_EQ(loadSongChart(track, tmp.path().c_str()), CHART_LOAD_OK);
        EXPECT_EQ(track.format, CHART_SOURCE_TEXT);
        EXPECT_STREQ(track.file, "notes.chart");
        // Fatal, because the next line follows the pointer.
        ASSERT_NE(track.difficulty[EXPERT].notes[GUITAR], nullptr);
        EXPECT_EQ(track.difficulty[EXPERT].notes[GUITAR]->time, c.firstTime);
    }

    // song.ini's rules reach the builder: hopo_frequency 1000 makes every other note a hammer-on.
    write("notes.chart", guitarChart({"0 = N 0 0", "1000 = N 1 0"}));
    // The notes are 1000 ticks apart, far past the default reach of 65, so only this setting can
    // turn the second into a hammer-on.
    write("song.ini", "[song]\nhopo_frequency = 1000\n");
    loadSongChart(track, tmp.path().c_str());
    ASSERT_NE(track.difficulty[EXPERT].notes[GUITAR], nullptr);
    EXPECT_EQ(track.difficulty[EXPERT].notes[GUITAR]->next->type, NOTE_HAMMER_ON);

    // A chart file that is no chart gives an empty chart and says why.
    write("notes.chart", "garbage");
    EXPECT_EQ(loadSongChart(track, tmp.path().c_str()), CHART_LOAD_DAMAGED);
    // The load before this one left notes in track, so an empty list proves that a failed load
    // clears the old chart.
    EXPECT_EQ(track.difficulty[EXPERT].notes[GUITAR], nullptr);
    EXPECT_TRUE(hasLine(track.warnings, "the chart file holds no [section]: not a .chart file"));
}

TEST_F(ChartFolder, FoldersWithOnlyAChartAreSongs)
{
    tmp.mkdir("lib/Chart Only");
    // With no song.ini here, the title, artist, album and year checked below can only come from
    // the chart's [Song] section.
    writeFile(tmp.file("lib/Chart Only/notes.chart"),
              std::string("\xEF\xBB\xBF[Song]\r\n{\r\n  Name = \"Title\"\r\n  Artist = \"Who\"\r\n"
                          "  Album = \"LP\"\r\n  Year = \", 1999\"\r\n}\r\n"));
    tmp.mkdir("lib/Mid Only");
    // Four bytes are enough, since the folder is recognised without a complete MIDI file.
    writeFile(tmp.file("lib/Mid Only/notes.mid"), std::string("MThd"));
    tmp.mkdir("lib/Group/Inner");
    writeFile(tmp.file("lib/Group/Inner/song.ini"), std::string("name = In\n"));
    // A stray chart beside a subfolder that holds a song must not turn the group into a song, or
    // Inner could not be reached.
    writeFile(tmp.file("lib/Group/leftover.chart"), std::string("[Song]"));

    TDirBase base = {nullptr, 0};
    std::string root = tmp.file("lib");
    // Borrows the characters of root, which therefore has to stay alive and unchanged while the
    // entries are built.
    base.path = root.c_str();
    TDirEntry chartOnly(&base, nullptr, "Chart Only");
    ASSERT_EQ(chartOnly.kind, DIRENTRY_SONG);
    EXPECT_STREQ(chartOnly.songInfo->name, "Title");
    EXPECT_STREQ(chartOnly.songInfo->artist, "Who");
    EXPECT_STREQ(chartOnly.songInfo->album, "LP");
    EXPECT_STREQ(chartOnly.songInfo->year, "1999");
    TDirEntry midOnly(&base, nullptr, "Mid Only");
    ASSERT_EQ(midOnly.kind, DIRENTRY_SONG);
    // With neither a song.ini nor a text chart to name it, the song takes the name of its folder.
    EXPECT_STREQ(midOnly.songInfo->name, "Mid Only");
    TDirEntry group(&base, nullptr, "Group");
    EXPECT_EQ(group.kind, DIRENTRY_GROUP);
    // A folder named notes.mid makes no song.
    tmp.mkdir("lib/Odd/notes.mid");
    TDirEntry odd(&base, nullptr, "Odd");
    EXPECT_EQ(odd.kind, DIRENTRY_GROUP);
    // An entry that is not a song carries no song info, so code has to check the kind before
    // following the pointer.
    EXPECT_EQ(odd.songInfo, nullptr);
}

}  // namespace
