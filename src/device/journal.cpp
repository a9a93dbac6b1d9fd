/*
 * Encodes a play's frame samples as a compact byte stream and decodes them again, refusing damaged
 * input. A header comes first, then flag bytes with the fields that changed, counts for runs of
 * unchanged frames, and an end mark. Writer and reader both keep the last sample and the last
 * steps of clock and song position, so a steady clock costs nothing; both sides must update these
 * alike or a replay drifts. Writing goes constructor, add, finish; reading goes open, then next
 * until it returns 0 or less.
 */
#include "device/journal.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "device/strfunc.h"

namespace {

const uint8_t MAGIC[4] = {'C', 'V', 'R', 'J'};

// A record starts with one of these bytes. Values up to F_FIELDS are a set of flags, so 0x03 is a
// frame with a new time step and new buttons; the larger values are marks.
enum : uint8_t {
    F_TIME = 0x01,     // zigzag: the clock's new step per frame
    F_BUTTONS = 0x02,  // varint: the button word
    F_TOUCH = 0x04,    // byte read, zigzag x, zigzag y
    F_AXES = 0x08,     // byte present, byte whammy 0..255, zigzag angle
    F_SONG = 0x10,     // byte (1 = a song, 2 = ended); with a song, zigzag absolute position
    F_POS = 0x20,      // zigzag: the song position's new step per frame
    F_FIELDS = 0x3F,
    JOURNAL_REPEAT = 0x40,  // varint n: n frames with nothing changed
    JOURNAL_END = 0x80,
    JOURNAL_TEXT = 0x81,  // text: the next frame's typed text; a frame record follows
};

void putByte(std::vector<uint8_t>& out, uint8_t v)
{
    out.push_back(v);
}

// Seven bits a byte, lowest first, the top bit set while more follow: 300 becomes 0xAC 0x02.
void putVarint(std::vector<uint8_t>& out, uint64_t v)
{
    while (v >= 0x80) {
        out.push_back((uint8_t)(v | 0x80));
        v >>= 7;
    }
    out.push_back((uint8_t)v);
}

// Moves the sign into the lowest bit, so small negative numbers stay short as varints: 0, -1, 1,
// -2 become 0, 1, 2, 3.
void putZigzag(std::vector<uint8_t>& out, int64_t v)
{
    putVarint(out, ((uint64_t)v << 1) ^ (uint64_t)(v >> 63));
}

// Lowest byte first whatever the machine's byte order, as get64 reads it.
void put64(std::vector<uint8_t>& out, uint64_t v)
{
    for (int k = 0; k < 8; k++)
        out.push_back((uint8_t)(v >> (8 * k)));
}

// The length takes one byte, so JOURNAL_TEXT_MAX must stay within 255.
void putText(std::vector<uint8_t>& out, const std::string& text)
{
    size_t n = text.size() < JOURNAL_TEXT_MAX ? text.size() : JOURNAL_TEXT_MAX;
    out.push_back((uint8_t)n);
    out.insert(out.end(), text.begin(), text.begin() + (long)n);
}

// The clock wraps within 31 bits, like getTime().
int addTime(int time, int step)
{
    // The unsigned sum avoids signed overflow and the mask drops bit 31: 0x7FFFFFFF plus 1 gives
    // 0, and 5 plus -10 gives 0x7FFFFFFB.
    return (int)(((uint32_t)time + (uint32_t)step) & 0x7FFFFFFFu);
}

// Undoes the unsigned difference that add takes of two song positions, wrapping the same way.
int addWrapping(int a, int b)
{
    return (int)((uint32_t)a + (uint32_t)b);
}

// Rounds to one of 256 steps: 0.5 gives 127.5, which the default rounding mode makes 128. A byte
// divided by 255 gives the same byte again here.
uint8_t whammyByte(float whammy)
{
    if (!(whammy > 0.0f))
        return 0;  // also NaN
    if (whammy >= 1.0f)
        return 255;
    return (uint8_t)lrintf(whammy * 255.0f);
}

// A player's name as a journal keeps it: cut to JOURNAL_NAME_MAX bytes, a control byte made a
// space, so that whatever a settings file holds makes a journal that reads.
std::string journalName(const std::string& name)
{
    std::string kept = name.substr(0, JOURNAL_NAME_MAX);
    for (char& c : kept)
        if ((unsigned char)c < 0x20 || c == 0x7F)
            c = ' ';
    return kept;
}

}  // namespace

