// The `.chart` reader. A .chart is a text file of sections, each "[Name]" followed by a block
// in braces with one "key = value" entry per line: [Song] holds the resolution, offset and
// metadata, [SyncTrack] the tempos and time signatures, [Events] the sections, and one section
// per difficulty and instrument ("ExpertSingle", "HardDoubleBass", "EasyDrums") the notes as
// "tick = N lane length", "tick = S 2 length" (star power) and "tick = E solo" lines.
//
// The text is read once, line by line, without copying it (UTF-16 files are first converted to
// UTF-8). Everything is bounded: the input size, the number of notes kept, the length of texts
// kept, and numbers that would overflow are refused rather than wrapped.
#include "chart/chart_text.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

using std::string_view;

// Texts kept from the file (names, sections) are cut here: a 1 MB line keeps nothing larger.
const size_t MAX_TEXT = 256;

// Tells line() where an entry belongs. Entries under SECTION_NONE and SECTION_SKIPPED are dropped
// before their tick is parsed, so an odd line in an unread section causes no warning.
enum ESection {
    SECTION_NONE,
    SECTION_SONG,
    SECTION_SYNC,
    SECTION_EVENTS,
    SECTION_PART,     // an instrument we play
    SECTION_SKIPPED,  // anything else
};

// The values index the reader's bass array and are also its order of preference: finish() takes
// the lowest source present, so renumbering them changes which part becomes the bass. BASS_SOURCES
// is the count and must stay last.
enum { BASS_FROM_DOUBLE_BASS = 0, BASS_FROM_RHYTHM = 1, BASS_FROM_SINGLE_BASS = 2, BASS_SOURCES = 3 };

bool isSpace(char c)
{
    // '\r' is in the list because read() splits at '\n' only: in a CRLF file the '\r' stays at the
    // end of each line until trimView() takes it off.
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v' || c == 0;
}

string_view trimView(string_view s)
{
    size_t a = 0, b = s.size();
    while (a < b && isSpace(s[a]))
        a++;
    while (b > a && isSpace(s[b - 1]))
        b--;
    return s.substr(a, b - a);
}

