// chordvolt-inspect, run as a program on song folders the tests write.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <sys/wait.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iterator>
#include <fstream>
#include <sstream>
#include <random>
#include <string>
#include <vector>

#include "support/midi_writer.h"
#include "support/ogg_fixture.h"
#include "support/png_fixture.h"
#include "support/stem_fixture.h"

namespace {

struct TRun {
    int status;
    std::string out, err;
};

// Runs the inspector in the folder cwd (high-score files are looked up there).
TRun inspect(const std::string& cwd, const std::string& args)
{
    std::string errFile = cwd + "/stderr.txt";
    std::string command = "cd '" + cwd + "' && '" CHORDVOLT_BINARY_DIR "/tools/chordvolt-inspect' " +
                          args + " 2>'" + errFile + "'";
    TRun run;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return {-1, "", "popen failed"};
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        run.out.append(buffer, n);
    int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream err(errFile);
    std::stringstream text;
    text << err.rdbuf();
    run.err = text.str();
    remove(errFile.c_str());
    return run;
}

// Ten notes, one tick per millisecond: lanes 0 and 1 alternating 100 ms apart (hammer-ons after
// the first), and a chord at 2000 ms.
TBytes tenNoteChart()
{
    std::vector<TMidiTrackWriter> t(2);
    t[0].tempo(0, 480000);
    for (int k = 0; k < 9; k++)
        t[1].note(100 * (uint32_t)k, 50, 96 + k % 2);
    t[1].note(2000, 30, 96).note(2000, 40, 98);
    return midiFile(1, 480, t);
}

// The hashes printed are pinned: a score server indexes charts by them, so the canonical form
// (README, "The chart's identity") changes only with its version. The list hash of the .chart
// below was also worked out by hand from that description.
TEST(InspectTool, ChartPrintsEveryListWithTheDelay)
{
    TTempDir tmp;
    writeSong(tmp.path() + "/Song", "name=S\ndelay=-100\n", tenNoteChart());
    TRun run = inspect(tmp.path(), "chart Song/");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out,
              "{\"signature\": 5098, \"hash\": "
              "\"37e08593c03dde7d760b18b057b95a7471477893f51711711b5af563ab2d1c00\", "
              "\"format\": \"mid\", \"file\": \"notes.mid\",\n"
              " \"sections\": [],\n"
              " \"lists\": [\n"
              "  {\"difficulty\": 3, \"instrument\": 0, "
              "\"hash\": \"3bbc4d7b64b58a0a865a7fe0e2df4aded9ab08aa60ad3852bedb456e77f539cb\", "
              "\"notes\": [[-100, 1, 50, 0], [0, 2, 50, 2], "
              "[100, 1, 50, 2], [200, 2, 50, 2], [300, 1, 50, 2], [400, 2, 50, 2], [500, 1, 50, 2], "
              "[600, 2, 50, 2], [700, 1, 50, 2], [1900, 5, 30, 1]], \"starPower\": [], \"solos\": []}\n"
              "]}\n");

    // Without song.ini there is no delay; a file that is no MIDI file gives no lists.
    writeSong(tmp.path() + "/Bare", "", tenNoteChart());
    remove((tmp.path() + "/Bare/song.ini").c_str());
    run = inspect(tmp.path(), "chart " + tmp.path() + "/Bare");
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("\"notes\": [[0, 1, 50, 0]"), std::string::npos) << run.out;
    writeFile(tmp.path() + "/Bare/notes.mid", std::string("text"));
    run = inspect(tmp.path(), "chart Bare");
    // The hash of a chart without lists: "chordvolt-chart-1", no beat lines, twelve lists absent.
    EXPECT_EQ(run.out, "{\"signature\": 0, \"hash\": "
                       "\"bfc89333da138830482a43df6ccede1b9d7e76db8376033a4da6eb475e4bbce8\", "
                       "\"format\": \"mid\", \"file\": \"notes.mid\",\n"
                       " \"sections\": [],\n \"lists\": []}\n");
}

// A .chart at 120 BPM and resolution 192 (a beat is 500 ms) with Offset 1, sections, star
// power and a solo; song.ini's delay of 0 leaves the Offset in force.
const char* const textChart =
    "[Song]\n{\n  Resolution = 192\n  Offset = 1\n}\n[SyncTrack]\n{\n  0 = B 120000\n}\n"
    "[Events]\n{\n  0 = E \"section Intro\"\n  768 = E \"section Verse \"A\"\"\n}\n"
    "[ExpertSingle]\n{\n  0 = N 0 0\n  0 = N 1 0\n  96 = N 2 96\n  144 = N 4 0\n  192 = N 7 0\n"
    "  192 = N 5 0\n  384 = N 0 0\n  384 = N 6 0\n  576 = N 1 0\n  768 = N 1 0\n  960 = N 3 0\n"
    "  1152 = N 0 0\n  1344 = N 2 0\n  0 = S 2 384\n  500 = E solo\n  960 = E soloend\n}\n"
    "[ExpertKeyboard]\n{\n  0 = N 0 0\n}\n";

TEST(InspectTool, ChartReadsTextChartsWithTheirPhrases)
{
    TTempDir tmp;
    writeSong(tmp.path() + "/Text", "name=T\ndelay=0\n");
    writeFile(tmp.path() + "/Text/notes.chart", std::string(textChart));
    TRun run = inspect(tmp.path(), "chart Text");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out,
              "{\"signature\": 24916, \"hash\": "
              "\"7ab6f58c9f300500450bd155eea11b4c334a60647c37c5e2150e7a89b4b1939a\", "
              "\"format\": \"chart\", \"file\": \"notes.chart\",\n"
              " \"sections\": [[1000, \"Intro\"], [3000, \"Verse \\\"A\\\"\"]],\n"
              " \"lists\": [\n"
              "  {\"difficulty\": 3, \"instrument\": 0, "
              "\"hash\": \"1c7cd854845ccd26ba331cb3f402529695928d9910110ca3a1e77a923808a337\", "
              "\"notes\": [[1000, 3, 0, 1], [1250, 4, 250, 0], "
              "[1375, 16, 0, 2], [1500, 0, 0, 0], [2000, 1, 0, 3], [2500, 2, 0, 0], [3000, 2, 0, 0], "
              "[3500, 8, 0, 0], [4000, 1, 0, 0], [4500, 4, 0, 0]], \"starPower\": [[1000, 1997]], \"solos\": [[2302, 3500]]}\n"
              "]}\n");
}