// A hash of nothing but zero bytes counts as none.
bool journalHasChartHash(const TJournalHeader& header)
{
    for (uint8_t b : header.chartHash)
        if (b)
            return true;
    return false;
}

// ---- writing ----

TJournalWriter::TJournalWriter(const TJournalHeader& header)
{
    // Order and widths must match open and readPlayers. A new field needs a higher JOURNAL_FORMAT
    // and a test in the reader, as the drums byte has.
    bytes.assign(MAGIC, MAGIC + 4);
    putByte(bytes, JOURNAL_FORMAT);
    putText(bytes, header.gameVersion);
    putByte(bytes, (uint8_t)header.kind);
    put64(bytes, header.seeds.flow);
    put64(bytes, header.seeds.cosmetic);
    putZigzag(bytes, header.calibration);
    putText(bytes, header.song);
    put64(bytes, header.chartSignature);
    bytes.insert(bytes.end(), header.chartHash, header.chartHash + JOURNAL_HASH_SIZE);
    size_t count = header.players.size();
    if (count > (size_t)JOURNAL_PLAYERS_MAX)
        count = JOURNAL_PLAYERS_MAX;  // the reader refuses more
    putByte(bytes, (uint8_t)count);
    for (size_t k = 0; k < count; k++) {
        const TJournalPlayer& p = header.players[k];
        putByte(bytes, (uint8_t)p.number);
        putByte(bytes, (uint8_t)p.instrument);
        putByte(bytes, (uint8_t)p.difficulty);
        putByte(bytes, (uint8_t)p.hyperspeed);
        putByte(bytes, (uint8_t)p.precision);
        putByte(bytes, (uint8_t)p.lefty);
        putByte(bytes, (uint8_t)p.drums);
        putText(bytes, journalName(p.name));
    }
}

// Writes the pending run of unchanged frames as one record. It has to precede the next record, or
// those frames would replay after the change that ended them.
void TJournalWriter::flushRepeats()
{
    if (repeats == 0)
        return;
    putByte(bytes, JOURNAL_REPEAT);
    putVarint(bytes, repeats);
    repeats = 0;
}

// The values of the fields a frame's flags name.
void TJournalWriter::writeFields(uint8_t flags, int timeStep, int posStep, const TFrameSample& sample)
{
    // Fields go out in ascending order of their flags and readFrame takes them in that order;
    // nothing in the stream marks where one ends.
    if (flags & F_TIME)
        putZigzag(bytes, timeStep);
    if (flags & F_BUTTONS)
        putVarint(bytes, sample.buttons);
    if (flags & F_TOUCH) {
        putByte(bytes, sample.touchRead);
        putZigzag(bytes, sample.touchX);
        putZigzag(bytes, sample.touchY);
    }
    if (flags & F_AXES) {
        putByte(bytes, sample.axes);
        putByte(bytes, whammyByte(sample.whammy));
        putZigzag(bytes, sample.angle);
    }
    if (flags & F_SONG) {
        // Bit 0 is the song and bit 1 its end, so add produces 0, 1 or 3 here.
        putByte(bytes, (uint8_t)(sample.song | (sample.songEnded << 1)));
        if (sample.song)
            putZigzag(bytes, sample.songPos);
    }
    if (flags & F_POS)
        putZigzag(bytes, posStep);
}