// Folds A to Z only, so the locale plays no part and bytes of non-ASCII text must match exactly.
// The lengths must agree too: "Songs" is not "Song".
bool equalsNoCase(string_view a, const char* b)
{
    size_t n = strlen(b);
    if (a.size() != n)
        return false;
    for (size_t k = 0; k < n; k++) {
        char x = a[k], y = b[k];
        if (x >= 'A' && x <= 'Z')
            x = (char)(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = (char)(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

bool startsWithNoCase(string_view a, const char* b)
{
    size_t n = strlen(b);
    return a.size() >= n && equalsNoCase(a.substr(0, n), b);
}

// The next space-separated word of s, which moves past it.
string_view nextWord(string_view& s)
{
    size_t a = 0;
    while (a < s.size() && isSpace(s[a]))
        a++;
    size_t b = a;
    while (b < s.size() && !isSpace(s[b]))
        b++;
    string_view word = s.substr(a, b - a);
    s = s.substr(b);
    return word;
}

// A whole number of digits with an optional sign. False for anything else and for numbers
// beyond the 64-bit range (refused, never wrapped).
bool parseInt(string_view s, int64_t& value)
{
    bool negative = false;
    size_t k = 0;
    if (k < s.size() && (s[k] == '+' || s[k] == '-'))
        negative = s[k++] == '-';
    // Refuses empty text and a lone sign. value is written only on success, so a caller's default
    // survives a refusal.
    if (k == s.size())
        return false;
    uint64_t v = 0;
    for (; k < s.size(); k++) {
        if (s[k] < '0' || s[k] > '9')
            return false;
        unsigned digit = (unsigned)(s[k] - '0');
        // Tested before multiplying, so v never passes INT64_MAX: after 922337203685477580 a 7 is
        // taken and gives exactly INT64_MAX, while an 8 is refused. The negation below therefore
        // cannot overflow; the price is that -2^63 itself is refused.
        if (v > ((uint64_t)INT64_MAX - digit) / 10)
            return false;
        v = v * 10 + digit;
    }
    value = negative ? -(int64_t)v : (int64_t)v;
    return true;
}

// Makes a copy because the views point into the input text, while what goes into out has to
// outlive it. The limit counts bytes.
std::string keptText(string_view s)
{
    return std::string(s.substr(0, MAX_TEXT));
}

// A [Song] value: only the outer quotes go (values hold inner quotes).
string_view unquote(string_view s)
{
    // The size test keeps a single quote character from counting as both the opening and the
    // closing one.
    if (s.size() >= 2 && s.front() == '"' && s.back() == '"')
        return s.substr(1, s.size() - 2);
    // An opening quote without a partner still goes, while a closing quote alone stays as part of
    // the value.
    if (!s.empty() && s.front() == '"')
        return s.substr(1);
    return s;
}

// Appends one code point as a lead byte and six-bit groups: 0x20AC becomes E2 82 AC. c must not
// exceed 0x10FFFF, which holds for fromUtf16() since the highest surrogate pair gives just that
// value.
void appendUtf8(std::string& out, uint32_t c)
{
    if (c < 0x80) {
        out += (char)c;
    } else if (c < 0x800) {
        out += (char)(0xC0 | (c >> 6));
        out += (char)(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += (char)(0xE0 | (c >> 12));
        out += (char)(0x80 | ((c >> 6) & 0x3F));
        out += (char)(0x80 | (c & 0x3F));
    } else {
        out += (char)(0xF0 | (c >> 18));
        out += (char)(0x80 | ((c >> 12) & 0x3F));
        out += (char)(0x80 | ((c >> 6) & 0x3F));
        out += (char)(0x80 | (c & 0x3F));
    }
}

// UTF-16 text (after its byte-order mark) as UTF-8. Broken surrogates become U+FFFD; an odd
// last byte is dropped.
std::string fromUtf16(const unsigned char* data, long size, bool bigEndian)
{
    std::string out;
    out.reserve((size_t)size / 2 + 16);
    auto unit = [&](long k) -> uint32_t {
        return bigEndian ? ((uint32_t)data[k] << 8 | data[k + 1]) : (data[k] | (uint32_t)data[k + 1] << 8);
    };
    for (long k = 0; k + 1 < size; k += 2) {
        uint32_t c = unit(k);
        // A pair needs two whole units, hence k + 3. A high surrogate at the very end fails this
        // test and becomes U+FFFD in the branch below.
        if (c >= 0xD800 && c < 0xDC00 && k + 3 < size) {
            uint32_t low = unit(k + 2);
            if (low >= 0xDC00 && low < 0xE000) {
                // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The extra step of k passes
                // the low half, which would otherwise be read again as a broken surrogate.
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                k += 2;
            } else {
                // Only the high half is replaced. k stays where it is, so the next unit is decoded
                // by itself and not lost.
                c = 0xFFFD;
            }
        } else if (c >= 0xD800 && c < 0xE000) {
            c = 0xFFFD;
        }
        appendUtf8(out, c);
    }
    return out;
}

// Maps what follows the difficulty in a section name to a list. The suffix is compared whole, so
// the order of the rows does not matter. A row with instrument 1 needs a valid bassSource, because
// startSection() uses it as an array index.
struct TPartName {
    const char* suffix;
    int instrument;  // -1: a part we do not play
    int bassSource;  // for bass parts: BASS_FROM_*
    const char* what;
};

const TPartName partNames[] = {
    {"Single", 0, -1, "lead guitar"},
    {"DoubleBass", 1, BASS_FROM_DOUBLE_BASS, "bass"},
    {"DoubleRhythm", 1, BASS_FROM_RHYTHM, "rhythm guitar"},
    {"SingleBass", 1, BASS_FROM_SINGLE_BASS, "bass"},
    {"Drums", 2, -1, "drums"},
    {"DoubleGuitar", -1, -1, "co-op guitar"},
    {"Keyboard", -1, -1, "keys"},
    {"DoubleDrums", -1, -1, "drums with a second kick"},
    {"Vocals", -1, -1, "vocals"},
    {"GHLGuitar", -1, -1, "six-fret guitar"},
    {"GHLBass", -1, -1, "six-fret bass"},
    {"GHLRhythm", -1, -1, "six-fret rhythm"},
    {"GHLCoop", -1, -1, "six-fret co-op"},
    {"EnhancedGuitar", -1, -1, "enhanced guitar"},
};

// The position is the difficulty index of out.lists and of the bass array, so the order must match
// theirs. No prefix begins another, so a section name fits at most one.
const char* const difficultyPrefix[DIFFICULTY_COUNT] = {"Easy", "Medium", "Hard", "Expert"};

struct TStreamKey {
    const char* key;
    const char* stem;
};

const TStreamKey streamKeys[] = {
    {"MusicStream", "song"},       {"GuitarStream", "guitar"},   {"RhythmStream", "rhythm"},
    {"BassStream", "bass"},        {"KeysStream", "keys"},       {"DrumStream", "drums"},
    {"Drum2Stream", "drums_2"},    {"Drum3Stream", "drums_3"},   {"Drum4Stream", "drums_4"},
    {"VocalStream", "vocals"},     {"CrowdStream", "crowd"},
};

// Reads one text per object: the flags, the event count and the bass lists are never reset. read()
// cuts the text into lines, line() either changes the section or hands the entry to that section's
// method, and finish() settles what can only be decided once all sections are in. Results go
// straight into out, except the bass parts, which wait in the reader.
class TChartTextReader {
public:
    TChartTextReader(TChartSource& out, bool songOnly) : out(out), songOnly(songOnly) {}
    int read(const char* text, size_t size);

private:
    TChartSource& out;
    bool songOnly;
    ESection section = SECTION_NONE;
    std::string openSection;  // the name of the section being read, until its "}"
    // sawSection and sawSync are set by a header, sawResolution only by a usable value.
    bool sawSection = false, sawResolution = false, sawSync = false;
    bool songDone = false;
    // The part being read.
    TSourceList* list = nullptr;
    int listInstrument = 0;
    // -1 means no solo is open. Tick 0 is a valid start, so the tests compare with >= 0.
    int64_t soloStart = -1;
    int64_t lastTick = 0;  // the latest tick of the section's lines
    // Bass parts by source, per difficulty; the best present one becomes the Bass list.
    TSourceList bass[BASS_SOURCES][DIFFICULTY_COUNT];
    long events = 0;
    bool warnedFull = false, warnedTick = false, warnedTempo = false;
    bool warnedUnknownNote = false, warnedOpenSolo = false, warnedRhythm = false;
    std::vector<std::string> skippedParts;

    void warnOnce(bool& flag, const std::string& line)
    {
        if (!flag)
            out.warnings.push_back(line);
        flag = true;
    }
    bool roomForEvent();
    void startSection(string_view name);
    void endSection();
    void line(string_view text);
    void songLine(string_view key, string_view value);
    void syncLine(int64_t tick, string_view code, string_view rest);
    void eventsLine(int64_t tick, string_view code, string_view rest);
    void partLine(int64_t tick, string_view code, string_view rest);
    void fretNote(int64_t tick, int64_t type, int64_t length);
    void drumNote(int64_t tick, int64_t type, int64_t length);
    void finish();
};

// One budget for the whole file, shared by tempos, signatures, sections, notes, phrases and solos.
// Callers ask after the line's numbers have parsed, so a malformed line costs nothing. Reading
// goes on when the budget is spent, so [Song] values and the "end" event are still picked up.
bool TChartTextReader::roomForEvent()
{
    if (events < CHART_TEXT_MAX_EVENTS) {
        events++;
        return true;
    }
    warnOnce(warnedFull, formatLine("the chart holds more than %d notes and markers; the rest are "
                                    "left out", (int)CHART_TEXT_MAX_EVENTS));
    return false;
}

void TChartTextReader::startSection(string_view name)
{
    // Closes the previous section if its "}" was missing. This has to come first, while section,
    // list and soloStart still describe that section.
    endSection();
    sawSection = true;
    openSection = keptText(name.substr(0, 40));
    list = nullptr;
    if (equalsNoCase(name, "Song")) {
        section = SECTION_SONG;
        return;
    }
    // In song-only mode the sections ahead of [Song] are passed over without parsing. songDone can
    // already be true here when [Song] was closed by this very header; read() then stops after
    // this line.
    if (songOnly && !songDone) {
        section = SECTION_SKIPPED;
        return;
    }
    if (equalsNoCase(name, "SyncTrack")) {
        section = SECTION_SYNC;
        sawSync = true;
        return;
    }
    if (equalsNoCase(name, "Events")) {
        section = SECTION_EVENTS;
        return;
    }
    section = SECTION_SKIPPED;
    for (int d = 0; d < DIFFICULTY_COUNT; d++) {
        if (!startsWithNoCase(name, difficultyPrefix[d]))
            continue;
        // "ExpertDoubleBass" matches at d = 3 and leaves "DoubleBass", so its notes go to
        // bass[BASS_FROM_DOUBLE_BASS][3].
        string_view part = name.substr(strlen(difficultyPrefix[d]));
        for (const TPartName& p : partNames) {
            if (!equalsNoCase(part, p.suffix))
                continue;
            if (p.instrument < 0) {
                std::string line = formatLine("the chart's %s part (%s) is not played", p.what, p.suffix);
                // One warning per kind of part, not per difficulty: ExpertKeyboard and
                // HardKeyboard together give a single line.
                bool seen = false;
                for (const std::string& s : skippedParts)
                    seen = seen || s == p.suffix;
                if (!seen) {
                    skippedParts.push_back(p.suffix);
                    out.warnings.push_back(line);
                }
                return;
            }
            section = SECTION_PART;
            listInstrument = p.instrument;
            // Up to three sections can claim the bass of one difficulty, so each source gets a
            // list of its own until finish() chooses. Nothing is cleared here: a second section of
            // the same name adds to the first one's list.
            list = p.instrument == 1 ? &bass[p.bassSource][d] : &out.lists[d][p.instrument];
            list->present = true;
            soloStart = -1;
            // Lines of [SyncTrack] and [Events] raise lastTick too. Without the reset an unclosed
            // solo could run to a tick from another section.
            lastTick = 0;
            return;
        }
    }
}

// Runs on "}", on the next header and at the end of the file. A repeated call changes nothing,
// because the first leaves section at SECTION_NONE and soloStart at -1.
void TChartTextReader::endSection()
{
    if (section == SECTION_SONG)
        songDone = true;
    if (section == SECTION_PART && list && soloStart >= 0) {
        // A solo without its end runs to the section's last line.
        list->solos.push_back({soloStart, lastTick > soloStart ? lastTick : soloStart});
        warnOnce(warnedOpenSolo, "a solo without \"soloend\" runs to the end of its part");
    }
    soloStart = -1;
    section = SECTION_NONE;
}

void TChartTextReader::songLine(string_view key, string_view value)
{
    string_view v = unquote(value);
    int64_t number;
    if (equalsNoCase(key, "Resolution")) {
        // v is already unquoted, so a number in quotes works too. A refused value leaves
        // out.resolution as it was.
        if (parseInt(v, number) && number > 0 && number <= 1000000) {
            out.resolution = (int)number;
            sawResolution = true;
        } else {
            out.warnings.push_back(formatLine("[Song] Resolution \"%s\" is no usable number; 192 "
                                              "ticks per beat assumed", keptText(v).c_str()));
        }
    } else if (equalsNoCase(key, "Offset")) {
        // strtod needs a terminated string, which a view into the text is not.
        std::string copy = keptText(v);
        char* end = nullptr;
        double seconds = strtod(copy.c_str(), &end);
        // strtod also accepts "inf" and "nan", hence the finite test. Comparing end with the start
        // catches text without any number; text after a number is ignored, so "1.5s" counts as
        // 1.5.
        if (end != copy.c_str() && std::isfinite(seconds) && std::fabs(seconds) < 1e6)
            out.offsetSeconds = seconds;
    } else if (equalsNoCase(key, "Name")) {
        out.name = keptText(v);
    } else if (equalsNoCase(key, "Artist")) {
        out.artist = keptText(v);
    } else if (equalsNoCase(key, "Album")) {
        out.album = keptText(v);
    } else if (equalsNoCase(key, "Genre")) {
        out.genre = keptText(v);
    } else if (equalsNoCase(key, "Charter")) {
        out.charter = keptText(v);
    } else if (equalsNoCase(key, "Year")) {
        // Often written ", 2005", a leftover of some editor's title line.
        while (!v.empty() && (v.front() == ',' || v.front() == ' '))
            v.remove_prefix(1);
        out.year = keptText(v);
    } else {
        // Keys outside the table are ignored without a warning. An empty value adds no stream, and
        // a repeated key adds a second entry.
        for (const TStreamKey& s : streamKeys)
            if (equalsNoCase(key, s.key) && !v.empty())
                out.streams.push_back({s.stem, keptText(v)});
    }
}

void TChartTextReader::syncLine(int64_t tick, string_view code, string_view rest)
{
    int64_t value;
    if (code == "B") {
        if (!parseInt(nextWord(rest), value))
            return;
        if (value <= 0) {
            warnOnce(warnedTempo, formatLine("[SyncTrack]: a tempo of %lld at tick %lld is "
                                             "ignored; the tempo before it stays",
                                             (long long)value, (long long)tick));
            return;
        }
        if (!roomForEvent())
            return;
        // value is thousandths of a beat per minute: 60,000,000,000 / value microseconds.
        double us = std::floor(6e10 / (double)value + 0.5);
        // The limits are applied before the cast, since converting a double outside the range of
        // uint32_t is undefined. A value of 120000 (120 beats per minute) gives 500000; values
        // from 1 to 13 would exceed 32 bits and are held at the maximum.
        uint32_t perQuarter = us < 1 ? 1 : us > 4294967295.0 ? 4294967295u : (uint32_t)us;
        out.tempos.push_back({tick, perQuarter});
    } else if (code == "TS") {
        // The denominator is written as a power of two and may be missing: "TS 3" is 3/4 and "TS 6
        // 3" is 6/8. The limit of 16 below keeps the shift well inside an int.
        int64_t numerator, exponent = 2;
        if (!parseInt(nextWord(rest), numerator) || numerator <= 0 || numerator > 1000)
            return;
        string_view e = nextWord(rest);
        if (!e.empty() && (!parseInt(e, exponent) || exponent < 0 || exponent > 16))
            return;
        if (!roomForEvent())
            return;
        out.signatures.push_back({tick, (int)numerator, 1 << exponent});
    }
    // "A" (editor anchors) and anything else: nothing to time.
}

// Event text without surrounding quotes and brackets: "\"[section Verse 1]\"" -> "section Verse 1".
string_view eventText(string_view rest)
{
    string_view t = trimView(rest);
    if (t.size() >= 2 && t.front() == '"' && t.back() == '"')
        t = trimView(t.substr(1, t.size() - 2));
    // Brackets are looked for after the quotes, because the quotes are the outer pair. Both are
    // optional, and an opening bracket without its partner is still removed.
    if (!t.empty() && t.front() == '[') {
        t.remove_prefix(1);
        if (!t.empty() && t.back() == ']')
            t.remove_suffix(1);
    }
    return trimView(t);
}

void TChartTextReader::eventsLine(int64_t tick, string_view code, string_view rest)
{
    if (code != "E")
        return;
    string_view text = eventText(rest);
    string_view name;
    // The text is already trimmed, so a bare "section" with nothing after it does not match. The
    // numbers cut off are the prefix lengths: 8 for both spellings, 4 for "prc_".
    if (startsWithNoCase(text, "section "))
        name = text.substr(8);
    else if (startsWithNoCase(text, "section_"))
        name = text.substr(8);
    else if (startsWithNoCase(text, "prc_"))
        name = text.substr(4);
    else if (equalsNoCase(text, "end")) {
        // A negative endTick means none was found yet. The earliest "end" wins whatever the order
        // of the lines, and it takes nothing from the event budget.
        if (out.endTick < 0 || tick < out.endTick)
            out.endTick = tick;
        return;
    } else {
        return;  // lyrics, phrase marks and other text
    }
    if (!roomForEvent())
        return;
    // "prc_Guitar_Solo_1" ends up as "Guitar Solo 1". The length cut comes before the replacement,
    // which keeps the length the same.
    std::string kept = keptText(trimView(name));
    for (char& c : kept)
        if (c == '_')
            c = ' ';
    out.sections.push_back({tick, kept});
}

// Needs list to be set, which line() checks. Types 5 and 6 are no notes of their own but apply to
// their tick; they are stored apart from the notes, so they may stand before or after them in the
// file.
void TChartTextReader::fretNote(int64_t tick, int64_t type, int64_t length)
{
    if (type >= 0 && type <= 4)
        list->notes.push_back({tick, length, (int)type});
    else if (type == 7)
        list->notes.push_back({tick, length, LANE_OPEN});
    else if (type == 5)
        list->flipTicks.push_back(tick);
    else if (type == 6)
        list->taps.push_back({tick, tick});
    else
        warnOnce(warnedUnknownNote, formatLine("notes of an unknown kind (N %lld) are left out",
                                               (long long)type));
}

void TChartTextReader::drumNote(int64_t tick, int64_t type, int64_t length)
{
    if (type >= 0 && type <= 4) {
        list->notes.push_back({tick, length, (int)type});
    } else if (type == 5) {
        list->notes.push_back({tick, length, LANE_DRUM_FIVE_GREEN});
        out.fiveLaneGreen = true;
    } else if (type == 32) {
        list->notes.push_back({tick, length, LANE_DRUM_DOUBLE_KICK});
    } else if (type >= 66 && type <= 68) {
        // 66, 67 and 68 become lanes 2, 3 and 4. Like the accents and ghosts below, the mark is
        // kept by tick and lane, apart from the note it belongs to.
        list->drumMarks.push_back({tick, DRUM_MARK_CYMBAL, (int)(type - 64)});
        out.proDrumMarkers = true;
    } else if ((type >= 34 && type <= 38) || (type >= 40 && type <= 44)) {
        // Accents and ghosts on red, yellow, blue, lane 4 and lane 5.
        int kind = type <= 38 ? DRUM_MARK_ACCENT : DRUM_MARK_GHOST;
        // 34 to 38 and 40 to 44 both map to 1 to 5: 34 - 33 = 1, 44 - 39 = 5. Lane 5 is then
        // stored under the same lane constant as an N 5 note, so that mark and note can be
        // matched.
        int lane = (int)(type - (type <= 38 ? 33 : 39));
        list->drumMarks.push_back({tick, kind, lane == 5 ? LANE_DRUM_FIVE_GREEN : lane});
    } else {
        warnOnce(warnedUnknownNote, formatLine("notes of an unknown kind (N %lld) are left out",
                                               (long long)type));
    }
}

void TChartTextReader::partLine(int64_t tick, string_view code, string_view rest)
{
    if (code == "N") {
        int64_t type, length = 0;
        if (!parseInt(nextWord(rest), type))
            return;
        string_view len = nextWord(rest);
        // A negative length parses and has been stored by the time it is tested, so it must be set
        // back. The note itself is kept, with length 0.
        if (!len.empty() && (!parseInt(len, length) || length < 0))
            length = 0;
        if (!roomForEvent())
            return;
        if (listInstrument == 2)
            drumNote(tick, type, length);
        else
            fretNote(tick, type, length);
    } else if (code == "S") {
        int64_t type, length = 0;
        if (!parseInt(nextWord(rest), type))
            return;
        bool drums = listInstrument == 2;
        // This test also guards the index into rolls below: past it, a type other than 2 and 64
        // can only be 65 or 66, giving 0 or 1.
        if (type != 2 && !(drums && type >= 64 && type <= 66))
            return;  // face-off and battle phrases: not played
        string_view len = nextWord(rest);
        if (!len.empty() && (!parseInt(len, length) || length < 0))
            length = 0;
        if (!roomForEvent())
            return;
        // A phrase covers [tick, tick + length), length 0 covering its own tick; a drum fill
        // covers its end tick too.
        int64_t span = type == 64 ? length : length - 1;
        // Ranges store the last tick they cover: "768 = S 2 192" gives 768 to 959, and a fill of
        // the same length runs to 960. The sum is held at INT64_MAX instead of overflowing, which
        // relies on tick being 0 or more, as line() ensures.
        int64_t last = span > 0 ? tick + (span < INT64_MAX - tick ? span : INT64_MAX - tick) : tick;
        if (type == 2)
            list->starPower.push_back({tick, last});
        else if (type == 64)
            list->fills.push_back({tick, last});
        else
            list->rolls[type - 65].push_back({tick, last});
    } else if (code == "E") {
        string_view text = eventText(rest);
        if (equalsNoCase(text, "solo")) {
            // A second "solo" before the "soloend" keeps the first start.
            if (soloStart < 0)
                soloStart = tick;
        } else if (equalsNoCase(text, "soloend")) {
            // The tick of "soloend" still belongs to the solo. A "soloend" without a start adds
            // nothing.
            if (soloStart >= 0 && roomForEvent())
                list->solos.push_back({soloStart, tick});
            soloStart = -1;
        }
    }
}

void TChartTextReader::line(string_view text)
{
    text = trimView(text);
    if (text.empty())
        return;
    // The two tests ask for different characters, so the text is at least two long and size() - 2
    // cannot wrap below zero.
    if (text.front() == '[' && text.back() == ']') {
        startSection(trimView(text.substr(1, text.size() - 2)));
        return;
    }
    // The header has already opened the section, so this brace changes nothing; only "}" does.
    if (text == "{")
        return;
    if (text == "}") {
        endSection();
        return;
    }
    if (section == SECTION_NONE || section == SECTION_SKIPPED)
        return;
    // Split at the first "=", so a value may hold more of them: Name = "A = B" keeps "A = B".
    size_t equals = text.find('=');
    if (equals == string_view::npos)
        return;
    string_view key = trimView(text.substr(0, equals));
    string_view value = trimView(text.substr(equals + 1));
    if (section == SECTION_SONG) {
        songLine(key, value);
        return;
    }
    int64_t tick;
    if (!parseInt(key, tick) || tick < 0) {
        warnOnce(warnedTick, formatLine("a line with the tick \"%s\" (not a whole number from 0 to "
                                        "2^63) is left out", keptText(key.substr(0, 40)).c_str()));
        return;
    }
    // Moves value past the code word, so the section methods receive only what follows it.
    string_view code = nextWord(value);
    // Done before the code is looked at, so even a line whose code is ignored extends a solo left
    // open.
    if (tick > lastTick)
        lastTick = tick;
    if (section == SECTION_SYNC)
        syncLine(tick, code, value);
    else if (section == SECTION_EVENTS)
        eventsLine(tick, code, value);
    else if (section == SECTION_PART && list)
        partLine(tick, code, value);
}

void TChartTextReader::finish()
{
    // A file cut inside a section loses the rest of it and every section after, with nothing
    // else to show for it.
    if (section != SECTION_NONE)
        out.warnings.push_back(formatLine("the file ends inside [%s] before its closing \"}\": it "
                                          "was cut short, and what followed is lost",
                                          openSection.c_str()));
    // Comes after the warning above, which needs section as it was, and before the bass lists are
    // moved: an unclosed solo is added through list, which may point into one of them.
    endSection();
    for (int d = 0; d < DIFFICULTY_COUNT; d++) {
        int used = -1;
        // Chosen for each difficulty separately, so Expert can come from DoubleBass while Hard,
        // lacking it, comes from DoubleRhythm. The header alone makes a source present.
        for (int s = 0; s < BASS_SOURCES && used < 0; s++)
            if (bass[s][d].present)
                used = s;
        if (used < 0)
            continue;
        out.lists[d][1] = std::move(bass[used][d]);
        if (used == BASS_FROM_DOUBLE_BASS && bass[BASS_FROM_RHYTHM][d].present)
            warnOnce(warnedRhythm, "the chart's rhythm guitar part (DoubleRhythm) is not played: "
                                   "its bass part (DoubleBass) is");
    }
    if (!sawResolution)
        out.warnings.push_back("[Song] gives no Resolution; 192 ticks per beat assumed");
    if (!sawSync)
        out.warnings.push_back("no [SyncTrack]: the chart plays at 120 beats per minute");
}

// A last line without a line end is read like the others. In song-only mode success means that
// some section was seen, not that [Song] was among them.
int TChartTextReader::read(const char* text, size_t size)
{
    size_t start = 0;
    while (start < size) {
        const char* found = (const char*)memchr(text + start, '\n', size - start);
        size_t end = found ? (size_t)(found - text) : size;
        line(string_view(text + start, end - start));
        if (songOnly && songDone)
            break;
        start = end + 1;
    }
    if (!sawSection) {
        out.warnings.push_back("the chart file holds no [section]: not a .chart file");
        return CHART_TEXT_EMPTY;
    }
    // Song-only reading stops early, so the checks for a cut file, a missing Resolution or a
    // missing [SyncTrack] would say nothing true about the chart.
    if (!songOnly)
        finish();
    out.format = CHART_SOURCE_TEXT;
    return CHART_TEXT_OK;
}

int parseText(const unsigned char* data, long size, TChartSource& out, bool songOnly)
{
    // Clears whatever the caller's object held before, so after a refusal it contains nothing but
    // the warning.
    out = TChartSource();
    if (!data || size <= 0) {
        out.warnings.push_back("the chart file is empty");
        return CHART_TEXT_EMPTY;
    }
    if (size > CHART_TEXT_MAX_SIZE) {
        out.warnings.push_back("the chart file is larger than 64 MB; not read");
        return CHART_TEXT_TOO_LARGE;
    }
    TChartTextReader reader(out, songOnly);
    // FF FE marks little-endian UTF-16 and FE FF big-endian. The mark is the only sign looked for:
    // without one the bytes are read as UTF-8.
    if (size >= 2 && ((data[0] == 0xFF && data[1] == 0xFE) || (data[0] == 0xFE && data[1] == 0xFF))) {
        // The reader works on views into this string, so it has to live until read() returns.
        std::string text = fromUtf16(data + 2, size - 2, data[0] == 0xFE);
        return reader.read(text.data(), text.size());
    }
    // The UTF-8 mark has to be skipped: left in place, the first line would not begin with "[" and
    // its header would go unseen.
    long skip = size >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF ? 3 : 0;
    return reader.read((const char*)data + skip, (size_t)(size - skip));
}

}  // namespace

int parseChartText(const unsigned char* data, long size, TChartSource& out)
{
    return parseText(data, size, out, false);
}

// Takes the same path as parseChartText() but stops at the end of [Song], so the notes that
// usually fill most of the file are not parsed.
int parseChartSongSection(const unsigned char* data, long size, TChartSource& out)
{
    return parseText(data, size, out, true);
}
