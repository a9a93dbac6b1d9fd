// A chart's identity: SHA-256 against the standard test vectors, and the chart hash the same for
// a .mid and a .chart of the same notes and for files that differ only in what does not change
// play, but different for any change a player would feel.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "chart/chart_hash.h"
#include "chart/chart_load.h"
#include "chart/chart_source.h"
#include "device/sha256.h"
#include "support/midi_writer.h"

namespace {

std::string hexOf(const uint8_t digest[SHA256_SIZE])
{
    char hex[SHA256_HEX_SIZE];
    sha256Hex(digest, hex);
    return hex;
}

// The digest of bytes fed in pieces of the given size (0: all at once).
std::string sha256Of(const std::string& bytes, size_t piece = 0)
{
    TSha256 hash;
    if (piece == 0) {
        hash.add(bytes.data(), bytes.size());
    } else {
        for (size_t at = 0; at < bytes.size(); at += piece)
            hash.add(bytes.data() + at, bytes.size() - at < piece ? bytes.size() - at : piece);
    }
    uint8_t digest[SHA256_SIZE];
    hash.finish(digest);
    return hexOf(digest);
}

std::string counting(size_t n)
{
    std::string s;
    for (size_t i = 0; i < n; i++)
        s += (char)((i * 7) & 255);
    return s;
}

TEST(Sha256, StandardVectorsAndBlockEdges)
{
    struct TCase {
        std::string message;
        const char* digest;
    } cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrl"
         "mnopqrsmnopqrstnopqrstu",
         "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
        // Lengths about the edges of a block and of its padding.
        {counting(55), "576a1bf8d4478657e6dc4af9398544765c2a92cde28478b019235cfed315fc09"},
        {counting(56), "9b20501dfd1d99161c257950f3444f3e49230c351c5c8e0943ef369f85f5205d"},
        {counting(63), "30b345906b493f06f69444b6521113511c242f30e29840462950035043682f1e"},
        {counting(64), "d8bc63b4fc1156e5e7d95a418b9bf54cd3174bedbc2db40f74895349b229b3c0"},
        {counting(65), "1ee23b0fbcaecc1aff4a9e8f1645f35ab2c8e13609cd73b68df8b5e3f63ce073"},
        {counting(119), "7a6589821178918ca8d9edaba5abfc1e9b2669564f4469b66885379c1530b2c8"},
        {counting(120), "655250427d56b1b0eeb8497d21428704273458a01772d6881b65c0abac0f8a98"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.message.size());
        EXPECT_EQ(sha256Of(c.message), c.digest);
        for (size_t piece : {1, 3, 63, 64, 65})
            EXPECT_EQ(sha256Of(c.message, piece), c.digest) << "in pieces of " << piece;
    }
}

// ---- the chart hash ----

// A song described once and written as a .mid or a .chart. Ticks are of a 192-per-beat
// resolution; the .mid may use another division (the same times, scaled).
struct TSpecNote {
    int tick, lane, length;
};
struct TSongSpec {
    std::vector<TSpecNote> guitar, drums;
    std::vector<std::pair<int, int>> star;   // guitar: first tick, length in ticks
    std::vector<std::pair<int, int>> solos;  // guitar: first and last tick
    int secondTempoTick = 1920;              // 120 bpm, then 150 bpm from here
};

TSongSpec someSong()
{
    TSongSpec s;
    for (int k = 0; k < 14; k++) {
        int tick = 384 + 192 * k;
        s.guitar.push_back({tick, k % 5, k % 3 == 0 ? 96 : 0});
        s.drums.push_back({tick, (k * 3) % 5, 0});
    }
    // A chord whose notes end apart (green and blue), then a three-note chord.
    s.guitar.push_back({3200, 0, 384});
    s.guitar.push_back({3200, 3, 96});
    s.guitar.push_back({3800, 1, 0});
    s.guitar.push_back({3800, 2, 0});
    s.guitar.push_back({3800, 4, 0});
    s.star = {{768, 400}};
    s.solos = {{2304, 2880}};
    return s;
}

// Extra things a file may hold that do not change play.
enum { EXTRA_NONE = 0, EXTRA_NOISE = 1, EXTRA_REVERSED = 2 };