void TJournalWriter::add(TFrameSample& sample)
{
    // Once finished or full, the frame is not recorded and the sample stays as the caller gave it.
    if (finished || frameCount >= JOURNAL_FRAMES_MAX)
        return;
    // What the journal cannot hold exactly is first made what it holds, so the frame played
    // now is the frame a replay plays.
    sample.touchRead = sample.touchRead ? 1 : 0;
    sample.axes = sample.axes ? 1 : 0;
    // With axes, 0.5 becomes 128/255, about 0.502, in play as in the replay. Without them whammy
    // and angle are zeroed, so leftover values do not count as a change.
    sample.whammy = sample.axes ? whammyByte(sample.whammy) / 255.0f : 0.0f;
    if (!sample.axes)
        sample.angle = 0;
    sample.song = sample.song ? 1 : 0;
    // An end without a song is dropped, since readFrame refuses that pair.
    sample.songEnded = sample.song && sample.songEnded ? 1 : 0;
    if (!sample.song)
        sample.songPos = 0;
    sample.typed[sizeof sample.typed - 1] = 0;

    uint8_t flags = 0;
    // The first frame stores the clock itself, later ones the difference. Readings 1000, 1016,
    // 1032 give steps 1000, 16, 16, so the third needs no F_TIME. A wrap from 0x7FFFFFFF to 0
    // gives the step 0x80000001, which addTime's mask turns back into 0.
    int timeStep = frameCount == 0 ? sample.time : (int)((uint32_t)sample.time - (uint32_t)last.time);
    // The first frame carries time and buttons whatever their values, because readFrame insists on
    // both.
    if (frameCount == 0 || timeStep != lastTimeStep)
        flags |= F_TIME;
    if (frameCount == 0 || sample.buttons != last.buttons)
        flags |= F_BUTTONS;
    if (sample.touchRead != last.touchRead || sample.touchX != last.touchX ||
        sample.touchY != last.touchY)
        flags |= F_TOUCH;
    if (sample.axes != last.axes || whammyByte(sample.whammy) != whammyByte(last.whammy) ||
        sample.angle != last.angle)
        flags |= F_AXES;
    bool songChanged = sample.song != last.song || sample.songEnded != last.songEnded;
    int posStep = 0;
    // When a song starts, stops or ends, the position is stored in full and the step restarts at
    // 0, here and in readFrame. Positions 0, 16, 32 give F_SONG, then F_POS with 16, then no
    // position field.
    if (songChanged) {
        flags |= F_SONG;
    } else if (sample.song) {
        posStep = (int)((uint32_t)sample.songPos - (uint32_t)last.songPos);
        if (posStep != lastPosStep)
            flags |= F_POS;
    }

    if (sample.typed[0]) {
        // The pending run belongs to frames before this text.
        flushRepeats();
        putByte(bytes, JOURNAL_TEXT);
        putText(bytes, sample.typed);
    }
    // Typed text belongs to a frame record of its own, even one in which nothing else changed.
    if (flags == 0 && frameCount > 0 && !sample.typed[0]) {
        repeats++;
    } else {
        flushRepeats();
        putByte(bytes, flags);
        writeFields(flags, timeStep, posStep, sample);
    }
    // Kept up for unchanged frames too, as the reader does. last takes the rounded sample, so the
    // next frame is compared with what a replay will have.
    lastTimeStep = timeStep;
    lastPosStep = posStep;
    last = sample;
    frameCount++;
}

// Closes the stream once; later calls return the same bytes. The reference is to the writer's own
// buffer and must not outlive the writer.
const std::vector<uint8_t>& TJournalWriter::finish()
{
    if (!finished) {
        flushRepeats();
        putByte(bytes, JOURNAL_END);
        finished = true;
    }
    return bytes;
}

// ---- reading ----

int TJournalReader::fail(const char* what)
{
    // next tells a failed stream from a finished one by this text, so it must not be empty.
    message = what;
    done = true;
    return -1;
}

bool TJournalReader::getByte(uint8_t* v)
{
    if (at >= size)
        return false;
    *v = data[at++];
    return true;
}

// Inverse of putVarint: 0xAC 0x02 gives 44 plus 2 << 7, which is 300.
bool TJournalReader::getVarint(uint64_t* v)
{
    uint64_t value = 0;
    for (int shift = 0; shift < 64; shift += 7) {
        uint8_t b;
        if (!getByte(&b))
            return false;
        value |= (uint64_t)(b & 0x7F) << shift;
        if (!(b & 0x80)) {
            *v = value;
            return true;
        }
    }
    return false;  // more than 10 bytes: not a number this writer makes
}

// Inverse of putZigzag: 3 has its low bit set, so 1 ^ -1 gives -2.
bool TJournalReader::getZigzag(int64_t* v)
{
    uint64_t u;
    if (!getVarint(&u))
        return false;
    *v = (int64_t)(u >> 1) ^ -(int64_t)(u & 1);
    return true;
}

// Refuses a number outside 32 bits instead of cutting it to fit.
bool TJournalReader::getInt(int* v)
{
    int64_t wide;
    if (!getZigzag(&wide) || wide < INT32_MIN || wide > INT32_MAX)
        return false;
    *v = (int)wide;
    return true;
}

bool TJournalReader::get64(uint64_t* v)
{
    // at does not pass size, so this subtraction cannot wrap.
    if (size - at < 8)
        return false;
    uint64_t value = 0;
    for (int k = 0; k < 8; k++)
        value |= (uint64_t)data[at + k] << (8 * k);
    at += 8;
    *v = value;
    return true;
}