TEST(InspectTool, ChartPrintsDrumListsWithKitFillsAndPadMasks)
{
    // One tick a millisecond (res 192 at 312.5 BPM): a pro kit (a cymbal flag), a fill whose
    // end tick counts, a roll, an accent, a ghost and a 2x kick on a tick of its own.
    std::string chart = "[Song]\n{\n  Resolution = 192\n}\n[SyncTrack]\n{\n  0 = B 312500\n}\n"
                        "[ExpertDrums]\n{\n  0 = N 0 0\n  0 = N 2 0\n  0 = N 66 0\n"
                        "  100 = N 1 0\n  100 = N 34 0\n  200 = N 3 0\n  200 = N 42 0\n"
                        "  250 = N 32 0\n  300 = N 4 0\n  300 = S 64 100\n  500 = S 65 50\n";
    for (int k = 0; k < 6; k++)
        chart += "  " + std::to_string(500 + 10 * k) + " = N 1 0\n";
    chart += "}\n";
    TTempDir tmp;
    writeSong(tmp.path() + "/Drums", "name=D\n");
    writeFile(tmp.path() + "/Drums/notes.chart", chart);
    TRun run = inspect(tmp.path(), "chart Drums");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_NE(run.out.find("{\"difficulty\": 3, \"instrument\": 2, \"hash\": \""), std::string::npos);
    EXPECT_NE(run.out.find("\", \"kit\": \"pro\", "
                           "\"fills\": [[300, 400]], \"rolls\": [[500, 549, 1, 2]], "
                           "\"notes\": [[0, 5, 0, 1, 4, 0, 0, 0], [100, 2, 0, 0, 0, 2, 0, 0], "
                           "[200, 8, 0, 0, 0, 0, 8, 0], [250, 1, 0, 0, 0, 0, 0, 1], "
                           "[300, 16, 0, 0, 0, 0, 0, 0], [500, 2, 0, 0, 0, 0, 0, 0]"),
              std::string::npos)
        << run.out;
}

TEST(InspectTool, SongPrintsMetadataAndHighscores)
{
    TTempDir tmp;
    writeSong(tmp.path() + "/songs/Foo", "artist=A \"B\"\ndelay=12\n");
    TBytes scores = {2, 0, 0, 0};
    scores.resize(484, 0);
    size_t drumHard = 4 + 40 * (4 * 2 + 2);
    scores[drumHard] = 5;
    scores[drumHard + 4] = 'Z';
    writeFile(tmp.path() + "/highscore_A__B__Foo.dat", scores);

    TRun run = inspect(tmp.path(), "song songs/Foo");
    EXPECT_EQ(run.status, 0);
    const char* parts[] = {
        "\"name\": \"Foo\", \"artist\": \"A \\\"B\\\"\", \"unlock_id\": null, \"delay\": 12",
        "\"highscoreFile\": \"./highscore_A__B__Foo.dat\", \"difficultyDone\": 2",
        "{\"score\": 5, \"scoreName\": \"Z\", \"percentage\": 0, \"percentageName\": \"\"}, {\"score\": 0,",
    };
    for (const char* part : parts)
        EXPECT_NE(run.out.find(part), std::string::npos) << part << "\n" << run.out;
}

TEST(InspectTool, LibraryPrintsTheSortedTree)
{
    TTempDir tmp;
    writeSong(tmp.path() + "/lib/b", "");
    writeSong(tmp.path() + "/lib/G/inner", "name=In\nunlock_id=1");
    writeSong(tmp.path() + "/lib/key", "unlock_id=9");
    tmp.mkdir("lib/tutorial");
    TRun run = inspect(tmp.path(), "library lib");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out,
              "{\"entries\": [\n"
              "  {\"name\": \"key\", \"kind\": 1, \"title\": \"key\", \"artist\": null, \"unlock_id\": \"9\", \"chart\": null, \"instruments\": [], \"lengthMs\": -1},\n"
              "  {\"name\": \"G\", \"kind\": 0, \"children\": [\n"
              "      {\"name\": \"inner\", \"kind\": 1, \"title\": \"In\", \"artist\": null, \"unlock_id\": \"1\", \"chart\": null, \"instruments\": [], \"lengthMs\": -1}\n"
              "    ]},\n"
              "  {\"name\": \"b\", \"kind\": 1, \"title\": \"b\", \"artist\": null, \"unlock_id\": null, \"chart\": null, \"instruments\": [], \"lengthMs\": -1}\n"
              "],\n"
              " \"songCount\": 3}\n");
}

TEST(InspectTool, LibraryThroughACacheShowsChartsAndScansOnlyChanges)
{
    TTempDir tmp;
    writeSong(tmp.path() + "/lib/m", "song_length = 90000", generatedChart(12, 2));
    writeSong(tmp.path() + "/lib/n", "name = N");
    const std::string song =
        "  {\"name\": \"m\", \"kind\": 1, \"title\": \"m\", \"artist\": null, \"unlock_id\": null, "
        "\"chart\": \"mid\", \"instruments\": [0], \"lengthMs\": 90000}";
    TRun first = inspect(tmp.path(), "library lib --cache lib.cache");
    EXPECT_EQ(first.status, 0);
    EXPECT_NE(first.out.find(song), std::string::npos) << first.out;
    EXPECT_NE(first.err.find("library cache: new, 0 reused, 2 scanned"), std::string::npos)
        << first.err;
    TRun second = inspect(tmp.path(), "library lib --cache lib.cache");
    EXPECT_EQ(second.out, first.out);
    EXPECT_NE(second.err.find("library cache: read, 2 reused, 0 scanned"), std::string::npos)
        << second.err;
    writeSong(tmp.path() + "/lib/n", "name = Now longer");
    TRun third = inspect(tmp.path(), "library lib --cache lib.cache");
    EXPECT_NE(third.err.find("library cache: read, 1 reused, 1 scanned"), std::string::npos)
        << third.err;
    EXPECT_NE(third.out.find("\"title\": \"Now longer\""), std::string::npos) << third.out;
}

// A raw 16-bit stream at another rate or channel count, for a stem the game cannot play right.
bool writeOggAs(const std::string& path, int rate, int channels, int frames)
{
    std::string raw;
    for (int i = 0; i < frames * channels; i++) {
        short v = (short)(8000 * ((i / 50) % 2 ? 1 : -1));
        raw += (char)(v & 0xFF);
        raw += (char)((v >> 8) & 0xFF);
    }
    if (!writeBytes(path + ".raw", raw))
        return false;
    std::string command = "oggenc -Q -r -B 16 -R " + std::to_string(rate) + " -C " +
                          std::to_string(channels) + " -o '" + path + "' '" + path + ".raw'";
    bool ok = system(command.c_str()) == 0;
    remove((path + ".raw").c_str());
    return ok;
}

// The stems of a well-made song, three seconds each (the chart's notes end at two), encoded once
// for all cases of the process and removed with the process.
const std::string& goodStems()
{
    static TTempDir dir;
    static bool made = false;
    if (!made) {
        for (const char* stem : {"song.ogg", "guitar.ogg", "rhythm.ogg", "drums.ogg"})
            writeOggFile(dir.file(stem), toneSamples(132300, 440, 0.3));
        writeOggFile(dir.file("long.ogg"), toneSamples(198450, 440, 0.3));
        writeOggFile(dir.file("short.ogg"), toneSamples(44100, 440, 0.3));
        writeOggAs(dir.file("mono48k.ogg"), 48000, 1, 144000);
        made = true;
    }
    return dir.path();
}

void copyStem(const std::string& from, const std::string& songDir, const char* stem)
{
    std::filesystem::copy_file(goodStems() + "/" + from, songDir + "/" + stem,
                               std::filesystem::copy_options::overwrite_existing);
}