std::string chartText(const TSongSpec& s, int extra)
{
    std::string t = "[Song]\n{\n  Resolution = 192\n";
    if (extra & EXTRA_NOISE)
        t += "  Name = \"Another Title\"\n  Artist = \"Someone\"\n  Charter = \"Me\"\n"
             "// a comment line\n";
    t += "}\n[SyncTrack]\n{\n  0 = TS 4\n  0 = B 120000\n  " + std::to_string(s.secondTempoTick) +
         " = B 150000\n}\n";
    if (extra & EXTRA_NOISE)
        t += "[Events]\n{\n  0 = E \"section Intro\"\n  2000 = E \"section Verse\"\n}\n"
             "[SomethingNew]\n{\n  0 = Q 1 2 3\n}\n";
    std::vector<std::string> guitar, drums;
    for (const TSpecNote& n : s.guitar)
        guitar.push_back(std::to_string(n.tick) + " = N " + std::to_string(n.lane) + " " +
                         std::to_string(n.length));
    for (const auto& p : s.star)
        guitar.push_back(std::to_string(p.first) + " = S 2 " + std::to_string(p.second));
    for (const auto& p : s.solos) {
        guitar.push_back(std::to_string(p.first) + " = E solo");
        guitar.push_back(std::to_string(p.second) + " = E soloend");
    }
    for (const TSpecNote& n : s.drums)
        drums.push_back(std::to_string(n.tick) + " = N " + std::to_string(n.lane) + " " +
                        std::to_string(n.length));
    // Lines in tick order; reversed, the lines of one tick come the other way round.
    auto tickOf = [](const std::string& line) { return std::stoi(line); };
    for (std::vector<std::string>* lines : {&guitar, &drums}) {
        std::stable_sort(lines->begin(), lines->end(), [&](const std::string& a, const std::string& b) {
            return tickOf(a) < tickOf(b);
        });
        if (extra & EXTRA_REVERSED)
            std::stable_sort(lines->begin(), lines->end(),
                             [&](const std::string& a, const std::string& b) {
                                 return tickOf(a) < tickOf(b) ||
                                        (tickOf(a) == tickOf(b) && a > b);
                             });
    }
    t += "[ExpertSingle]\n{\n";
    for (const std::string& l : guitar)
        t += "  " + l + "\n";
    t += "}\n[ExpertDrums]\n{\n";
    for (const std::string& l : drums)
        t += "  " + l + "\n";
    t += "}\n";
    if (extra & EXTRA_NOISE)
        t += "[ExpertKeyboard]\n{\n  384 = N 0 0\n}\n";
    return t;
}

TBytes midiBytes(const TSongSpec& s, int division, int extra)
{
    auto at = [division](int tick) { return (uint32_t)((long long)tick * division / 192); };
    std::vector<TMidiTrackWriter> tracks(extra & EXTRA_NOISE ? 5 : 3);
    tracks[0].trackName(0, "Song").timeSignature(0, 4, 2, 24).tempo(0, 500000);
    tracks[0].tempo(at(s.secondTempoTick), 400000);
    tracks[1].trackName(0, "PART GUITAR");
    tracks[2].trackName(0, "PART DRUMS");
    const int EXPERT_BASE = 96;
    std::vector<TSpecNote> guitar = s.guitar, drums = s.drums;
    if (extra & EXTRA_REVERSED) {
        std::reverse(guitar.begin(), guitar.end());
        std::reverse(drums.begin(), drums.end());
    }
    for (const auto& p : s.star)
        tracks[1].note(at(p.first), at(p.second), 116);
    for (const auto& p : s.solos)  // the marker's last tick is the one before its note-off
        tracks[1].note(at(p.first), at(p.second) - at(p.first) + 1, 103);
    for (const TSpecNote& n : guitar)  // a note of no length still has a note-off after it
        tracks[1].note(at(n.tick), n.length ? at(n.length) : 1, EXPERT_BASE + n.lane);
    for (const TSpecNote& n : drums)
        tracks[2].note(at(n.tick), 1, EXPERT_BASE + n.lane);
    if (extra & EXTRA_NOISE) {
        tracks[1].text(at(384), "a comment on the guitar part");
        tracks[3].trackName(0, "EVENTS").text(0, "[section Intro]").text(at(2000), "[section Verse]");
        tracks[4].trackName(0, "PART SOMETHING ELSE").note(at(384), 10, 96);
    }
    return midiFile(1, division, tracks);
}

struct TLoaded {
    std::string whole;
    std::string list[DIFFICULTY_COUNT][INSTRUMENT_COUNT];
    int notes = 0;
};

// Loads the song folder as the game does and takes its hashes.
TLoaded load(const std::string& dir)
{
    TLoaded out;
    TTrackInfo chart;
    EXPECT_EQ(loadChart(chart, dir.c_str(), TChartRules()), 0) << dir;
    uint8_t digest[SHA256_SIZE];
    chartHash(chart, digest);
    out.whole = hexOf(digest);
    for (int d = 0; d < DIFFICULTY_COUNT; d++) {
        for (int i = 0; i < INSTRUMENT_COUNT; i++) {
            chartListHash(chart, d, i, digest);
            out.list[d][i] = hexOf(digest);
            out.notes += countNotes(chart.difficulty[d].notes[i]);
        }
    }
    chart.reset();
    return out;
}