bool TJournalReader::getText(std::string* text)
{
    uint8_t n;
    if (!getByte(&n) || size - at < n)
        return false;
    text->assign((const char*)data + at, n);
    at += n;
    return true;
}

// Reads and checks the header; returns 0 when frames can be read, -1 with a message otherwise. It
// keeps the pointer, not a copy, so the buffer must outlive the reading. State is reset first, so
// a reader can be opened again.
int TJournalReader::open(const uint8_t* bytes, size_t length)
{
    data = bytes;
    size = length;
    at = 0;
    head = TJournalHeader();
    // Formats 1 and 2 store no count; readPlayers replaces this for the later ones.
    playerCount = 1;
    last = TFrameSample();
    lastTimeStep = lastPosStep = 0;
    repeats = 0;
    frameCount = 0;
    done = false;
    message = "";
    // Four magic bytes and the format: with five bytes present, the getByte below cannot fail.
    if (size < 5 || memcmp(data, MAGIC, 4) != 0)
        return fail("not a replay file");
    at = 4;
    format = 0;
    getByte(&format);
    if (format < 1 || format > JOURNAL_FORMAT)
        return fail(format > JOURNAL_FORMAT ? "the replay comes from a newer version of the game"
                                            : "not a replay file");
    uint8_t kind;
    if (!getText(&head.gameVersion) || !getByte(&kind) || !get64(&head.seeds.flow) ||
        !get64(&head.seeds.cosmetic))
        return fail("the replay file is cut short");
    head.kind = kind;
    // Up to here the formats share one layout.
    if (!(format >= 3 ? readPlayers() : readOnePlayer()))
        return fail("the replay file is cut short");
    // Ranges are tested after the header has been read to its end, so a short file is reported as
    // short.
    if (kind > JOURNAL_PRACTICE || head.calibration < -500 || head.calibration > 500)
        return fail("the replay's settings are out of range");
    const char* why = checkPlayers();
    if (why)
        return fail(why);
    if (!head.song.empty() && !safeJournalSongPath(head.song))
        return fail("the replay names a song folder outside the songs folder");
    return 0;
}

// The rest of a header of format 1 or 2: one player's choices among the play's.
bool TJournalReader::readOnePlayer()
{
    uint8_t hyper, precision, lefty, instrument, difficulty;
    if (!getByte(&hyper) || !getByte(&precision) || !getByte(&lefty) ||
        !getInt(&head.calibration) || !getText(&head.song) || !getByte(&instrument) ||
        !getByte(&difficulty) || !get64(&head.chartSignature))
        return false;
    // A fresh TJournalHeader must already hold one player. What these formats lack, such as name
    // and drums, keeps its default.
    TJournalPlayer& p = head.players[0];
    p.number = 0;
    p.instrument = instrument;
    p.difficulty = difficulty;
    p.hyperspeed = hyper;
    p.precision = precision;
    p.lefty = lefty;
    return true;
}

// The rest of a header of format 3: the play's settings, the chart's hash and every player.
bool TJournalReader::readPlayers()
{
    uint8_t count;
    if (!getInt(&head.calibration) || !getText(&head.song) || !get64(&head.chartSignature) ||
        size - at < JOURNAL_HASH_SIZE)
        return false;
    memcpy(head.chartHash, data + at, JOURNAL_HASH_SIZE);
    at += JOURNAL_HASH_SIZE;
    if (!getByte(&count))
        return false;
    // Kept apart from the list, so checkPlayers can still refuse a bad count after the list is
    // cleared. Returning false instead would report a short file.
    playerCount = count;
    if (count < 1 || count > JOURNAL_PLAYERS_MAX) {
        head.players.clear();
        return true;  // checkPlayers refuses it, whatever follows
    }
    head.players.assign(count, TJournalPlayer());
    for (TJournalPlayer& p : head.players) {
        uint8_t b[6];
        for (uint8_t& v : b)
            if (!getByte(&v))
                return false;
        p.number = b[0];
        p.instrument = b[1];
        p.difficulty = b[2];
        p.hyperspeed = b[3];
        p.precision = b[4];
        p.lefty = b[5];
        // Format 3 has no drums byte, so its players get 0.
        uint8_t drums = 0;
        if (format >= 4 && !getByte(&drums))
            return false;
        p.drums = drums;
        if (!getText(&p.name))
            return false;
    }
    return true;
}