// Each case spoils one thing of a playable song; the checker names it on a line of its own,
// and its status says whether the game could still play the song.
TEST(InspectTool, CheckNamesWhatTheGameDropsOrBends)
{
    using Song = const std::string&;
    struct Case {
        const char* what;
        std::function<void(Song)> spoil;
        int status;
        const char* line;  // expected as a whole line of the output
    } cases[] = {
        {"nothing", [](Song) {}, 0, "No problems found."},
        {"no notes.mid", [](Song d) { remove((d + "/notes.mid").c_str()); }, 1,
         "notes.mid: missing or unreadable; the song has no notes"},
        {"empty notes.mid", [](Song d) { writeFile(d + "/notes.mid", std::string()); }, 1,
         "notes.mid: empty; the song has no notes"},
        {"text notes.mid", [](Song d) { writeFile(d + "/notes.mid", std::string("notes here")); }, 1,
         "notes.mid: not a MIDI file (it does not start with an \"MThd\" header)"},
        {"SMPTE timing",
         [](Song d) {
             TBytes midi = tenNoteChart();
             midi[12] = 0xE7;  // -25 frames per second,
             midi[13] = 0x28;  // 40 ticks per frame
             writeFile(d + "/notes.mid", midi);
         },
         1, "notes.mid: uses SMPTE time-code timing; the game reads only charts timed in ticks "
            "per quarter note"},
        {"no chart keys",
         [](Song d) {
             std::vector<TMidiTrackWriter> t(1);
             for (int k = 0; k < 12; k++)
                 t[0].note(100 * (uint32_t)k, 50, 66 + k % 5);
             writeFile(d + "/notes.mid", midiFile(0, 480, t));
         },
         1, "notes.mid: no notes on the chart keys (60-64 Easy, 72-76 Normal, 84-88 Hard, 96-100 "
            "Expert)"},
        {"a note never released",
         [](Song d) {
             std::vector<TMidiTrackWriter> t(2);
             for (int k = 0; k < 10; k++)
                 t[1].note(100 * (uint32_t)k, 50, 96);
             t[1].noteOn(3000, 97).noteOn(3000, 99);
             writeFile(d + "/notes.mid", midiFile(1, 480, t));
         },
         0, "notes.mid: track 2 (Guitar): key 97 (Expert red) and others is switched on and never "
            "released; the game drops such notes"},
        {"a short list",
         [](Song d) {
             std::vector<TMidiTrackWriter> t(3);
             for (int k = 0; k < 10; k++)
                 t[1].note(100 * (uint32_t)k, 50, 96);
             for (int k = 0; k < 9; k++)
                 t[2].note(100 * (uint32_t)k, 50, 60);
             writeFile(d + "/notes.mid", midiFile(1, 480, t));
         },
         0, "notes.mid: Easy Bass has only 9 notes; the game drops a part with fewer than 10"},
        {"only short lists",
         [](Song d) {
             std::vector<TMidiTrackWriter> t(1);
             t[0].note(0, 50, 60);
             writeFile(d + "/notes.mid", midiFile(0, 480, t));
         },
         1, "notes.mid: every part has fewer than 10 notes, so no part is left to play"},
        {"a track cut short",
         [](Song d) {
             TBytes midi = tenNoteChart();
             midi.resize(midi.size() - 4);  // the end-of-track event and its delta time
             writeFile(d + "/notes.mid", midi);
         },
         0, "notes.mid: track 2 (Guitar) is cut short: its data ends before its end-of-track "
            "event, and notes after the cut are lost"},
        {"a part the game does not play",
         [](Song d) {
             std::vector<TMidiTrackWriter> t(3);
             t[1].trackName(0, "PART GUITAR");
             t[2].trackName(0, "PART KEYS");
             for (int k = 0; k < 10; k++) {
                 t[1].note(100 * (uint32_t)k, 50, 96);
                 t[2].note(100 * (uint32_t)k, 50, 96);
             }
             writeFile(d + "/notes.mid", midiFile(1, 480, t));
         },
         0, "notes.mid: track 3 \"PART KEYS\" is a part the game does not play; it is skipped"},
        {"named tracks, none the game plays",
         [](Song d) {
             std::vector<TMidiTrackWriter> t(2);
             t[1].trackName(0, "PART VOCALS");
             for (int k = 0; k < 10; k++)
                 t[1].note(100 * (uint32_t)k, 50, 96);
             writeFile(d + "/notes.mid", midiFile(1, 480, t));
         },
         1, "notes.mid: no notes on the chart keys (60-64 Easy, 72-76 Normal, 84-88 Hard, 96-100 "
            "Expert) in a track the game reads"},
        {"no song.ini", [](Song d) { remove((d + "/song.ini").c_str()); }, 0,
         "song.ini: missing; the song is listed by its chart's own title or its folder name, with "
         "no delay"},
        {"no song.ini and no chart",
         [](Song d) {
             remove((d + "/song.ini").c_str());
             remove((d + "/notes.mid").c_str());
         },
         1, "no song.ini, notes.mid or notes.chart: the game takes this folder for a group of songs"},
        {"a .chart beside notes.mid", [](Song d) { writeFile(d + "/notes.chart", std::string(textChart)); },
         0, "notes.mid and notes.chart are both here; the game reads notes.mid"},
        {"a .chart with a part the game does not play",
         [](Song d) {
             remove((d + "/notes.mid").c_str());
             writeFile(d + "/notes.chart", std::string(textChart));
         },
         0, "notes.chart: the chart's keys part (Keyboard) is not played"},
        {"a .chart with too few notes",
         [](Song d) {
             remove((d + "/notes.mid").c_str());
             writeFile(d + "/notes.chart", std::string("[Song]\n{\nResolution = 192\n}\n[SyncTrack]\n"
                                                       "{\n}\n[ExpertSingle]\n{\n0 = N 0 0\n}\n"));
         },
         1, "notes.chart: every part has fewer than 10 notes, so no part is left to play"},
        {"delay with a unit", [](Song d) { writeFile(d + "/song.ini", std::string("delay = 12ms\n")); },
         0, "song.ini: delay \"12ms\" is not a whole number of milliseconds; the game reads it as 12"},
        {"delay too large",
         [](Song d) { writeFile(d + "/song.ini", std::string("\xEF\xBB\xBF" "Delay=99999999999999999999\n")); },
         0, "song.ini: delay 99999999999999999999 is out of range; the game takes 2147483647"},
        // Missing stems, other rates, mono and other codecs are all played right: no line.
        {"a missing stem", [](Song d) { remove((d + "/rhythm.ogg").c_str()); }, 0, "No problems found."},
        {"a mono 48 kHz stem", [](Song d) { copyStem("mono48k.ogg", d, "guitar.ogg"); }, 0,
         "No problems found."},
        {"a stem that is no audio", [](Song d) { writeFile(d + "/drums.ogg", std::string("RIFF....")); },
         0, "drums.ogg: cannot be decoded (not Ogg Vorbis, Ogg Opus, MP3 or WAV); that part stays silent"},
        {"a stem too long", [](Song d) { copyStem("long.ogg", d, "drums.ogg"); }, 0,
         "drums.ogg: 1.5 s longer than song.ogg (4.5 s against 3.0 s); the parts drift apart or "
         "stop early"},
        {"a stem in a codec the game does not play",
         [](Song d) {
             remove((d + "/song.ogg").c_str());
             writeFile(d + "/song.m4a", std::string("\0\0\0\x1C" "ftypM4A \0\0\0\0M4A mp42isom", 28));
         },
         0, "song.m4a: AAC, which the game does not play (it plays Ogg Vorbis, Ogg Opus, MP3 and "
            "WAV); the file is passed over and its part stays silent"},
        {"an Ogg stem under another name",
         [](Song d) {
             std::filesystem::rename(d + "/guitar.ogg", d + "/guitar.flac");
         },
         0, "guitar.flac: vorbis audio under a name the game does not look for (it looks for .ogg, "
            ".opus, .mp3 and .wav); the file is passed over and its part stays silent"},
        {"AAC under an Ogg name",
         [](Song d) {
             writeFile(d + "/drums.ogg", std::string("\0\0\0\x1C" "ftypM4A \0\0\0\0M4A mp42isom", 28));
         },
         0, "drums.ogg: cannot be decoded (not Ogg Vorbis, Ogg Opus, MP3 or WAV: it is AAC); that "
            "part stays silent"},
        {"notes past the music's end",
         [](Song d) {
             for (const char* stem : {"song.ogg", "guitar.ogg", "rhythm.ogg", "drums.ogg"})
                 copyStem("short.ogg", d, stem);
         },
         0, "notes.mid: the notes run to 2.0 s but the music ends at 1.0 s; the song ends with its "
            "music, and the notes after it are never played"},
        {"an empty song.ini", [](Song d) { writeFile(d + "/song.ini", std::string()); }, 0,
         "song.ini: empty; the game lists the song by its folder name (S) with no artist, and "
         "takes no delay"},
        {"a .chart cut inside a section",
         [](Song d) {
             remove((d + "/notes.mid").c_str());
             std::string chart = "[Song]\n{\n  Resolution = 192\n}\n[SyncTrack]\n{\n  0 = B 120000\n}\n"
                                 "[ExpertSingle]\n{\n";
             for (int k = 0; k < 12; k++)
                 chart += "  " + std::to_string(96 * k) + " = N " + std::to_string(k % 5) + " 0\n";
             writeFile(d + "/notes.chart", chart + "  1152 = N");
         },
         0, "notes.chart: the file ends inside [ExpertSingle] before its closing \"}\": it was cut "
            "short, and what followed is lost"},
        {"a notes.chart of random bytes",
         [](Song d) {
             remove((d + "/notes.mid").c_str());
             std::string noise;
             for (uint32_t k = 0, x = 12345; k < 4000; k++, x = x * 1103515245 + 12345)
                 noise += (char)(x >> 24);
             writeFile(d + "/notes.chart", noise);
         },
         1, "notes.chart: no chart can be read from it"},
        {"album art that is no picture",
         [](Song d) { writeFile(d + "/album.png", std::string("not a picture")); }, 0,
         "album.png: neither a PNG nor a JPEG picture; the song list shows no album art"},
        {"album art larger than the game decodes",
         [](Song d) { writePng(d + "/Album.PNG", 5000, 1, PNG_COLOR_TYPE_GRAY, 8, TBytes(5000, 128)); },
         0, "Album.PNG: larger than 4096 pixels on a side (or empty), more than the game decodes; "
            "the song list shows no album art"},
        {"a cover song.ini names that is not there",
         [](Song d) { writeFile(d + "/song.ini", std::string("name=S\ncover=front.jpg\n")); }, 0,
         "song.ini: cover \"front.jpg\" is not a file in the song folder"},
        {"a folder of songs",
         [](Song d) {
             remove((d + "/song.ini").c_str());
             remove((d + "/notes.mid").c_str());
             writeSong(d + "/Inner", "name=I\n", tenNoteChart());
         },
         1, "S is a folder of 1 song, not a song: check each song folder in it, such as S/Inner"},
        {"no stems",
         [](Song d) {
             for (const char* stem : {"song.ogg", "guitar.ogg", "rhythm.ogg", "drums.ogg"})
                 remove((d + "/" + stem).c_str());
         },
         1, "no stem the game can play: the song would end as soon as it starts"},
        {"a high-score file of the wrong size",
         [](Song d) {
             TBytes scores = {2, 0, 0, 0};
             scores.resize(100, 0);
             writeFile(d + "/../highscore_S.dat", scores);
         },
         0, "./highscore_S.dat: 100 bytes where a high-score file has 484; scores it does not hold "
            "whole read as empty"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TTempDir tmp;
        std::string song = tmp.path() + "/S";
        writeSong(song, "name=S\n", tenNoteChart());
        for (const char* stem : {"song.ogg", "guitar.ogg", "rhythm.ogg", "drums.ogg"})
            copyStem(stem, song, stem);
        c.spoil(song);
        TRun run = inspect(tmp.path(), "check S");
        EXPECT_EQ(run.status, c.status);
        EXPECT_NE(("\n" + run.out).find("\n" + std::string(c.line) + "\n"), std::string::npos)
            << run.out;
        // A song the game cannot play ends with that line; a folder of songs is no such song.
        bool refused = c.status == 1 && !strstr(c.line, "not a song");
        EXPECT_EQ(run.out.find("\nThe game cannot play this song.\n") != std::string::npos, refused);
        EXPECT_EQ(run.err, "");
    }
}

// "audio" lists the stems the game finds with how they decode; "mix" writes what the game plays
// of them as a 16-bit stereo 44100 Hz WAV, between two song times if asked.
TEST(InspectTool, AudioListsTheStemsAndMixWritesWhatTheGamePlays)
{
    TTempDir tmp;
    std::string song = tmp.mkdir("S");
    struct {
        const char* name;
        const char* codec;
        int rate, channels, frames;
    } stems[] = {{"song.opus", "opus", 48000, 2, 48000},
                 {"Guitar.ogg", "mp3", 44100, 2, 44100},  // MP3 under an Ogg name
                 {"drums_1.wav", "wav", 22050, 1, 33075},
                 {"preview.ogg", "vorbis", 32000, 2, 16000}};
    for (const auto& s : stems) {
        std::string wav = song + "/" + s.name + ".in";
        ASSERT_TRUE(writeWavFile(wav, toneAt(s.rate, s.channels, s.frames, 440, 0.3), s.rate, s.channels));
        ASSERT_TRUE(encodeStem(wav, song + "/" + s.name, s.codec));
        remove(wav.c_str());
    }
    writeFile(song + "/bass.mp3", std::string(3000, 'b'));
    TRun run = inspect(tmp.path(), "audio S");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    const char* lines[] = {
        "{\"stems\": [",
        "  {\"file\": \"song.opus\", \"role\": \"song\", \"codec\": \"opus\", \"rate\": 48000, \"channels\": 2, \"lengthMs\": 1000},",
        "  {\"file\": \"bass.mp3\", \"role\": \"bass\", \"error\": \"not Ogg Vorbis, Ogg Opus, MP3 or WAV\"},",
        "  {\"file\": \"drums_1.wav\", \"role\": \"drums_1\", \"codec\": \"wav\", \"rate\": 22050, \"channels\": 1, \"lengthMs\": 1500},",
        "  {\"file\": \"preview.ogg\", \"role\": \"preview\", \"codec\": \"vorbis\", \"rate\": 32000, \"channels\": 2, \"lengthMs\": 500}",
        "], \"lengthMs\": 1500}"};
    for (const char* line : lines)
        EXPECT_NE(("\n" + run.out).find("\n" + std::string(line) + "\n"), std::string::npos) << line << "\n" << run.out;
    EXPECT_NE(run.out.find("{\"file\": \"Guitar.ogg\", \"role\": \"guitar\", \"codec\": \"mp3\", \"rate\": 44100, \"channels\": 2, \"lengthMs\": 10"),
              std::string::npos) << run.out;

    struct {
        const char* args;
        int frames;  // -1: the song's end, 1.5 s give or take a block
    } mixes[] = {{"mix S out.wav", -1}, {"mix S/ out.wav --from 500 --to 1000", 22050},
                 {"mix S out.wav --to 250 --speed 1", 11025}};
    for (const auto& m : mixes) {
        SCOPED_TRACE(m.args);
        run = inspect(tmp.path(), m.args);
        EXPECT_EQ(run.status, 0) << run.err;
        std::string wav = readBytes(tmp.file("out.wav"));
        ASSERT_GE(wav.size(), 44u);
        EXPECT_EQ(wav.substr(0, 4), "RIFF");
        EXPECT_EQ(wav.substr(20, 16), std::string("\x01\0\x02\0\x44\xac\0\0\x10\xb1\x02\0\x04\0\x10\0", 16));
        int frames = (int)(wav.size() - 44) / 4;
        if (m.frames < 0) {
            EXPECT_NEAR(frames, 66150, 2);
        } else {
            EXPECT_EQ(frames, m.frames);
        }
        std::vector<short> samples((size_t)frames * 2);
        memcpy(samples.data(), wav.data() + 44, samples.size() * 2);
        EXPECT_NEAR(toneFrequency(samples, 0, 1000, frames - 1000), 440, 2);
    }

    // Refused: another speed, a folder without audio, wrong arguments.
    tmp.mkdir("Quiet");
    writeFile(tmp.file("Quiet/song.ogg"), std::string("not audio"));
    struct {
        const char* args;
        int status;
    } refusals[] = {{"mix S out.wav --speed 1.5", 2}, {"mix Quiet out.wav", 1}, {"mix nowhere out.wav", 1},
                    {"mix S", 2}, {"mix S out.wav --from", 2}, {"mix S out.wav --from 900 --to 100", 2},
                    {"audio nowhere", 1}};
    for (const auto& r : refusals) {
        SCOPED_TRACE(r.args);
        run = inspect(tmp.path(), r.args);
        EXPECT_EQ(run.status, r.status);
        ASSERT_FALSE(run.err.empty());
        EXPECT_EQ(run.err.find('\n'), run.err.size() - 1);  // one line
    }
}

// Twenty-two Expert Guitar notes a beat (500 ms) apart at 120 BPM, green and red by turns, two
// star phrases over notes 1-4 and 5-8, and a solo over notes 17-20 (7813-9635 ms).
std::string playedChart()
{
    std::string chart = "[Song]\n{\n  Resolution = 192\n  Offset = 0\n}\n[SyncTrack]\n{\n"
                        "  0 = B 120000\n}\n[Events]\n{\n}\n[ExpertSingle]\n{\n";
    for (int k = 0; k < 22; k++)
        chart += "  " + std::to_string(192 * k) + " = N " + std::to_string(k % 2) + " 0\n";
    return chart + "  0 = S 2 600\n  768 = S 2 600\n  3000 = E solo\n  3700 = E soloend\n}\n";
}

TEST(InspectTool, PlayGivesThePerfectScoreWithAndWithoutStarPower)
{
    TTempDir tmp;
    writeSong(tmp.path() + "/Song", "name=P\n");
    writeFile(tmp.path() + "/Song/notes.chart", playedChart());
    // Hits score 50 times the streak multiplier before each: note 1 nothing, notes 2-10 50,
    // 11-20 100, 21-22 150: 1750. The solo's four hit notes add 400: 2150, 1.95 times the base
    // score of 22 x 50 = 1100: three stars.
    // With star power: the bar is half full once note 8 (3500 ms) is hit and goes on at once;
    // 16 beats of 500 ms later (11501 ms) the last note is long past, so notes 9-22 count
    // double: 0 + 7 x 50 + 2 x 100 + 10 x 200 + 2 x 300 = 3150, with the solo 3550: five stars.
    struct TCase {
        const char* args;
        const char* out;
    } cases[] = {
        {"play Song --instrument guitar --difficulty expert",
         "{\"notes\": 22, \"hit\": 22, \"score\": 3550, \"bestStreak\": 22, \"starPhrases\": 2, "
         "\"starPhrasesHit\": 2, \"activations\": 1, \"stars\": 5, \"percentage\": 10000}\n"},
        {"play Song/ --difficulty 3 --instrument 0 --no-star-power",
         "{\"notes\": 22, \"hit\": 22, \"score\": 2150, \"bestStreak\": 22, \"starPhrases\": 2, "
         "\"starPhrasesHit\": 2, \"activations\": 0, \"stars\": 3, \"percentage\": 10000}\n"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.args);
        TRun run = inspect(tmp.path(), c.args);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(run.out, c.out);
    }
    // A list the chart does not have, and choices that are not one.
    struct TFailure {
        const char* args;
        int status;
    } failures[] = {
        {"play Song --instrument bass --difficulty expert", 1},
        {"play Song --instrument keys --difficulty expert", 2},
        {"play Song --instrument 3 --difficulty 0", 2},
        {"play Song --instrument 0", 2},
        {"play Song --instrument 0 --difficulty 3 --fast", 2},
        {"play Nowhere --instrument 0 --difficulty 3", 1},
    };
    for (const TFailure& f : failures) {
        SCOPED_TRACE(f.args);
        TRun run = inspect(tmp.path(), f.args);
        EXPECT_EQ(run.status, f.status);
        EXPECT_EQ(run.out, "");
        EXPECT_FALSE(run.err.empty());
    }
}

// A play recorded by "play --record" replays to the same results, also on the same notes read
// from another file; a replay whose song is gone, whose chart changed, or whose file is damaged
// or hostile gets one line and status 1.
TEST(InspectTool, ReplayOfARecordedPlayGivesItsResults)
{
    TTempDir tmp;
    tmp.mkdir("game");
    tmp.mkdir("game/songs");
    writeSong(tmp.path() + "/game/songs/Song", "name=P\n");
    writeFile(tmp.path() + "/game/songs/Song/notes.chart", playedChart());
    const char* plays[] = {"--instrument guitar --difficulty expert",
                           "--instrument guitar --difficulty expert --no-star-power"};
    std::string lastPlay;
    for (const char* args : plays) {
        SCOPED_TRACE(args);
        TRun play = inspect(tmp.path(), std::string("play game/songs/Song ") + args +
                                              " --record play.cvr");
        ASSERT_EQ(play.status, 0) << play.err;
        lastPlay = play.out;
        TRun replay = inspect(tmp.path(), "replay play.cvr --game game");
        EXPECT_EQ(replay.status, 0) << replay.err;
        EXPECT_EQ(replay.err, "");
        EXPECT_EQ(replay.out, play.out);
    }

    // The same replay on its song folder named directly, with every player, and its header.
    TRun all = inspect(tmp.path(), "replay play.cvr --song game/songs/Song --all-players");
    EXPECT_EQ(all.status, 0) << all.err;
    std::string fields = lastPlay.substr(1, lastPlay.size() - 3);  // without braces and newline
    EXPECT_NE(all.out.find("\"players\": [\n  {\"number\": 0, \"name\": \"\", \"instrument\": 0, "
                           "\"difficulty\": 3, " + fields + "}\n]}"),
              std::string::npos) << all.out;
    TRun header = inspect(tmp.path(), "header play.cvr");
    EXPECT_EQ(header.status, 0) << header.err;
    EXPECT_EQ(header.out.find("{\"kind\": 1, \"rules\": \"chordvolt-rules-"), 0u) << header.out;
    EXPECT_NE(header.out.find("\"song\": \"Song\", \"hash\": \""), std::string::npos) << header.out;
    EXPECT_EQ(all.out.substr(0, 75), "{\"hash\": " + header.out.substr(header.out.find("\"hash\": ") + 8, 66));

    std::ifstream in(tmp.path() + "/play.cvr", std::ios::binary);
    std::string good((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(good.size(), 40u);
    writeFile(tmp.path() + "/cut.cvr", good.substr(0, good.size() / 2));
    writeFile(tmp.path() + "/other.cvr", std::string("not a replay at all"));
    std::string hostile = good;
    hostile[hostile.size() - 1] = '\x41';  // the end marker becomes a frame of unknown fields
    writeFile(tmp.path() + "/hostile.cvr", hostile);
    struct TFailure {
        const char* args;
        const char* message;
        int status;
    } failures[] = {
        {"replay cut.cvr --game game", "cut short", 3},
        {"replay other.cvr --game game", "not a replay file", 3},
        {"replay hostile.cvr --game game", "damaged", 3},
        {"replay nowhere.cvr --game game", "cannot read", 3},
        {"header cut.cvr", "cut short", 3},
        {"header hostile.cvr", "damaged", 3},
        {"replay play.cvr", "not in ./songs", 1},
        {"replay play.cvr --song game/songs/None", "no such song folder", 1},
        {"replay play.cvr --game", "", 2},
        {"replay play.cvr --game game --song game/songs/Song", "", 2},
    };
    for (const TFailure& f : failures) {
        SCOPED_TRACE(f.args);
        TRun run = inspect(tmp.path(), f.args);
        EXPECT_EQ(run.status, f.status);
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find(f.message), std::string::npos) << run.err;
    }

    // The chart changed since: the replay says so and does not play.
    writeFile(tmp.path() + "/game/songs/Song/notes.chart",
              playedChart().replace(playedChart().find("  192 = N 1 0"), 13, "  192 = N 2 0"));
    TRun changed = inspect(tmp.path(), "replay play.cvr --game game");
    EXPECT_EQ(changed.status, 1);
    EXPECT_EQ(changed.out, "");
    EXPECT_NE(changed.err.find("has changed"), std::string::npos) << changed.err;

    // The same notes as the recording's, from a notes.mid (which the game reads first) of 480
    // ticks a beat: the phrases' last ticks fall on other milliseconds, so the chart's signature
    // differs, but its hash is the same and the replay plays to the same results.
    std::vector<TMidiTrackWriter> t(2);
    t[0].tempo(0, 500000);
    t[1].trackName(0, "PART GUITAR");
    for (int k = 0; k < 22; k++)
        t[1].note(480 * (uint32_t)k, 1, 96 + k % 2);
    t[1].note(0, 1500, 116).note(1920, 1500, 116).note(7500, 1751, 103);
    writeFile(tmp.path() + "/game/songs/Song/notes.mid", midiFile(1, 480, t));
    TRun fromMidi = inspect(tmp.path(), "replay play.cvr --game game");
    EXPECT_EQ(fromMidi.status, 0) << fromMidi.err;
    EXPECT_EQ(fromMidi.out, lastPlay);
}

// The JSON of "path": its score and the starts of its activations.
struct TPathRun {
    int status = -1;
    int score = -1, noStarPowerScore = -1, phrasesUsed = -1;
    std::vector<int> starts;
};

TPathRun runPath(const std::string& cwd, const std::string& song, int instrument, int difficulty)
{
    TPathRun path;
    TRun run = inspect(cwd, "path '" + song + "' --instrument " + std::to_string(instrument) +
                                " --difficulty " + std::to_string(difficulty));
    path.status = run.status;
    if (run.status != 0 || sscanf(run.out.c_str(), "{\"score\": %d, \"noStarPowerScore\": %d,",
                                  &path.score, &path.noStarPowerScore) != 2)
        return path;
    size_t at = run.out.find("\"activations\": [");
    size_t end = run.out.find("], \"phrasesUsed\": ");
    if (at == std::string::npos || end == std::string::npos)
        return path;
    path.phrasesUsed = atoi(run.out.c_str() + end + 18);
    for (size_t k = run.out.find('[', at + 16); k != std::string::npos && k < end;
         k = run.out.find('[', k + 1)) {
        int start = 0, stop = 0;
        if (sscanf(run.out.c_str() + k, "[%d, %d]", &start, &stop) == 2)
            path.starts.push_back(start);
    }
    return path;
}

// The score of "play" with star power switched on at those times (none: never), or, with
// atOnce, as soon as the bar allows.
int playScore(const std::string& cwd, const std::string& song, int instrument, int difficulty,
              const std::vector<int>& times, bool atOnce = false)
{
    std::string args = "play '" + song + "' --instrument " + std::to_string(instrument) +
                       " --difficulty " + std::to_string(difficulty);
    if (!atOnce && times.empty())
        args += " --no-star-power";
    for (size_t k = 0; !atOnce && k < times.size(); k++)
        args += (k ? "," : " --activations ") + std::to_string(times[k]);
    TRun run = inspect(cwd, args);
    size_t at = run.out.find("\"score\": ");
    return run.status == 0 && at != std::string::npos ? atoi(run.out.c_str() + at + 9) : -1;
}

// A song of random Expert Guitar notes: twenty sparse ones with two star phrases early, then
// forty dense ones with chords, sustains and a tempo change, where star power pays most; the
// times of its notes in ms.
std::string randomPathChart(std::mt19937& random, std::vector<int>& times)
{
    std::string chart = "[Song]\n{\n  Resolution = 192\n  Offset = 0\n}\n[SyncTrack]\n{\n"
                        "  0 = B 120000\n  4800 = B 160000\n}\n[Events]\n{\n}\n[ExpertSingle]\n{\n";
    int tick = 192;
    times.clear();
    std::vector<int> ticks;
    for (int k = 0; k < 60; k++) {
        tick += k < 20 ? 192 + 96 * (int)(random() % 3) : 24 + 24 * (int)(random() % 2);
        int lane = (int)(random() % 5);
        int length = k >= 20 && random() % 5 == 0 ? 96 + 48 * (int)(random() % 4) : 0;
        chart += "  " + std::to_string(tick) + " = N " + std::to_string(lane) + " " +
                 std::to_string(length) + "\n";
        if (random() % 6 == 0)
            chart += "  " + std::to_string(tick) + " = N " + std::to_string((lane + 2) % 5) + " " +
                     std::to_string(length) + "\n";
        ticks.push_back(tick);
        // 120 beats a minute (500 ms a beat of 192 ticks) up to tick 4800, then 160.
        times.push_back(tick <= 4800 ? tick * 500 / 192 : 12500 + (tick - 4800) * 375 / 192);
    }
    for (int k : {1, 4, 30 + (int)(random() % 20)})
        chart += "  " + std::to_string(ticks[k]) + " = S 2 " + std::to_string(ticks[k + 1] - ticks[k]) +
                 "\n";
    return chart + "}\n";
}

// "path"'s activations played through "play --activations" give its score, and no other way
// of switching star power on that the test tries scores more: at once, at the last note, at
// random notes. On every list of the bundled songs, and on random charts with phrases.
TEST(InspectTool, PathActivationsPlayedGiveThePathScore)
{
    TTempDir tmp;
    std::mt19937 random(34);
    struct TList {
        std::string song;
        int instrument, difficulty;
        std::vector<int> times;  // of the notes, where the test knows them
    };
    std::vector<TList> lists;
    const std::string songs = CHORDVOLT_SOURCE_DIR "/data/songs";
    for (const auto& entry : std::filesystem::directory_iterator(songs))
        if (entry.is_directory())
            for (int d = 0; d < 4; d++)
                for (int i = 0; i < 3; i++)
                    lists.push_back({entry.path().string(), i, d, {}});
    for (int c = 0; c < 5; c++) {
        std::string dir = tmp.path() + "/Random" + std::to_string(c);
        writeSong(dir, "name=R\n");
        std::vector<int> times;
        writeFile(dir + "/notes.chart", randomPathChart(random, times));
        lists.push_back({dir, 0, 3, times});
    }
    int played = 0, better = 0;
    for (const TList& list : lists) {
        SCOPED_TRACE(list.song + " " + std::to_string(list.instrument) + " " +
                     std::to_string(list.difficulty));
        TPathRun path = runPath(tmp.path(), list.song, list.instrument, list.difficulty);
        if (path.status == 1)
            continue;  // no such list in this song
        ASSERT_EQ(path.status, 0);
        EXPECT_GE(path.score, path.noStarPowerScore);
        EXPECT_EQ(playScore(tmp.path(), list.song, list.instrument, list.difficulty, path.starts),
                  path.score);
        EXPECT_EQ(playScore(tmp.path(), list.song, list.instrument, list.difficulty, {}),
                  path.noStarPowerScore);
        int atOnce = playScore(tmp.path(), list.song, list.instrument, list.difficulty, {}, true);
        EXPECT_LE(atOnce, path.score);
        better += atOnce < path.score;
        if (!list.times.empty()) {
            EXPECT_LE(playScore(tmp.path(), list.song, 0, 3, {list.times.back()}), path.score);
            for (int r = 0; r < 3; r++) {
                std::vector<int> picks;
                for (int t : list.times)
                    if (random() % 12 == 0)
                        picks.push_back(t);
                EXPECT_LE(playScore(tmp.path(), list.song, 0, 3, picks), path.score);
            }
        }
        played++;
    }
    EXPECT_GE(played, 40);
    EXPECT_GE(better, 3);  // the random charts do reward waiting
}

// Every list of every bundled song, played by the auto-player: every note is hit.
TEST(InspectTool, PlayHitsEveryNoteOfEveryBundledChart)
{
    const std::string songs = CHORDVOLT_SOURCE_DIR "/data/songs";
    TTempDir tmp;  // the working directory: nothing is written beside the songs
    int lists = 0;
    for (const auto& entry : std::filesystem::directory_iterator(songs)) {
        if (!entry.is_directory())
            continue;
        for (int d = 0; d < 4; d++) {
            for (int i = 0; i < 3; i++) {
                std::string args = "play '" + entry.path().string() + "' --instrument " +
                                   std::to_string(i) + " --difficulty " + std::to_string(d);
                SCOPED_TRACE(args);
                TRun run = inspect(tmp.path(), args);
                if (run.status == 1)
                    continue;  // no such list in this song
                ASSERT_EQ(run.status, 0);
                int notes = -1, hit = -2, percentage = 0;
                ASSERT_EQ(sscanf(run.out.c_str(), "{\"notes\": %d, \"hit\": %d,", &notes, &hit), 2);
                size_t at = run.out.find("\"percentage\": ");
                ASSERT_NE(at, std::string::npos);
                percentage = atoi(run.out.c_str() + at + 14);
                EXPECT_GT(notes, 0);
                EXPECT_EQ(hit, notes);
                EXPECT_EQ(percentage, 10000);
                lists++;
            }
        }
    }
    EXPECT_GE(lists, 40);
}

// The lists a song's chart has, as "instrument:difficulty", from "chart".
std::vector<std::string> chartLists(const std::string& cwd, const std::string& song)
{
    TRun run = inspect(cwd, "chart '" + song + "'");
    std::vector<std::string> lists;
    const std::string key = "{\"difficulty\": ";
    for (size_t at = run.out.find(key); at != std::string::npos; at = run.out.find(key, at + 1)) {
        int d = -1, i = -1;
        if (sscanf(run.out.c_str() + at, "{\"difficulty\": %d, \"instrument\": %d", &d, &i) == 2)
            lists.push_back(std::to_string(i) + ":" + std::to_string(d));
    }
    return lists;
}

// The objects of a band's "players" array, in order.
std::vector<std::string> bandPlayers(const std::string& out)
{
    std::vector<std::string> players;
    size_t at = out.find('[');
    while (at != std::string::npos) {
        size_t open = out.find('{', at);
        size_t close = out.find('}', open);
        if (open == std::string::npos || close == std::string::npos || out[at] == ']')
            break;
        players.push_back(out.substr(open, close - open + 1));
        at = out.find_first_of(",]", close);
        if (at != std::string::npos && out[at] == ']')
            break;
    }
    return players;
}

int field(const std::string& object, const char* name)
{
    size_t at = object.find(std::string("\"") + name + "\": ");
    return at == std::string::npos ? -1 : atoi(object.c_str() + at + strlen(name) + 4);
}

// Bands of four auto-players cover every list of every bundled song: each player hits every note
// of their own list, exactly as when playing alone, and the band's score is the players' sum.
TEST(InspectTool, BandOfFourPlaysEveryBundledListPerfectly)
{
    const std::string songs = CHORDVOLT_SOURCE_DIR "/data/songs";
    TTempDir tmp;
    int played = 0;
    bool comparedAlone = false;
    for (const auto& entry : std::filesystem::directory_iterator(songs)) {
        if (!entry.is_directory())
            continue;
        std::string song = entry.path().string();
        std::vector<std::string> lists = chartLists(tmp.path(), song);
        ASSERT_GE(lists.size(), 4u) << song;
        for (size_t first = 0; first < lists.size(); first += 4) {
            std::vector<std::string> band;
            for (size_t k = 0; k < 4; k++)
                band.push_back(lists[(first + k) % lists.size()]);  // the last band repeats some
            std::string args = "play '" + song + "' --players " + band[0] + "," + band[1] + "," +
                               band[2] + "," + band[3];
            SCOPED_TRACE(args);
            TRun run = inspect(tmp.path(), args);
            ASSERT_EQ(run.status, 0) << run.err;
            std::vector<std::string> players = bandPlayers(run.out);
            ASSERT_EQ(players.size(), 4u) << run.out;
            long long sum = 0;
            for (const std::string& p : players) {
                EXPECT_GT(field(p, "notes"), 0);
                EXPECT_EQ(field(p, "hit"), field(p, "notes"));
                EXPECT_EQ(field(p, "percentage"), 10000);
                sum += field(p, "score");
                played++;
            }
            EXPECT_EQ(field(run.out.substr(run.out.rfind(']')), "bandScore"), sum);
            if (!comparedAlone) {
                comparedAlone = true;
                for (size_t k = 0; k < 4; k++) {
                    std::string list = band[k];
                    TRun alone = inspect(tmp.path(), "play '" + song + "' --instrument " +
                                                         list.substr(0, 1) + " --difficulty " +
                                                         list.substr(2));
                    EXPECT_EQ(alone.out, players[k] + "\n");
                }
            }
        }
    }
    EXPECT_GE(played, 40);
}

// One player who stops playing fails; the others play their lists to the end, every note hit.
// Wrong band lists are refused: a fifth player, a list the chart lacks, a band that records.
TEST(InspectTool, OneFailingPlayerDoesNotEndTheBandsSong)
{
    TTempDir tmp;
    std::string song = CHORDVOLT_SOURCE_DIR "/data/songs/voltage_avenue";
    TRun run = inspect(tmp.path(), "play '" + song +
                                       "' --players guitar:expert,bass:hard,guitar:expert "
                                       "--let-go-at 20000");
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<std::string> players = bandPlayers(run.out);
    ASSERT_EQ(players.size(), 3u) << run.out;
    EXPECT_LT(field(players[0], "hit"), field(players[0], "notes") / 2);
    for (int p = 1; p < 3; p++) {
        EXPECT_EQ(field(players[p], "hit"), field(players[p], "notes"));
        EXPECT_EQ(field(players[p], "percentage"), 10000);
    }

    struct TFailure {
        const char* args;
        int status;
    } failures[] = {
        {" --players 0:3,0:3,0:3,0:3,0:3", 2},
        {" --players 0:3,", 2},
        {" --players 0:3,keys:3", 2},
        {" --players 0-3", 2},
        {" --players 0:3 --instrument 0", 2},
        {" --players 0:3,1:3 --record band.cvr", 2},
        {" --players 0:3,2:9", 2},
    };
    for (const TFailure& f : failures) {
        SCOPED_TRACE(f.args);
        TRun bad = inspect(tmp.path(), "play '" + song + "'" + f.args);
        EXPECT_EQ(bad.status, f.status);
        EXPECT_EQ(bad.out, "");
        EXPECT_FALSE(bad.err.empty());
    }
}

TEST(InspectTool, MissingFoldersAndFilesFail)
{
    TTempDir tmp;
    tmp.mkdir("Empty");
    const char* cases[] = {"chart nowhere", "chart Empty", "song Empty", "song nowhere",
                           "library nowhere", "unknown Empty", "chart", "check nowhere"};
    for (const char* args : cases) {
        SCOPED_TRACE(args);
        TRun run = inspect(tmp.path(), args);
        EXPECT_NE(run.status, 0);
        EXPECT_EQ(run.out, "");
        ASSERT_FALSE(run.err.empty());
        EXPECT_EQ(run.err.find('\n'), run.err.size() - 1);  // one line
    }
}

// The practice mix: a steady 440 Hz tone with a click on every beat (120 BPM), mixed between
// two song times at 75 %. It lasts 4/3 as long, keeps its pitch, and each click falls on its
// beat's slowed time.
TEST(InspectTool, PracticeMixIsSlowedWithItsPitchKept)
{
    TTempDir tmp;
    std::string song = tmp.mkdir("S");
    const int frames = 44100 * 6;
    std::vector<short> samples = toneAt(44100, 2, frames, 440, 0.2);
    for (int beat = 0; beat * 22050 < frames; beat++)
        for (int i = 0; i < 220 && beat * 22050 + i < frames; i++) {
            short v = (short)(0.6 * 32767 * sin(2 * M_PI * 2000.0 * i / 44100));
            samples[2 * (beat * 22050 + i)] += v;
            samples[2 * (beat * 22050 + i) + 1] += v;
        }
    ASSERT_TRUE(writeWavFile(song + "/song.wav", samples, 44100, 2));
    TRun run = inspect(tmp.path(), "mix S out.wav --from 1000 --to 5000 --speed 0.75");
    ASSERT_EQ(run.status, 0) << run.err;
    std::string wav = readBytes(tmp.file("out.wav"));
    ASSERT_GE(wav.size(), 44u);
    int outFrames = (int)(wav.size() - 44) / 4;
    EXPECT_NEAR(outFrames, 4000 * 44.1 / 0.75, 2);
    std::vector<short> out((size_t)outFrames * 2);
    memcpy(out.data(), wav.data() + 44, out.size() * 2);

    // Clicks: the first sample well above the tone, then nothing for 300 ms.
    int tonePeak = 0;
    for (int i = 4410; i < 8820; i++)  // between the first two clicks
        tonePeak = std::max(tonePeak, std::abs((int)out[2 * i]));
    ASSERT_GT(tonePeak, 1000);
    std::vector<int> onsets;
    for (int i = 0; i < outFrames; i++)
        if (std::abs((int)out[2 * i]) > tonePeak * 3 / 2) {
            onsets.push_back(i);
            i += 13230;
        }
    ASSERT_EQ(onsets.size(), 8u);  // the beats at 1000, 1500, ... 4500 ms
    for (int k = 0; k < 8; k++) {
        double want = k * 500 / 0.75;
        EXPECT_NEAR(onsets[k] / 44.1, want, 10) << "beat " << k;
        // The tone between two clicks keeps its pitch.
        double f = toneFrequency(out, 0, onsets[k] + 4410, onsets[k] + 26000);
        EXPECT_NEAR(f, 440, 4.4) << "after beat " << k;
    }
}

}  // namespace