TLoaded loadChart(TTempDir& tmp, const std::string& name, const std::string& text)
{
    std::string dir = tmp.file(name);
    tmp.mkdir(name);
    EXPECT_TRUE(writeFile(dir + "/notes.chart", text));
    return load(dir);
}

TLoaded loadMidi(TTempDir& tmp, const std::string& name, const TBytes& midi)
{
    std::string dir = tmp.file(name);
    tmp.mkdir(name);
    EXPECT_TRUE(writeFile(dir + "/notes.mid", midi));
    return load(dir);
}

const int EXPERT = 3, GUITAR = 0, DRUM = 2;

TEST(ChartHash, TheSameNotesFromEitherFormatAndWhateverElseTheFileHolds)
{
    TTempDir tmp;
    TSongSpec song = someSong();
    TLoaded base = loadChart(tmp, "chart", chartText(song, EXTRA_NONE));
    ASSERT_EQ(base.notes, 30);  // 16 guitar notes (two of them chords), 14 drum notes
    EXPECT_EQ(base.whole.size(), 64u);
    EXPECT_NE(base.list[EXPERT][GUITAR], base.list[EXPERT][DRUM]);

    struct TCase {
        const char* name;
        TLoaded loaded;
    } cases[] = {
        {"chart with metadata, comments, sections, unknown parts", loadChart(tmp, "noise", chartText(song, EXTRA_NOISE))},
        {"chart with the lines of each tick reversed", loadChart(tmp, "reversed", chartText(song, EXTRA_REVERSED))},
        {"mid at 192", loadMidi(tmp, "mid192", midiBytes(song, 192, EXTRA_NONE))},
        {"mid at 480", loadMidi(tmp, "mid480", midiBytes(song, 480, EXTRA_NONE))},
        {"mid with text, sections and an unknown track", loadMidi(tmp, "midnoise", midiBytes(song, 192, EXTRA_NOISE))},
        {"mid with the events of each tick reversed", loadMidi(tmp, "midrev", midiBytes(song, 192, EXTRA_REVERSED))},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.loaded.notes, base.notes);
        EXPECT_EQ(c.loaded.whole, base.whole);
        for (int d = 0; d < DIFFICULTY_COUNT; d++)
            for (int i = 0; i < INSTRUMENT_COUNT; i++)
                EXPECT_EQ(c.loaded.list[d][i], base.list[d][i]) << d << " " << i;
    }
}

// Any change a player would feel changes the whole chart's hash, and the hash of the list it
// is in (a change of the tempo map, of every list that moves with it).
TEST(ChartHash, EveryChangeOfPlayChangesIt)
{
    TTempDir tmp;
    TSongSpec song = someSong();
    TLoaded base = loadChart(tmp, "base", chartText(song, EXTRA_NONE));
    struct TCase {
        const char* name;
        void (*change)(TSongSpec&);
        bool guitarChanges, drumsChange;
    } cases[] = {
        {"a note one tick later", [](TSongSpec& s) { s.guitar[5].tick += 1; }, true, false},
        {"a note on another lane", [](TSongSpec& s) { s.drums[2].lane = (s.drums[2].lane + 1) % 5; }, false, true},
        {"a longer sustain", [](TSongSpec& s) { s.guitar[0].length += 96; }, true, false},
        {"one note of a chord ending later", [](TSongSpec& s) { s.guitar[15].length += 48; }, true, false},
        {"a longer star-power phrase", [](TSongSpec& s) { s.star[0].second += 192; }, true, false},
        {"a solo starting later", [](TSongSpec& s) { s.solos[0].first += 192; }, true, false},
        {"the tempo changing later", [](TSongSpec& s) { s.secondTempoTick += 192; }, true, true},
        // Drum marks that leave the pads alone: a yellow struck as a cymbal (which also makes
        // the kit pro), an accent on a red and a kick played only on Expert+.
        {"a cymbal flag on a yellow", [](TSongSpec& s) { s.drums.push_back({1152, 66, 0}); }, false, true},
        {"an accent on a red", [](TSongSpec& s) { s.drums.push_back({768, 34, 0}); }, false, true},
        {"a kick made a 2x kick", [](TSongSpec& s) { s.drums[0].lane = 32; }, false, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TSongSpec changed = song;
        c.change(changed);
        TLoaded got = loadChart(tmp, c.name, chartText(changed, EXTRA_NONE));
        EXPECT_NE(got.whole, base.whole);
        EXPECT_EQ(got.list[EXPERT][GUITAR] != base.list[EXPERT][GUITAR], c.guitarChanges);
        EXPECT_EQ(got.list[EXPERT][DRUM] != base.list[EXPERT][DRUM], c.drumsChange);
    }
}

}  // namespace