// Null when every player's choices are in range, else what is wrong.
const char* TJournalReader::checkPlayers() const
{
    if (playerCount < 1 || playerCount > JOURNAL_PLAYERS_MAX)
        return "the replay's players are out of range";
    // One bit per player number: 0 and 2 leave binary 101, and a second 2 is refused. The range
    // test comes first to keep the shift within bounds.
    unsigned seen = 0;
    for (const TJournalPlayer& p : head.players) {
        if (p.number >= JOURNAL_PLAYERS_MAX || (seen & (1u << p.number)))
            return "the replay's players are out of range";
        seen |= 1u << p.number;
        if (p.hyperspeed > 5 || p.precision > 1 || p.lefty > 1 || p.instrument > 2 ||
            p.drums > (JOURNAL_EXPERT_PLUS | JOURNAL_DRUM_STAR_BUTTON) ||
            p.difficulty > 3)
            return "the replay's settings are out of range";
        // The same rules journalName applies when writing.
        if (p.name.size() > JOURNAL_NAME_MAX)
            return "the replay's players are out of range";
        for (unsigned char c : p.name)
            if (c < 0x20 || c == 0x7F)
                return "the replay's players are out of range";
    }
    return nullptr;
}

// A frame with nothing changed: the clock and the song position move on by their steps.
void TJournalReader::stepOn()
{
    // With a step of 16, time 1016 becomes 1032; the other fields keep their values.
    last.time = addTime(last.time, lastTimeStep);
    if (last.song)
        last.songPos = addWrapping(last.songPos, lastPosStep);
}

// A frame with the fields its flags name; false when they are damaged.
bool TJournalReader::readFrame(uint8_t flags)
{
    if (frameCount == 0 && (flags & (F_TIME | F_BUTTONS)) != (F_TIME | F_BUTTONS))
        return false;  // the first frame sets the clock and the buttons
    // Fields are read straight into last, so a failure can leave it half updated; next then stops
    // reading altogether.
    uint64_t buttons;
    uint8_t b1, b2;
    if ((flags & F_TIME) && !getInt(&lastTimeStep))
        return false;
    if (flags & F_BUTTONS) {
        if (!getVarint(&buttons) || buttons > 0xFFFFFFFFu)
            return false;
        last.buttons = (uint32_t)buttons;
    }
    if (flags & F_TOUCH) {
        if (!getByte(&b1) || b1 > 1 || !getInt(&last.touchX) || !getInt(&last.touchY))
            return false;
        last.touchRead = b1;
    }
    if (flags & F_AXES) {
        if (!getByte(&b1) || b1 > 1 || !getByte(&b2) || !getInt(&last.angle))
            return false;
        last.axes = b1;
        // The same division as in add, so the replay gets the exact value that was played.
        last.whammy = b1 ? b2 / 255.0f : 0.0f;
    }
    if (flags & F_SONG) {
        if (!getByte(&b1) || b1 > 3 || b1 == 2)
            return false;  // an ended song is still a song
        last.song = b1 & 1;
        last.songEnded = b1 >> 1;
        // Clears the step as add does, or the next frame without F_POS would move by the old
        // song's step.
        last.songPos = 0;
        lastPosStep = 0;
        if (last.song && !getInt(&last.songPos))
            return false;
    }
    // add sets F_POS while a song simply goes on, so the flag without a song or beside F_SONG
    // means damage.
    if ((flags & F_POS) && (!last.song || (flags & F_SONG) || !getInt(&lastPosStep)))
        return false;
    if (frameCount == 0) {
        last.time = lastTimeStep & 0x7FFFFFFF;  // the first step is the clock itself
    } else {
        last.time = addTime(last.time, lastTimeStep);
        // A new song position stands as given; otherwise it moves on by its step.
        if (!(flags & F_SONG) && last.song)
            last.songPos = addWrapping(last.songPos, lastPosStep);
    }
    return true;
}

