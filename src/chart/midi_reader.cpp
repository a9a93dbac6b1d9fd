// The Standard MIDI File reader: notes.mid into a chart source, in the file's own ticks.
//
// The track chunks are read twice. The first pass only looks for each track's name; when any
// track carries a name of the parts or events we know, tracks are taken by name in any order,
// otherwise by position as our older charts expect. The second pass reads every track: the parts
// into note lists, markers and phrases, the EVENTS track into sections, and the tempo map and
// time signatures of whichever track holds them. Timing is left to the chart builder: a tick's
// length comes from the tempo and the division alone, never from a time signature.
#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

#include "chart/midi.h"

namespace {

enum { KEY_COUNT = 128 };
enum { EVENT_NOTE_ON, EVENT_NOTE_OFF, EVENT_META, EVENT_SYSEX, EVENT_OTHER };

// Note numbers with one meaning on every difficulty.
enum {
    KEY_SOLO = 103,         // solo section, or star power in charts without 116
    KEY_TAP = 104,
    KEY_TOM_YELLOW = 110,   // drums: tom markers 110..112
    KEY_TOM_GREEN = 112,
    KEY_FILL_FIRST = 120,   // drums: fills 120..124
    KEY_FILL_LAST = 124,
    KEY_ROLL = 126,         // drums: one-lane roll; 127 two-lane
    KEY_DOUBLE_KICK = 95,   // drums: Expert+ 2x kick
    KEY_STAR_POWER = 116,
    KEY_LOWEST_PART = 59,   // Easy open note, b - 1 of the lowest base
    KEY_HIGHEST_PART = 102, // Expert forced strum, b + 6 of the highest base
};

struct TEvent {
    int64_t tick;
    int kind;
    int key, velocity;             // note events
    int metaType;                  // meta events
    const unsigned char* payload;  // meta and SysEx data, inside the image
    uint32_t length;
};

// Reads the events of one track chunk, never leaving [pos, end).
class TTrackReader {
public:
    TTrackReader(const unsigned char* image, long start, long end)
        : image(image), pos(start), end(end)
    {
    }

    // The next event; false at the end of the track: its end-of-track event, the end of its
    // data or damage (then `damage` says what broke and `damageAt` where).
    bool next(TEvent& e)
    {
        if (endOfTrack || damage || pos >= end)
            return false;
        uint32_t delta;
        if (!readVarLen(delta))
            return false;
        // A delta is at most 2^28 - 1, so only an absurd number of events gets near the limit.
        tick = tick > INT64_MAX - delta ? INT64_MAX : tick + delta;
        e.tick = tick;
        int status, data1;
        if (!readByte(status))
            return false;
        if (status < 0x80) {
            // Running status: the byte is the first data byte of the last channel message. Some
            // files keep it across meta and SysEx events, which is tolerated.
            if (running == 0)
                return fail("a data byte where an event should start");
            data1 = status;
            status = running;
        } else if (status < 0xF0) {
            running = status;
            if (!readByte(data1))
                return false;
        }
        if (status < 0xF0)
            return channelMessage(status, data1, e);
        if (status == 0xF0 || status == 0xF7) {
            e.kind = EVENT_SYSEX;
            return readVarLen(e.length) && take(e.length, e.payload);
        }
        if (status == 0xFF) {
            if (!readByte(e.metaType))
                return false;
            if (e.metaType == 0x2F) {
                endOfTrack = true;
                return false;
            }
            e.kind = EVENT_META;
            return readVarLen(e.length) && take(e.length, e.payload);
        }
        return fail("a system message that has no place in a MIDI file");
    }

    bool endOfTrack = false;
    const char* damage = nullptr;
    long damageAt = 0;

private:
    bool channelMessage(int status, int data1, TEvent& e)
    {
        int data2 = 0;
        switch (status & 0xF0) {
        case 0xC0:
        case 0xD0:  // one data byte
            e.kind = EVENT_OTHER;
            return true;
        case 0x80:
        case 0x90:
            if (!readByte(data2))
                return false;
            e.key = data1;
            e.velocity = data2;
            e.kind = (status & 0xF0) == 0x90 && data2 > 0 ? EVENT_NOTE_ON : EVENT_NOTE_OFF;
            return true;
        default:
            e.kind = EVENT_OTHER;
            return readByte(data2);
        }
    }