// Returns 1 with sample filled, 0 at the end mark, -1 on damage; sample is written just for 1.
// Calls after the end or a failure repeat that result.
int TJournalReader::next(TFrameSample& sample)
{
    if (done)
        return message[0] ? -1 : 0;
    if (repeats > 0) {
        repeats--;
        stepOn();
    } else {
        uint8_t flags;
        if (!getByte(&flags))
            return fail("the replay file is cut short");
        // Bytes after the end mark are not looked at.
        if (flags == JOURNAL_END) {
            done = true;
            return 0;
        }
        std::string typed;
        if (flags == JOURNAL_TEXT) {
            // The typed text of the frame record that follows (never a repeat or the end).
            if (format < 2 || !getText(&typed) || typed.empty() ||
                typed.size() >= (size_t)FRAME_TYPED_SIZE || !getByte(&flags))
                return fail(at >= size ? "the replay file is cut short" : "the replay file is damaged");
            // Also refuses a repeat, an end or a second text, whose marks lie outside F_FIELDS.
            if (flags & ~F_FIELDS)
                return fail("the replay file is damaged");
        }
        if (flags == JOURNAL_REPEAT) {
            if (frameCount == 0 || !getVarint(&repeats) || repeats == 0 ||
                repeats > JOURNAL_FRAMES_MAX)
                return fail(at >= size ? "the replay file is cut short"
                                       : "the replay file is damaged");
            // This call delivers the first frame of the run: a count of 3 gives one now and leaves
            // 2 for later calls.
            repeats--;
            stepOn();
        } else if (flags & ~F_FIELDS) {
            return fail("the replay file is damaged");  // a byte no frame starts with
        } else if (!readFrame(flags)) {
            return fail(at >= size ? "the replay file is cut short" : "the replay file is damaged");
        }
        // Without a text this copies just the terminating zero.
        memcpy(last.typed, typed.c_str(), typed.size() + 1);
    }
    // Counts frames rather than bytes, since a repeat record of a few bytes can stand for a great
    // many.
    if (++frameCount > JOURNAL_FRAMES_MAX)
        return fail("the replay file is damaged");
    sample = last;
    last.typed[0] = 0;  // a text is typed once, never repeated
    return 1;
}

// Accepts a relative path such as pack/song and refuses /song, ../song, pack//song and pack/.
bool safeJournalSongPath(const std::string& song)
{
    if (song.empty() || song.size() > JOURNAL_TEXT_MAX || song[0] == '/')
        return false;
    size_t start = 0;
    // Going on while start equals the size catches a trailing slash: in a/ the second part starts
    // at 2 and is empty.
    while (start <= song.size()) {
        size_t end = song.find('/', start);
        if (end == std::string::npos)
            end = song.size();
        std::string part = song.substr(start, end - start);
        if (part.empty() || part == "." || part == "..")
            return false;
        start = end + 1;
    }
    // Windows takes a backslash as a separator too, which the split above does not see.
    for (unsigned char c : song)
        if (c < 0x20 || c == 0x7F || c == '\\')
            return false;
    return true;
}

// Returns 0 with the file's bytes in out, or 1 with the reason in message; out may then hold part
// of the file. On success the bytes have decoded up to the end mark, and the caller opens a reader
// of its own to play them.
int loadJournalFile(const char* path, std::vector<uint8_t>& out, char* message, size_t size)
{
    FILE* file = fopen(path, "rb");
    if (!file) {
        nprintf(message, size, "cannot read the replay %s: %s", path, strerror(errno));
        return 1;
    }
    out.clear();
    uint8_t block[65536];
    size_t got;
    while ((got = fread(block, 1, sizeof block, file)) > 0) {
        // Tested before appending, so out stays within JOURNAL_FILE_MAX.
        if (out.size() + got > JOURNAL_FILE_MAX) {
            fclose(file);
            nprintf(message, size, "the replay %s is too long to be a replay", path);
            return 1;
        }
        out.insert(out.end(), block, block + got);
    }
    // fread returns 0 at the end and on an error alike; ferror tells them apart and needs the file
    // still open.
    bool failed = ferror(file) != 0;
    fclose(file);
    if (failed) {
        nprintf(message, size, "cannot read the replay %s", path);
        return 1;
    }
    // The whole file is decoded once, so a damaged one is refused before anything plays.
    TJournalReader reader;
    int status = reader.open(out.data(), out.size());
    TFrameSample sample;
    // A failed open skips the loop. The decoded frames are dropped, as just the outcome matters
    // here.
    while (status == 0) {
        int got1 = reader.next(sample);
        if (got1 == 0)
            break;
        if (got1 < 0)
            status = -1;
    }
    if (status < 0) {
        // The reader's message covers a bad header and a damaged frame alike.
        nprintf(message, size, "the replay %s cannot be played: %s", path, reader.error());
        return 1;
    }
    return 0;
}