    bool fail(const char* what)
    {
        damage = what;
        damageAt = pos - 1;
        return false;
    }

    bool readByte(int& value)
    {
        if (pos >= end)
            return false;
        value = image[pos++];
        return true;
    }

    // A variable-length quantity: seven bits a byte, at most four bytes.
    bool readVarLen(uint32_t& value)
    {
        value = 0;
        for (int n = 0; n < 4; n++) {
            int b;
            if (!readByte(b))
                return false;
            value = (value << 7) | (uint32_t)(b & 0x7F);
            if (!(b & 0x80))
                return true;
        }
        return fail("a delta time or length longer than four bytes");
    }

    bool take(uint32_t length, const unsigned char*& payload)
    {
        if ((uint64_t)length > (uint64_t)(end - pos)) {
            pos = end;  // the data runs past the track's end: the track is cut short
            return false;
        }
        payload = image + pos;
        pos += (long)length;
        return true;
    }

    const unsigned char* image;
    long pos, end;
    int64_t tick = 0;
    int running = 0;
};

struct TChunk {
    long start, end;  // the track's data, cut at the end of the image
    bool cut;         // its length runs past the end of the image
    std::string name;
    bool hasNotes;    // a note event comes before any name
};

// What the reader does with a track.
enum {
    ROLE_NONE,    // only its tempo map and time signatures are read
    ROLE_PART,    // a five-fret or drum part
    ROLE_EVENTS,  // sections and the song's end
};

struct TTrackPlan {
    int role = ROLE_NONE;
    int instrument = -1;
    bool positional = false;  // read by the rules of our older charts
    std::string label;        // how the warnings name it
};

std::string textOf(const TEvent& e)
{
    return std::string((const char*)e.payload, e.length);
}

std::string trimmed(std::string s)
{
    size_t first = 0;
    while (first < s.size() && (unsigned char)s[first] <= ' ')
        first++;
    size_t last = s.size();
    while (last > first && (unsigned char)s[last - 1] <= ' ')
        last--;  // trailing spaces, line ends and the NUL some editors append
    return s.substr(first, last - first);
}

bool startsWithNoCase(const std::string& s, const char* prefix)
{
    return strncasecmp(s.c_str(), prefix, strlen(prefix)) == 0;
}

// A track's name is its first name event before any note.
void findName(const unsigned char* image, TChunk& chunk)
{
    TTrackReader reader(image, chunk.start, chunk.end);
    TEvent e;
    while (reader.next(e)) {
        if (e.kind == EVENT_META && e.metaType == 0x03) {
            chunk.name = trimmed(textOf(e));
            return;
        }
        if (e.kind == EVENT_NOTE_ON || e.kind == EVENT_NOTE_OFF) {
            chunk.hasNotes = true;
            return;
        }
    }
}

const char* const knownNames[] = {"PART GUITAR", "PART GUITAR COOP", "PART RHYTHM", "PART BASS",
                                   "PART KEYS",   "T1 GEMS",          "PART DRUMS",  "EVENTS",
                                   "BEAT",        "VENUE",            "PART VOCALS"};

bool isKnownName(const std::string& name)
{
    for (const char* known : knownNames)
        if (strcasecmp(name.c_str(), known) == 0)
            return true;
    return false;
}

int firstNamed(const std::vector<TChunk>& chunks, const char* name)
{
    for (size_t t = 0; t < chunks.size(); t++)
        if (strcasecmp(chunks[t].name.c_str(), name) == 0)
            return (int)t;
    return -1;
}

void warn(TChartSource& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void warn(TChartSource& out, const char* format, ...)
{
    char line[512];
    va_list args;
    va_start(args, format);
    vsnprintf(line, sizeof line, format, args);
    va_end(args);
    out.warnings.push_back(line);
}

// Tracks by name: the first PART GUITAR (else T1 GEMS), PART BASS (else PART RHYTHM), PART DRUMS
// and EVENTS. The rest are skipped; a part we do not play is worth one line.
std::vector<TTrackPlan> planByName(const std::vector<TChunk>& chunks, TChartSource& out)
{
    std::vector<TTrackPlan> plan(chunks.size());
    struct {
        int track;
        int role, instrument;
    } picks[] = {
        {firstNamed(chunks, "PART GUITAR"), ROLE_PART, 0},
        {firstNamed(chunks, "PART BASS"), ROLE_PART, 1},
        {firstNamed(chunks, "PART DRUMS"), ROLE_PART, 2},
        {firstNamed(chunks, "EVENTS"), ROLE_EVENTS, -1},
    };
    if (picks[0].track < 0)
        picks[0].track = firstNamed(chunks, "T1 GEMS");
    if (picks[1].track < 0)
        picks[1].track = firstNamed(chunks, "PART RHYTHM");
    for (const auto& pick : picks) {
        if (pick.track < 0)
            continue;
        plan[pick.track].role = pick.role;
        plan[pick.track].instrument = pick.instrument;
        plan[pick.track].label = chunks[pick.track].name;
    }

    std::vector<std::string> told;  // names already warned about
    for (size_t t = 0; t < chunks.size(); t++) {
        std::string name = chunks[t].name;
        if (plan[t].role != ROLE_NONE)
            continue;
        if (name.empty()) {
            if (t > 0 && chunks[t].hasNotes)
                warn(out, "track %d has no name, so its notes are skipped: in a file with named "
                          "tracks only tracks named for a part are read", (int)t + 1);
            continue;
        }
        for (char& c : name)
            c = (char)toupper((unsigned char)c);
        if (name == "PART GUITAR" || name == "PART BASS" || name == "PART DRUMS" || name == "EVENTS")
            warn(out, "track %d is a second \"%s\"; only the first is read", (int)t + 1,
                 chunks[t].name.c_str());
        else if ((startsWithNoCase(name, "PART ") || name == "T1 GEMS") &&
                 std::find(told.begin(), told.end(), name) == told.end()) {
            told.push_back(name);
            warn(out, "track %d \"%s\" is a part the game does not play; it is skipped",
                 (int)t + 1, chunks[t].name.c_str());
        }
    }
    return plan;
}

// Tracks by position, as our older charts have them: Guitar, Guitar, Bass, Drum.
std::vector<TTrackPlan> planByPosition(const std::vector<TChunk>& chunks)
{
    std::vector<TTrackPlan> plan(chunks.size());
    const int instrument[4] = {0, 0, 1, 2};
    for (size_t t = 0; t < chunks.size() && t < 4; t++) {
        plan[t].role = ROLE_PART;
        plan[t].instrument = instrument[t];
        plan[t].positional = true;
        plan[t].label = instrumentName[instrument[t]];
    }
    return plan;
}

// A marker note covers the notes starting in [on, off); a marker of no length covers its tick.
TTickRange markerRange(int64_t on, int64_t off)
{
    return {on, off > on ? off - 1 : on};
}

const char* const laneName[5] = {"green", "red", "yellow", "blue", "orange"};

// Reads one track of the second pass.
class TTrackParser {
public:
    TTrackParser(const TTrackPlan& plan, const TChartRules& rules, TChartSource& out,
                 int& zeroTempos)
        : plan(plan), rules(rules), out(out), zeroTempos(zeroTempos), drums(plan.instrument == 2)
    {
        for (int64_t& tick : lastOn)
            tick = -1;
    }

    void read(const unsigned char* image, const TChunk& chunk, int number)
    {
        TTrackReader reader(image, chunk.start, chunk.end);
        TEvent e;
        while (reader.next(e)) {
            switch (e.kind) {
            case EVENT_NOTE_ON:
                if (plan.role == ROLE_PART && e.key < KEY_COUNT)
                    noteOn(e.key, e.tick, e.velocity);
                break;
            case EVENT_NOTE_OFF:
                if (plan.role == ROLE_PART && e.key < KEY_COUNT)
                    noteOff(e.key, e.tick);
                break;
            case EVENT_META:
                meta(e);
                break;
            case EVENT_SYSEX:
                if (plan.role == ROLE_PART && !plan.positional && !drums)
                    phraseSysEx(e);
                break;
            default:
                break;
            }
        }
        if (plan.role != ROLE_NONE || number == 1)
            reportDamage(reader, chunk, number);
        if (plan.role == ROLE_PART)
            finishPart(number);
    }

private:
    struct TKeyQueue {
        std::vector<int64_t> ticks;  // note-on ticks not yet paired with a note-off
        std::vector<int> velocities;  // of those note-ons
        size_t head = 0;
        size_t held() const { return ticks.size() - head; }
    };

    void noteOn(int key, int64_t tick, int velocity)
    {
        if (plan.positional) {
            // Our older reader's pairing: a second note-on of a held key restarts it.
            lastOn[key] = tick;
            keys[key].ticks.assign(1, tick);
            keys[key].velocities.assign(1, velocity);
            keys[key].head = 0;
            return;
        }
        keys[key].ticks.push_back(tick);  // paired first in, first out
        keys[key].velocities.push_back(velocity);
    }

    void noteOff(int key, int64_t tick)
    {
        TKeyQueue& q = keys[key];
        if (plan.positional) {
            // A note-off ends the last note-on of the key, even once more; a stray one is ignored.
            q.ticks.clear();
            q.velocities.clear();
            q.head = 0;
            if (lastOn[key] >= 0)
                addNote(key, lastOn[key], tick, 0);
            return;
        }
        if (q.held() == 0)
            return;  // a note-off without a note-on: nothing to end
        int velocity = q.velocities[q.head];
        int64_t on = q.ticks[q.head++];
        if (q.head == q.ticks.size()) {
            q.ticks.clear();
            q.velocities.clear();
            q.head = 0;
        }
        addNote(key, on, tick, velocity);
    }

    void addNote(int key, int64_t on, int64_t off, int velocity)
    {
        if (key == KEY_STAR_POWER || key == KEY_SOLO) {
            if (!plan.positional)
                (key == KEY_STAR_POWER ? phrases116 : phrases103).push_back(markerRange(on, off));
            return;
        }
        if (!plan.positional && drums && drumMarker(key, on, off, velocity))
            return;
        if (!plan.positional && !drums && key == KEY_TAP) {
            for (int d = 0; d < DIFFICULTY_COUNT; d++)
                list(d).taps.push_back(markerRange(on, off));
            return;
        }
        if (key < KEY_LOWEST_PART || key > KEY_HIGHEST_PART)
            return;
        int d = (key - KEY_LOWEST_PART) / 12;
        int k = key - (60 + 12 * d);  // -1 .. 10 from the difficulty's base note
        TSourceList& l = list(d);
        if (k >= 0 && k <= 4) {
            l.notes.push_back({on, off - on, k, drums ? dynamicOf(velocity) : DRUM_PLAIN});
        } else if (plan.positional) {
            return;  // our older charts know only the five lanes
        } else if (drums) {
            if (k == 5) {
                l.notes.push_back({on, off - on, LANE_DRUM_FIVE_GREEN, dynamicOf(velocity)});
                out.fiveLaneGreen = true;
            } else if (key == KEY_DOUBLE_KICK) {
                l.notes.push_back({on, off - on, LANE_DRUM_DOUBLE_KICK});
            }
            // b - 1 below Expert and the other keys mean nothing here.
        } else if (k == 5) {
            l.forceHopo.push_back(markerRange(on, off));
        } else if (k == 6) {
            l.forceStrum.push_back(markerRange(on, off));
        } else if (k == -1) {
            openNotes[d].push_back({on, off - on, LANE_OPEN});
        }
    }

    void meta(const TEvent& e)
    {
        if (e.metaType == 0x51) {
            if (e.length < 3) {
                warn(out, "a tempo event at tick %lld holds %u bytes instead of 3; it is skipped",
                     (long long)e.tick, e.length);
                return;
            }
            uint32_t us = ((uint32_t)e.payload[0] << 16) | ((uint32_t)e.payload[1] << 8) | e.payload[2];
            if (us == 0) {
                zeroTempo(e.tick);
                return;
            }
            out.tempos.push_back({e.tick, us});
        } else if (e.metaType == 0x58) {
            // Numerator and denominator only: clocks per click and 32nds per quarter are
            // metronome hints and, like the denominator, never change a tick's length.
            if (e.length >= 2 && e.payload[0] > 0 && e.payload[1] <= 16)
                out.signatures.push_back({e.tick, e.payload[0], 1 << e.payload[1]});
        } else if (e.metaType >= 0x01 && e.metaType <= 0x0F && e.metaType != 0x03) {
            text(e.tick, trimmed(textOf(e)));
        }
    }

    // Velocity 127 is an accent and 1 a ghost, when the track enables chart dynamics (applied
    // once the whole track is read).
    static int dynamicOf(int velocity)
    {
        return velocity == 127 ? DRUM_ACCENT : velocity == 1 ? DRUM_GHOST : DRUM_PLAIN;
    }

    // The drum track's markers: tom markers (pads are cymbals unless one covers them), fills and
    // rolls (Expert; a velocity of 41 to 50 adds Hard). Returns whether key was one.
    bool drumMarker(int key, int64_t on, int64_t off, int velocity)
    {
        if (key >= KEY_TOM_YELLOW && key <= KEY_TOM_GREEN) {
            out.proDrumMarkers = true;
            for (int d = 0; d < DIFFICULTY_COUNT; d++)
                list(d).toms[key - KEY_TOM_YELLOW].push_back(markerRange(on, off));
            return true;
        }
        if (key >= KEY_FILL_FIRST && key <= KEY_FILL_LAST) {
            for (int d = 0; d < DIFFICULTY_COUNT; d++)
                list(d).fills.push_back(markerRange(on, off));
            return true;
        }
        if (key == KEY_ROLL || key == KEY_ROLL + 1) {
            list(3).rolls[key - KEY_ROLL].push_back(markerRange(on, off));
            if (velocity >= 41 && velocity <= 50)
                list(2).rolls[key - KEY_ROLL].push_back(markerRange(on, off));
            return true;
        }
        return false;
    }

    void zeroTempo(int64_t tick)
    {
        // One line for the first, counting the rest, so a file full of them stays readable.
        if (zeroTempos++ == 0)
            warn(out, "a tempo of 0 at tick %lld is dropped; the tempo before it goes on",
                 (long long)tick);
    }

    void text(int64_t tick, std::string t)
    {
        if (t.size() >= 2 && t.front() == '[' && t.back() == ']')
            t = trimmed(t.substr(1, t.size() - 2));
        if (plan.role == ROLE_PART) {
            if (tick == 0 && strcasecmp(t.c_str(), "ENHANCED_OPENS") == 0)
                enhancedOpens = true;
            if (strcasecmp(t.c_str(), "ENABLE_CHART_DYNAMICS") == 0)
                chartDynamics = true;
            return;
        }
        if (plan.role != ROLE_EVENTS)
            return;
        if (startsWithNoCase(t, "section ") || startsWithNoCase(t, "section_"))
            out.sections.push_back({tick, trimmed(t.substr(8))});
        else if (startsWithNoCase(t, "prc_"))
            out.sections.push_back({tick, trimmed(t.substr(4))});
        else if (strcasecmp(t.c_str(), "end") == 0 && out.endTick < 0)
            out.endTick = tick;
    }

    // The older phrase messages: F0 08 50 53 00 00 dd mm vv F7, dd the difficulty (FF: all),
    // mm 01 open or 04 tap, vv 01 start or 00 end.
    void phraseSysEx(const TEvent& e)
    {
        const unsigned char* p = e.payload;
        if (e.length < 7 || p[0] != 0x50 || p[1] != 0x53 || p[2] != 0 || p[3] != 0)
            return;
        int dd = p[4], mm = p[5], vv = p[6];
        if ((dd > 3 && dd != 0xFF) || (mm != 1 && mm != 4))
            return;
        int slot = dd == 0xFF ? DIFFICULTY_COUNT : dd;
        int kind = mm == 4 ? 1 : 0;
        int64_t& start = phraseStart[slot][kind];
        if (vv == 1) {
            if (start < 0)
                start = e.tick;
            return;
        }
        if (vv != 0 || start < 0)
            return;
        // A tap phrase includes its end tick; an open phrase ends before it.
        TTickRange range = {start, kind == 1 ? e.tick : e.tick - 1};
        start = -1;
        if (range.end < range.start)
            return;
        for (int d = 0; d < DIFFICULTY_COUNT; d++) {
            if (slot != DIFFICULTY_COUNT && slot != d)
                continue;
            if (kind == 1)
                list(d).taps.push_back(range);
            else
                openPhrases[d].push_back(range);
        }
    }

    void reportDamage(const TTrackReader& reader, const TChunk& chunk, int number)
    {
        const char* label = plan.label.empty() ? chunk.name.c_str() : plan.label.c_str();
        char what[300];
        if (*label)
            snprintf(what, sizeof what, "track %d (%s)", number, label);
        else
            snprintf(what, sizeof what, "track %d", number);
        if (reader.damage)
            warn(out, "%s breaks off at byte %ld (%s); notes after it are lost", what,
                 reader.damageAt, reader.damage);
        else if (!reader.endOfTrack)
            warn(out, "%s is cut short: its data ends before its end-of-track event, and notes "
                      "after the cut are lost", what);
    }

    void finishPart(int number)
    {
        int held = 0, firstHeld = -1;
        for (int key = KEY_COUNT - 1; key >= KEY_LOWEST_PART; key--) {
            int d = (key - 60) / 12, k = (key - 60) % 12;
            if (key >= 60 && d <= 3 && k <= 4 && keys[key].held() > 0) {
                held++;
                firstHeld = key;
            }
        }
        if (held > 0)
            warn(out, "track %d (%s): key %d (%s %s)%s is switched on and never released; the "
                      "game drops such notes", number, plan.label.c_str(), firstHeld,
                 difficultyName[(firstHeld - 60) / 12], laneName[(firstHeld - 60) % 12],
                 held > 1 ? " and others" : "");
        if (plan.positional)
            return;
        if (drums && !chartDynamics)
            for (int d = 0; d < DIFFICULTY_COUNT; d++)
                for (TSourceNote& n : list(d).notes)
                    n.dynamic = DRUM_PLAIN;  // velocities mean nothing without the marker

        // Star power is 116; charts without any 116 used 103 for it and had no solos.
        // multiplier_note = 103 in song.ini forces the older meaning, 116 forbids it.
        bool older = rules.multiplierNote == KEY_SOLO ||
                     (rules.multiplierNote != KEY_STAR_POWER && phrases116.empty());
        const std::vector<TTickRange>& starPower = older ? phrases103 : phrases116;
        for (int d = 0; d < DIFFICULTY_COUNT; d++) {
            TSourceList& l = list(d);
            l.starPower.insert(l.starPower.end(), starPower.begin(), starPower.end());
            if (!older)
                l.solos.insert(l.solos.end(), phrases103.begin(), phrases103.end());
            applyOpens(d);
        }
    }

    // Open notes: b - 1 when [ENHANCED_OPENS] opens the track; otherwise green notes inside an
    // open phrase.
    void applyOpens(int d)
    {
        TSourceList& l = list(d);
        if (enhancedOpens)
            l.notes.insert(l.notes.end(), openNotes[d].begin(), openNotes[d].end());
        std::vector<TTickRange>& phrases = openPhrases[d];
        if (phrases.empty())
            return;
        std::sort(phrases.begin(), phrases.end(),
                  [](const TTickRange& a, const TTickRange& b) { return a.start < b.start; });
        int64_t reach = INT64_MIN;  // the furthest end of the phrases so far, for overlaps
        std::vector<int64_t> furthest;
        for (const TTickRange& r : phrases)
            furthest.push_back(reach = std::max(reach, r.end));
        for (TSourceNote& n : l.notes) {
            if (n.lane != 0)
                continue;
            auto after = std::upper_bound(phrases.begin(), phrases.end(), n.tick,
                                          [](int64_t t, const TTickRange& r) { return t < r.start; });
            if (after != phrases.begin() && furthest[after - phrases.begin() - 1] >= n.tick)
                n.lane = LANE_OPEN;
        }
    }

    TSourceList& list(int d) { return out.lists[d][plan.instrument]; }

    const TTrackPlan& plan;
    const TChartRules& rules;
    TChartSource& out;
    int& zeroTempos;
    bool drums;
    TKeyQueue keys[KEY_COUNT];
    int64_t lastOn[KEY_COUNT];  // positional pairing: the key's last note-on, -1 before any
    std::vector<TTickRange> phrases116, phrases103;
    std::vector<TSourceNote> openNotes[DIFFICULTY_COUNT];
    std::vector<TTickRange> openPhrases[DIFFICULTY_COUNT];
    bool enhancedOpens = false;
    bool chartDynamics = false;  // [ENABLE_CHART_DYNAMICS]: drum velocities 127 / 1 count
    int64_t phraseStart[DIFFICULTY_COUNT + 1][2] = {{-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}};
};

uint32_t big32(const unsigned char* p)
{
    return ((uint32_t)p[0] << 24) | ((uint32_t)p[1] << 16) | ((uint32_t)p[2] << 8) | p[3];
}

// The header, then the track chunks it announces; other chunks are skipped by their length.
bool readHeader(const unsigned char* data, long size, TChartSource& out, std::vector<TChunk>& chunks)
{
    if (!data || size < 4 || memcmp(data, "MThd", 4) != 0) {
        warn(out, "not a MIDI file (it does not start with an \"MThd\" header)");
        return false;
    }
    if (size < 14) {
        warn(out, "the MIDI header is cut short");
        return false;
    }
    uint32_t headerLength = big32(data + 4);
    int trackCount = (data[10] << 8) | data[11];
    int division = (data[12] << 8) | data[13];
    if (division & 0x8000) {
        warn(out, "uses SMPTE time-code timing; the game reads only charts timed in ticks per "
                  "quarter note");
        return false;
    }
    if (division == 0) {
        warn(out, "its header gives 0 ticks per quarter note; no note can be timed");
        return false;
    }
    out.resolution = division;

    int64_t pos = 8 + (int64_t)std::max<uint32_t>(headerLength, 6);
    while ((int)chunks.size() < trackCount && pos + 8 <= size) {
        int64_t start = pos + 8;
        int64_t end = start + big32(data + pos + 4);
        if (memcmp(data + pos, "MTrk", 4) == 0)
            chunks.push_back({(long)start, (long)std::min<int64_t>(end, size), end > size, "", false});
        pos = end;
    }
    return true;
}

}  // namespace

int parseMidiSource(const unsigned char* data, long size, const TChartRules& rules, TChartSource& out)
{
    std::vector<TChunk> chunks;
    if (!readHeader(data, size, out, chunks))
        return -1;

    bool named = false;
    for (TChunk& chunk : chunks) {
        findName(data, chunk);
        named = named || isKnownName(chunk.name);
    }
    std::vector<TTrackPlan> plan = named ? planByName(chunks, out) : planByPosition(chunks);
    out.format = named ? CHART_SOURCE_MIDI : CHART_SOURCE_MIDI_OLD;

    int zeroTempos = 0;
    for (size_t t = 0; t < chunks.size(); t++)
        TTrackParser(plan[t], rules, out, zeroTempos).read(data, chunks[t], (int)t + 1);
    if (zeroTempos > 1)
        warn(out, "%d tempo events of 0 in all are dropped", zeroTempos);

    for (int d = 0; d < DIFFICULTY_COUNT; d++)
        for (int i = 0; i < INSTRUMENT_COUNT; i++)
            out.lists[d][i].present = !out.lists[d][i].notes.empty();
    return 0;
}
